// A scope in which profile files are parsed once and written once. Inside it, on the thread that
// opened it, every profile read of a file answers from one parse of that file, and every write
// changes that parse and is remembered; when the outermost scope ends (or Flush is called) each
// changed file is written once: under the file's lock the remembered writes are applied, in
// order, to the file's text as it is then, so that writes that other threads or processes made
// meanwhile are kept. Saving or loading thousands of keys so costs one read and one write of the
// file instead of one per key. Outside a scope each write is on disk when it returns.
//
// Scopes nest: an inner scope joins the one already open on its thread and writes nothing itself.
// Reads inside a scope do not see what other writers change after the file was first parsed.
#pragma once

#include "platform/base/types.h"

namespace ctxmgr::profile {

class ProfileBatch {
 public:
  ProfileBatch();
  ~ProfileBatch();
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;

  // Writes every file changed so far and forgets every parse. Returns 0, or the error code of the
  // first file that could not be written (the others are still written); an inner scope returns
  // 0 and leaves the work to the outermost. The destructor flushes too, without a result.
  DWORD Flush();

 private:
  bool outermost_;
};

}  // namespace ctxmgr::profile
