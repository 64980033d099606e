// Test helpers: the thread's current error record, taken and read into plain values; a previous
// record to tell "left untouched" from "replaced"; a class registration that gives a ProgID.
#pragma once

#include <optional>
#include <string>

#include "platform/object/guid.h"

namespace ctxmgr::test_support {

struct RecordFields {
  GUID iid = GUID_NULL;
  std::optional<std::u16string> source;  // nullopt: a null string
  std::optional<std::u16string> description;
  std::optional<std::u16string> help_file;
  DWORD help_context = 0;
};

// Takes the thread's current record (clearing it); nullopt when there is none.
std::optional<RecordFields> TakeRecord();

// Writes the registration entry HKCR\CLSID\{clsid}\ProgID = `prog_id` into the current store.
void RegisterProgId(const CLSID& clsid, const char16_t* prog_id);

// Publishes a recognisable record as "the previous one".
void PublishPreviousRecord();
bool IsPreviousRecord(const std::optional<RecordFields>& record);

}  // namespace ctxmgr::test_support
