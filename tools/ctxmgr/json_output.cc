/*
 * Serializes the whole document before writing it to stdout; an indent of 2 spreads it over lines,
 * -1 keeps it on one.
 */
#include "json_output.h"

#include <cstdio>
#include <string>

namespace ctxmgr::cli {

void PrintJson(const nlohmann::ordered_json& document) {
  const std::string text =
      document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintJsonLine(const nlohmann::ordered_json& document) {
  const std::string text =
      document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // Output to a pipe is normally block-buffered, which would delay the line.
  std::fflush(stdout);
}

}  // namespace ctxmgr::cli
