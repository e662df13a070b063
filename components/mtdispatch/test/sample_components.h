#pragma once
// Two sample components built on the component bases, for the in-process
// tests of the bus and the service manager:
//  - "samplesrv" (application 3101, alias "sample"): answers
//    Ev_MT_SampleGet_Req with Ev_MT_SampleGet_Rsp (value + 1), turns
//    Ev_MT_SampleTrigger_Cmd into the notification Ev_MT_SampleState_Ntf,
//    which it subscribes itself, reports its start to the service manager and
//    sends a keep-alive every second;
//  - "samplecli" (application 3102): takes Ev_MT_SampleAsk_Req from the
//    desktop side, forwards it as Ev_MT_SampleGet_Req along the request path
//    and answers the asker with Ev_MT_SampleAsk_Rsp; watches
//    Ev_MT_SampleState_Ntf until Ev_MT_SampleUnwatch_Cmd;
//  - "mute" (application 3103): reports its start, sends one keep-alive and
//    then stays silent.
// Each records what it saw in a log the test reads.

#include <mutex>
#include <string>
#include <vector>

namespace sample {

inline constexpr uint16_t kServerApp = 3101;
inline constexpr uint16_t kClientApp = 3102;
inline constexpr uint16_t kMuteApp = 3103;
inline constexpr uint32_t kServerKeepAliveTime = 3000;  // reported time, ms
inline constexpr uint32_t kServerKeepAliveEvery = 1000;
inline constexpr uint32_t kMuteKeepAliveTime = 2000;

class Log {
 public:
  void Add(std::string line);
  std::vector<std::string> Take();

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

Log& ServerLog();
Log& ClientLog();
// Name of the thread that ran the last start function of these components.
std::string LastStartThread();

int SampleServerStart(void* startParam);
int SampleServerStop();
int SampleClientStart(void* startParam);
int SampleClientStop();
int MuteStart(void* startParam);
int MuteStop();

}  // namespace sample
