/*
 * Turns the text of registry arguments and options into values the commands can use, and words a
 * failed branch read. The parsers hand a value back through a pointer and the verdict as an
 * Outcome, so a command can stop at the first bad input before it touches the registry.
 */
#include "reg_arguments.h"

#include "command_line.h"
#include "platform/registry/registry.h"
#include "reg_value_text.h"

namespace ctxmgr::cli {

Outcome KeyArgument(const std::string& argument, registry::RootedPath* path) {
  const auto wide = WideArgument(argument);
  if (!wide) return UsageError("KEY is not valid UTF-8 text");
  Result<registry::RootedPath> parsed = registry::ParseRootedPath(*wide);
  if (!parsed.ok()) return UsageError(Concatenate({"KEY ", argument, ": ", parsed.message()}));
  *path = std::move(parsed).value();
  return {};
}

Outcome ValueNameOption(const Invocation& invocation, std::u16string* name) {
  const auto value = invocation.Value("value");
  // Without the option *name stays untouched, so the caller has to pass in an empty string for it
  // to mean the default value.
  if (!value) return {};
  const auto wide = WideArgument(*value);
  if (!wide) return UsageError("--value is not valid UTF-8 text");
  // Measured after widening, so in UTF-16 units: a character that needs a surrogate pair counts as
  // two.
  if (wide->size() > kMaxValueNameChars) {
    return UsageError("--value is longer than 16383 characters");
  }
  *name = *wide;
  return {};
}

Outcome BranchUnread(const Result<>& failure, const std::string& key) {
  std::string what = "cannot open " + key;
  if (SystemErrorOf(failure) == ERROR_INVALID_PARAMETER) {
    what += ": it holds keys more than 512 levels deep";
  }
  return {failure.code(), std::move(what)};
}

Outcome SeparatorOption(const Invocation& invocation, std::string* separator) {
  *separator = invocation.Value("separator").value_or(std::string(kDefaultSeparator));
  // *separator is already written at this point and holds the refused text when a check fails, so
  // the caller must not use it after an error.
  if (!IsUsableSeparator(*separator)) {
    return UsageError("--separator may not be empty, a lone \\ or begin with \\\\");
  }
  if (!WideArgument(*separator)) return UsageError("--separator is not valid UTF-8 text");
  return {};
}

}  // namespace ctxmgr::cli
