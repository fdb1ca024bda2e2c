/*
 * Checks how cipher settings are read from the environment through a lookup function backed by a
 * map, so the process's real variables play no part. Each row must either give settings or fail
 * with a message that names the offending variable.
 */
#include "link/cipher_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lumetra {
namespace {

TEST(CipherSettings, DefaultsAndOverridesByLength) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool ok;
    const char* errorNames;  // the variable the message must name
  };
  const std::string key32(32, 'k');
  const std::string iv16(16, 'v');
  // Lengths count characters, 32 for the key and 16 for the IV, so a key of 64 hex digits is
  // refused.
  const std::vector<Case> cases = {
      {"nothing set", {}, true, ""},
      {"both set", {{"LUMETRA_AES_KEY", key32}, {"LUMETRA_AES_IV", iv16}}, true, ""},
      {"short key", {{"LUMETRA_AES_KEY", std::string(31, 'k')}}, false, "LUMETRA_AES_KEY"},
      {"hex key of 64 digits",
       {{"LUMETRA_AES_KEY", std::string(64, 'a')}},
       false,
       "LUMETRA_AES_KEY"},
      {"empty IV", {{"LUMETRA_AES_IV", ""}}, false, "LUMETRA_AES_IV"},
      {"long IV", {{"LUMETRA_AES_IV", std::string(17, 'v')}}, false, "LUMETRA_AES_IV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto s = CipherSettingsFromEnvironment(
        [&](const char* n) -> const char* {
          // A null pointer means unset and selects the default, while an empty string counts as
          // set and fails on length. The returned pointer stays valid because the row owns the
          // string.
          auto it = c.env.find(n);
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        &error);
    // Must be fatal: the lines below dereference s.
    ASSERT_EQ(s.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
      continue;
    }
    if (c.env.empty()) {
      EXPECT_EQ(s->key, DefaultCipherSettings().key);
      EXPECT_EQ(std::string(s->key.begin(), s->key.end()), "d0b6e1f9c27a5b3e08d4f6a1c9e3b72f");
      EXPECT_EQ(std::string(s->iv.begin(), s->iv.end()), "b19e04fd2a6c83d7");
    } else {
      EXPECT_EQ(std::string(s->key.begin(), s->key.end()), key32);
      EXPECT_EQ(std::string(s->iv.begin(), s->iv.end()), iv16);
    }
  }
}

}  // namespace
}  // namespace lumetra
