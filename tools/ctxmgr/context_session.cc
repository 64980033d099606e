#include "context_session.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <string>

#include "context/manager/ctx_mgr.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"

namespace ctxmgr::cli {
namespace {

// The classes are served from this program's own file.
std::u16string ModulePath() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? text::Utf8ToUtf16(std::string_view(path.data(), length)) : u"ctxmgr";
}

}  // namespace

Outcome OpenManager(ComPtr<DIQXKVOCtxMgr>* manager) {
  if (!resources::ServedClassesRegistered()) {
    const HRESULT registered = resources::RegisterServedClasses(ModulePath());
    if (FAILED(registered)) return {registered, "cannot register the served classes in the store"};
  }
  const HRESULT created = object::CreateInstance<CQXKVOCtxMgr>(
      nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager->GetAddressOf()));
  if (FAILED(created)) return {created, "cannot create the context manager"};
  return {};
}

Outcome FindContext(DIQXKVOCtxMgr* manager, const std::string& id, ComPtr<DIQXKVOCtxDesc>* desc) {
  const auto wide = WideArgument(id);
  if (!wide) return InvalidArgument("ID is not valid UTF-8 text");
  const object::UniqueBstr bstr = object::UniqueBstr::From(*wide);
  ComPtr<IDispatch> found;
  const HRESULT hr = manager->GetContextDescription(bstr.get(), found.GetAddressOf());
  if (FAILED(hr) || FAILED(found.As(desc))) {
    return {FAILED(hr) ? hr : E_FAIL, "no context " + (id.empty() ? "of the manufacturer" : id)};
  }
  return {};
}

Outcome OpenContext(const std::string& id, ComPtr<DIQXKVOCtxMgr>* manager,
                    ComPtr<DIQXKVOCtxDesc>* desc) {
  Outcome opened = OpenManager(manager);
  if (FAILED(opened.result)) return opened;
  return FindContext(manager->Get(), id, desc);
}

// Only the digits with an optional minus: no blanks, no plus sign, nothing after the digits.
Outcome ParseNumber(const std::string& text, const std::string& what, LONG* number) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (!text.empty() && error == std::errc() && stop == end && value >= INT32_MIN &&
      value <= INT32_MAX) {
    *number = static_cast<LONG>(value);
    return {};
  }
  return InvalidArgument(what + " " + text + " is not a whole number in the 32-bit range");
}

}  // namespace ctxmgr::cli
