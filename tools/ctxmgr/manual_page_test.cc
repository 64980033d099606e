// The generated manual pages against the command table and the help: every command, argument and
// option that help prints is in ctxmgr(1), and man renders both pages.
#include "manual_page.h"

#include <gtest/gtest.h>

#include <string>

#include "command_table.h"
#include "platform/files/whole_file.h"
#include "platform/test_support/child_process.h"
#include "service/command_line_options.h"

namespace {

using ctxmgr::cli::RoffText;
using ctxmgr::test_support::RunProgram;

std::string Read(const char* path) {
  const auto read = ctxmgr::files::ReadWholeFile(path);
  EXPECT_TRUE(read.ok()) << read.message();
  return read.value_or("");
}

std::string OptionInPage(std::string_view name) {
  std::string text = "\\fB\\-\\-";
  text += RoffText(name);
  text += "\\fR";
  return text;
}

TEST(ManualPageTest, TheBuiltPageIsTheGeneratorsPage) {
  EXPECT_EQ(Read(CTXMGR_TOOL_MANUAL), ctxmgr::cli::ToolManualPage(CTXMGR_VERSION));
  EXPECT_EQ(Read(CTXMGR_SERVICE_MANUAL), ctxmgr::cli::ServiceManualPage(CTXMGR_VERSION));
}

// The page is checked against what `ctxmgr help COMMAND` prints, so a command whose help and page
// drift apart fails here.
TEST(ManualPageTest, EveryCommandAndOptionOfTheHelpIsInThePage) {
  const std::string page = Read(CTXMGR_TOOL_MANUAL);
  for (const ctxmgr::cli::CommandSpec* command : ctxmgr::cli::Commands()) {
    SCOPED_TRACE(std::string(command->name));
    std::string heading = ".SS \"";
    heading += RoffText(command->name);
    heading += '"';
    EXPECT_NE(page.find(heading), std::string::npos);
    EXPECT_NE(page.find(RoffText(command->summary)), std::string::npos);
    std::vector<std::string> args = {"help"};
    for (std::string_view word : {command->name}) {
      std::size_t start = 0;
      while (start <= word.size()) {
        const std::size_t space = word.find(' ', start);
        args.emplace_back(word.substr(start, space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
      }
    }
    const auto help = RunProgram(CTXMGR_BINARY, args);
    ASSERT_EQ(help.exit_code, 0) << help.err;
    // Every "--name" that the help prints, the command's own and the global ones.
    for (std::size_t at = help.out.find("--"); at != std::string::npos;
         at = help.out.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < help.out.size() &&
             (std::isalnum(static_cast<unsigned char>(help.out[end])) || help.out[end] == '-')) {
        ++end;
      }
      if (end == at + 2) continue;
      const std::string name = help.out.substr(at + 2, end - at - 2);
      EXPECT_NE(page.find(OptionInPage(name)), std::string::npos) << "--" << name;
    }
    for (const auto& argument : command->arguments) {
      EXPECT_NE(page.find("\\fI" + RoffText(argument.name) + "\\fR"), std::string::npos)
          << argument.name;
    }
  }
  for (const char* section : {".SH EXIT STATUS", ".SH ENVIRONMENT", "CTXMGR_STATE_DIR",
                              "XDG_STATE_HOME", ".SH FILES", "/var/lib/ctxmgr", ".SH EXAMPLES"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}

// The service's own table, which its --help prints, against the page.
TEST(ManualPageTest, TheServicePageHasEveryServiceOption) {
  const std::string page = Read(CTXMGR_SERVICE_MANUAL);
  for (const auto& option : ctxmgr::service::CommandLineOptions()) {
    std::string_view name = option.name;
    name.remove_prefix(2);  // the dashes, which the page writes as \-\-
    EXPECT_NE(page.find(OptionInPage(name)), std::string::npos) << option.name;
    if (!option.argument.empty()) {
      EXPECT_NE(page.find(OptionInPage(name) + " \\fI" + RoffText(option.argument) + "\\fR"),
                std::string::npos)
          << option.name;
    }
  }
}

TEST(ManualPageTest, RoffTextEscapesWhatRoffWouldRead) {
  EXPECT_EQ(RoffText("HKLM\\Software"), "HKLM\\eSoftware");
  EXPECT_EQ(RoffText("--json"), "\\-\\-json");
  EXPECT_EQ(RoffText(".hidden"), "\\&.hidden");
  EXPECT_EQ(RoffText("'quoted'"), "\\&'quoted'");
}

// man renders each page without a warning from the formatter, and the text a reader sees holds
// the commands.
TEST(ManualPageTest, ManRendersBothPages) {
  for (const char* path : {CTXMGR_TOOL_MANUAL, CTXMGR_SERVICE_MANUAL}) {
    SCOPED_TRACE(path);
    const auto shown = RunProgram("/usr/bin/man", {"--warnings", "-l", "-P", "cat", path},
                                  {{"MANWIDTH", "100"}, {"LC_ALL", "C.UTF-8"}});
    if (shown.exit_code == -1 || shown.exit_code == 127) GTEST_SKIP() << "man is not installed";
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("ENVIRONMENT"), std::string::npos);
  }
  const auto shown = RunProgram("/usr/bin/man", {"-l", "-P", "cat", CTXMGR_TOOL_MANUAL},
                                {{"MANWIDTH", "100"}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_NE(shown.out.find("ctxmgr reg add KEY"), std::string::npos);
}

}  // namespace
