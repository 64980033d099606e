/*
 * Takes context IDs apart, puts them together and derives registry paths from them. SplitContextID
 * is the one parser: ParseContextID copies its parts into BSTRs, and ComposeRegistryPathText
 * builds a path from them, which ComposeRegistryPath wraps for BSTR callers. The BSTR functions
 * write their string outputs only once the copies have succeeded.
 */
#include "context/context_id.h"

namespace ctxmgr {
namespace context {
namespace {

// The lowest part count each path kind needs, by kind 1..4.
constexpr LONG kMinimumParts[] = {0, 1, 2, 3, 3};

}  // namespace

// The parts are views into context_id, so its text must outlive them. Writing / for the separator,
// /A/B gives two parts, /A//C only one because the empty part stops the scan, and /A/B/C/D gives
// A, B and C with the rest ignored. A lone separator succeeds with a count of 0.
HRESULT SplitContextID(std::u16string_view context_id, ContextIdParts* parts) {
  *parts = ContextIdParts{};
  if (context_id.empty() || context_id.front() != kContextIdSeparator) return E_INVALIDARG;
  std::u16string_view* slots[] = {&parts->mfg, &parts->product_class, &parts->instance_id};
  std::size_t start = 1;
  for (auto* slot : slots) {
    // With no further separator, find answers npos, and the minimum turns that into the end of the
    // text.
    const auto end = std::min(context_id.find(kContextIdSeparator, start), context_id.size());
    if (end == start) break;  // an empty part ends the ID
    *slot = context_id.substr(start, end - start);
    ++parts->count;
    if (end == context_id.size()) break;
    start = end + 1;
  }
  return S_OK;
}

HRESULT ComposeRegistryPathText(std::u16string_view context_id, LONG kind, bool add_software,
                                std::u16string_view append, std::u16string* path) {
  ContextIdParts parts;
  if (const HRESULT hr = SplitContextID(context_id, &parts); FAILED(hr)) return hr;
  // This range check must come before kind is used as an index into kMinimumParts.
  if (kind < QXKVO_RegPathBase || kind > QXKVO_RegPathFunctions) return E_INVALIDARG;
  // The ID is well formed but too short for this kind: /A/B, with / for the separator, has two
  // parts, enough for kind 2 but not for kinds 3 and 4, which need three.
  if (parts.count < kMinimumParts[kind]) return E_FAIL;
  constexpr std::u16string_view kSoftware = u"Software\\";
  constexpr std::u16string_view kSuite = u"\\Photoweave";
  constexpr std::u16string_view kInstances = u"\\DeviceInstances\\";
  constexpr std::u16string_view kFunctions = u"\\Functions";
  std::u16string result;
  // Sized once: the longest form of the path, whichever parts this kind takes.
  result.reserve(kSoftware.size() + parts.mfg.size() + kSuite.size() + 1 +
                 parts.product_class.size() + kInstances.size() + parts.instance_id.size() +
                 kFunctions.size() + append.size());
  if (add_software) result.append(kSoftware);
  result.append(parts.mfg).append(kSuite);
  // The comparisons rely on the kinds being ordered from shortest to longest path. For parts A, B
  // and C with the software prefix, kind 4 gives
  // Software\A\Photoweave\B\DeviceInstances\C\Functions, and kind 1 stops after Photoweave.
  if (kind >= QXKVO_RegPathProdClass) result.append(u"\\").append(parts.product_class);
  if (kind >= QXKVO_RegPathInstanceID) {
    result.append(kInstances).append(parts.instance_id);
  }
  if (kind == QXKVO_RegPathFunctions) result.append(kFunctions);
  // Added as it stands, so the caller supplies any leading backslash.
  result.append(append);
  *path = std::move(result);
  return S_OK;
}

}  // namespace context

// Each output may be null when the caller does not want it. The count is cleared first, so it
// reads 0 after a failure.
HRESULT ParseContextID(BSTR context_id, BSTR* mfg, BSTR* product_class, BSTR* instance_id,
                       LONG* part_count) {
  if (part_count != nullptr) *part_count = 0;
  if (context_id == nullptr) return E_INVALIDARG;
  context::ContextIdParts parts;
  if (const HRESULT hr = context::SplitContextID(object::BstrView(context_id), &parts);
      FAILED(hr)) {
    return hr;
  }
  // Copy every wanted part first, so that a failed copy leaves all outputs untouched.
  struct Wanted {
    BSTR* output;
    std::u16string_view part;
    object::UniqueBstr copy;
  } wanted[] = {{mfg, parts.mfg, {}},
                {product_class, parts.product_class, {}},
                {instance_id, parts.instance_id, {}}};
  for (auto& w : wanted) {
    // An absent part leaves its output unwritten even on success, so callers should set their
    // strings to null beforehand.
    if (w.output == nullptr || w.part.empty()) continue;
    w.copy = object::UniqueBstr::From(w.part);
    if (w.copy.is_null()) return E_OUTOFMEMORY;
  }
  for (auto& w : wanted) {
    if (!w.copy.is_null()) *w.output = w.copy.release();
  }
  if (part_count != nullptr) *part_count = parts.count;
  return S_OK;
}

// A manufacturer is required, and without one the result is E_FAIL. An instance is used only
// together with a product class; placed straight after the manufacturer, it would be parsed back
// as the product class.
HRESULT ComposeContextID(BSTR mfg, BSTR product_class, BSTR instance_id, BSTR* context_id) {
  if (context_id == nullptr) return E_POINTER;
  const std::u16string_view manufacturer = object::BstrView(mfg);
  if (manufacturer.empty()) return E_FAIL;
  std::u16string id(1, kContextIdSeparator);
  id.append(manufacturer);
  if (const auto product_class_text = object::BstrView(product_class);
      !product_class_text.empty()) {
    id.append(1, kContextIdSeparator).append(product_class_text);
    if (const auto instance = object::BstrView(instance_id); !instance.empty()) {
      id.append(1, kContextIdSeparator).append(instance);
    }
  }
  object::UniqueBstr result = object::UniqueBstr::From(id);
  if (result.is_null()) return E_OUTOFMEMORY;
  *context_id = result.release();
  return S_OK;
}

HRESULT ComposeRegistryPath(BSTR context_id, QXKVO_RegPathEnum kind, BOOL add_software, BSTR append,
                            BSTR* path) {
  if (path == nullptr) return E_POINTER;
  if (context_id == nullptr) return E_INVALIDARG;
  // The text is composed in a local string and copied to a BSTR afterwards, so a failure at either
  // step leaves *path as it was.
  std::u16string text;
  const HRESULT hr = context::ComposeRegistryPathText(
      object::BstrView(context_id), kind, add_software != FALSE, object::BstrView(append), &text);
  if (FAILED(hr)) return hr;
  object::UniqueBstr result = object::UniqueBstr::From(text);
  if (result.is_null()) return E_OUTOFMEMORY;
  *path = result.release();
  return S_OK;
}

}  // namespace ctxmgr
