// RTP rewriting of one copy: fixed payload type and SSRC (with continuous
// sequence numbers and timestamps across source changes), identifier and
// header-extension removal, the duplicate filter. The received packet is
// shared by every destination of a forward list, so nothing here writes into
// it: changed bytes go into small copies that take their place in the gather
// list of the copy.
#include <arpa/inet.h>
#include <endian.h>

#include <cstring>

#include "ds_internal.h"

// ---------------------------------------------------------------------------
// Gather lists.

int dsIoListReplace(TDSIoList* io, const uint8_t* from, uint32_t n, const uint8_t* with) {
  // Only a range lying wholly inside one entry is found. The search uses addresses of the received
  // packet, so it still works after earlier replacements have split that packet.
  for (uint32_t i = 0; i < io->count; ++i) {
    const uint8_t* base = static_cast<const uint8_t*>(io->v[i].iov_base);
    const size_t len = io->v[i].iov_len;
    if (!base || from < base || from + n > base + len) continue;
    // Up to three entries take the place of one. Cutting 20 bytes at offset 40 of a 100-byte entry
    // leaves entries of 40 and 40 bytes; cutting the whole entry makes np 0 and the entry
    // vanishes.
    iovec parts[3];
    uint32_t np = 0;
    const size_t before = static_cast<size_t>(from - base);
    const size_t after = len - before - n;
    if (before) parts[np++] = {const_cast<uint8_t*>(base), before};
    if (with && n) parts[np++] = {const_cast<uint8_t*>(with), n};
    if (after) parts[np++] = {const_cast<uint8_t*>(from + n), after};
    // Checked before anything is moved, so a full list is left intact.
    if (io->count - 1 + np > kDsSendMaxIov) return 0;
    memmove(&io->v[i + np], &io->v[i + 1], (io->count - i - 1) * sizeof(iovec));
    for (uint32_t k = 0; k < np; ++k) io->v[i + k] = parts[k];
    io->count = io->count - 1 + np;
    return 1;
  }
  return 0;
}

// Sums the sizes in 64 bits before copying, so the copy is complete or not made at all; 0 also
// comes back for an empty list.
uint32_t iovec2buf(const iovec* iov, uint32_t count, uint8_t* buf, uint32_t bufSize) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (iov[i].iov_base && iov[i].iov_len) total += iov[i].iov_len;
  if (!buf || total > bufSize) {
    dsLog(DS_LOG_ERR, "iovec2buf size [%d] > bufSize[%d], drop\n", static_cast<int>(total),
          static_cast<int>(bufSize));
    return 0;
  }
  uint32_t pos = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!iov[i].iov_base || !iov[i].iov_len) continue;
    memcpy(buf + pos, iov[i].iov_base, iov[i].iov_len);
    pos += static_cast<uint32_t>(iov[i].iov_len);
  }
  return pos;
}

static bool dsRwHasPieceAt(const TDSIoList* io, const uint8_t* p) {
  for (uint32_t i = 0; i < io->count; ++i)
    if (io->v[i].iov_base == p) return true;
  return false;
}

static void dsRwCopyHdr(const uint8_t* pktData, TDSRtpHdrCopy* hdr) {
  // The first editing step takes the copy; copying again would wipe the changes already made in
  // it.
  if (hdr->copied) return;
  memcpy(hdr->b, pktData, 12);
  hdr->copied = 1;
}

// Puts the header copy in place of the packet's first 12 bytes (once).
static int dsRwSplice(TDSIoList* io, TDSRtpHdrCopy* hdr, const uint8_t* pktData) {
  // After the splice the gather list points at hdr->b itself, so later edits need no list change,
  // and the copy must live as long as the list is used.
  if (hdr->spliced) return 1;
  if (!dsRwHasPieceAt(io, pktData) || !dsIoListReplace(io, pktData, 12, hdr->b)) return 0;
  hdr->spliced = 1;
  return 1;
}

static void dsRwPut16(uint8_t* p, uint16_t v) {
  v = htons(v);
  memcpy(p, &v, 2);
}
static void dsRwPut32(uint8_t* p, uint32_t v) {
  v = htonl(v);
  memcpy(p, &v, 4);
}

// ---------------------------------------------------------------------------
// Fixed payload type and SSRC.

void setRtpHdr(uint32_t fixPtOn, const TDSFixPtAttr* fixPt, uint32_t fixSsrcOn, const TDSFixSsrcAttr* fixSsrc,
               TDSRewrite* rw, const TDSPktInfo* pkt, TDSIoList* io, TDSRtpHdrCopy* hdr, const uint8_t* pktData) {
  if (!pkt || !pktData || pkt->len < 12 || !rw) return;
  bool changed = false;
  if (fixPtOn && fixPt && pkt->pt != (fixPt->ptype & 0x7F)) {
    dsRwCopyHdr(pktData, hdr);
    // The marker bit survives: byte 0xE0 (marker set, type 96) with a fixed type 8 becomes 0x88.
    hdr->b[1] = static_cast<uint8_t>((pktData[1] & 0x80) | (fixPt->ptype & 0x7F));
    changed = true;
  }
  if (fixSsrcOn && fixSsrc) {
    dsRwCopyHdr(pktData, hdr);
    // The first packet sets the state: output numbers start at 0, the timestamp stays the source's
    // own, and outSsrc is kept across later source changes.
    if (!rw->active) {
      rw->active = 1;
      rw->lastSrcSsrc = pkt->ssrc;
      rw->outSsrc = fixSsrc->isValidSSRC ? fixSsrc->ssrc : pkt->ssrc;
      rw->lastSrcSeq = pkt->seq;
      rw->outSeq = 0;
      rw->lastSrcTs = rw->outTs = rw->prevSrcTs = pkt->timestamp;
      dsRwPut16(hdr->b + 2, 0);
      dsRwPut32(hdr->b + 8, rw->outSsrc);
    } else {
      uint16_t step;
      // Same source: input differences are carried over, so gaps and reordering stay visible. From
      // 65535 to 1 the 16-bit cast gives step 2; a packet one number late gives 65535, which moves
      // outSeq back by one.
      if (pkt->ssrc == rw->lastSrcSsrc) {
        rw->outTs += pkt->timestamp - rw->lastSrcTs;
        // Packets of one frame share a timestamp, so prevSrcTs moves only when it changes. After
        // 1000, 4000, 4000 the pair is 1000 and 4000, and a new source continues 3000 further on.
        if (pkt->timestamp != rw->lastSrcTs) rw->prevSrcTs = rw->lastSrcTs;
        rw->lastSrcTs = pkt->timestamp;
        step = static_cast<uint16_t>(pkt->seq - rw->lastSrcSeq);
      } else {
        // A new source: carry on with the last frame interval of the old one.
        rw->outTs += rw->lastSrcTs - rw->prevSrcTs;
        rw->lastSrcTs = rw->prevSrcTs = pkt->timestamp;
        rw->lastSrcSsrc = pkt->ssrc;
        step = pkt->pt == 34 ? 1 : static_cast<uint16_t>(g_ds_chgssrc_seqinc);
      }
      rw->outSeq = static_cast<uint16_t>(rw->outSeq + step);
      rw->lastSrcSeq = pkt->seq;
      dsRwPut16(hdr->b + 2, rw->outSeq);
      dsRwPut32(hdr->b + 4, rw->outTs);
      dsRwPut32(hdr->b + 8, rw->outSsrc);
    }
    changed = true;
  }
  if (!changed) return;
  if (!dsRwSplice(io, hdr, pktData)) dsLog(DS_LOG_ALWAYS, "setRtpHdr rtp sn[%d] return err!\n", pkt->seq);
}

// ---------------------------------------------------------------------------
// Identifier and extension removal.

const uint8_t* dsRtcpIdApp(const TDSPktInfo* pkt) {
  if (!pkt || !pkt->bRtcp || !pkt->data) return nullptr;
  // The classification put the offset of the first identifier packet's id
  // (12 bytes into its 20) there.
  const uint32_t at = pkt->epIdOffset;
  // All 20 bytes must lie in the datagram: an offset of 40 means a start at 28 and a length of at
  // least 48.
  if (at < 12 || static_cast<uint64_t>(at) + 8 > pkt->len) return nullptr;
  return pkt->data + at - 12;
}

int dsHdrClearX(const TDSPktInfo* pkt, TDSIoList* io, TDSSendCopies* c) {
  if (!c->hdr.spliced && !dsRwHasPieceAt(io, pkt->data)) return 0;
  dsRwCopyHdr(pkt->data, &c->hdr);
  c->hdr.b[0] &= static_cast<uint8_t>(~0x10);
  return dsRwSplice(io, &c->hdr, pkt->data);
}

int dsCutRtcpId(const TDSPktInfo* pkt, TDSIoList* io, TDSSendCopies* c) {
  const uint8_t* app = dsRtcpIdApp(pkt);
  if (!app) return 0;
  // The flag keeps a second call from looking for a range that has left the list. The result tells
  // that the packet has an identifier packet, not that this call cut it.
  if (!c->rtcpIdCut && dsIoListReplace(io, app, 20, nullptr)) c->rtcpIdCut = 1;
  return 1;
}

// The extension as the descriptor gives it, checked against the datagram.
static bool dsRwExtBounds(const TDSPktInfo* pkt, uint32_t* extTotal) {
  if (!pkt->bExt || pkt->extOffset < 12) return false;
  // extLen does not count the 4-byte extension header; the 64-bit sum keeps a large extLen from
  // wrapping past the length check.
  const uint64_t end = static_cast<uint64_t>(pkt->extOffset) + 4 + pkt->extLen;
  if (end > pkt->len) return false;
  *extTotal = 4 + pkt->extLen;
  return true;
}

// The 12-byte identifier element of an RTP packet, inside its extension.
static bool dsRwIdElement(const TDSPktInfo* pkt, uint32_t extTotal) {
  // For RTP, epIdOffset is the start of the element, whose id follows 4 bytes in. With the
  // extension at 12 and 16 bytes in total, only offset 16 fits.
  return pkt->epIdOffset >= pkt->extOffset + 4 &&
         static_cast<uint64_t>(pkt->epIdOffset) + 12 <= static_cast<uint64_t>(pkt->extOffset) + extTotal;
}

static void dsRwCount(TDSStatRec* stat, uint16_t TDSStatis::*which) {
  if (!stat) return;
  stat->pub.*which = static_cast<uint16_t>(stat->pub.*which + 1);
  ++stat->pub.totalModified;
}

void dsRewriteByMod(const TDSNetAddr* mod, int modPresent, const TDSPktInfo* pkt, TDSIoList* io, TDSSendCopies* c,
                    TDSStatRec* stat) {
  if (!modPresent) {
    if (pkt->bRtcp && dsCutRtcpId(pkt, io, c)) dsRwCount(stat, &TDSStatis::removedIds);
    return;
  }
  const uint64_t id = mod->id;
  uint32_t extTotal = 0;
  // Mod's id doubles as a command: 0 and 2 leave the packet alone, 1 removes the identifier, 3 the
  // whole extension, and other values become the new identifier.
  if (id == 0 || id == 2) return;
  if (id == 1) {
    if (pkt->bRtcp) {
      if (dsCutRtcpId(pkt, io, c)) dsRwCount(stat, &TDSStatis::removedIds);
      return;
    }
    if (!pkt->epIdOffset || !dsRwExtBounds(pkt, &extTotal) || !dsRwIdElement(pkt, extTotal)) return;
    const uint8_t* ext = pkt->data + pkt->extOffset;
    // 16 bytes are the extension header plus this one element, so the extension and the X bit both
    // go. A larger one stays, with a new length in 32-bit words: a total of 28 gives (28 - 16) / 4
    // = 3.
    if (extTotal == 16) {
      if (!dsHdrClearX(pkt, io, c) || !dsIoListReplace(io, ext, 16, nullptr)) return;
    } else if (extTotal > 16) {
      memcpy(c->extHdr, ext, 4);
      dsRwPut16(c->extHdr + 2, static_cast<uint16_t>((extTotal - 16) / 4));
      if (!dsIoListReplace(io, ext, 4, c->extHdr)) return;
      if (!dsIoListReplace(io, pkt->data + pkt->epIdOffset, 12, nullptr)) return;
    } else {
      return;
    }
    dsRwCount(stat, &TDSStatis::removedIds);
    return;
  }
  if (id == 3) {
    if (pkt->bRtcp) {
      dsLog(DS_LOG_ERR, "DS_RTP_REMOVE_EXT  not rtp\n");
      return;
    }
    if (pkt->bFec) {
      dsLog(DS_LOG_ERR, "DS_RTP_REMOVE_EXT  11111\n");
      return;
    }
    if (!dsRwExtBounds(pkt, &extTotal)) return;
    if (!c->hdr.spliced && !dsRwHasPieceAt(io, pkt->data)) {
      dsLog(DS_LOG_ALWAYS, "DS_RTP_REMOVE_EXT rtp sn[%d] return err!\n", pkt->seq);
      return;
    }
    if (!dsHdrClearX(pkt, io, c) || !dsIoListReplace(io, pkt->data + pkt->extOffset, extTotal, nullptr)) return;
    dsRwCount(stat, &TDSStatis::removedExtHdrs);
    return;
  }
  // Any other value replaces the identifier with Mod's id.
  const uint8_t* at = nullptr;
  if (pkt->bRtcp) {
    const uint8_t* app = dsRtcpIdApp(pkt);
    if (app) at = app + 12;
  } else if (pkt->epIdOffset && dsRwExtBounds(pkt, &extTotal) && dsRwIdElement(pkt, extTotal)) {
    at = pkt->data + pkt->epIdOffset + 4;
  }
  if (!at) return;
  // The id goes out in network byte order from c->id, which must outlive the gather list like the
  // other copies.
  const uint64_t be = htobe64(id);
  memcpy(c->id, &be, 8);
  (void)dsIoListReplace(io, at, 8, c->id);
}

// ---------------------------------------------------------------------------
// Duplicate filter.

static void dsRwDupRecord(TDSDupTable* t, uint16_t n) {
  // A zeroed slot 0 looks like a recorded number 0, so that number needs its own flag.
  t->seq[n & 0xFF] = n;
  if (n == 0) t->zeroSeen = 1;
}

int dsDupFilter(CSockSwitch* inst, TDSBindRtpDstInfo* d, const TDSPktInfo* pkt) {
  TDSDupTable* t = d->dup;
  if (!t) {
    if (!inst || !(t = inst->dupPool.Take())) return 0;
    d->dup = t;
    t->ssrc = pkt->ssrc;
    t->pt = pkt->pt;
    dsRwDupRecord(t, pkt->seq);
    return 0;
  }
  if (t->ssrc != pkt->ssrc) {
    memset(t->seq, 0, sizeof(t->seq));
    t->zeroSeen = 0;
    t->ssrc = pkt->ssrc;
    t->pt = pkt->pt;
    dsRwDupRecord(t, pkt->seq);
    return 0;
  }
  const uint16_t n = pkt->seq;
  // A slot remembers the last number with its low byte: 300 sits in slot 44 and its repeat is
  // caught, but once 556 has taken the slot a late 300 counts as new.
  if ((n != 0 && t->seq[n & 0xFF] == n) || (n == 0 && t->zeroSeen && t->seq[0] == 0)) return 1;
  dsRwDupRecord(t, n);
  return 0;
}

// ---------------------------------------------------------------------------

int dsRemoveRtpExt(const TDSPktInfo* info, const uint8_t* pkt, uint32_t /*ignored*/, uint8_t* out,
                   uint32_t* outLen) {
  if (!info || !pkt || !out || !outLen || info->len < 12 || !(pkt[0] & 0x10)) return 0;
  uint32_t extTotal = 0;
  if (!dsRwExtBounds(info, &extTotal)) return 0;
  // out needs room for the shortened packet: length 200 with the extension at 12 and 16 bytes in
  // total gives 12 + 172 = 184.
  const uint32_t head = info->extOffset;
  const uint32_t rest = info->len - head - extTotal;
  memcpy(out, pkt, head);
  memcpy(out + head, pkt + head + extTotal, rest);
  out[0] &= static_cast<uint8_t>(~0x10);
  *outLen = head + rest;
  return 1;
}
