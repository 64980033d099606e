// Whose rights open the files a caller names. A service serves callers of other users: a state
// file, a data file or a strings file that a caller names must be opened with the caller's
// rights, never the service's, so that a caller reaches only what it could reach itself.
//
// Two halves: the layer that knows the caller (the bus bridge, per call) sets it for the calling
// thread with CallerScope; the code that opens a caller-named file (the profile functions, the
// named-file rules) holds an ActingAsCaller while it does, which makes the caller's uid, gid and
// groups the thread's file-system identity (setfsuid, setfsgid and the thread's own setgroups,
// which touch no other thread) and puts the thread's own back after. Without a caller set, the
// process's own rights apply.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctxmgr::files {

struct FileIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the supplementary groups
};

// The identity of the user `uid` from the password and group databases (its primary group and
// the groups it is a member of); nothing for an unknown uid.
std::optional<FileIdentity> IdentityOfUser(uid_t uid);

// Whether `identity` is a member of the group called `group_name` (its primary group or one of
// its groups), by the group database as it is now; an unknown group has no members.
bool IsMemberOfGroup(const FileIdentity& identity, std::string_view group_name);

// The caller the calling thread serves now, or null.
const FileIdentity* CurrentCaller();

class CallerScope {
 public:
  explicit CallerScope(FileIdentity caller);
  ~CallerScope();
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;

 private:
  FileIdentity caller_;
  const FileIdentity* outer_;
};

class ActingAsCaller {
 public:
  ActingAsCaller();
  ~ActingAsCaller();
  ActingAsCaller(const ActingAsCaller&) = delete;
  ActingAsCaller& operator=(const ActingAsCaller&) = delete;

  // 0, or the errno why the caller's identity could not be taken (then open nothing: EACCES
  // is what the caller gets).
  int error() const { return error_; }

 private:
  void Restore();

  int error_ = 0;
  bool switched_ = false;
  uid_t saved_uid_ = 0;
  gid_t saved_gid_ = 0;
  std::vector<gid_t> saved_groups_;
};

}  // namespace ctxmgr::files
