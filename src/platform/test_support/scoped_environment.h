// Changes to the process environment for the length of a scope: each variable it sets or unsets
// gets back the value it had before (or stays unset) when the object ends, so that one test's
// HOME or XDG_CONFIG_HOME never reaches the next test.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ctxmgr::test_support {

// The value of the variable `name`, or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  // Notes the value `name` had before this object first changed it.
  void Remember(const std::string& name);

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace ctxmgr::test_support
