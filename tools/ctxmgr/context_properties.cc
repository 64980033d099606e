/*
 * Holds the table of context properties that can be reached by name, each with a function to read
 * it and one to write it through the description's interface. Two templates build the entries from
 * pairs of getters and setters, one for strings and one for numbers. A command finds an entry by
 * name, or goes through them all, and calls its functions with a description.
 */
#include "context_properties.h"

#include "platform/text/ascii_case.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// The accessors are template arguments and not captures, which lets the lambdas convert to the
// plain function pointers that ContextProperty holds.
template <HRESULT (DIQXKVOCtxDesc::*Get)(BSTR*), HRESULT (DIQXKVOCtxDesc::*Put)(BSTR)>
constexpr ContextProperty Text(std::string_view name) {
  return {name, false,
          [](DIQXKVOCtxDesc* desc, PropertyRow* row) {
            object::UniqueBstr value;
            const HRESULT hr = (desc->*Get)(value.put());
            // A getter may succeed with a null string; the row then stays without a text, which is
            // printed as null in JSON.
            if (SUCCEEDED(hr) && !value.is_null()) row->text = text::Utf16ToUtf8(value.view());
            return hr;
          },
          [](DIQXKVOCtxDesc* desc, BSTR text, LONG) { return (desc->*Put)(text); }};
}

template <typename Number, HRESULT (DIQXKVOCtxDesc::*Get)(Number*),
          HRESULT (DIQXKVOCtxDesc::*Put)(Number)>
constexpr ContextProperty NumberProperty(std::string_view name) {
  return {name, true,
          [](DIQXKVOCtxDesc* desc, PropertyRow* row) {
            // Number may be an enum, so the value is converted to long here and back from LONG in
            // the writer.
            Number value{};
            const HRESULT hr = (desc->*Get)(&value);
            if (SUCCEEDED(hr)) row->number = static_cast<long>(value);
            return hr;
          },
          [](DIQXKVOCtxDesc* desc, BSTR, LONG number) {
            return (desc->*Put)(static_cast<Number>(number));
          }};
}

using D = DIQXKVOCtxDesc;
constexpr ContextProperty kProperties[] = {
    NumberProperty<LONG, &D::get_InstallIndex, &D::put_InstallIndex>("InstallIndex"),
    Text<&D::get_OSDeviceString, &D::put_OSDeviceString>("OSDeviceString"),
    Text<&D::get_BaselineDataFileName, &D::put_BaselineDataFileName>("BaselineDataFileName"),
    Text<&D::get_DataFileName, &D::put_DataFileName>("DataFileName"),
    NumberProperty<QXKVO_ConnectionTypeEnum, &D::get_ConnectionType, &D::put_ConnectionType>(
        "ConnectionType"),
    Text<&D::get_ServiceID, &D::put_ServiceID>("ServiceID"),
    Text<&D::get_SerialNumber, &D::put_SerialNumber>("SerialNumber"),
    Text<&D::get_Derivative, &D::put_Derivative>("Derivative"),
    NumberProperty<LONG, &D::get_DefaultLocaleID, &D::put_DefaultLocaleID>("DefaultLocaleID"),
    NumberProperty<LONG, &D::get_AvailableFunctions, &D::put_AvailableFunctions>(
        "AvailableFunctions"),
    NumberProperty<LONG, &D::get_IsAutoStarted, &D::put_IsAutoStarted>("IsAutoStarted"),
};

}  // namespace

// The span refers to a static table, so it and its entries stay valid for the whole run.
std::span<const ContextProperty> ContextProperties() { return kProperties; }

const ContextProperty* FindContextProperty(std::string_view name) {
  const std::u16string wide = text::Utf8ToUtf16(name);
  for (const ContextProperty& property : kProperties) {
    // Case is ignored, so "serialnumber" finds SerialNumber.
    if (text::EqualsIgnoringAsciiCase(text::Utf8ToUtf16(property.name), wide)) return &property;
  }
  return nullptr;
}

}  // namespace ctxmgr::cli
