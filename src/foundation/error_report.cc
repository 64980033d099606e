/*
 * Builds the text of an error and places it in the thread's error record. ReportError chooses the
 * message, adds the code and source position, looks up the ProgID and hands everything to
 * PublishErrorInfo, which fills a new error object and makes it current as its last step.
 * ReportError returns nothing, so a publication that fails does not alter the caller's own result.
 */
#include "foundation/error_report.h"

#include <cstdio>
#include <new>
#include <string>

#include "platform/object/com_ptr.h"
#include "platform/object/error_info.h"
#include "platform/object/message_table.h"
#include "platform/object/prog_id.h"
#include "platform/object/task_memory.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

// Copies byte by byte, which is right only for ASCII; text from callers goes through Utf8ToUtf16
// instead.
std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::u16string ComposeDescription(std::u16string message, HRESULT code, const char* source_unit,
                                  LONG line, const char* time_stamp) {
  char bracketed[16];
  // The result is always 14 characters, so with its NUL it fits the 16-byte buffer.
  std::snprintf(bracketed, sizeof bracketed, " [0x%08X] ", static_cast<unsigned>(code));
  message += Widen(bracketed);
  if (source_unit == nullptr) return message;
  message += text::Utf8ToUtf16(source_unit);
  if (line == 0) return message;
  message += u':';
  message += Widen(std::to_string(line) + " ");
  if (time_stamp != nullptr) message += text::Utf8ToUtf16(time_stamp);
  return message;
}

}  // namespace

HRESULT PublishErrorInfo(REFIID iid, const OLECHAR* source, const OLECHAR* description,
                         const OLECHAR* help_file, DWORD help_context) {
  ComPtr<ICreateErrorInfo> create;
  HRESULT hr = CreateErrorInfo(create.GetAddressOf());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = create->SetGUID(iid))) return hr;
  if (source != nullptr && FAILED(hr = create->SetSource(const_cast<LPOLESTR>(source)))) return hr;
  if (description != nullptr &&
      FAILED(hr = create->SetDescription(const_cast<LPOLESTR>(description)))) {
    return hr;
  }
  if (help_file != nullptr && FAILED(hr = create->SetHelpFile(const_cast<LPOLESTR>(help_file))))
    return hr;
  if (FAILED(hr = create->SetHelpContext(help_context))) return hr;
  ComPtr<IErrorInfo> record;
  if (FAILED(hr = create.As(&record))) return hr;
  // Until this call the new record is not visible to the thread, so a step that fails earlier
  // leaves the previous record current.
  return SetErrorInfo(0, record.Get());
}

void ReportError(const char* message, HRESULT code, REFCLSID clsid, REFIID iid,
                 const char* source_unit, LONG line, const char* time_stamp) {
  try {
    std::u16string text;
    if (message == nullptr) {
      // Interface-specific codes mean different things for different interfaces, so no system text
      // is looked up for them.
      if (HRESULT_FACILITY(code) == FACILITY_ITF) return;
      text = object::SystemMessageText(static_cast<DWORD>(code));
    } else {
      text = text::Utf8ToUtf16(message);
    }
    if (text.empty()) return;
    const std::u16string description =
        ComposeDescription(std::move(text), code, source_unit, line, time_stamp);
    LPOLESTR prog_id = nullptr;
    // Without a ProgID the source stays null and PublishErrorInfo skips it.
    if (FAILED(ProgIDFromCLSID(clsid, &prog_id))) prog_id = nullptr;
    // A record that cannot be published leaves the caller's result as it is.
    (void)PublishErrorInfo(iid, prog_id, description.c_str(), nullptr, 0);
    // Freed only after publishing, which reads the string; CoTaskMemFree accepts null.
    CoTaskMemFree(prog_id);
  } catch (const std::bad_alloc&) {
    // No memory for the text: this publication is skipped, the caller's result stands.
  }
}

}  // namespace ctxmgr
