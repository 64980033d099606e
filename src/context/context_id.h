// Context identifiers ("#Mfg", "#Mfg#ProductClass", "#Mfg#ProductClass#InstanceID") and the
// registry paths that belong to a context. The three free functions are the system's own;
// the text forms below them serve callers inside the process that hold plain strings.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/object/bstr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

inline constexpr char16_t kContextIdSeparator = u'#';

// Splits `contextID` into its leading non-empty parts. Each part output (any may be null) gets a
// new BSTR only when that part is found; `partCount` (may be null) is always written, 0 on failure.
// E_INVALIDARG when the ID is null or does not begin with '#'; S_OK otherwise, also for count 0.
[[nodiscard]] HRESULT ParseContextID(BSTR context_id, BSTR* mfg, BSTR* product_class,
                                     BSTR* instance_id, LONG* part_count);

// "#" mfg ["#" productClass ["#" instanceID]]; an instance without a product class is dropped.
// E_POINTER for a null output, E_FAIL (output untouched) for a null or empty manufacturer.
[[nodiscard]] HRESULT ComposeContextID(BSTR mfg, BSTR product_class, BSTR instance_id,
                                       BSTR* context_id);

// The key path of `kind` for the context, relative to the root key: [Software\]Mfg\Photoweave
// [\ProductClass[\DeviceInstances\InstanceID[\Functions]]], then `append` unchanged.
// E_POINTER, then ParseContextID's failure, then E_INVALIDARG for a kind outside 1..4, then
// E_FAIL for too few parts; the output is written only on success.
[[nodiscard]] HRESULT ComposeRegistryPath(BSTR context_id, QXKVO_RegPathEnum kind,
                                          BOOL add_software, BSTR append, BSTR* path);

namespace context {

struct ContextIdParts {
  std::u16string_view mfg, product_class, instance_id;
  LONG count = 0;
};

// The parts of `contextID` as views into it; E_INVALIDARG as ParseContextID.
[[nodiscard]] HRESULT SplitContextID(std::u16string_view context_id, ContextIdParts* parts);

// ComposeRegistryPath on plain strings, with the same results.
[[nodiscard]] HRESULT ComposeRegistryPathText(std::u16string_view context_id, LONG kind,
                                              bool add_software, std::u16string_view append,
                                              std::u16string* path);

}  // namespace context
}  // namespace ctxmgr
