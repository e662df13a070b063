// Sending one SIP-mode packet to one target: the address check, the optional
// hand-built IP/UDP header (source = the modification endpoint), and the
// identity item adjusted to what the modification endpoint presents. The
// received packet is shared by all targets, so the changed header word and
// the new identity item travel in copies of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "ds_internal.h"


static constexpr uint8_t kDsSipSendE164 = 2;
static constexpr uint8_t kDsSipSendCallId = 1;
static constexpr uint32_t kDsSipSendItemMax = 252;  // the largest item a length byte can carry padded

// The bytes an element occupies, as the receive side walks them.
static uint32_t dsSipSendItemSpan(uint8_t lenByte) { return ((lenByte + 3u) & 0xFFu) & ~3u; }

struct TDSSipSendItem {
  uint8_t b[kDsSipSendItemMax + 4];
  uint32_t len = 4;
  uint16_t count = 0;
  bool Add(uint8_t type, const uint8_t* value, uint32_t n) {
    if (len + 3 + n > kDsSipSendItemMax) return false;
    b[len] = type;
    const uint16_t be = htons(static_cast<uint16_t>(n));
    memcpy(b + len + 1, &be, 2);
    memcpy(b + len + 3, value, n);
    len += 3 + n;
    ++count;
    return true;
  }
  // Finishes the item; returns the padded size.
  uint32_t Finish(uint8_t type) {
    b[0] = type;
    b[1] = static_cast<uint8_t>(len);
    const uint16_t be = htons(count);
    memcpy(b + 2, &be, 2);
    uint32_t padded = (len + 3) & ~3u;
    memset(b + len, 0, padded - len);
    return padded;
  }
};

// Walks the sub-items of an identity item (bounded by the item).
template <class F>
static void dsSipSendEachSubItem(const uint8_t* item, uint32_t span, F f) {
  if (span < 8) return;
  uint16_t count;
  memcpy(&count, item + 2, 2);
  count = ntohs(count);
  uint32_t pos = 4;
  while (count-- > 0 && pos + 3 <= span) {
    uint16_t n;
    memcpy(&n, item + pos + 1, 2);
    n = ntohs(n);
    if (pos + 3 + n > span) break;
    f(item[pos], item + pos + 3, static_cast<uint32_t>(n));
    pos += 3 + n;
  }
}


int SendSipPacket(int32_t instIdx, TDSSipRule* rule, TDSPktInfo* pkt) {
  if (!rule || !rule->dst || !pkt || !pkt->data) return 0;
  ++rule->attempts;
  TDSSipAddr* dst = rule->dst;
  if (!rule->bAddrValid) {
    if (!dsAddrIsSpecific(&dst->addr)) {
      ++rule->failed;
      return 0;
    }
    rule->bAddrValid = 1;
  }
  const TDSSipAddr* mod = &rule->mod;
  const bool modPresent = mod->action != 0 || mod->addr.ss_family == AF_INET || mod->addr.ss_family == AF_INET6;

  TDSIoList io{};
  io.v[0] = {pkt->data, pkt->len};
  io.count = 1;

  TDSRawHdr raw{};
  const bool rawPath = modPresent && rule->bRawSend && dsAddrIsSpecific(&mod->addr);
  if (rule->bRawSend && !rawPath) {
    // A raw socket needs the header built from a specific Mod address.
    dsLog(DS_LOG_ERR, "SendSipPacket raw send without a mod address!!\n");
    ++rule->failed;
    return 0;
  }
  if (rawPath && !dsRawHdrBuild(&raw, &mod->addr, &dst->addr)) {
    dsLog(DS_LOG_ERR, "SendSipPacket socket family[%d] error!\n", dst->addr.ss_family);
    ++rule->failed;
    return 0;
  }

  // Identity item.
  uint8_t head[12];
  TDSSipSendItem item;
  const uint8_t* data = pkt->data;
  const uint32_t len = pkt->len;
  uint32_t off = pkt->identityOffset;
  uint32_t oldSpan = 0;
  if (off) {
    if (off < 12 || off + 4 > len || (oldSpan = dsSipSendItemSpan(data[off + 1])) == 0 || off + oldSpan > len) {
      off = 0;
      oldSpan = 0;
    }
  }
  bool rebuilt = false;
  uint8_t itemType = 42;
  if (modPresent && len >= 12) {
    const size_t e164Len = strnlen(mod->e164, 63);
    const size_t callIdLen = strnlen(mod->callId, 63);
    if (mod->action == DS_SIP_BY_CONF_USER) {
      if (off && pkt->bHasE164 && pkt->bHasCallId) {
        itemType = data[off];
        dsSipSendEachSubItem(data + off, oldSpan, [&](uint8_t type, const uint8_t* v, uint32_t n) {
          (void)item.Add(type, v, n);
        });
        rebuilt = true;
      }
    } else if (e164Len && callIdLen) {
      (void)item.Add(kDsSipSendE164, reinterpret_cast<const uint8_t*>(mod->e164), static_cast<uint32_t>(e164Len));
      (void)item.Add(kDsSipSendCallId, reinterpret_cast<const uint8_t*>(mod->callId), static_cast<uint32_t>(callIdLen));
      if (off) {
        const bool hadE164 = pkt->bHasE164 != 0;
        dsSipSendEachSubItem(data + off, oldSpan, [&](uint8_t type, const uint8_t* v, uint32_t n) {
          if (hadE164 && (type == kDsSipSendE164 || type == kDsSipSendCallId)) return;
          (void)item.Add(type, v, n);
        });
      }
      rebuilt = true;
    }
  }
  if (rebuilt) {
    const uint32_t newSpan = item.Finish(itemType);
    memcpy(head, data, 12);
    uint16_t words;
    memcpy(&words, head + 2, 2);
    words = static_cast<uint16_t>(ntohs(words) + (static_cast<int32_t>(newSpan) - static_cast<int32_t>(oldSpan)) / 4);
    words = htons(words);
    memcpy(head + 2, &words, 2);
    io.count = 0;
    io.v[io.count++] = {head, 12};
    if (off) {
      if (off > 12) io.v[io.count++] = {const_cast<uint8_t*>(data + 12), off - 12};
      io.v[io.count++] = {item.b, newSpan};
      if (off + oldSpan < len) io.v[io.count++] = {const_cast<uint8_t*>(data + off + oldSpan), len - off - oldSpan};
    } else {
      if (len > 12) io.v[io.count++] = {const_cast<uint8_t*>(data + 12), len - 12};
      io.v[io.count++] = {item.b, newSpan};
    }
  }

  uint32_t sent = 0;
  const int r = dsSendPieces(instIdx, rule->sendSock, &dst->addr, rawPath ? &raw : nullptr, io.v, io.count, &sent);
  if (r < 0) {
    dsLog(DS_LOG_ERR, "%s",
          raw.len == 28 ? "calculate sip ipv4 udp checksum error\n" : "calculate sip ipv6 udp checksum error\n");
    ++rule->failed;
    return 0;
  }
  if (r == 0) {
    if (rawPath) dsLog(DS_LOG_ERR, "SendSipPacket Send Raw data failed!!\n");
    rule->bAddrValid = 0;
    ++rule->failed;
    return 0;
  }
  ++rule->sent;
  return 1;
}
