// A strict little JSON reader for tests: parses a whole document into a tree
// and throws std::runtime_error naming the offset of the first fault.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorvan::testing {

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // Throws when the member or item is missing.
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](size_t index) const;
};

JsonValue ParseJson(const std::string& text);

}  // namespace sorvan::testing
