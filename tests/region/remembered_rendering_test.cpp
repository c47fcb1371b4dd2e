/*
 * Tests a one-record cache on disk that spares the formatter when the same date and time is shown
 * again. The record pairs a key with a text: a matching key and an acceptable text answer
 * directly, and otherwise the date is rendered afresh and, if writing is allowed, the record is
 * replaced. The tests plant a record in a temporary folder, ask for the text and compare both the
 * answer and the file's exact content. A planted text unlike the real rendering shows which of the
 * two paths answered.
 */
#include "region/remembered_rendering.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/platform_halves.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"
#include "util/file_io.h"
#include "util/json.h"

namespace quillon {
namespace {

const Instant kEvening = Instant::fromUnixSeconds(1797448440);  // 2026-12-16T19:14:00Z

// Members are initialised in the order declared, and the order matters: TZ is set before the key
// is computed, since the empty zone in the region means the system's, and the folder exists before
// the path into it is formed. All of this runs before SetUp can skip, so a missing key becomes an
// empty string instead of being dereferenced.
class RememberedRendering : public ::testing::Test {
 protected:
  void SetUp() override {
#if QUILLON_MACOS_HALVES
    GTEST_SKIP() << "The Mac's formatters follow the user's settings, so nothing is remembered";
#endif
  }

  std::string remembered(Remembering remembering = Remembering::readAndWrite) {
    return rememberedShortDateTime(german, kEvening, file, remembering);
  }
  // Builds the file content that the code under test is expected to write, byte for byte, so a
  // change in the record's format shows up in the onDisk comparisons.
  static std::string record(const std::string& recordKey, const std::string& text) {
    return encodeCompact(Json{{"key", recordKey}, {"text", text}});
  }
  std::string onDisk() const { return readFile(file).value_or("(none)"); }

  const testing_support::ScopedEnvironment zone{"TZ", "Europe/Berlin"};
  const testing::TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "renderings.json";
  const Renderings german{Region{"de_DE", ""}};
  const std::string key = german.dateTimeKey(kEvening).value_or("");
};

TEST_F(RememberedRendering, RendersOnceThenAnswersFromTheRecord) {
  // An empty key would mean that nothing is remembered, and the checks below would then fail for
  // an unclear reason.
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(remembered(), "16.12.2026, 20:14");
  EXPECT_EQ(onDisk(), record(key, "16.12.2026, 20:14"));
  // The record, not the formatter, answers under the same key.
  folder.write("renderings.json", record(key, "as remembered"));
  EXPECT_EQ(remembered(), "as remembered");
}

TEST_F(RememberedRendering, RendersAgainWhenAnythingInTheKeyChanged) {
  // One extra character makes the key differ, so the planted text must lose although the record is
  // otherwise well formed.
  folder.write("renderings.json", record(key + "0", "stale"));
  EXPECT_EQ(remembered(), "16.12.2026, 20:14");
  EXPECT_EQ(onDisk(), record(key, "16.12.2026, 20:14"));

  // The zone's offset at that instant is part of the key.
  const testing_support::ScopedEnvironment tokyo("TZ", "Asia/Tokyo");
  // The file still holds Berlin's record here. Tokyo is nine hours ahead of UTC, so 19:14 becomes
  // 04:14 on the next day, from the same renderings object.
  EXPECT_EQ(remembered(), "17.12.2026, 04:14");
}

// A text remembered by an older Quillon, whose forms had two-digit years,
// is never taken for one of today's under the key that version wrote: the
// key carries the forms' revision.
TEST_F(RememberedRendering, RendersAgainWhatAnOlderFormRemembered) {
  const auto platform = key.find("ICU ");
  ASSERT_NE(platform, std::string::npos) << key;
  // Dropping what stands before the platform part leaves a key without the revision. The assertion
  // above guards this, since substr throws when given npos.
  const std::string olderKey = key.substr(platform);
  folder.write("renderings.json", record(olderKey, "16.12.26, 20:14"));
  EXPECT_EQ(remembered(), "16.12.2026, 20:14");
  EXPECT_EQ(onDisk(), record(key, "16.12.2026, 20:14"));
}

// Where a case carries the current key, the key cannot be the reason for refusing it; the text or
// the file itself must be. In the UTF-8 case the byte C3 opens a two-byte sequence that the
// parenthesis does not continue.
TEST_F(RememberedRendering, TakesADamagedRecordForNone) {
  const struct {
    const char* name;
    std::string content;
  } damaged[] = {
      {"not JSON", "{\"key\":"},
      {"not an object", "[]"},
      {"no text", encodeCompact(Json{{"key", key}})},
      {"a text that is no string", encodeCompact(Json{{"key", key}, {"text", 3}})},
      {"an empty text", record(key, "")},
      {"invalid UTF-8", "{\"key\":\"" + key + "\",\"text\":\"\xC3(\"}"},
      {"too large", record(key, std::string(5000, 'x'))},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    folder.write("renderings.json", c.content);
    EXPECT_EQ(remembered(), "16.12.2026, 20:14");
    EXPECT_EQ(onDisk(), record(key, "16.12.2026, 20:14"));
  }
}

// The record's text goes to a terminal as it stands: a text that no formatter
// makes is rendered again and replaced, and one that a formatter could have
// made is kept.
TEST_F(RememberedRendering, TakesOnlyATextThatAFormatterCouldHaveMade) {
  // The lengths mark the limit from both sides: 257 characters are refused here and 256 are kept
  // below. The NUL case passes its length, 15, because a string built from the bare literal would
  // end at the NUL.
  const struct {
    const char* name;
    std::string text;
  } forged[] = {
      {"a line feed", "16.12.26, 20:14\nStarted a backup"},
      {"a carriage return", "16.12.26\r20:14"},
      {"an escape sequence", "\x1b[2J\x1b]0;title\x07 16.12.26"},
      {"a tab", "16.12.26,\t20:14"},
      {"DEL", "16.12.26\x7f"},
      {"a C1 control (CSI)", "16.12.26 \u009b2J"},
      {"a line separator",
       "16.12.26\u2028"
       "20:14"},
      {"a direction override",
       "\u202e"
       "41:02 ,62.21.61"},
      {"a direction isolate",
       "\u2067"
       "16.12.26\u2069"},
      {"a NUL", std::string("16.12.26\0 20:14", 15)},
      {"a text longer than a rendering", std::string(257, '1')},
  };
  for (const auto& c : forged) {
    SCOPED_TRACE(c.name);
    folder.write("renderings.json", record(key, c.text));
    // The read-only call comes first because it leaves the forged record in place for the next
    // call, which then has to refuse it again and replace it.
    EXPECT_EQ(remembered(Remembering::readOnly), "16.12.2026, 20:14");
    EXPECT_EQ(remembered(), "16.12.2026, 20:14");
    EXPECT_EQ(onDisk(), record(key, "16.12.2026, 20:14"));
  }
  // The narrow no-break space and the direction marks U+200F and U+061C occur in real locale
  // output, so a filter that refused every unusual character would render these dates again each
  // time.
  for (const std::string& kept :
       {std::string("12/16/26, 4:00\u202FPM"), std::string("\u200f16.12.26 \u061c20:14"), std::string(256, '1')}) {
    folder.write("renderings.json", record(key, kept));
    EXPECT_EQ(remembered(), kept);
  }
}

TEST_F(RememberedRendering, NeverWaitsOnAFifoInTheRecordsPlace) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(remembered(Remembering::readOnly), "16.12.2026, 20:14");
}

TEST_F(RememberedRendering, ReadsButDoesNotWriteWhenAskedNotTo) {
  EXPECT_EQ(remembered(Remembering::readOnly), "16.12.2026, 20:14");
  // The first call found no record, so a file here could only come from a write that readOnly
  // forbids.
  EXPECT_FALSE(std::filesystem::exists(file));
  folder.write("renderings.json", record(key, "as remembered"));
  EXPECT_EQ(remembered(Remembering::readOnly), "as remembered");
}

TEST_F(RememberedRendering, KeepsNothingWithoutAKey) {
  // A named zone gives no key and neither do the plain renderings, so both calls render directly
  // even with writing allowed, and the last check finds no file from either.
  const Renderings named(Region{"de_DE", "Europe/Berlin"});
  EXPECT_EQ(rememberedShortDateTime(named, kEvening, file, Remembering::readAndWrite), "16.12.2026, 20:14");
  const Renderings plain = Renderings::plain(Region{"de_DE", ""});
  EXPECT_EQ(rememberedShortDateTime(plain, kEvening, file, Remembering::readAndWrite), "2026-12-16 20:14");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace quillon
