/*
 * Gives the error tests a thread record they can compare as plain values. A test plants a
 * recognisable record, runs the code under test, then takes the record and asks whether it is
 * still the planted one.
 */
#include "foundation/error_record_for_tests.h"

#include "foundation/error_report.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "platform/object/error_info.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::test_support {
namespace {

constexpr GUID kPreviousIid = {0x9E71005, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Reads one string field through the given getter. A failed getter and a null string both give
// nullopt, while an empty but non-null string stays a value.
std::optional<std::u16string> Text(HRESULT (IErrorInfo::*get)(BSTR*), IErrorInfo* record) {
  object::UniqueBstr text;
  if (FAILED((record->*get)(text.put())) || text.is_null()) return std::nullopt;
  return std::u16string(text.view());
}

}  // namespace

std::optional<RecordFields> TakeRecord() {
  ComPtr<IErrorInfo> record;
  // GetErrorInfo answers S_FALSE, a success code, when there is no record, so only S_OK may go on
  // to use the pointer.
  if (GetErrorInfo(0, record.GetAddressOf()) != S_OK) return std::nullopt;
  RecordFields fields;
  record->GetGUID(&fields.iid);
  fields.source = Text(&IErrorInfo::GetSource, record.Get());
  fields.description = Text(&IErrorInfo::GetDescription, record.Get());
  fields.help_file = Text(&IErrorInfo::GetHelpFile, record.Get());
  record->GetHelpContext(&fields.help_context);
  return fields;
}

void RegisterProgId(const CLSID& clsid, const char16_t* prog_id) {
  const std::u16string path = u"CLSID\\" + object::GuidToString(clsid) + u"\\ProgID";
  registry::UniqueKey key;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  key.put(), nullptr);
  const std::u16string text(prog_id);
  // A null value name writes the key's default value. The size counts the closing NUL:
  // "QXKVO.CtxMgr.1" has 14 units, so 30 bytes are stored.
  RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

void PublishPreviousRecord() {
  // The tests read the record back; one that was not published shows there.
  (void)PublishErrorInfo(kPreviousIid, u"previous", u"previous record", nullptr, 0);
}

bool IsPreviousRecord(const std::optional<RecordFields>& record) {
  return record && record->iid == kPreviousIid && record->source == u"previous" &&
         record->description == u"previous record";
}

}  // namespace ctxmgr::test_support
