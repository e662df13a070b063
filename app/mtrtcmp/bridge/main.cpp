// mtrtcmp: the RTC media bridge "MtRtcMp" in a process of its own, so that
// whatever the media library does with a remote peer's media (its checks
// abort the process) ends only this process, never the stack.
//
//   mtrtcmp [--log-dir DIR] [--base-dir DIR] [--test-audio] [--test-camera]
//           [--test-camera-open-ms MS] [--loopback-candidates] [--ui-fd N --doorbell-fd N]
//
// --log-dir names the stack's log directory: the bridge writes its component
// log to DIR/mtrtcmp.txt (0600, rolled like the stack's DIR/mtlog.txt).
// Without it the bridge keeps no log file. Its standard error (its own
// refusals below, and the media library's text when one of its checks fails
// and it aborts) is the stack's to keep: under the stack's BridgeProcess it
// goes into DIR/mtrtcmp-stderr.txt. --base-dir names the stack's base:
// the engine's diagnostic files (captures, dumps, snapshots, the framework
// log) go under it; without it there are none. The other options are for
// tests: the library's test audio device instead of PulseAudio, the
// synthetic camera instead of the V4L2 cameras (with --test-camera-open-ms
// one that takes MS, at most 10000, to open, as a real camera does), and
// host candidates on the loopback address.
//
// --ui-fd and --doorbell-fd name the frame channel the stack hands over (its
// descriptors 3 and 4): the bridge's end of a SOCK_SEQPACKET socketpair made
// by the stack that started it (the pair's credentials name the parent, any
// other is refused) and the doorbell eventfd. Over it the desktop asks for a
// video track's frames; they come as ARGB in shared-memory rings (see
// frame_sinks.h). Without them there are no frames for the desktop.
//
// It brings up the platform, listens for one node on 127.0.0.1 at a port
// the system picks and says so on standard output ("READY port=N"). The
// stack connects; only a connection whose other end is a socket of the
// bridge's parent process (the stack that started it) is taken, any other
// is refused and named on standard error. The first node taken is the
// stack's, every later connection is refused and the listening socket is
// closed. The bridge then subscribes and
// posts through that node to the stack's dispatcher (the engine's reports for
// the desktop side among its posts) and says "RUNNING". It
// ends (status 0) on SIGTERM or SIGINT, or when the stack's node drops;
// status 1 when no stack connected in time or the bridge did not start or
// stop.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "mtlog/mtlog.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtcframework/rtcframework.h"
#include "zur/node.h"
#include "zur/zur.h"
#include "frame_sinks.h"
#include "peer_check.h"
#include "rtc_relay.h"

namespace {

// How long the stack has to connect after the ready line.
constexpr int kConnectLimitMs = 10000;
// How often the stop signals and the stack's node are looked at.
constexpr long kWatchStepNs = 200L * 1000 * 1000;

// Longest log file path the log takes.
constexpr size_t kMaxLogPath = 255;

// The stack's node: the first accepted, and the only one.
std::atomic<uint32_t> g_stackNode{0};
// The listening port, once known; no node is taken before.
std::atomic<uint16_t> g_listenPort{0};

int OnAccept(uint32_t node, uint16_t* /*appId*/, uint32_t peerIp, uint16_t peerPort) {
  // Only the process that started the bridge may drive its media.
  if (!mtrtcmpbridge::PeerIsProcess(getppid(), peerIp, peerPort, g_listenPort.load())) {
    char peer[INET_ADDRSTRLEN] = "?";
    (void)inet_ntop(AF_INET, &peerIp, peer, sizeof peer);
    std::fprintf(stderr, "mtrtcmp: refused the node from %s:%u: not a socket of the stack that started the bridge\n",
                 peer, static_cast<unsigned>(peerPort));
    return 0;
  }
  uint32_t none = 0;
  return g_stackNode.compare_exchange_strong(none, node) ? 1 : 0;
}

// Waits one step for SIGTERM or SIGINT; true when one came.
bool StopSignalled(const sigset_t& signals) {
  const timespec step{0, kWatchStepNs};
  return sigtimedwait(&signals, nullptr, &step) > 0;
}

// The end of the process: the log (what was logged reaches the file), then
// the platform.
int Quit(int status) {
  mtLogStop();
  ZurQuit();
  return status;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// ---- the frame channel
// Its descriptors as the options name them (-1: none).
struct FrameChannelFds {
  int ui = -1;
  int doorbell = -1;
};

// Takes "--ui-fd N" or "--doorbell-fd N" at argv[i] (i moved past N); false
// when argv[i] is neither or N is no descriptor number.
bool FrameChannelOption(int argc, char** argv, int& i, FrameChannelFds& fds) {
  int* target = std::strcmp(argv[i], "--ui-fd") == 0         ? &fds.ui
                : std::strcmp(argv[i], "--doorbell-fd") == 0 ? &fds.doorbell
                                                             : nullptr;
  if (target == nullptr || i + 1 >= argc) return false;
  char* end = nullptr;
  const long fd = std::strtol(argv[i + 1], &end, 10);
  if (end == argv[i + 1] || *end != '\0' || fd <= STDERR_FILENO || fd > 1024) return false;
  *target = static_cast<int>(fd);
  ++i;
  return true;
}

// The test camera's opening time of --test-camera-open-ms: 0 to 10000 ms,
// else -1.
int TestCameraOpenMs(const char* text) {
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || ms < 0 || ms > 10000) return -1;
  return static_cast<int>(ms);
}

// The channel's descriptors once looked at: both, or none (closed) when
// there is no channel or it is refused (said on standard error). Looked at
// before anything else starts.
struct FrameChannel {
  framering::UniqueFd ui;
  framering::UniqueFd doorbell;
};
FrameChannel TakeFrameChannel(const FrameChannelFds& fds) {
  if (fds.ui < 0 && fds.doorbell < 0) return {};
  FrameChannel channel{framering::UniqueFd(fds.ui), framering::UniqueFd(fds.doorbell)};
  int type = 0;
  socklen_t type_len = sizeof type;
  const char* refused = nullptr;
  if (!channel.ui.valid() || !channel.doorbell.valid() || fcntl(channel.doorbell.get(), F_GETFD) < 0) {
    refused = "both descriptors are needed";
  } else if (getsockopt(channel.ui.get(), SOL_SOCKET, SO_TYPE, &type, &type_len) != 0 || type != SOCK_SEQPACKET) {
    refused = "not a packet socket";
  } else if (!framering::SocketPeerIs(channel.ui.get(), getppid())) {
    refused = "not a socketpair of the stack that started the bridge";
  }
  if (refused != nullptr) {
    std::fprintf(stderr, "mtrtcmp: refused the frame channel: %s\n", refused);
    return {};
  }
  // Not handed on to anything the bridge starts.
  for (int fd : {channel.ui.get(), channel.doorbell.get()}) (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
  return channel;
}

// The frame sinks on the channel, once the engine runs; null when there is
// no channel.
std::unique_ptr<mtrtcmpbridge::FrameSinks> StartFrameSinks(FrameChannel channel) {
  if (!channel.ui.valid()) return nullptr;
  auto sinks = std::make_unique<mtrtcmpbridge::FrameSinks>(std::move(channel.ui), std::move(channel.doorbell),
                                                           mtrtcmpbridge::RtcRelayVideoTrack);
  if (!sinks->Start()) {
    std::fprintf(stderr, "mtrtcmp: the frame channel did not start\n");
    return nullptr;
  }
  return sinks;
}
// ---- (the frame channel)

}  // namespace

int main(int argc, char** argv) {
  std::string log_dir;
  std::string base_dir;
  // The desktop facade's relay: its test option (rtc_relay.h).
  const bool test_relay = mtrtcmpbridge::TakeRelayTestOption(argc, argv);
  FrameChannelFds frame_fds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log-dir") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
      log_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--base-dir") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
      base_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--test-audio") == 0) {
      rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    } else if (std::strcmp(argv[i], "--test-camera") == 0) {
      rtcf::SetCameraModule(rtcf::SyntheticCameraModule());
    } else if (std::strcmp(argv[i], "--test-camera-open-ms") == 0 && i + 1 < argc &&
               TestCameraOpenMs(argv[i + 1]) >= 0) {
      rtcf::SetCameraModule(rtcf::SyntheticCameraModule(TestCameraOpenMs(argv[++i])));
    } else if (std::strcmp(argv[i], "--loopback-candidates") == 0) {
      rtcf::SetLoopbackCandidatesAllowed(true);
    } else if (FrameChannelOption(argc, argv, i, frame_fds)) {
    } else {
      std::fprintf(stderr,
                   "usage: %s [--log-dir DIR] [--base-dir DIR] [--test-audio] [--test-camera] [--loopback-candidates]\n"
                   "          [--test-camera-open-ms MS] [--ui-fd N --doorbell-fd N]\n"
                   "The RTC media bridge of mtstack; mtstack starts it.\n",
                   argv[0]);
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  FrameChannel frame_channel = TakeFrameChannel(frame_fds);
  // Every thread inherits the mask: the stop signals reach only the waits
  // below.
  sigset_t stop_signals;
  ZurBlockStopSignals(&stop_signals);

  TZurInitParam param;
  ZurInitParamDefault(&param);
  param.pchModuleName = "mtrtcmp";
  if (ZurInitEx(&param) != ZUR_INIT_OK) {
    std::fprintf(stderr, "mtrtcmp: platform start-up failed\n");
    return 1;
  }
  // The component log, next to the stack's: the same client, so the same
  // rolling, modes and masking as in the stack's process.
  const std::string log_file = log_dir.empty() ? std::string() : log_dir + "/mtrtcmp.txt";
  if (log_file.size() > kMaxLogPath) {
    std::fprintf(stderr, "mtrtcmp: the log directory path is too long\n");
    return Quit(1);
  }
  if (!log_file.empty()) {
    mtLogInit(log_file.c_str(), 0, "");
    mtLogEnableAll(1);
  }
  // The stack's node reaches the bridge's application and nothing else.
  (void)ZurNodeOpenApp(kMtRtcMpApp);
  const int listener = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, &OnAccept);
  sockaddr_in local{};
  socklen_t local_len = sizeof local;
  if (listener < 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) {
    std::fprintf(stderr, "mtrtcmp: cannot listen on 127.0.0.1\n");
    return Quit(1);
  }
  g_listenPort.store(ntohs(local.sin_port));
  char ready[40];
  std::snprintf(ready, sizeof ready, "READY port=%u", static_cast<unsigned>(ntohs(local.sin_port)));
  Say(ready);

  bool stop = false;
  for (int waited = 0; g_stackNode.load() == 0 && !stop && waited < kConnectLimitMs; waited += 200) {
    stop = StopSignalled(stop_signals);
  }
  (void)ZurCloseTcpNode(listener);
  const uint32_t node = g_stackNode.load();
  if (node == 0) {
    if (!stop) std::fprintf(stderr, "mtrtcmp: no stack connected in time\n");
    return Quit(stop ? 0 : 1);
  }

  (void)MtRtcMpConfig(0, 0, 0);
  MtRtcMpSetStackNode(node);
  if (!base_dir.empty()) MtRtcMpSetBaseDir(base_dir.c_str());
  if (MtRtcMpStart() != 1) {
    std::fprintf(stderr, "mtrtcmp: the RTC media bridge did not start\n");
    return Quit(1);
  }
  // The engine's reports for the desktop side go to the stack.
  if (MtRtcMpStartStackReports() != 1) std::fprintf(stderr, "mtrtcmp: the engine's reports stay in the bridge\n");
  // The desktop facade's calls and events over the stack's node (rtc_relay.h).
  if (!mtrtcmpbridge::RtcRelayStart(node, test_relay)) std::fprintf(stderr, "mtrtcmp: no relay for the desktop facade\n");
  std::unique_ptr<mtrtcmpbridge::FrameSinks> frame_sinks = StartFrameSinks(std::move(frame_channel));
  Say("RUNNING");
  while (!stop && ZurIsValidTcpNode(node) != 0) stop = StopSignalled(stop_signals);
  // Every sink off while the engine's tracks are still there.
  frame_sinks.reset();

  mtrtcmpbridge::RtcRelayStop();
  const bool stopped = MtRtcMpStop() == 1;
  MtRtcMpStopStackReports();
  if (!stopped) std::fprintf(stderr, "mtrtcmp: the RTC media bridge did not end in time\n");
  return Quit(stopped ? 0 : 1);
}
