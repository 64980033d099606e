/*
 * Checks a context description against a test registry: the ID put into it decides the registry
 * key it works on, and later gets and puts go to that key. Tests plant values with SetText, call
 * the description, then read the registry back with Text or KeyExists, so both directions are
 * covered. Table-driven tests run one sequence over several properties through member pointers.
 * The later tests cover the stale state, the strings object, the missing manager, the window and
 * the error information.
 */
#include "descriptions/ctx_desc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "context/change_broadcast.h"
#include "descriptions/descriptions_fixture.h"
#include "foundation/error_record_for_tests.h"
#include "platform/object/com_object.h"

namespace ctxmgr {
namespace {

// The ID "#A#B#C" leads to this key and "#A#B" to kClassKey. The class key is a parent of the
// instance key, so removing the class branch takes the instance with it.
constexpr char16_t kInstanceKey[] = u"Software\\A\\Photoweave\\B\\DeviceInstances\\C";
constexpr char16_t kClassKey[] = u"Software\\A\\Photoweave\\B";

class CtxDescTest : public RegistryTest {};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions work in void functions only. A
// property that has no text gives an empty string here, and its getter must still return S_OK.
std::u16string PropertyText(DIQXKVOCtxDesc* desc, HRESULT (DIQXKVOCtxDesc::*get)(BSTR*)) {
  object::UniqueBstr text;
  EXPECT_EQ((desc->*get)(text.put()), S_OK);
  return std::u16string(text.view());
}

// One object is given a three-part ID and then a two-part one, which shows that the parts, the key
// and the name of the data file value all come from the ID. With an instance the file name is read
// from InstanceIDCtxInfoFile in the instance key, without one from ProductClassCtxInfoFile in the
// class key.
TEST_F(CtxDescTest, TheContextIdGivesThePartsTheKeyAndTheDataFileValue) {
  SetText(kHklm, u"Software\\A\\Photoweave\\CtxInfo\\PlugIns", u"B", u"{plug-in of B}");
  SetText(kHklm, kInstanceKey, u"InstanceIDCtxInfoFile", u"inst.ini");
  SetText(kHklm, kClassKey, u"ProductClassCtxInfoFile", u"class.ini");
  // Held as the class and not as DIQXKVOCtxDesc, because plugin_clsid() is called on it below.
  ComPtr<object::ComObject<CQXKVOCtxDesc>> desc;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxDesc>(&desc), S_OK);
  ASSERT_EQ(desc->put_ContextID(Bstr(u"#A#B#C").get()), S_OK);
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_Manufacturer), u"A");
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_ProductClass), u"B");
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_InstanceID), u"C");
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_DataFileName), u"inst.ini");
  EXPECT_EQ(desc->plugin_clsid(), u"{plug-in of B}");
  object::UniqueBstr path;
  ASSERT_EQ(desc->GetRegistryPath(QXKVO_RegPathFunctions, TRUE, path.put()), S_OK);
  EXPECT_EQ(path.view(), u"Software\\A\\Photoweave\\B\\DeviceInstances\\C\\Functions");
  // Writing through the property and reading the registry directly proves which key the
  // description has chosen.
  ASSERT_EQ(desc->put_SerialNumber(Bstr(u"SN-1").get()), S_OK);
  EXPECT_EQ(Text(kHklm, kInstanceKey, u"SerialNumber"), u"SN-1");

  // The shorter ID must clear what the longer one left behind. The plug-in value of B is still in
  // the registry, yet plugin_clsid() becomes empty, since a product class ID does not take it
  // over.
  ASSERT_EQ(desc->put_ContextID(Bstr(u"#A#B").get()), S_OK);
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_InstanceID), u"");
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_DataFileName), u"class.ini");
  EXPECT_EQ(desc->plugin_clsid(), u"");
  ASSERT_EQ(desc->put_SerialNumber(Bstr(u"SN-2").get()), S_OK);
  EXPECT_EQ(Text(kHklm, kClassKey, u"SerialNumber"), u"SN-2");
  // Without an instance part there is no instance path to build, so the call fails even though the
  // product class has a key.
  EXPECT_EQ(desc->GetRegistryPath(QXKVO_RegPathInstanceID, TRUE, path.put()), E_FAIL);
}

// The plug-in value is changed between the puts, so the CLSID that the description reports tells
// whether the put read the registry again. After "#A#B#C" twice it is still "{first}"; "#A#B#c"
// brings "{second}". This comparison minds letter case, unlike the ID lookup in the collection of
// descriptions.
TEST_F(CtxDescTest, OnlyADifferentIdRederivesComparedWithCase) {
  SetText(kHklm, u"Software\\A\\Photoweave\\CtxInfo\\PlugIns", u"B", u"{first}");
  ComPtr<object::ComObject<CQXKVOCtxDesc>> desc;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxDesc>(&desc), S_OK);
  ASSERT_EQ(desc->put_ContextID(Bstr(u"#A#B#C").get()), S_OK);
  SetText(kHklm, u"Software\\A\\Photoweave\\CtxInfo\\PlugIns", u"B", u"{second}");
  ASSERT_EQ(desc->put_ContextID(Bstr(u"#A#B#C").get()), S_OK);
  EXPECT_EQ(desc->plugin_clsid(), u"{first}");  // the same ID reads nothing again
  ASSERT_EQ(desc->put_ContextID(Bstr(u"#A#B#c").get()), S_OK);
  EXPECT_EQ(desc->plugin_clsid(), u"{second}");  // another letter case is another ID
  EXPECT_EQ(IdOf(desc.Get()), u"#A#B#c");
}

// The description passes its ID on to its strings object, and ExpandString looks names up in that
// same object: once Model is X100, "a $Model$ here" becomes "a X100 here".
TEST_F(CtxDescTest, TheStringsFollowTheContextId) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B");
  ComPtr<IDispatch> strings_dispatch;
  ASSERT_EQ(desc->get_ContextStrings(strings_dispatch.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxStrings> strings;
  ASSERT_EQ(strings_dispatch.As(&strings), S_OK);
  object::UniqueBstr id;
  ASSERT_EQ(strings->get_ContextID(id.put()), S_OK);
  EXPECT_EQ(id.view(), u"#A#B");
  AddStatic(strings.Get(), u"Model", 0, u"X100");
  object::UniqueBstr expanded;
  EXPECT_EQ(desc->ExpandString(Bstr(u"a $Model$ here").get(), expanded.put()), S_OK);
  EXPECT_EQ(expanded.view(), u"a X100 here");
}

// One row per numeric property: the registry value behind it, its accessors, and what the get
// gives when that value is absent.
struct NumberCase {
  const char16_t* value_name;
  HRESULT (DIQXKVOCtxDesc::*get)(LONG*);
  HRESULT (DIQXKVOCtxDesc::*put)(LONG);
  HRESULT missing;  // the get's result without a value
  // Compared only when `missing` is S_OK. A failing get must leave the caller's variable as it
  // was.
  LONG missing_value;
};

// InstallIndex and AvailableFunctions fail without a value, while AutoStart succeeds and reports
// 1. An empty text counts as no value.
TEST_F(CtxDescTest, NumbersAreDecimalTextAndAMissingOneFailsOrDefaults) {
  const NumberCase cases[] = {
      {u"InstallIndex", &DIQXKVOCtxDesc::get_InstallIndex, &DIQXKVOCtxDesc::put_InstallIndex,
       E_FAIL, 0},
      {u"AvailableFunctions", &DIQXKVOCtxDesc::get_AvailableFunctions,
       &DIQXKVOCtxDesc::put_AvailableFunctions, E_FAIL, 0},
      {u"AutoStart", &DIQXKVOCtxDesc::get_IsAutoStarted, &DIQXKVOCtxDesc::put_IsAutoStarted, S_OK,
       1},
  };
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#C");
  for (const NumberCase& c : cases) {
    // Names the row in failure messages. Copying the char16_t units one by one into a narrow
    // string works because the value names are plain ASCII.
    SCOPED_TRACE(
        std::string(c.value_name, c.value_name + std::char_traits<char16_t>::length(c.value_name)));
    // 99 is neither a default nor a number stored below, so finding it afterwards proves that the
    // get wrote nothing.
    LONG value = 99;
    EXPECT_EQ((desc.Get()->*c.get)(&value), c.missing);
    EXPECT_EQ(value, c.missing == S_OK ? c.missing_value : 99);
    SetText(kHklm, kInstanceKey, c.value_name, u"");
    EXPECT_EQ((desc.Get()->*c.get)(&value), c.missing);
    // Leading white space and a plus sign are accepted and reading stops at the first character
    // that is no digit: " 12abc" gives 12. Text without a leading number, such as "abc", gives 0
    // with S_OK and is not treated as missing.
    for (const auto& [text, number] : {std::pair{u" 12abc", 12}, {u"abc", 0}, {u"+7", 7}}) {
      SetText(kHklm, kInstanceKey, c.value_name, text);
      EXPECT_EQ((desc.Get()->*c.get)(&value), S_OK);
      EXPECT_EQ(value, number);
    }
    EXPECT_EQ((desc.Get()->*c.put)(-3), S_OK);
    EXPECT_EQ(Text(kHklm, kInstanceKey, c.value_name), u"-3");
    EXPECT_EQ((desc.Get()->*c.get)(nullptr), E_POINTER);
  }
}

// One row per text property. InstanceIDCtxInfoFile stands for the data file name because the
// description under test has an instance part; a product class would use another value.
struct TextCase {
  const char16_t* value_name;
  HRESULT (DIQXKVOCtxDesc::*get)(BSTR*);
  HRESULT (DIQXKVOCtxDesc::*put)(BSTR);
};

// A missing text is not an error, in contrast to most of the numbers: the get returns S_OK and
// leaves the output alone, so a caller has to initialise its BSTR first.
TEST_F(CtxDescTest, StringsAreReadWhenAskedAndAMissingOneLeavesTheOutput) {
  const TextCase cases[] = {
      {u"OSDeviceString", &DIQXKVOCtxDesc::get_OSDeviceString, &DIQXKVOCtxDesc::put_OSDeviceString},
      {u"BaselineDataFileName", &DIQXKVOCtxDesc::get_BaselineDataFileName,
       &DIQXKVOCtxDesc::put_BaselineDataFileName},
      {u"InstanceIDCtxInfoFile", &DIQXKVOCtxDesc::get_DataFileName,
       &DIQXKVOCtxDesc::put_DataFileName},
      {u"ServiceID", &DIQXKVOCtxDesc::get_ServiceID, &DIQXKVOCtxDesc::put_ServiceID},
      {u"SerialNumber", &DIQXKVOCtxDesc::get_SerialNumber, &DIQXKVOCtxDesc::put_SerialNumber},
      {u"Derivative", &DIQXKVOCtxDesc::get_Derivative, &DIQXKVOCtxDesc::put_Derivative},
  };
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#C");
  for (const TextCase& c : cases) {
    // The pointer is compared, not the text, so a getter that stored a new string with equal
    // content would fail too. The test still owns the sentinel after the call and frees it.
    BSTR sentinel = SysAllocString(u"caller's");
    BSTR out = sentinel;
    EXPECT_EQ((desc.Get()->*c.get)(&out), S_OK);
    EXPECT_EQ(out, sentinel);
    SysFreeString(sentinel);
    EXPECT_EQ((desc.Get()->*c.put)(Bstr(u"stored text").get()), S_OK);
    EXPECT_EQ(Text(kHklm, kInstanceKey, c.value_name), u"stored text");
    // Not cached: a change in the registry is seen at once.
    SetText(kHklm, kInstanceKey, c.value_name, u"changed");
    EXPECT_EQ(PropertyText(desc.Get(), c.get), u"changed");
    // A null input on a put is a plain failure, whereas a null output on a get is E_POINTER.
    EXPECT_EQ((desc.Get()->*c.put)(nullptr), E_FAIL);
    EXPECT_EQ((desc.Get()->*c.get)(nullptr), E_POINTER);
  }
}

// "A#B" lacks the leading separator, so it yields no parts and no key. Getters of the parts still
// succeed with empty text, but whatever needs the registry fails.
TEST_F(CtxDescTest, ADescriptionWithoutUsableIdReadsAndWritesNothing) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"A#B");
  EXPECT_EQ(desc->put_SerialNumber(Bstr(u"x").get()), E_FAIL);
  EXPECT_EQ(desc->put_DataFileName(Bstr(u"x").get()), E_FAIL);
  LONG value = 5;
  EXPECT_EQ(desc->get_InstallIndex(&value), E_FAIL);
  EXPECT_EQ(PropertyText(desc.Get(), &DIQXKVOCtxDesc::get_Manufacturer), u"");
  // A refused put must not leave a half-made key behind.
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\A"));
}

// The connection type has no value in the instance key itself. It is stored as decimal text under
// Functions\1284.4, so GetFunctionData reads the same "4" that put_ConnectionType wrote for the
// network type.
TEST_F(CtxDescTest, ConnectionTypeIsFunctionDataOfADeviceInstance) {
  const ComPtr<DIQXKVOCtxDesc> instance = NewDescription(u"#A#B#C");
  QXKVO_ConnectionTypeEnum type = QXKVO_ConnectionTypeUndefined;
  EXPECT_EQ(instance->get_ConnectionType(&type), E_FAIL);
  EXPECT_EQ(instance->put_ConnectionType(QXKVO_ConnectionTypeNetwork), S_OK);
  EXPECT_EQ(Text(kHklm, std::u16string(kInstanceKey) + u"\\Functions\\1284.4", u"ConnectionType"),
            u"4");
  object::UniqueBstr data;
  EXPECT_EQ(
      instance->GetFunctionData(Bstr(u"1284.4").get(), Bstr(u"ConnectionType").get(), data.put()),
      S_OK);
  EXPECT_EQ(data.view(), u"4");
  EXPECT_EQ(instance->put_ConnectionType(static_cast<QXKVO_ConnectionTypeEnum>(77)), S_OK);
  EXPECT_EQ(instance->get_ConnectionType(&type), S_OK);
  EXPECT_EQ(type, 77);  // the range is not checked

  // A two-part ID has no instance and hence no Functions key: both directions fail, and the put
  // creates nothing.
  const ComPtr<DIQXKVOCtxDesc> product_class = NewDescription(u"#A#X");
  EXPECT_EQ(product_class->get_ConnectionType(&type), E_FAIL);
  EXPECT_EQ(product_class->put_ConnectionType(QXKVO_ConnectionTypeUSB), E_FAIL);
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\A\\Photoweave\\X"));
}

// Function data goes to a subkey named after the function, below Functions in the instance key.
// Unlike a text property, a missing value makes the get fail, still without touching the output.
TEST_F(CtxDescTest, FunctionDataLivesInTheFunctionsKey) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#C");
  EXPECT_EQ(
      desc->SetFunctionData(Bstr(u"Scan").get(), Bstr(u"Resolution").get(), Bstr(u"600").get()),
      S_OK);
  EXPECT_EQ(Text(kHklm, std::u16string(kInstanceKey) + u"\\Functions\\Scan", u"Resolution"),
            u"600");
  object::UniqueBstr data;
  EXPECT_EQ(desc->GetFunctionData(Bstr(u"Scan").get(), Bstr(u"Resolution").get(), data.put()),
            S_OK);
  EXPECT_EQ(data.view(), u"600");
  BSTR untouched = nullptr;
  EXPECT_EQ(desc->GetFunctionData(Bstr(u"Scan").get(), Bstr(u"Depth").get(), &untouched), E_FAIL);
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(desc->GetFunctionData(Bstr(u"Scan").get(), Bstr(u"Depth").get(), nullptr), E_POINTER);
  // A null value is rejected before anything is written, which the check for Depth confirms.
  EXPECT_EQ(desc->SetFunctionData(Bstr(u"Scan").get(), Bstr(u"Depth").get(), nullptr), E_FAIL);
  EXPECT_FALSE(Text(kHklm, std::u16string(kInstanceKey) + u"\\Functions\\Scan", u"Depth"));

  // Resolution exists below the instance "#A#B#C", but the description of the class "#A#B" neither
  // sees nor changes it.
  const ComPtr<DIQXKVOCtxDesc> product_class = NewDescription(u"#A#B");
  EXPECT_EQ(
      product_class->GetFunctionData(Bstr(u"Scan").get(), Bstr(u"Resolution").get(), data.put()),
      E_FAIL);
  EXPECT_EQ(product_class->SetFunctionData(Bstr(u"Scan").get(), Bstr(u"Resolution").get(),
                                           Bstr(u"1").get()),
            E_FAIL);
}

// Planting a value in the instance key also creates the class key above it. Deleting through
// "#A#B" then removes the class key with the instance below it, and the sibling class Other must
// survive.
TEST_F(CtxDescTest, DeleteRemovesTheBranchAndLeavesTheDescriptionStale) {
  SetText(kHklm, kInstanceKey, u"SerialNumber", u"1");
  SetText(kHklm, u"Software\\A\\Photoweave\\Other", u"SerialNumber", u"2");
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B");
  EXPECT_EQ(desc->Delete(), S_OK);
  EXPECT_FALSE(KeyExists(kHklm, kClassKey));
  EXPECT_TRUE(KeyExists(kHklm, u"Software\\A\\Photoweave\\Other"));
  ComPtr<IQXKVOObjStatus> status;
  ASSERT_EQ(desc.As(&status), S_OK);
  LONG stale = 0;
  EXPECT_EQ(status->IsStale(&stale), S_OK);
  EXPECT_EQ(stale, 1);
  // After a successful Delete the description is stale, so a second call is refused and does not
  // look for the key again.
  EXPECT_EQ(desc->Delete(), kStaleResult);

  // Delete makes the description stale even when it fails. The first call gives E_FAIL, because
  // the key does not exist or the ID is unusable, and the second gives kStaleResult.
  for (const char16_t* id : {u"#A#Gone", u"no id", u"#"}) {
    const ComPtr<DIQXKVOCtxDesc> other = NewDescription(id);
    EXPECT_EQ(other->Delete(), E_FAIL);
    EXPECT_EQ(other->Delete(), kStaleResult);
  }
}

// Many calls below pass null or otherwise bad arguments on purpose. They must still give
// kStaleResult, which shows that staleness is tested before the arguments:
// put_SerialNumber(nullptr), for one, gives E_FAIL on a live description.
TEST_F(CtxDescTest, AStaleDescriptionRefusesEverythingButItsManagerAndStatus) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#C");
  ComPtr<IQXKVOObjStatus> status;
  ASSERT_EQ(desc.As(&status), S_OK);
  ASSERT_EQ(status->SetStale(1), S_OK);
  DIQXKVOCtxDesc* d = desc.Get();
  BSTR text = nullptr;
  LONG number = 0;
  QXKVO_ConnectionTypeEnum type{};
  IDispatch* object = nullptr;
  // The position in this list, counted from 0, is the operation number in a failure message. An
  // operation missing from the list goes unchecked.
  const std::vector<std::function<HRESULT()>> refused = {
      [&] { return d->get_ContextID(&text); },
      [&] { return d->put_ContextID(nullptr); },
      [&] { return d->get_Manufacturer(&text); },
      [&] { return d->get_ProductClass(&text); },
      [&] { return d->get_InstanceID(&text); },
      [&] { return d->get_InstallIndex(&number); },
      [&] { return d->put_InstallIndex(1); },
      [&] { return d->get_OSDeviceString(&text); },
      [&] { return d->put_OSDeviceString(nullptr); },
      [&] { return d->get_BaselineDataFileName(&text); },
      [&] { return d->put_BaselineDataFileName(nullptr); },
      [&] { return d->get_DataFileName(&text); },
      [&] { return d->put_DataFileName(nullptr); },
      [&] { return d->get_ConnectionType(&type); },
      [&] { return d->put_ConnectionType(type); },
      [&] { return d->get_ServiceID(&text); },
      [&] { return d->put_ServiceID(nullptr); },
      [&] { return d->get_SerialNumber(&text); },
      [&] { return d->put_SerialNumber(nullptr); },
      [&] { return d->get_Derivative(&text); },
      [&] { return d->put_Derivative(nullptr); },
      [&] { return d->get_DefaultLocaleID(&number); },
      [&] { return d->put_DefaultLocaleID(1); },
      [&] { return d->get_AvailableFunctions(&number); },
      [&] { return d->put_AvailableFunctions(1); },
      [&] { return d->get_IsAutoStarted(&number); },
      [&] { return d->put_IsAutoStarted(1); },
      [&] { return d->get_ContextStrings(&object); },
      [&] { return d->put_ContextStrings(nullptr); },
      [&] { return d->ExpandString(nullptr, &text); },
      [&] { return d->GetRegistryPath(QXKVO_RegPathBase, 1, &text); },
      [&] { return d->GetFunctionData(nullptr, nullptr, &text); },
      [&] { return d->SetFunctionData(nullptr, nullptr, nullptr); },
      [&] { return d->Delete(); },
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(refused[i](), kStaleResult) << "operation " << i;
  }
  // Asking a stale object for its other interfaces still works; it is their methods that refuse.
  ComPtr<IQXKVONamedObject> named;
  ComPtr<IQXKVOPropStorage> storage;
  ASSERT_EQ(desc.As(&named), S_OK);
  ASSERT_EQ(desc.As(&storage), S_OK);
  EXPECT_EQ(named->GetName(&text), kStaleResult);
  EXPECT_EQ(storage->IniSave(nullptr, nullptr, 0), kStaleResult);
  EXPECT_EQ(storage->IniLoad(nullptr, nullptr, 0), kStaleResult);
  EXPECT_EQ(d->get_ContextManager(&object), E_FAIL);  // checked for a manager, not for staleness
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\A"));

  // Staleness can be undone. IniSave now gets as far as its argument check and returns
  // E_INVALIDARG in place of kStaleResult.
  ASSERT_EQ(status->SetStale(0), S_OK);
  object::UniqueBstr id;
  EXPECT_EQ(d->get_ContextID(id.put()), S_OK);
  EXPECT_EQ(storage->IniSave(nullptr, nullptr, 0), E_INVALIDARG);  // saving again: no file named
}

// The default locale depends on a manager, so both of its accessors fail here just as
// get_ContextManager does. The strings object comes with the description and needs no manager.
TEST_F(CtxDescTest, ADescriptionOfItsOwnHasStringsButNoManager) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A");
  // Plants an error record before the failing calls. Finding it unchanged afterwards proves that
  // none of them published error information of its own.
  test_support::PublishPreviousRecord();
  IDispatch* manager = nullptr;
  LONG locale = 0;
  EXPECT_EQ(desc->get_ContextManager(&manager), E_FAIL);
  EXPECT_EQ(desc->get_DefaultLocaleID(&locale), E_FAIL);
  EXPECT_EQ(desc->put_DefaultLocaleID(1033), E_FAIL);
  EXPECT_EQ(desc->get_ContextManager(nullptr), E_POINTER);
  EXPECT_TRUE(test_support::IsPreviousRecord(test_support::TakeRecord()));
  ComPtr<IDispatch> strings;
  EXPECT_EQ(desc->get_ContextStrings(strings.GetAddressOf()), S_OK);
  EXPECT_TRUE(strings);
}

// Any dispatch object is accepted with S_OK, but one that is not a strings collection leaves the
// description without strings, as null does. A real collection put later restores them.
TEST_F(CtxDescTest, StringsReplacedByAnotherObjectLeaveNone) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A");
  EXPECT_EQ(desc->put_ContextStrings(NewForeignObject().Get()), S_OK);
  IDispatch* strings = nullptr;
  EXPECT_EQ(desc->get_ContextStrings(&strings), E_FAIL);
  object::UniqueBstr expanded;
  EXPECT_EQ(desc->ExpandString(Bstr(u"x").get(), expanded.put()), E_FAIL);
  const ComPtr<DIQXKVOCtxStrings> replacement = NewCollection();
  ComPtr<IDispatch> replacement_dispatch;
  ASSERT_EQ(replacement.As(&replacement_dispatch), S_OK);
  EXPECT_EQ(desc->put_ContextStrings(replacement_dispatch.Get()), S_OK);
  ComPtr<IDispatch> got;
  ASSERT_EQ(desc->get_ContextStrings(got.GetAddressOf()), S_OK);
  // Both sides were obtained as IDispatch, so equal pointers show that the replacement itself is
  // handed back and not a copy.
  EXPECT_EQ(got.Get(), replacement_dispatch.Get());
  EXPECT_EQ(desc->put_ContextStrings(nullptr), S_OK);
  EXPECT_EQ(desc->get_ContextStrings(&strings), E_FAIL);
}

// RegisterWindowMessageW gives the same number for the same name, so calling it here yields the
// number the description must have stored.
TEST_F(CtxDescTest, ConstructionNamesItAndGivesItAWindowAndTheChangeMessage) {
  ComPtr<object::ComObject<CQXKVOCtxDesc>> desc;
  ASSERT_EQ(object::CreateObject<CQXKVOCtxDesc>(&desc), S_OK);
  object::UniqueBstr name;
  ASSERT_EQ(desc->GetName(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"ContextDescription");
  EXPECT_EQ(desc->change_message(), RegisterWindowMessageW(kCtxChangedMessageName));
  const HWND window = desc->window();
  EXPECT_EQ(IsWindow(window), TRUE);
  // The description's own window may receive this broadcast while messages are delivered, and it
  // has to outlive handling it.
  EXPECT_EQ(PostMessageW(HWND_BROADCAST, desc->change_message(), 0, 0), TRUE);
  messaging::DeliverPendingMessages();
  EXPECT_EQ(IsWindow(window), TRUE);
  // This was the last reference, so the object is destroyed here and its window must go with it.
  desc.Reset();
  EXPECT_EQ(IsWindow(window), FALSE);
}

// E_POINTER is returned without publishing error information: the record planted first must still
// be there after the whole series of calls.
TEST_F(CtxDescTest, NullOutputsGiveEPointerAndNoErrorInformation) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#C");
  test_support::PublishPreviousRecord();
  EXPECT_EQ(desc->get_ContextID(nullptr), E_POINTER);
  EXPECT_EQ(desc->get_Manufacturer(nullptr), E_POINTER);
  EXPECT_EQ(desc->get_OSDeviceString(nullptr), E_POINTER);
  EXPECT_EQ(desc->get_ConnectionType(nullptr), E_POINTER);
  EXPECT_EQ(desc->get_ContextStrings(nullptr), E_POINTER);
  EXPECT_EQ(desc->GetRegistryPath(QXKVO_RegPathBase, 1, nullptr), E_POINTER);
  EXPECT_EQ(desc->ExpandString(Bstr(u"x").get(), nullptr), E_POINTER);
  EXPECT_TRUE(test_support::IsPreviousRecord(test_support::TakeRecord()));
}

// The object does implement IQXKVOObjStatus, but it promises no error information for it, so the
// answer is S_FALSE and not a failure.
TEST_F(CtxDescTest, SupportsErrorInfoForItsDispatchInterfaceAndStorageOnly) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A");
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(desc.As(&support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(DIQXKVOCtxDesc::kIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IQXKVOPropStorage::kIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IQXKVOObjStatus::kIid), S_FALSE);
}

}  // namespace
}  // namespace ctxmgr
