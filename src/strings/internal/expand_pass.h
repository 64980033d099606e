// One pass of place-holder expansion over a text, independent of where names are looked up.
//
// Grammar, left to right: "$$" is a literal pair, copied as it stands; any other "$" opens a
// place-holder that the next "$" closes, and the text between them is its name (never empty);
// a "$" that is never closed is copied with the rest of the text. Names are case-sensitive.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ctxmgr {

// The value of a place-holder name; empty when the name is not resolved.
using PlaceholderLookup = std::function<std::u16string(std::u16string_view name)>;

struct ExpandPassResult {
  std::u16string text;
  bool substituted = false;  // at least one place-holder was replaced
  bool pending = false;      // one was left unresolved, or a value brought a dollar sign in
  bool too_long = false;     // the output would pass the caller's limit; `text` is then empty
};

// Replaces every place-holder of `text` that `lookup` resolves. An output longer than
// `maxLength` UTF-16 units is not built: the pass stops and reports `too_long`.
ExpandPassResult ExpandPass(std::u16string_view text, const PlaceholderLookup& lookup,
                            std::size_t max_length);

}  // namespace ctxmgr
