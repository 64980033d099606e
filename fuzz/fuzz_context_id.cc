// Context IDs come from callers of every interface: parsing and composing any text must stay
// within its bounds, and whatever parses must compose back to a prefix of what was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "context/context_id.h"
#include "fuzz_expect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ctxmgr::fuzzing::Expect;
  using ctxmgr::object::UniqueBstr;
  if (size < 1) return 0;
  const auto kind = static_cast<ctxmgr::QXKVO_RegPathEnum>(static_cast<std::int8_t>(data[0]) % 7);
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  UniqueBstr id = UniqueBstr::From(text);
  UniqueBstr mfg, product_class, instance, composed, path;
  ctxmgr::LONG count = -1;
  const ctxmgr::HRESULT parsed =
      ctxmgr::ParseContextID(id.get(), mfg.put(), product_class.put(), instance.put(), &count);
  Expect(count >= 0 && count <= 3, "a context ID has at most three parts");
  if (ctxmgr::SUCCEEDED(parsed) && count > 0) {
    Expect(ctxmgr::SUCCEEDED(ctxmgr::ComposeContextID(mfg.get(), product_class.get(),
                                                      instance.get(), composed.put())),
           "parsed parts compose");
    Expect(text.compare(0, composed.size(), composed.view()) == 0,
           "the composed ID is a prefix of the text");
  }
  const ctxmgr::HRESULT composed_path =
      ctxmgr::ComposeRegistryPath(id.get(), kind, data[0] & 0x80, id.get(), path.put());
  Expect(ctxmgr::SUCCEEDED(composed_path) || path.is_null(), "a refused path writes nothing");
  return 0;
}
