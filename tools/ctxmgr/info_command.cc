// ctxmgr info ID: what the context-information plug-in of a device instance reports, reached as a
// caller of the suite reaches it: by asking the description for the plug-in's interface, which
// the description does not have and hands to its plug-in, creating it.
#include <iostream>

#include "commands.h"
#include "context_session.h"
#include "json_output.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

Outcome Info(const Invocation& invocation) {
  const std::string& id = invocation.arguments[0];
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(id, &manager, &desc); !found.ok()) return found;
  ComPtr<DIQXKVOCtxInfo> info;
  if (const HRESULT hr = desc.As(&info); FAILED(hr)) {
    return {hr, Concatenate({"no context-information plug-in serves ", id,
                             " (none is registered for its product class, or its module is "
                             "not in the trusted plug-in directory)"})};
  }
  object::UniqueBstr served, data_file;
  info->get_ContextID(served.put());
  info->get_DataFileName(data_file.put());
  const std::string served_text = text::Utf16ToUtf8(served.view());
  const std::string data_file_text = text::Utf16ToUtf8(data_file.view());
  if (invocation.Json()) {
    PrintJson({{"contextID", served_text}, {"dataFileName", data_file_text}});
  } else {
    std::cout << "ContextID: " << served_text << "\nDataFileName: " << data_file_text << "\n";
  }
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "a device instance's context ID"},
};

}  // namespace

const CommandSpec kInfoCommand = {
    .name = "info",
    .summary =
        "Ask a device instance's context-information plug-in what it serves; the data file name "
        "it reports is stored as the context's DataFileName.",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"contextID": "#Mfg#Class#Instance", "dataFileName": "Class-Instance.ini"})",
    .run = &Info,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
