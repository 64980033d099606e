/*
 * Prints the rows that the context commands have gathered to standard output, either as lines of
 * text or as a single JSON document. Each print function picks the form from its json flag, and
 * the small helpers convert one property or a list of strings so that all of them show values
 * alike. The JSON type keeps fields in the order they are inserted.
 */
#include "context_output.h"

#include <cstdio>

#include "json_output.h"

namespace ctxmgr::cli {
namespace {

using Json = nlohmann::ordered_json;

// is_number decides which of the two optionals counts. A missing value becomes null, so it stays
// distinct from 0 and from an empty string.
Json ValueOf(const PropertyRow& row) {
  if (row.is_number) return row.number ? Json(*row.number) : Json(nullptr);
  return row.text ? Json(*row.text) : Json(nullptr);
}

// In text form a missing value and an empty string look the same: both give an empty string.
std::string TextOf(const PropertyRow& row) {
  if (row.is_number) return row.number ? std::to_string(*row.number) : std::string();
  return row.text.value_or("");
}

Json StringsJson(const std::vector<StringRow>& rows) {
  // Starting from an explicit array makes an empty list print as [], where a default-constructed
  // value would print as null.
  Json array = Json::array();
  for (const StringRow& row : rows) {
    array.push_back({{"name", row.name}, {"id", row.id}, {"value", row.value}});
  }
  return array;
}

}  // namespace

void PrintContexts(const std::vector<ContextRow>& rows, bool json) {
  if (json) {
    Json array = Json::array();
    for (const ContextRow& row : rows) array.push_back({{"id", row.id}, {"level", row.level}});
    PrintJson(array);
    return;
  }
  for (const ContextRow& row : rows) std::printf("%ld %s\n", row.level, row.id.c_str());
}

void PrintStrings(const std::vector<StringRow>& rows, bool json) {
  if (json) {
    PrintJson(StringsJson(rows));
    return;
  }
  for (const StringRow& row : rows) std::printf("%s=%s\n", row.name.c_str(), row.value.c_str());
}

void PrintDetails(const ContextDetails& details, bool json) {
  if (json) {
    Json properties = Json::object();
    for (const PropertyRow& row : details.properties) properties[row.name] = ValueOf(row);
    PrintJson({{"id", details.id},
               {"level", details.level},
               {"registryPath", details.registry_path},
               {"properties", properties},
               {"strings", StringsJson(details.strings)}});
    return;
  }
  std::printf("ID: %s\nLevel: %ld\nRegistryPath: %s\n", details.id.c_str(), details.level,
              details.registry_path.c_str());
  for (const PropertyRow& row : details.properties) {
    std::printf("%s: %s\n", row.name.c_str(), TextOf(row).c_str());
  }
  std::printf("Strings:\n");
  for (const StringRow& row : details.strings) {
    std::printf("  %s=%s\n", row.name.c_str(), row.value.c_str());
  }
}

void PrintProperty(const PropertyRow& row, bool json) {
  if (json) {
    PrintJson({{"name", row.name}, {"value", ValueOf(row)}});
    return;
  }
  std::printf("%s\n", TextOf(row).c_str());
}

void PrintText(const std::string& key, const std::string& text, bool json) {
  if (json) {
    // The caller's key becomes the name of the only field; the text form ignores it.
    PrintJson({{key, text}});
    return;
  }
  std::printf("%s\n", text.c_str());
}

}  // namespace ctxmgr::cli
