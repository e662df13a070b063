// Debug-shell dumps on a real platform: the command only posts, the dump
// table of the owning application's handler runs the dump on that
// application's task, and a command for an application that is not running
// prints a note.

#include <gtest/gtest.h>

#include <string>

#include "absins_platform.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zurtest/file_environment.h"
#include "zurtest/telnet_capture.h"

using namespace abstest;

namespace {

constexpr uint16_t kAppId = 210;
constexpr uint32_t kInsId = ZurMakeIID(kAppId, 1);
constexpr uint32_t kDumpShow = 7;
constexpr uint32_t kDumpUnbound = 8;

struct DumpRun {
  ZurTaskId task = 0;
  uint32_t arg1 = 0;
  uint32_t arg2 = 0;
  std::string text;
  std::string command;
};
Recorder<DumpRun>& Runs() {
  static Recorder<DumpRun> r;
  return r;
}
struct Hooked {
  uint32_t insId;
  uint32_t dumpId;
};
Recorder<Hooked>& Hooks() {
  static Recorder<Hooked> r;
  return r;
}

class CDumpHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  void Init();
  void Exit() { ExitRoutes(); }

 private:
  void DumpShow(const TMtDumpReq& req) {
    ZurPrintf(1, 0, "show %u %u %s\n", req.arg1, req.arg2, req.text);
    Runs().Add({ZurTaskSelf(), req.arg1, req.arg2, req.text, req.command});
  }
  static const TMtDumpRoute<CDumpHandler> kDumps[];
};
const TMtDumpRoute<CDumpHandler> CDumpHandler::kDumps[] = {
    {kDumpShow, &CDumpHandler::DumpShow},
};
// After the table: InitDumps takes it with its bound.
void CDumpHandler::Init() { InitDumps(kDumps); }

class CDumpIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override {
    handler_.Init();
    return 1;
  }
  void InsExit() override { handler_.Exit(); }
  uint32_t MessageProc(CMessage* msg) override { return static_cast<uint32_t>(handler_.HandleMsg(msg)); }

 private:
  CDumpHandler handler_{this};
};
using CDumpApp = zTemplate<CDumpIns, 1>;

// An application whose instance never comes up.
// Raw events its daemon takes (the daemon shares the application's mailbox).
Recorder<uint16_t>& DaemonEvents() {
  static Recorder<uint16_t> r;
  return r;
}
constexpr uint16_t kMarkerEvent = 29400;

class CFailedIns : public CDumpIns {
 public:
  uint32_t InsInit(uint32_t) override { return 0; }
  uint32_t DaemonMessageProc(CMessage* msg, CApp*) override {
    DaemonEvents().Add(msg->event);
    return 1;
  }
};
using CFailedApp = zTemplate<CFailedIns, 1>;

class DumpTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    TelnetFixture::SetUp();
    Runs().Clear();
    Hooks().Clear();
    MtSetDumpHook([](uint32_t insId, uint32_t dumpId) { Hooks().Add({insId, dumpId}); });
  }
  void TearDown() override {
    if (app_ != nullptr) {
      EXPECT_EQ(1, QuitApp(app_));
      EXPECT_TRUE(WaitAppGone(app_, kAppId));
      delete app_;
    }
    MtSetDumpHook(nullptr);
    TelnetFixture::TearDown();
  }
  template <class App>
  void Start() {
    app_ = new App;
    ASSERT_EQ(1, MtStartApp(app_, "dumptest", kAppId, 80, 200, 0, 0));
    TakeTelnet();  // the platform's lines about the new application
  }

  CApp* app_ = nullptr;
};

TEST_F(DumpTest, TheCommandOnlyPostsAndTheDumpRunsOnTheApplicationsTask) {
  Start<CDumpApp>();
  EXPECT_EQ(0, MtShellDump("mtshowthing", kInsId, kDumpShow, 3, 4, "some text"));
  ASSERT_TRUE(Runs().WaitCount(1));
  const DumpRun run = Runs().All().at(0);
  {
    CAppRef ref(kAppId);
    ASSERT_TRUE(ref);
    EXPECT_EQ(run.task, ref->m_hTask);
  }
  EXPECT_NE(run.task, ZurTaskSelf());
  EXPECT_EQ(run.arg1, 3u);
  EXPECT_EQ(run.arg2, 4u);
  EXPECT_EQ(run.text, "some text");
  EXPECT_EQ(run.command, "mtshowthing");
  ASSERT_TRUE(Hooks().WaitCount(1));
  EXPECT_EQ(Hooks().All().at(0).insId, kInsId);
  EXPECT_EQ(Hooks().All().at(0).dumpId, kDumpShow);
  EXPECT_EQ(TakeTelnet(), "show 3 4 some text\n");
}

TEST_F(DumpTest, LongTextIsCutAndAnUnboundDumpRunsNothing) {
  Start<CDumpApp>();
  const std::string longText(300, 'x');
  EXPECT_EQ(0, MtShellDump("mtshowthing", kInsId, kDumpShow, 0, 0, longText.c_str()));
  EXPECT_EQ(0, MtShellDump("mtnothing", kInsId, kDumpUnbound));
  EXPECT_EQ(0, MtShellDump("mtshowthing", kInsId, kDumpShow, 5));  // taken after the unbound one
  ASSERT_TRUE(Runs().WaitCount(2));
  const auto runs = Runs().All();
  EXPECT_EQ(runs.at(0).text, std::string(sizeof(TMtDumpReq{}.text) - 1, 'x'));
  EXPECT_EQ(runs.at(1).arg1, 5u);
  EXPECT_EQ(runs.at(1).text, "");
  ASSERT_TRUE(Hooks().WaitCount(2));
  EXPECT_EQ(Hooks().Count(), 2u);  // the unbound dump ran nothing
}

TEST_F(DumpTest, AnApplicationThatIsNotRunningGetsANote) {
  struct Row {
    const char* name;
    bool start;  // started, but its instance did not come up
  };
  for (const Row& row : {Row{"never started", false}, Row{"instance down", true}}) {
    SCOPED_TRACE(row.name);
    if (row.start) Start<CFailedApp>();
    EXPECT_EQ(0, MtShellDump("mtshowthing", kInsId, kDumpShow));
    if (row.start) {
      // Printed by the application's task once it takes the request; a
      // marker after it in the same mailbox tells when that is done.
      DaemonEvents().Clear();
      ASSERT_EQ(0, ZurPost(ZurMakeIID(kAppId, CINSTANCE_DAEMON), kMarkerEvent, nullptr, 0, 0, CINSTANCE_ALIAS, 0,
                           2000));
      ASSERT_TRUE(DaemonEvents().WaitCount(1));
    }
    EXPECT_EQ(TakeTelnet(), "[mtshowthing]application 210 is not running\n");
    EXPECT_EQ(Runs().Count(), 0u);
  }
}

const ::testing::Environment* const kPlatform = zurtest::AddFileEnvironment(__FILE__, new PlatformEnv);

}  // namespace
