// A stand-in for the context manager class in the tests of the drive mapper: registered as the
// manager's class ID for as long as a ManagerDouble lives, it knows the contexts the test gives
// it and answers GetContextDescription with descriptions that hold only their "Storage"
// function data. Every other member answers E_NOTIMPL. It counts the managers it made and the
// ones still alive, so a test sees that the mapper makes a fresh one per request and releases
// it before it reads the description's data.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/base/types.h"

namespace ctxmgr::drives::testing {

struct StorageData {
  std::optional<std::u16string> device_instance_id;  // nothing: the read fails
  std::optional<std::u16string> unc_path;
};

class ManagerDouble {
 public:
  ManagerDouble();
  ManagerDouble(const ManagerDouble&) = delete;
  ManagerDouble& operator=(const ManagerDouble&) = delete;
  ~ManagerDouble();

  // The known contexts, by ID; an unknown ID gives kUnknownContext.
  std::map<std::u16string, StorageData> contexts;
  // A context whose lookup hands back an object that is no description.
  std::u16string not_a_description;

  int managers_created = 0;
  int managers_alive = 0;
  // Managers alive when a description's data was last read.
  int managers_alive_at_read = -1;

  static constexpr HRESULT kUnknownContext = static_cast<HRESULT>(0x80040201u);

 private:
  DWORD cookie_ = 0;
};

}  // namespace ctxmgr::drives::testing
