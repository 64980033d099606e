// ctxmgr path ID KIND: the registry path of a context, as ComposeRegistryPath gives it.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "context/context_id.h"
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

// A name from the table, or a whole decimal number (out-of-range kinds are ComposeRegistryPath's
// to refuse).
bool ParseKind(const std::string& text, LONG* kind) {
  for (const auto& entry : kKinds) {
    if (entry.name == text) {
      *kind = entry.kind;
      return true;
    }
  }
  std::size_t used = 0;
  try {
    const long long number = std::stoll(text, &used, 10);
    if (used != text.size() || number < INT32_MIN || number > INT32_MAX) return false;
    *kind = static_cast<LONG>(number);
    return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
  } catch (const std::exception&) {
    return false;
  }
}

Outcome Path(const Arguments& args) {
  const auto id = WideArgument(args.positional[0]);
  if (!id) return InvalidArgument("ID is not valid UTF-8 text");
  LONG kind = 0;
  if (!ParseKind(args.positional[1], &kind)) {
    return InvalidArgument("KIND " + args.positional[1] +
                           " is not a number or one of Base, ProdClass, InstanceID, Functions");
  }
  const auto append = WideArgument(args.Value("append").value_or(""));
  if (!append) return InvalidArgument("--append is not valid UTF-8 text");
  std::u16string path;
  const HRESULT hr =
      context::ComposeRegistryPathText(*id, kind, !args.Has("no-software"), *append, &path);
  if (FAILED(hr))
    return {hr, "no registry path of kind " + args.positional[1] + " for " + args.positional[0]};
  std::printf("%s\n", text::Utf16ToUtf8(path).c_str());
  return {};
}

}  // namespace

std::vector<Command> PathCommands() {
  return {
      {"path",
       "",
       "ID KIND",
       "Print the registry path of a context (KIND: a number or Base, ProdClass, InstanceID, "
       "Functions).",
       {{"no-software", false, "leave out the leading Software\\"},
        {"append", true, "text added to the path as it stands (begin it with \\ for a subkey)"}},
       2,
       2,
       &Path},
  };
}

}  // namespace ctxmgr::cli
