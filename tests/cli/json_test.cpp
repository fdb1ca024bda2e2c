// The tool's JSON text: nlohmann's compact output, members in the order they were added, with
// the escapes and the repair of ill-formed UTF-8 the tool's output has always had.
#include <gtest/gtest.h>

#include <string>

#include "cli/json_text.h"
#include "json_reader.h"

namespace lumetra::cli {
namespace {

using testing::ParseJson;

TEST(JsonText, EscapesWhatJsonRequires) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"Lobby Tx 1", "\"Lobby Tx 1\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"a/b", "\"a/b\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1F", "\"\\u0001\\u001f\""},
      {"\x7F", "\"\x7F\""},
      {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonText(Json(c.text)), c.quoted) << c.text;
    // Member names are repaired the same way.
    EXPECT_EQ(JsonText(Json{{c.text, 1}}), "{" + c.quoted + ":1}") << c.text;
    // And a reader gives the text back (ill-formed bytes as U+FFFD).
    if (c.quoted.find("\xEF\xBF\xBD") == std::string::npos) {
      EXPECT_EQ(ParseJson(JsonText(Json(c.text))).Str(), c.text);
    }
  }
}

TEST(JsonText, KeepsMemberOrderInNestedContainers) {
  const Json doc = {
      {"tx", Json::array({Json{{"name", "A"}, {"port", 9001}, {"info", Json::array({0, -1})}},
                          Json::object()})},
      {"rx", Json::array()},
      {"ok", true},
      {"none", nullptr}};
  EXPECT_EQ(JsonText(doc),
            R"({"tx":[{"name":"A","port":9001,"info":[0,-1]},{}],"rx":[],"ok":true,"none":null})");
  const auto back = ParseJson(JsonText(doc));
  EXPECT_EQ(back.Keys(), (std::vector<std::string>{"tx", "rx", "ok", "none"}));
  EXPECT_EQ(back["tx"].Array()[0]["info"].Array()[1].Int(), -1);
  EXPECT_THROW(back["missing"], testing::JsonError);
  EXPECT_THROW(ParseJson("{\"a\":1,}"), testing::JsonError);
}

}  // namespace
}  // namespace lumetra::cli
