/*
 * Checks the arguments of registry calls and turns them into the service's own types, and turns
 * .reg models into text for the caller. An output argument is filled only after its function's
 * checks have passed, so a refusal leaves it as it was. Refusals go through RegistryRefusal, which
 * receives both the code and the text of the problem.
 */
#include "service/registry_arguments.h"

#include "bus/bus_contract.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/reg_file/reg_file_rooted_path.h"
#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "service/registry_rights.h"

namespace ctxmgr::service {
namespace {

HRESULT Refused(const char* parameter, std::string_view why) {
  std::string problem = parameter;
  problem += ": ";
  problem += why;
  return RegistryRefusal(E_INVALIDARG, problem);
}

}  // namespace

HRESULT RegistryKeyArgument(LONG root_value, BSTR sub_key, RegistryKey* key) {
  // LONG is signed: HKEY_LOCAL_MACHINE, 0x80000002, arrives as -2147483646, and the cast gives
  // back the number that the lookup expects.
  const auto root = static_cast<std::uint32_t>(root_value);
  const std::u16string_view root_name = registry::RootLongName(root);
  if (root_name.empty()) {
    return Refused("hRegRoot", "not the number of a predefined root key");
  }
  const std::u16string_view below = object::BstrView(sub_key);
  // A BSTR carries its length and can hold NUL, but a function that takes a terminated string
  // would stop there and act on a shorter path, perhaps another key.
  if (below.find(u'\0') != std::u16string_view::npos) {
    return Refused("bstrSubKey", "a key name cannot hold NUL");
  }
  std::u16string path(root_name);
  // An empty sub-key adds no backslash, so the path is the root's name alone.
  if (!below.empty()) path.append(u"\\").append(below);
  Result<registry::RootedPath> parsed = registry::ParseRootedPath(path);
  if (!parsed.ok()) return Refused("bstrSubKey", parsed.message());
  key->root = parsed->root;
  key->root_value = parsed->root_value;
  key->sub_key = std::move(parsed->sub_key);
  return S_OK;
}

HRESULT ValueNameArgument(BSTR name, std::u16string* value_name) {
  const std::u16string_view text = object::BstrView(name);
  if (text.size() > kMaxValueNameChars) {
    return Refused("bstrValueName", "longer than 16383 characters");
  }
  if (text.find(u'\0') != std::u16string_view::npos) {
    return Refused("bstrValueName", "a value name cannot hold NUL");
  }
  value_name->assign(text);
  return S_OK;
}

HRESULT RegTextArgument(BSTR text, registry::RegFile* file) {
  Result<registry::RegFile> parsed =
      registry::ParseRegFile(text::Utf16ToUtf8(object::BstrView(text)));
  if (!parsed.ok()) {
    std::string problem = "bstrRegText line ";
    problem += std::to_string(parsed.line());
    problem += ": ";
    problem += parsed.message();
    return RegistryRefusal(E_INVALIDARG, problem);
  }
  *file = std::move(parsed).value();
  return S_OK;
}

HRESULT RegTextOut(const registry::RegFile& file, BSTR* text) {
  const Result<std::string> bytes = registry::WriteRegFile(file, registry::RegFileEncoding::kUtf8);
  if (!bytes.ok()) return RegistryRefusal(bytes.code(), bytes.message());
  // The limit counts UTF-8 bytes, not characters: "é" takes two. It is checked before the text is
  // copied into a BSTR.
  if (bytes->size() > bus::kMaxStringBytes) {
    std::string problem = "the answer's .reg text is ";
    problem += std::to_string(bytes->size());
    problem += " bytes, more than one answer carries (";
    problem += std::to_string(bus::kMaxStringBytes);
    problem += "): export the key to a file instead";
    return RegistryRefusal(HRESULT_FROM_WIN32(ERROR_MORE_DATA), problem);
  }
  object::UniqueBstr copy = object::UniqueBstr::FromUtf8(*bytes);
  if (copy.is_null()) return E_OUTOFMEMORY;
  *text = copy.release();
  // Hands ownership to the caller, who has to free the string.
  return S_OK;
}

HRESULT CheckRegFileRoots(const registry::RegFile& file) {
  // Stops at the first key that is refused, so one bad root refuses the whole file. An empty file
  // passes.
  for (const registry::RegFileKey& key : file.keys) {
    // The model holds long root names only.
    Result<registry::RootedPath> parsed = registry::ParseRootedPath(key.root);
    if (!parsed.ok()) return Refused("bstrRegText", parsed.message());
    if (const HRESULT hr = CheckRegistryRoot(parsed->root_value); FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace ctxmgr::service
