#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quillon::testing {

// An XML property list whose top level is a dictionary holding `entries`.
inline std::string plistDictionary(std::string_view entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + std::string(entries) +
         "</dict>\n</plist>\n";
}

// An XML property list with `value` as its top level.
inline std::string plistDocument(std::string_view value) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + std::string(value) +
         "\n</plist>\n";
}

// The bytes of a recorded sample in tests/data/timemachine.
inline std::string recordedSample(const std::string& name) {
  std::ifstream file(std::string(QUILLON_TEST_DATA_DIR) + "/timemachine/" + name, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace quillon::testing
