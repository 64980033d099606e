/*
 * Carries registry work to the service's registry object when a command does not use the store in
 * this process. ThroughService picks the route for commands that name a KEY. The calls then follow
 * one pattern: create the object, clear the thread's error record, call, and turn a failed HRESULT
 * into an Outcome, preferring the service's own words. Branches and values cross as .reg text,
 * which is parsed here into the models the in-process code uses.
 */
#include "reg_service.h"

#include <string_view>

#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "platform/object/error_info.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/text/utf.h"
#include "reg_arguments.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {
namespace {

using object::UniqueBstr;

Outcome OpenRegistry(ComPtr<IQXKVORegistry>* registry) {
  // The interface id and the pointer type behind the cast have to name the same interface, because
  // the cast hides a mismatch from the compiler.
  return CreateServiceObject(u"QXKVO.Registry", IQXKVORegistry::kIid,
                             reinterpret_cast<void**>(registry->GetAddressOf()),
                             "its registry object");
}

// Each call starts without a record, so that a record found after it is the call's own.
void ForgetRecord() { SetErrorInfo(0, nullptr); }

// The description of the record the service left for the failed call, "" when it left none:
// it leaves one when it refused for a reason of its own (rights, the caller's input), none for a
// failure of the store, which is worded here as in-process.
std::string ServiceSaid() {
  // GetErrorInfo hands the record over and clears it, so this gives the text only once for a
  // failed call: callers keep the string and do not ask again. Having no record is S_FALSE, a
  // success code, hence the comparison with S_OK in place of FAILED.
  ComPtr<IErrorInfo> record;
  if (GetErrorInfo(0, record.GetAddressOf()) != S_OK || !record) return {};
  UniqueBstr description;
  if (FAILED(record->GetDescription(description.put()))) return {};
  return text::Utf16ToUtf8(description.view());
}

// The caller's wording is used only when the service left none; the code is the call's own in both
// cases.
Outcome Failure(HRESULT hr, std::string what) {
  std::string said = ServiceSaid();
  return {hr, said.empty() ? std::move(what) : std::move(said)};
}

// Win32 errors wrapped as HRESULTs have facility 7: access denied, 5, is 0x80070005. E_FAIL,
// 0x80004005, is not among them, but E_INVALIDARG is: 0x80070057 is ERROR_INVALID_PARAMETER, 87,
// in the same wrapping.
bool IsStoreStatus(HRESULT hr) { return HRESULT_FACILITY(hr) == FACILITY_WIN32; }

Outcome ParseAnswer(const UniqueBstr& text, registry::RegFile* file) {
  Result<registry::RegFile> parsed = registry::ParseRegFile(text::Utf16ToUtf8(text.view()));
  if (!parsed.ok()) {
    // E_FAIL and not a usage error, since the text that failed to parse came from the service and
    // not from the user.
    return {E_FAIL, Concatenate({"the service's answer is no .reg text: ", parsed.message()})};
  }
  *file = std::move(parsed).value();
  return {};
}

// Returned by value: in Wide(x).get() the string lives until the end of the full expression, which
// is long enough for the call it is passed to but not for a pointer kept longer.
UniqueBstr Wide(std::u16string_view text) { return UniqueBstr::From(text); }

LONG RootOf(const registry::RootedPath& path) { return static_cast<LONG>(path.root_value); }

}  // namespace

bool ThroughService(const Invocation& invocation, const registry::RootedPath& path) {
  if (!UsingBus()) return false;
  // While the bus is in use, HKLM goes through the service, and HKCU does so only with --bus.
  return invocation.Has("bus") || path.root_value != kRootValueCurrentUser;
}

Outcome ServiceReadBranch(const registry::RootedPath& path, std::uint32_t levels,
                          const std::string& key_text, registry::RegFile* branch) {
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  UniqueBstr text;
  ForgetRecord();
  const HRESULT hr = registry->ReadBranch(RootOf(path), Wide(path.sub_key).get(),
                                          static_cast<LONG>(levels), text.put());
  if (FAILED(hr)) {
    // The service's own words come first. Without them a store status is worded by BranchUnread,
    // as in the in-process read, so that a branch that is too deep is named on both routes.
    std::string said = ServiceSaid();
    if (!said.empty()) return {hr, std::move(said)};
    if (IsStoreStatus(hr)) return BranchUnread(Result<>(hr, {}), key_text);
    return {hr, Concatenate({"cannot open ", key_text})};
  }
  return ParseAnswer(text, branch);
}

Outcome ServiceReadValue(const registry::RootedPath& path, const std::u16string& name,
                         const std::string& key_text, const std::string& name_text,
                         registry::RegFileValue* value) {
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  UniqueBstr text;
  ForgetRecord();
  const HRESULT hr =
      registry->ReadValue(RootOf(path), Wide(path.sub_key).get(), Wide(name).get(), text.put());
  if (FAILED(hr)) {
    // The record has to be fetched before the second call below, which could replace it.
    if (std::string said = ServiceSaid(); !said.empty()) return {hr, std::move(said)};
    // Which of the two steps failed: the key's own read tells.
    UniqueBstr key;
    // Zero levels ask for the key without its subkeys. If this fails too, the key is the problem
    // and its code is reported; if it succeeds, the first code belongs to the value.
    const HRESULT opened =
        registry->ReadBranch(RootOf(path), Wide(path.sub_key).get(), 0, key.put());
    if (FAILED(opened)) return {opened, Concatenate({"cannot open ", key_text})};
    return {hr, Concatenate({"cannot read the value ", name_text, " of ", key_text})};
  }
  registry::RegFile file;
  if (Outcome parsed = ParseAnswer(text, &file); !parsed.ok()) return parsed;
  // Checked before the indexing below, so an answer with no key or no value, or with several,
  // becomes an error and *value stays as it was.
  if (file.keys.size() != 1 || file.keys[0].values.size() != 1) {
    return {E_FAIL, "the service's answer is not the one value asked for"};
  }
  *value = std::move(file.keys[0].values[0]);
  return {};
}

Outcome ServiceApply(const registry::RegFile& file, const std::string& what) {
  // Rendered before the service object is created, so a model that cannot be written as .reg text
  // fails without a call.
  const Result<std::string> bytes = registry::WriteRegFile(file, registry::RegFileEncoding::kUtf8);
  if (!bytes.ok()) return bytes.failure();
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  const UniqueBstr text = UniqueBstr::FromUtf8(*bytes);
  ForgetRecord();
  const HRESULT hr = registry->Apply(text.get());
  return FAILED(hr) ? Failure(hr, what) : Outcome();
}

Outcome ServiceDeleteValue(const registry::RootedPath& path, const std::u16string& name,
                           const std::string& key_text, const std::string& name_text) {
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  ForgetRecord();
  const HRESULT hr =
      registry->DeleteValue(RootOf(path), Wide(path.sub_key).get(), Wide(name).get());
  if (SUCCEEDED(hr)) return {};
  // name_text and key_text are the user's own spelling and serve only this message; the call used
  // the widened forms.
  return Failure(hr, Concatenate({"cannot delete the value ", name_text, " of ", key_text}));
}

Outcome ServiceDeleteTree(const registry::RootedPath& path, const std::string& key_text) {
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  ForgetRecord();
  const HRESULT hr = registry->DeleteTree(RootOf(path), Wide(path.sub_key).get());
  return FAILED(hr) ? Failure(hr, Concatenate({"cannot delete ", key_text})) : Outcome();
}

Outcome ServiceExport(const registry::RootedPath& path, const std::string& key_text,
                      const std::string& file, registry::RegFileEncoding encoding) {
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  const UniqueBstr name = Wide(FileForManager(text::Utf8ToUtf16(file)));
  ForgetRecord();
  const HRESULT hr = registry->ExportFile(RootOf(path), Wide(path.sub_key).get(), name.get(),
                                          encoding == registry::RegFileEncoding::kUtf16 ? 1 : 0);
  if (SUCCEEDED(hr)) return {};
  const std::string said = ServiceSaid();
  // E_INVALIDARG can mean two things here, and the record tells them apart. Without one it is a
  // store status and goes to BranchUnread as a branch that is too deep; with one it is a refused
  // target file and is handled below.
  if (said.empty()) {
    if (IsStoreStatus(hr)) return BranchUnread(Result<>(hr, {}), key_text);
    return {hr, Concatenate({"cannot write ", file})};
  }
  // The file's problems, worded as the in-process export words them.
  if (hr == E_INVALIDARG) return InvalidInput(Concatenate({"FILE ", file, ": ", said}));
  if (hr == E_FAIL) return {E_FAIL, Concatenate({"cannot write ", file, ": ", said})};
  // Other codes that come with a record are passed on in the service's words, without FILE in
  // front.
  return {hr, said};
}

Outcome ServiceImport(const std::string& file) {
  ComPtr<IQXKVORegistry> registry;
  if (Outcome opened = OpenRegistry(&registry); !opened.ok()) return opened;
  const UniqueBstr name = Wide(FileForManager(text::Utf8ToUtf16(file)));
  ForgetRecord();
  const HRESULT hr = registry->ImportFile(name.get());
  if (SUCCEEDED(hr)) return {};
  const std::string said = ServiceSaid();
  if (said.empty()) return {hr, Concatenate({"cannot import ", file})};
  // A malformed line comes as "line N: ...", a file that cannot be read as its problem.
  if (hr == E_INVALIDARG) {
    const bool line = std::string_view(said).starts_with("line ");
    return InvalidInput(Concatenate({"FILE ", file, line ? " " : ": ", said}));
  }
  return {hr, said};
}

}  // namespace ctxmgr::cli
