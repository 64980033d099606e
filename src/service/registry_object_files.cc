// The registry interface's export and import: files the caller names, read and written under
// the named-file rules with the caller's identity (the bridge sets it for the call), never the
// service's.
#include <string>

#include "platform/files/named_file.h"
#include "platform/object/guard_memory.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/reg_file_store.h"
#include "platform/text/utf.h"
#include "service/registry_arguments.h"
#include "service/registry_object.h"
#include "service/registry_rights.h"

namespace ctxmgr {
namespace {

HRESULT FileNameArgument(BSTR file_name, std::string* name) {
  const std::u16string_view text = object::BstrView(file_name);
  if (text.empty() || text.find(u'\0') != std::u16string_view::npos) {
    return service::RegistryRefusal(E_INVALIDARG, "bstrFileName: empty or holding NUL");
  }
  *name = text::Utf16ToUtf8(text);
  return S_OK;
}

// What the file rule says of `file`, without the name the caller gave and so knows.
std::string FileProblemText(const Result<>& failure, const std::string& file) {
  const std::string& message = failure.message();
  const std::string prefix = file + ": ";
  return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

}  // namespace

HRESULT CQXKVORegistry::ExportFile(LONG hRegRoot, BSTR bstrSubKey, BSTR bstrFileName, LONG bUtf16) {
  return object::GuardMemory([&]() -> HRESULT {
    service::RegistryKey where;
    std::string file;
    HRESULT hr = service::RegistryKeyArgument(hRegRoot, bstrSubKey, &where);
    if (FAILED(hr) || FAILED(hr = FileNameArgument(bstrFileName, &file)) ||
        FAILED(hr = service::CheckRegistryRoot(where.root_value))) {
      return hr;
    }
    const Result<registry::RegFile> branch =
        registry::ReadRegFileBranch(where.root_value, where.sub_key);
    if (!branch.ok()) return branch.code();
    const auto encoding =
        bUtf16 != 0 ? registry::RegFileEncoding::kUtf16 : registry::RegFileEncoding::kUtf8;
    const Result<std::string> bytes = registry::WriteRegFile(*branch, encoding);
    if (!bytes.ok()) return service::RegistryRefusal(bytes.code(), bytes.message());
    const Result<> written = files::WriteNamedFile(file, *bytes);
    if (written.ok()) return S_OK;
    // A target refused for its type is outside input refused; any other failure is the write's.
    return service::RegistryRefusal(written.code() == E_INVALIDARG ? E_INVALIDARG : E_FAIL,
                                    FileProblemText(written, file));
  });
}

HRESULT CQXKVORegistry::ImportFile(BSTR bstrFileName) {
  return object::GuardMemory([&]() -> HRESULT {
    std::string file;
    HRESULT hr = FileNameArgument(bstrFileName, &file);
    // Nothing of the file is read for a caller that may not write.
    if (FAILED(hr) || FAILED(hr = service::CheckRegistryWrite())) return hr;
    const Result<std::string> content = files::ReadNamedFile(file, registry::kMaxRegFileBytes);
    if (!content.ok()) {
      return service::RegistryRefusal(E_INVALIDARG, FileProblemText(content, file));
    }
    const Result<registry::RegFile> parsed = registry::ParseRegFile(*content);
    if (!parsed.ok()) {
      std::string problem = "line ";
      problem += std::to_string(parsed.line());
      problem += ": ";
      problem += parsed.message();
      return service::RegistryRefusal(E_INVALIDARG, problem);
    }
    if (FAILED(hr = service::CheckRegFileRoots(*parsed))) return hr;
    return registry::ApplyRegFile(*parsed).code();
  });
}

}  // namespace ctxmgr
