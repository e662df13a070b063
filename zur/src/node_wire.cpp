#include "node_wire.h"

#include <cstring>

#include "post_internal.h"
#include "zur/message.h"
#include "zur/node.h"
#include "zur/pool.h"

const uint8_t kRawMagic[kRawMagicLen] = {'q', 'u', 'o', 'r', 'v', 'a', 'n'};

namespace {

void Put16(ByteCursor* c, uint16_t v) {
  c->bytes[c->pos] = static_cast<uint8_t>(v >> 8);
  c->bytes[c->pos + 1] = static_cast<uint8_t>(v);
  c->pos += 2;
}

void Put32(ByteCursor* c, uint32_t v) {
  c->bytes[c->pos] = static_cast<uint8_t>(v >> 24);
  c->bytes[c->pos + 1] = static_cast<uint8_t>(v >> 16);
  c->bytes[c->pos + 2] = static_cast<uint8_t>(v >> 8);
  c->bytes[c->pos + 3] = static_cast<uint8_t>(v);
  c->pos += 4;
}

void PutZero(ByteCursor* c, uint32_t n) {
  memset(c->bytes + c->pos, 0, n);
  c->pos += n;
}

uint16_t Get16(ByteCursor* c) {
  const uint8_t* p = c->bytes + c->pos;
  c->pos += 2;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Get32(ByteCursor* c) {
  const uint8_t* p = c->bytes + c->pos;
  c->pos += 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Raw frame block: the header, then the payload (its length does not fit the
// u16 length field; the source-node field carries it).
CMessage* AllocRawBlock(uint32_t dwPayload) {
  void* p = ZurAllocMem(uint64_t{sizeof(CMessage)} + dwPayload);
  if (p == nullptr) return nullptr;
  auto* m = static_cast<CMessage*>(p);
  memset(m, 0, sizeof(CMessage));
  return m;
}

// Platform message block: the decoded header, then content and alias (the
// alias right behind the content).
CMessage* AllocPlatformBlock(const CMessage& head) {
  void* p = ZurAllocMem(ZurMsgBlockSize(head.length, head.dstAliasLen));
  if (p == nullptr) return nullptr;
  auto* m = static_cast<CMessage*>(p);
  *m = head;
  ZurMsgBlockFixPointers(m);
  return m;
}

void ClearRx(NodeRx* rx) {
  rx->dwGot = 0;
  rx->byKind = kRxKindNone;
  rx->dwBody = 0;
  rx->pMsg = nullptr;
  rx->pbyBody = nullptr;
}

}  // namespace

void MsgHeadToWire(const CMessage* m, ByteCursor* c) {
  Put32(c, m->srcnode);
  Put32(c, m->dstnode);
  Put32(c, m->dstid);
  Put32(c, m->srcid);
  Put16(c, m->type);
  Put16(c, m->event);
  Put16(c, m->length);
  PutZero(c, 8);
  Put16(c, m->outlen);
  Put16(c, m->synctag);
  PutZero(c, 4);
  c->bytes[c->pos++] = m->dstAliasLen;
}

void MsgHeadFromWire(CMessage* m, ByteCursor* c) {
  m->srcnode = Get32(c);
  m->dstnode = Get32(c);
  m->dstid = Get32(c);
  m->srcid = Get32(c);
  m->type = Get16(c);
  m->event = Get16(c);
  m->length = Get16(c);
  c->pos += 8;
  m->outlen = Get16(c);
  m->synctag = Get16(c);
  c->pos += 4;
  m->dstAliasLen = c->bytes[c->pos++];
  m->content = nullptr;
  m->output = nullptr;
  m->dstAlias = nullptr;
}

void RawHeadToWire(uint32_t dwLen, uint8_t* pOut) {
  memcpy(pOut, kRawMagic, kRawMagicLen);
  ByteCursor c{kRawMagicLen, pOut};
  Put32(&c, dwLen);
}

uint32_t NodeRxWant(const NodeRx* rx) {
  if (rx->dwGot < kRawHeadLen) return kRawHeadLen - rx->dwGot;
  if (rx->byKind == kRxKindPlatform) {
    if (rx->dwGot < kWireHeadLen) return kWireHeadLen - rx->dwGot;
    return kWireHeadLen + rx->dwBody - rx->dwGot;
  }
  return kRawHeadLen + rx->dwBody - rx->dwGot;
}

uint8_t* NodeRxDst(NodeRx* rx) {
  if (rx->pMsg == nullptr) return rx->abyHead + rx->dwGot;
  uint32_t head = rx->byKind == kRxKindRaw ? kRawHeadLen : kWireHeadLen;
  return rx->pbyBody + (rx->dwGot - head);
}

RxStep NodeRxAdvance(NodeRx* rx, uint32_t dwLen, CMessage** ppMsg, const char** pszWhy) {
  *ppMsg = nullptr;
  rx->dwGot += dwLen;
  if (rx->dwGot < kRawHeadLen) return RxStep::kMore;

  if (rx->byKind == kRxKindNone) {
    // The first 11 bytes are in: tell a raw frame from a platform message.
    if (memcmp(rx->abyHead, kRawMagic, kRawMagicLen) != 0) {
      rx->byKind = kRxKindPlatform;
      return RxStep::kMore;
    }
    ByteCursor c{kRawMagicLen, rx->abyHead};
    uint32_t p = Get32(&c);
    if (p > ZUR_RAW_FRAME_MAX) {
      *pszWhy = "raw frame length above the limit";
      return RxStep::kBadFrame;
    }
    rx->byKind = kRxKindRaw;
    rx->dwBody = p;
    rx->pMsg = AllocRawBlock(p);
    if (rx->pMsg == nullptr) return RxStep::kNoMem;
    rx->pbyBody = reinterpret_cast<uint8_t*>(rx->pMsg + 1);
    // fall through: a payload of 0 is complete at once
  }

  if (rx->byKind == kRxKindRaw) {
    if (rx->dwGot < kRawHeadLen + rx->dwBody) return RxStep::kMore;
    CMessage* m = rx->pMsg;
    m->type = ZUR_MSGTYPE_RAW;
    m->srcnode = rx->dwBody;
    m->content = rx->dwBody > 0 ? rx->pbyBody : nullptr;
    ClearRx(rx);
    *ppMsg = m;
    return RxStep::kDone;
  }

  // Platform message.
  if (rx->dwGot < kWireHeadLen) return RxStep::kMore;
  if (rx->pMsg == nullptr) {
    CMessage head;
    ByteCursor c{0, rx->abyHead};
    MsgHeadFromWire(&head, &c);
    // Type 6 has its own frame (the magic); a platform frame claiming it
    // would make the receiver trust the source-node field as a length.
    if (head.type >= ZUR_MSGTYPE_RAW) {
      *pszWhy = "bad message type in header";
      return RxStep::kBadFrame;
    }
    rx->dwBody = uint32_t{head.length} + head.dstAliasLen;
    rx->pMsg = AllocPlatformBlock(head);
    if (rx->pMsg == nullptr) return RxStep::kNoMem;
    rx->pbyBody = rx->pMsg->content != nullptr ? rx->pMsg->content : rx->pMsg->dstAlias;
  }
  if (rx->dwGot < kWireHeadLen + rx->dwBody) return RxStep::kMore;
  *ppMsg = rx->pMsg;
  ClearRx(rx);
  return RxStep::kDone;
}

void NodeRxReset(NodeRx* rx) {
  if (rx->pMsg != nullptr) ZurFreeMem(rx->pMsg);
  ClearRx(rx);
}

bool NodeRxBusy(const NodeRx* rx) { return rx->dwGot > 0 || rx->pMsg != nullptr; }
