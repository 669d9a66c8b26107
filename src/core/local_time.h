// A moment as the machine's local clock shows it, for texts that say when
// something was made.
#pragma once

#include <chrono>
#include <string>

namespace sorvan {

// "AAAA-MM-DD HH:MM:SS" in the machine's time zone.
std::string LocalTimeText(std::chrono::system_clock::time_point when);

}  // namespace sorvan
