/*
 * Checks the process-wide Trace: which lines its level, id and destination settings let through,
 * how text reaches a callback or a file, and how its lifetime is counted. Most tests use a fixture
 * that creates the trace and installs a recording callback, then gives the trace back, which
 * restores the defaults for the next test. The thread and lifetime tests manage the trace
 * themselves. Because the state is global, each CreateTrace needs its own ReturnTrace, or settings
 * would leak into later tests.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "kit/trace.h"

namespace kit_trace_test {

using webrtc::Trace;

struct Line {
  webrtc::TraceLevel level;
  std::string text;
};

class RecordingCallback : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    // Builds the copy from the given length and does not rely on a terminator.
    lines.push_back({level, std::string(message, static_cast<size_t>(length))});
    // Runs after the outer line is stored, so a nested line that got through would show up as a
    // second entry.
    if (trace_inside) Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "from inside the callback");
  }
  std::vector<Line> lines;
  bool trace_inside = false;
};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class KitTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace::CreateTrace();
    ASSERT_EQ(0, Trace::SetTraceCallback(&callback_));
  }
  void TearDown() override { Trace::ReturnTrace(); }
  // A member of the fixture, so it is still alive when TearDown gives the trace back; a local in
  // SetUp would leave Trace with a dangling pointer.
  RecordingCallback callback_;
};

TEST_F(KitTraceTest, StartsWithTheDefaultFilters) {
  EXPECT_EQ(78u, Trace::LevelFilter());
  EXPECT_EQ(webrtc::kTraceAllIds, Trace::IdFilter());
  // The destination is a set of bits, 1 for the file and 2 for the callback, so 3 means both.
  EXPECT_EQ(3u, Trace::Destination());
}

TEST_F(KitTraceTest, FilterTable) {
  // An id holds the engine in the upper 16 bits and the channel in the lower 16: engine 1, channel
  // 3 is 65539.
  const int32_t channel_id = (1 << 16) | 3;       // engine 1, channel 3
  const int32_t other_channel = (1 << 16) | 4;    // engine 1, channel 4
  // The lower half 0xFFFF stands for no single channel, which is why a filter on channel 3 of
  // engine 1 still lets this id through.
  const int32_t engine_object = (1 << 16) | 0xFFFF;
  const int32_t other_engine = (0 << 16) | 3;
  struct Case {
    const char* name;
    uint32_t level_filter;
    int32_t id_filter;
    uint32_t destination;
    uint32_t level;
    int32_t id;
    // Whether the callback gets the line; a line meant for the file alone counts as not kept.
    bool kept;
  } cases[] = {
      {"default filter keeps WARNING", 78, -1, 3, webrtc::kTraceWarning, channel_id, true},
      {"default filter keeps ERROR", 78, -1, 3, webrtc::kTraceError, channel_id, true},
      {"default filter keeps CRITICAL", 78, -1, 3, webrtc::kTraceCritical, -1, true},
      {"default filter keeps HEALTHINFO", 78, -1, 3, webrtc::kTraceHealthInfo, 0, true},
      {"default filter drops STATEINFO", 78, -1, 3, webrtc::kTraceStateInfo, channel_id, false},
      {"default filter drops STREAM", 78, -1, 3, webrtc::kTraceStream, channel_id, false},
      {"default filter drops DEBUG", 78, -1, 3, webrtc::kTraceDebug, channel_id, false},
      {"DEBUGINFO alone", webrtc::kTraceDebugInfo, -1, 3, webrtc::kTraceDebugInfo, channel_id, true},
      {"all levels keep MEMORY", webrtc::kTraceAll, -1, 3, webrtc::kTraceMemory, channel_id, true},
      {"filter 0 drops everything", 0, -1, 3, webrtc::kTraceCritical, channel_id, false},
      {"id filter keeps its id", 78, channel_id, 3, webrtc::kTraceError, channel_id, true},
      {"id filter drops another channel", 78, channel_id, 3, webrtc::kTraceError, other_channel, false},
      {"id filter drops another engine", 78, channel_id, 3, webrtc::kTraceError, other_engine, false},
      {"id filter keeps id -1", 78, channel_id, 3, webrtc::kTraceError, -1, true},
      {"id filter keeps its engine's objects", 78, channel_id, 3, webrtc::kTraceError, engine_object, true},
      {"destination file only skips the callback", 78, -1, 1, webrtc::kTraceError, channel_id, false},
      {"destination 0 skips the callback", 78, -1, 0, webrtc::kTraceError, channel_id, false},
      {"destination callback only", 78, -1, 2, webrtc::kTraceError, channel_id, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the fixture's callback and the global settings, so each one empties the list
    // and sets all three filters again. A case may therefore be added or moved without affecting
    // the others.
    callback_.lines.clear();
    Trace::SetLevelFilter(c.level_filter);
    Trace::SetIdFilter(c.id_filter);
    Trace::SetDestination(c.destination);
    Trace::Add(c.level, webrtc::kTraceVoice, c.id, "line %d", 7);
    // Must be an ASSERT, since the checks below read lines[0].
    ASSERT_EQ(c.kept ? 1u : 0u, callback_.lines.size());
    if (c.kept) {
      EXPECT_EQ(c.level, callback_.lines[0].level);
      EXPECT_NE(std::string::npos, callback_.lines[0].text.find("line 7"));
      EXPECT_NE(std::string::npos, callback_.lines[0].text.find(Trace::LevelTag(c.level)));
    }
    // ShouldAdd answers the same question (no file is open here).
    EXPECT_EQ(c.kept, Trace::ShouldAdd(c.level, webrtc::kTraceVoice, c.id));
  }
}

TEST_F(KitTraceTest, ShouldAddTakesALevelMaskAndNeedsADestination) {
  const int32_t thread_id = (1 << 16) + 10000;
  const uint32_t mask = webrtc::kTraceDebug | webrtc::kTraceStateInfo;
  // The default filter lets through neither of the two levels in the mask.
  EXPECT_FALSE(Trace::ShouldAdd(mask, webrtc::kTraceUtility, thread_id));
  Trace::SetLevelFilter(webrtc::kTraceDebug);
  // One level in common with the filter is enough: DEBUG passes although STATEINFO does not.
  EXPECT_TRUE(Trace::ShouldAdd(mask, webrtc::kTraceUtility, thread_id));
  ASSERT_EQ(0, Trace::SetTraceCallback(nullptr));
  EXPECT_FALSE(Trace::ShouldAdd(mask, webrtc::kTraceUtility, thread_id));  // nobody would take the line
}

TEST_F(KitTraceTest, TextIsCutAt319Characters) {
  const std::string long_text(400, 'x');
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVideo, -1, "%s", long_text.c_str());
  Trace::AddText(webrtc::kTraceError, webrtc::kTraceVideo, -1, long_text.c_str());
  ASSERT_EQ(2u, callback_.lines.size());
  for (const Line& line : callback_.lines) {
    // Something is written ahead of the text, so the length is counted from the first 'x'. For
    // this to hold, that leading part must not contain a lower-case x.
    const size_t first = line.text.find('x');
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(319u, line.text.size() - first);
  }
}

TEST_F(KitTraceTest, AddTextIsNotFormatted) {
  // The text holds "%d" and "%s" with no arguments to match; passed on as a format it would read
  // arguments that are not there.
  Trace::AddText(webrtc::kTraceCritical, webrtc::kTraceLibraryLog, 0x20000, "100%d done %s");
  ASSERT_EQ(1u, callback_.lines.size());
  EXPECT_NE(std::string::npos, callback_.lines[0].text.find("100%d done %s"));
}

TEST_F(KitTraceTest, LinesTracedFromTheCallbackAreDropped) {
  // Makes Print call Trace::Add again. If that inner line were delivered, it would call Print once
  // more, and so on without end.
  callback_.trace_inside = true;
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "outer");
  ASSERT_EQ(1u, callback_.lines.size());
  EXPECT_NE(std::string::npos, callback_.lines[0].text.find("outer"));
}

TEST_F(KitTraceTest, FileNameCarriesItsCounter) {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir_template[] = "/tmp/kit_trace_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string dir = dir_template;
  char name[webrtc::kTraceMaxFileNameLength];
  snprintf(name, sizeof name, "%s/mnet_engine%d.log", dir.c_str(), 2);

  // With true, a counter goes in before the extension: mnet_engine2.log is opened as
  // mnet_engine2_1.log.
  ASSERT_EQ(0, Trace::SetTraceFile(name, true));
  char open_name[webrtc::kTraceMaxFileNameLength];
  ASSERT_EQ(0, Trace::TraceFile(open_name));
  EXPECT_EQ(dir + "/mnet_engine2_1.log", std::string(open_name));
  Trace::Add(webrtc::kTraceCritical, webrtc::kTraceUndefined, 0, "------------ MEDIANET LOG ------------");
  Trace::Add(webrtc::kTraceStateInfo, webrtc::kTraceUndefined, 0, "filtered out");

  // With a counter, a restart moves on to the next number and leaves the first file as it was.
  ASSERT_EQ(0, Trace::RestartFile());
  ASSERT_EQ(0, Trace::TraceFile(open_name));
  EXPECT_EQ(dir + "/mnet_engine2_2.log", std::string(open_name));
  Trace::SetDestination(webrtc::kTraceToCallback);
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "callback only");
  Trace::SetDestination(webrtc::kTraceToFile);
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "second file");
  // Ends writing to the file before both files are read back.
  ASSERT_EQ(0, Trace::SetTraceFile(nullptr));

  const std::string first = ReadFile(dir + "/mnet_engine2_1.log");
  EXPECT_NE(std::string::npos, first.find("CRITICAL"));
  EXPECT_NE(std::string::npos, first.find("------------ MEDIANET LOG ------------\n"));
  EXPECT_EQ(std::string::npos, first.find("filtered out"));
  const std::string second = ReadFile(dir + "/mnet_engine2_2.log");
  EXPECT_NE(std::string::npos, second.find("second file\n"));
  EXPECT_EQ(std::string::npos, second.find("callback only"));

  // The files go first, since rmdir removes only an empty directory.
  unlink((dir + "/mnet_engine2_1.log").c_str());
  unlink((dir + "/mnet_engine2_2.log").c_str());
  rmdir(dir.c_str());
}

TEST_F(KitTraceTest, FileWithoutCounterKeepsItsName) {
  char dir_template[] = "/tmp/kit_trace_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string name = std::string(dir_template) + "/plain.log";
  ASSERT_EQ(0, Trace::SetTraceFile(name.c_str()));
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "before restart");
  // Without a counter the same name is opened again and its old content is lost, so only the line
  // added afterwards is found below.
  ASSERT_EQ(0, Trace::RestartFile());
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "after restart");
  char open_name[webrtc::kTraceMaxFileNameLength];
  ASSERT_EQ(0, Trace::TraceFile(open_name));
  EXPECT_EQ(name, std::string(open_name));
  ASSERT_EQ(0, Trace::SetTraceFile(""));
  const std::string text = ReadFile(name);
  EXPECT_EQ(std::string::npos, text.find("before restart"));
  EXPECT_NE(std::string::npos, text.find("after restart"));
  unlink(name.c_str());
  rmdir(dir_template);
}

TEST_F(KitTraceTest, BadFileNamesAreRefused) {
  EXPECT_EQ(-1, Trace::SetTraceFile("/nonexistent-dir/x/mnet_engine0.log", true));
  // As many characters as the limit, which leaves no room for the terminating null.
  const std::string too_long(webrtc::kTraceMaxFileNameLength, 'a');
  EXPECT_EQ(-1, Trace::SetTraceFile(too_long.c_str()));
  EXPECT_EQ(-1, Trace::RestartFile());  // no file open
}

class CountingCallback : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel, const char*, int length) override {
    if (length > 0) ++lines;
  }
  // Atomic because Print may be called from either writer thread.
  std::atomic<int> lines{0};
};

TEST(KitTraceThreadsTest, LinesFromSeveralThreadsAllArrive) {
  Trace::CreateTrace();
  CountingCallback callback;
  ASSERT_EQ(0, Trace::SetTraceCallback(&callback));
  constexpr int kLines = 500;
  auto writer = [](int module) {
    for (int i = 0; i < kLines; ++i) {
      Trace::Add(webrtc::kTraceWarning, static_cast<webrtc::TraceModule>(module), -1, "line %d", i);
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  // Changes the id filter while both writers run. The lines use id -1, which passes under either
  // setting, so the total must still be exactly 2 x 500 = 1000.
  for (int i = 0; i < 100; ++i) Trace::SetIdFilter(i % 2 ? webrtc::kTraceAllIds : 5);  // id -1 passes both
  a.join();
  b.join();
  EXPECT_EQ(2 * kLines, callback.lines.load());
  // Taken out before the local callback goes out of scope; the line added next must leave the
  // count at 1000.
  ASSERT_EQ(0, Trace::SetTraceCallback(nullptr));
  Trace::Add(webrtc::kTraceWarning, webrtc::kTraceVoice, -1, "after removal");
  EXPECT_EQ(2 * kLines, callback.lines.load());
  Trace::ReturnTrace();
}

TEST(KitTraceLifetimeTest, NothingIsKeptWithoutATraceAndDefaultsComeBack) {
  RecordingCallback callback;
  // No trace exists yet, which is why this test does not use the fixture.
  EXPECT_EQ(-1, Trace::SetTraceCallback(&callback));
  EXPECT_EQ(-1, Trace::SetTraceFile("/tmp/never.log"));
  EXPECT_FALSE(Trace::ShouldAdd(webrtc::kTraceError, webrtc::kTraceVoice, -1));

  Trace::CreateTrace();
  // A second reference: the first ReturnTrace below must leave the callback and the level filter
  // in place.
  Trace::CreateTrace();
  ASSERT_EQ(0, Trace::SetTraceCallback(&callback));
  // Needed for the STATEINFO line below, which the default filter would drop. It also gives the
  // last check its meaning, as the filter must go back to 78 from another value.
  Trace::SetLevelFilter(webrtc::kTraceAll);
  Trace::ReturnTrace();  // one reference left
  Trace::Add(webrtc::kTraceStateInfo, webrtc::kTraceVoice, -1, "still here");
  EXPECT_EQ(1u, callback.lines.size());
  Trace::ReturnTrace();
  Trace::Add(webrtc::kTraceError, webrtc::kTraceVoice, -1, "gone");
  EXPECT_EQ(1u, callback.lines.size());
  EXPECT_EQ(78u, Trace::LevelFilter());
}

}  // namespace kit_trace_test
