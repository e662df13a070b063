// The bus singleton: holds the subscription map and unit, the two delivery
// units and the delivery records, and hands each message to the units.

#include "msg_bus.h"

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "zur/message.h"

namespace {
CMsgBus* g_pcBus = nullptr;  // created and destroyed on the bus application's side
}  // namespace

CMsgBus* CMsgBus::Init() {
  if (!g_pcBus) g_pcBus = new CMsgBus();
  CMsgBus* bus = g_pcBus;
  if (!bus->m_pcMap) bus->m_pcMap = new CSTLRBTreeSubsStrategy();
  if (!bus->m_pcSubsUnit) bus->m_pcSubsUnit = new CMsgSubsUnit(bus->m_pcMap);
  if (!bus->m_apcUnits[1]) bus->m_apcUnits[1] = new CMsgDispatchUnit(bus->m_acRecords, bus->m_pcSubsUnit);
  if (!bus->m_apcUnits[0]) bus->m_apcUnits[0] = new CSessionMsgDispatchUnit(bus->m_acRecords);
  MT_LOG_INFO(kMdlDispatch, "[CMsgBus::Init]Msg bus finish init\n");
  return bus;
}

CMsgBus* CMsgBus::GetInstance() { return g_pcBus; }

void CMsgBus::Destroy() {
  delete g_pcBus;
  g_pcBus = nullptr;
}

CMsgBus::~CMsgBus() {
  delete m_apcUnits[0];
  delete m_apcUnits[1];
  delete m_pcSubsUnit;
  delete m_pcMap;
}

void CMsgBus::Reset() {
  m_pcSubsUnit->ClearSessionTable();
  m_pcMap->RemoveAll();
  SetDispatchRecordDefaultLimit(kDefaultRecordLimit);
  for (CMsgDispatchRecord& r : m_acRecords) {
    r.SetMaxCount(0);
    r.SetMaxCount(kDefaultRecordLimit);
  }
}

int CMsgBus::SubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!m_pcSubsUnit) {
    MT_LOG_ERROR(kMdlDispatch, "[CMsgBus::SubscribeMsg]SubsUnit is NULL");
    return 0;
  }
  return m_pcSubsUnit->SubscribeMsg(msg, srcId, srcNode);
}

int CMsgBus::UnSubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!m_pcSubsUnit) {
    MT_LOG_ERROR(kMdlDispatch, "[CMsgBus::UnSubscribeMsg]SubsUnit is NULL");
    return 0;
  }
  return m_pcSubsUnit->UnSubscribeMsg(msg, srcId, srcNode);
}

int CMsgBus::DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!msg) return 0;
  MT_LOG_DEBUG(kMdlDispatch, "[CMsgBus::DispatchMsg] send msg =  %s", msg->GetMsgId().c_str());
  int ret = 0;
  for (int i = 0; i < 2; ++i) {
    if (!m_apcUnits[i]) {
      MT_LOG_ERROR(kMdlDispatch, "[CMsgBus::DispatchMsg]%d num dispatch unit is NULL", i);
      continue;
    }
    ret = m_apcUnits[i]->DispatchMsg(msg, srcId, srcNode);
    if (ret == 1) return 1;
  }
  MT_LOG_DEBUG(kMdlDispatch, "[CMsgBus::DispatchMsg]mt msg %s do not dispatch and error code is %d",
               msg->GetMsgId().c_str(), ret);
  return ret;
}

int CMsgBus::DispatchMsg(CMessage* msg) {
  int ret = 0;
  for (int i = 0; i < 2; ++i) {
    if (!m_apcUnits[i]) {
      MT_LOG_ERROR(kMdlDispatch, "[CMsgBus::DispatchMsg]%d num dispatch unit is NULL", i);
      continue;
    }
    ret = m_apcUnits[i]->DispatchZurMsg(msg);
  }
  MT_LOG_DEBUG(kMdlDispatch, "[CMsgBus::DispatchMsg]zur msg %d do not dispatch and error code is %d",
               msg ? msg->event : 0, ret);
  return ret;
}

// ---------------------------------------------------------------- debug output

void CMsgBus::ShowSessionTable() {
  const auto table = m_pcSubsUnit->SnapshotTable();
  mtPrintf("App-inst-Node Session Table total count is %d\n", static_cast<int>(kSessionTableSize));
  uint32_t used = 0;
  for (; used < kSessionTableSize && table[used].dwInsId != 0; ++used) {
    const TAppInsNodeSession& e = table[used];
    mtPrintf("dwIndex %d,（%d）AppID:%d,InstId:%d,NodeId:%d\n", static_cast<int>(e.dwInsId),
             static_cast<int>(used), static_cast<int>(e.dwInsId >> 16), static_cast<int>(e.dwInsId & 0xFFFF),
             static_cast<int>(e.dwNodeId));
  }
  mtPrintf("App-inst-Node Session Table used count is %d\n", static_cast<int>(used));
  mtPrintf("App-inst-Node Session Table idel count is %d\n", static_cast<int>(kSessionTableSize - used));
}

void CMsgBus::ShowSubsTable() {
  if (m_pcMap) m_pcMap->ShowAll();
}

void CMsgBus::ShowSubsOfMsg(const char* name) {
  if (m_pcMap && name) m_pcMap->ShowMsg(name);
}

void CMsgBus::ShowDispatchRecord(uint32_t type) {
  if (type < 2) m_acRecords[type].ShowRecords();
}

void CMsgBus::SetDispatchRecordCount(uint32_t count) {
  SetDispatchRecordDefaultLimit(count);
  for (CMsgDispatchRecord& r : m_acRecords) r.SetMaxCount(count);
}
