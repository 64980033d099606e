// ctxmgr: the command-line tool. The commands and their options are in the command table
// (command_table.cc); `ctxmgr help` lists them.
#include <string>
#include <vector>

#include "run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ctxmgr::cli::Run(args);
}
