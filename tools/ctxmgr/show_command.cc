// ctxmgr show ID: every property of one context, its registry path and its strings.
#include "commands.h"
#include "context_output.h"
#include "context_properties.h"
#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// Collects the whole context into one ContextDetails before printing, so a context that cannot be
// opened produces no partial output.
Outcome Show(const Invocation& invocation) {
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(invocation.arguments[0], &manager, &desc); !found.ok()) {
    return found;
  }
  ContextDetails details;
  details.id = IdOf(desc.Get());
  // The level comes from the ID alone: #Mfg#Class#Inst has three parts and gives 3. The same
  // number then selects the registry path to ask for.
  details.level = LevelOf(details.id);
  object::UniqueBstr path;
  // A context without a path is still shown; on failure registry_path keeps its initial value.
  if (SUCCEEDED(
          desc->GetRegistryPath(static_cast<QXKVO_RegPathEnum>(details.level), TRUE, path.put()))) {
    details.registry_path = text::Utf16ToUtf8(path.view());
  }
  for (const ContextProperty& property : ContextProperties()) {
    // Each row starts with no value, and read fills it in. A property that read leaves untouched
    // is still listed, as with the null SerialNumber in the JSON sample.
    PropertyRow row{std::string(property.name), std::nullopt, std::nullopt, property.is_number};
    property.read(desc.Get(), &row);
    details.properties.push_back(std::move(row));
  }
  details.strings = StringsOf(desc.Get());
  PrintDetails(details, invocation.Json());
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "the context ID; \"\" for the manufacturer context"},
};

}  // namespace

const CommandSpec kShowCommand = {
    .name = "show",
    .summary = "Show every property of a context, its registry path and its strings.",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"id": "#Mfg#Class#Inst", "level": 3, "registryPath": "Software\\...",
   "properties": {"InstallIndex": 1, "SerialNumber": null, ...},
   "strings": [{"name": "Serial", "id": 0, "value": "42"}, ...]})",
    .run = &Show,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
