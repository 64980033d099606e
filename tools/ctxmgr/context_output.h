// How the context commands print what they found, as text or as one JSON document (--json):
// the one place that knows the output forms, so that the commands hand it plain data.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ctxmgr::cli {

struct ContextRow {
  std::string id;
  long level;
};

struct StringRow {
  std::string name;
  long id;
  std::string value;
};

struct PropertyRow {
  std::string name;
  std::optional<std::string> text;  // a string property; nullopt: no value
  std::optional<long> number;       // a number property; nullopt: no value
  bool is_number;
};

struct ContextDetails {
  std::string id;
  long level;
  std::string registry_path;
  std::vector<PropertyRow> properties;
  std::vector<StringRow> strings;
};

// "LEVEL ID" lines, or [{"id": ..., "level": ...}, ...].
void PrintContexts(const std::vector<ContextRow>& rows, bool json);
// "name=value" lines, or [{"name": ..., "id": ..., "value": ...}, ...].
void PrintStrings(const std::vector<StringRow>& rows, bool json);
// "id", "level", "registryPath", each property as "Name: value", then the strings; or one
// object {"id", "level", "registryPath", "properties": {name: value|null}, "strings": [...]}.
void PrintDetails(const ContextDetails& details, bool json);
// The value alone on a line (empty for none), or {"name": ..., "value": value|null}.
void PrintProperty(const PropertyRow& row, bool json);
// The text alone on a line, or {"text": ...}.
void PrintText(const std::string& key, const std::string& text, bool json);

}  // namespace ctxmgr::cli
