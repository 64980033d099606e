// ctxmgr reg query KEY: a key's values and subkeys; with --recursive every key below it, each
// once, in the store's order (a key before its subkeys).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "context_session.h"
#include "json_output.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "reg_arguments.h"
#include "reg_service.h"
#include "reg_value_text.h"

namespace ctxmgr::cli {
namespace {

using registry::RegFile;
using registry::RegFileKey;
using registry::RegFileValue;

std::string Narrow(std::u16string_view text) { return text::Utf16ToUtf8(text); }

// The key's own name: its path after the last backslash.
std::u16string_view LastName(const RegFileKey& key) {
  // For "Software\Mfg" the backslash is at 8 and the name starts at 9: "Mfg". A path without a
  // backslash is its own last name. The view points into key, which has to outlive it.
  const std::size_t slash = key.sub_key.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string_view(key.sub_key)
                                       : std::u16string_view(key.sub_key).substr(slash + 1);
}

// The direct subkeys of each key of a branch in the store's order. The keys open on the way down
// to the last one are kept on a stack: a key's parent is the one on it whose path is as long as
// the key's path before its last name, so the walk is linear in the number of keys.
std::vector<std::vector<std::size_t>> SubkeysOf(const RegFile& branch) {
  std::vector<std::vector<std::size_t>> subkeys(branch.keys.size());
  std::vector<std::size_t> open;
  // Take Software\Mfg, then below it A, A\X and B, with path lengths 12, 14, 16 and 14. For B the
  // backslash is at 12, so the entries of length 16 and 14 are popped and the one of length 12
  // remains: subkeys[0] becomes {1, 3} and subkeys[1] {2}. Comparing lengths alone is enough only
  // because the store's order puts a key before its subkeys and keeps a subtree together.
  for (std::size_t k = 0; k < branch.keys.size(); ++k) {
    const std::u16string& path = branch.keys[k].sub_key;
    const std::size_t slash = path.rfind(u'\\');
    // A path without a backslash sits directly below a root, whose own path is empty and so has
    // length 0.
    const std::size_t parent_length = slash == std::u16string::npos ? 0 : slash;
    while (!open.empty() && branch.keys[open.back()].sub_key.size() > parent_length) {
      open.pop_back();
    }
    // The branch's first key has no parent in the branch and is entered in no list.
    if (k > 0 && !open.empty()) subkeys[open.back()].push_back(k);
    open.push_back(k);
  }
  return subkeys;
}

void PrintValue(const RegFileValue& value, const std::string& separator) {
  // The narrowed strings are temporaries that last until printf returns, so their c_str() pointers
  // must not be kept beyond this statement.
  std::printf("    %s    %s    %s\n", value.name.empty() ? "(Default)" : Narrow(value.name).c_str(),
              TypeName(value.type).c_str(), DisplayData(value, separator).c_str());
}

nlohmann::ordered_json JsonValue(const RegFileValue& value) {
  // The name stays "" for the default value, so a script can tell it from a value that is really
  // named "(Default)", which the text output cannot show. nlohmann turns a braced list of pairs
  // that begin with strings into an object.
  return {{"name", Narrow(value.name)}, {"type", TypeName(value.type)}, {"data", JsonData(value)}};
}

nlohmann::ordered_json JsonKey(const RegFileKey& key) {
  // Starts as an explicit array, so that a key without values gives [] and not null.
  nlohmann::ordered_json values = nlohmann::ordered_json::array();
  for (const auto& value : key.values) values.push_back(JsonValue(value));
  // ordered_json keeps the order of insertion: "key", then "values", then the "subkeys" that Query
  // adds.
  return {{"key", Narrow(key.Path())}, {"values", std::move(values)}};
}

// The value named value->name of the key, from the store in this process.
Outcome ReadOneValue(const registry::RootedPath& path, const std::string& key_text,
                     const std::string& name_text, RegFileValue* value) {
  registry::UniqueKey key;
  LSTATUS status = RegOpenKeyExW(RegRootFromValue(path.root_value), path.sub_key.c_str(), 0,
                                 KEY_READ, key.put());
  if (status != ERROR_SUCCESS) return FromStatus(status, "cannot open " + key_text);
  DWORD bytes = 0;
  // Asks for size and type only; value->name is input here and must be set by the caller. The call
  // below reads the type again together with the data, so that the two belong to one read.
  status = RegQueryValueExW(key.get(), value->name.c_str(), nullptr, &value->type, nullptr, &bytes);
  if (status == ERROR_SUCCESS) {
    value->data.resize(bytes);
    status = RegQueryValueExW(key.get(), value->name.c_str(), nullptr, &value->type,
                              value->data.data(), &bytes);
    // A value that shrank between the two calls is cut to what was really read. One that grew
    // fails with ERROR_MORE_DATA and ends as an error below.
    value->data.resize(bytes);
  }
  return FromStatus(status, Concatenate({"cannot read the value ", name_text, " of ", key_text}));
}

Outcome QueryOneValue(const Invocation& invocation, const registry::RootedPath& path,
                      const std::string& separator) {
  RegFileValue value;
  if (Outcome bad = ValueNameOption(invocation, &value.name); !bad.ok()) return bad;
  const std::string& key_text = invocation.arguments[0];
  if (ThroughService(invocation, path)) {
    // ServiceReadValue replaces the whole value, its name included. The copy keeps the name asked
    // for, both as the argument of the call and to be put back afterwards, so the output shows the
    // name as typed on either route.
    const std::u16string name = value.name;
    Outcome read = ServiceReadValue(path, name, key_text, *invocation.Value("value"), &value);
    if (!read.ok()) return read;
    value.name = name;
  } else if (Outcome read = ReadOneValue(path, key_text, *invocation.Value("value"), &value);
             !read.ok()) {
    return read;
  }
  // The value is wrapped in a key, so that the text heading and the JSON entry are formed by the
  // code that serves whole branches.
  RegFileKey shown{path.root, path.sub_key, false, {value}};
  if (invocation.Json()) {
    // array() is spelled out so that a single key is still a list, the shape a query without
    // --value prints.
    PrintJson({{"keys", nlohmann::ordered_json::array({JsonKey(shown)})}});
  } else {
    std::printf("%s\n", Narrow(shown.Path()).c_str());
    PrintValue(value, separator);
  }
  return {};
}

Outcome Query(const Invocation& invocation) {
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(invocation.arguments[0], &path); !bad.ok()) return bad;
  std::string separator;
  // Checked even with --json, where the separator is not used, so that a bad one is refused
  // whatever the output form.
  if (Outcome bad = SeparatorOption(invocation, &separator); !bad.ok()) return bad;
  // A query for one value returns here, so --recursive has no effect beside --value.
  if (invocation.Has("value")) return QueryOneValue(invocation, path, separator);
  const bool recursive = invocation.Has("recursive");
  RegFile branch;
  // One level brings KEY and its direct subkeys, which is all the short form prints.
  const std::uint32_t levels = recursive ? registry::kWholeBranch : 1;
  if (ThroughService(invocation, path)) {
    if (Outcome read = ServiceReadBranch(path, levels, invocation.arguments[0], &branch);
        !read.ok()) {
      return read;
    }
  } else {
    Result<RegFile> read = registry::ReadRegFileBranch(path.root_value, path.sub_key, levels);
    if (!read.ok()) return BranchUnread(read, invocation.arguments[0]);
    branch = std::move(read).value();
  }
  const auto subkeys = SubkeysOf(branch);
  // Without --recursive only KEY is shown, and the other keys read supply its list of subkeys.
  // This and subkeys[0] below rely on a successful read holding at least KEY itself, as the first
  // entry.
  const std::size_t shown = recursive ? branch.keys.size() : 1;
  if (invocation.Json()) {
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < shown; ++k) {
      nlohmann::ordered_json key = JsonKey(branch.keys[k]);
      nlohmann::ordered_json names = nlohmann::ordered_json::array();
      // JSON lists bare names such as "Sub", while the text output below prints full paths.
      for (const std::size_t s : subkeys[k]) names.push_back(Narrow(LastName(branch.keys[s])));
      key["subkeys"] = std::move(names);
      keys.push_back(std::move(key));
    }
    PrintJson({{"keys", std::move(keys)}});
    return {};
  }
  // Each key once: its path and values; a blank line before what follows it (its subkeys'
  // paths, or with --recursive the next key).
  for (std::size_t k = 0; k < shown; ++k) {
    const RegFileKey& key = branch.keys[k];
    if (k > 0) std::printf("\n");
    std::printf("%s\n", Narrow(key.Path()).c_str());
    for (const auto& value : key.values) PrintValue(value, separator);
  }
  // With --recursive the subkeys have had blocks of their own, so listing them here would print
  // them a second time.
  if (!recursive && !subkeys[0].empty()) {
    std::printf("\n");
    for (const std::size_t s : subkeys[0]) {
      std::printf("%s\n", Narrow(branch.keys[s].Path()).c_str());
    }
  }
  return {};
}

constexpr ArgumentSpec kArguments[] = {kKeyArgument};

// The names here have to match the strings that Query, ValueNameOption and SeparatorOption look
// up.
constexpr OptionSpec kOptions[] = {
    {"value", "NAME", "only the value NAME (the default value when NAME is empty)"},
    {"recursive", "", "every key below KEY too, each once"},
    kSeparatorOption,
};

}  // namespace

const CommandSpec kRegQueryCommand = {
    .name = "reg query",
    .summary = "Print a key's values and subkeys.",
    .arguments = kArguments,
    .options = kOptions,
    .json =
        R"(  {"keys": [{"key": "HKEY_LOCAL_MACHINE\\Software\\Mfg",
             "values": [{"name": "Text", "type": "REG_SZ", "data": "hello"}, ...],
             "subkeys": ["Sub", ...]}, ...]}
  One entry for KEY, with --recursive one for every key below it too, in the text's order;
  with --value the one value and no "subkeys". "name" is "" for the default value. "data" is
  a string (REG_SZ, REG_EXPAND_SZ), an array of strings (REG_MULTI_SZ), a number (REG_DWORD,
  REG_QWORD), else the bytes in hex digits.)",
    .run = &Query,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
