#include "setup/setup_field_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "setup/setup_apply.h"

namespace lumetra {
namespace {

// Each Update step names a field of its family's table that the pages can change, so the pages
// label the step as they label the field; the address step alone has no single field.
TEST(SetupFieldInfoTest, EveryUpdateStepNamesAChangeableFieldOfItsFamily) {
  for (DeviceFamily family : {DeviceFamily::kTx, DeviceFamily::kRx}) {
    const std::vector<SetupFieldInfo> infos = SetupFieldInfos(family);
    for (SetupSetting s : UpdateOrder(family)) {
      const std::string key = SettingKey(s);
      SCOPED_TRACE(SetRequestName(family, s));
      if (s == SetupSetting::kIpSetup) {
        EXPECT_EQ(key, "");
        continue;
      }
      const auto it = std::find_if(infos.begin(), infos.end(),
                                   [&](const SetupFieldInfo& i) { return i.key == key; });
      ASSERT_NE(it, infos.end()) << key;
      EXPECT_FALSE(it->readOnly) << key;
      EXPECT_NE(it->label, key);
      EXPECT_EQ(SetupFieldLabel(key), it->label);
    }
  }
  EXPECT_EQ(SetupFieldLabel("channel"), "Group ID");
  EXPECT_EQ(SetupFieldLabel("mask"), "Netmask");
  EXPECT_EQ(SetupFieldLabel("noSuchKey"), "noSuchKey");
}

}  // namespace
}  // namespace lumetra
