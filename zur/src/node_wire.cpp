#include "node_wire.h"

#include <atomic>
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

std::atomic<uint64_t> g_rxBudget{kNodeRxBudgetDefault};
std::atomic<uint64_t> g_rxHeld{0};

// Takes `more` bytes of the pending budget; false when that would exceed it.
bool Reserve(uint64_t more) {
  uint64_t cur = g_rxHeld.load();
  do {
    if (cur + more > g_rxBudget.load()) return false;
  } while (!g_rxHeld.compare_exchange_weak(cur, cur + more));
  return true;
}

void Release(uint64_t n) { g_rxHeld.fetch_sub(n); }

uint32_t HeadLen(const NodeRx* rx) { return rx->byKind == kRxKindRaw ? kRawHeadLen : kWireHeadLen; }

// Body bytes of the next block: a first block of kRxFirstBlock bytes (header
// included), then twice the block before, never more than the frame's body.
uint32_t NextCap(uint32_t cap, uint32_t body) {
  const uint64_t total = cap == 0 ? kRxFirstBlock : 2 * (uint64_t{cap} + sizeof(CMessage));
  const uint64_t next = total - sizeof(CMessage);
  return next >= body ? body : static_cast<uint32_t>(next);
}

// Moves the frame into a larger block (the first one when there is none): the
// message header at its start, then the body bytes received so far.
RxStep Grow(NodeRx* rx) {
  const uint32_t cap = NextCap(rx->dwCap, rx->dwBody);
  const uint32_t more = cap - rx->dwCap;
  if (!Reserve(more)) return RxStep::kOverBudget;
  auto* m = static_cast<CMessage*>(ZurAllocMem(uint64_t{sizeof(CMessage)} + cap));
  if (m == nullptr) {
    Release(more);
    return RxStep::kNoMem;
  }
  if (rx->pMsg != nullptr) {
    memcpy(m, rx->pMsg, sizeof(CMessage));
    memcpy(m + 1, rx->pbyBody, rx->dwGot - HeadLen(rx));
    ZurFreeMem(rx->pMsg);
  } else {
    memset(m, 0, sizeof(CMessage));
  }
  rx->pMsg = m;
  rx->pbyBody = reinterpret_cast<uint8_t*>(m + 1);
  rx->dwCap = cap;
  return RxStep::kMore;
}

// The block of a frame without body (outside the budget: no bigger than a
// header).
CMessage* AllocEmptyBlock() {
  auto* m = static_cast<CMessage*>(ZurAllocMem(sizeof(CMessage)));
  if (m != nullptr) memset(m, 0, sizeof(CMessage));
  return m;
}

void ClearRx(NodeRx* rx) {
  rx->dwGot = 0;
  rx->byKind = kRxKindNone;
  rx->dwBody = 0;
  rx->pMsg = nullptr;
  rx->pbyBody = nullptr;
  rx->dwCap = 0;
}

// Hands the finished frame's block to the caller; its bytes leave the budget.
CMessage* TakeFrame(NodeRx* rx) {
  CMessage* m = rx->pMsg;
  Release(rx->dwCap);
  ClearRx(rx);
  return m;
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
  if (rx->byKind == kRxKindPlatform && rx->dwGot < kWireHeadLen) return kWireHeadLen - rx->dwGot;
  // The body, as far as the present block holds it (it grows once full).
  const uint32_t room = rx->dwCap < rx->dwBody ? rx->dwCap : rx->dwBody;
  return room - (rx->dwGot - HeadLen(rx));
}

uint8_t* NodeRxDst(NodeRx* rx) {
  if (rx->pMsg == nullptr) return rx->abyHead + rx->dwGot;
  return rx->pbyBody + (rx->dwGot - HeadLen(rx));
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
    const uint32_t p = Get32(&c);
    if (p > kNodeRxPendingMax) {
      *pszWhy = "raw frame length above the limit";
      return RxStep::kBadFrame;
    }
    rx->byKind = kRxKindRaw;
    rx->dwBody = p;
    if (p == 0) {
      rx->pMsg = AllocEmptyBlock();
      if (rx->pMsg == nullptr) return RxStep::kNoMem;
    } else {
      return Grow(rx);
    }
  }

  if (rx->byKind == kRxKindRaw) {
    const uint32_t got = rx->dwGot - kRawHeadLen;
    if (got < rx->dwBody) return got == rx->dwCap ? Grow(rx) : RxStep::kMore;
    const uint32_t p = rx->dwBody;
    CMessage* m = TakeFrame(rx);
    m->type = ZUR_MSGTYPE_RAW;
    m->srcnode = p;
    m->content = p > 0 ? reinterpret_cast<uint8_t*>(m + 1) : nullptr;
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
    if (rx->dwBody == 0) {
      rx->pMsg = AllocEmptyBlock();
      if (rx->pMsg == nullptr) return RxStep::kNoMem;
    } else {
      const RxStep step = Grow(rx);
      if (step != RxStep::kMore) return step;
    }
    *rx->pMsg = head;
  }
  const uint32_t got = rx->dwGot - kWireHeadLen;
  if (got < rx->dwBody) return got == rx->dwCap ? Grow(rx) : RxStep::kMore;
  CMessage* m = TakeFrame(rx);
  ZurMsgBlockFixPointers(m);
  *ppMsg = m;
  return RxStep::kDone;
}

void NodeRxReset(NodeRx* rx) {
  if (rx->pMsg != nullptr) ZurFreeMem(rx->pMsg);
  Release(rx->dwCap);
  ClearRx(rx);
}

bool NodeRxBusy(const NodeRx* rx) { return rx->dwGot > 0 || rx->pMsg != nullptr; }

void NodeRxSetBudget(uint64_t bytes) { g_rxBudget.store(bytes); }

uint64_t NodeRxBudget() { return g_rxBudget.load(); }

uint64_t NodeRxHeld() { return g_rxHeld.load(); }
