// mtrtcmp: the RTC media bridge "MtRtcMp" in a process of its own, so that
// whatever the media library does with a remote peer's media (its checks
// abort the process) ends only this process, never the stack.
//
//   mtrtcmp [--test-audio] [--loopback-candidates]
//
// The two options are for tests: the library's test audio device instead of
// PulseAudio, and host candidates on the loopback address.
//
// It brings up the platform, listens for one node on 127.0.0.1 at a port
// the system picks and says so on standard output ("READY port=N"). The
// stack connects; the first node is the stack's, every later connection is
// refused and the listening socket is closed. The bridge then subscribes and
// posts through that node to the stack's dispatcher and says "RUNNING". It
// ends (status 0) on SIGTERM or SIGINT, or when the stack's node drops;
// status 1 when no stack connected in time or the bridge did not start or
// stop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "mtabstractinstance/mtapps.h"
#include "mtrtcmp/mtrtcmp.h"
#include "rtcframework/rtcframework.h"
#include "zur/node.h"
#include "zur/zur.h"

namespace {

// How long the stack has to connect after the ready line.
constexpr int kConnectLimitMs = 10000;
// How often the stop signals and the stack's node are looked at.
constexpr long kWatchStepNs = 200L * 1000 * 1000;

// The stack's node: the first accepted, and the only one.
std::atomic<uint32_t> g_stackNode{0};

int OnAccept(uint32_t node, uint16_t* /*appId*/, uint32_t /*peerIp*/, uint16_t /*peerPort*/) {
  uint32_t none = 0;
  return g_stackNode.compare_exchange_strong(none, node) ? 1 : 0;
}

// Waits one step for SIGTERM or SIGINT; true when one came.
bool StopSignalled(const sigset_t& signals) {
  const timespec step{0, kWatchStepNs};
  return sigtimedwait(&signals, nullptr, &step) > 0;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--test-audio") == 0) {
      rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    } else if (std::strcmp(argv[i], "--loopback-candidates") == 0) {
      rtcf::SetLoopbackCandidatesAllowed(true);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--test-audio] [--loopback-candidates]\n"
                   "The RTC media bridge of mtstack; mtstack starts it.\n",
                   argv[0]);
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  // Every thread inherits the mask: the stop signals reach only the waits
  // below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  TZurInitParam param;
  ZurInitParamDefault(&param);
  param.pchModuleName = "mtrtcmp";
  if (ZurInitEx(&param) != ZUR_INIT_OK) {
    std::fprintf(stderr, "mtrtcmp: platform start-up failed\n");
    return 1;
  }
  // The stack's node reaches the bridge's application and nothing else.
  (void)ZurNodeOpenApp(kMtRtcMpApp);
  const int listener = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, &OnAccept);
  sockaddr_in local{};
  socklen_t local_len = sizeof local;
  if (listener < 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) {
    std::fprintf(stderr, "mtrtcmp: cannot listen on 127.0.0.1\n");
    ZurQuit();
    return 1;
  }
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
    ZurQuit();
    return stop ? 0 : 1;
  }

  (void)MtRtcMpConfig(0, 0, 0);
  MtRtcMpSetStackNode(node);
  if (MtRtcMpStart() != 1) {
    std::fprintf(stderr, "mtrtcmp: the RTC media bridge did not start\n");
    ZurQuit();
    return 1;
  }
  Say("RUNNING");
  while (!stop && ZurIsValidTcpNode(node) != 0) stop = StopSignalled(stop_signals);

  const bool stopped = MtRtcMpStop() == 1;
  if (!stopped) std::fprintf(stderr, "mtrtcmp: the RTC media bridge did not end in time\n");
  ZurQuit();
  return stopped ? 0 : 1;
}
