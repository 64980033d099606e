#include "persistence/state_file_progress.h"

#include <utility>

namespace ctxmgr::persistence {
namespace {

// The calling thread's callback, and whether a collection reports through it already.
thread_local const ProgressCallback* tls_progress = nullptr;
thread_local bool tls_claimed = false;

}  // namespace

ScopedStateFileProgress::ScopedStateFileProgress(ProgressCallback progress)
    : progress_(std::move(progress)), outer_(tls_progress) {
  tls_progress = progress_ ? &progress_ : nullptr;
}

ScopedStateFileProgress::~ScopedStateFileProgress() { tls_progress = outer_; }

CollectionProgress::CollectionProgress(std::uint64_t total) : total_(total) {
  if (tls_progress == nullptr || tls_claimed) return;
  tls_claimed = true;
  progress_ = tls_progress;
  (*progress_)(0, total_);
}

CollectionProgress::~CollectionProgress() {
  if (progress_ != nullptr) tls_claimed = false;
}

void CollectionProgress::Done(std::uint64_t done) const {
  if (progress_ != nullptr) (*progress_)(done, total_);
}

}  // namespace ctxmgr::persistence
