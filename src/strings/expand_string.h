// Expansion through the objects: place-holders of a text resolved by a string collection, its
// built-in names and the chain of its parent collections (expand_chain.h has the pass rules).
#pragma once

#include <string>
#include <string_view>

#include "resources/ctxmgr_interfaces.h"
#include "strings/expand_chain.h"

namespace ctxmgr {

// The value of place-holder `name` in `collection`: the first string of that name whatever its
// ID (a failed read gives an empty value, and built-in names are then not consulted), else the
// built-in name's path. Empty means not resolved.
std::u16string LookupPlaceholder(std::u16string_view name, DIQXKVOCtxStrings* collection);

// Expands `source` along the chain that starts at `collection`.
Expansion ExpandThroughCollections(std::u16string_view source, DIQXKVOCtxStrings* collection);

}  // namespace ctxmgr
