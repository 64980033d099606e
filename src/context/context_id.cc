#include "context/context_id.h"

namespace ctxmgr {
namespace context {
namespace {

// The lowest part count each path kind needs, by kind 1..4.
constexpr LONG kMinimumParts[] = {0, 1, 2, 3, 3};

}  // namespace

HRESULT SplitContextID(std::u16string_view contextID, ContextIdParts* parts) {
  *parts = ContextIdParts{};
  if (contextID.empty() || contextID.front() != kContextIdSeparator) return E_INVALIDARG;
  std::u16string_view* slots[] = {&parts->mfg, &parts->productClass, &parts->instanceID};
  std::size_t start = 1;
  for (auto* slot : slots) {
    const auto end = std::min(contextID.find(kContextIdSeparator, start), contextID.size());
    if (end == start) break;  // an empty part ends the ID
    *slot = contextID.substr(start, end - start);
    ++parts->count;
    if (end == contextID.size()) break;
    start = end + 1;
  }
  return S_OK;
}

HRESULT ComposeRegistryPathText(std::u16string_view contextID, LONG kind, bool addSoftware,
                                std::u16string_view append, std::u16string* path) {
  ContextIdParts parts;
  if (const HRESULT hr = SplitContextID(contextID, &parts); FAILED(hr)) return hr;
  if (kind < QXKVO_RegPathBase || kind > QXKVO_RegPathFunctions) return E_INVALIDARG;
  if (parts.count < kMinimumParts[kind]) return E_FAIL;
  constexpr std::u16string_view kSoftware = u"Software\\";
  constexpr std::u16string_view kSuite = u"\\Photoweave";
  constexpr std::u16string_view kInstances = u"\\DeviceInstances\\";
  constexpr std::u16string_view kFunctions = u"\\Functions";
  std::u16string result;
  // Sized once: the longest form of the path, whichever parts this kind takes.
  result.reserve(kSoftware.size() + parts.mfg.size() + kSuite.size() + 1 +
                 parts.productClass.size() + kInstances.size() + parts.instanceID.size() +
                 kFunctions.size() + append.size());
  if (addSoftware) result.append(kSoftware);
  result.append(parts.mfg).append(kSuite);
  if (kind >= QXKVO_RegPathProdClass) result.append(u"\\").append(parts.productClass);
  if (kind >= QXKVO_RegPathInstanceID) {
    result.append(kInstances).append(parts.instanceID);
  }
  if (kind == QXKVO_RegPathFunctions) result.append(kFunctions);
  result.append(append);
  *path = std::move(result);
  return S_OK;
}

}  // namespace context

HRESULT ParseContextID(BSTR contextID, BSTR* mfg, BSTR* productClass, BSTR* instanceID,
                       LONG* partCount) {
  if (partCount != nullptr) *partCount = 0;
  if (contextID == nullptr) return E_INVALIDARG;
  context::ContextIdParts parts;
  if (const HRESULT hr = context::SplitContextID(object::BstrView(contextID), &parts); FAILED(hr)) {
    return hr;
  }
  // Copy every wanted part first, so that a failed copy leaves all outputs untouched.
  struct Wanted {
    BSTR* output;
    std::u16string_view part;
    object::UniqueBstr copy;
  } wanted[] = {{mfg, parts.mfg, {}},
                {productClass, parts.productClass, {}},
                {instanceID, parts.instanceID, {}}};
  for (auto& w : wanted) {
    if (w.output == nullptr || w.part.empty()) continue;
    w.copy = object::UniqueBstr::From(w.part);
    if (w.copy.is_null()) return E_OUTOFMEMORY;
  }
  for (auto& w : wanted) {
    if (!w.copy.is_null()) *w.output = w.copy.release();
  }
  if (partCount != nullptr) *partCount = parts.count;
  return S_OK;
}

HRESULT ComposeContextID(BSTR mfg, BSTR productClass, BSTR instanceID, BSTR* contextID) {
  if (contextID == nullptr) return E_POINTER;
  const std::u16string_view manufacturer = object::BstrView(mfg);
  if (manufacturer.empty()) return E_FAIL;
  std::u16string id(1, kContextIdSeparator);
  id.append(manufacturer);
  if (const auto productClassText = object::BstrView(productClass); !productClassText.empty()) {
    id.append(1, kContextIdSeparator).append(productClassText);
    if (const auto instance = object::BstrView(instanceID); !instance.empty()) {
      id.append(1, kContextIdSeparator).append(instance);
    }
  }
  object::UniqueBstr result = object::UniqueBstr::From(id);
  if (result.is_null()) return E_OUTOFMEMORY;
  *contextID = result.release();
  return S_OK;
}

HRESULT ComposeRegistryPath(BSTR contextID, QXKVO_RegPathEnum kind, BOOL addSoftware, BSTR append,
                            BSTR* path) {
  if (path == nullptr) return E_POINTER;
  if (contextID == nullptr) return E_INVALIDARG;
  std::u16string text;
  const HRESULT hr = context::ComposeRegistryPathText(
      object::BstrView(contextID), kind, addSoftware != FALSE, object::BstrView(append), &text);
  if (FAILED(hr)) return hr;
  object::UniqueBstr result = object::UniqueBstr::From(text);
  if (result.is_null()) return E_OUTOFMEMORY;
  *path = result.release();
  return S_OK;
}

}  // namespace ctxmgr
