// Forwarding databases of an instance: the source hashes of a group, the
// endpoint hub, the SIP hub, the hole hashes and the socket map, plus the
// instance tables they live in. Only the instance's task touches them.

#include <netinet/in.h>

#include <cstring>

#include "ds_internal.h"

namespace {

uint32_t dsDbBucket(const DsHashTable* t, uint32_t hash) {
  return hash % static_cast<uint32_t>(t->buckets.size());
}

// Addresses are hashed as a clean storage record (family, port and address
// only), so padding and IPv6 flow labels never split one address over two
// buckets.
void dsDbAddrKey(const sockaddr_storage* addr, sockaddr_storage* key) {
  std::memset(key, 0, sizeof(*key));
  if (addr->ss_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    auto* out = reinterpret_cast<sockaddr_in*>(key);
    out->sin_family = AF_INET;
    out->sin_port = in->sin_port;
    out->sin_addr = in->sin_addr;
  } else if (addr->ss_family == AF_INET6) {
    auto* in = reinterpret_cast<const sockaddr_in6*>(addr);
    auto* out = reinterpret_cast<sockaddr_in6*>(key);
    out->sin6_family = AF_INET6;
    out->sin6_port = in->sin6_port;
    out->sin6_addr = in->sin6_addr;
  } else {
    std::memcpy(key, addr, sizeof(*key));
  }
}

uint32_t dsDbAddrHash(const sockaddr_storage* addr) {
  sockaddr_storage key;
  dsDbAddrKey(addr, &key);
  return dsHash(&key, sizeof(key));
}

uint32_t dsDbIdHash(uint64_t id) { return dsHash(&id, sizeof(id)); }

uint32_t dsDbStrHash(const char* s, size_t cap) {
  return dsHash(s, static_cast<uint32_t>(strnlen(s, cap)));
}

uint32_t dsDbConfHash(uint32_t confId, uint16_t userId) {
  const uint32_t key = confId + userId;
  return dsHash(&key, sizeof(key));
}

bool dsDbSipStrEq(const char* a, const char* b, size_t cap) { return strncmp(a, b, cap) == 0; }

bool dsDbSipKeyEq(const TDSSipAddr* a, const TDSSipAddr* b) {
  if (a->action == DS_SIP_BY_E164_CALLID)
    return b->action == DS_SIP_BY_E164_CALLID && dsDbSipStrEq(a->e164, b->e164, sizeof(a->e164)) &&
           dsDbSipStrEq(a->callId, b->callId, sizeof(a->callId));
  if (a->action == DS_SIP_BY_CONF_USER)
    return b->action == DS_SIP_BY_CONF_USER && a->confId == b->confId && a->userId == b->userId;
  return false;
}

// Address-mode SIP hub match: family and port; an item keyed by the IPv4
// wildcard matches any family on its port.
bool dsDbSipAddrMatch(const sockaddr_storage* itemAddr, const sockaddr_storage* addr) {
  if (dsAddrPort(itemAddr) != dsAddrPort(addr)) return false;
  if (itemAddr->ss_family == AF_INET &&
      reinterpret_cast<const sockaddr_in*>(itemAddr)->sin_addr.s_addr == 0)
    return true;
  return itemAddr->ss_family == addr->ss_family;
}

void dsDbSipKeyText(const TDSSipAddr* key, char* buf, size_t size) {
  if (key->action == DS_SIP_BY_E164_CALLID) {
    snprintf(buf, size, "%.64s", key->e164);
  } else if (key->action == DS_SIP_BY_CONF_USER) {
    snprintf(buf, size, "%u:%u", key->confId, key->userId);
  } else {
    char a[128];
    const char* t = dsAddrToStr(&key->addr, a, sizeof(a));
    snprintf(buf, size, "%s", t ? t : "");
  }
}

DsHashTable* dsDbSipHubTable(CSockSwitch* inst, uint16_t action) {
  switch (action) {
    case DS_SIP_BY_E164_CALLID:
      return &inst->sipHubE164;
    case DS_SIP_BY_CONF_USER:
      return &inst->sipHubConf;
    case DS_SIP_BY_ADDR:
      return &inst->sipHubAddr;
    default:
      return nullptr;
  }
}

uint32_t dsDbSipHubHash(const TDSSipHubItem* item) {
  if (item->key.action == DS_SIP_BY_E164_CALLID) return dsDbStrHash(item->key.e164, sizeof(item->key.e164));
  if (item->key.action == DS_SIP_BY_CONF_USER) return dsDbConfHash(item->key.confId, item->key.userId);
  return ntohs(dsAddrPort(&item->keyAddr));
}

TDSSipHubItem* dsDbSipHubLookup(CSockSwitch* inst, const TDSSipAddr* key) {
  DsHashTable* t = dsDbSipHubTable(inst, key->action);
  if (!t || !t->Created()) return nullptr;
  uint32_t h;
  if (key->action == DS_SIP_BY_E164_CALLID)
    h = dsDbStrHash(key->e164, sizeof(key->e164));
  else if (key->action == DS_SIP_BY_CONF_USER)
    h = dsDbConfHash(key->confId, key->userId);
  else
    h = ntohs(dsAddrPort(&key->addr));
  DsHashBucket& b = t->buckets[dsDbBucket(t, h)];
  for (DsList* l = b.head.next; l != &b.head; l = l->next) {
    auto* it = DsListEntry<TDSSipHubItem, &TDSSipHubItem::link>(l);
    if (key->action == DS_SIP_BY_ADDR) {
      if (dsDbSipAddrMatch(&it->keyAddr, &key->addr)) return it;
    } else if (dsDbSipKeyEq(key, &it->key)) {
      return it;
    }
  }
  return nullptr;
}

void dsDbHashLink(DsHashTable* t, uint32_t hash, DsList* link) {
  DsHashBucket& b = t->buckets[dsDbBucket(t, hash)];
  DsListAddTail(&b.head, link);
  ++b.count;
  ++t->count;
}

void dsDbHashUnlink(DsHashTable* t, uint32_t hash, DsList* link) {
  DsHashBucket& b = t->buckets[dsDbBucket(t, hash)];
  DsListDel(link);
  if (b.count) --b.count;
  if (t->count) --t->count;
}

void dsDbFreeTable(DsHashTable* t) {
  std::vector<DsHashBucket>().swap(t->buckets);
  t->count = 0;
}

TDSRule* dsDbFirstRule(TDSFwList* list) {
  if (!list || DsListEmpty(&list->rules)) return nullptr;
  return DsListEntry<TDSRule, &TDSRule::link>(list->rules.next);
}

// The destination of the rule recorded this stream as the first it sent.
int dsDbRuleSentStream(const TDSRule* rule, const TDSPktInfo* pkt) {
  if (!rule || !rule->dst || !rule->dstInfo) return -1;  // missing state: not media
  const TDSBindRtpDstInfo* di = rule->dstInfo;
  return di->firstRecorded && di->firstSsrc == pkt->ssrc && di->firstPt == (pkt->pt & 0x7f) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hash tables.

bool dsHashCreate(DsHashTable* t, uint32_t buckets) {
  if (t->Created()) return true;
  if (buckets == 0) return false;
  try {
    t->buckets.resize(buckets);
  } catch (...) {
    dsDbFreeTable(t);
    return false;
  }
  for (DsHashBucket& b : t->buckets) {
    DsListInit(&b.head);
    b.count = 0;
  }
  t->count = 0;
  return true;
}

void dsHashClear(CSockSwitch* inst, DsHashTable* t, DsHashDeleter del) {
  for (DsHashBucket& b : t->buckets) {
    while (!DsListEmpty(&b.head)) {
      DsList* l = b.head.next;
      DsListDel(l);
      if (b.count) --b.count;
      if (t->count) --t->count;
      if (del) del(inst, l);
    }
  }
}

void dsHashDestroy(CSockSwitch* inst, DsHashTable* t, DsHashDeleter del) {
  dsHashClear(inst, t, del);
  dsDbFreeTable(t);
}

int DsRtpFwDbDelSrcInHash(CSockSwitch* inst, DsList* l) {
  if (!l) return 0;
  auto* item = DsListEntry<TDSSrcItem, &TDSSrcItem::link>(l);
  item->inHash = 0;
  dsSrcItemDestroy(inst, item);
  inst->srcItemPool.Give(item);
  return 1;
}

int DsRtpIpFwDbDelSrcInHash(CSockSwitch* inst, DsList* l) { return DsRtpFwDbDelSrcInHash(inst, l); }

int DsSipFwDbDelSrcInHash(CSockSwitch* inst, DsList* l) {
  if (!l) return 0;
  auto* item = DsListEntry<TDSSipSrcItem, &TDSSipSrcItem::link>(l);
  while (!DsListEmpty(&item->rules)) {
    auto* r = DsListEntry<TDSSipRule, &TDSSipRule::link>(item->rules.next);
    DsListDel(&r->link);
    dsReleaseSipRule(inst, r);
  }
  item->count = 0;
  inst->sipSrcPool.Give(item);
  return 1;
}

// ---------------------------------------------------------------------------
// Source hashes of a group.

void dsSrcHashAdd(DsHashTable* t, TDSSrcItem* item, bool byId) {
  dsDbHashLink(t, byId ? dsDbIdHash(item->src.id) : dsDbAddrHash(&item->src.addr), &item->link);
  item->inHash = 1;
}

void dsSrcHashRemove(DsHashTable* t, TDSSrcItem* item, bool byId) {
  if (!item->inHash || !t->Created()) return;
  dsDbHashUnlink(t, byId ? dsDbIdHash(item->src.id) : dsDbAddrHash(&item->src.addr), &item->link);
  item->inHash = 0;
}

TDSSrcItem* dsFindSrcById(DsHashTable* t, uint64_t id) {
  if (!t || !t->Created()) return nullptr;
  DsHashBucket& b = t->buckets[dsDbBucket(t, dsDbIdHash(id))];
  for (DsList* l = b.head.next; l != &b.head; l = l->next) {
    auto* it = DsListEntry<TDSSrcItem, &TDSSrcItem::link>(l);
    if (it->src.id == id) return it;
  }
  return nullptr;
}

TDSSrcItem* dsFindSrcByAddr(DsHashTable* t, const sockaddr_storage* addr) {
  if (!t || !t->Created() || !addr) return nullptr;
  DsHashBucket& b = t->buckets[dsDbBucket(t, dsDbAddrHash(addr))];
  for (DsList* l = b.head.next; l != &b.head; l = l->next) {
    auto* it = DsListEntry<TDSSrcItem, &TDSSrcItem::link>(l);
    if (dsAddrEqual(&it->src.addr, addr)) return it;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// SIP source hash of a group.

void dsSipSrcHashAdd(TDSRcvGrp* grp, TDSSipSrcItem* item) {
  if (item->src.action == DS_SIP_BY_E164_CALLID)
    dsDbHashLink(&grp->sipByE164, dsDbStrHash(item->src.e164, sizeof(item->src.e164)), &item->link);
  else
    dsDbHashLink(&grp->sipByConf, dsDbConfHash(item->src.confId, item->src.userId), &item->link);
}

void dsSipSrcHashRemove(TDSRcvGrp* grp, TDSSipSrcItem* item) {
  if (item->src.action == DS_SIP_BY_E164_CALLID)
    dsDbHashUnlink(&grp->sipByE164, dsDbStrHash(item->src.e164, sizeof(item->src.e164)), &item->link);
  else
    dsDbHashUnlink(&grp->sipByConf, dsDbConfHash(item->src.confId, item->src.userId), &item->link);
}

TDSSipSrcItem* dsFindSipSrc(TDSRcvGrp* grp, const TDSSipAddr* key) {
  if (!grp || !key) return nullptr;
  DsHashTable* t;
  uint32_t h;
  if (key->action == DS_SIP_BY_E164_CALLID) {
    t = &grp->sipByE164;
    if (!t->Created()) return nullptr;
    h = dsDbStrHash(key->e164, sizeof(key->e164));
  } else if (key->action == DS_SIP_BY_CONF_USER) {
    t = &grp->sipByConf;
    if (!t->Created()) return nullptr;
    h = dsDbConfHash(key->confId, key->userId);
  } else {
    return nullptr;
  }
  DsHashBucket& b = t->buckets[dsDbBucket(t, h)];
  for (DsList* l = b.head.next; l != &b.head; l = l->next) {
    auto* it = DsListEntry<TDSSipSrcItem, &TDSSipSrcItem::link>(l);
    if (dsDbSipKeyEq(key, &it->src)) return it;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Endpoint hub (by endpoint id).

int dsHubInsert(CSockSwitch* inst, TDSHubItem* item) {
  if (!item || !inst->epHub.Created()) return 0;
  if (dsHubFind(inst, item->epId)) {
    dsLog(DS_LOG_ERR, "Endpoint %llu already exist\n", static_cast<unsigned long long>(item->epId));
    return 0;
  }
  dsDbHashLink(&inst->epHub, dsDbIdHash(item->epId), &item->link);
  item->inHub = 1;
  return 1;
}

void dsHubRemove(CSockSwitch* inst, TDSHubItem* item) {
  if (!item || !item->inHub) return;
  // Only the very item that the lookup finds leaves the hub.
  if (dsHubFind(inst, item->epId) != item) return;
  dsDbHashUnlink(&inst->epHub, dsDbIdHash(item->epId), &item->link);
  item->inHub = 0;
}

TDSHubItem* dsHubFind(CSockSwitch* inst, uint64_t epId) {
  DsHashTable* t = &inst->epHub;
  if (!t->Created()) return nullptr;
  DsHashBucket& b = t->buckets[dsDbBucket(t, dsDbIdHash(epId))];
  for (DsList* l = b.head.next; l != &b.head; l = l->next) {
    auto* it = DsListEntry<TDSHubItem, &TDSHubItem::link>(l);
    if (it->epId == epId) return it;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// SIP MT hub ("SipMtHubHashList").

int dsSipHubInsert(CSockSwitch* inst, TDSSipHubItem* item) {
  if (!item) return 0;
  DsHashTable* t = dsDbSipHubTable(inst, item->key.action);
  if (!t || !t->Created()) return 0;
  TDSSipAddr probe = item->key;
  if (item->key.action == DS_SIP_BY_ADDR) probe.addr = item->keyAddr;
  if (dsDbSipHubLookup(inst, &probe)) {
    char text[160];
    dsDbSipKeyText(&probe, text, sizeof(text));
    dsLog(DS_LOG_ERR, "Endpoint %s already exist\n", text);
    return 0;
  }
  dsDbHashLink(t, dsDbSipHubHash(item), &item->link);
  ++inst->sipHubCount;
  return 1;
}

void dsSipHubRemove(CSockSwitch* inst, TDSSipHubItem* item) {
  if (!item) return;
  DsHashTable* t = dsDbSipHubTable(inst, item->key.action);
  if (!t || !t->Created() || DsListEmpty(&item->link)) return;
  dsDbHashUnlink(t, dsDbSipHubHash(item), &item->link);
  if (inst->sipHubCount) --inst->sipHubCount;
}

TDSSipHubItem* dsSipHubFind(CSockSwitch* inst, const TDSSipAddr* key) {
  if (!key) return nullptr;
  return dsDbSipHubLookup(inst, key);
}

int dsSipHubUpdateAddr(CSockSwitch* inst, const TDSSipAddr* key, const sockaddr_storage* addr) {
  if (!key) {
    dsLog(DS_LOG_DBG, "Updata SipMtHubHashList dsRtpDst is null.\n");
    return 0;
  }
  TDSSipHubItem* it = dsDbSipHubLookup(inst, key);
  if (!it) {
    char text[160];
    dsDbSipKeyText(key, text, sizeof(text));
    dsLog(DS_LOG_DBG, "no item EpId.%s found in hub, not update.\n", text);
    return 0;
  }
  if (addr) it->key.addr = *addr;
  return 1;
}

// ---------------------------------------------------------------------------
// Hole hashes (by the local port of the group that receives hole packets).

int dsHoleAdd(CSockSwitch* inst, bool rtp, TDSHoleItem* item) {
  if (!item) {
    dsLog(DS_LOG_DBG, "AddRtpHoleHash item is null.\n");
    return 1;
  }
  DsHashTable* t = rtp ? &inst->rtpHoleHash : &inst->rtcpHoleHash;
  if (!t->Created()) return 0;
  if (dsHoleFind(inst, rtp, item->port)) {
    dsLog(DS_LOG_ERR, "Item %llu already exist\n", static_cast<unsigned long long>(ntohs(item->port)));
    return 0;
  }
  dsDbHashLink(t, dsHash(&item->port, sizeof(item->port)), &item->link);
  item->inHash = 1;
  return 1;
}

void dsHoleRemove(CSockSwitch* inst, bool rtp, TDSHoleItem* item) {
  if (!item || !item->inHash) return;
  DsHashTable* t = rtp ? &inst->rtpHoleHash : &inst->rtcpHoleHash;
  if (!t->Created() || dsHoleFind(inst, rtp, item->port) != item) return;
  dsDbHashUnlink(t, dsHash(&item->port, sizeof(item->port)), &item->link);
  item->inHash = 0;
}

TDSHoleItem* dsHoleFind(CSockSwitch* inst, bool rtp, uint16_t port) {
  DsHashTable* t = rtp ? &inst->rtpHoleHash : &inst->rtcpHoleHash;
  if (!t->Created()) return nullptr;
  DsHashBucket& b = t->buckets[dsDbBucket(t, dsHash(&port, sizeof(port)))];
  for (DsList* l = b.head.next; l != &b.head; l = l->next) {
    auto* it = DsListEntry<TDSHoleItem, &TDSHoleItem::link>(l);
    if (it->port == port) return it;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Socket map: readable socket -> group.

int dsSockMapInsert(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx) {
  const int32_t sock = sockIdx == 0 ? grp->sock.sock4 : sockIdx == 1 ? grp->sock.sock6 : -1;
  if (sockIdx > 1 || sock < 0 || inst->sockMap.empty()) {
    dsLog(DS_LOG_ERR, "cSock is invalid !\n");
    return 0;
  }
  TDSSockMapEntry* e = inst->sockMapPool.Take();
  if (!e) return 0;
  e->grp = grp;
  e->sockIdx = sockIdx;
  TDSSockMapEntry*& head = inst->sockMap[static_cast<uint32_t>(sock) % inst->sockMap.size()];
  e->next = head;
  head = e;
  return 1;
}

void dsSockMapRemove(CSockSwitch* inst, TDSRcvGrp* grp) {
  if (inst->sockMap.empty()) return;
  for (int32_t sock : {grp->sock.sock4, grp->sock.sock6}) {
    if (sock < 0) continue;
    TDSSockMapEntry** pp = &inst->sockMap[static_cast<uint32_t>(sock) % inst->sockMap.size()];
    while (*pp) {
      TDSSockMapEntry* e = *pp;
      if (e->grp == grp) {
        *pp = e->next;
        inst->sockMapPool.Give(e);
      } else {
        pp = &e->next;
      }
    }
  }
}

TDSRcvGrp* dsSockMapFind(CSockSwitch* inst, int32_t sock, uint32_t* sockIdx) {
  if (sock < 0 || inst->sockMap.empty()) return nullptr;
  for (TDSSockMapEntry* e = inst->sockMap[static_cast<uint32_t>(sock) % inst->sockMap.size()]; e; e = e->next) {
    const int32_t s = e->sockIdx == 0 ? e->grp->sock.sock4 : e->grp->sock.sock6;
    if (s == sock) {
      if (sockIdx) *sockIdx = e->sockIdx;
      return e->grp;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Group lookups.

TDSRcvGrp* GetRcvGrp(const sockaddr_storage* addr, CSockSwitch* inst) {
  if (!addr) return nullptr;
  for (TDSRcvGrp& g : inst->grps) {
    if (!g.inUse) continue;
    dsLogAddr(DS_LOG_DBG, &g.sock.addr, "GetRcvGrp grp addr");
    dsLogAddr(DS_LOG_DBG, addr, "GetRcvGrp addr");
    if (dsGrpAddrMatch(&g.sock.addr, addr)) {
      dsLog(DS_LOG_DBG, "GetRcvGrp match\n");
      return &g;
    }
  }
  return nullptr;
}

TDSNetAddr* GetRtpSrcInfo(CSockSwitch* inst, uint32_t dsRtpSId, const TDSNetAddr* ep, uint64_t flags) {
  dsLog(DS_LOG_DBG, "GetRtpSrcInfo dsRtpSId[%u]!\n", dsRtpSId);
  if (!(flags & DS_RULE_RTP)) {
    dsLog(DS_LOG_ERR, "[GetRtpSrcInfo] not support set not a rtp ep!\n");
    return nullptr;
  }
  TDSRcvGrp* grp = dsFindGrp(inst, dsRtpSId);
  if (!grp) {
    dsLog(DS_LOG_ERR, "[GetRtpSrcInfo] get rtp rcv group failed, no exist!\n");
    return nullptr;
  }
  if (grp->emSwitchmode != DS_MODE_RTP) {
    dsLog(DS_LOG_ERR, "[GetRtpSrcInfo] get rtp rcv group failed, not a rtp grp!\n");
    return nullptr;
  }
  if (!ep) return nullptr;
  if (grp->bMux) {
    dsLog(DS_LOG_DBG, "SetEpMute dsRtpSId[%u] is a mux grp!\n", dsRtpSId);
    TDSMuxItem* mux = grp->rtpMux;
    if (!mux) return nullptr;
    TDSSrcItem* side = (flags & DS_RULE_UP) ? &mux->up : (flags & DS_RULE_DOWN) ? &mux->down : nullptr;
    if (side && side->list.src && dsEpEqual(&side->src, ep)) return &side->src;
    return nullptr;
  }
  dsLog(DS_LOG_DBG, "SetEpMute dsRtpSId[%u] is not a mux grp!\n", dsRtpSId);
  if (dsEpIsDecryptSrc(ep)) {
    if (grp->pGrpCipherRtpSrc && grp->rtpDecrypt && grp->rtpDecrypt->list.src &&
        dsEpEqual(&grp->rtpDecrypt->src, ep))
      return &grp->rtpDecrypt->src;
    dsLog(DS_LOG_DBG, "SetEpMute dsRtpSId[%u] grp bRtpSrcDecrypt[%d] ptCipherSrcRtpRules[%p]!\n", dsRtpSId,
          grp->pGrpCipherRtpSrc, static_cast<void*>(grp->rtpDecrypt));
    return nullptr;
  }
  if (grp->rtpAny.list.count && grp->rtpAny.list.src && dsEpEqual(&grp->rtpAny.src, ep)) return &grp->rtpAny.src;
  if (ep->id != 0) {
    TDSSrcItem* it = dsFindSrcById(&grp->rtpById, ep->id);
    return it ? &it->src : nullptr;
  }
  if (dsAddrHasPort(&ep->addr)) {
    TDSSrcItem* it = dsFindSrcByAddr(&grp->rtpByAddr, &ep->addr);
    return it ? &it->src : nullptr;
  }
  // The default item: the source of the dst-unknown rule.
  if (grp->bRtpDstUnknow && grp->rtpDstUnknown.src.id == 0 && dsAddrEqual(&grp->rtpDstUnknown.src.addr, &ep->addr))
    return &grp->rtpDstUnknown.src;
  return nullptr;
}

bool dsIsOwnMedia(TDSRcvGrp* grp, const TDSPktInfo* pkt) {
  if (!grp || !pkt) return false;
  if (grp->bMux) {
    TDSMuxItem* mux = grp->rtpMux;
    TDSRule* down = mux ? dsDbFirstRule(&mux->down.list) : nullptr;
    if (!down) return false;
    const TDSNetAddr& s = down->src;
    bool fromSrc = true;
    if (s.id != 0)
      fromSrc = pkt->epId == s.id;
    else if (dsAddrHasPort(&s.addr))
      fromSrc = dsAddrEqual(&s.addr, &pkt->src);
    if (fromSrc) return dsDbRuleSentStream(down, pkt) == 1;
    TDSRule* up = dsDbFirstRule(&mux->up.list);
    return up && dsDbRuleSentStream(up, pkt) == 1;
  }
  TDSSrcItem* item = nullptr;
  if (pkt->epId) item = dsFindSrcById(&grp->rtpById, pkt->epId);
  if (!item) item = dsFindSrcByAddr(&grp->rtpByAddr, &pkt->src);
  if (!item && grp->rtpAny.list.count) item = &grp->rtpAny;
  if (!item) return false;
  return dsDbRuleSentStream(dsDbFirstRule(&item->list), pkt) == 1;
}

// ---------------------------------------------------------------------------
// Instance tables.

int dsInstAllocTables(CSockSwitch* inst) {
  dsInstReleaseTables(inst);
  const uint32_t nodes = g_dsMaxSwitchNodes ? g_dsMaxSwitchNodes : 1;
  try {
    inst->grps = std::vector<TDSRcvGrp>(nodes);
    inst->sockMap.assign(nodes, nullptr);
    inst->muteSendBuf.assign(kDsRtpHeadroom + sizeof(TDSMuteFrame::data), 0);
  } catch (...) {
    dsInstReleaseTables(inst);
    return 0;
  }
  for (TDSRcvGrp& g : inst->grps) dsGrpSlotReset(&g);
  // Group ids start over with the instance.
  dsResetRtpIds(inst->m_Id);
  dsResetSipIds(inst->m_Id);
  if (!dsHashCreate(&inst->rtpHoleHash, kDsHashBuckets) || !dsHashCreate(&inst->rtcpHoleHash, kDsHashBuckets) ||
      !dsHashCreate(&inst->epHub, kDsHashBuckets) || !dsHashCreate(&inst->sipHubE164, kDsHashBuckets) ||
      !dsHashCreate(&inst->sipHubConf, kDsHashBuckets) || !dsHashCreate(&inst->sipHubAddr, kDsHashBuckets)) {
    dsInstReleaseTables(inst);
    return 0;
  }
  inst->sipHubCount = 0;
  inst->srcItemPool.SetChunk(g_dsMaxTargets / 16);
  DsListInit(&inst->rtpGrps);
  DsListInit(&inst->muteTimers);
  inst->muteTimerCount = 0;
  inst->muteTimerListMade = 1;
  return 1;
}

void dsInstReleaseTables(CSockSwitch* inst) {
  for (TDSRcvGrp& g : inst->grps)
    if (g.inUse) dsReleaseGrp(inst, &g);
  std::vector<TDSRcvGrp>().swap(inst->grps);
  std::vector<TDSSockMapEntry*>().swap(inst->sockMap);
  std::vector<uint8_t>().swap(inst->muteSendBuf);
  for (DsHashTable* t : {&inst->rtpHoleHash, &inst->rtcpHoleHash, &inst->epHub, &inst->sipHubE164,
                         &inst->sipHubConf, &inst->sipHubAddr})
    dsDbFreeTable(t);
  inst->sipHubCount = 0;
  DsListInit(&inst->rtpGrps);
  DsListInit(&inst->muteTimers);
  inst->muteTimerCount = 0;
  inst->muteTimerListMade = 0;
  inst->sockMapPool.Clear();
  inst->srcItemPool.Clear();
  inst->rulePool.Clear();
  inst->dstInfoPool.Clear();
  inst->timerPool.Clear();
  inst->dupPool.Clear();
  inst->muxPool.Clear();
  inst->sipRulePool.Clear();
  inst->sipSrcPool.Clear();
  inst->sipHubPool.Clear();
  inst->cipherAttrPool.Clear();
  inst->fixPtPool.Clear();
  inst->fixSsrcPool.Clear();
  inst->mutePool.Clear();
  inst->silentPool.Clear();
  inst->keepAlivePool.Clear();
  inst->mediaPool.Clear();
  inst->frameCbPool.Clear();
  inst->kfrPool.Clear();
}
