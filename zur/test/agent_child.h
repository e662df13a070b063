#pragma once
// What the agent tests and their second process (peer/agent_child.cpp)
// share: the shell user, how the parent hands the child its pipes and the
// shell password, and the shell steps both take.

#include <cstdint>

#include "zur/agent.h"
#include "zur/dump.h"
#include "zur/shell.h"
#include "zur/sysinfo.h"

namespace agent_child {

inline constexpr const char* kUser = "agentdev";
// The child's write end (the ports go back through it) and read end (closed
// by the parent when the child is to stop), as decimal descriptors.
inline constexpr const char* kOutEnv = "ZUR_AGENT_CHILD_OUT";
inline constexpr const char* kInEnv = "ZUR_AGENT_CHILD_IN";
// The shell password of the run; in the environment, not on the command line.
inline constexpr const char* kPwdEnv = "ZUR_AGENT_CHILD_PWD";

// Registers the platform's commands of this area when start-up has not.
inline void EnsureCommands() {
  int rc = 0;
  if (ZurShellRunLine("ZurDispatchShow", &rc) == 1) ZurDumpRegCommands();
  if (ZurShellRunLine("ZurShowRlimitDef", &rc) == 1) ZurSysInfoRegCommands();
}

// Runs "ZurAgentStart 0" through the shell (registering the command when
// start-up has not) and returns the agent's port, 0 when it did not start.
inline uint16_t StartAgentThroughShell() {
  int rc = 0;
  int found = ZurShellRunLine("ZurAgentStart 0", &rc);
  if (found == 1) {
    ZurAgentRegCommands();
    found = ZurShellRunLine("ZurAgentStart 0", &rc);
  }
  return found == 0 ? static_cast<uint16_t>(rc) : 0;
}

}  // namespace agent_child
