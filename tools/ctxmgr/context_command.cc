// The context commands: list, show, get, set, func get|set, strings and expand, on the contexts
// that the store holds (embedded: a context manager of this process loads them).
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "context/context_id.h"
#include "context_output.h"
#include "context_properties.h"
#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/object/variant.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

constexpr Option kJson = {"json", false, "print one JSON document"};

object::UniqueBstr Bstr(const std::u16string& text) { return object::UniqueBstr::From(text); }

// The level of a context is the number of parts ParseContextID counts in its ID. The other three
// results are not wanted, hence the nulls; parts starts at 0 so that the level is defined even if
// the call does not set it.
long LevelOf(const std::u16string& id) {
  LONG parts = 0;
  const object::UniqueBstr bstr = Bstr(id);
  ParseContextID(bstr.get(), nullptr, nullptr, nullptr, &parts);
  return parts;
}

// Copies the text out of the BSTR, which is released on return, so the result does not depend on
// it or on desc.
std::u16string IdOf(DIQXKVOCtxDesc* desc) {
  object::UniqueBstr id;
  desc->get_ContextID(id.put());
  return std::u16string(id.view());
}

// Every entry of a collection as a description, in list order.
template <typename Each>
void ForEachItem(IDispatch* collection, Each each) {
  // The two collection types have separate interfaces, so both are tried. A collection that is
  // neither leaves count at 0 and the loop does not run; whenever it does run, exactly one of the
  // two pointers is set.
  ComPtr<DIQXKVOCtxDescs> descs;
  ComPtr<DIQXKVOCtxStrings> strings;
  LONG count = 0;
  ComPtr<IDispatch> holder(collection);
  if (SUCCEEDED(holder.As(&descs))) {
    descs->get_Count(&count);
  } else if (SUCCEEDED(holder.As(&strings))) {
    strings->get_Count(&count);
  }
  // The items are numbered from 1, so the last index is count itself.
  for (LONG index = 1; index <= count; ++index) {
    object::UniqueVariant item;
    const HRESULT hr =
        descs ? descs->get_Item(index, item.put()) : strings->get_Item(index, item.put());
    // An item that cannot be read or is not an object is skipped. The callback gets the pointer
    // held by the variant of this turn, so it must take its own reference to keep the object
    // longer; the callers here wrap it in a ComPtr.
    if (SUCCEEDED(hr) && item.type() == VT_DISPATCH) each(item.get()->pdispVal);
  }
}

// Any success code, S_FALSE included, becomes a plain success. Expand has to report S_FALSE and
// therefore does not use this.
Outcome Described(HRESULT hr, const std::string& what) {
  return FAILED(hr) ? Outcome{hr, what} : Outcome{};
}

// A context whose strings cannot be fetched gives an empty list, not an error, so show still
// prints the rest of its details.
std::vector<StringRow> StringsOf(DIQXKVOCtxDesc* desc) {
  std::vector<StringRow> rows;
  ComPtr<IDispatch> strings;
  if (FAILED(desc->get_ContextStrings(strings.GetAddressOf()))) return rows;
  ForEachItem(strings.Get(), [&](IDispatch* item) {
    ComPtr<DIQXKVOCtxString> string;
    // Leaves only the callback: this item is passed over and the walk goes on.
    if (FAILED(ComPtr<IDispatch>(item).As(&string))) return;
    object::UniqueBstr name, value;
    LONG id = 0;
    string->get_Name(name.put());
    string->get_ID(&id);
    string->get_Value(value.put());
    rows.push_back({text::Utf16ToUtf8(name.view()), id, text::Utf16ToUtf8(value.view())});
  });
  return rows;
}

// Collects all rows before printing, so PrintContexts gets the whole list at once and chooses the
// form from the flag. A manager that opens but yields no collection is an error, while an empty
// collection prints an empty list.
Outcome List(const Arguments& args) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); FAILED(opened.result)) return opened;
  ComPtr<IDispatch> all;
  if (Outcome got = Described(manager->get_ContextDescriptions(all.GetAddressOf()),
                              "the manager has no contexts to list");
      FAILED(got.result)) {
    return got;
  }
  std::vector<ContextRow> rows;
  ForEachItem(all.Get(), [&](IDispatch* item) {
    ComPtr<DIQXKVOCtxDesc> desc;
    if (FAILED(ComPtr<IDispatch>(item).As(&desc))) return;
    const std::u16string id = IdOf(desc.Get());
    // The level is worked out from the ID text and not asked of the description.
    rows.push_back({text::Utf16ToUtf8(id), LevelOf(id)});
  });
  PrintContexts(rows, args.Has("json"));
  return {};
}

Outcome Show(const Arguments& args) {
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(args.positional[0], &manager, &desc); FAILED(found.result)) {
    return found;
  }
  ContextDetails details;
  const std::u16string id = IdOf(desc.Get());
  details.id = text::Utf16ToUtf8(id);
  details.level = LevelOf(id);
  object::UniqueBstr path;
  // The level also selects which kind of registry path is asked for. A failure is not fatal:
  // registry_path then keeps its initial value.
  if (SUCCEEDED(
          desc->GetRegistryPath(static_cast<QXKVO_RegPathEnum>(details.level), TRUE, path.put()))) {
    details.registry_path = text::Utf16ToUtf8(path.view());
  }
  for (const ContextProperty& property : ContextProperties()) {
    PropertyRow row{std::string(property.name), std::nullopt, std::nullopt, property.is_number};
    // The result is deliberately not acted on here: a property the context lacks still gets its
    // row, whose values start as nullopt. Property treats the same failure as an error, since
    // there it is the only thing asked for.
    property.read(desc.Get(), &row);
    details.properties.push_back(std::move(row));
  }
  details.strings = StringsOf(desc.Get());
  PrintDetails(details, args.Has("json"));
  return {};
}

// Shared by get and set. The property's name, and for set the value, are checked before the
// context is opened, so a mistyped command fails without touching the store. positional[2] is read
// only when writing, because get has just two arguments.
Outcome Property(const Arguments& args, bool write) {
  const ContextProperty* property = FindContextProperty(args.positional[1]);
  // The refusal lists every known name, built from the same table that the lookup uses.
  if (property == nullptr) {
    std::string names;
    for (const ContextProperty& p : ContextProperties()) names += " " + std::string(p.name);
    return InvalidArgument("PROPERTY " + args.positional[1] + " is not one of" + names);
  }
  LONG number = 0;
  std::optional<std::u16string> text;
  if (write) {
    if (property->is_number) {
      if (Outcome parsed = ParseNumber(args.positional[2], "VALUE", &number);
          FAILED(parsed.result)) {
        return parsed;
      }
    } else if (!(text = WideArgument(args.positional[2]))) {
      return InvalidArgument("VALUE is not valid UTF-8 text");
    }
  }
  // desc is declared after manager, so it is released first and the manager outlives the
  // description taken from it.
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(args.positional[0], &manager, &desc); FAILED(found.result)) {
    return found;
  }
  const std::string what = std::string(property->name) + " of " + args.positional[0];
  if (write) {
    // write receives both forms and the one that does not apply holds a default: a number property
    // gets empty text, a text property gets the number 0.
    const object::UniqueBstr value = Bstr(text.value_or(u""));
    return Described(property->write(desc.Get(), value.get(), number), "cannot set " + what);
  }
  PropertyRow row{std::string(property->name), std::nullopt, std::nullopt, property->is_number};
  if (Outcome read = Described(property->read(desc.Get(), &row), "no " + what);
      FAILED(read.result)) {
    return read;
  }
  PrintProperty(row, args.Has("json"));
  return {};
}

Outcome Get(const Arguments& args) { return Property(args, false); }
Outcome Set(const Arguments& args) { return Property(args, true); }

// Shared by func get and func set. All text is converted before the context is opened, so an
// argument that is not UTF-8 stops a write before it starts.
Outcome FunctionData(const Arguments& args, bool write) {
  std::vector<std::u16string> wide;
  // Starts at 1 because positional[0], the ID, goes to OpenContext as it is. This shifts the
  // indexes: wide[0] is FUNCTION, wide[1] KEYWORD and wide[2], for set only, DATA.
  for (std::size_t i = 1; i < args.positional.size(); ++i) {
    const auto converted = WideArgument(args.positional[i]);
    // The message counts from 1 with the ID included, so a bad FUNCTION is reported as argument 2.
    if (!converted) return InvalidArgument("argument " + std::to_string(i + 1) + " is not UTF-8");
    wide.push_back(*converted);
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(args.positional[0], &manager, &desc); FAILED(found.result)) {
    return found;
  }
  const object::UniqueBstr function = Bstr(wide[0]);
  const object::UniqueBstr keyword = Bstr(wide[1]);
  const std::string what =
      args.positional[1] + " " + args.positional[2] + " of " + args.positional[0];
  // The write returns here and prints nothing, which is why func set offers no --json; set does
  // the same in Property.
  if (write) {
    const object::UniqueBstr data = Bstr(wide[2]);
    return Described(desc->SetFunctionData(function.get(), keyword.get(), data.get()),
                     "cannot set function data " + what);
  }
  object::UniqueBstr data;
  if (Outcome read = Described(desc->GetFunctionData(function.get(), keyword.get(), data.put()),
                               "no function data " + what);
      FAILED(read.result)) {
    return read;
  }
  PrintText("data", text::Utf16ToUtf8(data.view()), args.Has("json"));
  return {};
}

Outcome FunctionGet(const Arguments& args) { return FunctionData(args, false); }
Outcome FunctionSet(const Arguments& args) { return FunctionData(args, true); }

// Prints the same rows that show includes, through the shared StringsOf.
Outcome Strings(const Arguments& args) {
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(args.positional[0], &manager, &desc); FAILED(found.result)) {
    return found;
  }
  PrintStrings(StringsOf(desc.Get()), args.Has("json"));
  return {};
}

// S_FALSE (a place-holder left unexpanded) is printed like a success and reported as such.
Outcome Expand(const Arguments& args) {
  // Both arguments are converted first and then checked in order, so when both are bad the ID is
  // the one reported.
  const auto id = WideArgument(args.positional[0]);
  const auto source = WideArgument(args.positional[1]);
  if (!id) return InvalidArgument("ID is not valid UTF-8 text");
  if (!source) return InvalidArgument("TEXT is not valid UTF-8 text");
  ComPtr<DIQXKVOCtxMgr> manager;
  // Needs only the manager: the ID is handed to ExpandString as given and no context is opened for
  // it.
  if (Outcome opened = OpenManager(&manager); FAILED(opened.result)) return opened;
  const object::UniqueBstr id_bstr = Bstr(*id);
  const object::UniqueBstr source_bstr = Bstr(*source);
  object::UniqueBstr target;
  const HRESULT hr = manager->ExpandString(id_bstr.get(), source_bstr.get(), target.put());
  if (FAILED(hr)) return {hr, "cannot expand the text for " + args.positional[0]};
  PrintText("text", text::Utf16ToUtf8(target.view()), args.Has("json"));
  // The text is printed before this, so a caller gets the partly expanded result as well as the
  // S_FALSE outcome that tells it apart from a full one.
  if (hr == S_FALSE) return {S_FALSE, "a place-holder was left unexpanded"};
  return {};
}

}  // namespace

// The two numbers in each entry equal the count of arguments in its usage text, such as 4 and 4
// for func set. The functions index positional without looking at its size, so they rely on
// exactly that many being given; changing a usage means changing the numbers and the indexes
// together.
std::vector<Command> ContextCommands() {
  return {
      {"list",
       "",
       "",
       "List every loaded context in load order, with its level.",
       {kJson},
       0,
       0,
       &List},
      {"show",
       "",
       "ID",
       "Show every property of a context, its registry path and its strings (ID \"\": the "
       "manufacturer).",
       {kJson},
       1,
       1,
       &Show},
      {"get", "", "ID PROPERTY", "Print one property of a context.", {kJson}, 2, 2, &Get},
      {"set", "", "ID PROPERTY VALUE", "Write one property of a context.", {}, 3, 3, &Set},
      {"func",
       "get",
       "ID FUNCTION KEYWORD",
       "Print a datum of a device's function.",
       {kJson},
       3,
       3,
       &FunctionGet},
      {"func",
       "set",
       "ID FUNCTION KEYWORD DATA",
       "Write a datum of a device's function.",
       {},
       4,
       4,
       &FunctionSet},
      {"strings", "", "ID", "List the strings of a context.", {kJson}, 1, 1, &Strings},
      {"expand",
       "",
       "ID TEXT",
       "Expand the place-holders of TEXT with a context's strings (ID \"\": the manufacturer); "
       "exit status 3 when one is left.",
       {kJson},
       2,
       2,
       &Expand},
  };
}

}  // namespace ctxmgr::cli
