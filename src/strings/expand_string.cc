#include "strings/expand_string.h"

#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "strings/internal/built_in_names.h"

namespace ctxmgr {
namespace {

// The collections of one expansion, walked from the first one up its parents. A parent that is
// not a string collection ends the chain; identities are the collections' IUnknown pointers.
class CollectionChain final : public ExpansionChain {
 public:
  explicit CollectionChain(DIQXKVOCtxStrings* first) : first_(first) {}

  const void* Start() override {
    current_ = first_;
    return Identity();
  }

  std::u16string Lookup(std::u16string_view name) override {
    return LookupPlaceholder(name, current_.Get());
  }

  const void* MoveToParent() override {
    ComPtr<IDispatch> parent;
    ComPtr<DIQXKVOCtxStrings> next;
    if (FAILED(current_->get_Parent(parent.GetAddressOf())) || !parent ||
        FAILED(parent.As(&next)) || !next) {
      current_ = nullptr;
      return nullptr;
    }
    current_ = std::move(next);
    return Identity();
  }

 private:
  const void* Identity() const {
    ComPtr<IUnknown> unknown;
    if (FAILED(current_.As(&unknown))) return current_.Get();
    return unknown.Get();  // stays valid: current_ holds the object
  }

  ComPtr<DIQXKVOCtxStrings> first_;
  ComPtr<DIQXKVOCtxStrings> current_;
};

}  // namespace

std::u16string LookupPlaceholder(std::u16string_view name, DIQXKVOCtxStrings* collection) {
  const object::UniqueBstr wanted = object::UniqueBstr::From(name);
  if (wanted.is_null()) return {};
  ComPtr<IDispatch> found;
  if (SUCCEEDED(collection->Find(wanted.get(), 0, found.GetAddressOf())) && found) {
    ComPtr<DIQXKVOCtxString> string;
    object::UniqueBstr value;
    if (FAILED(found.As(&string)) || FAILED(string->get_Value(value.put()))) return {};
    return std::u16string(value.view());
  }
  return LookupBuiltInName(name);
}

Expansion ExpandThroughCollections(std::u16string_view source, DIQXKVOCtxStrings* collection) {
  CollectionChain chain(collection);
  return ExpandAlongChain(source, chain);
}

}  // namespace ctxmgr
