// Expansion of a text along a chain of string collections (device instance → product class →
// manufacturer), pass after pass, independent of the objects that make up the chain.
//
// One pass walks the whole chain: each collection expands what the ones below it left. Passes
// repeat while some pass has substituted something and the top of the chain leaves something
// pending, five passes at most. Two bounds keep any chain and any strings finite:
//  - a collection met a second time in one walk (a chain whose parents loop back) ends the walk,
//    as if it were the top of the chain;
//  - the text may not grow beyond kMaxExpandedLength UTF-16 units (a value holding copies of its
//    own place-holder would otherwise multiply the text at every pass).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ctxmgr {

inline constexpr int kMaxExpandPasses = 5;
// The longest path the platform can name, and far beyond any text the suite writes.
inline constexpr std::size_t kMaxExpandedLength = 32767;

class ExpansionChain {
 public:
  virtual ~ExpansionChain() = default;
  // Goes to the first collection of the chain and returns its identity (never null).
  virtual const void* Start() = 0;
  // The value of `name` in the current collection; empty when it does not resolve it.
  virtual std::u16string Lookup(std::u16string_view name) = 0;
  // Goes to the parent of the current collection and returns its identity; null at the top.
  virtual const void* MoveToParent() = 0;
};

enum class ExpansionOutcome {
  kComplete,  // nothing left pending
  kPending,   // place-holders remain that nothing resolved
  kTooLong,   // the text would have passed kMaxExpandedLength; no text
};

struct Expansion {
  ExpansionOutcome outcome = ExpansionOutcome::kComplete;
  std::u16string text;
  int passes = 0;
};

Expansion ExpandAlongChain(std::u16string_view source, ExpansionChain& chain,
                           std::size_t max_length = kMaxExpandedLength);

}  // namespace ctxmgr
