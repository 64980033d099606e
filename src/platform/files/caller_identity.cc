/*
 * Keeps a per-thread pointer to the caller being served and, on request, makes that caller's ids
 * and groups the thread's own for file access. CallerScope sets the pointer, and ActingAsCaller
 * reads it once, in its constructor, so the scope has to be in place before the switch is made.
 * The switch saves the thread's old ids and groups first, and Restore puts them back from the
 * destructor or after a half-made change.
 */
#include "platform/files/caller_identity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace ctxmgr::files {
namespace {

thread_local const FileIdentity* current_caller = nullptr;

// The thread's own supplementary groups. glibc's getgroups/setgroups would do for reading, but
// its setgroups changes every thread of the process; the system call changes the caller's alone.
bool ThreadGroups(std::vector<gid_t>* groups) {
  const long count = ::syscall(SYS_getgroups, 0, nullptr);
  if (count < 0) return false;
  groups->resize(static_cast<std::size_t>(count));
  const long read = ::syscall(SYS_getgroups, count, groups->data());
  if (read < 0) return false;
  groups->resize(static_cast<std::size_t>(read));
  return true;
}

int SetThreadGroups(const std::vector<gid_t>& groups) {
  return ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0 ? 0 : errno;
}

// setfsuid answers the previous value and never fails visibly: ask again to see what holds.
uid_t FileSystemUid() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))); }
// The id -1 is not valid, so the kernel changes nothing and the call serves as a plain read.
gid_t FileSystemGid() { return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))); }

}  // namespace

std::optional<FileIdentity> IdentityOfUser(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  FileIdentity identity{uid, entry.pw_gid, {}};
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // entry.pw_name points into buffer, which must therefore stay alive and unchanged here. When the
  // array is too small the call fails and sets count to the number needed: for 70 groups the first
  // try fails with 64 slots, and the second has 70.
  if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) count = 0;
  }
  groups.resize(static_cast<std::size_t>(count));
  identity.groups = std::move(groups);
  return identity;
}

bool IsMemberOfGroup(const FileIdentity& identity, std::string_view group_name) {
  const std::string name(group_name);
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  // ERANGE means the entry did not fit, as with a group of many members. The buffer grows fourfold
  // from 16 KiB and stops at 16 MiB, after which the group counts as not found.
  while (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (std::size_t{1} << 24)) {
    buffer.resize(buffer.size() * 4);
  }
  if (found == nullptr) return false;
  if (identity.gid == found->gr_gid) return true;
  for (const gid_t gid : identity.groups) {
    if (gid == found->gr_gid) return true;
  }
  return false;
}

const FileIdentity* CurrentCaller() { return current_caller; }

// The pointer published to the thread leads into this object's own copy, so scopes must end on the
// same thread in reverse order of their making.
CallerScope::CallerScope(FileIdentity caller) : caller_(std::move(caller)), outer_(current_caller) {
  current_caller = &caller_;
}

CallerScope::~CallerScope() { current_caller = outer_; }

ActingAsCaller::ActingAsCaller() {
  const FileIdentity* caller = current_caller;
  if (caller == nullptr) return;
  saved_uid_ = FileSystemUid();
  saved_gid_ = FileSystemGid();
  // A caller of the service's own user needs no change (and an unprivileged service could not
  // make one).
  if (caller->uid == saved_uid_ && caller->gid == saved_gid_) return;
  if (!ThreadGroups(&saved_groups_)) {
    error_ = errno;
    return;
  }
  switched_ = true;
  // switched_ is already true here, so that Restore does its work even when this first step is
  // refused.
  if ((error_ = SetThreadGroups(caller->groups)) != 0) {
    Restore();
    return;
  }
  ::setfsgid(caller->gid);
  ::setfsuid(caller->uid);
  if (FileSystemGid() != caller->gid || FileSystemUid() != caller->uid) {
    error_ = EPERM;
    Restore();
  }
}

ActingAsCaller::~ActingAsCaller() { Restore(); }

void ActingAsCaller::Restore() {
  if (!switched_) return;
  // Cleared first, so the destructor does nothing after the constructor has already restored.
  switched_ = false;
  ::setfsuid(saved_uid_);
  ::setfsgid(saved_gid_);
  SetThreadGroups(saved_groups_);
}

}  // namespace ctxmgr::files
