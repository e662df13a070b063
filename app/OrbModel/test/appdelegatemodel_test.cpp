// The application model on the real adapters and client API over the bus
// harness: the start's steps as the bus messages session 1 posts and the
// host's calls, the stop, the agent's log pack (the packages' contents) and
// results, the crash report, the data store's re-initialisation, the object
// store's hand-over and the loaded images.

#include "orb/appdelegatemodel.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtcommon/mthelpers.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/crash.h"
#include "orb/netutil.h"
#include "orb/pinyin.h"
#include "orb/timeutil.h"
#include "orbmodel_fixture.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/run_program.h"

namespace {

using orb::AppDelegateModel;

// The host's calls in order, with the terminal record of the start.
class RecordingHost : public orb::ServiceHost {
 public:
  // Keeps a copy of the record, since the reference need not outlive the call; the start tests
  // read `terminal` only after startService has returned and the queues are drained.
  void mtStart(const TTerminalInfo_Api& record) override {
    calls.push_back("mtStart");
    terminal = record;
  }
  void createApiInstances() override { calls.push_back("createApiInstances"); }
  // The answer comes from `bridgeStarts`, and no process is run, so a start with this host leaves
  // no child behind. Both paths are kept for comparison with the configuration folder.
  bool startMediaBridge(const std::string& baseDir, const std::string& logDir) override {
    calls.push_back("startMediaBridge");
    bridgeBase = baseDir;
    bridgeLog = logDir;
    return bridgeStarts;
  }
  void stopMediaBridge() override { calls.push_back("stopMediaBridge"); }
  void mtStop() override { calls.push_back("mtStop"); }

  // Compared as a whole vector, so a call too many, a call too few or a changed order fails a
  // test. The fixture's Start() empties it, and what a test then sees belongs to its own steps.
  std::vector<std::string> calls;
  TTerminalInfo_Api terminal{};
  std::string bridgeBase, bridgeLog;
  bool bridgeStarts = true;
};

// The regular entries of a zip file: name -> contents.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  std::map<std::string, std::string> out;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  // A file that cannot be opened gives the same empty map as a package without entries. A test
  // that expects an empty package must therefore prove by other means that the file exists. The
  // reader is freed on this way out too.
  if (archive_read_open_filename(a, path.c_str(), 16384) != ARCHIVE_OK) {
    archive_read_free(a);
    return out;
  }
  archive_entry* entry = nullptr;
  // Any answer but ARCHIVE_OK ends the loop, the normal end of the archive as well as an error, so
  // a damaged package shows up as entries lacking in the map. The entry belongs to the reader and
  // must not be freed here.
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    std::string data;
    char buf[4096];
    // Signed on purpose: archive_read_data returns 0 at the end of the entry and a negative value
    // on an error, and both must end the loop before the count is cast to size_t.
    la_ssize_t n;
    while ((n = archive_read_data(a, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    // A name that occurs twice overwrites its earlier contents, so the map's size counts distinct
    // names, not archive entries.
    out[archive_entry_pathname(entry)] = data;
  }
  archive_read_free(a);
  return out;
}

// The zip held inside another, read back through a file of its own.
std::map<std::string, std::string> InnerZip(const std::string& bytes, const std::string& scratch) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // ZipEntries opens the same path. A named stream would still hold unwritten bytes at that point.
  std::ofstream(scratch, std::ios::binary) << bytes;
  return ZipEntries(scratch);
}

// Replaces an existing file and is closed when the statement ends. It makes no folders, so the
// folder of the path has to be there before the call.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that does not exist reads as an empty string. Where a test must tell absent from empty it
// asks ::access instead.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The permission bits with the set-id and sticky bits, without the file type. A path that cannot
// be examined gives 0, which fails any comparison with 0600 or 0700.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A u32 result of the agent as the configuration adapter posts it.
void PostAgentResult(uint32_t event, uint32_t value) {
  // The notification's name is the event number in decimal, so event 1595 is posted as "1595", and
  // the value lies under the key "u32" in a box of four bytes. The tests for malformed results
  // below vary just these parts.
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set("u32", mtc::platform::Box::of(value, mtc::ctrl::TypeEncoding("u32")));
  mtc::platform::NotificationCenter::defaultCenter().post(std::to_string(event), info);
}

// For events that carry no result: the observer gets no user information at all.
void PostAgentNote(uint32_t event) { mtc::platform::NotificationCenter::defaultCenter().post(std::to_string(event)); }

// The host is shared between the test and the model, so a test can still read the recorded calls
// after its model has gone. Each test gets a new model and a new host, and with them an empty call
// list and an uncounted crash.
class AppDelegateModelTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    orbtest::ModelTest::SetUp();
    host_ = std::make_shared<RecordingHost>();
    model_ = std::make_unique<AppDelegateModel>(host_);
  }
  void TearDown() override {
    (void)Drain();
    // The drain has run the blocks still queued, so none of them is left for the model's end. The
    // base fixture is taken down last, after the model and the reset of the base paths.
    model_.reset();
    // The stack's bases back to none, as the process started.
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath("", 0);
    (void)MtEntityPtr()->GetConfigCtrl()->SetMtBasePath("", 1);
    (void)MtInitSysPaths();
    orbtest::ModelTest::TearDown();
  }

  // <C>: the configuration folder in Application Support.
  std::string ConfigDir() const { return DataHome() + "/orb/Config"; }
  // <D>: the document folder.
  std::string DocumentDir() const { return StateHome() + "/orb/Config"; }

  // A start with the recording host, the bus messages it posted taken.
  void Start(int32_t type) {
    // Uses a fixed version, as the tests that call this look at what happens after a start and not
    // at the start itself.
    model_->startService(type, "8.0.0.3.4");
    (void)Drain();
    // Cleared after the drain, not before it: a step still on a queue would otherwise post later,
    // and the ExpectNothingPosted of the test would see it.
    ClearPosted();
    host_->calls.clear();
  }

  std::shared_ptr<RecordingHost> host_;
  std::unique_ptr<AppDelegateModel> model_;
};

// ---- the terminal-type table and the start's steps ----------------------------------

struct StartCase {
  const char* what;
  int32_t type;
  const char* version;
  const char* name;
  // The expected emModel of the terminal record; 0 for a type outside the table.
  int32_t model;
  int32_t serviceType;
  // Decides three expectations at once: the startMediaBridge call, the mtrtcservice module and the
  // two paths handed to the bridge.
  bool rtc;
};

// gtest finds this through the namespace of StartCase, so it must stay beside the struct. Without
// it a failing case would be shown as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class AppStartTest : public AppDelegateModelTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AppStartTest, TheStepsGoThroughTheOwnerInOrder) {
  const StartCase& c = GetParam();
  // Opened before the start because "startService start" must be in the captured text. The text is
  // read only after Stop(), here and in the other tests.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_start_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model_->startService(c.type, c.version);
  (void)Drain();

  // The host's part of the start, in its order.
  std::vector<std::string> calls = {"mtStart", "createApiInstances"};
  // The bridge is expected last, after the stack and the API instances.
  if (c.rtc) calls.push_back("startMediaBridge");
  EXPECT_EQ(host_->calls, calls);

  // The terminal record: the model, its name and the version text (32
  // characters at most), nothing else.
  const std::string appVersion = std::string("V") + c.version + "." + orb::TimeUtil::currentCompileDate();
  EXPECT_EQ(host_->terminal.emModel, c.model);
  EXPECT_EQ(std::string(host_->terminal.achModelName), c.name);
  // The long version shows the cut. "V8.0.0.3.4.5.6.7.8.9.10.11.12.13.14" alone has 35 characters,
  // so the record keeps "V8.0.0.3.4.5.6.7.8.9.10.11.12.13" and loses ".14" and the compile date.
  // getMtAppVersion, checked below, still gives the whole text.
  EXPECT_EQ(std::string(host_->terminal.achSoftwareVer), appVersion.substr(0, 32));
  EXPECT_EQ(host_->terminal.achMainModelName[0], '\0');
  EXPECT_EQ(host_->terminal.achHardwareVer[0], '\0');
  EXPECT_EQ(orb::OrbModel::getMtTerminalTypeName(), c.name);
  EXPECT_EQ(orb::OrbModel::getMtAppVersion(), appVersion);

  // The requests on session 1: the modules (mtrtcservice with RTC only,
  // never mtmp or mtpa), the telnet service off, the network in use, the
  // MAC address.
  std::vector<const char*> modules = {"agent", "misc", "rest", "im"};
  // Inserted between "im" and "vod" rather than appended, because the list is later compared in
  // order with the owner's start report.
  if (c.rtc) modules.push_back("mtrtcservice");
  for (const char* m : {"vod", "dcs", "upgrade"}) modules.push_back(m);
  for (const char* m : modules) {
    // The value is matched as protobuf text, so the module name stands in quotes: value: "agent".
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SrvStart_Cmd, {{"mt.TString", std::string("value: \"") + m + "\""}}))
        << m;
  }
  // The owner's start report shows the same module requests, each posted.
  std::vector<std::string> requested;
  for (const mtc::ctrl::StartStep& step : MtEntityPtr()->StartReport()) {
    // With position 0, rfind tests only for the prefix, and steps of other kinds are passed over.
    // The prefix with its blank has 12 characters, so substr(12) turns "SrvStartCmd agent" into
    // "agent".
    if (step.name.rfind("SrvStartCmd ", 0) != 0) continue;
    requested.push_back(step.name.substr(12));
    EXPECT_TRUE(step.ok) << step.name;
  }
  // Checks the order too, which the single ExpectPosted calls above do not.
  EXPECT_EQ(requested, std::vector<std::string>(modules.begin(), modules.end()));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, {{"mt.TBOOL32", "value: false"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetDeviceMac_Cmd));
  // ExpectPosted takes the message it matches, so whatever is left here is a request beyond the
  // expected ones, such as one more module.
  ExpectNothingPosted();

  // The process state after the start.
  EXPECT_TRUE(orb::OrbModel::getMtStarted());
  EXPECT_TRUE(orb::OrbModel::getReInitDssSuccess());
  EXPECT_EQ(orb::OrbModel::getMtServiceType(), c.serviceType);

  // Both bases are the configuration folder: the stack's log directory is
  // its "log".
  (void)MtInitSysPaths();
  char dir[256] = {};
  // An assertion, because the buffer is only worth comparing when the call filled it. The path
  // comes back with a closing slash.
  ASSERT_EQ(MtEntityPtr()->GetConfigCtrl()->GetMtSysDirPath(3, dir, sizeof dir, 1), 1u);
  EXPECT_EQ(std::string(dir), ConfigDir() + "/log/");
  if (c.rtc) {
    EXPECT_EQ(host_->bridgeBase, ConfigDir());
    EXPECT_EQ(host_->bridgeLog, ConfigDir() + "/RtcLog");
  }

  log.Stop();
  const std::string text = log.Text();
  // Each search starts where the line before was found, which makes this a check of the order as
  // well. A line that is not found leaves `at` alone, so the rest are still searched from the last
  // good place.
  size_t at = 0;
  // The texts must equal the logged ones letter for letter, "strart" included.
  for (const char* line : {"startService start", "MtEntityPtr()->MtStart start", "getLocalIPValue strart",
                           "getLocalIPValue end", "StartMtService"}) {
    const size_t pos = text.find(line, at);
    EXPECT_NE(pos, std::string::npos) << line;
    if (pos != std::string::npos) at = pos;
  }
  // The start's last step lists the loaded images, this program first.
  char self[4096] = {};
  // readlink writes no terminating zero. The zeroed buffer and the size less one supply it, even
  // for a path that fills the buffer.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // The " addr:" behind the path keeps a longer path with the same beginning from matching.
  const size_t images = text.find(std::string("image:") + self + " addr:");
  EXPECT_NE(images, std::string::npos) << text;
  // std::string::npos is the largest size_t and would pass this comparison, so the check for npos
  // above has to stay with it.
  EXPECT_GT(images, text.find("StartMtService"));
  EXPECT_EQ(text.find("image:"), images) << "no image line before the program's";
  EXPECT_NE(text.find("libc.so", images), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The generated names are Type3Case0, Type1Case1, Type9Case2 and Type5Case3. gtest wants them
// unique and made of letters, digits and underscores: the index makes them unique, and a negative
// type could not be named this way.
INSTANTIATE_TEST_SUITE_P(
    TerminalTypes, AppStartTest,
    ::testing::Values(StartCase{"Orb RTC", 3, "8.0.0.3.4", "ORB-RTC for MacOS", 88, 1, true},
                      StartCase{"Nimbara", 1, "8.0.0.3.4", "Nimbara Meetings for MacOS", 3, 0, false},
                      StartCase{"outside the table", 9, "8.0.0.3.4", "", 0, 0, false},
                      StartCase{"a long version is cut", 5, "8.0.0.3.4.5.6.7.8.9.10.11.12.13.14", "Lumalink-RTC for MacOS",
                                92, 1, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return "Type" + std::to_string(info.param.type) + "Case" +
                                                                std::to_string(info.index); });

TEST(TerminalTypeTableTest, EveryRowAndTheRowsOutside) {
  struct Row {
    int32_t type;
    const char* name;
    int32_t model;
    bool rtc;
    int32_t service;
  };
  // Covers 0 to 7 and the neighbours on both sides. A type outside gives an empty name and zeros,
  // not an error. The model does not identify a type: 0 and 1 share 3, 4 and 6 share 91, 5 and 7
  // share 92. The service type is 1 in exactly the rows with RTC.
  const Row rows[] = {
      {0, "Nimbara Meetings for iOS", 3, false, 0}, {1, "Nimbara Meetings for MacOS", 3, false, 0},
      {2, "ORB-RTC for iOS", 87, true, 1},          {3, "ORB-RTC for MacOS", 88, true, 1},
      {4, "Lumalink-RTC for iOS", 91, true, 1},     {5, "Lumalink-RTC for MacOS", 92, true, 1},
      {6, "Clarivo-RTC for iOS", 91, true, 1},      {7, "Clarivo-RTC for MacOS", 92, true, 1},
      {8, "", 0, false, 0},                         {-1, "", 0, false, 0},
      {9, "", 0, false, 0},
  };
  for (const Row& r : rows) {
    const orb::TerminalType t = orb::terminalTypeOf(r.type);
    EXPECT_EQ(t.name, r.name) << r.type;
    EXPECT_EQ(t.model, r.model) << r.type;
    EXPECT_EQ(t.rtc, r.rtc) << r.type;
    EXPECT_EQ(t.serviceType, r.service) << r.type;
  }
}

// The start leaves the name keys' Han to Latin transform to a block of the
// pool (not its own way), and that block makes it: a login's account
// information then finds it made. (The suite's first test: the later
// starts of the same program have it made already.)
TEST_F(AppDelegateModelTest, TheStartHasTheNameTransformMadeBesideIt) {
  // The transform is made once per process. If another test has had it made already, the check for
  // "not yet" cannot hold and is left out.
  const bool before = orb::PinyinMatchUtil::transformPrepared();
  model_->startService(3, "8.0.0.3.4");
  // Must stand between the start and the drain. The queues are run by hand, so the block left by
  // the start cannot have run yet, and a transform that is ready here was made by startService
  // itself.
  if (!before) EXPECT_FALSE(orb::PinyinMatchUtil::transformPrepared()) << "made on the start's own way";
  (void)Drain();
  EXPECT_TRUE(orb::PinyinMatchUtil::transformPrepared());
}

// ---- the stop ------------------------------------------------------------------------

TEST_F(AppDelegateModelTest, AStopBeforeAnyStartStopsOnlyTheBridge) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_stop_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model_->stopService();
  (void)Drain();
  // The bridge is stopped whether or not a start took place, while mtStop depends on the started
  // state, which the log shows as NO.
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"stopMediaBridge"}));
  ExpectNothingPosted();
  log.Stop();
  EXPECT_NE(log.Text().find("MtStarted :NO"), std::string::npos);
}

TEST_F(AppDelegateModelTest, AStopAfterTheStartEndsTheBridgeThenTheStack) {
  Start(3);
  model_->stopService();
  // No drain stands before this check, so stopService must have made both calls, in this order, by
  // the time it returns.
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"stopMediaBridge", "mtStop"}));
  // The cleared state is what keeps the second stop below from calling mtStop again.
  EXPECT_FALSE(orb::OrbModel::getMtStarted());
  // A second stop finds the stack stopped.
  host_->calls.clear();
  model_->stopService();
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"stopMediaBridge"}));
}

// ---- the agent's results -------------------------------------------------------------------

TEST_F(AppDelegateModelTest, PackInformationResultZeroStartsOneUploadAndFiveNone) {
  Start(3);
  struct Case {
    uint32_t u32;
    bool upload;
  };
  // Zero is success and another value is failure. Both cases go through the same started model;
  // the first one's request is taken by ExpectPosted, so the second begins with no message
  // waiting.
  for (const Case c : {Case{0, true}, Case{5, false}}) {
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_1595_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    PostAgentResult(1595, c.u32);
    (void)Drain();
    if (c.upload) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_StartUploadLog_Req)) << c.u32;
    }
    ExpectNothingPosted();
    log.Stop();
    const std::string text = log.Text();
    EXPECT_NE(text.find("agentSetPackLogInfoNotify"), std::string::npos);
    // Success and failure are both compared with the expected outcome, so exactly one of the two
    // lines must appear. The bare name checked above would also match either of them.
    EXPECT_EQ(text.find("agentSetPackLogInfoNotify success") != std::string::npos, c.upload) << c.u32;
    EXPECT_EQ(text.find("agentSetPackLogInfoNotify fail") != std::string::npos, !c.upload) << c.u32;
  }
}

// A result without its u32 (or with one of another size) is logged and
// starts nothing: it is no success.
TEST_F(AppDelegateModelTest, AResultWithoutItsU32IsLoggedAndStartsNoUpload) {
  Start(3);
  struct Case {
    const char* what;
    std::shared_ptr<mtc::platform::UserInfo> info;
  };
  auto shortBox = std::make_shared<mtc::platform::UserInfo>();
  // The value is zero on purpose: read without a check of its size, it would pass for the success
  // code and start an upload.
  const uint16_t two = 0;
  shortBox->set("u32", mtc::platform::Box::of(two, "S"));
  auto otherKey = std::make_shared<mtc::platform::UserInfo>();
  // Zero again, and of the right size, so only the key tells that this is not the result.
  otherKey->set("BOOL32", mtc::platform::Box::of(int32_t{0}, "i"));
  const Case cases[] = {{"no user information", nullptr}, {"a two-byte u32", shortBox}, {"another key", otherKey}};
  for (const Case& c : cases) {
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_1595x_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    // The three events are posted before one drain, and each must leave its own line. Event 1595
    // is the one for which a wrongly accepted zero would post a request.
    for (const uint32_t event : {1595u, 1596u, 1599u}) {
      mtc::platform::NotificationCenter::defaultCenter().post(std::to_string(event), c.info);
    }
    (void)Drain();
    ExpectNothingPosted();
    log.Stop();
    const std::string text = log.Text();
    for (const char* line : {"agentSetPackLogInfoNotify without its u32 result", "agentStartUploadLog without its u32 result",
                             "agentDevicePerformanceResponse without its u32 result"}) {
      EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line;
    }
    // The words are searched in the whole captured text, so the lines about a lacking result must
    // contain neither "success" nor "fail".
    for (const char* line : {"success", "fail"}) EXPECT_EQ(text.find(line), std::string::npos) << c.what << ": " << line;
  }
}

TEST_F(AppDelegateModelTest, UploadAndPerformanceResultsAreOnlyLogged) {
  Start(3);
  struct Case {
    uint32_t event;
    uint32_t u32;
    const char* line;
  };
  // As with 1595, zero is success and other values are failure. Unlike 1595, a success here leads
  // to no further request.
  const Case cases[] = {
      {1596, 0, "agentStartUploadLog success"},
      {1596, 7, "agentStartUploadLog fail"},
      {1599, 0, "agentDevicePerformance success"},
      {1599, 1, "agentDevicePerformance fail"},
  };
  for (const Case& c : cases) {
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_rsp_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    PostAgentResult(c.event, c.u32);
    (void)Drain();
    ExpectNothingPosted();
    log.Stop();
    EXPECT_NE(log.Text().find(c.line), std::string::npos) << c.line;
  }
  // Posted without user information and outside the log captures: the only expectation is that it
  // puts nothing on the bus.
  PostAgentNote(1602);
  (void)Drain();
  ExpectNothingPosted();
}

TEST_F(AppDelegateModelTest, ThePerformanceRequestIsAnsweredWithTheProcessFigures) {
  Start(3);
  PostAgentNote(1598);
  (void)Drain();
  // Only the message's name is checked, because the figures of the running process differ from run
  // to run.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_ReportDevicePerformance_Req));
  ExpectNothingPosted();
}

TEST_F(AppDelegateModelTest, NoAgentObserverBeforeTheStart) {
  // The same result makes a started model post an upload request, and 1597 makes it pack the logs.
  // Constructing the model must therefore not subscribe it; the start does.
  PostAgentResult(1595, 0);
  PostAgentNote(1597);
  (void)Drain();
  ExpectNothingPosted();
}

// ---- the log packages -----------------------------------------------------------------------

TEST_F(AppDelegateModelTest, TheLogPackHoldsTheStackAndRtcLogsAndIsReported) {
  Start(3);
  // The stack's log folder (with a sub-folder and a link that must not be
  // followed) and the RTC log folder.
  const std::string outside = Home() + "/secret.txt";
  // Lies outside both log folders and is reachable only through the link made below.
  WriteFile(outside, "not a log");
  // mkdir fails on a folder that exists, so this also asserts that the start with the recording
  // host has not made the log folder. The parent has to be made before "old".
  ASSERT_EQ(::mkdir((ConfigDir() + "/log").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((ConfigDir() + "/log/old").c_str(), 0700), 0);
  WriteFile(ConfigDir() + "/log/mtlog.txt", "stack log line\n");
  WriteFile(ConfigDir() + "/log/old/mtlog.txt.1", "older line\n");
  // If the link were followed, MtLog.zip would hold a third entry with "not a log", and the exact
  // comparison of its contents would fail.
  ASSERT_EQ(::symlink(outside.c_str(), (ConfigDir() + "/log/link.txt").c_str()), 0);
  // No mkdir comes before this: the RTC log folder has to be there after the start, as the stream
  // would not make it.
  WriteFile(ConfigDir() + "/RtcLog/mtrtcmp.txt", "rtc line\n");
  (void)MtInitSysPaths();

  PostAgentNote(1597);
  (void)Drain();
  // This message reports a finished pack. A pack that fails is reported by Agent_PackFileState
  // instead, as the next test shows.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_SetPackLogInfo_Cmd));
  ExpectNothingPosted();

  const std::string all = ConfigDir() + "/Log.zip";
  const auto outer = ZipEntries(all);
  // These are assertions because `at` below throws for a name that is not in the map.
  ASSERT_EQ(outer.size(), 2u);
  ASSERT_TRUE(outer.count("MtLog.zip"));
  ASSERT_TRUE(outer.count("RtcLog.zip"));
  // Entry names are relative to the packed folder, with a slash for the sub-folder. The folder
  // "old" has no entry of its own, since the map must hold exactly these two files.
  EXPECT_EQ(InnerZip(outer.at("MtLog.zip"), Home() + "/a.zip"),
            (std::map<std::string, std::string>{{"mtlog.txt", "stack log line\n"}, {"old/mtlog.txt.1", "older line\n"}}));
  EXPECT_EQ(InnerZip(outer.at("RtcLog.zip"), Home() + "/b.zip"),
            (std::map<std::string, std::string>{{"mtrtcmp.txt", "rtc line\n"}}));
  // The two inner packages stay beside Log.zip, and all three may be read and written by their
  // owner alone.
  for (const char* name : {"/Log.zip", "/MtLog.zip", "/RtcLog.zip"}) EXPECT_EQ(ModeOf(ConfigDir() + name), 0600u) << name;
}

TEST_F(AppDelegateModelTest, ALogPackThatCannotBeWrittenReportsState2) {
  Start(3);
  // Log.zip cannot take the place of a folder of that name.
  ASSERT_EQ(::mkdir((ConfigDir() + "/Log.zip").c_str(), 0700), 0);
  // Keeps the folder from being empty, so that a plain rmdir could not clear the way for the
  // package either.
  ASSERT_EQ(::mkdir((ConfigDir() + "/Log.zip/keep").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((ConfigDir() + "/log").c_str(), 0700), 0);
  WriteFile(ConfigDir() + "/log/mtlog.txt", "x\n");
  (void)MtInitSysPaths();
  PostAgentNote(1597);
  (void)Drain();
  // The failure message stands alone: the check after it would find a SetPackLogInfo message if
  // the pack were reported as finished too.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_PackFileState_Req));
  ExpectNothingPosted();
}

TEST(AppZipTest, AMissingFolderGivesNoPackageAndAnEmptyOneAnEmptyPackage) {
  zurtest::TempDir dir("appzip");
  // A source that does not exist is a failure and leaves no file at the target, whereas an empty
  // source folder is a success.
  EXPECT_FALSE(AppDelegateModel::zipFolder(dir.path() + "/none", dir.path() + "/none.zip"));
  EXPECT_NE(::access((dir.path() + "/none.zip").c_str(), F_OK), 0);
  ASSERT_EQ(::mkdir((dir.path() + "/empty").c_str(), 0700), 0);
  EXPECT_TRUE(AppDelegateModel::zipFolder(dir.path() + "/empty", dir.path() + "/empty.zip"));
  // ZipEntries returns an empty map for a lacking file as well; the count below is what proves
  // that the package exists.
  EXPECT_TRUE(ZipEntries(dir.path() + "/empty.zip").empty());
  // No temporary file is left beside the packages.
  size_t entries = 0;
  // The comparison adds 1 for every name but "empty". Only empty.zip may be counted, so a none.zip
  // or a temporary file left behind would make the sum 2.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().filename() != "empty";
  EXPECT_EQ(entries, 1u);
  // A package of no files is not written.
  EXPECT_FALSE(AppDelegateModel::zipFiles({dir.path() + "/a", dir.path() + "/b"}, dir.path() + "/none2.zip"));
  EXPECT_NE(::access((dir.path() + "/none2.zip").c_str(), F_OK), 0);
}

// ---- the data store's re-initialisation ---------------------------------------------------------

TEST_F(AppDelegateModelTest, Event1454MarksTheStoreUsableAndCallsTheBlock) {
  int called = 0;
  // Set before the start, so the block is in place for any event that follows it. The count must
  // be exactly 1, which also shows that the start does not call it.
  model_->reInitServiceBlock = [&called] { ++called; };
  Start(3);
  // The start itself leaves this state true. It is put back to false so that the true found below
  // can come only from event 1454.
  orb::OrbModel::setReInitDssSuccess(false);
  (void)CMtEntityCtrl::ApiMsgCallBack(1454, nullptr, nullptr, 0, 0, 1);
  (void)Drain();
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(orb::OrbModel::getReInitDssSuccess());
}

TEST_F(AppDelegateModelTest, ReInitServiceOnlyLogsWhenTheStackIsDown) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_reinit_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model_->reInitService();
  log.Stop();
  EXPECT_NE(log.Text().find("MtStarted :NO"), std::string::npos);
  EXPECT_TRUE(host_->calls.empty());
}

// ---- the object store ------------------------------------------------------------------------------

TEST_F(AppDelegateModelTest, TheStoreGoesToTheHookThenTheContextIdsFollowTheName) {
  std::vector<std::string> seen;
  auto context = std::make_shared<int>(1);
  auto coordinator = std::make_shared<int>(2);
  // The hook is static and so outlives this model. It holds references to the locals of this test
  // and has to be removed before they go.
  AppDelegateModel::setStoreHook(
      [&](std::shared_ptr<void> ctx, std::shared_ptr<void> coord, std::optional<std::string_view> name) {
        seen.push_back(ctx == context && coord == coordinator ? "both" : "other");
        seen.push_back(std::string(name.value_or("<no name>")));
        // Reads the key at the moment of the hook, which shows the order: the hook runs first and
        // the key changes after it.
        seen.push_back(orb::OrbModel::getContextIdKey().value_or("<none>"));
      });
  model_->setManagedObjectContext(context, coordinator, std::string_view("alice@orb"));
  model_->setManagedObjectContext(nullptr, nullptr, std::nullopt);
  EXPECT_EQ(seen, (std::vector<std::string>{"both", "alice@orb", "<none>", "other", "<no name>", "alice@orb"}));
  // Sets the key again, so that the clearing without a hook below has something to clear.
  model_->setManagedObjectContext(context, coordinator, std::string_view("alice@orb"));
  EXPECT_EQ(orb::OrbModel::getContextIdKey().value_or(""), "alice@orb");
  AppDelegateModel::setStoreHook(nullptr);
  // The key must follow the name even when no hook is set: no name means no key.
  model_->setManagedObjectContext(nullptr, nullptr, std::nullopt);
  EXPECT_FALSE(orb::OrbModel::getContextIdKey().has_value());
}

// ---- the loaded images -------------------------------------------------------------------------------

TEST(AppImageTest, TheListStopsAfterTheFirstWebRtcImage) {
  // The slides include one beyond 32 bits and a negative one, so a narrower or unsigned conversion
  // would change the text.
  const std::vector<orb::LoadedImage> images = {
      {"/opt/orb/bin/orb", 0}, {"/usr/lib/libc.so.6", 140000000000}, {"/opt/orb/lib/WebRTC", -4096}, {"/late.so", 8}};
  // Three images and the closing "webrtc find" are expected; "/late.so" comes after the match and
  // must not be listed.
  EXPECT_EQ(AppDelegateModel::imageSlide(images),
            (std::vector<std::string>{"image:/opt/orb/bin/orb addr:0", "image:/usr/lib/libc.so.6 addr:140000000000",
                                      "image:/opt/orb/lib/WebRTC addr:-4096", "webrtc find"}));
  // Without one the list goes to its end.
  EXPECT_EQ(AppDelegateModel::imageSlide({{"/a/WebRTC.so", 1}, {"/b", 2}}).size(), 2u);
  EXPECT_TRUE(AppDelegateModel::imageSlide({}).empty());
}

TEST(AppImageTest, TheLoaderListStartsWithThisProgramAndHoldsTheC_Library) {
  const std::vector<orb::LoadedImage> images = AppDelegateModel::loadedImages();
  // An assertion, because images[0] is read below. Two is the least for a program with a shared C
  // library.
  ASSERT_GE(images.size(), 2u);
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(images[0].path, self);
  bool libc = false;
  for (const auto& image : images) libc = libc || image.path.find("libc.so") != std::string::npos;
  EXPECT_TRUE(libc);
}

// ---- the crash report --------------------------------------------------------------------------------

namespace crashcase {

// The report joins these with a line break between them and none after the last, which the
// comparisons of its end rely on.
const std::vector<std::string> kStack = {"0 orb 0x0001 main", "1 libc.so.6 0x0002 __libc_start_call_main"};

struct Row {
  const char* what;
  bool started;  // the stack runs
  bool isSendEmail, isSaveCrash, isKilled;
  // The expected outcome of each flag on its own: the file follows isSaveCrash and the mail
  // isSendEmail, while the agent record needs a running stack and isKilled unset. Thus "killed"
  // and "stack down" still write the file and make the mail.
  bool file, mail, agent;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.what; }

}  // namespace crashcase

class AppCrashTest : public AppDelegateModelTest, public ::testing::WithParamInterface<crashcase::Row> {};

TEST_P(AppCrashTest, TheReportIsWrittenMailedAndSentAsItsFlagsSay) {
  const crashcase::Row& r = GetParam();
  std::vector<std::string> mails;
  model_->crashMailBlock = [&mails](const std::string& link) { mails.push_back(link); };
  // Started before the log capture opens, and with its messages cleared, so only the report's own
  // lines and requests are examined.
  if (r.started) Start(3);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_crash_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model_->sendCrashMail(crashcase::kStack, "NSRangeException", "index 3 beyond bounds", r.isSendEmail, r.isSaveCrash,
                        r.isKilled, false);
  (void)Drain();
  // The counter has gone from 0 to 1, while the log line checked further down shows the value from
  // before the step, "crash mail count:0".
  EXPECT_EQ(model_->receiveCrashCount(), 1u);

  const std::string file = DocumentDir() + "/Crash/CrashFile.txt";
  const std::string report = ReadFile(file);
  if (r.file) {
    // The report must begin with this heading; what stands between it and the crash type is left
    // unchecked.
    EXPECT_EQ(report.rfind("\n\n\n=============异常崩溃报告=============\n当前版本:\n", 0), 0u) << report;
    for (const std::string& part : {std::string("\n崩溃类型:\nNSRangeException\n崩溃原因:\nindex 3 beyond bounds\n"),
                                   "\n\n\n\n堆栈信息:\n" + crashcase::kStack[0] + "\n" + crashcase::kStack[1]}) {
      EXPECT_NE(report.find(part), std::string::npos) << part;
    }
  } else {
    EXPECT_EQ(::access(file.c_str(), F_OK), -1);
  }
  // Asserted before mails[0] is used. The row "not saved" expects a mail without a file, so the
  // link has to be built from the report's text and not from the file.
  ASSERT_EQ(mails.size(), r.mail ? 1u : 0u);
  if (r.mail) {
    // The body starts with the three line breaks that open the report, as %0A%0A%0A, and the @ of
    // the address is encoded as %40.
    EXPECT_EQ(mails[0].rfind("mailto:orb-support%40quorvan.com?cc=&bcc=&subject=%E5%B4%A9%E6%BA%83%E6%97%A5%E5%BF%97"
                             "&body=%0A%0A%0A",
                             0),
              0u)
        << mails[0];
    EXPECT_NE(mails[0].find("NSRangeException%0A"), std::string::npos);
    // The report's own characters never end the body or open a field.
    EXPECT_EQ(mails[0].find(' '), std::string::npos);
  }
  if (r.agent) {
    // A report that was not saved still goes to the agent, with an empty exception_log and the
    // application version. With a file, exception_log is its full path.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd,
                             {{"mt.TExceptionFileReportData",
                               "exception_log: \"" + (r.file ? file : std::string()) + "\" exception_ver: \"" +
                                   orb::OrbModel::getMtAppVersion() + "\""}}));
  }
  ExpectNothingPosted();
  log.Stop();
  EXPECT_NE(log.Text().find("crash mail count:0"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AppCrashTest,
                         ::testing::Values(crashcase::Row{"all", true, true, true, false, true, true, true},
                                           crashcase::Row{"killed", true, true, true, true, true, true, false},
                                           crashcase::Row{"stack down", false, true, true, false, true, true, false},
                                           crashcase::Row{"not saved", true, true, false, false, false, true, true},
                                           crashcase::Row{"no mail", true, false, true, false, true, false, true}),
                         [](const ::testing::TestParamInfo<crashcase::Row>& info) {
                           std::string name = info.param.what;
                           // gtest does not allow blanks in test names, so "stack down" becomes
                           // "stackdown". The texts must stay different once the blanks are gone.
                           std::erase(name, ' ');
                           return name;
                         });

TEST_F(AppDelegateModelTest, OnlyTheFirstCrashIsReportedTheSecondLogsTheThirdIsSilent) {
  std::vector<std::string> mails;
  model_->crashMailBlock = [&mails](const std::string& link) { mails.push_back(link); };
  Start(3);
  mtlogtest::DebugLogCapture firstLog(::testing::TempDir() + "app_crash1_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                      [this] { bus_.RunUntilIdle(); });
  model_->sendCrashMail(crashcase::kStack, "first", "1", true, true, false, true);
  (void)Drain();
  firstLog.Stop();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd));
  const std::string first = ReadFile(DocumentDir() + "/Crash/CrashFile.txt");
  // A signal's report is preceded in the log by the crashing process's
  // images (here this one's), this program first; the report itself ends
  // with the stack.
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string logged = firstLog.Text();
  const size_t images = logged.find(std::string("image:") + self + " addr:");
  EXPECT_NE(images, std::string::npos) << logged;
  // Together with the next check this fixes the order in the log: the count, then the images, then
  // the report.
  EXPECT_GT(images, logged.find("crash mail count:0"));
  EXPECT_LT(images, logged.find("=============异常崩溃报告============="));
  EXPECT_NE(logged.find("libc.so", images), std::string::npos);
  EXPECT_EQ(first.find("image:"), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with("\n\n\n\n堆栈信息:\n" + crashcase::kStack[0] + "\n" + crashcase::kStack[1])) << first;
  // Only the first call reports. The second logs "crash mail count:1" and raises the counter to 2;
  // the third finds 2, logs no count and leaves it there, so receiveCrashCount ends at 2 after
  // three calls.
  for (const char* name : {"second", "third"}) {
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_crash2_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    model_->sendCrashMail(crashcase::kStack, name, "2", true, true, false, true);
    (void)Drain();
    log.Stop();
    EXPECT_EQ(log.Text().find("crash mail count:1") != std::string::npos, std::string(name) == "second") << name;
    EXPECT_EQ(log.Text().find("image:"), std::string::npos) << name;
  }
  EXPECT_EQ(model_->receiveCrashCount(), 2u);
  EXPECT_EQ(mails.size(), 1u);
  // The file still holds the first crash: the later calls ask for saving too, but must not
  // overwrite it.
  EXPECT_EQ(ReadFile(DocumentDir() + "/Crash/CrashFile.txt"), first);
  ExpectNothingPosted();
}

TEST_F(AppDelegateModelTest, ACrashOnAMissingInterfaceResourceAddsTheDescriptorDump) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_nib_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  // All four flags are off and no start was made, so the dump depends on the exception's name and
  // reason and not on what is to be sent or saved.
  model_->sendCrashMail(crashcase::kStack, "NSInternalInconsistencyException", "Could not load NIB in bundle", false, false,
                        false, false);
  log.Stop();
  EXPECT_NE(log.Text().find("Could not load NIB ,ndfd()"), std::string::npos);
}

TEST_F(AppDelegateModelTest, TheSupportAddressIsASetting) {
  EXPECT_EQ(AppDelegateModel::supportMailAddress(), AppDelegateModel::kDefaultSupportMail);
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey(AppDelegateModel::kSupportMailKey,
                                                               orb::PlistValue("help+crash@example.org"));
  // The setting is read when the address is asked for, so the change counts at once, without a new
  // model or a new start.
  EXPECT_EQ(AppDelegateModel::supportMailAddress(), "help+crash@example.org");
  // An unencoded & would begin another field of the link and an = would split one, so both are
  // escaped in the body. The blank becomes %20 and not a plus, the line break %0A, and the plus in
  // the address %2B.
  EXPECT_EQ(AppDelegateModel::crashMailLink("help+crash@example.org", "a&b=c d\n"),
            "mailto:help%2Bcrash%40example.org?cc=&bcc=&subject=%E5%B4%A9%E6%BA%83%E6%97%A5%E5%BF%97&body=a%26b%3Dc%20d%0A");
}

// ---- the crash of the last run, reported at the next start -------------------------------------------

// Runs the crash peer with the command (the fixture's folders in its
// environment) and waits for its end, at most 30 s; its wait status.
int RunCrashPeer(const std::string& command) {
  // The returned value is a raw wait status, to be taken apart with WIFSIGNALED and WTERMSIG, not
  // an exit code.
  return zurtest::RunDiscardingOutput({ORB_CRASH_PEER_BIN, command}, 30000);
}

TEST_F(AppDelegateModelTest, ASegvOfTheLastRunIsReportedOnceAtTheNextStart) {
  const int status = RunCrashPeer("segv");
  // The peer must really die of the signal: its handler writes the pending record and may not turn
  // the crash into a normal exit. WTERMSIG has a meaning only when this holds.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string pending = DocumentDir() + "/Crash/pending";
  ASSERT_GT(ReadFile(pending).size(), 0u);

  std::vector<std::string> mails;
  // Has to be set before startService, because the report of the last run is made during the
  // start.
  model_->crashMailBlock = [&mails](const std::string& link) { mails.push_back(link); };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_lastrun_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model_->startService(3, "8.0.0.3.4");
  (void)Drain();
  log.Stop();
  // The images logged with the report are the crashed run's (the peer's),
  // not this start's; this start's own list follows as its last step.
  char peer[4096] = {};
  // The logged path is a resolved one, so the build's path is resolved as well before the two are
  // compared.
  ASSERT_NE(::realpath(ORB_CRASH_PEER_BIN, peer), nullptr);
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string logged = log.Text();
  const size_t crashImages = logged.find(std::string("image:") + peer + " addr:");
  const size_t reportAt = logged.find("=============异常崩溃报告=============");
  const size_t ownImages = logged.find(std::string("image:") + self + " addr:");
  EXPECT_NE(crashImages, std::string::npos) << logged;
  EXPECT_LT(crashImages, reportAt);
  EXPECT_NE(ownImages, std::string::npos);
  EXPECT_GT(ownImages, reportAt);
  // Searched from the report onwards: the start's closing list must not name the peer again.
  EXPECT_EQ(logged.find(std::string("image:") + peer + " addr:", reportAt), std::string::npos);
  // The start's requests, then the crash's one agent record.
  std::vector<std::string> names = PostedNames();
  // Asserted because back() must not be called on an empty vector.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd)), 1);
  const std::string report = ReadFile(DocumentDir() + "/Crash/CrashFile.txt");
  // For a signal the crash type is this fixed text and the reason is the signal's number, 11 for
  // SIGSEGV on Linux.
  EXPECT_NE(report.find("崩溃类型:\nlib库崩溃\n崩溃原因:\n" + std::to_string(SIGSEGV) + "\n"), std::string::npos)
      << report;
  EXPECT_EQ(mails.size(), 1u);
  // Reported: the pending record is gone, a later start reports nothing.
  EXPECT_FALSE(orb::NDUncaughtExceptionHandler::readPending().has_value());
  model_->stopService();
  ClearPosted();
  // A new model is needed for the check to mean something: the old one has already counted a crash
  // and would not report a second, whatever record it found.
  auto again = std::make_unique<AppDelegateModel>(host_);
  again->startService(3, "8.0.0.3.4");
  (void)Drain();
  names = PostedNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd)), 0);
}

TEST_F(AppDelegateModelTest, AStopSignalOrAChildsEndOfTheLastRunIsNoCrash) {
  for (const char* command : {"term", "chld"}) {
    (void)RunCrashPeer(command);
    // Each round has its own model, so a count left by the first command could not hide a report
    // after the second.
    auto model = std::make_unique<AppDelegateModel>(host_);
    model->startService(3, "8.0.0.3.4");
    (void)Drain();
    const std::vector<std::string> names = PostedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_Agent_Report_Exception_Log_Cmd)), 0)
        << command;
    EXPECT_EQ(::access((DocumentDir() + "/Crash/CrashFile.txt").c_str(), F_OK), -1) << command;
    ClearPosted();
    // Ends the stack before the next round, whose start would otherwise meet one that is already
    // running.
    model->stopService();
  }
}

// ---- the real host ------------------------------------------------------------------------------------

TEST(AppHostTest, TheBridgeProgramIsTheBuildsMtrtcmpUnlessOneIsGiven) {
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string dir = self;
  // Keeps the closing slash. For a test program in /b/tests/ without a bridge beside it, the
  // expected path is "/b/tests/../bin/mtrtcmp"; it is compared as text, so the ".." must stay
  // unresolved.
  dir = dir.substr(0, dir.rfind('/') + 1);
  // A test program lies in tests/ of the build, the bridge in bin/.
  const std::string expected =
      ::access((dir + "mtrtcmp").c_str(), X_OK) == 0 ? dir + "mtrtcmp" : dir + "../bin/mtrtcmp";
  EXPECT_EQ(orb::OwnerServiceHost().bridgeProgram(), expected);
  EXPECT_EQ(orb::OwnerServiceHost("/opt/orb/bin/mtrtcmp").bridgeProgram(), "/opt/orb/bin/mtrtcmp");
  // Nothing runs before a start; a stop without one is harmless.
  orb::OwnerServiceHost host;
  // 0 stands for "no child".
  EXPECT_EQ(host.bridgePid(), 0);
  host.stopMediaBridge();
}

// The real host's bridge, the stack's parts recorded.
class BridgeOnlyHost : public orb::OwnerServiceHost {
 public:
  // The two bridge methods are not overridden, so a real child process is started and ended, and
  // neither of them adds to `calls`.
  void mtStart(const TTerminalInfo_Api&) override { calls.push_back("mtStart"); }
  void createApiInstances() override { calls.push_back("createApiInstances"); }
  void mtStop() override { calls.push_back("mtStop"); }
  std::vector<std::string> calls;
};

TEST_F(AppDelegateModelTest, TheRtcMediaApplicationIsTheBridgeChildAndTheStopEndsItFirst) {
  // The library is initialised once per process, and another test of the same program may have
  // done it already.
  if (!ZurIsInitialized()) {
    ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
  }
  auto host = std::make_shared<BridgeOnlyHost>();
  auto model = std::make_unique<AppDelegateModel>(host);
  model->startService(3, "8.0.0.3.4");
  (void)Drain();
  const int pid = host->bridgePid();
  // Must stop the test on 0, not just note it: kill with pid 0 addresses the caller's whole
  // process group, so the checks below would say nothing about the bridge.
  ASSERT_GT(pid, 0);
  // Signal 0 delivers nothing and only asks whether the process exists.
  EXPECT_EQ(::kill(pid, 0), 0);
  // Its log goes to the RTC log folder that the log pack takes.
  EXPECT_EQ(ModeOf(ConfigDir() + "/RtcLog"), 0700u);
  model->stopService();
  EXPECT_EQ(host->bridgePid(), 0);
  // kill still succeeds for a child that has ended but has not been waited for. The failure
  // therefore shows that stopService also collected it before returning.
  EXPECT_NE(::kill(pid, 0), 0) << "ended and reaped";
  EXPECT_EQ(host->calls, (std::vector<std::string>{"mtStart", "createApiInstances", "mtStop"}));
  // Without RTC no bridge runs.
  auto plain = std::make_shared<BridgeOnlyHost>();
  auto nimbara = std::make_unique<AppDelegateModel>(plain);
  nimbara->startService(1, "8.0.0.3.4");
  (void)Drain();
  EXPECT_EQ(plain->bridgePid(), 0);
  nimbara->stopService();
}

// ---- the preparation --------------------------------------------------------------------------------------

TEST_F(AppDelegateModelTest, ThePreparationInstallsTheHandlerTheCommandsAndTheSystemFacts) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "app_init_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model_->initAppDelegateModel();
  EXPECT_TRUE(orb::NDUncaughtExceptionHandler::isWorking());
  EXPECT_TRUE(orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize());
  EXPECT_EQ(orb::OrbModel::getSystemVersion(), orb::MacSystemUtil::systemVersion());
  // The settings file exists.
  EXPECT_EQ(::access(orb::ConfigFileController::getSystemSettingPath().c_str(), F_OK), 0);
  int result = -1;
  // The command has to be known to the shell by now. Its output goes to the log, where the compile
  // time and the image lines are looked for after the capture has stopped.
  EXPECT_EQ(ZurShellRunLine("ndcompiletime", &result), 0);
  EXPECT_EQ(ZurShellRunLine("ndimage", &result), 0);
  model_->clearAppDelegateModel();
  // Clearing takes the handler away while the model lives on; the second model below shows that
  // destruction alone does it too, and that the handler can be installed again in the same
  // process.
  EXPECT_FALSE(orb::NDUncaughtExceptionHandler::isWorking());
  // A model whose preparation installed the handler takes it away with it.
  auto other = std::make_unique<AppDelegateModel>(host_);
  other->initAppDelegateModel();
  EXPECT_TRUE(orb::NDUncaughtExceptionHandler::isWorking());
  other.reset();
  EXPECT_FALSE(orb::NDUncaughtExceptionHandler::isWorking());
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("system model:"), std::string::npos);
  // The blank after the date makes sure that the date ends there, with more text following on the
  // same line.
  EXPECT_NE(text.find("compile time:" + orb::TimeUtil::currentCompileDate() + " "), std::string::npos);
  EXPECT_NE(text.find("image:"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace
