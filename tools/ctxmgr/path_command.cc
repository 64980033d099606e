// ctxmgr path ID KIND: the registry path of a context, as ComposeRegistryPath gives it.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "context/context_id.h"
#include "json_output.h"
#include "platform/text/ascii_case.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

struct KindName {
  std::string_view name;
  QXKVO_RegPathEnum kind;
};

constexpr KindName kKinds[] = {
    {"Base", QXKVO_RegPathBase},
    {"ProdClass", QXKVO_RegPathProdClass},
    {"InstanceID", QXKVO_RegPathInstanceID},
    {"Functions", QXKVO_RegPathFunctions},
};

// A name from the table in any case, or a whole decimal number (out-of-range kinds are
// ComposeRegistryPath's to refuse).
bool ParseKind(const std::string& text, LONG* kind) {
  // Names are tried before numbers, and `*kind` is set only on a match.
  for (const auto& entry : kKinds) {
    if (text::EqualsIgnoringAsciiCase(entry.name, text)) {
      *kind = entry.kind;
      return true;
    }
  }
  std::size_t used = 0;
  try {
    // stoll stops at the first character that is not a digit, so "12x" leaves `used` at 2 against
    // a size of 3 and is refused. The range is checked before the cast, so that 4294967296 is
    // refused and not narrowed to another kind.
    const long long number = std::stoll(text, &used, 10);
    if (used != text.size() || number < INT32_MIN || number > INT32_MAX) return false;
    *kind = static_cast<LONG>(number);
    // stoll also skips leading blanks and takes a plus sign, so " 3" and "+3" get this far and are
    // refused by their first character, while "-1" passes. `*kind` is already written by then, so
    // a caller must ignore it when the result is false.
    return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
  } catch (const std::exception&) {
    // stoll throws when there is no number at all, as for "" or "Bases", and when the number does
    // not fit a long long.
    return false;
  }
}

Outcome Path(const Invocation& invocation) {
  const std::string& id_text = invocation.arguments[0];
  const std::string& kind_text = invocation.arguments[1];
  const auto id = WideArgument(id_text);
  if (!id) return UsageError("ID is not valid UTF-8 text");
  LONG kind = 0;
  if (!ParseKind(kind_text, &kind)) {
    return UsageError("KIND " + kind_text +
                      " is not a number or one of Base, ProdClass, InstanceID, Functions");
  }
  // A missing --append and an empty one are the same: both add nothing to the path.
  const auto append = WideArgument(invocation.Value("append").value_or(""));
  if (!append) return UsageError("--append is not valid UTF-8 text");
  std::u16string path;
  const HRESULT hr =
      context::ComposeRegistryPathText(*id, kind, !invocation.Has("no-software"), *append, &path);
  // A kind that parsed but is refused here exits with 1, whereas a KIND that does not parse is a
  // usage error and exits with 2.
  if (FAILED(hr)) {
    return {hr, Concatenate({"no registry path of kind ", kind_text, " for ", id_text})};
  }
  const std::string narrow = text::Utf16ToUtf8(path);
  if (invocation.Json()) {
    PrintJson({{"path", narrow}});
  } else {
    std::printf("%s\n", narrow.c_str());
  }
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "the context ID: #Mfg, #Mfg#Class or #Mfg#Class#Instance"},
    {"KIND", "Base, ProdClass, InstanceID, Functions (in any case) or a number"},
};

// Path looks these options up by the same strings, so a renamed entry must be changed there too.
constexpr OptionSpec kOptions[] = {
    {"no-software", "", "leave out the leading Software\\"},
    {"append", "TEXT", "text added to the path as it stands (begin it with \\ for a subkey)"},
};

}  // namespace

const CommandSpec kPathCommand = {
    .name = "path",
    .summary = "Print the registry path of a context.",
    .arguments = kArguments,
    .options = kOptions,
    .json = R"(  {"path": "Software\\Mfg\\..."})",
    .run = &Path,
};

}  // namespace ctxmgr::cli
