#include <gtest/gtest.h>

#include <string>

#include "cli/json_writer.h"
#include "json_reader.h"

namespace lumetra::cli {
namespace {

using testing::ParseJson;

TEST(JsonQuote, EscapesWhatJsonRequires) {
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
    EXPECT_EQ(JsonQuote(c.text), c.quoted) << c.text;
    // And a reader gives the text back (ill-formed bytes as U+FFFD).
    if (c.text != "bad\xFF") {
      EXPECT_EQ(ParseJson(JsonQuote(c.text)).Str(), c.text);
    }
  }
}

TEST(JsonWriter, PlacesCommasInNestedContainers) {
  JsonWriter w;
  w.BeginObject()
      .Key("tx")
      .BeginArray()
      .BeginObject()
      .StringMember("name", "A")
      .NumberMember("port", 9001)
      .Key("info")
      .BeginArray()
      .Number(0)
      .Number(-1)
      .EndArray()
      .EndObject()
      .BeginObject()
      .EndObject()
      .EndArray()
      .Key("rx")
      .BeginArray()
      .EndArray()
      .Key("ok")
      .Bool(true)
      .EndObject();
  EXPECT_EQ(w.Text(), R"({"tx":[{"name":"A","port":9001,"info":[0,-1]},{}],"rx":[],"ok":true})");
  const auto doc = ParseJson(w.Text());
  EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"tx", "rx", "ok"}));
}

}  // namespace
}  // namespace lumetra::cli
