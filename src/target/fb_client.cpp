#include "target/fb_client.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "core/platform.h"
#include "core/text_encoding.h"
#include "core/trim.h"
#include "target/findings.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

#ifdef _WIN32
constexpr const char* kLibrary = "fbclient.dll";
#else
constexpr const char* kLibrary = "libfbclient.so.2";
#endif

// Where the client library is looked for, in order: a copy the technician
// put beside the program, the installed client, the system's search (the
// PATH included), and last the copy that ships with the program in its
// "firebird" subfolder, so that a store whose installed client is 32-bit,
// older than Firebird 3 or missing still imports.
std::vector<std::filesystem::path> Candidates() {
  std::vector<std::filesystem::path> candidates;
#ifdef _WIN32
  candidates.push_back(ProgramFolder() / kLibrary);
  if (const auto installed = FirebirdInstallFolder(); !installed.empty()) {
    candidates.push_back(installed / kLibrary);
    candidates.push_back(installed / "bin" / kLibrary);
  }
  candidates.push_back(kLibrary);
  candidates.push_back(ProgramFolder() / "firebird" / kLibrary);
#else
  candidates.push_back(kLibrary);  // the system's search: ld.so.conf, LD_LIBRARY_PATH
#endif
  return candidates;
}

struct LoadedClient {
  IMaster* master = nullptr;
  ClientLibraryInfo info;
};

}  // namespace

std::string ProductVersion(const std::string& reported) {
  const size_t product = reported.find(" Firebird ");
  if (product == std::string::npos) {
    return !reported.empty() && std::isdigit(static_cast<unsigned char>(reported.front())) ? "Firebird " + reported
                                                                                           : reported;
  }
  std::string version = reported.substr(product + 10);
  // The build's own numbers: the release is the third ("WI-V3.0.11.33703",
  // or "LI-V6.3.11.33703", whose first two are kept for old programs).
  const size_t numbers = reported.find("-V");
  if (numbers != std::string::npos && numbers < product && std::count(version.begin(), version.end(), '.') == 1) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : reported.substr(numbers + 2, product - numbers - 2) + ".") {
      if (c != '.') part += c;
      else parts.push_back(std::exchange(part, {}));
    }
    if (parts.size() >= 3 && !parts[2].empty()) version += "." + parts[2];
  }
  return "Firebird " + version;
}

namespace {

// The client library is loaded when first needed, not linked: a machine
// without a usable one gets a message saying what was looked for, where,
// and why each file found was passed over.
LoadedClient LoadClient() {
  const LoadedEntryPoint loaded = LoadEntryPoint(Candidates(), "fb_get_master_interface");
  if (!loaded.entry) throw ClientLibraryMissing({kLibrary, loaded.passed_over});
  LoadedClient client;
  client.master = reinterpret_cast<IMaster* (*)()>(loaded.entry)();
  client.info.file = PathToUtf8(loaded.file);
  client.info.passed_over = loaded.passed_over;
  using GetVersion = void (*)(char*);
  if (auto get_version = reinterpret_cast<GetVersion>(SymbolOf(loaded.library, "isc_get_client_version"))) {
    char buffer[256] = {};
    get_version(buffer);
    client.info.version = ProductVersion(EnsureUtf8(buffer));
  } else {
    const unsigned v = client.master->getUtilInterface()->getClientVersion();
    client.info.version = ProductVersion(std::to_string(v >> 8) + "." + std::to_string(v & 0xFF));
  }
  return client;
}

const LoadedClient& Client() {
  static const LoadedClient client = LoadClient();
  return client;
}

}  // namespace

IMaster* Master() { return Client().master; }

const ClientLibraryInfo& ClientLibrary() { return Client().info; }

IUtil* Util() {
  static IUtil* util = Master()->getUtilInterface();
  return util;
}

std::string StatusText(const IStatus* status) {
  char buffer[4096];
  // formatStatus takes a non-const status in this API version.
  Util()->formatStatus(buffer, sizeof buffer, const_cast<IStatus*>(status));
  std::string text(buffer);
  // The client joins lines with "\n-"; the operator sees plain lines.
  for (size_t at = text.find("\n-"); at != std::string::npos; at = text.find("\n-", at + 1)) {
    text.erase(at + 1, 1);
  }
  return EnsureUtf8(TrimEnd(text, [](char c) { return c == '\n' || c == ' '; }));
}

namespace {

// The error vector: isc_arg_gds, code, then each argument as a kind and a
// value, up to isc_arg_end. Gives the error codes and the quoted names.
std::vector<intptr_t> ErrorCodes(const IStatus* status, std::vector<std::string>* names = nullptr) {
  std::vector<intptr_t> codes;
  const ISC_STATUS* v = const_cast<IStatus*>(status)->getErrors();
  while (v[0] != isc_arg_end) {
    if (v[0] == isc_arg_gds) codes.push_back(v[1]);
    if (names && v[0] == isc_arg_string) names->push_back(EnsureUtf8(reinterpret_cast<const char*>(v[1])));
    v += v[0] == isc_arg_cstring ? 3 : 2;
  }
  return codes;
}

// Whether the codes say the connection itself is gone (network error,
// server or attachment shut down), not that one request failed.
bool AnyGone(const std::vector<intptr_t>& codes) {
  static constexpr ISC_STATUS kGone[] = {isc_att_shutdown,  isc_shutdown,           isc_network_error, isc_net_read_err,
                                         isc_net_write_err, isc_lost_db_connection, isc_conn_lost};
  for (intptr_t code : codes) {
    for (ISC_STATUS gone : kGone) {
      if (code == gone) return true;
    }
  }
  return false;
}

}  // namespace

bool DatabaseError::Has(intptr_t code) const {
  for (intptr_t c : codes_) {
    if (c == code) return true;
  }
  return false;
}

bool DatabaseError::IsLockConflict() const {
  return Has(isc_lock_conflict) || Has(isc_update_conflict) || Has(isc_deadlock);
}

void ThrowStatus(const IStatus* status) {
  const std::string text = StatusText(status);
  std::vector<std::string> names;
  std::vector<intptr_t> codes = ErrorCodes(status, &names);
  if (AnyGone(codes)) throw ConnectionLost(text);
  // A call cancelled because the operator asked the run to stop.
  if (std::find(codes.begin(), codes.end(), isc_cancelled) != codes.end()) throw Interrupted(text);
  throw DatabaseError(text, std::move(codes), std::move(names));
}

namespace {

// Ends `handle` with `end(status)`; when that fails the handle is released
// instead, as there is no one to tell.
template <typename T, typename End>
void EndOrRelease(T* handle, End end) {
  CheckStatusWrapper status(Master()->getStatus());
  end(&status);
  if (status.getState() & IStatus::STATE_ERRORS) handle->release();
  status.dispose();
}

}  // namespace

void FreeStatement(IStatement* statement) {
  EndOrRelease(statement, [&](CheckStatusWrapper* status) { statement->free(status); });
}

void CloseCursor(IResultSet* cursor) {
  EndOrRelease(cursor, [&](CheckStatusWrapper* status) { cursor->close(status); });
}

}  // namespace sorvan::target
