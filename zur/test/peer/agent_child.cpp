// The second process of the agent tests (agent_shell_test.cpp): a platform
// of its own with the telnet shell on an ephemeral loopback port and the
// agent. It writes the two ports (agent, shell; host order) to the pipe the
// parent gave it and serves until the parent closes the other pipe (or for
// at most 60 s).
//
// Started only by the tests, with the descriptors and the shell password in
// the environment (agent_child.h); without them it ends with status 2.

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../agent_child.h"
#include "zur/node.h"
#include "zur/zur.h"

int main() {
  const char* outText = getenv(agent_child::kOutEnv);
  const char* inText = getenv(agent_child::kInEnv);
  const char* pwd = getenv(agent_child::kPwdEnv);
  if (outText == nullptr || inText == nullptr || pwd == nullptr) {
    fprintf(stderr, "agent_child: runs only as the second process of the agent tests\n");
    return 2;
  }
  const int out = atoi(outText);
  const int in = atoi(inText);

  TZurInitParam param;
  ZurInitParamDefault(&param);
  if (ZurInitEx(&param) != 0) {
    fprintf(stderr, "agent_child: the platform did not start\n");
    return 1;
  }
  agent_child::EnsureCommands();
  ZurSetTelnetUserPwd(agent_child::kUser, pwd);
  int rc = 0;
  if (ZurTelSvrSetPortRange(0, 0) != 0 || ZurTelSvrSetPort(0) != 0 || ZurTelSvrStart() != 0) {
    fprintf(stderr, "agent_child: the telnet shell did not start\n");
    rc = 1;
  }
  // Zeros tell the parent that something did not start.
  const uint16_t ports[2] = {rc == 0 ? agent_child::StartAgentThroughShell() : uint16_t{0},
                             rc == 0 ? ZurTelSvrPort() : uint16_t{0}};
  if (write(out, ports, sizeof(ports)) != static_cast<ssize_t>(sizeof(ports))) rc = 1;
  close(out);
  if (rc == 0) {
    pollfd pfd{in, POLLIN, 0};
    poll(&pfd, 1, 60000);
    char c;
    (void)!read(in, &c, 1);
  }
  ZurTelSvrStop();
  ZurDisconnectAllTcpNode();
  ZurQuit();
  return rc;
}
