#include "setup/setup_field_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "setup/setup_apply.h"
#include "setup/setup_fields.h"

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

// The lists the pages offer and the check of what is typed are stated apart (the field table
// and the assignment check): each coded value offered passes the check, and the values next
// to the list (below its first, above its last) do not, so the two cannot drift apart.
TEST(SetupFieldInfoTest, EveryValueOfferedIsWhatTheCheckTakes) {
  const auto accepted = [](DeviceFamily family, const std::string& key, int64_t value) {
    std::string error;
    return ParseSetupAssignments(family, {key + "=" + std::to_string(value)}, &error).has_value();
  };
  int lists = 0;
  for (DeviceFamily family : {DeviceFamily::kTx, DeviceFamily::kRx}) {
    for (const SetupFieldInfo& info : SetupFieldInfos(family)) {
      if (info.readOnly || info.choices.empty()) continue;
      SCOPED_TRACE(info.key);
      ++lists;
      int64_t lowest = info.choices.front().value, highest = lowest;
      for (const FieldChoice& c : info.choices) {
        EXPECT_TRUE(accepted(family, info.key, c.value)) << c.value << " " << c.text;
        lowest = std::min(lowest, c.value);
        highest = std::max(highest, c.value);
      }
      if (info.key == "baudrate") {
        EXPECT_FALSE(accepted(family, info.key, 1234));
        continue;
      }
      // Every value between the first and the last is offered.
      EXPECT_EQ(highest - lowest + 1, static_cast<int64_t>(info.choices.size()));
      if (lowest > 0) {
        EXPECT_FALSE(accepted(family, info.key, lowest - 1));
      }
      EXPECT_FALSE(accepted(family, info.key, highest + 1));
    }
  }
  // Tx: output path, baud rate, both downscales, streaming mode; Rx: baud rate, screen mode,
  // OSD, streaming mode.
  EXPECT_EQ(lists, 9);
}

}  // namespace
}  // namespace lumetra
