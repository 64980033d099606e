// ctxmgr func get ID FUNCTION KEYWORD: a datum of a device instance's function.
#include "commands.h"
#include "context_output.h"
#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// Reads one datum from a context and prints it as text or JSON. The function name and the keyword
// are converted first, so text that cannot be converted ends the command before a manager is
// opened; the ID goes to OpenContext as it was typed. Each step returns its own failure at once,
// and nothing is printed unless the read succeeds.
Outcome FunctionGet(const Invocation& invocation) {
  std::u16string function, keyword;
  if (Outcome c = WideText(invocation.arguments[1], "FUNCTION", &function); !c.ok()) {
    return c;
  }
  if (Outcome c = WideText(invocation.arguments[2], "KEYWORD", &keyword); !c.ok()) {
    return c;
  }
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(invocation.arguments[0], &manager, &desc); !found.ok()) {
    return found;
  }
  const object::UniqueBstr function_bstr = object::UniqueBstr::From(function);
  const object::UniqueBstr keyword_bstr = object::UniqueBstr::From(keyword);
  object::UniqueBstr data;
  // FAILED is true for negative results only, so a success code such as S_FALSE goes on to the
  // printing.
  if (const HRESULT hr = desc->GetFunctionData(function_bstr.get(), keyword_bstr.get(), data.put());
      FAILED(hr)) {
    return {hr, Concatenate({"no function data ", invocation.arguments[1], " ",
                             invocation.arguments[2], " of ", invocation.arguments[0]})};
  }
  PrintText("data", text::Utf16ToUtf8(data.view()), invocation.Json());
  return {};
}

// The order must match the indices FunctionGet reads: 0 is ID, 1 is FUNCTION, 2 is KEYWORD.
constexpr ArgumentSpec kArguments[] = {
    {"ID", "a device instance's context ID"},
    {"FUNCTION", "the function's name, e.g. Scan or 1284.4"},
    {"KEYWORD", "the datum's name"},
};

}  // namespace

const CommandSpec kFuncGetCommand = {
    .name = "func get",
    .summary = "Print a datum of a device instance's function.",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"data": "600"})",
    .run = &FunctionGet,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
