/*
 * Sets a file's access and reports whether the setting took hold. On Windows both functions
 * install a one-entry list through OnlyEntry and then read it back with EntryCount, so a system
 * that drops the list gives false, while a failed call to set it throws. Elsewhere std::filesystem
 * sets the permission bits and throws on failure, so returning means success.
 */
#include "support/file_access.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#endif

namespace sorvan::testing {

#ifdef _WIN32
namespace {

// Replaces the file's access list with one entry: full access for `sid`.
void OnlyEntry(const std::filesystem::path& file, PSID sid) {
  EXPLICIT_ACCESS_W entry{};
  entry.grfAccessPermissions = GENERIC_ALL;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
  PACL acl = nullptr;
  if (SetEntriesInAclW(1, &entry, nullptr, &acl) != ERROR_SUCCESS) throw std::runtime_error("SetEntriesInAcl");
  std::wstring name = file.wstring();
  // The protected flag keeps entries inherited from the parent folder out of the list; with them,
  // MakePrivate could count more than one.
  const DWORD result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, acl, nullptr);
  // Freed before the result is tested, so the throw below does not leak it.
  LocalFree(acl);
  if (result != ERROR_SUCCESS) throw std::runtime_error("SetNamedSecurityInfo failed");
}

// Entries in the file's access list as the system reports it now.
DWORD EntryCount(const std::filesystem::path& file) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    // Zero makes both callers answer false.
    return 0;
  }
  const DWORD count = dacl ? dacl->AceCount : 0;
  // dacl points into the descriptor, so the count has to be read before this.
  LocalFree(descriptor);
  return count;
}

}  // namespace

bool MakePrivate(const std::filesystem::path& file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    throw std::runtime_error("GetNamedSecurityInfo failed");
  }
  // owner points into the descriptor, which therefore is freed only after this call.
  OnlyEntry(file, owner);
  LocalFree(descriptor);
  return EntryCount(file) == 1;
}

bool MakeReadableByEveryone(const std::filesystem::path& file) {
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size);
  OnlyEntry(file, everyone);
  return EntryCount(file) >= 1;
}
#else
bool MakePrivate(const std::filesystem::path& file) {
  // Without a perm_options argument the bits are replaced, not added, so group and others lose any
  // access they had.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return true;
}

bool MakeReadableByEveryone(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  return true;
}
#endif

}  // namespace sorvan::testing
