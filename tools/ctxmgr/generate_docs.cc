// ctxmgr_docs: prints what the build installs beside the tool and makes from its command table:
// the manual pages and the bash completion. The build redirects it into the file.
//   ctxmgr_docs tool-manual | service-manual | bash-completion
#include <cstdio>
#include <string>
#include <string_view>

#include "bash_completion.h"
#include "manual_page.h"

int main(int argc, char** argv) {
  const std::string_view what = argc == 2 ? argv[1] : "";
  std::string text;
  if (what == "tool-manual") {
    text = ctxmgr::cli::ToolManualPage(CTXMGR_VERSION);
  } else if (what == "service-manual") {
    text = ctxmgr::cli::ServiceManualPage(CTXMGR_VERSION);
  } else if (what == "bash-completion") {
    text = ctxmgr::cli::BashCompletionScript();
  } else {
    std::fprintf(stderr, "usage: ctxmgr_docs tool-manual|service-manual|bash-completion\n");
    return 2;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}
