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
[[nodiscard]] LSTATUS CopyClassOut(const std::optional<std::u16string>& keyClass,
                                   typename Form::Char* buffer, DWORD* chars) {
  const auto text = Form::Out(keyClass.value_or(u""));
  return CopyOptionalName(std::basic_string_view<typename Form::Char>(text), buffer, chars);
}

// The class as key info hands it, where the platform's forms differ from enumeration and from each
// other: a buffer of size 0 is left alone and the call succeeds; a buffer too small gets, in the
// wide form, ERROR_INSUFFICIENT_BUFFER with the class's length and nothing written, and in the
// 8-bit form ERROR_MORE_DATA with as many whole characters as fit, NUL-terminated, and the
// class's length.
template <typename Form>
[[nodiscard]] LSTATUS CopyInfoClass(const std::optional<std::u16string>& keyClass,
                                    typename Form::Char* buffer, DWORD* chars) {
  const auto text = Form::Out(keyClass.value_or(u""));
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
[[nodiscard]] LSTATUS OpenKeyIn(HKEY key, const typename Form::Char* subKey, REGSAM access,
                                HKEY* result) {
  return OpenKey(key, View(Form::In(subKey)), access, result);
}

template <typename Form>
[[nodiscard]] LSTATUS CreateKeyIn(HKEY key, const typename Form::Char* subKey,
                                  const typename Form::Char* keyClass, DWORD options, REGSAM access,
                                  HKEY* result, DWORD* disposition) {
  const auto path = Form::In(subKey);
  const auto ownClass = Form::In(keyClass);
  return CreateKey(key, View(path), View(ownClass), options, access, result, disposition);
}

// Hands a value to a query's caller as the form wants it.
template <typename Form>
class QuerySink final : public ValueSink {
 public:
  QuerySink(DWORD* type, BYTE* data, DWORD* dataBytes)
      : type_(type), data_(data), dataBytes_(dataBytes) {}

  void Take(DWORD type, std::string_view stored) override {
    if (type_ != nullptr) *type_ = type;
    if constexpr (!Form::kUtf8) {
      copied_ = CopyData(stored, data_, dataBytes_);
    } else {
      const DWORD room = dataBytes_ != nullptr ? *dataBytes_ : 0;
      const std::string bytes = Form::DataOut(ValueRow{{}, type, std::string(stored)});
      copied_ = CopyData(bytes, data_, dataBytes_);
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
  DWORD* dataBytes_;
  LSTATUS copied_ = ERROR_SUCCESS;
};

template <typename Form>
[[nodiscard]] LSTATUS QueryValueIn(HKEY key, const typename Form::Char* valueName, DWORD* reserved,
                                   DWORD* type, BYTE* data, DWORD* dataBytes) {
  if (reserved != nullptr || (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  QuerySink<Form> sink(type, data, dataBytes);
  LSTATUS status = ERROR_SUCCESS;
  if constexpr (!Form::kUtf8) {
    // A null value name is the default value, as an empty one is.
    status = ReadValue(key, valueName == nullptr ? u"" : valueName, sink);
  } else {
    status = ReadValue(key, ValueNameIn<Form>(valueName), sink);
  }
  if (status != ERROR_SUCCESS) {
    // The 8-bit size query of a missing value answers a size of 0 as well.
    if (Form::kUtf8 && status == ERROR_FILE_NOT_FOUND && data == nullptr && dataBytes != nullptr) {
      *dataBytes = 0;
    }
    return status;
  }
  return sink.copied();
}

template <typename Form>
[[nodiscard]] LSTATUS SetValueIn(HKEY key, const typename Form::Char* valueName, DWORD type,
                                 const BYTE* data, DWORD dataBytes) {
  if (data == nullptr && dataBytes != 0) return ERROR_NOACCESS;
  // As on the platform, REG_SZ text counted without the NUL that follows it is stored with it:
  // the unit after the count is read, so it must be readable when the text does not end in NUL.
  if (data != nullptr && type == REG_SZ) dataBytes = Form::WithFollowingNul(data, dataBytes);
  const std::string_view bytes(reinterpret_cast<const char*>(data),
                               data == nullptr ? 0 : dataBytes);
  return WriteValue(key, ValueNameIn<Form>(valueName), type, Form::DataIn(type, bytes));
}

template <typename Form>
[[nodiscard]] LSTATUS EnumValueIn(HKEY key, DWORD index, typename Form::Char* valueName,
                                  DWORD* valueNameChars, DWORD* reserved, DWORD* type, BYTE* data,
                                  DWORD* dataBytes) {
  if (valueName == nullptr || valueNameChars == nullptr || reserved != nullptr ||
      (data != nullptr && dataBytes == nullptr)) {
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
  const bool nameFits = *valueNameChars > name.size();
  const bool dataFits = data == nullptr || *dataBytes >= needed;
  if (!nameFits || (Form::kUtf8 && !dataFits)) {
    if (type != nullptr) *type = value.type;
    if (dataBytes != nullptr) *dataBytes = needed;
    return ERROR_MORE_DATA;
  }
  // Cannot fail: the name was found to fit above.
  (void)CopyName(std::basic_string_view<typename Form::Char>(name), valueName, valueNameChars);
  if (type != nullptr) *type = value.type;
  return CopyData(bytes, data, dataBytes);
}

template <typename Form>
[[nodiscard]] LSTATUS EnumKeyIn(HKEY key, DWORD index, typename Form::Char* name, DWORD* nameChars,
                                DWORD* reserved, typename Form::Char* keyClass,
                                DWORD* keyClassChars, void* lastWriteTime) {
  if (name == nullptr || nameChars == nullptr || reserved != nullptr ||
      (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  SubkeyEntry entry;
  const LSTATUS status = ReadSubkeyAt(key, index, entry);
  if (status != ERROR_SUCCESS) return status;
  const auto ownName = Form::Out(entry.name);
  const LSTATUS named =
      CopyName(std::basic_string_view<typename Form::Char>(ownName), name, nameChars);
  if (named != ERROR_SUCCESS) return named;
  const LSTATUS classed = CopyClassOut<Form>(entry.keyClass, keyClass, keyClassChars);
  if (classed != ERROR_SUCCESS) return classed;
  CopyFileTime(entry.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

template <typename Form>
[[nodiscard]] LSTATUS DeleteValueIn(HKEY key, const typename Form::Char* valueName) {
  return DeleteValue(key, ValueNameIn<Form>(valueName));
}

template <typename Form>
[[nodiscard]] LSTATUS DeleteKeyIn(HKEY key, const typename Form::Char* subKey) {
  return DeleteKey(key, View(Form::In(subKey)));
}

template <typename Form>
[[nodiscard]] LSTATUS DeleteTreeIn(HKEY key, const typename Form::Char* subKey) {
  return DeleteTree(key, View(Form::In(subKey)));
}

template <typename Form>
[[nodiscard]] LSTATUS QueryInfoKeyIn(HKEY key, typename Form::Char* keyClass, DWORD* keyClassChars,
                                     DWORD* reserved, DWORD* subKeys, DWORD* maxSubKeyChars,
                                     DWORD* maxClassChars, DWORD* values, DWORD* maxValueNameChars,
                                     DWORD* maxValueBytes, DWORD* securityDescriptorBytes,
                                     void* lastWriteTime) {
  if (reserved != nullptr || (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  KeySummary summary;
  const LSTATUS status = ReadKeySummary(key, summary);
  if (status != ERROR_SUCCESS) return status;
  // The numbers are reported whether the class fitted or not.
  const LSTATUS classed = CopyInfoClass<Form>(summary.keyClass, keyClass, keyClassChars);
  ReportKeyInfo(CountKeyInfo(summary, Form::kUtf8), subKeys, maxSubKeyChars, maxClassChars, values,
                maxValueNameChars, maxValueBytes);
  // There are no security descriptors: file permissions are the access control.
  if (securityDescriptorBytes != nullptr) *securityDescriptorBytes = 0;
  CopyFileTime(summary.lastWrite, lastWriteTime);
  return classed;
}

}  // namespace ctxmgr::registry
