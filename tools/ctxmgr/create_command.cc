// ctxmgr create ID [--plugin CLSID] [--data-file FILE] [--set NAME=VALUE ...]: a new context as an
// installer makes one: BeginNewContext (with its missing ancestors), the properties, then
// EndNewContext, which announces it.
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "context_properties.h"
#include "context_session.h"
#include "json_output.h"
#include "platform/messaging/messaging.h"
#include "platform/object/bstr.h"

namespace ctxmgr::cli {
namespace {

// One checked --set, held back until the context exists. Only the member that suits
// property->is_number is filled; the other keeps its empty text or 0.
struct PropertyWrite {
  // Not null in a finished list: ParseWrites refuses an unknown name before it builds the entry.
  const ContextProperty* property;
  std::u16string text;
  LONG number = 0;
};

// Every --set is checked before anything is created: a wrong one leaves the store alone.
Outcome ParseWrites(const Invocation& invocation, std::vector<PropertyWrite>* writes) {
  for (const std::string& given : invocation.Values("set")) {
    // The first equals sign separates name and value, so "Name=a=b" gives the name "Name" and the
    // value "a=b". "=b" has no name and is refused here, while "Name=" goes on with an empty
    // value.
    const std::size_t equals = given.find('=');
    if (equals == std::string::npos || equals == 0) {
      return UsageError(Concatenate({"--set ", given, " is not NAME=VALUE"}));
    }
    const std::string name = given.substr(0, equals);
    const ContextProperty* property = FindContextProperty(name);
    if (property == nullptr) {
      return UsageError(Concatenate({"--set ", name, " names no property `get` knows"}));
    }
    PropertyWrite write{property, {}, 0};
    const std::string value = given.substr(equals + 1);
    // The property's name is passed as `what`, so the usage error tells which --set was wrong.
    const Outcome parsed = property->is_number ? ParseNumber(value, name, &write.number)
                                               : WideText(value, name, &write.text);
    if (!parsed.ok()) return parsed;
    writes->push_back(std::move(write));
  }
  return {};
}

// Works on the arguments alone as far as ParseWrites and touches the store from OpenManager on.
// Each failure returns at once, so a new check of the input belongs above OpenManager.
Outcome Create(const Invocation& invocation) {
  const std::string& id = invocation.arguments[0];
  std::u16string wide_id, plugin, data_file;
  if (Outcome c = WideText(id, "ID", &wide_id); !c.ok()) return c;
  // An absent --plugin becomes empty text, the same as one given empty.
  if (Outcome c = WideText(invocation.Value("plugin").value_or(""), "--plugin", &plugin); !c.ok()) {
    return c;
  }
  // Stored as the context's baseline data file: absolute, so that it reads the same from
  // anywhere.
  if (const auto file = invocation.Value("data-file"); file && !file->empty()) {
    // Run in /srv, "cfg/../a.ini" becomes "/srv/a.ini". The ".." is removed from the text alone,
    // without a look at the disk.
    if (Outcome c = WideText(std::filesystem::absolute(*file).lexically_normal().string(),
                             "--data-file", &data_file);
        !c.ok()) {
      return c;
    }
  }
  std::vector<PropertyWrite> writes;
  if (Outcome parsed = ParseWrites(invocation, &writes); !parsed.ok()) return parsed;

  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  const object::UniqueBstr id_bstr = object::UniqueBstr::From(wide_id);
  const object::UniqueBstr plugin_bstr = object::UniqueBstr::From(plugin);
  const object::UniqueBstr data_file_bstr = object::UniqueBstr::From(data_file);
  ComPtr<IDispatch> created;
  const HRESULT begun = manager->BeginNewContext(id_bstr.get(), plugin_bstr.get(),
                                                 data_file_bstr.get(), created.GetAddressOf());
  // S_FALSE is a success code that FAILED lets through. Without this test first, an existing
  // context would go on to the property writes below as if it were new.
  if (begun == S_FALSE) return {S_FALSE, Concatenate({"context ", id, " exists already"})};
  ComPtr<DIQXKVOCtxDesc> desc;
  // When BeginNewContext succeeded but its object does not answer the description interface, begun
  // holds a success code, so E_FAIL is returned in its place.
  if (FAILED(begun) || FAILED(created.As(&desc))) {
    return {FAILED(begun) ? begun : E_FAIL,
            Concatenate(
                {"cannot create ", id, " (is the ID well formed, and the data file readable?)"})};
  }
  // Written before EndNewContext, so that the announced context already has its values. The writes
  // keep the order of the command line: of two --set for one name, the later is written last.
  for (const PropertyWrite& write : writes) {
    const object::UniqueBstr text = object::UniqueBstr::From(write.text);
    if (const HRESULT hr = write.property->write(desc.Get(), text.get(), write.number);
        FAILED(hr)) {
      return {hr, Concatenate({"cannot set ", write.property->name, " of ", id})};
    }
  }
  if (const HRESULT hr = manager->EndNewContext(desc.Get()); FAILED(hr)) {
    return {hr, Concatenate({"cannot end the new context ", id})};
  }
  // Comes after EndNewContext, so that messages pending from the announcement are delivered before
  // the result is printed.
  messaging::DeliverPendingMessages();
  LONG install_index = 0;
  // The index is extra information: when it cannot be read the command still succeeds, and the
  // JSON carries null instead of the 0 left in the variable.
  const bool indexed = SUCCEEDED(desc->get_InstallIndex(&install_index));
  if (invocation.Json()) {
    nlohmann::ordered_json document = {{"id", IdOf(desc.Get())}};
    document["install_index"] = indexed ? nlohmann::ordered_json(install_index) : nullptr;
    PrintJson(document);
  } else {
    std::cout << "created " << IdOf(desc.Get()) << "\n";
  }
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "the new context's ID (#Mfg, #Mfg#ProductClass or #Mfg#ProductClass#InstanceID)"},
};

constexpr OptionSpec kOptions[] = {
    {"plugin", "CLSID",
     "the class ID of the product class's context-information plug-in ({...}); with it a new "
     "product class also takes its strings and registry defaults from the data file"},
    {"data-file", "FILE", "the product class's data file (INI), stored as the baseline data file"},
    {"set", "NAME=VALUE", "a property to write before the context is announced", true},
};

}  // namespace

const CommandSpec kCreateCommand = {
    .name = "create",
    .summary =
        "Create a context with its missing ancestors, write its properties and announce it; "
        "exit status 3 when it exists already.",
    .arguments = kArguments,
    .options = kOptions,
    .json = R"(  {"id": "#Mfg#Class#Instance", "install_index": 2})",
    .run = &Create,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
