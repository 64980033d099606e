/*
 * Sets and unsets environment variables and undoes it in the destructor. Set and Unset both call
 * Remember before they touch the variable, since afterwards the old value would be gone.
 */
#include "platform/test_support/scoped_environment.h"

#include <stdlib.h>

#include <algorithm>

namespace ctxmgr::test_support {

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

ScopedEnvironment::~ScopedEnvironment() {
  for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
    // An empty optional means the variable did not exist, which differs from one holding an empty
    // text.
    if (saved->second) {
      ::setenv(saved->first.c_str(), saved->second->c_str(), 1);
    } else {
      ::unsetenv(saved->first.c_str());
    }
  }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  Remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
  Remember(name);
  ::unsetenv(name.c_str());
}

void ScopedEnvironment::Remember(const std::string& name) {
  const bool known = std::any_of(saved_.begin(), saved_.end(),
                                 [&](const auto& saved) { return saved.first == name; });
  // A second change must not save the value written by the first.
  if (known) return;
  saved_.emplace_back(name, EnvironmentValue(name));
}

}  // namespace ctxmgr::test_support
