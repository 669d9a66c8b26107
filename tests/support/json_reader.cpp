/*
 * Parses JSON by recursive descent over one cursor, at_, which each method leaves just past what
 * it consumed. Value picks the kind from the first character and calls itself for members and
 * items; Document then requires that nothing but blanks follows. Faults go through Fail, which
 * reports the cursor's current offset. The parser only refers to the text, which must outlive it.
 */
#include "support/json_reader.h"

#include <cstdlib>
#include <stdexcept>

namespace sorvan::testing {
namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  JsonValue Document() {
    JsonValue v = Value();
    Blanks();
    if (at_ != s_.size()) Fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  // Skips blanks even when it then returns false, so callers can try one character after another
  // without skipping blanks themselves.
  bool Take(char c) {
    Blanks();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }
  // Matches a prefix only: "nullx" is read as null, and the caller then fails on the x.
  bool Word(const char* w) {
    const std::string word(w);
    if (s_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (at_ >= s_.size()) Fail("unterminated string");
      const char c = s_[at_++];
      if (c == '"') return out;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be
      // negative and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) Fail("unterminated escape");
      const char e = s_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (at_ + 4 > s_.size()) Fail("short \\u escape");
          const unsigned code = static_cast<unsigned>(std::strtoul(s_.substr(at_, 4).c_str(), nullptr, 16));
          at_ += 4;
          if (code >= 0x80) Fail("\\u escape beyond ASCII not supported here");
          out += static_cast<char>(code);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }
  JsonValue Value() {
    Blanks();
    if (at_ >= s_.size()) Fail("unexpected end");
    JsonValue v;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind = JsonValue::kObject;
      // The empty object is settled before the loop, so a key must follow every comma and {"a":1,}
      // fails.
      if (Take('}')) return v;
      do {
        Blanks();
        const std::string key = String();
        Expect(':');
        // emplace inserts nothing when the key exists, which is how a repeated key is noticed.
        if (!v.members.emplace(key, Value()).second) Fail("duplicate key " + key);
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      v.kind = JsonValue::kArray;
      if (Take(']')) return v;
      // As with objects, a trailing comma fails: in [1,] the second Value meets the bracket and
      // finds no number.
      do v.items.push_back(Value());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = JsonValue::kString;
      v.text = String();
    } else if (Word("null")) {
    } else if (Word("true")) {
      v.kind = JsonValue::kBool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = JsonValue::kBool;
    } else {
      const char* begin = s_.c_str() + at_;
      char* end = nullptr;
      v.number = std::strtod(begin, &end);
      // strtod leaves end at begin when it reads no number, so any unknown character ends up here.
      if (end == begin) Fail("unexpected character");
      v.kind = JsonValue::kNumber;
      at_ += static_cast<size_t>(end - begin);
    }
    return v;
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  const auto it = members.find(key);
  // Throws where std::map's own operator[] would insert an empty member, so a misspelt key cannot
  // pass as null.
  if (kind != kObject || it == members.end()) throw std::runtime_error("JSON: no member " + key);
  return it->second;
}

const JsonValue& JsonValue::operator[](size_t index) const {
  if (kind != kArray || index >= items.size()) throw std::runtime_error("JSON: no item " + std::to_string(index));
  return items[index];
}

JsonValue ParseJson(const std::string& text) { return Parser(text).Document(); }

}  // namespace sorvan::testing
