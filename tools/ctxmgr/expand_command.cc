// ctxmgr expand ID TEXT: the text with its place-holders replaced through the context's strings,
// its product class's and its manufacturer's.
#include "commands.h"
#include "context_output.h"
#include "context_session.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// S_FALSE (a place-holder left) prints the text all the same and ends with exit status 3.
Outcome Expand(const Invocation& invocation) {
  std::u16string id, source;
  if (Outcome c = WideText(invocation.arguments[0], "ID", &id); !c.ok()) return c;
  if (Outcome c = WideText(invocation.arguments[1], "TEXT", &source); !c.ok()) return c;
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  const object::UniqueBstr id_bstr = object::UniqueBstr::From(id);
  const object::UniqueBstr source_bstr = object::UniqueBstr::From(source);
  object::UniqueBstr target;
  const HRESULT hr = manager->ExpandString(id_bstr.get(), source_bstr.get(), target.put());
  if (FAILED(hr)) {
    return {hr, Concatenate({"cannot expand the text for ", invocation.arguments[0]})};
  }
  PrintText("text", text::Utf16ToUtf8(target.view()), invocation.Json());
  if (hr == S_FALSE) return {S_FALSE, "a place-holder was left unexpanded"};
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID", "the context ID; \"\" for the manufacturer context"},
    {"TEXT", "the text, with place-holders such as $ImagesDir$"},
};

}  // namespace

const CommandSpec kExpandCommand = {
    .name = "expand",
    .summary =
        "Expand the place-holders of TEXT with a context's strings; exit status 3 "
        "(S_FALSE) when one is left, the text being printed all the same.",
    .arguments = kArguments,
    .options = {},
    .json = R"(  {"text": "/home/user/Pictures/scan.png"})",
    .run = &Expand,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
