#include "target/fb_client.h"

#include <algorithm>

#include <filesystem>
#include <vector>

#include "core/dynamic_library.h"
#include "core/platform.h"
#include "core/text_encoding.h"
#include "core/trim.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// The client library is loaded when first needed, not linked: a machine
// without it gets a message saying what was looked for and where.
IMaster* LoadMaster() {
  std::vector<std::filesystem::path> candidates;
#ifdef _WIN32
  const char* library = "fbclient.dll";
  candidates.push_back(ProgramFolder() / library);
  if (const auto installed = FirebirdInstallFolder(); !installed.empty()) {
    candidates.push_back(installed / library);
    candidates.push_back(installed / "bin" / library);
  }
  candidates.push_back(library);  // the system's search, the PATH included
#else
  const char* library = "libfbclient.so.2";
  candidates.push_back(library);  // the system's search: ld.so.conf, LD_LIBRARY_PATH
#endif
  std::string tried;
  using GetMaster = IMaster* (*)();
  void* entry = LoadEntryPoint(candidates, "fb_get_master_interface", tried);
  if (!entry) {
    throw ConnectFailure("A biblioteca do cliente Firebird (" + std::string(library) +
                         ") não foi encontrada. Procurada em: " + tried +
                         ". Instale o cliente Firebird ou copie " + library + " para a pasta do programa.");
  }
  return reinterpret_cast<GetMaster>(entry)();
}

}  // namespace

IMaster* Master() {
  static IMaster* master = LoadMaster();
  return master;
}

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
  static constexpr ISC_STATUS kGone[] = {isc_att_shutdown,  isc_shutdown,      isc_network_error,
                                         isc_net_read_err,  isc_net_write_err, isc_lost_db_connection,
                                         isc_conn_lost};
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
