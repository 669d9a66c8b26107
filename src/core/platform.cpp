#include "core/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <atomic>
#include <clocale>
#include <iterator>
#include <csignal>
#include <string>

#include "core/paths.h"

namespace sorvan {
namespace {
// Counted by the signal handler (the console's handler thread on Windows)
// and read by the stop watchdog's thread: an atomic, since a volatile
// sig_atomic_t is safe only within one thread; lock-free, so the handler
// may touch it.
std::atomic<int> stop_signalled{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace

std::filesystem::path ProgramFile() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  return std::filesystem::path(std::wstring(buffer, n));
#else
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
#endif
}

std::filesystem::path ProgramFolder() {
  const std::filesystem::path file = ProgramFile();
  return file.empty() ? std::filesystem::current_path() : file.parent_path();
}

#ifdef _WIN32
namespace {

// Whether `sid` is the file's owner, SYSTEM or the Administrators group.
bool MayReadPrivateFiles(PSID sid, PSID owner) {
  if (owner && EqualSid(sid, owner)) return true;
  BYTE buffer[SECURITY_MAX_SID_SIZE];
  for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    DWORD size = sizeof buffer;
    if (CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer)) return true;
  }
  return false;
}

}  // namespace
#endif

bool IsPrivateToOwner(const std::filesystem::path& file) {
#ifdef _WIN32
  // Private when the file's access list lets no one but its owner, SYSTEM
  // and the Administrators read it.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool private_file = dacl != nullptr;  // no list at all: everyone may read
  constexpr ACCESS_MASK kRead = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
  for (DWORD i = 0; private_file && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kRead) == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!MayReadPrivateFiles(sid, owner)) private_file = false;
  }
  LocalFree(descriptor);
  return private_file;
#else
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
#endif
}

std::string HowToMakePrivate(const std::filesystem::path& file) {
  const std::string name = PathToUtf8(file);
#ifdef _WIN32
  return "no Prompt de Comando: icacls \"" + name +
         "\" /inheritance:r /grant:r \"%USERNAME%:F\" (ou nas "
         "Propriedades do arquivo, aba Segurança, deixe só o seu usuário)";
#else
  return "use chmod 600 '" + name + "'";
#endif
}

std::filesystem::path FirebirdInstallFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 2];
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances", L"DefaultInstance",
                   RRF_RT_REG_SZ, nullptr, buffer, &size) == ERROR_SUCCESS) {
    return std::filesystem::path(buffer);
  }
#endif
  return {};
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  (void)argc;
#else
  args.assign(argv + 1, argv + argc);
#endif
  return args;
}

void UseUtf8Console() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
}

bool StdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

bool ConsoleClosesWithProgram() {
#ifdef _WIN32
  // The console's processes: this one alone when Explorer made the console
  // for it; the command interpreter too when started from a prompt; none
  // when it has no console.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
#else
  return false;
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
    stop_signalled.fetch_add(1);
    return TRUE;
  }
  return FALSE;
}
bool stop_handler_installed = false;
}  // namespace

void CatchStopSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  stop_handler_installed = true;
}

// Handlers run last-installed first: ours goes back on top of any the
// engine added.
struct StopHandlersKept::Saved {};
StopHandlersKept::StopHandlersKept() : saved_(nullptr) {}
StopHandlersKept::~StopHandlersKept() {
  if (!stop_handler_installed) return;
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}
#else
namespace {
void OnStopSignal(int) { stop_signalled.fetch_add(1); }
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kStopSignals) sigaction(signal_number, &action, nullptr);
}

struct StopHandlersKept::Saved {
  struct sigaction actions[std::size(kStopSignals)];
};

StopHandlersKept::StopHandlersKept() : saved_(new Saved) {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], nullptr, &saved_->actions[i]);
}

StopHandlersKept::~StopHandlersKept() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &saved_->actions[i], nullptr);
  delete saved_;
}
#endif

bool StopSignalled() { return stop_signalled.load() != 0; }
int StopSignalCount() { return stop_signalled.load(); }

bool ProcessRunning(int64_t pid) {
  if (pid <= 0) return true;  // nothing to go by: assume it runs
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process, or not ours to see
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

std::FILE* OpenHeldForReading(const std::filesystem::path& file) {
#ifdef _WIN32
  return _wfsopen(file.c_str(), L"rb", _SH_DENYWR);
#else
  return std::fopen(file.c_str(), "rb");
#endif
}

std::FILE* CreateNewFile(const std::filesystem::path& file) {
#ifdef _WIN32
  const int fd = _wopen(file.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
#else
  const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
#endif
  return stream;
}

bool SyncToDisk(std::FILE* file, const std::filesystem::path& path) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  (void)path;
  return _commit(_fileno(file)) == 0;
#else
  if (fsync(fileno(file)) != 0) return false;
  // The file's name lives in its folder: synced too, so a new file is found
  // after a crash. A folder the system will not sync is no failure of the file.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
#endif
}

bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace sorvan
