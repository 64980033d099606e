/*
 * Checks the collection of context descriptions through its COM interface: finding, loading,
 * deleting, numbering and filtering. The tests build small collections from IDs such as "#A#B" and
 * compare IDs, counts or object pointers, with registry values set up first where a result depends
 * on them. Two kinds of entry get special attention, stale descriptions and objects that are not
 * descriptions, since they change how a search runs. A randomized test then compares lookups with
 * a plain walk written against the interface, so that a lookup answered from an index cannot drift
 * from the list.
 */
#include "descriptions/ctx_descs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "descriptions/descriptions_fixture.h"
#include "platform/object/com_object.h"
#include "platform/text/ascii_case.h"

namespace ctxmgr {
namespace {

class CtxDescsTest : public RegistryTest {
 protected:
  // Loads each ID in turn, as the manager does.
  ComPtr<DIQXKVOCtxDescs> Loaded(std::initializer_list<const char16_t*> ids) {
    ComPtr<DIQXKVOCtxDescs> collection = NewDescriptions();
    for (const char16_t* id : ids) {
      // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. An ID
      // given twice would fail here, as a listed ID is refused.
      EXPECT_EQ(collection->LoadFromRegistry(Bstr(id).get(), nullptr), S_OK);
    }
    return collection;
  }
};

// The result owns a reference. In calls such as Add(Dispatch(x).Get()) the temporary lives until
// the full expression ends, so the raw pointer is valid throughout the call.
ComPtr<IDispatch> Dispatch(const ComPtr<DIQXKVOCtxDesc>& desc) {
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(desc.As(&dispatch), S_OK);
  return dispatch;
}

// Sets the flag through the status interface of the same object. 1 makes the description stale and
// 0 makes it usable again, which the randomized test relies on.
void MakeStale(DIQXKVOCtxDesc* desc, LONG stale) {
  ComPtr<IQXKVOObjStatus> status;
  ASSERT_EQ(ComPtr<DIQXKVOCtxDesc>(desc).As(&status), S_OK);
  ASSERT_EQ(status->SetStale(stale), S_OK);
}

TEST_F(CtxDescsTest, FindIgnoresCaseAndPassesOverStaleDescriptions) {
  const ComPtr<DIQXKVOCtxDescs> collection = NewDescriptions();
  const ComPtr<DIQXKVOCtxDesc> stale = NewDescription(u"#A#B");
  const ComPtr<DIQXKVOCtxDesc> fresh = NewDescription(u"#A#B");
  MakeStale(stale.Get(), 1);
  // The stale description goes in first, so a search that took the first equal ID without looking
  // at staleness would return the wrong object.
  ASSERT_EQ(collection->Add(Dispatch(stale).Get()), S_OK);
  ASSERT_EQ(collection->Add(Dispatch(fresh).Get()), S_OK);
  ComPtr<IDispatch> found;
  ASSERT_EQ(collection->Find(Bstr(u"#a#b").get(), found.GetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), Dispatch(fresh).Get());
  EXPECT_EQ(collection->Find(Bstr(u"#A#B").get(), nullptr), S_OK);
  EXPECT_EQ(collection->Find(Bstr(u"#A#B#C").get(), nullptr), E_FAIL);
  EXPECT_EQ(collection->Find(nullptr, nullptr), E_FAIL);
  // Only ASCII letters fold.
  const ComPtr<DIQXKVOCtxDesc> accented = NewDescription(u"#\u00C9");
  ASSERT_EQ(collection->Add(Dispatch(accented).Get()), S_OK);
  EXPECT_EQ(collection->Find(Bstr(u"#\u00E9").get(), nullptr), E_FAIL);
  EXPECT_EQ(collection->Find(Bstr(u"#\u00C9").get(), nullptr), S_OK);
}

TEST_F(CtxDescsTest, LoadFromRegistryRefusesAListedIdAndHandsOutTheListedOne) {
  const ComPtr<DIQXKVOCtxDescs> collection = Loaded({u"#A", u"#A#B"});
  ComPtr<IDispatch> listed;
  // The call fails, yet the output is filled with the entry already listed. It shows the ID as
  // first loaded, "#A#B", and not the "#a#B" asked for.
  EXPECT_EQ(collection->LoadFromRegistry(Bstr(u"#a#B").get(), listed.GetAddressOf()), E_FAIL);
  EXPECT_EQ(IdOf(AsDescription(listed.Get()).Get()), u"#A#B");
  EXPECT_EQ(IdsOf(collection.Get()), u"#A #A#B");
  ComPtr<IDispatch> added;
  ASSERT_EQ(collection->LoadFromRegistry(Bstr(u"#A#B#C").get(), added.GetAddressOf()), S_OK);
  EXPECT_EQ(IdOf(AsDescription(added.Get()).Get()), u"#A#B#C");
  EXPECT_EQ(IdsOf(collection.Get()), u"#A #A#B #A#B#C");
  IDispatch* manager = nullptr;
  EXPECT_EQ(AsDescription(added.Get())->get_ContextManager(&manager), E_FAIL);  // none here
}

TEST_F(CtxDescsTest, DeleteRemovesOnlyTheFirstOfTwoEqualEntries) {
  // Gives the context a registry key, which the first Delete needs in order to succeed.
  SetText(kHklm, u"Software\\A\\Photoweave\\B", u"InstallIndex", u"1");
  const ComPtr<DIQXKVOCtxDescs> collection = NewDescriptions();
  const ComPtr<DIQXKVOCtxDesc> first = NewDescription(u"#A#B");
  const ComPtr<DIQXKVOCtxDesc> second = NewDescription(u"#A#B");
  collection->Add(Dispatch(first).Get());
  collection->Add(Dispatch(second).Get());
  EXPECT_EQ(collection->Delete(Bstr(u"#a#b").get()), S_OK);
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\A\\Photoweave\\B"));
  ASSERT_EQ(CountOf(collection.Get()), 1);
  // Both entries have the same ID, so only the pointer can show which of them is left.
  EXPECT_EQ(DescriptionAt(collection.Get(), 1).Get(), second.Get());
  // The key is gone: the second description's Delete fails, and it stays listed, stale.
  EXPECT_EQ(collection->Delete(Bstr(u"#A#B").get()), E_FAIL);
  EXPECT_EQ(CountOf(collection.Get()), 1);
  // IdOf gives "?" when the ID cannot be read, which is how a stale description shows itself here.
  EXPECT_EQ(IdOf(second.Get()), u"?");
  EXPECT_EQ(collection->Delete(Bstr(u"#A#B").get()), E_FAIL);  // a stale entry never matches
}

TEST_F(CtxDescsTest, NextInstallIndexIsOneMoreThanTheProductClasses) {
  const char16_t kKey[] = u"Software\\A\\Photoweave\\B";
  struct Case {
    const char16_t* stored;  // null: no value
    LONG expected;
  };
  // A stored 4 gives 5. A missing value, an empty text, 0 and -7 all give 1, so a negative number
  // counts as 0 and does not lead to -6.
  for (const Case& c :
       {Case{u"4", 5}, Case{nullptr, 1}, Case{u"-7", 1}, Case{u"0", 1}, Case{u"", 1}}) {
    // The cases share one registry value, so the "4" of the first case must be removed for the
    // case without a value.
    if (c.stored == nullptr) {
      DeleteValue(kHklm, kKey, u"InstallIndex");
    } else {
      SetText(kHklm, kKey, u"InstallIndex", c.stored);
    }
    const ComPtr<DIQXKVOCtxDescs> collection = Loaded({u"#A", u"#A#B"});
    LONG next = -1;
    // The instance "#A#B#C" is not listed itself; its product class "#A#B" is what supplies the
    // number.
    EXPECT_EQ(collection->GetNextInstallIndex(Bstr(u"#A#B#C").get(), &next), S_OK);
    EXPECT_EQ(next, c.expected);
  }
  const ComPtr<DIQXKVOCtxDescs> without = Loaded({u"#A"});
  LONG next = -1;
  // With no product class listed, numbering starts at 1.
  EXPECT_EQ(without->GetNextInstallIndex(Bstr(u"#a#b").get(), &next), S_OK);
  EXPECT_EQ(next, 1);
  // Set back to -1 so that the next check can tell an untouched output from a written one. An ID
  // without a product class, or one that is malformed, returns S_OK and writes nothing.
  next = -1;
  EXPECT_EQ(without->GetNextInstallIndex(Bstr(u"#A").get(), &next), S_OK);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(without->GetNextInstallIndex(Bstr(u"no id").get(), &next), S_OK);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(without->GetNextInstallIndex(Bstr(u"#A#B").get(), nullptr), E_POINTER);
}

// Gives the filtered list as its IDs in order. An empty list gives an empty text, while "(none)"
// means that the result was not a collection at all.
std::u16string Filtered(DIQXKVOCtxDescs* collection, const char16_t* id, LONG filter) {
  ComPtr<IDispatch> list;
  EXPECT_EQ(collection->CreateFilteredList(Bstr(id).get(), filter, list.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDescs> descs;
  EXPECT_EQ(list.As(&descs), S_OK);
  return descs ? IdsOf(descs.Get()) : u"(none)";
}

TEST_F(CtxDescsTest, FilteredListsShareTheDescriptions) {
  const ComPtr<DIQXKVOCtxDescs> collection =
      Loaded({u"#A", u"#A#B", u"#A#B#C", u"#X#B#D", u"#A#D#E", u"#A#D"});
  // Filter 2 picks the instances of the product class named in the ID, whatever their first part:
  // "#X#B#D" belongs, and the class entry "#A#B" does not.
  EXPECT_EQ(Filtered(collection.Get(), u"#A#B", 2), u"#A#B#C #X#B#D");
  // Only the middle part counts, with ASCII case ignored, so "#Q#b#Z" gives the same list although
  // neither Q nor Z is listed.
  EXPECT_EQ(Filtered(collection.Get(), u"#Q#b#Z", 2), u"#A#B#C #X#B#D");
  // "#A" names no product class, so nothing matches.
  EXPECT_EQ(Filtered(collection.Get(), u"#A", 2), u"");
  // Filter 1 picks the product classes and filter 3 the instances, both without an ID and in list
  // order. The values 0 and 4 give an empty list and still S_OK.
  EXPECT_EQ(Filtered(collection.Get(), nullptr, 1), u"#A#B #A#D");
  EXPECT_EQ(Filtered(collection.Get(), nullptr, 3), u"#A#B#C #X#B#D #A#D#E");
  EXPECT_EQ(Filtered(collection.Get(), nullptr, 0), u"");
  EXPECT_EQ(Filtered(collection.Get(), nullptr, 4), u"");

  ComPtr<IDispatch> list_dispatch;
  ASSERT_EQ(collection->CreateFilteredList(nullptr, 3, list_dispatch.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDescs> list;
  ASSERT_EQ(list_dispatch.As(&list), S_OK);
  // "#A#B#C" is item 1 of the list and item 3 of the collection, and both must be the same object,
  // not a copy.
  EXPECT_EQ(DescriptionAt(list.Get(), 1).Get(), DescriptionAt(collection.Get(), 3).Get());
  // Stale through the list, stale in the collection: its index notices.
  ASSERT_EQ(collection->Find(Bstr(u"#A#B#C").get(), nullptr), S_OK);
  MakeStale(DescriptionAt(list.Get(), 1).Get(), 1);
  EXPECT_EQ(collection->Find(Bstr(u"#A#B#C").get(), nullptr), E_FAIL);
  EXPECT_EQ(list->Find(Bstr(u"#A#B#C").get(), nullptr), E_FAIL);
}

TEST_F(CtxDescsTest, AnObjectThatIsNotADescriptionEndsTheSearchesButNotDelete) {
  SetText(kHklm, u"Software\\A\\Photoweave\\B", u"InstallIndex", u"4");
  const ComPtr<DIQXKVOCtxDescs> collection = NewDescriptions();
  // The foreign object is the first entry, so both descriptions lie behind it.
  ASSERT_EQ(collection->Add(NewForeignObject().Get()), S_OK);
  collection->Add(Dispatch(NewDescription(u"#A#B")).Get());
  collection->Add(Dispatch(NewDescription(u"#A#B#C")).Get());
  EXPECT_EQ(collection->Find(Bstr(u"#A#B").get(), nullptr), E_FAIL);
  LONG next = -1;
  EXPECT_EQ(collection->GetNextInstallIndex(Bstr(u"#A#B#C").get(), &next), S_OK);
  // The search ends before it reaches "#A#B", so its stored 4 is not seen and the answer is 1
  // instead of 5.
  EXPECT_EQ(next, 1);
  EXPECT_EQ(Filtered(collection.Get(), nullptr, 3), u"");
  // Delete's walk passes over it: entries without a readable ID never match.
  EXPECT_EQ(collection->Delete(Bstr(u"#A#B").get()), S_OK);
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\A\\Photoweave\\B"));
  EXPECT_EQ(CountOf(collection.Get()), 2);
  // The walk ends at the foreign entry; IDs before it are found, a second load is refused only
  // for those.
  const ComPtr<DIQXKVOCtxDescs> middle = Loaded({u"#A", u"#A#B"});
  middle->Add(NewForeignObject().Get());
  EXPECT_EQ(middle->Find(Bstr(u"#A#B").get(), nullptr), S_OK);
  // "#A#X" is appended behind the foreign object, where Find does not reach it. The second load
  // therefore does not see it as listed and appends it again.
  EXPECT_EQ(middle->LoadFromRegistry(Bstr(u"#A#X").get(), nullptr), S_OK);
  EXPECT_EQ(middle->Find(Bstr(u"#A#X").get(), nullptr), E_FAIL);
  EXPECT_EQ(middle->LoadFromRegistry(Bstr(u"#A#X").get(), nullptr), S_OK);  // listed twice
  // Two loaded IDs, one foreign object and "#A#X" twice make 5.
  EXPECT_EQ(CountOf(middle.Get()), 5);
  EXPECT_EQ(middle->Add(nullptr), E_FAIL);
}

// The walk of the collection as its contract states it, done through the interface only. Find's
// walk ends at an entry that is not a description; Delete's passes over it.
std::optional<LONG> ReferenceFind(DIQXKVOCtxDescs* collection, const std::u16string& id,
                                  bool foreign_ends_walk = true) {
  // Item numbers start at 1, and the result is such a number, not an offset from 0.
  for (LONG index = 1; index <= CountOf(collection); ++index) {
    object::UniqueVariant item;
    if (FAILED(collection->get_Item(index, item.put())) || item.type() != VT_DISPATCH) {
      if (foreign_ends_walk) return std::nullopt;
      continue;
    }
    const ComPtr<DIQXKVOCtxDesc> desc = AsDescription(item.get()->pdispVal);
    if (!desc) {
      if (foreign_ends_walk) return std::nullopt;
      continue;
    }
    object::UniqueBstr entry_id;
    // A stale description does not give its ID. It is passed over in both modes and, unlike a
    // foreign entry, does not end the walk.
    if (FAILED(desc->get_ContextID(entry_id.put()))) continue;
    if (text::EqualsIgnoringAsciiCase(entry_id.view(), id)) return index;
  }
  return std::nullopt;
}

// Finds after random changes of IDs, staleness, foreign entries, deletions and loads give what
// the plain walk gives, entry for entry.
TEST_F(CtxDescsTest, LookupsAgreeWithThePlainWalkThroughRandomChanges) {
  // Some IDs differ in letter case from their relatives, and the list is short, so that equal IDs
  // meet often and the first match matters.
  const std::vector<std::u16string> ids = {u"#A",     u"#a#B",   u"#A#b#C", u"#A#B#D",
                                           u"#X#B#D", u"#A#D#E", u"#A#D"};
  // A fixed seed repeats the same steps in each run, so the step number in a failure message can
  // be reproduced.
  std::mt19937 random(20240611);
  // Gives a number from 0 to n - 1. n must be above 0, which is why the callers check for empty
  // lists first.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const ComPtr<DIQXKVOCtxDescs> collection = NewDescriptions();
  // Holds the same description objects as the first collection, so a change made through one must
  // be noticed by lookups in the other.
  const ComPtr<DIQXKVOCtxDescs> other = NewDescriptions();
  std::vector<ComPtr<DIQXKVOCtxDesc>> made;
  for (int step = 0; step < 600; ++step) {
    const std::u16string& id = ids[pick(ids.size())];
    switch (pick(8)) {
      case 0:
      case 1:
        // The result is not checked: the load is refused when the ID can already be found, and
        // either outcome is a fair step.
        collection->LoadFromRegistry(Bstr(id).get(), nullptr);
        break;
      case 2: {
        made.push_back(NewDescription(id));
        collection->Add(Dispatch(made.back()).Get());
        other->Add(Dispatch(made.back()).Get());
        break;
      }
      case 3:
        // Changes the ID on the object itself, without any call to the collections that hold it.
        if (!made.empty()) made[pick(made.size())]->put_ContextID(Bstr(id).get());
        break;
      case 4:
        if (!made.empty()) MakeStale(made[pick(made.size())].Get(), static_cast<LONG>(pick(2)));
        break;
      case 5:
        // Happens in about one step of 80, some 7 or 8 times in 600. It is kept rare because Find
        // reaches nothing behind the first foreign entry, and no step takes such an entry out
        // again.
        if (pick(10) == 0) collection->Add(NewForeignObject().Get());
        break;
      case 6: {
        // No context has a key here, so a found description's Delete fails and leaves it
        // stale; the one found must be the one the walk names.
        const std::optional<LONG> expected = ReferenceFind(collection.Get(), id, false);
        // Taken before the Delete, since the description can no longer be found by its ID once it
        // is stale.
        const ComPtr<DIQXKVOCtxDesc> target =
            expected ? DescriptionAt(collection.Get(), *expected) : nullptr;
        EXPECT_EQ(collection->Delete(Bstr(id).get()), E_FAIL);
        if (target) {
          EXPECT_EQ(IdOf(target.Get()), u"?") << "step " << step;
        }
        break;
      }
      default: {
        const LONG count = CountOf(collection.Get());
        if (count > 0) {
          // Reaches loaded descriptions too, which are not in `made`. A foreign entry gives null
          // and is left alone.
          const ComPtr<DIQXKVOCtxDesc> desc =
              DescriptionAt(collection.Get(), static_cast<LONG>(pick(count)) + 1);
          if (desc) desc->put_ContextID(Bstr(id).get());
        }
      }
    }
    // Every ID is looked up after every step, so a wrong answer shows up at the step that caused
    // it.
    for (const std::u16string& wanted : ids) {
      ComPtr<IDispatch> found;
      const HRESULT hr = collection->Find(Bstr(wanted).get(), found.GetAddressOf());
      const std::optional<LONG> expected = ReferenceFind(collection.Get(), wanted);
      ASSERT_EQ(hr == S_OK, expected.has_value()) << "step " << step;
      if (expected) {
        object::UniqueVariant item;
        ASSERT_EQ(collection->get_Item(*expected, item.put()), S_OK);
        // Equal IDs can be listed more than once, so the very object named by the walk is
        // compared.
        EXPECT_EQ(found.Get(), item.get()->pdispVal) << "step " << step;
      }
      EXPECT_EQ(other->Find(Bstr(wanted).get(), nullptr) == S_OK,
                ReferenceFind(other.Get(), wanted).has_value());
    }
  }
}

TEST_F(CtxDescsTest, IsANamedCollection) {
  const ComPtr<DIQXKVOCtxDescs> collection = NewDescriptions();
  ComPtr<IQXKVONamedObject> named;
  ASSERT_EQ(collection.As(&named), S_OK);
  object::UniqueBstr name;
  ASSERT_EQ(named->GetName(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"ContextDescriptions");
}

}  // namespace
}  // namespace ctxmgr
