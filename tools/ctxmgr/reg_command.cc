// ctxmgr reg query|add|delete|export|import: the registry store from the command line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/files/whole_file.h"
#include "platform/reg_file/reg_file_bytes.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/reg_file/reg_file_rooted_path.h"
#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "reg_value_text.h"

namespace ctxmgr::cli {
namespace {

using registry::RegFile;
using registry::RegFileKey;
using registry::RegFileValue;

// The text is widened first because the path parser takes UTF-16. The caller's path is written
// only after both steps have passed, so on an error it is as it was.
Outcome KeyArgument(const std::string& argument, registry::RootedPath* path) {
  const auto wide = WideArgument(argument);
  if (!wide) return InvalidArgument("KEY is not valid UTF-8 text");
  std::string problem;
  auto parsed = registry::ParseRootedPath(*wide, &problem);
  if (!parsed) return InvalidArgument("KEY " + argument + ": " + problem);
  *path = std::move(*parsed);
  return {};
}

// Leaves *name as it was when --value is absent. Callers pass in a fresh, empty name, which then
// stands for the default value; Add relies on this when only --data or --type is given.
Outcome ValueName(const Arguments& args, std::u16string* name) {
  const auto value = args.Value("value");
  if (!value) return {};
  const auto wide = WideArgument(*value);
  if (!wide) return InvalidArgument("--value is not valid UTF-8 text");
  // The length is that of the UTF-16 text, so a character written as a surrogate pair counts twice
  // towards the limit.
  if (wide->size() > kMaxValueNameChars)
    return InvalidArgument("--value is longer than 16383 characters");
  *name = *wide;
  return {};
}

std::string Narrow(std::u16string_view text) { return text::Utf16ToUtf8(text); }

void PrintValue(const RegFileValue& value) {
  // The strings behind the c_str() pointers are temporaries that live until the end of this full
  // expression. Storing the pointers first and printing in a later statement would leave them
  // dangling.
  std::printf("    %s    %s    %s\n", value.name.empty() ? "(Default)" : Narrow(value.name).c_str(),
              TypeName(value.type).c_str(), DisplayData(value).c_str());
}

// The number of names in the key's path below its root: "" is 0, "Software" is 1 and
// "Software\Mfg", with one backslash, is 2. The empty path has to be singled out, or the added 1
// would put a root on the same level as its subkeys.
std::size_t Depth(const RegFileKey& key) {
  return key.subKey.empty() ? 0 : std::count(key.subKey.begin(), key.subKey.end(), u'\\') + 1;
}

// Each key's direct subkeys, by index, in one pass over a branch listed each key before its
// subkeys: a key's parent is the nearest key before it one level up, kept on a stack of the
// current key's ancestors.
std::vector<std::vector<std::size_t>> SubkeysOf(const RegFile& branch) {
  std::vector<std::vector<std::size_t>> subkeys(branch.keys.size());
  std::vector<std::size_t> ancestors;
  // Levels are counted from the branch's first key, so a branch may start anywhere: with
  // Software\Mfg on top, topDepth is 2 and Software\Mfg\Sub lies 1 below it.
  const std::size_t topDepth = branch.keys.empty() ? 0 : Depth(branch.keys.front());
  // For the keys A, A\B, A\B\C and A\D the levels are 0, 1, 2 and 1. At A\D the stack holds the
  // indexes 0, 1, 2 and is cut back to one entry, so key 3 goes to A: subkeys[0] becomes {1, 3}
  // and subkeys[1] {2}.
  for (std::size_t k = 0; k < branch.keys.size(); ++k) {
    // The subtraction is unsigned, so it depends on no key of the branch lying above the first
    // one.
    const std::size_t below = Depth(branch.keys[k]) - topDepth;
    while (ancestors.size() > below) ancestors.pop_back();
    // Cut down to the key's own level, the stack ends with its parent. It is empty for the top
    // key, which therefore appears in no list.
    if (!ancestors.empty()) subkeys[ancestors.back()].push_back(k);
    ancestors.push_back(k);
  }
  return subkeys;
}

// A branch read refuses a branch deeper than keys can be made with ERROR_INVALID_PARAMETER (the
// path itself was checked before).
Outcome BranchUnread(LSTATUS status, const std::string& key) {
  std::string what = "cannot open " + key;
  // Only the text changes for this status; the status itself goes on to FromStatus as it came.
  if (status == ERROR_INVALID_PARAMETER) what += ": it holds keys more than 512 levels deep";
  return FromStatus(status, std::move(what));
}

// Reads the one value through a key handle of its own, without reading a branch. Query calls this
// only when --value was given, which is why *args.Value("value") may be dereferenced below.
Outcome QueryOneValue(const registry::RootedPath& path, const Arguments& args) {
  RegFileValue value;
  if (Outcome bad = ValueName(args, &value.name); FAILED(bad.result)) return bad;
  registry::UniqueKey key;
  LSTATUS status =
      RegOpenKeyExW(RegRootFromValue(path.rootValue), path.subKey.c_str(), 0, KEY_READ, key.put());
  if (status != ERROR_SUCCESS) return FromStatus(status, "cannot open " + args.positional[0]);
  DWORD bytes = 0;
  // With no buffer this call only reports the size. The type is fetched again by the second call,
  // so that type and data come from the same read.
  status = RegQueryValueExW(key.get(), value.name.c_str(), nullptr, &value.type, nullptr, &bytes);
  if (status == ERROR_SUCCESS) {
    // The value can change between the two calls. One that has grown makes the second call fail
    // with ERROR_MORE_DATA and is reported as unreadable; one that has shrunk is cut to its new
    // size by the second resize.
    value.data.resize(bytes);
    status = RegQueryValueExW(key.get(), value.name.c_str(), nullptr, &value.type,
                              value.data.data(), &bytes);
    value.data.resize(bytes);
  }
  key.reset();
  if (status != ERROR_SUCCESS) {
    return FromStatus(
        status, "cannot read the value " + *args.Value("value") + " of " + args.positional[0]);
  }
  // A key without values is built only for its Path(), so that the heading is formed as it is for
  // the keys of a branch.
  std::printf("%s\n", Narrow(RegFileKey{path.root, path.subKey, false, {}}.Path()).c_str());
  PrintValue(value);
  return {};
}

// The key, its values and its subkeys' paths; with --recursive the same for every key below.
Outcome Query(const Arguments& args) {
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(args.positional[0], &path); FAILED(bad.result)) return bad;
  // --value is looked at before --recursive, which has no effect when both are given.
  if (args.Has("value")) return QueryOneValue(path, args);
  const bool recursive = args.Has("recursive");
  RegFile branch;
  // One level is enough without --recursive: it brings the direct subkeys, whose paths are listed
  // under the key.
  if (const auto status = registry::ReadRegFileBranch(path.rootValue, path.subKey, &branch,
                                                      recursive ? registry::kWholeBranch : 1);
      status != ERROR_SUCCESS) {
    return BranchUnread(status, args.positional[0]);
  }
  const auto subkeys = SubkeysOf(branch);
  for (std::size_t k = 0; k < branch.keys.size(); ++k) {
    // The other keys read serve only as entries in the first key's list here, and get no block of
    // their own.
    if (!recursive && k > 0) break;
    const RegFileKey& key = branch.keys[k];
    if (k > 0) std::printf("\n");
    std::printf("%s\n", Narrow(key.Path()).c_str());
    for (const auto& value : key.values) PrintValue(value);
    // With --recursive a subkey's path is printed twice: in the list under its parent and as the
    // heading of its own block. For A holding only A\B the output is A, A\B, a blank line, then
    // A\B again.
    for (const std::size_t s : subkeys[k]) {
      std::printf("%s\n", Narrow(branch.keys[s].Path()).c_str());
    }
  }
  return {};
}

Outcome Add(const Arguments& args) {
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(args.positional[0], &path); FAILED(bad.result)) return bad;
  // Starts without values, so that a plain "reg add KEY" applies the key alone.
  RegFileKey key{path.root, path.subKey, false, {}};
  // One of the three options is enough to set a value, and the others fall back: --value X alone
  // asks for an empty REG_SZ named X, --data hello alone for the default value with the text
  // hello.
  if (args.Has("value") || args.Has("data") || args.Has("type")) {
    RegFileValue value;
    if (Outcome bad = ValueName(args, &value.name); FAILED(bad.result)) return bad;
    if (Outcome bad = ParseTypeAndData(args.Value("type").value_or("REG_SZ"),
                                       args.Value("data").value_or(""), &value);
        FAILED(bad.result)) {
      return bad;
    }
    key.values.push_back(std::move(value));
  }
  // The key is applied as a .reg model of one key, the same way Import applies a whole file, so
  // both commands write to the store through one function.
  return FromStatus(registry::ApplyRegFile(RegFile{{std::move(key)}}),
                    "cannot write " + args.positional[0]);
}

Outcome Delete(const Arguments& args) {
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(args.positional[0], &path); FAILED(bad.result)) return bad;
  const HKEY root = RegRootFromValue(path.rootValue);
  if (args.Has("value")) {
    std::u16string name;
    // The name is checked before the key is opened, so a bad name ends the command without a
    // registry call.
    if (Outcome bad = ValueName(args, &name); FAILED(bad.result)) return bad;
    registry::UniqueKey key;
    // KEY_SET_VALUE is the right that deleting a value needs. If the open fails the delete is
    // skipped, and status carries the failure of whichever step it was into the one message below.
    LSTATUS status = RegOpenKeyExW(root, path.subKey.c_str(), 0, KEY_SET_VALUE, key.put());
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.get(), name.c_str());
    return FromStatus(
        status, "cannot delete the value " + *args.Value("value") + " of " + args.positional[0]);
  }
  // An empty subkey stands for the root itself, and the tree to delete would then be everything
  // under it. The check comes after the --value case, so a single value of a root key can still be
  // deleted.
  if (path.subKey.empty())
    return InvalidArgument("KEY " + args.positional[0] + ": a root key cannot be deleted");
  return FromStatus(RegDeleteTreeW(root, path.subKey.c_str()),
                    "cannot delete " + args.positional[0]);
}

Outcome Export(const Arguments& args) {
  registry::RootedPath path;
  if (Outcome bad = KeyArgument(args.positional[0], &path); FAILED(bad.result)) return bad;
  RegFile branch;
  if (const auto status = registry::ReadRegFileBranch(path.rootValue, path.subKey, &branch);
      status != ERROR_SUCCESS) {
    return BranchUnread(status, args.positional[0]);
  }
  std::string bytes, problem;
  const auto encoding =
      args.Has("utf16") ? registry::RegFileEncoding::kUtf16 : registry::RegFileEncoding::kUtf8;
  // The whole text is built in memory before the target is touched, so a branch that cannot be
  // read or rendered leaves an existing FILE alone.
  if (!registry::WriteRegFile(branch, encoding, &bytes, &problem)) return InvalidArgument(problem);
  if (const int error = files::WriteWholeFileAtomically(args.positional[1], bytes); error != 0) {
    // The file error is a plain int and not an HRESULT, so the code is E_FAIL and the detail goes
    // into the text.
    return {E_FAIL, "cannot write " + args.positional[1] + ": " + files::ErrorText(error)};
  }
  return {};
}

Outcome Import(const Arguments& args) {
  const std::string& name = args.positional[0];
  const files::ReadResult read = files::ReadWholeFile(name);
  if (read.error != 0) return InvalidArgument("FILE " + name + ": " + files::ErrorText(read.error));
  registry::RegFileError error;
  const auto file = registry::ParseRegFile(read.content, &error);
  // The file is parsed to its end before a key is applied. An error in the last line therefore
  // leaves the registry as it was.
  if (!file) {
    return InvalidArgument("FILE " + name + " line " + std::to_string(error.line) + ": " +
                           error.message);
  }
  return FromStatus(registry::ApplyRegFile(*file), "cannot import " + name);
}

}  // namespace

// The handlers index args.positional without checking its size, so the counts in an entry have to
// agree with its handler: Export reads positional[1] and its entry says 2, the others read only
// positional[0] and say 1.
std::vector<Command> RegCommands() {
  return {
      {"reg",
       "query",
       "KEY",
       "Print a key's values and subkeys (roots: HKLM, HKCU, HKCR, HKU, HKCC or long).",
       {{"value", true, "only the value NAME"}, {"recursive", false, "every key below too"}},
       1,
       1,
       &Query},
      {"reg",
       "add",
       "KEY",
       "Create the key and its parents; with --value/--data also set a value.",
       {{"value", true, "the value's name (the default value when left out)"},
        {"type", true,
         "REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, "
         "REG_NONE"},
        {"data", true,
         "text; a number for REG_DWORD/REG_QWORD (0x for hex); hex digits for REG_BINARY; \\0 "
         "between strings of REG_MULTI_SZ"}},
       1,
       1,
       &Add},
      {"reg",
       "delete",
       "KEY",
       "Delete the key with all below it, or one value of it.",
       {{"value", true, "delete only the value NAME"}},
       1,
       1,
       &Delete},
      {"reg",
       "export",
       "KEY FILE",
       "Write the key and all below it as a .reg file (UTF-8).",
       {{"utf16", false, "write UTF-16LE with a byte-order mark and CRLF lines"}},
       2,
       2,
       &Export},
      {"reg",
       "import",
       "FILE",
       "Apply a .reg file; a malformed file is refused whole.",
       {},
       1,
       1,
       &Import},
  };
}

}  // namespace ctxmgr::cli
