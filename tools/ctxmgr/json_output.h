// The one way the tool prints JSON: with nlohmann-json, indented, one document per command, or a
// stream of one-line documents.
#pragma once

#include <nlohmann/json.hpp>

namespace ctxmgr::cli {

// Prints `document` and a line ending on stdout. Text that is not valid UTF-8 (none should reach
// here: the registry's text is converted with replacement characters) is replaced, not thrown on.
void PrintJson(const nlohmann::ordered_json& document);
// One document on one line, flushed at once: for a command that prints as things happen (watch).
void PrintJsonLine(const nlohmann::ordered_json& document);

}  // namespace ctxmgr::cli
