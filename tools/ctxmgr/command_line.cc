#include "command_line.h"

#include <cstdio>

#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {

std::optional<std::string> Arguments::Value(std::string_view name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

Outcome ParseArguments(const Command& command, std::span<const std::string> args,
                       Arguments* parsed) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--") || arg == "--") {
      parsed->positional.push_back(arg);
      continue;
    }
    const std::string_view name = std::string_view(arg).substr(2);
    const Option* option = nullptr;
    for (const auto& candidate : command.options) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) return InvalidArgument("unknown option " + arg);
    if (parsed->Has(name)) return InvalidArgument("option " + arg + " is given twice");
    std::string value;
    if (option->takesValue) {
      if (i + 1 >= args.size()) return InvalidArgument("option " + arg + " needs a value");
      value = args[++i];
    }
    parsed->options.emplace(std::string(name), std::move(value));
  }
  const std::size_t count = parsed->positional.size();
  if (count < command.minPositional || count > command.maxPositional) {
    return InvalidArgument("expected " + std::string(command.usage) + " (see --help)");
  }
  return {};
}

std::string_view ResultName(HRESULT result) {
  struct Name {
    HRESULT result;
    std::string_view name;
  };
  static const Name kNames[] = {
      {E_INVALIDARG, "E_INVALIDARG"},
      {E_FAIL, "E_FAIL"},
      {E_POINTER, "E_POINTER"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {E_HANDLE, "E_HANDLE"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND"},
      {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "ERROR_NOT_ENOUGH_MEMORY"},
      {HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME), "ERROR_BAD_PATHNAME"},
      {HRESULT_FROM_WIN32(ERROR_BUSY), "ERROR_BUSY"},
      {HRESULT_FROM_WIN32(ERROR_MORE_DATA), "ERROR_MORE_DATA"},
      {HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS), "ERROR_NO_MORE_ITEMS"},
      {HRESULT_FROM_WIN32(ERROR_BADDB), "ERROR_BADDB"},
      {HRESULT_FROM_WIN32(ERROR_REGISTRY_IO_FAILED), "ERROR_REGISTRY_IO_FAILED"},
      {HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "ERROR_KEY_DELETED"},
  };
  for (const auto& entry : kNames) {
    if (entry.result == result) return entry.name;
  }
  return {};
}

void ReportError(const Outcome& outcome) {
  const std::string_view name = ResultName(outcome.result);
  std::fprintf(stderr, "error: 0x%08X %.*s%s%s\n", static_cast<unsigned>(outcome.result),
               static_cast<int>(name.size()), name.data(), name.empty() ? "" : ": ",
               outcome.what.c_str());
}

Outcome FromStatus(std::int32_t status, std::string what) {
  if (status == ERROR_SUCCESS) return {};
  return {HRESULT_FROM_WIN32(static_cast<DWORD>(status)), std::move(what)};
}

Outcome InvalidArgument(std::string what) { return {E_INVALIDARG, std::move(what)}; }

std::optional<std::u16string> WideArgument(std::string_view utf8) {
  std::u16string wide = text::Utf8ToUtf16(utf8);
  if (text::Utf16ToUtf8(wide) != utf8) return std::nullopt;
  return wide;
}

}  // namespace ctxmgr::cli
