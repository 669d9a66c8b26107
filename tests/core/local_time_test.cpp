/*
 * Checks that LocalTimeText writes a moment as 19 characters of date and time in the local zone,
 * first by layout alone, then against a fixed moment.
 */
#include "core/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace sorvan {
namespace {

TEST(LocalTimeTextTest, LayoutAndFixedMoment) {
  const std::string text = LocalTimeText(std::chrono::system_clock::now());
  ASSERT_EQ(text.size(), 19u) << text;
  for (size_t i : {4u, 7u}) EXPECT_EQ(text[i], '-') << text;
  EXPECT_EQ(text[10], ' ') << text;
  for (size_t i : {13u, 16u}) EXPECT_EQ(text[i], ':') << text;
#ifndef _WIN32
  // A known moment in a known zone.
  const char* zone = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string before = zone ? zone : "";
  setenv("TZ", "America/Sao_Paulo", 1);
  tzset();
  using namespace std::chrono;
  const system_clock::time_point moment = sys_days{year{2024} / 2 / 29} + hours{13} + minutes{5} + seconds{9};
  // São Paulo is three hours behind UTC on this date, so 13:05:09 becomes 10:05:09.
  EXPECT_EQ(LocalTimeText(moment), "2024-02-29 10:05:09");
  if (zone) setenv("TZ", before.c_str(), 1);
  else unsetenv("TZ");
  tzset();
#endif
}

}  // namespace
}  // namespace sorvan
