#include "util/reverse_line_reader.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"
#include "util/file_io.h"

namespace quillon {
namespace {

std::vector<std::string> allLinesBackwards(const std::filesystem::path& path) {
  auto reader = ReverseLineReader::open(path);
  EXPECT_TRUE(reader);
  std::vector<std::string> lines;
  while (reader) {
    auto line = reader->previous();
    EXPECT_TRUE(line);
    if (!line || !*line) break;
    lines.push_back(std::move(**line));
  }
  return lines;
}

TEST(ReverseLineReader, HandsOutLinesFromTheLastToTheFirst) {
  const testing::TemporaryFolder folder;
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {""}},
      {"final line feed", "a\nbb\n", {"", "bb", "a"}},
      {"no final line feed", "a\nbb", {"bb", "a"}},
      {"blank lines", "\n\na\n", {"", "a", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    ASSERT_TRUE(appendToFile(path, c.content));
    EXPECT_EQ(allLinesBackwards(path), c.lines);
  }
}

TEST(ReverseLineReader, JoinsLinesThatCrossBlocks) {
  const testing::TemporaryFolder folder;
  const auto path = folder.path() / "log";
  // Lines of many lengths, one of them far longer than a block.
  std::vector<std::string> lines;
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(i * 7 % 301), static_cast<char>('a' + i % 26)));
    if (i == 1500) lines.back() = std::string(300000, 'L');
    content += lines.back() + "\n";
  }
  ASSERT_TRUE(appendToFile(path, content));
  std::vector<std::string> expected{""};
  expected.insert(expected.end(), lines.rbegin(), lines.rend());
  EXPECT_EQ(allLinesBackwards(path), expected);
}

TEST(ReverseLineReader, FailsToOpenAMissingFile) {
  const testing::TemporaryFolder folder;
  const auto reader = ReverseLineReader::open(folder.path() / "missing");
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().description,
            "Couldn't read " + (folder.path() / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace quillon
