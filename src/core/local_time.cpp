/*
 * Formats a clock moment as local time through the C library.
 */
#include "core/local_time.h"

#include <ctime>

namespace sorvan {

std::string LocalTimeText(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[64];
  // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace sorvan
