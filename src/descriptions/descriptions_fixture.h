// Descriptions and collections for the tests of this folder, made the way the system makes them,
// and short reads of their properties.
#pragma once

#include <string>
#include <string_view>

#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"
#include "strings/registry_fixture.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {

// A new description (from its class factory's creation) with its ContextID set to `id`.
ComPtr<DIQXKVOCtxDesc> NewDescription(std::u16string_view id);
ComPtr<DIQXKVOCtxDescs> NewDescriptions();

std::u16string IdOf(DIQXKVOCtxDesc* desc);
// Item number `index` (from 1) as a description.
ComPtr<DIQXKVOCtxDesc> DescriptionAt(DIQXKVOCtxDescs* collection, LONG index);
LONG CountOf(DIQXKVOCtxDescs* collection);
// The IDs of the entries, in list order ("?" for an entry that is not a description or whose ID
// cannot be read).
std::u16string IdsOf(DIQXKVOCtxDescs* collection);
ComPtr<DIQXKVOCtxDesc> AsDescription(IDispatch* object);

// An object that answers IDispatch but is not a description.
ComPtr<IDispatch> NewForeignObject();

}  // namespace ctxmgr
