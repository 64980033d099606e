/*
 * Rewrites one working text in place, collection by collection, and restarts from the bottom while
 * another pass may help.
 */
#include "strings/expand_chain.h"

#include <algorithm>
#include <vector>

#include "strings/internal/expand_pass.h"

namespace ctxmgr {

Expansion ExpandAlongChain(std::u16string_view source, ExpansionChain& chain,
                           std::size_t max_length) {
  Expansion expansion;
  std::u16string work(source);
  bool any_substituted = false;
  bool pending = false;
  const PlaceholderLookup lookup = [&chain](std::u16string_view name) {
    return chain.Lookup(name);
  };
  std::vector<const void*> visited;
  for (;;) {
    visited.assign(1, chain.Start());
    for (;;) {
      ExpandPassResult pass = ExpandPass(work, lookup, max_length);
      // The unfinished pass is counted too, as passes is raised only after a complete walk.
      if (pass.too_long) return {ExpansionOutcome::kTooLong, {}, expansion.passes + 1};
      // Never reset between passes: "$Nothing$" alone stops after one, but "$Y$/$Nothing$" runs
      // all five.
      any_substituted = any_substituted || pass.substituted;
      // Overwritten at each step, so the last collection of the walk decides.
      pending = pass.pending;
      work = std::move(pass.text);
      const void* parent = chain.MoveToParent();
      if (parent == nullptr || std::find(visited.begin(), visited.end(), parent) != visited.end()) {
        break;
      }
      visited.push_back(parent);
    }
    ++expansion.passes;
    if (expansion.passes == kMaxExpandPasses || !any_substituted || !pending) break;
  }
  expansion.outcome = pending ? ExpansionOutcome::kPending : ExpansionOutcome::kComplete;
  expansion.text = std::move(work);
  return expansion;
}

}  // namespace ctxmgr
