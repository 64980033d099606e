// The home directory of the user the process runs as. A login session has $HOME; a service
// started without one takes the directory the password database records for its user.
#pragma once

#include <string>

namespace ctxmgr::shell {

// $HOME when it is set to an absolute path, else the password database's entry for the
// effective user; empty when neither gives one.
std::string HomeDirectory();

}  // namespace ctxmgr::shell
