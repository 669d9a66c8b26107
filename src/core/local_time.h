// A moment as the machine's local clock shows it, for texts that say when
// something was made.
#pragma once

#include <chrono>
#include <string>

namespace sorvan {

// `when` in the machine's time zone, written by strftime's `format`
// (by default "AAAA-MM-DD HH:MM:SS").
std::string LocalTimeText(std::chrono::system_clock::time_point when, const char* format = "%Y-%m-%d %H:%M:%S");

}  // namespace sorvan
