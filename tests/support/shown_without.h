// For tests that a secret is never shown: the text as shown, less every
// occurrence of a value that may legitimately hold the secret's letters (a
// database path such as "/tmp/sorvan-test-databases/x.fdb" holds the test
// server's password "sorvan-test").
#pragma once

#include <string>

namespace sorvan::testing {

inline std::string ShownWithout(std::string text, const std::string& part) {
  if (part.empty()) return text;
  for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
  return text;
}

}  // namespace sorvan::testing
