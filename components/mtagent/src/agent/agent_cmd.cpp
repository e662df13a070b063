// Stand-in definitions; replaced by the agent's debug commands.

#include "agent/agent_app.h"

void AgentRegCommands() {}
