#pragma once
// The NMS adapter's debug-shell commands. Each injects a test event with
// ZurPost (no source instance, node 0): to the adapter (124, instance 1) as
// if the agent had sent a report, or to the agent (108, instance 1) as if the
// NMS had sent a command.

#include <cstdint>

// Registers the twenty commands (empty usage texts); once per start.
void AgentAdpRegCommands();

// Posts an event with content to the adapter / to the agent. The platform's
// code (0 posted).
int AgentAdpPostToAdp(uint16_t event, const void* content, uint16_t len);
int AgentAdpPostToAgent(uint16_t event, const void* content, uint16_t len);

int mtagentadphelp();
int mtagentadpver();
int mtagentadpreg();
int mtagentadplogout();
int mtagentadprptsconsvr();
int mtagentadprptconsvr();
int mtagentadprptdconsvr();
int mtagentadprptalarm(intptr_t codeId, intptr_t status);
int mtagentadprptver(intptr_t recommend);
int mtagentadprpteptlog();
int mtagentadprptpfminfo();
int mtagentadprptconfinfo(intptr_t status);
int mtagentadpbw();
int mtagentadpnet();
int mtagentadpshow();
int mtagentadpexportlog();
int mtagentadpstartcap(intptr_t netCard);
int mtagentadpstopcap();
int mtagentadpgetlog();
int mtagentadprptdev();
