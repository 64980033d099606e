/*
 * Looks up texts and names for result codes in constant tables and builds the error line from
 * them. A failure of FACILITY_WIN32 is reduced to its low 16 bits and searched among the system
 * errors, while other results are searched by their full value. The text lookup and the name
 * lookup choose tables by different rules, so a code may have a text but no name. The returned
 * views point at string literals and stay valid for the life of the program.
 */
#include "platform/object/message_table.h"

#include <cstdio>

#include "platform/base/hresult.h"

namespace ctxmgr::object {
namespace {

// One table row. `code` holds either a plain system error number or the full bits of a result,
// depending on the table, so a search must use the form that its table stores.
struct Message {
  DWORD code;
  std::string_view name;
  std::u16string_view text;
};

// HRESULT is signed and failures are negative; the tables and Find compare the same bits as
// unsigned values.
constexpr DWORD Code(HRESULT hr) { return static_cast<DWORD>(hr); }

// System error codes (the codes of FACILITY_WIN32 results).
constexpr Message kSystemErrors[] = {
    {0, "ERROR_SUCCESS", u"The operation completed successfully."},
    {1, "ERROR_INVALID_FUNCTION", u"Incorrect function."},
    {2, "ERROR_FILE_NOT_FOUND", u"The system cannot find the file specified."},
    {3, "ERROR_PATH_NOT_FOUND", u"The system cannot find the path specified."},
    {5, "ERROR_ACCESS_DENIED", u"Access is denied."},
    {6, "ERROR_INVALID_HANDLE", u"The handle is invalid."},
    {8, "ERROR_NOT_ENOUGH_MEMORY",
     u"Not enough memory resources are available to process this command."},
    {14, "ERROR_OUTOFMEMORY",
     u"Not enough memory resources are available to complete this operation."},
    {87, "ERROR_INVALID_PARAMETER", u"The parameter is incorrect."},
    {122, "ERROR_INSUFFICIENT_BUFFER", u"The data area passed to a system call is too small."},
    {161, "ERROR_BAD_PATHNAME", u"The specified path is invalid."},
    {170, "ERROR_BUSY", u"The requested resource is in use."},
    {234, "ERROR_MORE_DATA", u"More data is available."},
    {259, "ERROR_NO_MORE_ITEMS", u"No more data is available."},
    {998, "ERROR_NOACCESS", u"Invalid access to memory location."},
    {1009, "ERROR_BADDB", u"The configuration registry database is corrupt."},
    {1016, "ERROR_REGISTRY_IO_FAILED",
     u"An I/O operation initiated by the registry failed unrecoverably."},
    {1018, "ERROR_KEY_DELETED",
     u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1021, "ERROR_CHILD_MUST_BE_VOLATILE",
     u"Cannot create a stable subkey under a volatile parent key."},
};

// The empty texts of S_OK and S_FALSE are not reached through SystemMessageText, which takes 0 and
// 1 as system error numbers. These two rows serve ResultName.
constexpr Message kResults[] = {
    {Code(S_OK), "S_OK", u""},
    {Code(S_FALSE), "S_FALSE", u""},
    {Code(E_NOTIMPL), "E_NOTIMPL", u"Not implemented"},
    {Code(E_NOINTERFACE), "E_NOINTERFACE", u"No such interface supported"},
    {Code(E_POINTER), "E_POINTER", u"Invalid pointer"},
    {Code(E_ABORT), "E_ABORT", u"Operation aborted"},
    {Code(E_FAIL), "E_FAIL", u"Unspecified error"},
    {Code(E_UNEXPECTED), "E_UNEXPECTED", u"Catastrophic failure"},
    {Code(CLASS_E_NOAGGREGATION), "CLASS_E_NOAGGREGATION",
     u"Class does not support aggregation (or class object is remote)"},
    {Code(CLASS_E_CLASSNOTAVAILABLE), "CLASS_E_CLASSNOTAVAILABLE",
     u"ClassFactory cannot supply requested class"},
    {Code(REGDB_E_READREGDB), "REGDB_E_READREGDB", u"Could not read key from registry"},
    {Code(REGDB_E_CLASSNOTREG), "REGDB_E_CLASSNOTREG", u"Class not registered"},
    {Code(CO_E_CLASSSTRING), "CO_E_CLASSSTRING", u"Invalid class string"},
    {Code(CONNECT_E_NOCONNECTION), "CONNECT_E_NOCONNECTION",
     u"The connection point has no connection for this cookie"},
    {Code(CONNECT_E_ADVISELIMIT), "CONNECT_E_ADVISELIMIT",
     u"The connection point cannot take another connection"},
    {Code(CONNECT_E_CANNOTCONNECT), "CONNECT_E_CANNOTCONNECT",
     u"The sink does not support the connection point's interface"},
    {Code(DISP_E_UNKNOWNINTERFACE), "DISP_E_UNKNOWNINTERFACE", u"Unknown interface."},
    {Code(DISP_E_MEMBERNOTFOUND), "DISP_E_MEMBERNOTFOUND", u"Member not found."},
    {Code(DISP_E_PARAMNOTFOUND), "DISP_E_PARAMNOTFOUND", u"Parameter not found."},
    {Code(DISP_E_TYPEMISMATCH), "DISP_E_TYPEMISMATCH", u"Type mismatch."},
    {Code(DISP_E_UNKNOWNNAME), "DISP_E_UNKNOWNNAME", u"Unknown name."},
    {Code(DISP_E_NONAMEDARGS), "DISP_E_NONAMEDARGS", u"No named arguments."},
    {Code(DISP_E_BADVARTYPE), "DISP_E_BADVARTYPE", u"Bad variable type."},
    {Code(DISP_E_EXCEPTION), "DISP_E_EXCEPTION", u"Exception occurred."},
    {Code(DISP_E_OVERFLOW), "DISP_E_OVERFLOW", u"Out of present range."},
    {Code(DISP_E_BADINDEX), "DISP_E_BADINDEX", u"Invalid index."},
    {Code(DISP_E_BADPARAMCOUNT), "DISP_E_BADPARAMCOUNT", u"Invalid number of parameters."},
    {Code(DISP_E_PARAMNOTOPTIONAL), "DISP_E_PARAMNOTOPTIONAL", u"Parameter not optional."},
    {Code(TYPE_E_ELEMENTNOTFOUND), "TYPE_E_ELEMENTNOTFOUND", u"Element not found."},
};

// FACILITY_WIN32 results that carry a name of their own; their text is their system error's.
constexpr Message kWin32ResultNames[] = {
    {Code(E_ACCESSDENIED), "E_ACCESSDENIED", u""},
    {Code(E_HANDLE), "E_HANDLE", u""},
    {Code(E_OUTOFMEMORY), "E_OUTOFMEMORY", u""},
    {Code(E_INVALIDARG), "E_INVALIDARG", u""},
};

// A linear search that returns the first row with `code`, or null when there is none. The table's
// length is deduced, so tables of different sizes share it, and the pointer refers to a row of the
// table itself, not to a copy.
template <std::size_t N>
const Message* Find(const Message (&table)[N], DWORD code) {
  for (const Message& message : table) {
    if (message.code == code) return &message;
  }
  return nullptr;
}

// Both tests are needed: a success code may carry the same facility, and a failure of another
// facility may have the same low 16 bits as a system error without meaning it.
bool IsWin32Failure(HRESULT hr) { return FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_WIN32; }

}  // namespace

// Accepts both forms of a system error: 0x80070057 is a FACILITY_WIN32 failure whose low bits are
// 0x57, so it finds the row for 87, just as a plain 87 does through the second branch. Larger
// values that are not such failures are looked up as results.
std::u16string_view SystemMessageText(DWORD code) {
  const auto hr = static_cast<HRESULT>(code);
  const Message* found = nullptr;
  if (IsWin32Failure(hr)) {
    found = Find(kSystemErrors, HRESULT_CODE(hr));
  } else if (code <= 0xFFFF) {
    found = Find(kSystemErrors, code);
  } else {
    found = Find(kResults, code);
  }
  return found != nullptr ? found->text : std::u16string_view();
}

// Names are sought by full value first. The order matters for 0x80070005: kWin32ResultNames gives
// E_ACCESSDENIED before the system errors could give ERROR_ACCESS_DENIED. Unlike
// SystemMessageText, a plain 2 gets no name here, because as an HRESULT it is a success code.
std::string_view ResultName(HRESULT result) {
  const Message* found = Find(kResults, Code(result));
  if (found == nullptr) found = Find(kWin32ResultNames, Code(result));
  if (found == nullptr && IsWin32Failure(result)) found = Find(kSystemErrors, HRESULT_CODE(result));
  return found != nullptr ? found->name : std::string_view();
}

std::string ErrorLine(HRESULT result, std::string_view what) {
  char code[16];
  // The cast gives %X the unsigned argument it expects. Two characters of prefix, eight digits and
  // the NUL take 11 of the 16 bytes.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
  std::string line = "error: ";
  line += code;
  // The space belongs to the name, so a code without one leaves no gap before the colon.
  if (const std::string_view name = ResultName(result); !name.empty()) {
    line += ' ';
    line += name;
  }
  if (!what.empty()) {
    line += ": ";
    line += what;
  }
  return line;
}

}  // namespace ctxmgr::object
