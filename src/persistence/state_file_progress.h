// How far a state-file save or load has come. A manager's IniSave and IniLoad are interface
// calls with no room for a callback, so their caller names one for its thread with
// ScopedStateFileProgress around the call; the outermost collection that the save or load walks
// (the manager's descriptions: one element per context) reports its elements done of its count
// through it, and the collections nested in its elements stay silent. Nothing here prints: the
// caller decides whether and how to show it.
#pragma once

#include <cstdint>

#include "platform/base/progress.h"

namespace ctxmgr::persistence {

// Names `progress` for the saves and loads of the calling thread while the object lives.
class ScopedStateFileProgress {
 public:
  explicit ScopedStateFileProgress(ProgressCallback progress);
  ~ScopedStateFileProgress();
  ScopedStateFileProgress(const ScopedStateFileProgress&) = delete;
  ScopedStateFileProgress& operator=(const ScopedStateFileProgress&) = delete;

 private:
  ProgressCallback progress_;
  const ProgressCallback* outer_;
};

// A collection's side: it reports when the thread has a callback and no outer collection
// reports already.
class CollectionProgress {
 public:
  explicit CollectionProgress(std::uint64_t total);
  ~CollectionProgress();
  CollectionProgress(const CollectionProgress&) = delete;
  CollectionProgress& operator=(const CollectionProgress&) = delete;

  void Done(std::uint64_t done) const;

 private:
  const ProgressCallback* progress_ = nullptr;  // set while this collection reports
  std::uint64_t total_;
};

}  // namespace ctxmgr::persistence
