// Console filtering by module and level, and the shell commands that change it.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "mtlog_test_util.h"
#include "zur/shell.h"

namespace {

using mtlog_test::CaptureAppender;
using mtlog_test::PlatformFixture;
using mtlog_test::RunShell;
using mtlog_test::TelnetCapture;

class FilterTest : public PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    StartLocal();
    CLogClient::Instance().RegModule("MDL_A");
    CLogClient::Instance().RegModule("MDL_B");
  }
  // Which of the four levels of `module` the console filter lets through,
  // as a string of the level initials ("EWID").
  static std::string ConsolePasses(const char* module) {
    CLogClient& client = CLogClient::Instance();
    std::string out;
    // The telnet output is the console appender of the platform: logged
    // lines come out there coloured by level.
    TelnetCapture telnet;
    client.Log(module, MTLOG_LEVEL_ERROR, "lvl-E");
    client.Log(module, MTLOG_LEVEL_WARN, "lvl-W");
    client.Log(module, MTLOG_LEVEL_INFO, "lvl-I");
    client.Log(module, MTLOG_LEVEL_DEBUG, "lvl-D");
    const std::string text = telnet.Take();
    for (const char* l : {"E", "W", "I", "D"}) {
      if (text.find(std::string("lvl-") + l) != std::string::npos) out += l;
    }
    return out;
  }
};

TEST_F(FilterTest, DefaultsLetOnlyWarnAndErrorThrough) {
  EXPECT_EQ(ConsolePasses("MDL_A"), "EW");
  EXPECT_FALSE(CLogClient::Instance().IsInfoOn("MDL_A"));
  EXPECT_TRUE(CLogClient::Instance().IsDebugOff("MDL_A"));
}

// A thread keeps its last answer about a module's DEBUG lines; every change
// of a debug entry, made on any thread, and a name that only looks the same
// (the same buffer holding another module) must still be answered afresh.
// Each change is made right after its module was asked, and its module is
// the first asked after it.
TEST_F(FilterTest, DebugAnswersFollowEveryChange) {
  CLogClient& client = CLogClient::Instance();
  const std::string longName(60, 'L');  // too long to be kept
  client.RegModule(longName.c_str());
  char buffer[16] = "MDL_A";
  enum Module { kA, kB, kLong };
  const auto off = [&](Module m) {
    if (m == kLong) return client.IsDebugOff(longName.c_str());
    std::snprintf(buffer, sizeof buffer, m == kA ? "MDL_A" : "MDL_B");
    return client.IsDebugOff(buffer);
  };
  struct Step {
    const char* what;
    Module module;  // the one changed
    std::function<void()> change;
    bool offA, offB, offLong;
  };
  const Step steps[] = {
      {"A on", kA, [&] { client.SetDebug("MDL_A", 0); }, false, true, true},
      {"B on from another thread", kB,
       [&] { std::thread([&] { client.SetDebug("MDL_B", 0); }).join(); }, false, false, true},
      {"A off by the shell", kA, [] { ASSERT_TRUE(RunShell("lcdbgoff MDL_A")); }, true, false, true},
      {"long on", kLong, [&] { client.SetDebug(longName.c_str(), 0); }, true, false, false},
      {"all off", kB, [] { ASSERT_TRUE(RunShell("lcdbgoff")); }, true, true, true},
  };
  bool was[3] = {true, true, true};
  for (const Step& step : steps) {
    EXPECT_EQ(was[step.module], off(step.module)) << "before " << step.what;
    step.change();
    const bool now[3] = {step.offA, step.offB, step.offLong};
    for (Module m : {step.module, kA, kB, kLong, step.module}) {
      EXPECT_EQ(now[m], off(m)) << step.what << ", module " << m;
    }
    std::copy(std::begin(now), std::end(now), std::begin(was));
  }
}

TEST_F(FilterTest, TelnetLinesAreColouredByLevel) {
  TelnetCapture telnet;
  CLogClient::Instance().SetLevel("MDL_A", 20000);
  CLogClient::Instance().SetDebug("MDL_A", 0);
  CLogClient::Instance().Log("MDL_A", MTLOG_LEVEL_ERROR, "red");
  CLogClient::Instance().Log("MDL_A", MTLOG_LEVEL_WARN, "yellow");
  CLogClient::Instance().Log("MDL_A", MTLOG_LEVEL_INFO, "green");
  CLogClient::Instance().Log("MDL_A", MTLOG_LEVEL_DEBUG, "grey");
  const std::string text = telnet.Take();
  EXPECT_NE(text.find("\033[0;32;31m"), std::string::npos);
  EXPECT_NE(text.find("[MDL_A          ] ERROR - red"), std::string::npos);
  EXPECT_NE(text.find("\033[0;33m"), std::string::npos);
  EXPECT_NE(text.find("\033[0;32;32m"), std::string::npos);
  EXPECT_NE(text.find("\033[1;30m"), std::string::npos);
  EXPECT_NE(text.find("DEBUG - grey"), std::string::npos);
  EXPECT_NE(text.find("\033[0m"), std::string::npos);
}

// One row: a command line, then the console levels of MDL_A and MDL_B.
struct CommandCase {
  const char* name;
  std::vector<std::string> lines;
  const char* passes_a;
  const char* passes_b;
  const char* printed;  // expected in the telnet output, "" for nothing
};

// Stable test names for ctest (no pointer bytes of the row).
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class FilterCommandTest : public FilterTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(FilterCommandTest, ChangesTheFilter) {
  const CommandCase& c = GetParam();
  std::string printed;
  {
    TelnetCapture telnet;
    for (const std::string& line : c.lines) ASSERT_TRUE(RunShell(line)) << line;
    printed = telnet.Take();
  }
  EXPECT_EQ(ConsolePasses("MDL_A"), c.passes_a);
  EXPECT_EQ(ConsolePasses("MDL_B"), c.passes_b);
  if (*c.printed != '\0') {
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
  } else {
    EXPECT_EQ(printed.find("[error]"), std::string::npos) << printed;
  }
}

const CommandCase kCommandCases[] = {
    {"LogOnOne", {"lclogon \"MDL_A\""}, "EWI", "EW", ""},
    {"LogOnAll", {"lclogon"}, "EWI", "EWI", ""},
    {"LogOnWord", {"lclogon MDL_A"}, "EWI", "EW", ""},
    {"LogOff", {"lclogon", "lclogoff \"MDL_A\""}, "EW", "EWI", ""},
    {"DebugOnOne", {"lcdbgon \"MDL_B\""}, "EW", "EWD", ""},
    {"DebugOnAllThenOff", {"lcdbgon", "lcdbgoff MDL_A"}, "EW", "EWD", ""},
    {"LevelWarnSwitchesInfoOff", {"lclogon", "lcloglvl MDL_A warn"}, "EW", "EWI", ""},
    {"LevelInfo", {"lcloglvl MDL_A info"}, "EWI", "EW", ""},
    {"LevelNoShield", {"lclogon", "lcloglvl MDL_A noshield"}, "EW", "EWI", ""},
    {"LevelError", {"lcloglvl MDL_A error"}, "EW", "EW", ""},
    {"UnregisteredModule", {"lclogon \"MDL_NONE\""}, "EW", "EW", "[error]logger not reged!\n"},
    {"NumberIsNoModule", {"lclogon 5"}, "EW", "EW", "[error]logger is not valid!\n"},
    {"LevelMissing", {"lcloglvl MDL_A"}, "EW", "EW", "[error]logger or loglevel is null!\n"},
    // The shell passes no argument for empty quotes.
    {"LevelEmptyQuotes", {"lcloglvl MDL_A \"\""}, "EW", "EW", "[error]logger or loglevel is null!\n"},
    {"LevelUnknown", {"lcloglvl MDL_A loud"}, "EW", "EW", "[error]loglevel can only be error,warn or info!\n"},
    {"LevelUnregistered", {"lcloglvl MDL_NONE info"}, "EW", "EW", "[error]logger not reged!\n"},
};

INSTANTIATE_TEST_SUITE_P(Commands, FilterCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterTest, DebugOnForAllDoesNotCoverModulesRegisteredLater) {
  ASSERT_TRUE(RunShell("lcdbgon"));
  CLogClient::Instance().RegModule("MDL_LATE");
  EXPECT_EQ(ConsolePasses("MDL_A"), "EWD");
  EXPECT_EQ(ConsolePasses("MDL_LATE"), "EW");
}

TEST_F(FilterTest, ShowLoggersHelpAndOsdLoggersPrint) {
  TelnetCapture telnet;
  ASSERT_TRUE(RunShell("lcshowloggers"));
  ASSERT_TRUE(RunShell("lcloghelp"));
  ASSERT_TRUE(RunShell("lcshowosdloggers"));
  const std::string text = telnet.Take();
  EXPECT_NE(text.find("MDL_A\n"), std::string::npos);
  EXPECT_NE(text.find("MDL_B\n"), std::string::npos);
  EXPECT_NE(text.find("lcprintfoff:  hide printf log\n"), std::string::npos);
  EXPECT_NE(text.find("osdlog 0 : close all modules \n "), std::string::npos);
  EXPECT_NE(text.find("osdlog 10 : OSD_SETTING \n "), std::string::npos);
}

// The shell changes the filter maps while many threads log through them
// (the filter looks modules up in the maps for every line and appender).
// The commands keep console output off, so the test measures the maps only.
TEST_F(FilterTest, FilterChangesWhileManyThreadsLogAreSafe) {
  CLogClient& client = CLogClient::Instance();
  for (int i = 0; i < 20; ++i) client.RegModule(("MDL_T" + std::to_string(i)).c_str());
  ASSERT_TRUE(RunShell("lclogoff"));
  std::atomic<bool> stop{false};
  std::atomic<long> looked_up{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      const std::string module = "MDL_T" + std::to_string(t);
      while (!stop.load()) {
        client.Log(module.c_str(), MTLOG_LEVEL_INFO, "info");
        client.Log(module.c_str(), MTLOG_LEVEL_DEBUG, "debug");
        mtLogInfo("f.cpp", t, module.c_str(), "info %d", t);
        mtLogDebug(module.c_str(), "debug %d", t);
        looked_up.fetch_add(1);
      }
    });
  }
  static const char* const kLevels[] = {" warn", " error", " noshield"};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  int i = 0;
  for (; std::chrono::steady_clock::now() < until; ++i) {
    const std::string t = "MDL_T" + std::to_string(i % 20);
    const std::string n = "MDL_N" + std::to_string(i);
    if (i % 50 == 0) {
      ASSERT_TRUE(RunShell("lcdbgoff"));
    }
    ASSERT_TRUE(RunShell("lcloglvl " + t + kLevels[i % 3]));
    ASSERT_TRUE(RunShell("lcdbgoff " + t));
    // New modules insert map entries while the writers look others up.
    client.RegModule(n.c_str());
    ASSERT_TRUE(RunShell("lclogon " + n));
    ASSERT_TRUE(RunShell("lcdbgon " + n));
  }
  stop.store(true);
  for (auto& w : writers) w.join();
  EXPECT_GT(looked_up.load(), 0);

  // After the storm the maps hold what the commands set last.
  CaptureAppender* cap = Capture();
  ASSERT_TRUE(RunShell("lclogon MDL_T3"));
  mtLogInfo("f.cpp", 1, "MDL_T3", "on");
  mtLogInfo("f.cpp", 1, "MDL_T4", "off");
  mtLogDebug("MDL_T3", "dbg");
  const std::string last = "MDL_N" + std::to_string(i - 1);
  EXPECT_TRUE(client.IsInfoOn(last.c_str()));
  EXPECT_FALSE(client.IsDebugOff(last.c_str()));
  const auto events = cap->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, "(f.cpp:1)on");
}

}  // namespace
