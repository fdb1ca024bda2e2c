#include "json_reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace lumetra::cli::testing {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  JsonValue Document() {
    JsonValue v = Value();
    SkipBlanks();
    if (i_ != t_.size()) Fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw JsonError(what + " at offset " + std::to_string(i_));
  }
  void SkipBlanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
      ++i_;
  }
  char Peek() {
    SkipBlanks();
    if (i_ >= t_.size()) Fail("unexpected end");
    return t_[i_];
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++i_;
  }
  bool Literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  JsonValue Value() {
    const char c = Peek();
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') return JsonValue{String()};
    if (Literal("true")) return JsonValue{true};
    if (Literal("false")) return JsonValue{false};
    if (Literal("null")) return JsonValue{nullptr};
    return Number();
  }

  JsonValue Object() {
    Expect('{');
    auto members = std::make_shared<JsonObject>();
    if (Peek() == '}') {
      ++i_;
      return JsonValue{members};
    }
    for (;;) {
      if (Peek() != '"') Fail("expected a member name");
      std::string key = String();
      Expect(':');
      members->emplace_back(std::move(key), Value());
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      Expect('}');
      return JsonValue{members};
    }
  }

  JsonValue Array() {
    Expect('[');
    auto items = std::make_shared<JsonArray>();
    if (Peek() == ']') {
      ++i_;
      return JsonValue{items};
    }
    for (;;) {
      items->push_back(Value());
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      Expect(']');
      return JsonValue{items};
    }
  }

  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (i_ >= t_.size()) Fail("unterminated string");
      const char c = t_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i_ >= t_.size()) Fail("unterminated escape");
      const char e = t_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          if (i_ + 4 > t_.size()) Fail("short \\u escape");
          const std::string hex(t_.substr(i_, 4));
          char* end = nullptr;
          const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
          if (end != hex.c_str() + 4) Fail("bad \\u escape");
          i_ += 4;
          AppendUtf8(out, static_cast<uint32_t>(cp));
          break;
        }
        default:
          Fail("unknown escape");
      }
    }
  }

  JsonValue Number() {
    const size_t start = i_;
    if (i_ < t_.size() && t_[i_] == '-') ++i_;
    while (i_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[i_])) || t_[i_] == '.' ||
                              t_[i_] == 'e' || t_[i_] == 'E' || t_[i_] == '+' || t_[i_] == '-'))
      ++i_;
    if (i_ == start) Fail("unexpected character");
    const std::string text(t_.substr(start, i_ - start));
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) Fail("bad number");
    return JsonValue{d};
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

const JsonObject& JsonValue::Object() const {
  if (!IsObject()) throw JsonError("not an object");
  return *std::get<std::shared_ptr<JsonObject>>(v);
}
const JsonArray& JsonValue::Array() const {
  if (!IsArray()) throw JsonError("not an array");
  return *std::get<std::shared_ptr<JsonArray>>(v);
}
const std::string& JsonValue::Str() const {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  throw JsonError("not a string");
}
int64_t JsonValue::Int() const {
  auto d = std::get_if<double>(&v);
  if (!d || std::floor(*d) != *d) throw JsonError("not an integer");
  return static_cast<int64_t>(*d);
}
bool JsonValue::Bool() const {
  if (auto b = std::get_if<bool>(&v)) return *b;
  throw JsonError("not a boolean");
}
const JsonValue& JsonValue::operator[](std::string_view key) const {
  for (const auto& [k, value] : Object()) {
    if (k == key) return value;
  }
  throw JsonError("no member " + std::string(key));
}
bool JsonValue::Has(std::string_view key) const {
  for (const auto& [k, value] : Object()) {
    if (k == key) return true;
  }
  return false;
}
std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [k, value] : Object()) keys.push_back(k);
  return keys;
}

JsonValue ParseJson(std::string_view text) {
  return Parser(text).Document();
}

}  // namespace lumetra::cli::testing
