// The two delivery units of the bus: [0] the session named in the header,
// [1] every subscriber of the message name (and node disconnections).

#include <cstring>
#include <string>

#include "msg_bus.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "zur/message.h"
#include "zur/post.h"

namespace {

// Rewrites the session id to the sender's key and encodes into the bus's
// shared buffer; false when the message does not fit.
bool EncodeForDelivery(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint16_t& len) {
  // Senders come in runs: keep the text of the last key.
  thread_local TAppInsNodeSession lastKey = EmptySessionKey();
  thread_local std::string lastId;
  if (lastKey.dwInsId != srcId || lastKey.dwNodeId != srcNode || lastId.empty()) {
    lastKey = {srcId, srcNode};
    lastId = SessionIdFromKey(lastKey);
  }
  msg->SetSessionId(lastId);
  len = static_cast<uint16_t>(kBusEncodeBufSize);
  CMsgBus* bus = CMsgBus::GetInstance();
  return bus && msg->Encode(bus->EncodeBuffer(), len);
}

int PostFromBus(const TAppInsNodeSession& dst, uint16_t len) {
  return ZurPost(dst.dwInsId, EV_MTMSG, CMsgBus::GetInstance()->EncodeBuffer(), len, dst.dwNodeId,
                 kDispatchInsId, 0, MT_POST_TIMEOUT_MS);
}

}  // namespace

// ---------------------------------------------------------------- [0] header's session

int CSessionMsgDispatchUnit::DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!msg) {
    MT_LOG_ERROR(kMdlDispatch, "[CSessionMsgDispatchUnit::DispatchMsg]mt msg is NULL");
    return 0;
  }
  TAppInsNodeSession dst{};
  if (!SessionKeyFromId(msg->GetSessionId(), dst) || dst.dwInsId == 0) return 0;
  uint16_t len = 0;
  if (!EncodeForDelivery(msg, srcId, srcNode, len)) {
    MT_LOG_ERROR(kMdlDispatch, "[CSessionMsgDispatchUnit::DispatchMsg]encode msg failed!");
    return 0;
  }
  const TAppInsNodeSession src{srcId, srcNode};
  if (PostFromBus(dst, len) != 0) {
    m_pcRecords[1].AddRecord(msg->GetMsgId(), src, dst, 0);
    MT_LOG_ERROR(kMdlDispatch, "[CSessionMsgDispatchUnit::DispatchMsg]post msg failed!");
  } else {
    MT_LOG_DEBUG(kMdlDispatch, "[CSessionMsgDispatchUnit::DispatchMsg]post msg success! msg = %s\n",
                 msg->GetMsgId().c_str());
    m_pcRecords[0].AddRecord(msg->GetMsgId(), src, dst, 0);
  }
  return 0;
}

int CSessionMsgDispatchUnit::DispatchZurMsg(CMessage* msg) { return 0; }

// ---------------------------------------------------------------- [1] subscribers

int CMsgDispatchUnit::DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const TAppInsNodeSession src{srcId, srcNode};
  if (!msg) {
    MT_LOG_ERROR(kMdlDispatch, "[CMsgDispatchUnit::DispatchMsg]mt msg is NULL");
    m_pcRecords[1].AddRecord("", src, EmptySessionKey(), 1);
    return 0;
  }
  if (!m_pcSubsUnit) {
    MT_LOG_ERROR(kMdlDispatch, "[CMsgDispatchUnit::DispatchMsg]subsunit is NULL");
    m_pcRecords[1].AddRecord(msg->GetMsgId(), src, EmptySessionKey(), 1);
    return 0;
  }
  if (!m_pcSubsUnit->GetDstList(msg->GetMsgId(), m_vDst)) {
    m_pcRecords[1].AddRecord(msg->GetMsgId(), EmptySessionKey(), EmptySessionKey(), 1);
    return 0;
  }
  uint16_t len = 0;
  if (!EncodeForDelivery(msg, srcId, srcNode, len)) {
    MT_LOG_ERROR(kMdlDispatch,
                 "[CMsgDispatchUnit::DispatchMsg]mt msg %s encode is Failed(srcid:%d, srcnode:%d, dstid:%d, "
                 "dstnode:%d)",
                 msg->GetMsgId().c_str(), static_cast<int>(srcId), static_cast<int>(srcNode), 0, -1);
    m_pcRecords[1].AddRecord(msg->GetMsgId(), src, EmptySessionKey(), 1);
    return 0;
  }
  for (const TAppInsNodeSession& dst : m_vDst) {
    const int ret = PostFromBus(dst, len);
    if (ret != 0) {
      MT_LOG_ERROR(kMdlDispatch,
                   "[CMsgDispatchUnit::DispatchMsg]mt msg %s post is Failed(%d)(srcid:%d, srcnode:%d, dstid:%d, "
                   "dstnode:%d)",
                   msg->GetMsgId().c_str(), ret, static_cast<int>(srcId), static_cast<int>(srcNode),
                   static_cast<int>(dst.dwInsId), static_cast<int>(dst.dwNodeId));
      m_pcRecords[1].AddRecord(msg->GetMsgId(), src, dst, 1);
    } else {
      MT_LOG_DEBUG(kMdlDispatch, "[CMsgDispatchUnit::DispatchMsg]post msg success! msg = %s\n",
                   msg->GetMsgId().c_str());
      m_pcRecords[0].AddRecord(msg->GetMsgId(), src, dst, 1);
    }
  }
  return 1;
}

int CMsgDispatchUnit::DispatchZurMsg(CMessage* msg) {
  if (!msg || msg->event != ZUR_DISCONNECT) return 0;
  uint32_t node = 0;
  if (msg->content && msg->length >= sizeof(node)) std::memcpy(&node, msg->content, sizeof(node));
  // Node 0 is this process: its sessions are never released.
  if (m_pcSubsUnit && node != 0) m_pcSubsUnit->ReleaseSessionByNode(node);
  MT_LOG_WARN(kMdlDispatch, "[CSessionMsgDispatchUnit::DispatchMsg]connect(dwNodeID:%d) is disconnect!\n",
              static_cast<int>(node));
  return 1;
}
