// Stand-in definitions; replaced by the conference guard.

#include "agent/guard_ins.h"

CMtGuardIns::CMtGuardIns() { m_tConfInfo.m_byMtState = kGuardStateIdle; }
CMtGuardIns::~CMtGuardIns() = default;
void CMtGuardIns::InstanceDump(uint32_t /*param*/) {}
uint32_t CMtGuardIns::MessageProc(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtGuardIns::MessageProc(CMessage* /*msg*/) { return 0; }
