// Every registry entry point written once for both text forms (text_form.h): the arguments are
// checked as the platform checks them, the shared key and value operations do the work, and the
// results are handed out in the caller's form.
#pragma once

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
LSTATUS CopyClassOut(const std::optional<std::u16string>& keyClass, typename Form::Char* buffer,
                     DWORD* chars) {
  const auto text = Form::Out(keyClass.value_or(u""));
  return CopyOptionalName(std::basic_string_view<typename Form::Char>(text), buffer, chars);
}

template <typename Form>
LSTATUS OpenKeyIn(HKEY key, const typename Form::Char* subKey, REGSAM access, HKEY* result) {
  return OpenKey(key, View(Form::In(subKey)), access, result);
}

template <typename Form>
LSTATUS CreateKeyIn(HKEY key, const typename Form::Char* subKey,
                    const typename Form::Char* keyClass, REGSAM access, HKEY* result,
                    DWORD* disposition) {
  const auto path = Form::In(subKey);
  const auto ownClass = Form::In(keyClass);
  return CreateKey(key, View(path), View(ownClass), access, result, disposition);
}

template <typename Form>
LSTATUS QueryValueIn(HKEY key, const typename Form::Char* valueName, DWORD* reserved, DWORD* type,
                     BYTE* data, DWORD* dataBytes) {
  if (reserved != nullptr || (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  ValueRow value;
  const LSTATUS status = ReadValue(key, ValueNameIn<Form>(valueName), value);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = value.type;
  return CopyData(Form::DataOut(value), data, dataBytes);
}

template <typename Form>
LSTATUS SetValueIn(HKEY key, const typename Form::Char* valueName, DWORD type, const BYTE* data,
                   DWORD dataBytes) {
  if (data == nullptr && dataBytes != 0) return ERROR_INVALID_PARAMETER;
  const std::string_view bytes(reinterpret_cast<const char*>(data),
                               data == nullptr ? 0 : dataBytes);
  return WriteValue(key, ValueNameIn<Form>(valueName), type, Form::DataIn(type, bytes));
}

template <typename Form>
LSTATUS EnumValueIn(HKEY key, DWORD index, typename Form::Char* valueName, DWORD* valueNameChars,
                    DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataBytes) {
  if (valueName == nullptr || valueNameChars == nullptr || reserved != nullptr ||
      (data != nullptr && dataBytes == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  ValueRow value;
  const LSTATUS status = ReadValueAt(key, index, value);
  if (status != ERROR_SUCCESS) return status;
  const auto name = Form::Out(value.name);
  const LSTATUS named =
      CopyName(std::basic_string_view<typename Form::Char>(name), valueName, valueNameChars);
  if (named != ERROR_SUCCESS) return named;
  if (type != nullptr) *type = value.type;
  return CopyData(Form::DataOut(value), data, dataBytes);
}

template <typename Form>
LSTATUS EnumKeyIn(HKEY key, DWORD index, typename Form::Char* name, DWORD* nameChars,
                  DWORD* reserved, typename Form::Char* keyClass, DWORD* keyClassChars,
                  void* lastWriteTime) {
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
LSTATUS DeleteValueIn(HKEY key, const typename Form::Char* valueName) {
  return DeleteValue(key, ValueNameIn<Form>(valueName));
}

template <typename Form>
LSTATUS DeleteKeyIn(HKEY key, const typename Form::Char* subKey) {
  return DeleteKey(key, View(Form::In(subKey)));
}

template <typename Form>
LSTATUS DeleteTreeIn(HKEY key, const typename Form::Char* subKey) {
  return DeleteTree(key, View(Form::In(subKey)));
}

template <typename Form>
LSTATUS QueryInfoKeyIn(HKEY key, typename Form::Char* keyClass, DWORD* keyClassChars,
                       DWORD* reserved, DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* maxClassChars,
                       DWORD* values, DWORD* maxValueNameChars, DWORD* maxValueBytes,
                       DWORD* securityDescriptorBytes, void* lastWriteTime) {
  if (reserved != nullptr || (keyClass != nullptr && keyClassChars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  KeySummary summary;
  const LSTATUS status = ReadKeySummary(key, summary);
  if (status != ERROR_SUCCESS) return status;
  const LSTATUS classed = CopyClassOut<Form>(summary.keyClass, keyClass, keyClassChars);
  if (classed != ERROR_SUCCESS) return classed;
  ReportKeyInfo(CountKeyInfo(summary, Form::kUtf8), subKeys, maxSubKeyChars, maxClassChars, values,
                maxValueNameChars, maxValueBytes);
  // There are no security descriptors: file permissions are the access control.
  if (securityDescriptorBytes != nullptr) *securityDescriptorBytes = 0;
  CopyFileTime(summary.lastWrite, lastWriteTime);
  return ERROR_SUCCESS;
}

}  // namespace ctxmgr::registry
