/*
 * Turns a device's context ID into a data file name and answers the plug-in's interfaces from a
 * few stored strings and one flag. put_ContextID uses DataFileNameFor as its check, so an ID it
 * has stored is one a name can be made from. get_DataFileName runs the same function again when no
 * explicit name is set. Initialize passes its arguments through the three setters, the ID first.
 */
#include "example_ctx_info.h"

#include "platform/object/bstr.h"

namespace ctxmgr::example {
namespace {

using object::BstrView;
using object::CopyBstrOut;

// Instance IDs are device paths: every character but letters, digits, '.' and '-' becomes '_',
// so the name is one file name.
void AppendFileNamePart(std::u16string_view part, std::u16string* name) {
  // Works on single UTF-16 units, one out for each one in, so a character stored as a surrogate
  // pair becomes two underscores.
  for (const char16_t c : part) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    name->push_back(plain ? c : u'_');
  }
}

}  // namespace

std::u16string DataFileNameFor(std::u16string_view context_id) {
  // "#Mfg#ProductClass#InstanceID"
  if (context_id.empty() || context_id.front() != u'#') return {};
  // The search starts at 1 to pass the leading '#'. In "#M#Scanner#usb1/1" `second` is 2 and
  // `third` is 10, so the product class is the 7 units from index 3.
  const std::size_t second = context_id.find(u'#', 1);
  if (second == std::u16string_view::npos) return {};
  const std::size_t third = context_id.find(u'#', second + 1);
  // Any '#' after the third belongs to the instance ID and becomes '_' below.
  if (third == std::u16string_view::npos || third + 1 == context_id.size()) return {};
  std::u16string name;
  AppendFileNamePart(context_id.substr(second + 1, third - second - 1), &name);
  // With the hyphen and the extension the result can't be empty, so callers can read an empty
  // string as a refusal.
  name.push_back(u'-');
  AppendFileNamePart(context_id.substr(third + 1), &name);
  name.append(u".ini");
  return name;
}

std::span<const object::InterfaceEntry> CExampleCtxInfo::InterfaceMap() {
  using Self = CExampleCtxInfo;
  using Dispatch = object::DispatchImpl<IQXKVOCtxInfoPlugIn>;
  // Static because the returned span points into this array, which must outlive the call.
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, IQXKVOCtxInfoPlugIn, Dispatch>(),
      object::InterfaceOf<Self, DIQXKVOCtxInfo, Dispatch>(),
      object::InterfaceOf<Self, IDispatch, Dispatch>(),
      object::InterfaceOf<Self, IExampleCtxInfo>(),
  };
  return kMap;
}

HRESULT CExampleCtxInfo::get_ContextID(BSTR* pbstrContextID) {
  if (pbstrContextID == nullptr) return E_POINTER;
  return CopyBstrOut(context_id_, pbstrContextID);
}

// A context ID that names no device instance is refused: the plug-in serves devices only.
HRESULT CExampleCtxInfo::put_ContextID(BSTR bstrContextID) {
  // Checked before the assignment, so a refused ID leaves the earlier one in place.
  if (DataFileNameFor(BstrView(bstrContextID)).empty()) return E_INVALIDARG;
  context_id_ = BstrView(bstrContextID);
  return S_OK;
}

HRESULT CExampleCtxInfo::get_BaselineDataFileName(BSTR* pbstrBaselineDataFileName) {
  if (pbstrBaselineDataFileName == nullptr) return E_POINTER;
  return CopyBstrOut(baseline_, pbstrBaselineDataFileName);
}

HRESULT CExampleCtxInfo::put_BaselineDataFileName(BSTR bstrBaselineDataFileName) {
  baseline_ = BstrView(bstrBaselineDataFileName);
  return S_OK;
}

HRESULT CExampleCtxInfo::get_DataFileName(BSTR* pbstrDataFileName) {
  if (pbstrDataFileName == nullptr) return E_POINTER;
  // An explicit name wins; setting an empty one brings the derived name back.
  const std::u16string name = data_file_.empty() ? DataFileNameFor(context_id_) : data_file_;
  // Reached when neither an explicit name nor an accepted context ID has been set.
  if (name.empty()) return E_FAIL;
  return CopyBstrOut(name, pbstrDataFileName);
}

// Stored as given: the character replacement applies to derived names alone.
HRESULT CExampleCtxInfo::put_DataFileName(BSTR bstrDataFileName) {
  data_file_ = BstrView(bstrDataFileName);
  return S_OK;
}

HRESULT CExampleCtxInfo::Initialize(BSTR bstrContextID, BSTR bstrBaselineDataFileName,
                                    BSTR bstrDataFileName) {
  // The ID goes first because it is the one setter here that can refuse its value; on failure all
  // three fields keep what they held.
  const HRESULT set = put_ContextID(bstrContextID);
  if (FAILED(set)) return set;
  put_BaselineDataFileName(bstrBaselineDataFileName);
  return put_DataFileName(bstrDataFileName);
}

HRESULT CExampleCtxInfo::put_Derivative(BSTR bstrDerivative) {
  derivative_ = BstrView(bstrDerivative);
  return S_OK;
}

// The flag follows the latest call, so a null description clears it again.
HRESULT CExampleCtxInfo::SetContextDescription(LONG, IUnknown* punkCtxDesc) {
  given_description_ = punkCtxDesc != nullptr;
  return S_OK;
}

HRESULT CExampleCtxInfo::GetServedContextID(BSTR* pbstrContextID) {
  return get_ContextID(pbstrContextID);
}

HRESULT CExampleCtxInfo::GetDerivative(BSTR* pbstrDerivative) {
  if (pbstrDerivative == nullptr) return E_POINTER;
  return CopyBstrOut(derivative_, pbstrDerivative);
}

HRESULT CExampleCtxInfo::WasGivenDescription(LONG* pbGiven) {
  if (pbGiven == nullptr) return E_POINTER;
  *pbGiven = given_description_ ? 1 : 0;
  return S_OK;
}

}  // namespace ctxmgr::example
