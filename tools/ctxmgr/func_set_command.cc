// ctxmgr func set ID FUNCTION KEYWORD DATA: writes a datum of a device instance's function.
#include "commands.h"
#include "context_session.h"
#include "platform/object/bstr.h"

namespace ctxmgr::cli {
namespace {

// Stores one datum in a context and prints nothing itself. All three texts are converted before
// OpenContext is called, so an argument that cannot be converted ends the command with nothing
// written. The single write comes last, after every other step has succeeded, and its failure is
// returned with the names the user typed.
Outcome FunctionSet(const Invocation& invocation) {
  std::u16string function, keyword, data;
  if (Outcome c = WideText(invocation.arguments[1], "FUNCTION", &function); !c.ok()) {
    return c;
  }
  if (Outcome c = WideText(invocation.arguments[2], "KEYWORD", &keyword); !c.ok()) {
    return c;
  }
  if (Outcome c = WideText(invocation.arguments[3], "DATA", &data); !c.ok()) return c;
  // Locals are destroyed in reverse order, so the description is released before the manager it
  // was opened with.
  ComPtr<DIQXKVOCtxMgr> manager;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (Outcome found = OpenContext(invocation.arguments[0], &manager, &desc); !found.ok()) {
    return found;
  }
  const object::UniqueBstr function_bstr = object::UniqueBstr::From(function);
  const object::UniqueBstr keyword_bstr = object::UniqueBstr::From(keyword);
  const object::UniqueBstr data_bstr = object::UniqueBstr::From(data);
  if (const HRESULT hr =
          desc->SetFunctionData(function_bstr.get(), keyword_bstr.get(), data_bstr.get());
      FAILED(hr)) {
    return {hr, Concatenate({"cannot set function data ", invocation.arguments[1], " ",
                             invocation.arguments[2], " of ", invocation.arguments[0]})};
  }
  return {};
}

// FunctionSet reads these by position, 0 to 3; swapping two entries here without changing its
// indices would store the wrong text.
constexpr ArgumentSpec kArguments[] = {
    {"ID", "a device instance's context ID"},
    {"FUNCTION", "the function's name"},
    {"KEYWORD", "the datum's name"},
    {"DATA", "the text to store"},
};

}  // namespace

// The empty JSON sample matches FunctionSet, which has no output on success.
const CommandSpec kFuncSetCommand = {
    .name = "func set",
    .summary = "Write a datum of a device instance's function (its key is made when missing).",
    .arguments = kArguments,
    .options = {},
    .json = "",
    .run = &FunctionSet,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
