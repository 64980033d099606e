// Every registry entry point written once for both text forms (text_form.h): the arguments are
// checked as the platform checks them, the shared key and value operations do the work, and the
// results are handed out in the caller's form.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/internal/buffer_copy.h"
#include "platform/registry/internal/key_calls.h"
#include "platform/registry/internal/text_form.h"
#include "platform/registry/internal/value_calls.h"

namespace ctxmgr::registry {

inline OptionalName View(const std::optional<std::u16string>& text) {
  if (!text) return std::nullopt;
  return std::u16string_view(*text);
}

// A null value name is the default value, as an empty one is.
template <typename Form>
std::u16string ValueNameIn(const typename Form::Char* name) {
  return Form::In(name).value_or(std::u16string{});
}

// Copies a name and an optional class out, as enumeration and key info hand them.
template <typename Form>
[[nodiscard]] LSTATUS CopyClassOut(const std::optional<std::u16string>& key_class,
                                   typename Form::Char* buffer, DWORD* chars) {
  const auto text = Form::Out(key_class.value_or(u""));
  return CopyOptionalName(std::basic_string_view<typename Form::Char>(text), buffer, chars);
}

// The class as key info hands it, where the platform's forms differ from enumeration and from each
// other: a buffer of size 0 is left alone and the call succeeds; a buffer too small gets, in the
// wide form, ERROR_INSUFFICIENT_BUFFER with the class's length and nothing written, and in the
// 8-bit form ERROR_MORE_DATA with as many whole characters as fit, NUL-terminated, and the
// class's length.
template <typename Form>
[[nodiscard]] LSTATUS CopyInfoClass(const std::optional<std::u16string>& key_class,
                                    typename Form::Char* buffer, DWORD* chars) {
  const auto text = Form::Out(key_class.value_or(u""));
  const std::basic_string_view<typename Form::Char> view(text);
  if (buffer == nullptr || chars == nullptr || *chars > view.size()) {
    return CopyOptionalName(view, buffer, chars);
  }
  if (*chars == 0) return ERROR_SUCCESS;
  const auto length = static_cast<DWORD>(view.size());
  if constexpr (!Form::kUtf8) {
    *chars = length;
    return ERROR_INSUFFICIENT_BUFFER;
  } else {
    std::size_t cut = *chars - 1;
    while (cut > 0 && (static_cast<unsigned char>(view[cut]) & 0xC0) == 0x80) --cut;
    std::copy(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(cut), buffer);
    buffer[cut] = '\0';
    *chars = length;
    return ERROR_MORE_DATA;
  }
}

template <typename Form>
[[nodiscard]] LSTATUS OpenKeyIn(HKEY key, const typename Form::Char* sub_key, REGSAM access,
                                HKEY* result) {
  return OpenKey(key, View(Form::In(sub_key)), access, result);
}

template <typename Form>
[[nodiscard]] LSTATUS CreateKeyIn(HKEY key, const typename Form::Char* sub_key,
                                  const typename Form::Char* key_class, DWORD options,
                                  REGSAM access, HKEY* result, DWORD* disposition) {
  const auto path = Form::In(sub_key);
  const auto own_class = Form::In(key_class);
  return CreateKey(key, View(path), View(own_class), options, access, result, disposition);
}

// Hands a value to a query's caller as the form wants it.
template <typename Form>
class QuerySink final : public ValueSink {
 public:
  QuerySink(DWORD* type, BYTE* data, DWORD* data_bytes)
      : type_(type), data_(data), data_bytes_(data_bytes) {}

  void Take(DWORD type, std::string_view stored) override {
    if (type_ != nullptr) *type_ = type;
    if constexpr (!Form::kUtf8) {
      copied_ = CopyData(stored, data_, data_bytes_);
    } else {
      const DWORD room = data_bytes_ != nullptr ? *data_bytes_ : 0;
      const std::string_view bytes = DataForUtf8Caller(type, stored);
      copied_ = CopyData(bytes, data_, data_bytes_);
      // The 8-bit query ends text stored without its NUL with one when the buffer has room for
      // it; the size passed back stays the data's own.
      if (copied_ == ERROR_SUCCESS && data_ != nullptr && IsStringType(type) &&
          room > bytes.size() && (bytes.empty() || bytes.back() != '\0')) {
        data_[bytes.size()] = 0;
      }
    }
  }
  LSTATUS copied() const { return copied_; }

 private:
  DWORD* type_;
  BYTE* data_;
  DWORD* data_bytes_;
  LSTATUS copied_ = ERROR_SUCCESS;
};

template <typename Form>
[[nodiscard]] LSTATUS QueryValueIn(HKEY key, const typename Form::Char* value_name, DWORD* reserved,
                                   DWORD* type, BYTE* data, DWORD* data_bytes) {
  if (reserved != nullptr || (data != nullptr && data_bytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  QuerySink<Form> sink(type, data, data_bytes);
  LSTATUS status = ERROR_SUCCESS;
  if constexpr (!Form::kUtf8) {
    // A null value name is the default value, as an empty one is.
    status = ReadValue(key, value_name == nullptr ? u"" : value_name, sink);
  } else {
    // Converted into the thread's own buffer: a query answered from memory allocates nothing.
    thread_local std::u16string name;
    text::Utf8ToUtf16(value_name == nullptr ? std::string_view{} : value_name, name);
    status = ReadValue(key, name, sink);
  }
  if (status != ERROR_SUCCESS) {
    // The 8-bit size query of a missing value answers a size of 0 as well.
    if (Form::kUtf8 && status == ERROR_FILE_NOT_FOUND && data == nullptr && data_bytes != nullptr) {
      *data_bytes = 0;
    }
    return status;
  }
  return sink.copied();
}

template <typename Form>
[[nodiscard]] LSTATUS SetValueIn(HKEY key, const typename Form::Char* value_name, DWORD type,
                                 const BYTE* data, DWORD data_bytes) {
  if (data == nullptr && data_bytes != 0) return ERROR_NOACCESS;
  // As on the platform, REG_SZ text counted without the NUL that follows it is stored with it:
  // the unit after the count is read, so it must be readable when the text does not end in NUL.
  if (data != nullptr && type == REG_SZ) data_bytes = Form::WithFollowingNul(data, data_bytes);
  const std::string_view bytes(reinterpret_cast<const char*>(data),
                               data == nullptr ? 0 : data_bytes);
  return WriteValue(key, ValueNameIn<Form>(value_name), type, Form::DataIn(type, bytes));
}

template <typename Form>
[[nodiscard]] LSTATUS EnumValueIn(HKEY key, DWORD index, typename Form::Char* value_name,
                                  DWORD* value_name_chars, DWORD* reserved, DWORD* type, BYTE* data,
                                  DWORD* data_bytes) {
  if (value_name == nullptr || value_name_chars == nullptr || reserved != nullptr ||
      (data != nullptr && data_bytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  ValueRow value;
  const LSTATUS status = ReadValueAt(key, index, value);
  if (status != ERROR_SUCCESS) return status;
  const auto name = Form::Out(value.name);
  const auto& bytes = Form::DataOut(value);
  const auto needed = static_cast<DWORD>(bytes.size());
  // As on the platform: a name that does not fit leaves the name count as it was passed and
  // still reports the type and the data size; so does, in the 8-bit form, data that does not
  // fit, and the name buffer is then left as it was.
  const bool name_fits = *value_name_chars > name.size();
  const bool data_fits = data == nullptr || *data_bytes >= needed;
  if (!name_fits || (Form::kUtf8 && !data_fits)) {
    if (type != nullptr) *type = value.type;
    if (data_bytes != nullptr) *data_bytes = needed;
    return ERROR_MORE_DATA;
  }
  // Cannot fail: the name was found to fit above.
  (void)CopyName(std::basic_string_view<typename Form::Char>(name), value_name, value_name_chars);
  if (type != nullptr) *type = value.type;
  return CopyData(bytes, data, data_bytes);
}

template <typename Form>
[[nodiscard]] LSTATUS EnumKeyIn(HKEY key, DWORD index, typename Form::Char* name, DWORD* name_chars,
                                DWORD* reserved, typename Form::Char* key_class,
                                DWORD* key_class_chars, void* last_write_time) {
  if (name == nullptr || name_chars == nullptr || reserved != nullptr ||
      (key_class != nullptr && key_class_chars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  SubkeyEntry entry;
  const LSTATUS status = ReadSubkeyAt(key, index, entry);
  if (status != ERROR_SUCCESS) return status;
  const auto own_name = Form::Out(entry.name);
  const LSTATUS named =
      CopyName(std::basic_string_view<typename Form::Char>(own_name), name, name_chars);
  if (named != ERROR_SUCCESS) return named;
  const LSTATUS classed = CopyClassOut<Form>(entry.key_class, key_class, key_class_chars);
  if (classed != ERROR_SUCCESS) return classed;
  CopyFileTime(entry.last_write, last_write_time);
  return ERROR_SUCCESS;
}

template <typename Form>
[[nodiscard]] LSTATUS DeleteValueIn(HKEY key, const typename Form::Char* value_name) {
  return DeleteValue(key, ValueNameIn<Form>(value_name));
}

template <typename Form>
[[nodiscard]] LSTATUS DeleteKeyIn(HKEY key, const typename Form::Char* sub_key) {
  return DeleteKey(key, View(Form::In(sub_key)));
}

template <typename Form>
[[nodiscard]] LSTATUS DeleteTreeIn(HKEY key, const typename Form::Char* sub_key) {
  return DeleteTree(key, View(Form::In(sub_key)));
}

template <typename Form>
[[nodiscard]] LSTATUS QueryInfoKeyIn(HKEY key, typename Form::Char* key_class,
                                     DWORD* key_class_chars, DWORD* reserved, DWORD* sub_keys,
                                     DWORD* max_sub_key_chars, DWORD* max_class_chars,
                                     DWORD* values, DWORD* max_value_name_chars,
                                     DWORD* max_value_bytes, DWORD* security_descriptor_bytes,
                                     void* last_write_time) {
  if (reserved != nullptr || (key_class != nullptr && key_class_chars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  KeySummary summary;
  const LSTATUS status = ReadKeySummary(key, summary);
  if (status != ERROR_SUCCESS) return status;
  // The numbers are reported whether the class fitted or not.
  const LSTATUS classed = CopyInfoClass<Form>(summary.key_class, key_class, key_class_chars);
  ReportKeyInfo(CountKeyInfo(summary, Form::kUtf8), sub_keys, max_sub_key_chars, max_class_chars,
                values, max_value_name_chars, max_value_bytes);
  // There are no security descriptors: file permissions are the access control.
  if (security_descriptor_bytes != nullptr) *security_descriptor_bytes = 0;
  CopyFileTime(summary.last_write, last_write_time);
  return classed;
}

}  // namespace ctxmgr::registry
