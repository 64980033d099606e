/*
 * Turns mount table text into entries in three layers: ParseMountInfo cuts the text at newlines,
 * ParseLine splits a line at blanks and checks it, and DecodeMountField undoes the escapes of a
 * single field. Splitting has to come before decoding, since a decoded blank would break a path in
 * two. Each line fills an entry of its own, which is kept when the whole line passes, so a refused
 * line leaves nothing behind.
 */
#include "platform/devices/mount_info.h"

#include <charconv>

namespace ctxmgr::devices {
namespace {

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at == line.size()) break;
    const std::size_t end = line.find(' ', at);
    const std::size_t stop = end == std::string_view::npos ? line.size() : end;
    fields.push_back(line.substr(at, stop - at));
    at = stop;
  }
  return fields;
}

bool ReadNumber(std::string_view text, std::uint32_t* out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // from_chars stops at the first character that is no digit, so the end check is what refuses
  // "0x".
  return error == std::errc() && end == text.data() + text.size();
}

bool ReadDeviceNumber(std::string_view text, MountEntry* entry) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return ReadNumber(text.substr(0, colon), &entry->major) &&
         ReadNumber(text.substr(colon + 1), &entry->minor);
}

bool ParseLine(std::string_view line, MountEntry* entry) {
  const std::vector<std::string_view> fields = SplitFields(line);
  // Six fields before the optional ones, then the separator, the type and the source (the
  // super-block options after them are not needed).
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  // Also refuses a line without "-", where the search ran off the end. "32 2 254:0 / / rw - ext4"
  // has 8 fields and its separator at 6, and 6 + 2 >= 8 means there is no source.
  if (separator + 2 >= fields.size()) return false;
  std::uint32_t unused = 0;
  if (!ReadNumber(fields[0], &unused) || !ReadNumber(fields[1], &unused)) return false;
  if (!ReadDeviceNumber(fields[2], entry)) return false;
  entry->root = DecodeMountField(fields[3]);
  entry->mount_point = DecodeMountField(fields[4]);
  entry->fstype = DecodeMountField(fields[separator + 1]);
  entry->source = DecodeMountField(fields[separator + 2]);
  return !entry->mount_point.empty() && entry->mount_point.front() == '/';
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::string DecodeMountField(std::string_view field) {
  std::string decoded;
  decoded.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      // \400 and above do not fit a byte; the kernel never writes them, so they stay as text.
      if (value <= 0xFF) {
        decoded.push_back(static_cast<char>(value));
        // Skips the three digits; the loop's own step passes the backslash.
        i += 3;
        continue;
      }
    }
    decoded.push_back(field[i]);
  }
  return decoded;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    MountEntry entry;
    if (ParseLine(text.substr(at, stop - at), &entry)) entries.push_back(std::move(entry));
    // After a last line without a newline this lies past the size, which ends the loop.
    at = stop + 1;
  }
  return entries;
}

}  // namespace ctxmgr::devices
