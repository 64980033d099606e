/*
 * Gives the context commands their manager and contexts, either created inside this process or
 * obtained from a service over a bus. UseBus() makes that choice and has to run before a manager
 * is opened; the bus address and the single client connection are kept for the whole program. The
 * remaining functions turn command-line text into IDs and numbers, and turn collections of objects
 * into plain rows for printing. Failures travel back as an Outcome with a message for the user.
 */
#include "context_session.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bus/bus_client.h"
#include "command_line.h"
#include "context/context_id.h"
#include "context/manager/ctx_mgr.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/variant.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"

namespace ctxmgr::cli {
namespace {

// The classes are served from this program's own file.
std::u16string ModulePath() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  // readlink adds no terminating zero, so the length it returns must be used. If the link cannot
  // be read, the bare program name serves instead.
  return length > 0 ? text::Utf8ToUtf16(std::string_view(path.data(), length)) : u"ctxmgr";
}

std::optional<std::string>& BusWhere() {
  // An empty optional means that the manager is created in this process.
  static std::optional<std::string> where;
  return where;
}

// One connection for the program: every proxy it hands out needs it.
std::shared_ptr<bus::BusClient>& TheClient() {
  // The pointer is never deleted, so no static destructor can close the connection at exit while a
  // proxy still needs it.
  static auto* client = new std::shared_ptr<bus::BusClient>();
  return *client;
}

Outcome ConnectClient(const std::string& where) {
  std::shared_ptr<bus::BusClient>& client = TheClient();
  // An existing connection is reused whatever address is passed, so the first successful one
  // settles the bus for the program.
  if (client) return {};
  auto types = std::make_shared<bus::TypeRegistry>();
  // The registry gets its dispatch tables and proxy factories before the connection is made with
  // it.
  types->AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  const HRESULT connected = bus::BusClient::Connect(where.c_str(), types, &client);
  if (FAILED(connected)) {
    // Clearing the pointer matters because the check at the top takes any non-null client for a
    // working connection.
    client.reset();
    return {connected, Concatenate({"cannot reach the service on the bus ", where})};
  }
  return {};
}

}  // namespace

// Call this only after UseBus(): the address is dereferenced without a check.
Outcome CreateServiceObject(std::u16string_view class_id, REFIID iid, void** object,
                            std::string_view what) {
  if (Outcome connected = ConnectClient(*BusWhere()); !connected.ok()) return connected;
  const HRESULT created = TheClient()->CreateInstance(class_id, iid, object);
  if (FAILED(created)) return {created, Concatenate({"the service cannot create ", what})};
  return {};
}

void UseBus(const std::string& where) { BusWhere() = where; }

bool UsingBus() { return BusWhere().has_value(); }

Outcome ConnectService(const std::string& where) {
  if (Outcome connected = ConnectClient(where); !connected.ok()) return connected;
  bus::MessageHandle pong;
  // Reaching the bus does not prove that the service responds, so a Ping is sent and its reply
  // awaited.
  const HRESULT answered = TheClient()->RootCall("org.freedesktop.DBus.Peer", "Ping", "", &pong);
  if (FAILED(answered)) {
    // The silent connection is dropped, so a later attempt connects again and does not reuse it.
    TheClient().reset();
    return {answered, Concatenate({"the service on the bus ", where, " does not answer"})};
  }
  return {};
}

// Returns null both when no bus was chosen and when no connection has been made yet. The pointer
// is borrowed; TheClient() keeps ownership.
bus::BusClient* ServiceClient() { return UsingBus() ? TheClient().get() : nullptr; }

// The service is another process with its own working directory, so a relative path is completed
// here, against this program's. With /tmp as the current directory, acme.ini becomes
// /tmp/acme.ini. If that fails, the path is passed on unchanged.
std::u16string FileForManager(const std::u16string& file) {
  if (!UsingBus()) return file;
  const std::filesystem::path path(text::Utf16ToUtf8(file));
  if (path.is_absolute()) return file;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? file : text::Utf8ToUtf16(absolute.string());
}

Outcome RegisterServedClassesIfMissing() {
  // Looking first makes repeated calls harmless: a store that already has the classes is not
  // written again.
  if (!resources::ServedClassesRegistered()) {
    const HRESULT registered = resources::RegisterServedClasses(ModulePath());
    if (FAILED(registered)) return {registered, "cannot register the served classes in the store"};
  }
  return {};
}

Outcome OpenManager(ComPtr<DIQXKVOCtxMgr>* manager) {
  if (UsingBus()) {
    return CreateServiceObject(u"QXKVO.CtxMgr", DIQXKVOCtxMgr::kIid,
                               reinterpret_cast<void**>(manager->GetAddressOf()),
                               "a context manager");
  }
  // Only the local manager needs this step, and it comes before creation. With a bus, this program
  // registers nothing.
  if (Outcome registered = RegisterServedClassesIfMissing(); !registered.ok()) {
    return registered;
  }
  const HRESULT created = object::CreateInstance<CQXKVOCtxMgr>(
      nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager->GetAddressOf()));
  if (FAILED(created)) return {created, "cannot create the context manager"};
  return {};
}

Outcome ListContexts(DIQXKVOCtxMgr* manager, bool json) {
  ComPtr<IDispatch> all;
  if (const HRESULT hr = manager->get_ContextDescriptions(all.GetAddressOf()); FAILED(hr)) {
    return {hr, "the manager has no contexts to list"};
  }
  std::vector<ContextRow> rows;
  for (const ComPtr<DIQXKVOCtxDesc>& desc : DescriptionsOf(all.Get())) {
    // The level is worked out from the ID text, so only the ID is asked of each description.
    const std::string id = IdOf(desc.Get());
    rows.push_back({id, LevelOf(id)});
  }
  PrintContexts(rows, json);
  return {};
}

Outcome FindContext(DIQXKVOCtxMgr* manager, const std::string& id, ComPtr<DIQXKVOCtxDesc>* desc) {
  std::u16string wide;
  if (Outcome converted = WideText(id, "ID", &wide); !converted.ok()) return converted;
  const object::UniqueBstr bstr = object::UniqueBstr::From(wide);
  ComPtr<IDispatch> found;
  const HRESULT hr = manager->GetContextDescription(bstr.get(), found.GetAddressOf());
  // The lookup can succeed and still return an object without the description interface. In that
  // case hr holds a success code, so E_FAIL is reported in its place.
  if (FAILED(hr) || FAILED(found.As(desc))) {
    return {FAILED(hr) ? hr : E_FAIL, id.empty() ? std::string("no context of the manufacturer")
                                                 : Concatenate({"no context ", id})};
  }
  return {};
}

// The manager is handed out along with the context, and it stays set even when the context is not
// found.
Outcome OpenContext(const std::string& id, ComPtr<DIQXKVOCtxMgr>* manager,
                    ComPtr<DIQXKVOCtxDesc>* desc) {
  Outcome opened = OpenManager(manager);
  if (!opened.ok()) return opened;
  return FindContext(manager->Get(), id, desc);
}

Outcome ParseNumber(const std::string& text, const std::string& what, LONG* number) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // The whole text must be used up: 12x stops at the x and is refused, as are +5 and leading
  // spaces, which from_chars does not accept. Parsing into a long long first lets 99999999999 be
  // read and then rejected by the range check. On failure, *number is left alone.
  if (!text.empty() && error == std::errc() && stop == end && value >= INT32_MIN &&
      value <= INT32_MAX) {
    *number = static_cast<LONG>(value);
    return {};
  }
  return UsageError(Concatenate({what, " ", text, " is not a whole number in the 32-bit range"}));
}

Outcome WideText(const std::string& text, const std::string& what, std::u16string* wide) {
  const auto converted = WideArgument(text);
  if (!converted) return UsageError(Concatenate({what, " is not valid UTF-8 text"}));
  *wide = *converted;
  return {};
}

std::string IdOf(DIQXKVOCtxDesc* desc) {
  object::UniqueBstr id;
  if (FAILED(desc->get_ContextID(id.put()))) return "?";
  return text::Utf16ToUtf8(id.view());
}

// The level is the number of parts: #Acme gives 1 and #Acme#Scanner#S1 gives 3.
long LevelOf(const std::string& id) {
  LONG parts = 0;
  const object::UniqueBstr bstr = object::UniqueBstr::From(text::Utf8ToUtf16(id));
  (void)ParseContextID(bstr.get(), nullptr, nullptr, nullptr, &parts);  // refused: 0 parts
  return parts;
}

// A null or unsuitable collection gives an empty list, not an error.
std::vector<ComPtr<DIQXKVOCtxDesc>> DescriptionsOf(IDispatch* collection) {
  std::vector<ComPtr<DIQXKVOCtxDesc>> descs;
  ComPtr<DIQXKVOCtxDescs> list;
  LONG count = 0;
  if (collection == nullptr || FAILED(ComPtr<IDispatch>(collection).As(&list)) ||
      FAILED(list->get_Count(&count))) {
    return descs;
  }
  // The collection counts from 1, so the last index equals count. Items that cannot be read as
  // descriptions are skipped, and the result may be shorter than count.
  for (LONG index = 1; index <= count; ++index) {
    object::UniqueVariant item;
    ComPtr<DIQXKVOCtxDesc> desc;
    if (SUCCEEDED(list->get_Item(index, item.put())) && item.type() == VT_DISPATCH &&
        SUCCEEDED(ComPtr<IDispatch>(item.get()->pdispVal).As(&desc))) {
      descs.push_back(std::move(desc));
    }
  }
  return descs;
}

// A context whose strings cannot be read looks the same to the caller as one that has none.
std::vector<StringRow> StringsOf(DIQXKVOCtxDesc* desc) {
  std::vector<StringRow> rows;
  ComPtr<IDispatch> dispatch;
  ComPtr<DIQXKVOCtxStrings> strings;
  LONG count = 0;
  if (FAILED(desc->get_ContextStrings(dispatch.GetAddressOf())) || FAILED(dispatch.As(&strings)) ||
      FAILED(strings->get_Count(&count))) {
    return rows;
  }
  for (LONG index = 1; index <= count; ++index) {
    object::UniqueVariant item;
    ComPtr<DIQXKVOCtxString> string;
    if (FAILED(strings->get_Item(index, item.put())) || item.type() != VT_DISPATCH ||
        FAILED(ComPtr<IDispatch>(item.get()->pdispVal).As(&string))) {
      continue;
    }
    // These are declared inside the loop so that each string starts out empty and nothing carries
    // over from the one before.
    object::UniqueBstr name, value;
    LONG id = 0;
    string->get_Name(name.put());
    string->get_ID(&id);
    string->get_Value(value.put());
    rows.push_back({text::Utf16ToUtf8(name.view()), id, text::Utf16ToUtf8(value.view())});
  }
  return rows;
}

}  // namespace ctxmgr::cli
