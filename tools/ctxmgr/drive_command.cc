// ctxmgr drive ID: the drive prefix of a device context as the drive mapper finds it on this
// machine: the mount point of the device stored under Storage / DeviceInstanceId, else the
// stored UNC path, else nothing (an empty line). The mapper is created the way any program
// creates it, through the class objects of the served classes, and it creates its own manager;
// over the bus it is the service's, which looks at the same machine.
#include <optional>
#include <string>

#include "commands.h"
#include "context/manager/served_classes.h"
#include "context_output.h"
#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/object/class_factory.h"
#include "platform/text/utf.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {
namespace {

std::string FailureText(HRESULT hr, const std::string& id) {
  if (id.empty()) return "the drive mapper needs a device context's ID; an empty one names none";
  if (hr == E_FAIL) return Concatenate({"no context ", id});
  return Concatenate({"cannot find the drive of ", id});
}

// `served` is kept for as long as the mapper: it creates a manager of its own at each request.
Outcome CreateMapper(std::optional<ServedClassObjects>* served,
                     ComPtr<DIQXKVODriveMapper>* mapper) {
  if (UsingBus()) {
    return CreateServiceObject(u"QXKVO.DriveMapper", DIQXKVODriveMapper::kIid,
                               reinterpret_cast<void**>(mapper->GetAddressOf()), "a drive mapper");
  }
  if (Outcome registered = RegisterServedClassesIfMissing(); !registered.ok()) {
    return registered;
  }
  served->emplace();
  if (FAILED((*served)->result())) {
    return {(*served)->result(), "cannot register the class objects"};
  }
  const HRESULT created =
      CoCreateInstance(CLSID_QXKVODriveMapper, nullptr, CLSCTX_LOCAL_SERVER, IID_DIQXKVODriveMapper,
                       reinterpret_cast<void**>(mapper->GetAddressOf()));
  if (FAILED(created)) return {created, "cannot create the drive mapper"};
  return {};
}

Outcome Drive(const Invocation& invocation) {
  const std::string& id = invocation.arguments[0];
  std::u16string wide_id;
  if (Outcome c = WideText(id, "ID", &wide_id); !c.ok()) return c;
  std::optional<ServedClassObjects> served;
  ComPtr<DIQXKVODriveMapper> mapper;
  if (Outcome created = CreateMapper(&served, &mapper); !created.ok()) return created;
  const object::UniqueBstr id_bstr = object::UniqueBstr::From(wide_id);
  if (const HRESULT hr = mapper->put_ContextID(id_bstr.get()); FAILED(hr)) {
    return {hr, FailureText(hr, id)};
  }
  object::UniqueBstr prefix;
  if (const HRESULT hr = mapper->get_DrivePrefix(prefix.put()); FAILED(hr)) {
    return {hr, FailureText(hr, id)};
  }
  PrintText("drivePrefix", text::Utf16ToUtf8(prefix.view()), invocation.Json());
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "a device instance's context ID, e.g. #Mfg#Reader#1"},
};

}  // namespace

const CommandSpec kDriveCommand = {
    .name = "drive",
    .summary =
        "Print where a device context's storage is mounted: the mount point of the device "
        "stored under Storage / DeviceInstanceId, else the stored UNC path, else an empty "
        "line.",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"drivePrefix": "/media/user/CARD"})",
    .run = &Drive,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
