/*
 * Runs small shell scripts as child processes and checks what the runner makes of them: standard
 * output on success, or an error with a kind and a message. The message is taken from what the
 * child printed, or built from its exit status, signal, time-out or launch failure. The later
 * tests cover children that outlast their time limit, leave a grandchild holding the pipes or
 * print more than the output limit. Scripts end on purpose in unusual ways, so their exact shell
 * wording matters.
 */
#include "timemachine/tool_runner.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/temporary_folder.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// The time until the child is told to end, then the grace period before it is killed. The first
// value appears in messages as "0.3 s".
constexpr ChildTimeLimit shortLimit{300ms, 300ms};

class ToolRunnerTest : public ::testing::Test {
 protected:
  // Each call writes the script under the same name, so run one before making the next. Messages
  // about a child that ran start with this file name, "tool".
  std::string tool(std::string_view body) { return folder.writeScript("tool", body).string(); }

  testing::TemporaryFolder folder;
};

TEST_F(ToolRunnerTest, SuccessReturnsStandardOutputUnchangedAndIgnoresStandardError) {
  // The raw string leaves the backslashes to the shell's printf, which turns \377 into a single
  // byte that isn't valid UTF-8. On success that byte, the leading blank and both line feeds must
  // come back untouched.
  const auto output = run(tool(R"(printf ' out\377\n\n'; echo 'warning' >&2)"), {}, shortLimit);
  ASSERT_TRUE(output.has_value()) << output.error().description;
  EXPECT_EQ(*output, " out\377\n\n");
}

// The kind tells a signal from the tool's own words, which may name one
// too: only the ending itself decides it.
TEST_F(ToolRunnerTest, FailureMessageFollowsTheStreamAndTrimmingRules) {
  constexpr auto other = Error::Kind::other;
  constexpr auto signaled = Error::Kind::signaled;
  // Standard error is used if it holds any byte at all, and is trimmed only afterwards: a lone
  // line feed there leaves nothing, so the exit status is reported and 'ignored' is not. In the
  // UTF-8 row, \340\200 gives two replacement characters because \200 can't follow \340, so each
  // byte is invalid by itself. The signal rows use $$, the script's own process ID, so that the
  // child itself dies of the signal.
  const struct {
    const char* name;
    const char* body;
    std::string message;
    // Rows that give no kind expect an ordinary failure.
    Error::Kind kind = Error::Kind::other;
  } cases[] = {
      {"one line on standard error", R"(echo '  it broke  ' >&2; exit 1)", "it broke"},
      {"standard error holding only a line feed wins over standard output",
       R"(echo 'ignored'; echo >&2; exit 2)", "tool exited with 2"},
      {"empty standard error falls back to standard output", R"(printf '  word \n'; exit 3)", "word"},
      {"no output at all", "exit 1", "tool exited with 1"},
      {"only white space on standard output", R"(printf ' \t\r\n'; exit 4)", "tool exited with 4"},
      {"invalid UTF-8 becomes U+FFFD", R"(printf '\377bad\340\200' >&2; exit 1)", "\uFFFDbad\uFFFD\uFFFD"},
      {"Unicode white space and line breaks are trimmed",
       R"(printf '\342\200\250\302\240 message \302\205\343\200\200\n' >&2; exit 1)", "message"},
      {"inner white space stays", R"(printf 'two\n lines\n' >&2; exit 1)", "two\n lines"},
      {"a signal is named as a signal", "kill -9 $$", "tool was killed by signal 9 (Killed)", signaled},
      {"a crash is named as one", "kill -s SEGV $$", "tool was killed by signal 11 (Segmentation fault)", signaled},
      {"what a crashed tool said follows", "echo 'half done' >&2; kill -s ABRT $$",
       "tool was killed by signal 6 (Abort): half done", signaled},
      {"a tool's own words that name a signal or a time-out are its words",
       "echo 'helper was killed by signal 9, and was ended after 5 s' >&2; exit 1",
       "helper was killed by signal 9, and was ended after 5 s", other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto output = run(tool(c.body), {}, shortLimit);
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().description, c.message);
    EXPECT_EQ(output.error().kind, c.kind);
  }
}

TEST_F(ToolRunnerTest, EveryArgumentReachesTheChildAsOneArgumentWithoutAShell) {
  // Each entry would change if a shell read it again: the blank would split, the empty one vanish,
  // the command run and the star expand. The brackets show where each argument begins and ends.
  const std::vector<std::string> arguments = {"two words", "", "$(touch pwned)", "'quoted'", "*", "a\nb"};
  const auto output = run(tool(R"(for a in "$@"; do printf '[%s]' "$a"; done)"), arguments, shortLimit);
  ASSERT_TRUE(output.has_value()) << output.error().description;
  EXPECT_EQ(*output, "[two words][][$(touch pwned)]['quoted'][*][a\nb]");
}

TEST_F(ToolRunnerTest, FloodsOnBothStreamsAreCapturedWhole) {
  // Several megabytes on each stream: more than any pipe buffer, so reading
  // one stream to its end before the other would deadlock.
  const auto body = R"(head -c 3000000 /dev/zero | tr '\0' e >&2
head -c 2000000 /dev/zero | tr '\0' o
exit )";
  // The body ends in "exit ", so the digit added here is the script's status. The limit is longer
  // than elsewhere because megabytes have to pass through the pipes.
  const auto success = run(tool(std::string(body) + "0"), {}, {10s, 1s});
  ASSERT_TRUE(success.has_value()) << success.error().description;
  EXPECT_EQ(*success, std::string(2000000, 'o'));

  // Standard error was read whole too: the message is its start.
  const auto failed = run(tool(std::string(body) + "1"), {}, {10s, 1s});
  ASSERT_FALSE(failed.has_value());
  // The ellipsis takes three bytes in UTF-8, so the cut message is exactly toolMessageLimit bytes
  // long.
  EXPECT_EQ(failed.error().description, std::string(toolMessageLimit - 3, 'e') + "\u2026");
}

// 8 MB of error text used to become one 8 MB activity entry and report
// line. The message is cut to a few KB, at a character boundary, marked as
// cut; a message within the limit stays whole.
TEST_F(ToolRunnerTest, AFloodOfErrorTextIsCutToTheMessageLimit) {
  // "xy" and then two-byte characters: the limit falls inside one of them.
  const auto flood = run(tool(R"sh(printf xy >&2; yes "$(printf '\303\251')" | head -n 4000000 | tr -d '\n' >&2; exit 1)sh"), {},
                         {10s, 1s});
  ASSERT_FALSE(flood.has_value());
  // Grows by whole characters while they fit in the room left beside the three-byte ellipsis.
  std::string expected = "xy";
  while (expected.size() + 2 <= toolMessageLimit - 3) expected += "\u00e9";
  EXPECT_EQ(flood.error().description, expected + "\u2026");
  // Not an equality, as stopping at a character boundary can leave a byte unused. With a limit of
  // 12, nine bytes would be left for text, "xy" and three characters would fill eight, and the
  // message would have 11.
  EXPECT_LE(flood.error().description.size(), toolMessageLimit);

  // Exactly at the limit, so nothing is cut and no ellipsis is added.
  const std::string fits(toolMessageLimit, 'w');
  const auto whole = run(tool("printf '" + fits + "' >&2; exit 1"), {}, {10s, 1s});
  ASSERT_FALSE(whole.has_value());
  EXPECT_EQ(whole.error().description, fits);
}

TEST_F(ToolRunnerTest, LaunchFailuresNameThePathAndTheReason) {
  const auto missing = (folder.path() / "missing").string();
  const auto notExecutable = folder.write("plain", "#!/bin/sh\nexit 0\n").string();
  // A missing file, a file without execute permission and a folder. These messages give the full
  // path, unlike those about a tool that ran, which give only its file name.
  const struct {
    std::string path;
    std::string description;
  } cases[] = {
      {missing, "Couldn't launch " + missing + ": No such file or directory"},
      {notExecutable, "Couldn't launch " + notExecutable + ": Permission denied"},
      {folder.path().string(), "Couldn't launch " + folder.path().string() + ": Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto output = run(c.path, {"status"}, shortLimit);
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().description, c.description);
    EXPECT_EQ(output.error().kind, Error::Kind::notLaunched);
  }
}

class ToolTimeLimitTest : public ToolRunnerTest {
 protected:
  // Runs `body` and checks that the call ended within the limit and its
  // grace period (plus slack for a busy machine).
  Expected<std::string> runTimed(std::string_view body) {
    // The limit and grace period add up to 0.6 s. The bound of 3 s leaves slack but stays under
    // the 5 s and 30 s sleeps in the scripts, so a call that waited for a sleep to finish would
    // fail here.
    const auto start = std::chrono::steady_clock::now();
    auto output = run(tool(body), {}, shortLimit);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    return output;
  }
};

TEST_F(ToolTimeLimitTest, ASilentChildPastTheLimitIsTerminated) {
  // With exec, sleep replaces the shell, so the signal reaches the sleeping process itself and no
  // grandchild is left.
  const auto output = runTimed("exec sleep 30");
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().description, "tool was ended after 0.3 s");
  EXPECT_EQ(output.error().kind, Error::Kind::timedOut);
}

TEST_F(ToolTimeLimitTest, TextWrittenBeforeTheTerminationIsTheMessage) {
  const auto output = runTimed("echo 'still working' >&2; exec sleep 30");
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().description, "tool was ended after 0.3 s: still working");
  EXPECT_EQ(output.error().kind, Error::Kind::timedOut);
}

TEST_F(ToolTimeLimitTest, AChildIgnoringTheTerminationSignalIsKilled) {
  // An ignored signal stays ignored across exec, so sleep doesn't react to SIGTERM and only the
  // kill after the grace period ends it. The message is the same as for a child that obeyed.
  const auto output = runTimed("trap '' TERM; exec sleep 30");
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().description, "tool was ended after 0.3 s");
  EXPECT_EQ(output.error().kind, Error::Kind::timedOut);
}

TEST_F(ToolTimeLimitTest, WhatAChildSaysOnTerminationIsKeptWhileAGrandchildHoldsThePipes) {
  // The sleep runs in the background because a shell interrupts wait to run its trap at once, but
  // would finish a foreground command first. The sleep outlives the shell and keeps the pipes
  // open, so the call can't wait for end of file. The exit status 1 doesn't turn the time-out into
  // an ordinary failure.
  const auto output = runTimed("trap 'echo \"interrupted\" >&2; exit 1' TERM; sleep 5 & wait");
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().description, "tool was ended after 0.3 s: interrupted");
  EXPECT_EQ(output.error().kind, Error::Kind::timedOut);
}

TEST_F(ToolTimeLimitTest, AChildThatClosedItsStreamsIsStillBoundByTheLimit) {
  // Both pipes reach end of file at once, so the wait for the child's exit must be bound by the
  // limit as well.
  const auto output = runTimed("exec >&- 2>&-; exec sleep 30");
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().description, "tool was ended after 0.3 s");
  EXPECT_EQ(output.error().kind, Error::Kind::timedOut);
}

TEST_F(ToolTimeLimitTest, AGrandchildHoldingThePipesDoesNotHoldTheCall) {
  // The child has ended by itself, so its own status decides.
  const auto succeeded = runTimed("sleep 5 & echo done");
  ASSERT_TRUE(succeeded.has_value()) << succeeded.error().description;
  EXPECT_EQ(*succeeded, "done\n");

  const auto failed = runTimed("sleep 5 & echo 'no disk' >&2; exit 1");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().description, "no disk");
}

// A stream past the output limit ends the call at once, the child as at the
// deadline, whatever status it ends with: kept whole it would take memory
// without bound. Up to the limit everything is kept.
TEST_F(ToolRunnerTest, AStreamPastTheOutputLimitFailsTheCall) {
  constexpr std::size_t kLimit = 100000;
  // The limit holds for each stream by itself: 100000 bytes on both, 200000 together, still
  // succeed.
  const auto exactly = run(tool("head -c 100000 /dev/zero | tr '\\0' o; head -c 100000 /dev/zero >&2"), {},
                           shortLimit, kLimit);
  ASSERT_TRUE(exactly.has_value()) << exactly.error().description;
  EXPECT_EQ(*exactly, std::string(kLimit, 'o'));

  // The same path that tool() writes to, needed because this message names the tool in full.
  const auto path = folder.path() / "tool";
  // The first row is a single byte over and exits with 0, yet must fail. The last writer ignores
  // SIGTERM and also SIGPIPE, so neither the request to end nor a closed pipe stops its loop, and
  // it has to be killed.
  const struct {
    const char* name;
    const char* body;
    std::string stream;
  } cases[] = {
      {"one byte too many, then a clean exit", "head -c 100001 /dev/zero; exit 0", "standard output"},
      {"an endless stream", "exec cat /dev/zero", "standard output"},
      {"an endless stream on standard error", "exec cat /dev/zero >&2", "standard error"},
      {"a writer that ignores SIGTERM", "trap '' TERM PIPE; while :; do head -c 65536 /dev/zero; done",
       "standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The time limit of 10 s is far off, so an endless stream must be stopped by its size; the
    // message checked below is the one for too much output, not for a time-out.
    const auto output = run(tool(c.body), {}, {10s, 300ms}, kLimit);
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().description,
              "Couldn't read the output of " + path.string() + ": more than 100000 bytes on " + c.stream);
  }
}

}  // namespace
}  // namespace quillon
