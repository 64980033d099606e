// The example plug-in as a suite program meets it: through a device-instance description whose
// product class registers it, its own interface reached by a query the description hands on.
#include "example_ctx_info.h"

#include <gtest/gtest.h>

#include "descriptions/descriptions_fixture.h"
#include "platform/object/guid.h"
#include "platform/plugins/plugin_directory_for_tests.h"

namespace ctxmgr::example {
namespace {

// Registers the example plug-in for the product class Camera and gives one device of that class a
// Derivative for the plug-in to report.
class ExampleCtxInfoTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The value's name is the product class and its data the plug-in's CLSID as text.
    SetText(kHklm, u"Software\\Maker\\Photoweave\\CtxInfo\\PlugIns", u"Camera",
            object::GuidToString(CLSID_ExampleCtxInfo));
    // The instance ID "usb2/2-1" keeps its slash as part of one key name, since registry paths are
    // split at backslashes.
    SetText(kHklm, u"Software\\Maker\\Photoweave\\Camera\\DeviceInstances\\usb2/2-1", u"Derivative",
            u"Pocket");
  }
  plugins::PlugInDirectoryForTests plugins_;
};

TEST_F(ExampleCtxInfoTest, ItsOwnInterfaceTellsWhatTheDescriptionGaveIt) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#Maker#Camera#usb2/2-1");
  ComPtr<IExampleCtxInfo> info;
  // The query goes to the description, yet the interface is implemented by the plug-in.
  ASSERT_EQ(desc.As(&info), S_OK);
  object::UniqueBstr served, derivative, data_file;
  ASSERT_EQ(info->GetServedContextID(served.put()), S_OK);
  EXPECT_EQ(served.view(), u"#Maker#Camera#usb2/2-1");
  ASSERT_EQ(info->GetDerivative(derivative.put()), S_OK);
  EXPECT_EQ(derivative.view(), u"Pocket");
  LONG given = 0;
  ASSERT_EQ(info->WasGivenDescription(&given), S_OK);
  EXPECT_EQ(given, 1);
  ASSERT_EQ(desc->get_DataFileName(data_file.put()), S_OK);
  // No name was set explicitly, so this one is derived from the context ID, with the slash
  // replaced.
  EXPECT_EQ(data_file.view(), u"Camera-usb2_2-1.ini");
}

TEST(ExampleDataFileNameTest, IsOneFileNameMadeOfTheProductClassAndTheInstance) {
  EXPECT_EQ(DataFileNameFor(u"#M#Scanner#usb1/1-2:1.0"), u"Scanner-usb1_1-2_1.0.ini");
  // Dots are kept and slashes replaced, so no path separator is left.
  EXPECT_EQ(DataFileNameFor(u"#M#Scanner#../../etc"), u"Scanner-.._.._etc.ini");
  // The three refusals: no third '#', nothing after it, and no leading '#'.
  EXPECT_EQ(DataFileNameFor(u"#M#Scanner"), u"");
  EXPECT_EQ(DataFileNameFor(u"#M#Scanner#"), u"");
  EXPECT_EQ(DataFileNameFor(u"M#Scanner#I"), u"");
}

}  // namespace
}  // namespace ctxmgr::example
