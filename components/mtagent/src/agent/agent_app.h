#pragma once
// The device-management agent: the applications "agent" (108) and "guard"
// (109), started with the NMS adapter by AgentStart (mtagent/start.h).
//
//   agent_app.cpp       AgentStart/AgentStop, CMtAgentIns, the subscription,
//                       the bus posts of the agent and the guard;
//   agent_cmd.cpp       the agent's debug-shell commands;
//   agent_handler.cpp   CMtAgentMsgHandler: route tables, start report,
//                       keep-alive, posts, the NMS session, the dump;
//   agent_reports.cpp   reports to the NMS (servers, alarms, relays);
//   agent_commands.cpp  the NMS's commands, log and capture uploads;
//   agent_perf.cpp      device performance and media-data collection;
//   guard_ins.cpp       the conference guard CMtGuardIns;
//   agt_names.cpp       terminal values in the NMS's names;
//   agt_fillers.cpp     the NMS records filled from schema records and the
//                       data store.
//
// Everything of the agent runs on the agent's task, everything of the guard
// on the guard's: they share no memory and reach each other and the adapter
// only by posting.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"

class CMtMsg;
class CMtAgentMsgHandler;

inline constexpr char kAgentModule[] = "MDL_AGENT";
inline constexpr char kAgentVersion[] = "mtagent-1.1.20140317";

// Instances of the posts.
inline constexpr uint32_t kAgentIid = MtAppInsId(kMtAgentApp, 1);        // 0x6C0001
inline constexpr uint32_t kGuardIid = MtAppInsId(kMtGuardApp, 1);        // 0x6D0001
inline constexpr uint32_t kAgentAdpIid = MtAppInsId(kMtAgentAdpApp, 1);  // 0x7C0001
inline constexpr uint32_t kAgentPostTimeoutMs = 2000;
// Bus messages of the agent and the guard encode into buffers of this size.
inline constexpr uint16_t kAgentEncodeBuf = 16384;
// Parameter of the shell's dumps (agentshow, guardshow).
inline constexpr uint32_t kAgentDumpParam = 29052;

// The agent's one instance: it subscribes the agent's names and owns the
// handler singleton from InsInit to InsExit.
class CMtAgentIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  void InstanceDump(uint32_t param) override;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;

  // Ev_MT_Subscribe_Cmd with the 36 names of kAgentSubscribed, in order.
  void SubscribeMsg();

 private:
  CMtAgentMsgHandler* m_pcHandler = nullptr;
};

// The 36 names the agent subscribes, in the order of its subscription.
extern const char* const kAgentSubscribed[36];

// Encodes msg into a zeroed kAgentEncodeBuf buffer and posts it as EV_MTMSG
// to the bus (0x6B0001) on the kernel node (MtGetKernelNodeId), from the
// agent (0x6C0001, node 0), time-out 2000 ms. A message that does not encode
// is dropped without a log line. 0 posted, -1 when it did not encode, else the
// platform's code.
int AgentPostToDispatch(const CMtMsg& msg);
// The same for the debug commands' samples.
int AgentDbgPostToDispatch(const CMtMsg& msg);
// The same encode and post from `srcIid` to any instance `dstIid` on
// `dstNode` (the guard's posts to the bus and to the agent, the agent's to
// the guard).
int AgentPostEncoded(const CMtMsg& msg, uint32_t dstIid, uint32_t dstNode, uint32_t srcIid);

// Registers the agent's fourteen debug commands (agent_cmd.cpp).
void AgentRegCommands();

// For the tests: the two applications without the adapter (a fake may take
// the adapter's place), started and stopped as AgentStart and AgentStop do.
// 1 started / stopped.
int AgentStartApps();
int AgentStopApps();
