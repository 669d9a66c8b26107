// The console's last question in a window of its own, when the program owns
// its console (Windows), and that a terminal never gets it.
#include "cli/close_prompt.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;
#endif

namespace sorvan::cli {
namespace {

// The question on a line of its own; one line of input taken (Enter), or
// the input's end (a closed console) ends the wait as well.
TEST(ClosePromptTest, AsksOnItsOwnLineAndTakesOneLine) {
  for (const std::string& typed : {std::string("\nnext\n"), std::string("qualquer coisa\nnext\n"), std::string()}) {
    std::istringstream in(typed);
    std::ostringstream out;
    WaitForEnterToClose(in, out);
    EXPECT_EQ(out.str(), std::string("\n") + kCloseQuestion);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, typed.empty() ? "" : "next") << typed;
  }
}

#ifdef _WIN32
// A console of the program's own (what Explorer gives a console program
// started by a double-click) closes with it; with no console, nothing does.
// Run where the output is not a console, which the test leaves and makes anew.
TEST(ClosePromptTest, OwnConsoleClosesWithProgram) {
  if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) GTEST_SKIP() << "the output is a console";
  FreeConsole();
  EXPECT_FALSE(ConsoleClosesWithProgram());
  if (!AllocConsole()) GTEST_SKIP() << "no console could be made here";
  EXPECT_TRUE(ConsoleClosesWithProgram());
  FreeConsole();
  EXPECT_FALSE(ConsoleClosesWithProgram());
  AttachConsole(ATTACH_PARENT_PROCESS);
}
#else
// A terminal outlives the program: the real console ends with its standard
// input still open, never asking for Enter.
TEST(ClosePromptTest, ConsoleOnPosixEndsWithoutWaiting) {
  EXPECT_FALSE(ConsoleClosesWithProgram());
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const char* argv[] = {SORVAN_CONSOLE, "--version", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, SORVAN_CONSOLE, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<size_t>(n));
  close(input[1]);
  close(output[0]);
  ASSERT_NE(ended, 0) << "the console waited with its input open";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(printed.find("importacao-sorvan "), std::string::npos) << printed;
  EXPECT_EQ(printed.find(kCloseQuestion), std::string::npos) << printed;
}
#endif

}  // namespace
}  // namespace sorvan::cli
