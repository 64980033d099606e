// IQXKVOObjStatusImpl: the status word of a context description, served through
// IQXKVOObjStatus. Bit 0 is the dirty flag (kept for callers only), bit 1 the stale flag: while
// it is set the description refuses its operations with kStaleResult. The other bits are kept
// as they are set. The status methods themselves never look at the stale flag, so a caller can
// always clear it again.
#pragma once

#include "platform/base/hresult.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

// What a stale object returns from every operation it refuses: a failure without platform
// meaning, compared by value.
inline constexpr HRESULT kStaleResult = -2;

inline constexpr LONG kStatusDirty = 0x1;
inline constexpr LONG kStatusStale = 0x2;

template <class T>
class IQXKVOObjStatusImpl : public IQXKVOObjStatus {
 public:
  HRESULT GetStatus(LONG* pfStatus) override {
    if (pfStatus == nullptr) return E_POINTER;
    *pfStatus = status_;
    return S_OK;
  }
  HRESULT SetStatus(LONG fStatus) override {
    status_ = fStatus;
    return S_OK;
  }
  HRESULT IsDirty(LONG* pbDirty) override { return ReadBit(kStatusDirty, pbDirty); }
  HRESULT SetDirty(LONG bDirty) override { return WriteBit(kStatusDirty, bDirty); }
  HRESULT IsStale(LONG* pbStale) override { return ReadBit(kStatusStale, pbStale); }
  HRESULT SetStale(LONG bStale) override { return WriteBit(kStatusStale, bStale); }

  bool IsStaleObject() const { return (status_ & kStatusStale) != 0; }

 private:
  [[nodiscard]] HRESULT ReadBit(LONG bit, LONG* out) const {
    if (out == nullptr) return E_POINTER;
    *out = (status_ & bit) != 0 ? 1 : 0;
    return S_OK;
  }
  [[nodiscard]] HRESULT WriteBit(LONG bit, LONG on) {
    status_ = on != 0 ? (status_ | bit) : (status_ & ~bit);
    return S_OK;
  }

  LONG status_ = 0;
};

}  // namespace ctxmgr
