// ctxmgr apply-defaults FILE [--section S]: the registry defaults of a product class's data file.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "ini_file_argument.h"
#include "json_output.h"
#include "persistence/registry_default.h"

namespace ctxmgr::cli {
namespace {

// Used when --section is not given; the help text of kOptions repeats it and has to be changed
// along with it.
constexpr char kDefaultSection[] = ".ProductClass.RegistryDefaults";

// Checks both arguments, applies the entries, prints the result and only then decides on success,
// so a run that stopped halfway still reports how far it came.
Outcome ApplyDefaults(const Invocation& invocation) {
  const std::string& name = invocation.arguments[0];
  std::u16string file;
  if (Outcome bad = IniFileArgument(name, false, &file); !bad.ok()) return bad;
  const std::string section = invocation.Value("section").value_or(kDefaultSection);
  const auto wide_section = WideArgument(section);
  // An empty name converts without trouble, so it needs its own test beside the one for text that
  // is not UTF-8.
  if (!wide_section || section.empty()) {
    return UsageError("--section must be a section name in UTF-8 text");
  }
  // The count is read separately because `applied` alone cannot tell a complete run from one that
  // stopped early.
  const LONG count = RegistryDefaultsCount(file, *wide_section);
  const LONG applied = ApplyRegistryDefaults(file, *wide_section);
  if (invocation.Json()) {
    // A negative count is shown as 0 in both forms of output.
    PrintJson({{"section", section}, {"count", count < 0 ? 0 : count}, {"applied", applied}});
  } else {
    std::printf("%ld of %ld registry defaults applied\n", static_cast<long>(applied),
                static_cast<long>(count < 0 ? 0 : count));
  }
  // Entries are applied in order, so the number applied is also the index, counted from 0, of the
  // first that failed: with a count of 3 and 1 applied, the message names entry 1 and the one
  // after it was not tried.
  if (applied < count) {
    return {E_FAIL, Concatenate({"entry ", std::to_string(applied), " of [", section, "] in ", name,
                                 " could not be read or written; the entries after it were not "
                                 "applied"})};
  }
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"FILE", "the data file (INI) that lists the defaults"},
};

constexpr OptionSpec kOptions[] = {
    {"section", "S", "the section that lists them (default: .ProductClass.RegistryDefaults)"},
};

}  // namespace

const CommandSpec kApplyDefaultsCommand = {
    .name = "apply-defaults",
    .summary =
        "Write the registry defaults that a data file lists (Count, then one line per value: "
        "root,sub-key,value name,type,data), in order, until the first that cannot be read or "
        "written. Exit status 1 when not every entry was applied.",
    .arguments = kArguments,
    .options = kOptions,
    .json = R"(  {"section": ".ProductClass.RegistryDefaults", "count": 2, "applied": 2})",
    .run = &ApplyDefaults,
};

}  // namespace ctxmgr::cli
