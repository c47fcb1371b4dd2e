/*
 * Writes small and large files into a temporary folder and checks that ReverseLineReader hands
 * their lines out from the end to the start. Most tests drain a reader through allLinesBackwards
 * and compare the whole list, so a lost, doubled or misplaced line shows up. The others check the
 * message open() gives for a path it can't read.
 */
#include "util/reverse_line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "support/temporary_folder.h"
#include "util/file_io.h"

namespace quillon {
namespace {

// The default limit is the largest size_t, so no line is passed over unless a test asks for it.
std::vector<std::string> allLinesBackwards(const std::filesystem::path& path,
                                           std::size_t lineLimit = std::numeric_limits<std::size_t>::max()) {
  auto reader = ReverseLineReader::open(path, lineLimit);
  EXPECT_TRUE(reader);
  std::vector<std::string> lines;
  // The condition doesn't change inside the loop: it only skips the loop when open() failed, and
  // the break ends it.
  while (reader) {
    auto line = reader->previous();
    EXPECT_TRUE(line);
    // previous() answers in two layers: the outer one is empty on a read error, the inner one when
    // no lines are left. A blank line is neither, so it is kept and reading goes on.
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
    // What follows the last line feed counts as a line, even when empty. So "a\nbb\n" gives ""
    // first, and an empty file gives one empty line.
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
    // Each case has a file of its own, named after it, because appending to a shared one would mix
    // their contents.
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
    // Lengths run from 0 to 294 in steps of 7 and repeat every 43 lines, while the letter changes
    // with every line, so neighbours can't be mistaken for each other.
    lines.push_back(std::string(static_cast<std::size_t>(i * 7 % 301), static_cast<char>('a' + i % 26)));
    if (i == 1500) lines.back() = std::string(300000, 'L');
    content += lines.back() + "\n";
  }
  ASSERT_TRUE(appendToFile(path, content));
  // The leading empty line stands for the end of the file after the last line feed.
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

// A line longer than the limit is passed over, wherever it lies and however
// the blocks cut it; the lines around it come out as usual.
TEST(ReverseLineReader, PassesOverLinesLongerThanTheLimit) {
  const testing::TemporaryFolder folder;
  const std::string longLine(200000, 'L');
  // The limit is 1000 bytes without the line feed: 1000 are kept, 1001 are not. A line passed over
  // leaves no empty entry behind, so a file holding nothing else gives an empty list.
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"in the middle", "a\n" + longLine + "\nb\n", {"", "b", "a"}},
      {"first", longLine + "\nb\n", {"", "b"}},
      {"last, without a line feed", "a\n" + longLine, {"a"}},
      {"the only line", longLine, {}},
      {"exactly the limit", "a\n" + std::string(1000, 'x') + "\n", {"", std::string(1000, 'x'), "a"}},
      {"one byte more", "a\n" + std::string(1001, 'x') + "\n", {"", "a"}},
      {"two in a row", "a\n" + longLine + "\n" + longLine + "\nb", {"b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    ASSERT_TRUE(appendToFile(path, c.content));
    EXPECT_EQ(allLinesBackwards(path, 1000), c.lines);
  }
}

// A FIFO in the file's place used to hold open() until a writer came.
TEST(ReverseLineReader, OpensOnlyARegularFile) {
  const testing::TemporaryFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto endless = folder.path() / "endless";
  // Opening follows the link, so it is the target that must be judged. /dev/zero never ends and
  // holds no line feed.
  std::filesystem::create_symlink("/dev/zero", endless);
  for (const auto& path : {fifo, endless}) {
    const auto reader = ReverseLineReader::open(path);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().description, "Couldn't read " + path.string() + ": not a regular file");
  }
}

}  // namespace
}  // namespace quillon
