// The diagnostics' files: only below the stack's base, directories 0700 and
// files 0600 whatever the umask, the framework log's rolling, the echo-
// canceller dump's file, and the network capture with its restart, which
// deletes only the directory it made and follows no link.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "diag_fakes.h"
#include "imagefile.h"
#include "log_internal.h"
#include "mtrtcmp_fixture.h"
#include "rtcimagecapturer.h"
#include "webrtchelper.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmptest {
namespace {

namespace fs = std::filesystem;
using mtrtcmp::WebRTCHelper;

// Permission bits of a path (not following a link); -1 when it is missing.
int DfMode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

std::vector<std::string> DfNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string DfRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A started image capturer of 64 x 36 that sends each picture on the caller's
// thread.
std::shared_ptr<mtrtcmp::RtcImageCapturer> DfCapturer() {
  auto capturer = std::make_shared<mtrtcmp::RtcImageCapturer>();
  capturer->setImageCapturerSize(64, 36);
  capturer->isSyncSendData = true;
  capturer->startCapture(2);
  return capturer;
}

// A 64 x 36 picture of one grey.
std::shared_ptr<mtrtcmp::RtcPicture> DfPicture(uint8_t grey) {
  auto picture = std::make_shared<mtrtcmp::RtcPicture>();
  picture->width = 64;
  picture->height = 36;
  picture->stride = 64 * 4;
  picture->pixels.assign(static_cast<size_t>(picture->stride) * 36, grey);
  return picture;
}

// A fresh engine whose diagnostics write below a temporary base, under a
// umask that would leave every file open to all.
class DiagFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base_.path().empty());
    oldMask_ = ::umask(0);
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    WebRTCHelper::setDiagnosticBaseDir(base_.path());
    MakeEngine();
  }
  void TearDown() override {
    engine_.reset();
    WebRTCHelper::resetForTesting();
    WebRTCHelper::setDiagnosticBaseDir("");
    WebRTCHelper::setRtcLogLimitsForTesting(WebRTCHelper::kRtcLogMaxFileSize, WebRTCHelper::kRtcLogMaxFiles);
    WebRTCHelper::setRtcLogClockForTesting(nullptr);
    ::umask(oldMask_);
  }
  void MakeEngine() {
    engine_.reset();
    WebRTCHelper::resetForTesting();
    engine_ = WebRTCHelper::sharedInstance();
    ASSERT_TRUE(engine_);
  }
  // The engine as in a call, with its queues (no library connection).
  void Connect() {
    engine_->isCallConnected_ = true;
    engine_->initRtcDispatchQueue();
  }

  zurtest::TempDir base_{"diagfiles"};
  zurtest::TempDir outside_{"diagoutside"};
  std::shared_ptr<WebRTCHelper> engine_;
  mode_t oldMask_ = 022;
};

TEST_F(DiagFiles, RunDirectoryAndLogDirectoryArePrivateBelowTheBase) {
  auto run = engine_->pathOfRtcHelper();
  ASSERT_TRUE(run);
  const std::string parent = base_.path() + "/diag/rtc/";
  ASSERT_EQ(run->rfind(parent, 0), 0u) << *run;
  const std::string name = run->substr(parent.size());
  EXPECT_EQ(name.size(), 14u) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
  EXPECT_EQ(DfMode(base_.path() + "/diag"), 0700);
  EXPECT_EQ(DfMode(base_.path() + "/diag/rtc"), 0700);
  EXPECT_EQ(DfMode(*run), 0700);

  auto log = engine_->pathOfLog();
  ASSERT_TRUE(log);
  EXPECT_EQ(*log, base_.path() + "/log");
  EXPECT_EQ(DfMode(*log), 0700);
  EXPECT_EQ(DfMode(*log + "/" + WebRTCHelper::kRtcLogFileName), 0600);  // made by the engine's start
}

TEST_F(DiagFiles, NoBaseNoFilesAndNoLinkFollowed) {
  // A planted link where the diagnostics' directory goes.
  ASSERT_EQ(::symlink(outside_.path().c_str(), (base_.path() + "/diag").c_str()), 0);
  EXPECT_FALSE(engine_->pathOfRtcHelper());
  Connect();
  auto send = std::make_shared<DiagFakePeerConnection>();
  DiagInstallConnection(*engine_, mtrtcmp::EmPub, send);
  engine_->startNetCapture();
  EXPECT_EQ(send->ObserverSets(), 0);
  EXPECT_TRUE(DfNames(outside_.path()).empty());

  WebRTCHelper::setDiagnosticBaseDir("");
  EXPECT_FALSE(engine_->pathOfRtcHelper());
  EXPECT_FALSE(engine_->pathOfLog());
}

TEST_F(DiagFiles, FrameworkLogRollsInPrivateFiles) {
  // log4cplus's smallest file size.
  constexpr uint64_t kSize = 204800;
  WebRTCHelper::setRtcLogLimitsForTesting(kSize, 3);
  fs::remove_all(base_.path() + "/log");
  MakeEngine();
  const std::string file = base_.path() + "/log/" + WebRTCHelper::kRtcLogFileName;
  const std::string filler(1000, 'x');
  for (int i = 0; i < 800; ++i) engine_->writeRtcLogLine("line " + std::to_string(i) + " " + filler);
  EXPECT_EQ(DfNames(base_.path() + "/log"),
            (std::vector<std::string>{"rtcframework.log", "rtcframework.log.1", "rtcframework.log.2"}));
  for (const char* suffix : {"", ".1", ".2"}) {
    EXPECT_EQ(DfMode(file + suffix), 0600) << suffix;
    EXPECT_LE(fs::file_size(file + suffix), kSize + 1100u) << suffix;
  }
  EXPECT_NE(DfRead(file).find("line 799 "), std::string::npos);
  EXPECT_EQ(DfRead(file + ".2").find("line 0 "), std::string::npos);  // the oldest are gone

  // The library's own lines reach the file too.
  WebRTCHelper::setRtcLogLimitsForTesting(WebRTCHelper::kRtcLogMaxFileSize, WebRTCHelper::kRtcLogMaxFiles);
  fs::remove_all(base_.path() + "/log");
  MakeEngine();
  engine_->initPeerConnectionFactory();
  ASSERT_TRUE(engine_->peerConnectionFactory);
  EXPECT_GT(fs::file_size(file), 0u);
}

// The library writes some lines for every packet or feedback: of one
// place's lines a burst reaches the file in each window, the rest are
// counted in one line when the place's next window starts or the log ends.
// Other places and lines of no place are written as they come.
TEST_F(DiagFiles, FrameworkLogKeepsABurstOfOnePlacesLinesAndCountsTheRest) {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  WebRTCHelper::setRtcLogClockForTesting([now] { return *now; });
  fs::remove_all(base_.path() + "/log");
  MakeEngine();
  const std::string file = base_.path() + "/log/" + WebRTCHelper::kRtcLogFileName;
  const auto count = [&](const std::string& text) {
    const std::string all = DfRead(file);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  const int burst = WebRTCHelper::kRtcLogBurstLines;
  for (int i = 0; i < 100; ++i) {
    engine_->writeRtcLogLine("(probe_bitrate_estimator.cc:103): Probing successful " + std::to_string(i));
    if (i % 20 == 0) engine_->writeRtcLogLine("(stun.cc:334): Message revalidation " + std::to_string(i));
    if (i % 25 == 0) engine_->writeRtcLogLine("(not a place) our own line " + std::to_string(i));
  }
  EXPECT_EQ(count("Probing successful"), static_cast<size_t>(burst));
  EXPECT_EQ(count("Message revalidation"), 5u);
  EXPECT_EQ(count("our own line"), 4u);
  EXPECT_EQ(count("left out"), 0u) << "the window is not over yet";

  // The next window: the count of the last one, then the line.
  *now += WebRTCHelper::kRtcLogBurstWindow;
  engine_->writeRtcLogLine("(probe_bitrate_estimator.cc:103): Probing successful next");
  const std::string text = DfRead(file);
  const size_t summary = text.find("(probe_bitrate_estimator.cc:103): " + std::to_string(100 - burst) +
                                   " more lines from here left out");
  ASSERT_NE(summary, std::string::npos) << text;
  EXPECT_LT(summary, text.find("Probing successful next"));
  EXPECT_EQ(count("Probing successful"), static_cast<size_t>(burst) + 1);

  // Past the burst again, the log ends: the count is written all the same.
  for (int i = 0; i < burst + 7; ++i) {
    engine_->writeRtcLogLine("(probe_bitrate_estimator.cc:103): Probing successful again");
  }
  engine_.reset();
  WebRTCHelper::resetForTesting();
  EXPECT_EQ(count("(probe_bitrate_estimator.cc:103): 8 more lines from here left out"), 1u) << DfRead(file);
}

TEST_F(DiagFiles, FrameworkLogRefusesALinkAtItsName) {
  fs::remove_all(base_.path() + "/log");
  ASSERT_TRUE(fs::create_directory(base_.path() + "/log"));
  const std::string target = outside_.path() + "/target";
  std::ofstream(target) << "keep";
  const std::string file = base_.path() + "/log/" + WebRTCHelper::kRtcLogFileName;
  ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
  BridgeLog log;
  MakeEngine();
  engine_->writeRtcLogLine("framework line");
  EXPECT_TRUE(log.Has(std::string("startRtcLog ") + WebRTCHelper::kRtcLogFileName + " is not a file of ours"));
  EXPECT_EQ(DfRead(target), "keep");
  EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(DiagFiles, CopySwitchesSendLinesToTheComponentLog) {
  BridgeLog log;
  // The library's lines are in their own file only, until the copy is asked for.
  EXPECT_FALSE(engine_->isSaveRtcLogToMtLog);
  engine_->writeRtcLogLine("framework line one");
  engine_->isSaveRtcLogToMtLog = true;
  engine_->writeRtcLogLine("framework line two");
  engine_->isSaveRtcLogToMtLog = false;
  engine_->writeRtcLogLine("framework line three");
  EXPECT_FALSE(log.Has("framework line one"));
  EXPECT_TRUE(log.Has("framework line two"));
  EXPECT_FALSE(log.Has("framework line three"));
  const std::string file = base_.path() + "/log/" + WebRTCHelper::kRtcLogFileName;
  for (const char* line : {"framework line one", "framework line two", "framework line three"}) {
    EXPECT_NE(DfRead(file).find(line), std::string::npos) << line;
  }
}

// The private files of the dumps and logs: what each way of opening does to
// an existing file of 0644 and to a planted link.
TEST(DiagPrivateFile, ModesOverAFileAndALink) {
  struct Case {
    mtrtcmp::PrivateFileOpen how;
    const char* afterFile;  // the file's text after "new" was written
    bool linkOpens;         // whether a link at the name gives a file
  };
  const Case cases[] = {
      {mtrtcmp::PrivateFileOpen::kTruncate, "new", false},
      {mtrtcmp::PrivateFileOpen::kAppend, "oldnew", false},
      {mtrtcmp::PrivateFileOpen::kReplace, "new", true},
  };
  for (const Case& c : cases) {
    const int mode = static_cast<int>(c.how);
    zurtest::TempDir dir{"diagprivate"};
    zurtest::TempDir outside{"diagprivateout"};
    {
      std::ofstream(dir.path() + "/f") << "old";
      std::ofstream(outside.path() + "/target") << "keep";
    }
    ASSERT_EQ(::chmod((dir.path() + "/f").c_str(), 0644), 0);
    ASSERT_EQ(::symlink((outside.path() + "/target").c_str(), (dir.path() + "/l").c_str()), 0);
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);

    const int fd = mtrtcmp::CreatePrivateFile(dirFd, "f", c.how);
    ASSERT_GE(fd, 0) << mode;
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(DfRead(dir.path() + "/f"), c.afterFile) << mode;
    EXPECT_EQ(DfMode(dir.path() + "/f"), 0600) << mode;

    const int linked = mtrtcmp::CreatePrivateFile(dirFd, "l", c.how);
    EXPECT_EQ(linked >= 0, c.linkOpens) << mode;
    if (linked >= 0) {
      ::close(linked);
      EXPECT_EQ(DfMode(dir.path() + "/l"), 0600) << mode;  // a file of its own now
    }
    EXPECT_EQ(DfRead(outside.path() + "/target"), "keep") << mode;

    const int fresh = mtrtcmp::CreatePrivateFile(dirFd, "n", c.how);
    ASSERT_GE(fresh, 0) << mode;
    ::close(fresh);
    EXPECT_EQ(DfMode(dir.path() + "/n"), 0600) << mode;
    ::close(dirFd);
  }
}

TEST_F(DiagFiles, EchoCancellerDumpOnlyInACall) {
  EXPECT_FALSE(engine_->startAecDump());
  EXPECT_FALSE(fs::exists(base_.path() + "/diag"));
  Connect();
  engine_->initPeerConnectionFactory();
  ASSERT_TRUE(engine_->peerConnectionFactory);
  // The library of this build refuses the dump: then no file is left.
  const bool started = engine_->startAecDump();
  engine_->stopAecDump();
  const std::vector<std::string> runs = DfNames(base_.path() + "/diag/rtc");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DfMode(base_.path() + "/diag/rtc/" + runs[0] + "/AecDump.dump"), started ? 0600 : -1);
}

TEST_F(DiagFiles, ScreenSnapshotGoesIntoANewRunDirectory) {
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtrtcsavescreen", &result), 0);  // nothing shared: nothing happens
  EXPECT_FALSE(fs::exists(base_.path() + "/diag"));

  Connect();
  auto capturer = DfCapturer();
  engine_->secondSendImageCapturer = capturer;
  ASSERT_EQ(ZurShellRunLine("mtrtcsavescreen", &result), 0);
  auto picture = DfPicture(0x80);
  capturer->captureImageRef(picture);
  capturer->stopCapture();
  engine_->secondSendImageCapturer.reset();

  const std::vector<std::string> runs = DfNames(base_.path() + "/diag/rtc");
  ASSERT_EQ(runs.size(), 1u);
  const std::string run = base_.path() + "/diag/rtc/" + runs[0];
  EXPECT_EQ(DfMode(run), 0700);
  EXPECT_EQ(DfMode(run + "/CaptureImage.jpg"), 0600);
  mtrtcmp::RtcImageCapturer::setPathOfImageCapturerSaved("");
}

TEST_F(DiagFiles, StillImageSnapshotAndSendBufferDump) {
  BridgeLog log;
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtrtcsavesendbufferstart", &result), 0);
  EXPECT_TRUE(log.Has("startSaveSendBuffer _mainSendImageCapturer ==nil"));
  EXPECT_FALSE(fs::exists(base_.path() + "/diag"));

  Connect();
  auto capturer = DfCapturer();
  engine_->mainSendImageCapturer = capturer;
  ASSERT_EQ(ZurShellRunLine("mtrtcsavestaticimagesent", &result), 0);
  ASSERT_EQ(ZurShellRunLine("mtrtcsavesendbufferstart", &result), 0);
  auto picture = DfPicture(0x40);
  capturer->captureImageRef(picture);
  capturer->captureImageRef(picture);
  capturer->stopCapture();  // closes the dump
  ASSERT_EQ(ZurShellRunLine("mtrtcsavesendbufferstop", &result), 0);
  engine_->mainSendImageCapturer.reset();
  mtrtcmp::RtcImageCapturer::setPathOfImageCapturerSaved("");

  // Each request made its own run directory (they may share a second's name).
  std::vector<std::string> files;
  for (const std::string& run : DfNames(base_.path() + "/diag/rtc")) {
    const std::string dir = base_.path() + "/diag/rtc/" + run;
    EXPECT_EQ(DfMode(dir), 0700);
    for (const std::string& name : DfNames(dir)) {
      EXPECT_EQ(DfMode(dir + "/" + name), 0600) << name;
      files.push_back(name);
      if (name == "SendBuffer.yuv") {
        EXPECT_EQ(fs::file_size(dir + "/" + name), 2u * 64 * 36 * 3 / 2);
      }
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"SendBuffer.yuv", "SendImage.png"}));
}

// ---------------------------------------------------------------- network capture

class DiagNetCapture : public DiagFiles {
 protected:
  static int Shell(const char* line) {
    int result = -1;
    return ZurShellRunLine(line, &result);
  }
  std::vector<std::string> Runs() { return DfNames(base_.path() + "/diag/rtc"); }
  std::string RunPath(const std::string& name) { return base_.path() + "/diag/rtc/" + name; }

  DiagTimersScope timers_;
  std::shared_ptr<DiagFakePeerConnection> send_ = std::make_shared<DiagFakePeerConnection>();
};

TEST_F(DiagNetCapture, StartOutsideACallStartsOnlyTheTimerThenTheRestartCaptures) {
  ASSERT_EQ(Shell("mtrtcnetcapturestart"), 0);
  EXPECT_FALSE(fs::exists(base_.path() + "/diag"));
  EXPECT_EQ(timers_->Active(), 1u);

  Connect();
  DiagInstallConnection(*engine_, mtrtcmp::EmPub, send_);  // the only connection
  timers_->Advance(WebRTCHelper::kNetCaptureRestartPeriod);
  DiagDrainQueues(*engine_);
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DfMode(RunPath(runs[0])), 0700);
  EXPECT_EQ(DfMode(RunPath(runs[0]) + "/RtcNetCapture.pcap"), 0600);
  EXPECT_EQ(send_->ObserverSets(), 1);
  EXPECT_TRUE(send_->Observer());
  EXPECT_TRUE(engine_->selectPacketObserver(mtrtcmp::EmPub));
  EXPECT_FALSE(engine_->selectPacketObserver(mtrtcmp::EmSub));
  EXPECT_FALSE(engine_->selectPacketObserver(mtrtcmp::EmAssPub));

  ASSERT_EQ(Shell("mtrtcnetcapturestop"), 0);
  EXPECT_EQ(timers_->Active(), 0u);
  EXPECT_FALSE(send_->Observer());
  EXPECT_FALSE(engine_->selectPacketObserver(mtrtcmp::EmPub));
}

TEST_F(DiagNetCapture, RestartDeletesItsDirectoryWithoutFollowingLinks) {
  // What lies outside and must stay.
  const std::string keep = outside_.path() + "/keep";
  std::ofstream(keep) << "precious";
  ASSERT_EQ(::mkdir((outside_.path() + "/inner").c_str(), 0700), 0);
  std::ofstream(outside_.path() + "/inner/keep2") << "precious too";

  Connect();
  DiagInstallConnection(*engine_, mtrtcmp::EmPub, send_);
  ASSERT_EQ(Shell("mtrtcnetcapturestart"), 0);
  std::vector<std::string> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  const std::string run = RunPath(runs[0]);
  // Links planted in the capture's directory, and a directory of its own.
  ASSERT_EQ(::symlink(outside_.path().c_str(), (run + "/evil").c_str()), 0);
  ASSERT_EQ(::symlink(keep.c_str(), (run + "/evil-file").c_str()), 0);
  ASSERT_EQ(::mkdir((run + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((outside_.path() + "/inner").c_str(), (run + "/sub/evil").c_str()), 0);

  BridgeLog log;
  timers_->Advance(WebRTCHelper::kNetCaptureRestartPeriod);
  DiagDrainQueues(*engine_);
  EXPECT_TRUE(log.Has("restartNetCapture result:1"));
  EXPECT_EQ(DfRead(keep), "precious");
  EXPECT_EQ(DfRead(outside_.path() + "/inner/keep2"), "precious too");
  // A fresh capture directory (it may carry the same second's name).
  runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(DfNames(RunPath(runs[0])), (std::vector<std::string>{"RtcNetCapture.pcap"}));
  EXPECT_EQ(send_->ObserverSets(), 3);  // installed, removed, installed

  // The directory swapped for a link to somewhere else: nothing there goes.
  const std::string current = RunPath(runs[0]);
  ASSERT_EQ(::rename(current.c_str(), (base_.path() + "/moved").c_str()), 0);
  ASSERT_EQ(::symlink(outside_.path().c_str(), current.c_str()), 0);
  timers_->Advance(WebRTCHelper::kNetCaptureRestartPeriod);
  DiagDrainQueues(*engine_);
  EXPECT_TRUE(log.Has("restartNetCapture result:0"));
  EXPECT_EQ(DfNames(outside_.path()), (std::vector<std::string>{"inner", "keep"}));
  EXPECT_EQ(DfNames(base_.path() + "/moved"), (std::vector<std::string>{"RtcNetCapture.pcap"}));
  ASSERT_EQ(Shell("mtrtcnetcapturestop"), 0);
}

TEST_F(DiagNetCapture, StopBeforeAnyStartIsLoggedAndPrinted) {
  BridgeLog log;
  engine_->stopNetCapture();
  EXPECT_TRUE(log.Has("startNetCapture _isNetCaptureStarted is false return"));
}

TEST_F(DiagNetCapture, TeardownEndsTheCaptureAndItsTimer) {
  Connect();
  DiagInstallConnection(*engine_, mtrtcmp::EmPub, send_);
  ASSERT_EQ(Shell("mtrtcnetcapturestart"), 0);
  EXPECT_TRUE(send_->Observer());
  engine_->callDisconnected(false);
  EXPECT_EQ(timers_->Active(), 0u);
  EXPECT_FALSE(send_->Observer());
  EXPECT_FALSE(engine_->isNetCaptureStarted);
}

}  // namespace
}  // namespace mtrtcmptest
