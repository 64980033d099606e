#include "platform/object/message_table.h"

#include "platform/object/hresult.h"

namespace ctxmgr::object {
namespace {

struct Message {
  DWORD code;
  std::u16string_view text;
};

constexpr DWORD Code(HRESULT hr) { return static_cast<DWORD>(hr); }

// System error codes (the codes of FACILITY_WIN32 results).
constexpr Message kSystemErrors[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {87, u"The parameter is incorrect."},
    {122, u"The data area passed to a system call is too small."},
    {161, u"The specified path is invalid."},
    {170, u"The requested resource is in use."},
    {234, u"More data is available."},
    {259, u"No more data is available."},
    {1009, u"The configuration registry database is corrupt."},
    {1016, u"An I/O operation initiated by the registry failed unrecoverably."},
    {1018, u"Illegal operation attempted on a registry key that has been marked for deletion."},
};

constexpr Message kResults[] = {
    {Code(E_NOTIMPL), u"Not implemented"},
    {Code(E_NOINTERFACE), u"No such interface supported"},
    {Code(E_POINTER), u"Invalid pointer"},
    {Code(E_ABORT), u"Operation aborted"},
    {Code(E_FAIL), u"Unspecified error"},
    {Code(E_UNEXPECTED), u"Catastrophic failure"},
    {Code(CLASS_E_NOAGGREGATION),
     u"Class does not support aggregation (or class object is remote)"},
    {Code(CLASS_E_CLASSNOTAVAILABLE), u"ClassFactory cannot supply requested class"},
    {Code(REGDB_E_READREGDB), u"Could not read key from registry"},
    {Code(REGDB_E_CLASSNOTREG), u"Class not registered"},
    {Code(CO_E_CLASSSTRING), u"Invalid class string"},
    {Code(CONNECT_E_NOCONNECTION), u"The connection point has no connection for this cookie"},
    {Code(CONNECT_E_ADVISELIMIT), u"The connection point cannot take another connection"},
    {Code(CONNECT_E_CANNOTCONNECT), u"The sink does not support the connection point's interface"},
    {Code(DISP_E_UNKNOWNINTERFACE), u"Unknown interface."},
    {Code(DISP_E_MEMBERNOTFOUND), u"Member not found."},
    {Code(DISP_E_PARAMNOTFOUND), u"Parameter not found."},
    {Code(DISP_E_TYPEMISMATCH), u"Type mismatch."},
    {Code(DISP_E_UNKNOWNNAME), u"Unknown name."},
    {Code(DISP_E_NONAMEDARGS), u"No named arguments."},
    {Code(DISP_E_BADVARTYPE), u"Bad variable type."},
    {Code(DISP_E_EXCEPTION), u"Exception occurred."},
    {Code(DISP_E_OVERFLOW), u"Out of present range."},
    {Code(DISP_E_BADINDEX), u"Invalid index."},
    {Code(DISP_E_BADPARAMCOUNT), u"Invalid number of parameters."},
    {Code(DISP_E_PARAMNOTOPTIONAL), u"Parameter not optional."},
    {Code(TYPE_E_ELEMENTNOTFOUND), u"Element not found."},
};

template <std::size_t N>
std::u16string_view Find(const Message (&table)[N], DWORD code) {
  for (const Message& message : table) {
    if (message.code == code) return message.text;
  }
  return {};
}

}  // namespace

std::u16string_view SystemMessageText(DWORD code) {
  const auto hr = static_cast<HRESULT>(code);
  if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_WIN32) {
    return Find(kSystemErrors, HRESULT_CODE(hr));
  }
  if (code <= 0xFFFF) return Find(kSystemErrors, code);
  return Find(kResults, code);
}

}  // namespace ctxmgr::object
