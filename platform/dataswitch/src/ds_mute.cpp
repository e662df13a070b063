// Audio mute: comfort frames that the switch sends to an audio keepalive
// destination while no real packet flows to it. Each such destination has a
// timer block in the instance's timer list; every pass of DoAudioMuteTimer
// counts its rest counter down and, once it runs out, sends one frame of
// silence of the destination's codec every countTimer passes.

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include <zur/os.h>

#include "ds_internal.h"

namespace {

struct MuteTemplate {
  uint32_t codecType;
  uint8_t pt;
  uint8_t marker;
  uint16_t len;
  uint8_t ext;
  uint8_t fill;  // silence byte of the codec
};

// Codec type: payload type, packet length, header extension.
constexpr MuteTemplate kMuteTemplates[] = {
    {1, 8, 0, 252, 0, 0xD5},   {2, 0, 0, 260, 1, 0xFF},  {3, 99, 0, 172, 0, 0x00},
    {4, 9, 0, 252, 0, 0x00},   {5, 98, 0, 80, 1, 0x00},  {6, 15, 0, 72, 0, 0x00},
    {7, 18, 0, 22, 0, 0x00},   {8, 102, 0, 300, 0, 0x00}, {9, 102, 0, 300, 0, 0x00},
    {10, 103, 0, 26, 0, 0x00}, {11, 103, 0, 27, 0, 0x00}, {12, 96, 0, 272, 1, 0x00},
    {13, 127, 1, 41, 1, 0x00},
};

constexpr uint32_t kMuteFrameMax = sizeof(TDSMuteFrame::data);

bool muteKeepAliveOn(const TDSNetAddr* ep) {
  return ep && (ep->flags & DS_EP_KEEPALIVE) && ep->ptKeepAliveAttr && ep->ptKeepAliveAttr->enable;
}

bool muteAudio(const TDSNetAddr* ep) {
  return ep && (ep->flags & DS_EP_MEDIA) && ep->ptMediaAttr && dsIsAudioPt(ep->ptMediaAttr);
}

void muteBuildFrame(const MuteTemplate& t, uint8_t* out) {
  std::memset(out, 0, t.len);
  out[0] = t.ext ? 0x90 : 0x80;
  out[1] = static_cast<uint8_t>((t.marker ? 0x80 : 0) | (t.pt & 0x7f));
  uint32_t off = 12;
  if (t.ext) {
    // One-byte header extension with an audio level element at silence
    // (-127 dBov), padded to a word.
    out[12] = 0xBE;
    out[13] = 0xDE;
    out[14] = 0x00;
    out[15] = 0x01;
    out[16] = 0x10;
    out[17] = 0x7F;
    off = 20;
  }
  std::memset(out + off, t.fill, t.len - off);
}

// The descriptor of a template: RTP media of the switch's own, not encrypted,
// with no source. False when the template's header does not fit its length
// (CSRCs and extension included).
bool muteDescribe(uint8_t* data, uint32_t len, TDSPktInfo* out) {
  TDSPktInfo p{};
  p.kind = DS_PKT_RTP;
  p.len = len;
  p.bGenerated = 1;
  p.bDecrypted = 1;
  p.data = data;
  if (!ParseRtpHdr(&p)) return false;
  *out = p;
  return true;
}

void mutePut32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

int dsAddAudioMuteFrame(CSockSwitch* inst, uint32_t codecType, const uint8_t* data, uint32_t len) {
  if (len > kMuteFrameMax) {
    dsLog(9, "AddAudioMuteFrame type[%u] bufLen[%p]!\n", codecType,
          reinterpret_cast<void*>(static_cast<uintptr_t>(len)));
    return 0;
  }
  constexpr uint32_t kSlots = sizeof(inst->muteFrames) / sizeof(inst->muteFrames[0]);
  if (codecType >= kSlots || !data || len < 12) return 0;
  // A template whose header runs past its length is refused; the slot keeps
  // what it had.
  uint8_t copy[kMuteFrameMax];
  std::memcpy(copy, data, len);
  TDSPktInfo info;
  if (!muteDescribe(copy, len, &info)) return 0;
  TDSMuteFrame* f = &inst->muteFrames[codecType];
  std::memcpy(f->data, copy, len);
  f->len = len;
  f->info = info;
  f->info.data = f->data;
  return 1;
}

void dsBuildMuteFrames(CSockSwitch* inst) {
  uint8_t buf[kMuteFrameMax];
  for (const MuteTemplate& t : kMuteTemplates) {
    muteBuildFrame(t, buf);
    dsAddAudioMuteFrame(inst, t.codecType, buf, t.len);
  }
}

TDSTimerBlk* dsAllocTimerBlk(CSockSwitch* inst, TDSRule* rule, TDSRcvGrp* grp) {
  const TDSNetAddr* ep = rule ? rule->dst : nullptr;
  if (!rule || !rule->dstInfo || !muteKeepAliveOn(ep) || !muteAudio(ep) || (ep->flags & DS_EP_DUMP)) {
    dsLog(9, "AllocTimerBlk the cannot insert to list!\n");
    return nullptr;
  }
  if (!inst->muteTimerListMade) {
    dsLog(9, "alloc timerBlk failed\n");
    return nullptr;
  }
  TDSTimerBlk* blk = inst->timerPool.Take();
  if (!blk) {
    dsLog(9, "alloc timerBlk failed\n");
    return nullptr;
  }
  DsListInit(&blk->link);
  const TDSMediaAttr* m = ep->ptMediaAttr;
  blk->rule = rule;
  blk->rcvGrp = grp;
  blk->countTimer = m->pacms / 5 ? m->pacms / 5 : 1;
  blk->epCodecType = m->codecType;
  blk->ssrc = static_cast<uint32_t>(ZurTickGet()) + static_cast<uint32_t>(rand());
  blk->seqno = 0;
  blk->timestamp = 0;
  blk->pacts = static_cast<uint16_t>(m->freq * m->pacms);
  DsListAddTail(&inst->muteTimers, &blk->link);
  ++inst->muteTimerCount;
  rule->dstInfo->timerBlk = blk;
  return blk;
}

void dsFreeTimerBlk(CSockSwitch* inst, TDSRule* rule) {
  if (!rule || !rule->dstInfo || !rule->dstInfo->timerBlk) return;
  TDSTimerBlk* blk = rule->dstInfo->timerBlk;
  if (blk->rule != rule) return;  // a bind source shares its partner's record
  DsListDel(&blk->link);
  if (inst->muteTimerCount) --inst->muteTimerCount;
  rule->dstInfo->timerBlk = nullptr;
  inst->timerPool.Give(blk);
}

void AddAudioMuteItem(CSockSwitch* inst, TDSRule* rule, TDSRcvGrp* grp) {
  const TDSNetAddr* ep = rule->dst;
  if (!muteKeepAliveOn(ep)) {
    dsLog(9, "AddAudioMuteItem, the ep is not keepAlive !!\n");
    return;
  }
  if (!muteAudio(ep)) {
    dsLog(9, "AddAudioMuteItem, the ep is not auido !!\n");
    return;
  }
  if (rule->dstInfo) rule->dstInfo->restCount = g_max_rest_count_timer;
  if (dsAllocTimerBlk(inst, rule, grp))
    dsLog(9, "AddAudioMuteItem, insert timer list ok rule[%p] rcvGrp[%p]!!\n", static_cast<void*>(rule),
          static_cast<void*>(grp));
  else
    dsLog(9, "AddAudioMuteItem, insert timer list err !!\n");
}

void DelAudioMuteItem(CSockSwitch* inst, TDSRule* rule) {
  const TDSNetAddr* ep = rule->dst;
  if (!muteKeepAliveOn(ep)) {
    dsLog(9, "DelAudioMuteItem, the ep is not keepAlive !!\n");
    return;
  }
  if (!muteAudio(ep)) {
    dsLog(9, "DelAudioMuteItem, the ep is not auido !!\n");
    return;
  }
  if (!rule->dstInfo || !rule->dstInfo->timerBlk || rule->dstInfo->timerBlk->rule != rule) {
    dsLog(9, "DelAudioMuteItem, remove timer list err !!\n");
    return;
  }
  dsFreeTimerBlk(inst, rule);
}

void DoAudioMuteTimer(CSockSwitch* inst) {
  constexpr uint32_t kSlots = sizeof(inst->muteFrames) / sizeof(inst->muteFrames[0]);
  int i = 0;
  for (DsList* l = inst->muteTimers.next; l != &inst->muteTimers;) {
    DsList* next = l->next;  // sending never changes the list, but stay safe
    TDSTimerBlk* blk = DsListEntry<TDSTimerBlk, &TDSTimerBlk::link>(l);
    l = next;
    ++i;
    if (!blk) {
      dsLog(9, "DoAudioMuteTimer blk is null!\n");
      continue;
    }
    if (!blk->rule || !blk->rcvGrp) {
      dsLog(9, "DoAudioMuteTimer blk->rule is null!\n");
      continue;
    }
    TDSRule* rule = blk->rule;
    TDSBindRtpDstInfo* di = rule->dstInfo;
    if (!di) continue;
    // A counter already at 0 runs out now as well (no wrap to a long wait).
    if (di->restCount > 1) {
      --di->restCount;
      continue;
    }
    di->restCount = blk->countTimer;
    if (blk->epCodecType >= kSlots || inst->muteFrames[blk->epCodecType].len == 0 || inst->muteSendBuf.empty())
      continue;
    TDSMuteFrame* f = &inst->muteFrames[blk->epCodecType];
    f->info.grp = blk->rcvGrp;
    if (blk->ssrc == rule->lastSentSsrc) blk->ssrc += static_cast<uint32_t>(rand()) + 1;
    f->data[2] = static_cast<uint8_t>(blk->seqno >> 8);
    f->data[3] = static_cast<uint8_t>(blk->seqno);
    mutePut32(f->data + 4, blk->timestamp);
    mutePut32(f->data + 8, blk->ssrc);
    f->info.seq = blk->seqno;
    f->info.timestamp = blk->timestamp;
    f->info.ssrc = blk->ssrc;
    ++blk->seqno;
    blk->timestamp += blk->pacts;
    // The send path may rewrite and prepend in place: it gets a copy with
    // its headroom in front, never the template.
    uint8_t* buf = inst->muteSendBuf.data();
    uint8_t* data = buf + kDsRtpHeadroom;
    std::memcpy(data, f->data, f->len);
    TDSPktInfo pkt = f->info;
    pkt.buf = buf;
    pkt.data = data;
    pkt.bGenerated = 1;
    pkt.grp = blk->rcvGrp;
    pkt.dst = blk->rcvGrp->sock.addr;
    SendRtpRtcpPacket(inst->m_Id, rule, &pkt);
    ++blk->calledCnt;
    dsLog(9, "DoAudioMuteTimer packet info: rule[%p] ssrc[%x] seqno[%x] timestamp[%u]!\n", static_cast<void*>(rule),
          blk->ssrc, static_cast<unsigned>(static_cast<uint16_t>(blk->seqno - 1)), blk->timestamp - blk->pacts);
    dsLog(9, "DoAudioMuteTimer rule[%p] calledCnt[%d]!!\n", static_cast<void*>(rule), blk->calledCnt);
  }
  dsLog(9, "ForEachElement, i[%d] nCount[%d] !!\n", i, inst->muteTimerCount);
}

void TransAudioMuteFrame(CSockSwitch* inst) {
  if (!inst->muteTimerListMade) {
    dsLog(9, "TransAudioMuteFrame list is null!\n");
    return;
  }
  if (DsListEmpty(&inst->muteTimers)) {
    dsLog(5, "TransAudioMuteFrame list is empty!\n");
    return;
  }
  DoAudioMuteTimer(inst);
}
