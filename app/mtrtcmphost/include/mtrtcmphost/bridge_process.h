#pragma once
// The RTC media bridge as a child process of the stack, and its supervision.
//
// The bridge program (mtrtcmp) listens on 127.0.0.1 at a port of the
// system's choosing and names it in its ready line; the stack connects a
// node to it, so the stack's dispatcher stays closed to nodes of other
// processes. One thread of the stack watches the bridge: when it ends or its
// node drops, the call is ended as the desktop's hang-up ends it (the
// terminal service's hang-up command) and a new bridge is started after a
// back-off (1 s, doubling to 30 s; a bridge that ran 30 s starts the series
// again).
//
// Decoded frames come from the bridge over a channel of their own, made per
// start: a SOCK_SEQPACKET socketpair and a doorbell eventfd, handed to the
// child as its descriptors 3 and 4 ("--ui-fd 3 --doorbell-fd 4", after the
// other arguments); no path or name reaches them. The stack's end is the
// frame client (framering::FrameChannelClient), which takes a packet only
// from the child's own process (the kernel's credentials of each packet:
// on a socketpair SO_PEERCRED names the process that made it, the stack).
// A bridge that ends takes its channel with it: the client's rings are
// dropped and a new client arrives with the next bridge.
//
// The bridge's standard error comes to the stack on a pipe of its own and
// goes into a file of the log directory, DIR/mtrtcmp-stderr.txt (0600,
// appended by every bridge, renamed to mtrtcmp-stderr.txt.1 when it would
// pass its limit, 1 MiB); without a log directory it goes to the stack's
// own standard error. What the media library says when one of its checks
// fails and it aborts comes that way. A bridge that ends by itself is
// reported with its status and the last lines of its standard error: in
// the stack's log (one line), in LastEnd(), and as a record appended to the
// end report DIR/mtrtcmp-crash.txt (0600, rolled the same way at 256 KiB).
//
//   BridgeProcess bridge({.program = dir + "/mtrtcmp", .logDir = base + "/log"});
//   if (!bridge.Start()) ...;   // the first bridge runs and is connected
//   ...
//   bridge.Stop();              // SIGTERM, a bounded wait, then SIGKILL

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framering {
class FrameChannelClient;
}

namespace mtrtcmphost {

// The files of the log directory (BridgeProcessOptions::logDir).
inline constexpr char kBridgeStderrLogName[] = "mtrtcmp-stderr.txt";
inline constexpr char kBridgeEndReportName[] = "mtrtcmp-crash.txt";

struct BridgeProcessOptions {
  std::string program;  // the bridge program's path
  std::vector<std::string> args;  // its arguments
  // The stack's log directory: given to the bridge as "--log-dir DIR" (after
  // args), it writes its component log there (DIR/mtrtcmp.txt). None when
  // empty.
  std::string logDir;
  // The limits of the standard-error file and of the end report (the
  // current file: one older file of each is kept beside it).
  uint64_t stderrLogLimit = 1u << 20;
  uint64_t endReportLimit = 256u << 10;
  // The ready line and the node, per start.
  std::chrono::milliseconds startLimit{15000};
  // From SIGTERM to the end of the process before SIGKILL.
  std::chrono::milliseconds stopLimit{5000};
  std::chrono::milliseconds firstDelay{1000};
  std::chrono::milliseconds maxDelay{30000};
};

class BridgeProcess {
 public:
  explicit BridgeProcess(BridgeProcessOptions options);
  ~BridgeProcess();  // Stop()
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // Starts the first bridge and the watch; true once it runs and its node is
  // connected, false (nothing left running) when it did not come up.
  [[nodiscard]] bool Start();
  // Ends the watch and the bridge; true when the bridge ended within the stop
  // limit of its SIGTERM (or none was running), false when it needed SIGKILL.
  bool Stop();

  // The running bridge's process id and node; 0 while none runs.
  pid_t Pid() const;
  uint32_t Node() const;
  // Bridges that came up so far, and bridges that ended without being asked.
  uint32_t Starts() const;
  uint32_t Ends() const;
  // The report of the last bridge that ended by itself: when, its process,
  // how it ended and the last lines of its standard error; empty while none
  // did.
  std::string LastEnd() const;

  // The running bridge's frame client (its channel's stack end: attach,
  // resize, detach, the doorbell); null while none runs. A holder may keep
  // it past the bridge's end: its rings are dropped then and it hears from
  // no bridge again.
  std::shared_ptr<framering::FrameChannelClient> FrameClient() const;
  // Told of each change of the frame client, on the watch thread: the new
  // client once a bridge is up (before Start() returns for the first), null
  // when the bridge ended or is stopped (its rings dropped already). Handles
  // of the old client (its readers) are to be let go then. Set while a
  // bridge runs, it is told of that bridge's client at once, on the
  // caller's thread. It must not call Start(), Stop() or
  // SetFrameClientObserver().
  using FrameClientObserver = std::function<void(const std::shared_ptr<framering::FrameChannelClient>& client)>;
  void SetFrameClientObserver(FrameClientObserver observer);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mtrtcmphost
