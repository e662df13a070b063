#pragma once
// The ping handler of the "pingtest" application: the address-server
// reachability test. It ranks the candidate address servers of the login by
// how fast each accepts a TCP connection and hands them out one at a time.
//
//   Ev_MT_CheckPing_Req (TMtAPSAddrFromSrv)  a new test: one probe entry per
//                                             aps_login_ip (at most 16, 0
//                                             skipped), one "tLoginApsTest"
//                                             task per entry (none for a
//                                             single candidate: announced at
//                                             once); the fastest is announced
//   Ev_MT_GetNextFastIp_Req                   the next one in order of speed
//   Ev_MT_ExitAllThread_Req                   ends the test
//
// An announcement is Ev_MT_ChangeAps_Ntf with one TMTServerAddress whose ip
// is the candidate, to the subscribers only. A hand-out waits for a probe
// result in 100 ms steps, at most 20 of them; after such a time-out the next
// hand-outs of the test do not wait. Past the last candidate nothing is
// posted.
//
// Probe tasks and the handler share one state, guarded by the ping lock (a
// binary semaphore). The tasks own the state together with the handler, so
// a task may outlive the handler; each task carries the number of the test
// that started it and changes nothing once that test has ended (a new check,
// the exit request, the handler's release). No task is ever terminated: a
// probe's connection attempt is non-blocking and ends within 3 s.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "zur/os.h"

namespace mt {
class TMtAPSAddrFromSrv;
}

// One candidate: its IPv4 address (network order, as aps_login_ip) and the
// measured connection time in microseconds (10 s until a probe connects).
struct TPingedIpAdd {
  uint32_t dwIp = 0;
  int64_t nTime = 10000000;
};
using TPingedIpRef = std::shared_ptr<TPingedIpAdd>;

// The wall-clock times around one connection attempt.
struct TPingConnectTimes {
  int64_t startSec = 0;
  int64_t startUsec = 0;
  int64_t endSec = 0;
  int64_t endUsec = 0;
};

// One connection attempt to ip:port: 0 connected, else the system error
// number (ETIMEDOUT after the bound). Fills the times around the attempt.
using PingConnectFn = std::function<int(uint32_t dwIp, uint16_t wPort, TPingConnectTimes* times)>;

// The test's members, shared by the handler and its probe tasks. Every
// member is read and written with the ping lock held (Lock / Unlock).
struct TPingState {
  TPingState() = default;
  ~TPingState();
  TPingState(const TPingState&) = delete;
  TPingState& operator=(const TPingState&) = delete;

  void Lock();
  void Unlock();

  ZurSemHandle hSem = nullptr;              // the ping lock
  std::mutex muNoSem;                       // stands in when the lock could not be made
  std::vector<TPingedIpRef> m_vctPingedIpAdds;  // in the order of the request
  std::vector<TPingedIpRef> m_vctSortedIpAdds;  // probes begun, by nTime
  int32_t nPingIpCount = 0;                 // next entry a probe takes
  int32_t m_nFinishedCount = 0;             // probes of this test that ended
  int32_t m_nWaitCount = 0;                 // 100 ms waits of the hand-out (0..20)
  int32_t nCurIpCount = 0;                  // next index of m_vctSortedIpAdds to hand out
  int32_t m_bExitAllThread = 0;             // the test was ended by the exit request
  std::vector<ZurTaskId> m_vctTaskIds;      // the test's probe tasks
  uint32_t dwTestNo = 0;                    // number of the current test
  int32_t nLiveTasks = 0;                   // probe tasks not yet ended (any test)
};

// What a test reads of the state (a copy taken under the lock).
struct TPingSnapshot {
  std::vector<TPingedIpAdd> pinged;
  std::vector<uint32_t> sorted;
  int32_t nPingIpCount = 0;
  int32_t m_nFinishedCount = 0;
  int32_t m_nWaitCount = 0;
  int32_t nCurIpCount = 0;
  int32_t m_bExitAllThread = 0;
  size_t taskIds = 0;
  uint32_t dwTestNo = 0;
  int32_t nLiveTasks = 0;
};

class CMtServicePingHandler : public CAbstractMsgHandler {
 public:
  static constexpr int64_t kNoAnswerUs = 10000000;     // nTime of a candidate without connection
  static constexpr size_t kMaxCandidates = 16;         // probed per test; the rest ignored
  static constexpr uint32_t kConnectBoundMs = 3000;    // a probe's connection attempt
  static constexpr uint32_t kWaitStepMs = 100;         // one wait of a hand-out
  static constexpr int32_t kMaxWaits = 20;             // waits of a hand-out
  static constexpr uint16_t kDefaultProbePort = 60070;  // MTSTACK_APS_PROBE_PORT unset
  static constexpr uint8_t kTaskPriority = 60;
  static constexpr uint32_t kTaskStack = 0x80000;

  // Created on first use, without an owning instance.
  static CMtServicePingHandler* GetInstance();
  static bool Exists();
  // Deletes the handler; its state (and the ping lock) goes with the last
  // probe task still holding it.
  static void Release();

  // Creates the ping lock ("ZurSemBCreate error\n" when that fails) and
  // reads the probe port (MTSTACK_APS_PROBE_PORT). 1 lock made; 0 not.
  int Init();
  ZurSemHandle GetSem() const { return m_ptState->hSem; }

  // Binds the three names and subscribes them, posting from srcIid (the
  // pingtest instance). 1 when the subscription was posted.
  int InitRoutes(uint32_t srcIid);

  // Encodes msg and posts it to the bus from the pingtest instance, its
  // header as it is. 1 posted; 0, with an ERROR line, when it could not be
  // encoded or posted.
  int PostMsg(const CMtMsg& msg);

  uint32_t onCheckPing(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t onExitAllThread(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t onGetNextFastIp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // The real connection step: a non-blocking TCP connect to ip:port that
  // gives up after boundMs of real time (ETIMEDOUT).
  static int ConnectWithin(uint32_t dwIp, uint16_t wPort, uint32_t boundMs, TPingConnectTimes* times);

  // "%d.%d.%d.%d" of an address in network order.
  static void IpText(uint32_t dwIp, char (&text)[16]);

  uint16_t ProbePort() const { return m_wProbePort; }

  // Tests: the connection step of later probes (null: the real one), the
  // probe port, and a copy of the state.
  void SetConnectStepForTest(PingConnectFn fn) { m_fnConnect = std::move(fn); }
  void SetProbePortForTest(uint16_t port) { m_wProbePort = port; }
  TPingSnapshot Snapshot() const;

 private:
  CMtServicePingHandler();
  ~CMtServicePingHandler() override;

  // What a probe task gets: the state, its test and how to connect.
  struct TPingTaskArg {
    std::shared_ptr<TPingState> state;
    uint32_t dwTestNo = 0;
    uint16_t wPort = 0;
    PingConnectFn connect;
  };

  void CheckPing();
  void GetNextFastIp();
  void PostChangeApsNtf(uint32_t dwIp);
  // Ev_MT_ApsLoginResult_Ntf, a failure (no code of its own; the platform
  // information without an address), when a hand-out finds no address left.
  void PostNoAddressLeft();
  // The reset of a new check and of the exit request (lock held).
  static void ResetTest(TPingState* st);

  static void PingTaskProc(void* param);
  // One probe: true when the task's test took an entry; *connected and
  // *nTime tell the attempt's outcome.
  static bool PingServer(TPingTaskArg* arg, TPingedIpRef* entry, bool* connected, int64_t* nTime);
  // Sorts the references not handed out yet and logs the order (lock held).
  static void SortPingedIps(TPingState* st);

  std::shared_ptr<TPingState> m_ptState;
  uint16_t m_wProbePort = kDefaultProbePort;
  PingConnectFn m_fnConnect;
  std::string m_strRequester;  // session of the last check or next request
  static CMtServicePingHandler* s_pInstance;
};
