/*
 * Converts the service's option table once, on first use, into a static list with the leading
 * dashes cut from each name; the returned span views that list.
 */
#include "service_options.h"

#include <vector>

#include "service/command_line_options.h"

namespace ctxmgr::cli {

std::span<const OptionSpec> ServiceOptions() {
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> list;
    for (const service::CommandLineOption& option : service::CommandLineOptions()) {
      std::string_view name = option.name;
      name.remove_prefix(name.find_first_not_of('-'));
      list.push_back({name, option.argument, option.help});
    }
    return list;
  }();
  return options;
}

}  // namespace ctxmgr::cli
