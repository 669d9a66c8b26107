#include "core/platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <clocale>
#include <csignal>
#include <string>

namespace sorvan {
namespace {
volatile std::sig_atomic_t stop_signalled = 0;
}  // namespace

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
#endif
}

bool IsPrivateToOwner(const std::filesystem::path& file) {
#ifdef _WIN32
  (void)file;
  return true;
#else
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
#endif
}

bool StdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

void UseUtf8SystemText() {
#ifndef _WIN32
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string name = current ? current : "";
  if (name.find("UTF-8") != std::string::npos || name.find("utf8") != std::string::npos) return;
  if (!setlocale(LC_CTYPE, "C.UTF-8")) setlocale(LC_CTYPE, "C.utf8");
#endif
}

void IgnoreBrokenPipe() {
#ifndef _WIN32
  signal(SIGPIPE, SIG_IGN);
#endif
}

#ifdef _WIN32
namespace {
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    stop_signalled = 1;
    return TRUE;
  }
  return FALSE;
}
}  // namespace

void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
#else
namespace {
void OnStopSignal(int) { stop_signalled = 1; }
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}
#endif

bool StopSignalled() { return stop_signalled != 0; }

}  // namespace sorvan
