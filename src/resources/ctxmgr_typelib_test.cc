// Checks the generated declarations and tables of CTXMGRIMPLib against facts the system relies
// on, so that a broken generator or a slip in the type source fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

#include "platform/text/utf.h"
#include "resources/ctxmgr_dispatch.h"

namespace ctxmgr::resources {
namespace {

using object::CoclassInfo;
using object::DispatchTable;
using object::kParamIn;
using object::kParamNullable;
using object::kParamOptional;
using object::kParamOut;
using object::kParamRetval;
using object::MemberKind;

// Names are compared exactly, case included. A name without a table gives null, so callers must
// check the result before they use it. The pointer refers to a table that the library owns.
const DispatchTable* TableNamed(std::u16string_view name) {
  for (const DispatchTable* table : DispatchTables()) {
    if (table->name == name) return table;
  }
  return nullptr;
}

// Pins the set of interfaces and the size of each table. The counts include inherited members: the
// plug-in interface has 9, which are the 7 of DIQXKVOCtxInfo and 2 of its own.
TEST(CtxMgrTypeLibraryTest, InterfacesAndTheirDispatch) {
  const struct {
    const char16_t* name;
    bool has_dispatch;
    std::size_t members;  // including those of a base other than IUnknown/IDispatch
  } cases[] = {
      {u"DIQXKVOCtxMgr", true, 17},
      {u"_DIQXKVOCtxMgrEvents", true, 2},
      {u"DIQXKVOCtxDesc", true, 35},
      {u"IQXKVOObjStatus", false, 6},
      {u"DIQXKVOCtxDescs", true, 10},
      {u"DIQXKVOCtxString", true, 14},
      {u"DIQXKVOCtxStrings", true, 12},
      {u"DIQXKVODriveMapper", true, 4},
      {u"_DIQXKVODriveMapperEvents", true, 0},
      {u"DIQXKVOCtxInfo", true, 7},
      {u"_DIQXKVOCtxInfoEvents", true, 0},
      {u"IQXKVONamedObject", false, 2},
      {u"IQXKVOPropStorage", false, 2},
      {u"IQXKVOCtxInfoPlugIn", false, 9},
      {u"IQXKVORegistry", false, 7},
  };
  // The loop below only looks up names from the list, so it could not notice an added interface.
  // Comparing the sizes catches that.
  EXPECT_EQ(DispatchTables().size(), std::size(cases));
  for (const auto& c : cases) {
    const DispatchTable* table = TableNamed(c.name);
    const std::string name = text::Utf16ToUtf8(c.name);
    // The assertion ends the test here, because the next two lines dereference the pointer.
    ASSERT_NE(table, nullptr) << name;
    EXPECT_EQ(table->has_dispatch, c.has_dispatch) << name;
    EXPECT_EQ(table->members.size(), c.members) << name;
  }
  // A set drops duplicates, so it is as large as the list only if no two interfaces share an IID.
  std::set<GUID> iids;
  for (const DispatchTable* table : DispatchTables()) iids.insert(table->iid);
  EXPECT_EQ(iids.size(), DispatchTables().size());
}

// Clients may bind to the dispids and positions checked here, so a change to the type source that
// renumbers or reorders these members has to fail.
TEST(CtxMgrTypeLibraryTest, MembersKeepTheirDispidsArgumentsAndOrder) {
  const DispatchTable& mgr = object::DispatchTraits<DIQXKVOCtxMgr>::Table();
  const object::MemberInfo* build = object::FindMember(mgr, u"BuildContextID", MemberKind::kMethod);
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->dispid, 5);
  // Asserted rather than expected, since the lines below index up to params[3].
  ASSERT_EQ(build->params.size(), 4u);
  EXPECT_EQ(build->params[0].name, u"bstrManufacturer");
  EXPECT_EQ(build->params[2].name, u"bstrInstanceID");
  // The flags are compared as a whole, so an additional flag on the return value fails as well as
  // a missing one.
  EXPECT_EQ(build->params[3].flags, kParamOut | kParamRetval);
  EXPECT_EQ(build->params[3].vt, VT_BSTR);
  const object::MemberInfo* path = object::FindMember(mgr, u"GetRegistryPath", MemberKind::kMethod);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->dispid, 11);
  EXPECT_EQ(path->params[1].name, u"eRegPath");
  EXPECT_EQ(path->params[1].vt, VT_I4);
  // A dispid is not a position: the table has 17 members, yet its last one carries dispid 14.
  EXPECT_EQ(mgr.members.back().name, u"EndNewContext");
  EXPECT_EQ(mgr.members.back().dispid, 14);

  // Collections start with the three standard members.
  for (const DispatchTable* table : {&object::DispatchTraits<DIQXKVOCtxDescs>::Table(),
                                     &object::DispatchTraits<DIQXKVOCtxStrings>::Table()}) {
    // Guards the three fixed indexes that follow.
    ASSERT_GE(table->members.size(), 3u);
    EXPECT_EQ(table->members[0].name, u"_NewEnum");
    // The two DISPID constants are the automation standard's: for-each loops ask for the
    // enumerator by DISPID_NEWENUM, and DISPID_VALUE marks the default member, so
    // collection(index) reaches Item.
    EXPECT_EQ(table->members[0].dispid, DISPID_NEWENUM);
    EXPECT_EQ(table->members[1].name, u"Item");
    EXPECT_EQ(table->members[1].dispid, DISPID_VALUE);
    EXPECT_EQ(table->members[2].name, u"Count");
    EXPECT_EQ(table->members[2].dispid, 1);
  }
  const object::MemberInfo* add = object::FindMember(
      object::DispatchTraits<DIQXKVOCtxStrings>::Table(), u"Add", MemberKind::kMethod);
  ASSERT_NE(add, nullptr);
  // Nine parameters make index 6 valid below, and they fix the argument count that callers of Add
  // rely on.
  ASSERT_EQ(add->params.size(), 9u);
  EXPECT_EQ(add->params[6].name, u"bstrValue");
  EXPECT_EQ(add->params[6].flags, kParamIn | kParamOptional | kParamNullable);

  const object::MemberInfo* added =
      object::FindMember(object::DispatchTraits<_DIQXKVOCtxMgrEvents>::Table(), u"ContextRemoved",
                         MemberKind::kMethod);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->dispid, _DIQXKVOCtxMgrEvents::kDispidContextRemoved);
  EXPECT_EQ(added->dispid, 2);
  // An entry of an event interface describes a call made on a listener, so it has no function for
  // an incoming invocation.
  EXPECT_EQ(added->invoke, nullptr);

  // The plug-in interface has the slots of DIQXKVOCtxInfo first.
  static_assert(std::is_base_of_v<DIQXKVOCtxInfo, IQXKVOCtxInfoPlugIn>);
  // The base fills indexes 0 to 6, so the two members that the plug-in interface adds sit at 7 and
  // 8.
  const DispatchTable& plugin = object::DispatchTraits<IQXKVOCtxInfoPlugIn>::Table();
  EXPECT_EQ(plugin.members[6].name, u"Initialize");
  EXPECT_EQ(plugin.members[7].name, u"Derivative");
  EXPECT_EQ(plugin.members[7].kind, MemberKind::kPropertyPut);
  EXPECT_EQ(plugin.members[8].name, u"SetContextDescription");
  // Through IDispatch only the dual base's members are reachable.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"contextid"), const_cast<LPOLESTR>(u"Derivative")};
  DISPID id = 0;
  EXPECT_EQ(object::DispatchGetIDsOfNames(plugin, IID_NULL, &names[0], 1, &id), S_OK);
  EXPECT_EQ(id, 1);
  // Derivative is in the table at index 7, yet its name must not resolve. The ID must also be
  // overwritten: the previous call left 1 in the variable, and a caller that ignored the error
  // would otherwise invoke that member.
  EXPECT_EQ(object::DispatchGetIDsOfNames(plugin, IID_NULL, &names[1], 1, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // The ID that a failed name lookup hands out must not select a member when it is passed on. The
  // object is null, so the call has to be refused before any object is needed.
  EXPECT_EQ(object::DispatchInvoke(plugin, nullptr, DISPID_UNKNOWN, IID_NULL, DISPATCH_PROPERTYPUT,
                                   &none, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(DIQXKVOCtxDesc::kDispidDelete, 22);
  EXPECT_EQ(QXKVO_RegPathFunctions, 4);
  EXPECT_EQ(QXKVO_ConnectionTypeHighestIndex, 10);
}

// Checks the class records that registration and lookups by name or CLSID draw on, first the six
// served classes and then one that is not served.
TEST(CtxMgrTypeLibraryTest, ClassesWithProgIdsAndTexts) {
  const struct {
    const char16_t* class_name;
    const char16_t* progid;
    const char16_t* text;
    const IID& iid;
  } cases[] = {
      {u"CQXKVOCtxMgr", u"QXKVO.CtxMgr", u"CQXKVOCtxMgr Class", IID_DIQXKVOCtxMgr},
      {u"CQXKVOCtxDescs", u"QXKVO.CtxDescs", u"CQXKVOCtxDescs Class", IID_DIQXKVOCtxDescs},
      {u"CQXKVOCtxDesc", u"QXKVO.CtxDesc", u"CQXKVOCtxDesc Class", IID_DIQXKVOCtxDesc},
      {u"CQXKVOCtxStrings", u"QXKVO.CtxStrings", u"CQXKVOCtxStrings Class", IID_DIQXKVOCtxStrings},
      {u"CQXKVOCtxString", u"QXKVO.CtxString", u"CQXKVOCtxString Class", IID_DIQXKVOCtxString},
      {u"CQXKVODriveMapper", u"QXKVO.DriveMapper", u"CQXKVODriveMapper Class",
       IID_DIQXKVODriveMapper},
  };
  for (const auto& c : cases) {
    const CoclassInfo* info = FindCoclassByClassName(kCoclasses, c.class_name);
    ASSERT_NE(info, nullptr) << text::Utf16ToUtf8(c.class_name);
    EXPECT_TRUE(info->served);
    EXPECT_EQ(info->progid, c.progid);
    // The versioned form is the plain ProgID with a suffix, for example QXKVO.CtxMgr.1 for
    // QXKVO.CtxMgr.
    EXPECT_EQ(info->version_progid, std::u16string(c.progid) + u".1");
    EXPECT_EQ(info->text, c.text);
    EXPECT_EQ(info->default_interface, c.iid);
    // This compares addresses, not contents: both lookups must end at the same record of
    // kCoclasses.
    EXPECT_EQ(FindCoclassByClsid(kCoclasses, info->clsid), info);
  }
  const CoclassInfo* mgr = FindCoclassByClassName(kCoclasses, u"CQXKVOCtxMgr");
  // The source interface is held by pointer, so it is checked before the next line reads through
  // it.
  ASSERT_NE(mgr->source_interface, nullptr);
  EXPECT_EQ(*mgr->source_interface, IID__DIQXKVOCtxMgrEvents);
  // A class that is not served still has a record that its CLSID finds, but no ProgID.
  const CoclassInfo* info = FindCoclassByClsid(kCoclasses, CLSID_QXKVOCtxInfo);
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->served);
  EXPECT_TRUE(info->progid.empty());
  EXPECT_EQ(FindCoclassByClassName(kCoclasses, u""), nullptr);

  EXPECT_EQ(kLibrary.name, u"CTXMGRIMPLib");
  EXPECT_EQ(kLibrary.major_version, 1);
  EXPECT_EQ(kLibrary.minor_version, 0);
  EXPECT_EQ(kLibrary.lcid, 0x409u);
  EXPECT_EQ(kLibrary.appid_name, u"qxctxmod");
  // Library, application, class and interface identifiers go into one set, so a clash between
  // different kinds shows too, such as a CLSID equal to an IID. The 2 in the expected size stands
  // for libid and appid.
  std::set<GUID> guids{kLibrary.libid, *kLibrary.appid};
  for (const CoclassInfo& c : kCoclasses) guids.insert(c.clsid);
  for (const DispatchTable* table : DispatchTables()) guids.insert(table->iid);
  EXPECT_EQ(guids.size(), 2 + std::size(kCoclasses) + DispatchTables().size());
}

}  // namespace
}  // namespace ctxmgr::resources
