// What the context commands share: the context manager of the store the tool runs on (embedded:
// the objects live in this process), made after the served classes are registered in a store
// that lacks them, so a fresh store works at first use; and the lookup of one context by ID.
#pragma once

#include <string>

#include "command_line.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {

Outcome OpenManager(ComPtr<DIQXKVOCtxMgr>* manager);

// An empty ID is the manager's manufacturer context.
Outcome FindContext(DIQXKVOCtxMgr* manager, const std::string& id, ComPtr<DIQXKVOCtxDesc>* desc);

// OpenManager, then FindContext: the manager is kept alive beside the description.
Outcome OpenContext(const std::string& id, ComPtr<DIQXKVOCtxMgr>* manager,
                    ComPtr<DIQXKVOCtxDesc>* desc);

// A whole decimal number in the 32-bit range, or E_INVALIDARG naming `what`.
Outcome ParseNumber(const std::string& text, const std::string& what, LONG* number);

}  // namespace ctxmgr::cli
