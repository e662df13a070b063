// The subscription unit: the session table of the bus and the commands
// Ev_MT_Subscribe_Cmd and Ev_MT_UnSubscribe_Cmd.

#include <cstring>

#include "msg_bus.h"
#include "mtlog/mtlog.h"
#include "mtmsg/appinskey.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "zur/node.h"

namespace {

constexpr auto& kSubscribeCmd = ev::Ev_MT_Subscribe_Cmd;
constexpr auto& kUnSubscribeCmd = ev::Ev_MT_UnSubscribe_Cmd;

// Body 0 as a TSubsMsgID, or null (missing body or another type).
const mt::TSubsMsgID* SubsBody(CMtMsg* msg) {
  return dynamic_cast<const mt::TSubsMsgID*>(msg->GetBody(0));
}

}  // namespace

TAppInsNodeSession EmptySessionKey() { return {0, kNoNode}; }

bool SessionKeyFromId(const std::string& sessionId, TAppInsNodeSession& key) {
  // Only "digits*digits" names a session: a sign or trailing text that the
  // key reader would skip does not.
  size_t stars = 0;
  for (char c : sessionId) {
    if (c == '*') {
      ++stars;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  if (stars != 1) return false;
  int node = 0;
  int ins = 0;
  if (!MtParseAppInsKey(sessionId, node, ins)) return false;
  key.dwInsId = static_cast<uint32_t>(ins);
  key.dwNodeId = static_cast<uint32_t>(node);
  return true;
}

std::string SessionIdFromKey(const TAppInsNodeSession& key) {
  std::string out;
  MtAppendAppInsKey(static_cast<int>(key.dwNodeId), static_cast<int>(key.dwInsId), out);
  return out;
}

CMsgSubsUnit::CMsgSubsUnit(CSubsStrategy* map) : m_pcMap(map) { ClearSessionTable(); }

void CMsgSubsUnit::ClearSessionTable() {
  std::lock_guard<std::mutex> lock(m_tLock);
  m_atSession.fill(EmptySessionKey());
}

int CMsgSubsUnit::FindLocked(const TAppInsNodeSession& key) const {
  if (key.dwInsId == 0) return -1;
  for (uint32_t i = 0; i < kSessionTableSize; ++i)
    if (m_atSession[i].dwInsId == key.dwInsId && m_atSession[i].dwNodeId == key.dwNodeId)
      return static_cast<int>(i);
  return -1;
}

bool CMsgSubsUnit::FindSession(const TAppInsNodeSession& key, uint32_t& index) {
  std::lock_guard<std::mutex> lock(m_tLock);
  const int i = FindLocked(key);
  if (i < 0) return false;
  index = static_cast<uint32_t>(i);
  return true;
}

bool CMsgSubsUnit::HasSession(const TAppInsNodeSession& key) {
  uint32_t index = 0;
  return FindSession(key, index);
}

bool CMsgSubsUnit::FindOrAddSession(const TAppInsNodeSession& key, uint32_t& index) {
  if (key.dwInsId == 0) return false;
  bool registerNode = false;
  {
    std::lock_guard<std::mutex> lock(m_tLock);
    const int found = FindLocked(key);
    if (found >= 0) {
      index = static_cast<uint32_t>(found);
      return true;
    }
    int slot = -1;
    bool nodeKnown = false;
    for (uint32_t i = 0; i < kSessionTableSize; ++i) {
      const TAppInsNodeSession& e = m_atSession[i];
      if (slot < 0 && (e.dwInsId == 0 || (e.dwNodeId == kNoNode && e.dwInsId == key.dwInsId)))
        slot = static_cast<int>(i);
      if (e.dwInsId != 0 && e.dwNodeId == key.dwNodeId) nodeKnown = true;
    }
    if (slot < 0) return false;
    m_atSession[slot] = key;
    index = static_cast<uint32_t>(slot);
    // One disconnect registration per node: it releases every session of
    // the node at once.
    registerNode = key.dwNodeId != 0 && !nodeKnown;
  }
  if (registerNode) {
    const int ret = ZurNodeDiscCBRegQ(key.dwNodeId, kDispatchAppId, 1);
    if (ret != 0)
      MT_LOG_ERROR(kMdlDispatch, "[CMtDispatchIns::MessageProc]ZurNodeDiscCBRegQ(%d,%d,%d),return %d!",
                   static_cast<int>(key.dwNodeId), kDispatchAppId, 1, ret);
  }
  return true;
}

void CMsgSubsUnit::ReleaseIndex(uint32_t index) {
  m_atSession[index].dwNodeId = kNoNode;
  if (m_pcMap) m_pcMap->RemoveSubscriberFromAll(index);
}

void CMsgSubsUnit::ReleaseSession(const TAppInsNodeSession& key) {
  std::lock_guard<std::mutex> lock(m_tLock);
  const int i = FindLocked(key);
  if (i >= 0) ReleaseIndex(static_cast<uint32_t>(i));
}

uint32_t CMsgSubsUnit::ReleaseSessionByNode(uint32_t nodeId) {
  std::lock_guard<std::mutex> lock(m_tLock);
  uint32_t released = 0;
  for (uint32_t i = 0; i < kSessionTableSize; ++i) {
    if (m_atSession[i].dwInsId != 0 && m_atSession[i].dwNodeId == nodeId) {
      ReleaseIndex(i);
      ++released;
    }
  }
  return released;
}

std::array<TAppInsNodeSession, kSessionTableSize> CMsgSubsUnit::SnapshotTable() {
  std::lock_guard<std::mutex> lock(m_tLock);
  return m_atSession;
}

bool CMsgSubsUnit::GetDstList(const std::string& name, std::vector<TAppInsNodeSession>& out) {
  out.clear();
  TSubsBits bits;
  if (!m_pcMap || !m_pcMap->GetSubscribers(name, bits) || !SubsBitsAny(bits)) return false;
  std::lock_guard<std::mutex> lock(m_tLock);
  for (uint32_t byte = 0; byte < bits.abyBits.size(); ++byte) {
    const uint8_t b = bits.abyBits[byte];
    if (b == 0) continue;  // eight sessions at once
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if (!(b & (1u << bit))) continue;
      const TAppInsNodeSession& e = m_atSession[byte * 8 + bit];
      if (e.dwNodeId != kNoNode && e.dwInsId != 0) out.push_back(e);
    }
  }
  return true;
}

int CMsgSubsUnit::SubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!msg || msg->GetMsgId() != kSubscribeCmd || !m_pcMap) return 0;
  const mt::TSubsMsgID* ids = SubsBody(msg);
  if (!ids) return 0;
  uint32_t index = 0;
  if (!FindOrAddSession({srcId, srcNode}, index)) return 0;
  for (const std::string& name : ids->msgid()) m_pcMap->AddSubscriber(name, index);
  return 1;
}

int CMsgSubsUnit::UnSubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!msg || msg->GetMsgId() != kUnSubscribeCmd || !m_pcMap) return 0;
  const mt::TSubsMsgID* ids = SubsBody(msg);
  if (!ids) return 0;
  uint32_t index = 0;
  if (!FindSession({srcId, srcNode}, index)) return 0;
  for (const std::string& name : ids->msgid()) m_pcMap->RemoveSubscriber(name, index);
  return 1;
}
