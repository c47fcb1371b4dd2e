/*
 * Checks how an AgentState is stored as JSON. Its fields are optional: an absent one is left out
 * on writing, and a missing or null member reads back as absent. A member that is present but
 * malformed fails the whole record, and toJson itself gives no value for a date its text form
 * can't hold.
 */
#include "store/agent_state.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

const Instant kNoon = Instant::fromUnixSeconds(1797422400);  // 2026-12-16T12:00:00Z

TEST(AgentStateJson, DefaultStateIsTheEmptyObject) {
  EXPECT_EQ(encodeCompact(*toJson(AgentState())), "{}");
  EXPECT_EQ(AgentState::fromJson(Json::object()), AgentState());
}

TEST(AgentStateJson, WritesOnlyPresentFieldsAndReadsThemBack) {
  AgentState state;
  state.lastAttempt = kNoon;
  state.lastCheck = kNoon + 60;
  state.waiting = WaitReason::quietHours(kNoon + 3600);
  const auto written = toJson(state);
  ASSERT_TRUE(written);
  // lastCleanup was not set, so it is missing from the text rather than written as null.
  EXPECT_EQ(encodeCompact(*written),
            R"({"lastAttempt":"2026-12-16T12:00:00Z","lastCheck":"2026-12-16T12:01:00Z",)"
            R"("waiting":{"quietHours":{"until":"2026-12-16T13:00:00Z"}}})");
  EXPECT_EQ(AgentState::fromJson(*written), state);
}

TEST(AgentStateJson, NullReadsAsAbsent) {
  const auto read = AgentState::fromJson(
      *parseJson(R"({"lastAttempt":null,"lastCleanup":"2026-12-16T12:00:00Z","lastCheck":null,"waiting":null})"));
  AgentState expected;
  expected.lastCleanup = kNoon;
  EXPECT_EQ(read, expected);
}

TEST(AgentStateJson, OneBadMemberFailsTheWholeRecord) {
  // In the first and fourth rows the other member is sound, and it is still lost along with the
  // bad one.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"lastAttempt":"2026-12-16T12:00:00Z","lastCleanup":"yesterday"})",
       "The member \"lastCleanup\" holds an invalid date"},
      {R"({"lastCheck":"2026-12-16T12:00:00.5Z"})", "The member \"lastCheck\" holds an invalid date"},
      {R"({"lastCheck":1797422400})", "Expected a date text for \"lastCheck\""},
      {R"({"lastCheck":"2026-12-16T12:00:00Z","waiting":{"napping":{}}})", "Invalid number of keys found, expected one."},
      {R"([])", "Expected an object for \"state\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = AgentState::fromJson(*parseJson(c.text));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, c.error);
  }
}

TEST(AgentStateJson, DatesAreWrittenInWholeSecondsAndCannotOverflowTheForm) {
  AgentState state;
  // The fraction is cut, not rounded: 0.999 seconds past noon is still written as 12:00:00.
  state.lastCheck = kNoon + 0.999;
  EXPECT_EQ(encodeCompact(*toJson(state)), R"({"lastCheck":"2026-12-16T12:00:00Z"})");
  // 1e12 seconds falls far beyond the year 9999, so a four-digit year can't hold it.
  state.lastCheck = Instant::fromUnixSeconds(1e12);
  EXPECT_FALSE(toJson(state));
}

TEST(AgentState, EqualityTellsAbsentFromPresent) {
  AgentState a;
  AgentState b;
  // A default Instant is still a value, so it must not compare equal to an absent one.
  b.lastCheck = Instant();
  EXPECT_NE(a, b);
  a.lastCheck = Instant();
  EXPECT_EQ(a, b);
  b.waiting = WaitReason::inUse();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillon
