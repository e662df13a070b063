// Forwarding rules: the checks a new rule passes, its send socket, the
// container it goes into (forward list of a source entry, any-source entry,
// mux item, decrypt-source container or dst-unknown slot), its insertion by
// priority, source counts, hole items, and the release of rules. SIP-mode
// rules live here too. Everything runs on the instance's task.

#include <netinet/in.h>

#include <cstring>

#include "ds_internal.h"

namespace {

constexpr uint64_t kRuleRtp = DS_RULE_RTP;
constexpr uint64_t kRuleRtcp = DS_RULE_RTCP;
// Either direction bit. A mux group demands at least one of them in a rule, and other groups
// refuse a rule that has one.
constexpr uint64_t kRuleDir = DS_RULE_DOWN | DS_RULE_UP;

}  // namespace

// Makes the empty endpoint. It frees nothing, so pooled attributes must be given back first, as
// rulesFreeEp does.
void rulesNoneEp(TDSNetAddr* ep) {
  std::memset(ep, 0, sizeof(*ep));
  ep->ifindex = -1;
}

// A null or "any" endpoint counts as not given; dsFwListMatch then leaves that field out of the
// comparison, and rule insertion stores no Mod.
bool rulesGiven(const TDSNetAddr* ep) { return ep && !dsEpIsAny(ep); }

namespace {

// A pooled copy of an endpoint (its attributes in the instance's pools).
void rulesCopyEp(CSockSwitch* inst, const TDSNetAddr* ep, TDSNetAddr* out) {
  // The target is overwritten without being freed, so it must not own attributes when this is
  // called.
  rulesNoneEp(out);
  if (!ep) return;
  if (!dsNetAddrCopyPooled(inst->m_Id, ep, out)) {
    // Without its attribute blocks the copy keeps only the plain fields.
    rulesNoneEp(out);
    out->id = ep->id;
    out->addr = ep->addr;
    out->ifindex = ep->ifindex;
  }
}

}  // namespace

// The reset after the free removes the attribute pointers, so releasing the same endpoint again
// finds none.
void rulesFreeEp(CSockSwitch* inst, TDSNetAddr* ep) {
  dsFreeNetAddrAttrsPooled(inst->m_Id, ep);
  rulesNoneEp(ep);
}

namespace {

// Lists are kept in priority order, so this is the rule with the highest priority, or null for an
// empty list.
TDSRule* rulesFirst(TDSFwList* list) {
  if (DsListEmpty(&list->rules)) return nullptr;
  return DsListEntry<TDSRule, &TDSRule::link>(list->rules.next);
}

// Inserts a link before the first entry of lower priority (after all of the
// same priority).
void rulesInsertByPriority(DsList* head, DsList* link, uint32_t priority, uint32_t (*priorityOf)(DsList*)) {
  // Starting at the head means that without a lower entry the link goes to the tail. Inserting
  // priority 5 into 9, 5, 5, 1 puts it between the second 5 and the 1, so equal rules keep their
  // order of arrival.
  DsList* pos = head;
  for (DsList* l = head->next; l != head; l = l->next) {
    if (priorityOf(l) < priority) {
      pos = l;
      break;
    }
  }
  DsListInsertBefore(pos, link);
}

uint32_t rulesRulePriority(DsList* l) {
  return DsListEntry<TDSRule, &TDSRule::link>(l)->priority;
}

// The first rule of an entry gives the entry its source copy (the bucket key
// of an entry in a hash stays as it was linked).
void rulesListTakeSrc(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src) {
  TDSFwList* list = &item->list;
  // Callers must run this before they raise the count. A later rule leaves the source alone, until
  // rulesEntryEmptied or dsFwListRemoveAll has cleared list->src.
  if (list->count != 0 || list->src) return;
  if (src) {
    // Saved first because rulesCopyEp replaces the whole endpoint, key fields included; a changed
    // key would no longer fit the bucket the entry is linked in.
    const sockaddr_storage keyAddr = item->src.addr;
    const uint64_t keyId = item->src.id;
    rulesCopyEp(inst, src, &item->src);
    if (item->inHash) {
      item->src.addr = keyAddr;
      item->src.id = keyId;
    }
  }
  list->src = &item->src;
  list->instIdx = inst->m_Id;
}

// Same source for decrypt containers: the same id, or the same address when
// the id is 0.
bool rulesSameCipherSrc(const TDSNetAddr* a, const TDSNetAddr* b) {
  // With an id only the id counts: two endpoints with id 7 are the same even at different
  // addresses, while id 0 against id 7 differs whatever the addresses are.
  if (a->id != 0) return a->id == b->id;
  return b->id == 0 && dsAddrEqual(&a->addr, &b->addr);
}

// Keeps plain and decrypt sources apart: a decrypt source is refused while plain sources are
// counted, a plain one while the decrypt flag is set, and a second decrypt source unless it is the
// one already there. The source counts do not include the decrypt container, so further rules of
// the same decrypt source still pass.
bool rulesCanCipher(const TDSRcvGrp* grp, const TDSNetAddr* src, uint64_t ruleType) {
  const bool decrypt = dsEpIsDecryptSrc(src);
  if (ruleType & kRuleRtcp) {
    if (decrypt) {
      if (grp->nRtcpSrcCnt != 0) {
        dsLog(DS_LOG_ALWAYS, "[canCipher] return false, cannot add rtcp cipher src to rcv grp nRtcpSrcCnt[%d]!\n",
              grp->nRtcpSrcCnt);
        return false;
      }
      // The flag and the container belong together: rulesAddDecrypt sets the flag once a rule is
      // in the container, and dsFreeDecryptContainer clears both.
      if (grp->pGrpCipherRtcpSrc) {
        if (!grp->rtcpDecrypt) {
          dsLog(DS_LOG_ALWAYS, "[canCipher] rtcp return false ????? !");
          return false;
        }
        // The container's source is the copy rulesListTakeSrc made from its first rule, so later
        // rules are compared with that one.
        const TDSNetAddr& have = grp->rtcpDecrypt->src;
        if (!rulesSameCipherSrc(src, &have)) {
          char a[128];
          const char* t = dsAddrToStr(&have.addr, a, sizeof(a));
          dsLog(DS_LOG_ALWAYS,
                "[canCipher] return false, cannot add rtcp cipher src to rcv grp pGrpCipherRtcpSrc src id[%d] ip[%s]!\n",
                static_cast<int>(have.id), t ? t : "");
          return false;
        }
      }
    } else if (grp->pGrpCipherRtcpSrc) {
      dsLog(DS_LOG_ALWAYS, "[canCipher] rtcp return false the rcv grp is need Decrypt Src,  Cannot support multiplex!");
      return false;
    }
    return true;
  }
  if (ruleType & kRuleRtp) {
    if (decrypt) {
      if (grp->nRtpSrcCnt != 0) {
        dsLog(DS_LOG_ALWAYS, "[canCipher] return false, cannot add rtp cipher src to rcv grp nRtpSrcCnt[%d]!\n",
              grp->nRtpSrcCnt);
        return false;
      }
      if (grp->pGrpCipherRtpSrc) {
        if (!grp->rtpDecrypt) {
          dsLog(DS_LOG_ALWAYS, "[canCipher] rtp return false ?????  !");
          return false;
        }
        const TDSNetAddr& have = grp->rtpDecrypt->src;
        if (!rulesSameCipherSrc(src, &have)) {
          uint32_t ip = 0;
          if (have.addr.ss_family == AF_INET)
            ip = reinterpret_cast<const sockaddr_in*>(&have.addr)->sin_addr.s_addr;
          dsLog(DS_LOG_ALWAYS,
                "[canCipher] return false, cannot add rtp cipher src to rcv grp pGrpCipherRtpSrc src id[%d] ip[%x@%x]!\n",
                static_cast<int>(have.id), ntohl(ip), ntohs(dsAddrPort(&have.addr)));
          return false;
        }
      }
    } else if (grp->pGrpCipherRtpSrc) {
      dsLog(DS_LOG_ALWAYS, "[canCipher] rtp return false the rcv grp is need Decrypt Src,  Cannot support multiplex!");
      return false;
    }
  }
  return true;
}

// Any other address family gives -1, which dsChooseSendSock reports as a failure.
int32_t rulesRawSock(const CSockSwitch* inst, int family) {
  if (family == AF_INET6) return inst->rawSock6;
  if (family == AF_INET) return inst->rawSock4;
  return -1;
}

}  // namespace

bool dsCanAddRule(const TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                  uint64_t ruleType) {
  // mod and dst are dereferenced below and must not be null; rulesAddRtp hands in a local Mod that
  // is empty when the command gave none.
  if (!dsIsCipherPolicyKnown(src) || !dsIsCipherPolicyKnown(mod) || !dsIsCipherPolicyKnown(dst)) {
    dsLog(DS_LOG_ALWAYS, "[canAddRule] canCipher return false!\n");
    return false;
  }
  // An unknown destination needs Mod's address, because Mod is then what the send socket and the
  // hole item are derived from.
  if (!dsEpDstKnown(dst) && !dsAddrIsSpecific(&mod->addr)) {
    dsLog(DS_LOG_ALWAYS, "[canAddRule] dst is unknown and not set mod addr!\n");
    return false;
  }
  // A payload-hole destination is refused if Mod is the group's own address, and in a mux group
  // whatever Mod is.
  if (dst->flags & DS_EP_PAYLOAD_HOLE) {
    if (rulesGiven(mod) && dsGrpAddrMatch(&grp->sock.addr, &mod->addr)) {
      dsLog(DS_LOG_ALWAYS, "[canAddRule] dst is payload hole and mod addr is recv grp addr !\n");
      return false;
    }
    if (grp->bMux) {
      dsLog(DS_LOG_ERR, "[canAddRule] GrpType[0x%x] isEpPayloadHole return false!\n", grp->bMux);
      return false;
    }
  }
  return rulesCanCipher(grp, src, ruleType);
}

// SIP-mode callers also know a destination only with an address and port.
int32_t dsChooseSendSock(const CSockSwitch* inst, const TDSRcvGrp* grp, bool dstKnown, const sockaddr_storage* dstAddr,
                         const sockaddr_storage* modAddr, bool sipMode, const char* text, uint8_t* raw) {
  // A Mod with address and port selects a raw socket, otherwise the group's own socket serves the
  // destination. For a known IPv4 destination, an empty Mod gives the group socket with raw 0, and
  // a full Mod gives rawSock4 with raw 1. The value in raw counts only when the result is not -1.
  int32_t sock = -1;
  *raw = 0;
  if (dstKnown) {
    if (dsAddrHasPort(modAddr)) {
      // In SIP mode whatever is not IPv6 goes to the IPv4 raw socket; in the other mode a family
      // that is neither IPv4 nor IPv6 is refused.
      if (sipMode) {
        sock = dstAddr->ss_family == AF_INET6 ? inst->rawSock6 : inst->rawSock4;
      } else if (dstAddr->ss_family == AF_INET6 || dstAddr->ss_family == AF_INET) {
        sock = rulesRawSock(inst, dstAddr->ss_family);
      } else {
        dsLog(DS_LOG_ERR, "%s", text);
        return -1;
      }
      *raw = 1;
    } else {
      sock = dsGrpSockGet(&grp->sock, dstAddr);
    }
  } else {
    if (!dsAddrHasPort(modAddr)) {
      dsLog(DS_LOG_ERR, "%s", text);
      return -1;
    }
    // There is no destination family to go by here, so Mod's decides.
    sock = rulesRawSock(inst, modAddr->ss_family);
    *raw = 1;
  }
  if (sock < 0) {
    dsLog(DS_LOG_ERR, "%s", text);
    return -1;
  }
  return sock;
}

namespace {

TDSRule* rulesTakeRule(CSockSwitch* inst) {
  TDSRule* r = inst->rulePool.Take();
  if (!r) return nullptr;
  // The reset gives the record self-linked lists and socket -1, which the unlink and release code
  // relies on.
  dsRuleSlotReset(r);
  return r;
}

void rulesGiveRule(CSockSwitch* inst, TDSRule* r) {
  // The reset drops endpoint pointers without freeing them, so a rule that has been filled in must
  // go through rulesReleaseParts first.
  dsRuleSlotReset(r);
  inst->rulePool.Give(r);
}

// Hole items: a rule whose destination has no address with port (and is not
// a dump destination) learns it from hole packets arriving at a group.
void rulesAddHoleItem(CSockSwitch* inst, TDSRcvGrp* grp, TDSRule* rule) {
  // Reads the rule's type, Mod and raw destination, so these must be filled in before the call.
  if (dsAddrHasPort(&rule->dstRaw.addr) || (rule->dstRaw.flags & DS_EP_DUMP)) return;
  TDSHoleItem* item = &rule->hole;
  TDSRcvGrp* holeGrp;
  // Hole packets are expected where the rule sends from: at Mod's port and the group bound there
  // if Mod has an address, otherwise at this group. The other group may not exist; the item is
  // then hashed by port alone and no group's hole mode changes.
  if (dsAddrIsSpecific(&rule->mod.addr)) {
    item->port = dsAddrPort(&rule->mod.addr);
    holeGrp = dsGrpAddrMatch(&grp->sock.addr, &rule->mod.addr) ? grp : GetRcvGrp(&rule->mod.addr, inst);
  } else {
    item->port = dsAddrPort(&grp->sock.addr);
    holeGrp = grp;
  }
  item->grp = holeGrp;
  item->rule = rule;
  const bool rtp = (rule->ruleType & kRuleRtp) != 0;
  if (!dsHoleAdd(inst, rtp, item)) {
    // rulesDelHoleItem goes by inHash, so a failed insertion only has to drop the group pointer.
    item->grp = nullptr;
    return;
  }
  if (!holeGrp) return;
  const uint32_t f = rule->dstRaw.flags;
  // Bit 0 marks an active hole rule, and the destination's flags add 2 for payload holes and 8 for
  // DS_EP_BIT9. A payload-hole destination without DS_EP_BIT9 gives 3.
  const uint32_t mode = 1u | ((f & DS_EP_PAYLOAD_HOLE) ? 2u : 0u) | ((f & DS_EP_BIT9) ? 8u : 0u);
  if (rtp) {
    // Mode and rule pointer are replaced together, so the group refers to the rule added last.
    holeGrp->rtpHoleMode = mode;
    holeGrp->rtpHoleRule = rule;
  } else {
    holeGrp->rtcpHoleMode = mode;
    holeGrp->rtcpHoleRule = rule;
  }
}

void rulesDelHoleItem(CSockSwitch* inst, TDSRule* rule) {
  TDSHoleItem* item = &rule->hole;
  // Rules with a known address and dump destinations never entered the hash and have nothing to
  // undo. Must run before the raw destination is freed, as its flags are read again below.
  if (!item->inHash) return;
  const bool rtp = (rule->ruleType & kRuleRtp) != 0;
  dsHoleRemove(inst, rtp, item);
  TDSRcvGrp* g = item->grp;
  if (g) {
    const uint32_t f = rule->dstRaw.flags;
    const uint32_t bits = ((f & DS_EP_PAYLOAD_HOLE) ? 2u : 0u) | ((f & DS_EP_BIT9) ? 8u : 0u);
    if (rtp) {
      g->rtpHoleMode &= ~bits;
      // Cleared only while it still names this rule, since a rule added later may have taken the
      // pointer over.
      if (g->rtpHoleRule == rule) g->rtpHoleRule = nullptr;
    } else {
      g->rtcpHoleMode &= ~bits;
      if (g->rtcpHoleRule == rule) g->rtcpHoleRule = nullptr;
    }
  }
  item->grp = nullptr;
}

// The record carries what sending needs to know about the destination. The rule that takes it owns
// it and gives it back in rulesReleaseParts; a bind source only borrows its partner's.
TDSBindRtpDstInfo* rulesTakeDstInfo(CSockSwitch* inst, const TDSNetAddr* dst, uint64_t ruleType) {
  TDSBindRtpDstInfo* di = inst->dstInfoPool.Take();
  if (!di) return nullptr;
  DsListInit(&di->freeLink);
  di->bAddrValid = dsAddrIsSpecific(&dst->addr) ? 1 : 0;
  // The flag is stored inverted: a destination that filters FEC packets gets 0.
  di->bAcceptFec = (dst->flags & DS_EP_FILTER_FEC) ? 0 : 1;
  di->ruleType = ruleType;
  return di;
}

}  // namespace

// For entries embedded in a group or mux item, which are cleared in place and not pooled. Clearing
// list.src lets the next first rule bring its own source; an entry that still has rules is left
// untouched.
void rulesEntryEmptied(CSockSwitch* inst, TDSSrcItem* item) {
  if (item->list.count || !DsListEmpty(&item->list.rules)) return;
  if (item->list.src) {
    rulesFreeEp(inst, &item->src);
    item->list.src = nullptr;
  }
  std::memset(&item->list.stat, 0, sizeof(item->list.stat));
}

namespace {

// Takes the rule out of its list and releases it.
void rulesDropRule(CSockSwitch* inst, TDSFwList* list, TDSRule* r) {
  // Unlinking comes first: the release resets the rule's link, which would leave its neighbours
  // pointing at a record that is back in the pool.
  dsFwListUnlink(list, r);
  dsReleaseRule(inst, r);
}

// Removes the first matching rule from a list; the removed rule's type comes
// back for the passthrough counts.
int rulesListRemove(CSockSwitch* inst, TDSFwList* list, const TDSNetAddr* mod, const TDSNetAddr* dst,
                    uint64_t* removedType) {
  TDSRule* r = dsFwListMatch(list, mod, dst);
  if (!r) return 0;
  // A bound rule shares its destination record with a partner, so a plain remove command refuses
  // it.
  if (r->bindStatus != DS_BIND_NONE) {
    dsLog(DS_LOG_DBG, "remove bind rule bindStatus[%d] not support.\n", r->bindStatus);
    return 0;
  }
  // Read before the drop, because the release resets the record and its type with it.
  if (removedType) *removedType = r->ruleType;
  rulesDropRule(inst, list, r);
  return 1;
}

DsHashTable* rulesSrcHash(TDSRcvGrp* grp, bool rtp, bool byId) {
  if (rtp) return byId ? &grp->rtpById : &grp->rtpByAddr;
  return byId ? &grp->rtcpById : &grp->rtcpByAddr;
}

}  // namespace

// Finds the entry of a source or makes one holding just id, address and interface; the attributes
// follow in rulesListTakeSrc with the first rule. A new entry is already linked while still empty,
// so a caller whose rule insertion fails has to give it back.
TDSSrcItem* rulesHashEntry(CSockSwitch* inst, TDSRcvGrp* grp, DsHashTable* t, const TDSNetAddr* src, bool byId,
                           bool create, bool* made) {
  *made = false;
  TDSSrcItem* item = byId ? dsFindSrcById(t, src->id) : dsFindSrcByAddr(t, &src->addr);
  if (item || !create) return item;
  item = inst->srcItemPool.Take();
  if (!item) return nullptr;
  dsSrcItemInit(item, grp);
  item->src.id = src->id;
  item->src.addr = src->addr;
  item->src.ifindex = src->ifindex;
  dsSrcHashAdd(t, item, byId);
  *made = true;
  return item;
}

void rulesHashEntryGive(CSockSwitch* inst, DsHashTable* t, TDSSrcItem* item, bool byId) {
  // Unlinked while its key is still intact; the destroy step then frees the source together with
  // the rules.
  dsSrcHashRemove(t, item, byId);
  dsSrcItemDestroy(inst, item);
  inst->srcItemPool.Give(item);
}

TDSSrcItem* rulesDecryptContainer(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, bool rtp) {
  // A reference to the group's own pointer, so a new container is attached to the group at once.
  TDSSrcItem*& c = rtp ? grp->rtpDecrypt : grp->rtcpDecrypt;
  if (!c) {
    c = inst->srcItemPool.Take();
    if (!c) return nullptr;
    dsSrcItemInit(c, grp);
    // One cipher processor serves all rules of the container, which works because rulesCanCipher
    // lets only one decrypt source in.
    c->cipher = dsCreateCipherProc(src, static_cast<int32_t>(grp->id), rtp ? 1u : 0u);
  }
  return c;
}

namespace {

// --- Adding.

int rulesAddKnownHalf(CSockSwitch* inst, TDSRcvGrp* grp, bool rtp, const TDSNetAddr* src, const TDSNetAddr* mod,
                      const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sock, uint8_t raw) {
  // The other kind's bit is removed, so a rule given for RTP and RTCP becomes two independent
  // rules, each in its own container and naming one kind.
  const uint64_t half = rtp ? (ruleType & ~kRuleRtcp) : (ruleType & ~kRuleRtp);
  TDSSrcItem* item;
  DsHashTable* t = nullptr;
  bool byId = false;
  bool made = false;
  // The id wins over the address when a source has both. rulesDelKnown must choose the same way,
  // or it would look in the wrong table.
  if (dsEpById(src) || dsEpByAddr(src)) {
    byId = dsEpById(src);
    t = rulesSrcHash(grp, rtp, byId);
    if (!dsHashCreate(t, kDsHashBuckets)) {
      dsLog(DS_LOG_ERR, "%s", rtp ? (byId ? "[AddRtp] alloc rtp send hash failed\n" : "[AddRtp] alloc rtp ip send hash failed\n")
                                  : (byId ? "[AddRtp] alloc rtcp send hash failed\n"
                                          : "[AddRtp] alloc rtcp ip send hash failed\n"));
      return 0;
    }
    item = rulesHashEntry(inst, grp, t, src, byId, true, &made);
    if (!item) {
      dsLog(DS_LOG_ERR, "alloc rtp src rule failed\n");
      return 0;
    }
  } else {
    // A source with neither id nor address goes to the group's any-source entry, which is part of
    // the group and never pooled.
    item = rtp ? &grp->rtpAny : &grp->rtcpAny;
  }
  TDSRule* r = dsFwListInsert(inst, item, src, mod, dst, priority, half, sock, raw);
  if (!r) {
    dsLog(DS_LOG_ERR, "%s", rtp ? "[Addrtp] insert rtp rule failed\n" : "[Addrtp] insert rtcp rule failed\n");
    // t is set only for a hashed entry. One without rules was made for this rule and goes back; an
    // entry with older rules stays.
    if (t && item->list.count == 0) rulesHashEntryGive(inst, t, item, byId);
    return 0;
  }
  // Counted only after the insertion succeeded; the delete functions take the count back from the
  // type stored in the rule.
  if (ruleType & DS_RULE_PASSTHROUGH_HOLEPKG) {
    if (rtp)
      ++grp->rtpPassthrough;
    else
      ++grp->rtcpPassthrough;
  }
  return 1;
}

int rulesAddMuxSide(CSockSwitch* inst, TDSRcvGrp* grp, bool rtp, const TDSNetAddr* src, const TDSNetAddr* mod,
                    const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sock, uint8_t raw) {
  TDSMuxItem*& mux = rtp ? grp->rtpMux : grp->rtcpMux;
  if (!mux) {
    mux = inst->muxPool.Take();
    if (!mux) return 0;
    // Both sides are set up even if only one gets a rule, because the lists need valid heads when
    // they are searched or freed.
    dsSrcItemInit(&mux->down, grp);
    dsSrcItemInit(&mux->up, grp);
  }
  const bool up = (ruleType & DS_RULE_UP) != 0;
  TDSSrcItem* side = up ? &mux->up : &mux->down;
  // The up side takes any number of rules. The down side takes a second one only if both it and
  // the first are broadcast rules with the same source: after a broadcast rule from source A,
  // another from A passes and one from B is refused. Checking the first rule is enough, since each
  // later one had to pass this test.
  if (!up && side->list.count) {
    TDSRule* first = rulesFirst(&side->list);
    if (!(ruleType & DS_RULE_BROADCAST)) {
      dsLog(DS_LOG_DBG, "downRule is set not DS_RULE_BROADCAST! add rule failed! ruleType[0x%llu]\n",
            static_cast<unsigned long long>(ruleType));
      return 0;
    }
    if (!first || !(first->ruleType & DS_RULE_BROADCAST)) {
      dsLog(DS_LOG_DBG, "downRule count is err! add rule failed! ruleType[%llu]\n",
            static_cast<unsigned long long>(ruleType));
      return 0;
    }
    if (!dsEpEqual(&first->src, src)) {
      dsLog(DS_LOG_DBG, "downRule src not match! add rule failed! ruleType[%0xllx]\n",
            static_cast<unsigned>(ruleType));
      return 0;
    }
  }
  TDSRule* r = dsFwListInsert(inst, side, src, mod, dst, priority, ruleType, sock, raw);
  if (!r) return 0;
  if (!up && (ruleType & DS_RULE_PASSTHROUGH_HOLEPKG)) ++mux->downPassthrough;
  dsCipherProc*& cipher = up ? mux->upCipher : mux->downCipher;
  // One processor per side, made by its first decrypt source and reused by later rules of that
  // side.
  if (dsEpIsDecryptSrc(src) && !cipher) {
    cipher = dsCreateCipherProc(src, static_cast<int32_t>(grp->id), rtp ? 1u : 0u);
    if (!cipher) {
      // Without a cipher the rule cannot stay: the count, the rule and, if the side is now empty,
      // its source copy are undone.
      if (!up && (ruleType & DS_RULE_PASSTHROUGH_HOLEPKG) && mux->downPassthrough) --mux->downPassthrough;
      rulesDropRule(inst, &side->list, r);
      rulesEntryEmptied(inst, side);
      return 0;
    }
  }
  return 1;
}

// RTP and RTCP have separate mux items, and each stored rule keeps only the bit of its own item,
// along with its direction.
int rulesAddMux(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod, const TDSNetAddr* dst,
                uint32_t priority, uint64_t ruleType, int32_t sock, uint8_t raw) {
  int res = 0;
  if (ruleType & kRuleRtp)
    res = rulesAddMuxSide(inst, grp, true, src, mod, dst, priority, ruleType & ~kRuleRtcp, sock, raw);
  if (ruleType & kRuleRtcp)
    res = rulesAddMuxSide(inst, grp, false, src, mod, dst, priority, ruleType & ~kRuleRtp, sock, raw);
  return res;
}

int rulesAddDecrypt(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod,
                    const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sock, uint8_t raw) {
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? kRuleRtp : kRuleRtcp))) continue;
    TDSSrcItem* c = rulesDecryptContainer(inst, grp, src, rtp);
    if (!c) return 0;
    const uint64_t half = rtp ? (ruleType & ~kRuleRtcp) : (ruleType & ~kRuleRtp);
    if (!dsFwListInsert(inst, c, src, mod, dst, priority, half, sock, raw)) {
      dsLog(DS_LOG_ERR, "%s", rtp ? "[Addrtp] insert SrcDecrypt rtp rule failed\n"
                                  : "[Addrtp] insert SrcDecrypt rtcp rule failed\n");
      // Frees the container only if it has no rules, which also clears the group's decrypt flag;
      // with earlier rules in it, container and cipher stay.
      if (c->list.count == 0) dsFreeDecryptContainer(inst, grp, rtp);
      return 0;
    }
    if (rtp) {
      // Set only now that a rule is in place, as rulesCanCipher treats the flag as proof of a
      // filled container.
      grp->pGrpCipherRtpSrc = 1;
      if (ruleType & DS_RULE_PASSTHROUGH_HOLEPKG) ++grp->rtpPassthrough;
    } else {
      grp->pGrpCipherRtcpSrc = 1;
      if (ruleType & DS_RULE_PASSTHROUGH_HOLEPKG) ++grp->rtcpPassthrough;
    }
  }
  return 1;
}

// The group has one embedded slot per kind for a rule without a known destination, so a second
// such rule is refused until the first is released. The slot rule belongs to no list and no pool.
int rulesAddDstUnknown(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod,
                       const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sock, uint8_t raw) {
  if ((ruleType & kRuleRtp) && grp->bRtpDstUnknow) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRule] add rule failed, has one rtp dst unknow rule!\n");
    return 0;
  }
  if ((ruleType & kRuleRtcp) && grp->bRtcpDstUnknow) {
    dsLog(DS_LOG_ERR, "[AddRtp] add rule failed, has one rtcp dst unknow rule!\n");
    return 0;
  }
  const bool rtp = (ruleType & kRuleRtp) != 0;
  TDSRule* r = rtp ? &grp->rtpDstUnknown : &grp->rtcpDstUnknown;
  // Taken before the slot is touched, so an exhausted pool leaves the slot and its flag as they
  // were.
  TDSBindRtpDstInfo* di = rulesTakeDstInfo(inst, dst, ruleType);
  if (!di) return 0;
  dsRuleSlotReset(r);
  r->priority = priority;
  r->ruleType = ruleType;
  rulesCopyEp(inst, src, &r->src);
  if (rulesGiven(mod)) rulesCopyEp(inst, mod, &r->mod);
  rulesCopyEp(inst, dst, &r->dstRaw);
  // The slot rule sends through its own copy; no send hub item is made here, unlike in
  // dsFwListInsert.
  r->dst = &r->dstRaw;
  r->dstInfo = di;
  if (rtp) {
    AddAudioMuteItem(inst, r, grp);
    grp->bRtpDstUnknow = 1;
  } else {
    grp->bRtcpDstUnknow = 1;
  }
  // Comes after type, Mod and destination are set, as the hole item is built from them.
  rulesAddHoleItem(inst, grp, r);
  r->sendSock = sock;
  r->bRawSend = raw;
  std::memset(&di->stat, 0, sizeof(di->stat));
  std::memset(rtp ? &grp->rtpDstUnknownStat : &grp->rtcpDstUnknownStat, 0, sizeof(TDSStatRec));
  return 1;
}

// --- Removing.

// A decrypt container left empty goes back with its cipher processor.
int rulesDelDecrypt(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* mod, const TDSNetAddr* dst,
                    uint64_t ruleType) {
  int res = 0;
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? kRuleRtp : kRuleRtcp))) continue;
    TDSSrcItem* c = rtp ? grp->rtpDecrypt : grp->rtcpDecrypt;
    if (!c) {
      res = 0;
      continue;
    }
    uint64_t removed = 0;
    res = rulesListRemove(inst, &c->list, mod, dst, &removed);
    if (res && (removed & DS_RULE_PASSTHROUGH_HOLEPKG)) {
      // The guard keeps the unsigned counter from wrapping below 0.
      uint32_t& n = rtp ? grp->rtpPassthrough : grp->rtcpPassthrough;
      if (n) --n;
    }
    // With the last rule gone, the container, its cipher and the decrypt flag all go, and the
    // group accepts plain sources of this kind again.
    if (c->list.count == 0) dsFreeDecryptContainer(inst, grp, rtp);
  }
  return res;
}

int rulesDelMux(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* mod, const TDSNetAddr* dst, uint64_t ruleType) {
  int res = 0;
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? kRuleRtp : kRuleRtcp))) continue;
    TDSMuxItem* mux = rtp ? grp->rtpMux : grp->rtcpMux;
    if (!mux) {
      res = 0;
      continue;
    }
    // The direction in the command picks the side that is searched, so a rule has to be deleted
    // with the direction it was added with.
    const bool up = (ruleType & DS_RULE_UP) != 0;
    TDSSrcItem* side = up ? &mux->up : &mux->down;
    uint64_t removed = 0;
    res = rulesListRemove(inst, &side->list, mod, dst, &removed);
    if (res && !up && (removed & DS_RULE_PASSTHROUGH_HOLEPKG) && mux->downPassthrough) --mux->downPassthrough;
    // Does nothing while the side has rules. The mux item itself stays with the group and is freed
    // by dsFreeMuxItem.
    rulesEntryEmptied(inst, side);
  }
  return res;
}

int rulesDelKnown(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, const TDSNetAddr* mod,
                  const TDSNetAddr* dst, uint64_t ruleType) {
  int res = 0;
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? kRuleRtp : kRuleRtcp))) continue;
    TDSSrcItem* item;
    DsHashTable* t = nullptr;
    bool byId = false;
    if (dsEpById(src) || dsEpByAddr(src)) {
      byId = dsEpById(src);
      t = rulesSrcHash(grp, rtp, byId);
      bool made;
      // Looks up only; a delete never creates an entry.
      item = rulesHashEntry(inst, grp, t, src, byId, false, &made);
    } else {
      item = rtp ? &grp->rtpAny : &grp->rtcpAny;
    }
    if (!item) {
      res = 0;
      continue;
    }
    uint64_t removed = 0;
    res = rulesListRemove(inst, &item->list, mod, dst, &removed);
    if (res && (removed & DS_RULE_PASSTHROUGH_HOLEPKG)) {
      uint32_t& n = rtp ? grp->rtpPassthrough : grp->rtcpPassthrough;
      if (n) --n;
    }
    // An empty hashed entry leaves its table and returns to the pool, whereas the any-source entry
    // is part of the group and is only cleared.
    if (item->list.count == 0) {
      if (t)
        rulesHashEntryGive(inst, t, item, byId);
      else
        rulesEntryEmptied(inst, item);
    }
  }
  return res;
}

// Only the source is compared, since each kind has a single slot. The function recomputes the
// source counts itself, because rulesDelRtp returns its result directly and skips the common
// recount.
int rulesDelDstUnknown(CSockSwitch* inst, TDSRcvGrp* grp, const TDSNetAddr* src, uint64_t ruleType) {
  dsLog(DS_LOG_DBG, " bDstUnknow ruleType[%0xllx] bRtpDstUnknow[%d] bRtcpDstUnknow[%d]\n",
        static_cast<unsigned>(ruleType), grp->bRtpDstUnknow, grp->bRtcpDstUnknow);
  if ((ruleType & kRuleRtp) && grp->bRtpDstUnknow) {
    TDSRule* r = &grp->rtpDstUnknown;
    if (r->bindStatus != DS_BIND_NONE) {
      dsLog(DS_LOG_DBG, "remove bind rtp rule bindStatus[%d] not support.\n", r->bindStatus);
      return 0;
    }
    if (dsEpEqual(&r->src, src)) {
      // Release first, then recount: the slot flag cleared by the release is one of the inputs of
      // the count.
      dsReleaseSlotRule(inst, grp, true);
      dsRecomputeSrcCounts(grp, ruleType);
      return 1;
    }
  }
  if ((ruleType & kRuleRtcp) && grp->bRtcpDstUnknow) {
    TDSRule* r = &grp->rtcpDstUnknown;
    if (r->bindStatus != DS_BIND_NONE) {
      dsLog(DS_LOG_DBG, "remove bind rtcp rule bindStatus[%d] not support.\n", r->bindStatus);
      return 0;
    }
    if (dsEpEqual(&r->src, src)) {
      dsReleaseSlotRule(inst, grp, false);
      dsRecomputeSrcCounts(grp, ruleType);
      return 1;
    }
  }
  dsLog(DS_LOG_DBG, " bDstUnknow return FALSE ruleType[%0xllx] bRtpDstUnknow[%d] bRtcpDstUnknow[%d]\n",
        static_cast<unsigned>(ruleType), grp->bRtpDstUnknow, grp->bRtcpDstUnknow);
  return 0;
}

TDSRcvGrp* rulesRtpGrp(CSockSwitch* inst, uint32_t id) {
  return dsFindGrpMode(inst, id, DS_MODE_RTP);
}

uint32_t rulesDelRtp(CSockSwitch* inst, uint32_t id, const TDSNetAddr* src, const TDSNetAddr* modIn,
                     const TDSNetAddr* dst, uint64_t ruleType) {
  TDSRcvGrp* grp = rulesRtpGrp(inst, id);
  if (!grp) {
    dsLog(DS_LOG_DBG, "Get RtpId.%llu Rcv grp fail or switch mode is wrong.", static_cast<unsigned long long>(id));
    return 0;
  }
  TDSNetAddr mod;
  rulesNoneEp(&mod);
  if (modIn) mod = *modIn;
  // A Mod naming the group's own address means no Mod. rulesAddRtp stores it that way too, so the
  // comparison with stored rules fits.
  if (dsAddrEqual(&mod.addr, &grp->sock.addr)) rulesNoneEp(&mod);
  if (!(ruleType & (kRuleRtp | kRuleRtcp))) {
    dsLog(DS_LOG_ERR, "[AddRtp] rtp/rtcp ambiguity\xA3\xAC" "create failed!\n");
    return 0;
  }
  if (grp->bMux && !(ruleType & kRuleDir)) {
    dsLog(DS_LOG_ERR, "[AddRtp] rule direction error\xA3\xAC" "add rule failed!\n");
    return 0;
  }
  if (!grp->bMux && (ruleType & kRuleDir)) {
    dsLog(DS_LOG_ERR, "[AddRtp] rcv grp type error\xA3\xAC" "create failed!\n");
    return 0;
  }
  int res;
  // The mux test comes first because a mux group keeps decrypt sources inside its two sides and
  // has no decrypt container.
  if (grp->bMux)
    res = rulesDelMux(inst, grp, &mod, dst, ruleType);
  else if (dsEpIsDecryptSrc(src))
    res = rulesDelDecrypt(inst, grp, &mod, dst, ruleType);
  else if (dsEpDstKnown(dst))
    res = rulesDelKnown(inst, grp, src, &mod, dst, ruleType);
  else
    return static_cast<uint32_t>(rulesDelDstUnknown(inst, grp, src, ruleType));
  dsRecomputeSrcCounts(grp, ruleType);
  return res ? 1 : 0;
}

uint32_t rulesAddRtp(CSockSwitch* inst, uint32_t id, const TDSNetAddr* src, const TDSNetAddr* modIn,
                     const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType) {
  TDSRcvGrp* grp = rulesRtpGrp(inst, id);
  if (!grp) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRule] get rtp rcv group failed, creat first!\n");
    return 0;
  }
  if (!(ruleType & (kRuleRtp | kRuleRtcp))) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRule] rtp/rtcp ambiguity,create failed!\n");
    return 0;
  }
  if (grp->bMux && !(ruleType & kRuleDir)) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRule] rule direction error,add rule failed!\n");
    return 0;
  }
  if (!grp->bMux && (ruleType & kRuleDir)) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRule] rcv grp type error, create failed!\n");
    return 0;
  }
  TDSNetAddr mod;
  rulesNoneEp(&mod);
  if (modIn) mod = *modIn;
  if (!dsCanAddRule(grp, src, &mod, dst, ruleType)) {
    dsLog(DS_LOG_ERR, "[AddRtpRtcpRule] cannot add the rule!\n");
    return 0;
  }
  // Known covers more than an address: dsEpDstKnown decides, and the same test in rulesDelRtp must
  // lead to the same container.
  const bool known = dsEpDstKnown(dst);
  uint8_t raw = 0;
  const int32_t sock = dsChooseSendSock(inst, grp, known, &dst->addr, &mod.addr, false,
                                        "[AddRtpRtcpRule] sendsock is invalid!\n", &raw);
  if (sock < 0) return 0;
  // Cleared only after dsChooseSendSock has seen it: a Mod equal to the group's address and port
  // still selects a raw socket but is stored as no Mod.
  if (dsAddrEqual(&mod.addr, &grp->sock.addr)) rulesNoneEp(&mod);
  // Mux and decrypt rules return without a recount, because dsRecomputeSrcCounts does not look at
  // their lists.
  if (grp->bMux) return static_cast<uint32_t>(rulesAddMux(inst, grp, src, &mod, dst, priority, ruleType, sock, raw));
  if (dsEpIsDecryptSrc(src))
    return static_cast<uint32_t>(rulesAddDecrypt(inst, grp, src, &mod, dst, priority, ruleType, sock, raw));
  int res = 1;
  if (known) {
    if ((ruleType & kRuleRtp) &&
        !rulesAddKnownHalf(inst, grp, true, src, &mod, dst, priority, ruleType, sock, raw))
      res = 0;
    // The RTCP half is tried only if the RTP half went in or was not asked for.
    if (res && (ruleType & kRuleRtcp) &&
        !rulesAddKnownHalf(inst, grp, false, src, &mod, dst, priority, ruleType, sock, raw))
      res = 0;
  } else {
    res = rulesAddDstUnknown(inst, grp, src, &mod, dst, priority, ruleType, sock, raw);
  }
  dsRecomputeSrcCounts(grp, ruleType);
  return res ? 1 : 0;
}

// --- SIP-mode rules.

bool rulesSipGiven(const TDSSipAddr* a) {
  // An address with no action, family, number or call id counts as not given, which rulesSipMatch
  // takes as a wildcard.
  return a && (a->action != 0 || a->addr.ss_family != 0 || a->e164[0] || a->callId[0]);
}

bool rulesSipEq(const TDSSipAddr* a, const TDSSipAddr* b) {
  // The compare lengths are the array sizes, so a string filling its array without a terminator is
  // never read past its end. The interface index takes no part.
  return a->action == b->action && strncmp(a->e164, b->e164, sizeof(a->e164)) == 0 &&
         strncmp(a->callId, b->callId, sizeof(a->callId)) == 0 && dsAddrEqual(&a->addr, &b->addr);
}

void rulesSipNone(TDSSipAddr* a) {
  std::memset(a, 0, sizeof(*a));
  a->ifindex = -1;
}

// Sources with these two actions get a hashed entry of their own; the rest share the group's
// sipAny list.
bool rulesSipKeyed(const TDSSipAddr* src) {
  return src->action == DS_SIP_BY_E164_CALLID || src->action == DS_SIP_BY_CONF_USER;
}

uint32_t rulesSipRulePriority(DsList* l) {
  return DsListEntry<TDSSipRule, &TDSSipRule::link>(l)->priority;
}

void rulesSipInsertByPriority(DsList* head, TDSSipRule* r) {
  rulesInsertByPriority(head, &r->link, r->priority, rulesSipRulePriority);
}

TDSSipRule* rulesSipNewRule(CSockSwitch* inst, TDSRcvGrp* grp, const TDSSipAddr* src, const TDSSipAddr* mod,
                            const TDSSipAddr* dst, uint32_t priority, int32_t sock, uint8_t raw) {
  TDSSipRule* r = inst->sipRulePool.Take();
  if (!r) {
    dsLog(DS_LOG_ERR, "alloc memory for sip rule failed!\n");
    dsLog(DS_LOG_ERR, "alloc sip rule failed\n");
    return nullptr;
  }
  DsListInit(&r->link);
  r->src = *src;
  r->mod = *mod;
  r->dstCopy = *dst;
  // The default target is the rule's own copy; a hub item, if one is made below, takes its place.
  r->dst = &r->dstCopy;
  r->priority = priority;
  r->instIdx = inst->m_Id;
  // A concrete address can be sent to at once. Otherwise the rule gets a hub item and its dst
  // points at that item's key, so both read the same endpoint.
  if (dsAddrIsSpecific(&dst->addr)) {
    r->bAddrValid = 1;
  } else if (dst->action == DS_SIP_BY_E164_CALLID || dst->action == DS_SIP_BY_CONF_USER ||
             dst->action == DS_SIP_BY_ADDR) {
    TDSSipHubItem* hub = inst->sipHubPool.Take();
    if (hub) {
      DsListInit(&hub->link);
      hub->key = *dst;
      hub->rule = r;
      // An address-mode item is keyed by the local address its packets
      // arrive at: Mod's, or the group's when Mod was cleared.
      hub->keyAddr = mod->addr.ss_family ? mod->addr : grp->sock.addr;
      if (dsSipHubInsert(inst, hub)) {
        r->hub = hub;
        r->dst = &hub->key;
      } else {
        // The rule is still returned, with its own copy as destination and no hub item to release
        // later.
        inst->sipHubPool.Give(hub);
      }
    }
  }
  r->sendSock = sock;
  r->bRawSend = raw;
  return r;
}

// Returns the first rule that fits the given fields. As the list is in priority order, leaving out
// both Mod and destination yields the rule with the highest priority.
TDSSipRule* rulesSipMatch(DsList* head, const TDSSipAddr* mod, const TDSSipAddr* dst) {
  for (DsList* l = head->next; l != head; l = l->next) {
    auto* r = DsListEntry<TDSSipRule, &TDSSipRule::link>(l);
    if (rulesSipGiven(mod) && !rulesSipEq(&r->mod, mod)) continue;
    if (rulesSipGiven(dst) && !rulesSipEq(&r->dstCopy, dst)) continue;
    return r;
  }
  return nullptr;
}

uint32_t rulesRemoveSip(CSockSwitch* inst, uint32_t id, const TDSSipAddr* src, const TDSSipAddr* modIn,
                        const TDSSipAddr* dst) {
  if (src->action == 0 && dsAddrIsSpecific(&src->addr)) {
    dsLog(DS_LOG_ERR, "RemoveSipRule::not support source address rule yet!\n");
    return 0;
  }
  TDSRcvGrp* grp = dsFindGrpMode(inst, id, DS_MODE_SIP);
  if (!grp) {
    dsLog(DS_LOG_DBG, "Get SipId.%llu Rcv grp fail or switch mode is wrong.", static_cast<unsigned long long>(id));
    return 0;
  }
  TDSSipAddr mod = *modIn;
  // Same treatment as in rulesAddSip, so a rule stored without Mod is found again.
  if (dsAddrEqual(&mod.addr, &grp->sock.addr)) rulesSipNone(&mod);
  TDSSipSrcItem* item = nullptr;
  DsList* head;
  if (rulesSipKeyed(src)) {
    item = dsFindSipSrc(grp, src);
    if (!item) return 0;
    head = &item->rules;
  } else {
    head = &grp->sipAny;
  }
  TDSSipRule* r = rulesSipMatch(head, &mod, dst);
  if (!r) return 0;
  // Unlinked before the release, which overwrites the whole record including its link.
  DsListDel(&r->link);
  dsReleaseSipRule(inst, r);
  if (item) {
    if (item->count) --item->count;
    // The entry leaves its hash before it returns to the pool; otherwise the table would still
    // point at a free record.
    if (item->count == 0) {
      dsSipSrcHashRemove(grp, item);
      inst->sipSrcPool.Give(item);
    }
  } else if (grp->sipAnyCount) {
    --grp->sipAnyCount;
  }
  return 1;
}

uint32_t rulesAddSip(CSockSwitch* inst, uint32_t id, const TDSSipAddr* src, const TDSSipAddr* modIn,
                     const TDSSipAddr* dst, uint32_t priority) {
  if (src->action == 0 && dsAddrIsSpecific(&src->addr)) {
    dsLog(DS_LOG_ERR, "AddSipRule::not support source address rule yet!\n");
    return 0;
  }
  TDSRcvGrp* grp = dsFindGrpMode(inst, id, DS_MODE_SIP);
  if (!grp) {
    dsLog(DS_LOG_ERR, "[AddSip] get sip rcv group failed, creat first!\n");
    return 0;
  }
  TDSSipAddr mod = *modIn;
  if (dsAddrEqual(&mod.addr, &grp->sock.addr)) rulesSipNone(&mod);
  uint8_t raw = 0;
  // Mod is already normalised at this point, unlike in rulesAddRtp: naming the group's own address
  // here leads to the group socket. A SIP destination counts as known only with address and port.
  const int32_t sock = dsChooseSendSock(inst, grp, dsAddrHasPort(&dst->addr), &dst->addr, &mod.addr, true,
                                        "[AddSip] sendsock is invalid!\n", &raw);
  if (sock < 0) return 0;
  TDSSipSrcItem* item = nullptr;
  bool made = false;
  if (rulesSipKeyed(src)) {
    // Both tables are prepared together, so the lookup and the insertion below can use the one
    // that fits the source's action.
    if (!dsHashCreate(&grp->sipByE164, kDsHashBuckets) || !dsHashCreate(&grp->sipByConf, kDsHashBuckets)) {
      dsLog(DS_LOG_ERR, "[AddSip] alloc rtsendhash failed\n");
      return 0;
    }
    item = dsFindSipSrc(grp, src);
    if (!item) {
      item = inst->sipSrcPool.Take();
      if (!item) {
        dsLog(DS_LOG_ERR, "alloc rtp src rule failed\n");
        return 0;
      }
      DsListInit(&item->link);
      DsListInit(&item->rules);
      item->src = *src;
      dsSipSrcHashAdd(grp, item);
      made = true;
    }
  }
  TDSSipRule* r = rulesSipNewRule(inst, grp, src, &mod, dst, priority, sock, raw);
  if (!r) {
    dsLog(DS_LOG_ERR, "[Addsip] insert sip rule failed\n");
    // Only an entry made by this call is taken back; one that was there before still holds other
    // rules.
    if (made) {
      dsSipSrcHashRemove(grp, item);
      inst->sipSrcPool.Give(item);
    }
    return 0;
  }
  if (item) {
    rulesSipInsertByPriority(&item->rules, r);
    ++item->count;
  } else {
    rulesSipInsertByPriority(&grp->sipAny, r);
    ++grp->sipAnyCount;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records.

void dsRuleSlotReset(TDSRule* r) {
  *r = TDSRule{};
  // The assignment above leaves the links without valid neighbours. Each must point at itself,
  // because the list checks and inserts follow the pointers.
  DsListInit(&r->link);
  DsListInit(&r->hole.link);
  DsListInit(&r->sendHash.link);
  rulesNoneEp(&r->src);
  rulesNoneEp(&r->mod);
  rulesNoneEp(&r->dstRaw);
  rulesNoneEp(&r->sendHash.dst);
  rulesNoneEp(&r->bindEp);
  rulesNoneEp(&r->bindDst);
  // 0 is a valid descriptor, so -1 has to mark the missing socket.
  r->sendSock = -1;
}

void dsSrcItemInit(TDSSrcItem* item, TDSRcvGrp* grp) {
  *item = TDSSrcItem{};
  DsListInit(&item->link);
  DsListInit(&item->list.rules);
  rulesNoneEp(&item->src);
  // -1 marks an entry set up without a group or with a group that has no instance.
  item->list.instIdx = grp && grp->inst ? grp->inst->m_Id : -1;
  item->grp = grp;
}

void dsSrcItemDestroy(CSockSwitch* inst, TDSSrcItem* item) {
  // Frees the contents but not the item, since mux sides are embedded in their mux item. The rules
  // go first, and the list cleanup also frees the source copy.
  dsFwListRemoveAll(inst, &item->list);
  delete item->cipher;
  item->cipher = nullptr;
}

// Takes the pointer by value, so the caller has to clear the group's own pointer to the mux item.
void dsFreeMuxItem(CSockSwitch* inst, TDSMuxItem* mux) {
  if (!mux) return;
  dsSrcItemDestroy(inst, &mux->down);
  dsSrcItemDestroy(inst, &mux->up);
  delete mux->downCipher;
  delete mux->upCipher;
  mux->downCipher = mux->upCipher = nullptr;
  inst->muxPool.Give(mux);
}

void dsFreeDecryptContainer(CSockSwitch* inst, TDSRcvGrp* grp, bool rtp) {
  TDSSrcItem*& c = rtp ? grp->rtpDecrypt : grp->rtcpDecrypt;
  // Without a container only the flag is cleared, so a second call does no harm to the pool.
  if (c) {
    dsSrcItemDestroy(inst, c);
    inst->srcItemPool.Give(c);
    c = nullptr;
  }
  if (rtp)
    grp->pGrpCipherRtpSrc = 0;
  else
    grp->pGrpCipherRtcpSrc = 0;
}

namespace {

// What a rule holds, given back; the record itself stays with the caller.
void rulesReleaseParts(CSockSwitch* inst, TDSRule* r) {
  // Its bind source (of a bound or, in a re-bind, paused rule) sends through
  // this rule's destination record: it goes first, before the record returns
  // to the pool.
  dsBindDstReleased(inst, r);
  DelAudioMuteItem(inst, r);
  if (r->bindStatus != DS_BIND_SRC) {
    // dst also points at sendHash.dst for a destination without id and address, which never
    // entered the hub, so inHub has to be tested as well.
    if (r->sendHash.inHub && r->dst == &r->sendHash.dst) dsHubRemove(inst, &r->sendHash);
    if (r->dstInfo) {
      // The record owns its cipher and the duplicate table dsDupFilter took on demand; both must
      // go before the record returns to the pool.
      delete r->dstInfo->cipher;
      r->dstInfo->cipher = nullptr;
      if (r->dstInfo->dup) inst->dupPool.Give(r->dstInfo->dup);
      inst->dstInfoPool.Give(r->dstInfo);
    }
    // Has to precede the endpoint frees below, as it reads the raw destination's flags.
    rulesDelHoleItem(inst, r);
  }
  // A bind source refers to its partner's destination record: that stays.
  rulesFreeEp(inst, &r->src);
  rulesFreeEp(inst, &r->mod);
  rulesFreeEp(inst, &r->dstRaw);
  rulesFreeEp(inst, &r->bindEp);
  rulesFreeEp(inst, &r->bindDst);
}

}  // namespace

void dsReleaseSlotRule(CSockSwitch* inst, TDSRcvGrp* grp, bool rtp) {
  TDSRule* r = rtp ? &grp->rtpDstUnknown : &grp->rtcpDstUnknown;
  uint8_t& in = rtp ? grp->bRtpDstUnknow : grp->bRtcpDstUnknow;
  // An unused slot is left alone, so callers need not check the flag first.
  if (!in) return;
  // Released like any rule, but the record stays in the group.
  rulesReleaseParts(inst, r);
  // The reset stands in for returning the record to a pool and readies the slot for the next rule.
  dsRuleSlotReset(r);
  in = 0;
  std::memset(rtp ? &grp->rtpDstUnknownStat : &grp->rtcpDstUnknownStat, 0, sizeof(TDSStatRec));
}

// The caller has to unlink the rule beforehand, as rulesDropRule does; this gives back its
// contents and then the record.
void dsReleaseRule(CSockSwitch* inst, TDSRule* r) {
  if (!r) return;
  rulesReleaseParts(inst, r);
  rulesGiveRule(inst, r);
}

void dsReleaseSipRule(CSockSwitch* inst, TDSSipRule* r) {
  if (r->hub) {
    // The hub item points back at the rule, so it is taken out of the hub before either record
    // returns to its pool.
    dsSipHubRemove(inst, r->hub);
    inst->sipHubPool.Give(r->hub);
    r->hub = nullptr;
  }
  *r = TDSSipRule{};
  inst->sipRulePool.Give(r);
}

void dsFreeSipRules(CSockSwitch* inst, TDSRcvGrp* grp) {
  dsHashDestroy(inst, &grp->sipByE164, DsSipFwDbDelSrcInHash);
  dsHashDestroy(inst, &grp->sipByConf, DsSipFwDbDelSrcInHash);
  if (grp->emSwitchmode == DS_MODE_SIP) {
    // Each round takes the current first rule, so no pointer into a released record is followed.
    while (!DsListEmpty(&grp->sipAny)) {
      auto* r = DsListEntry<TDSSipRule, &TDSSipRule::link>(grp->sipAny.next);
      DsListDel(&r->link);
      dsReleaseSipRule(inst, r);
    }
    grp->sipAnyCount = 0;
  }
}

// ---------------------------------------------------------------------------
// Forward lists.

TDSRule* dsFwListInsert(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src, const TDSNetAddr* mod,
                        const TDSNetAddr* dst, uint32_t priority, uint64_t ruleType, int32_t sendSock,
                        uint8_t rawSend) {
  if (!item || !dst) return nullptr;
  TDSFwList* list = &item->list;
  // Both records are taken before the entry is changed, so an exhausted pool leaves list and
  // source untouched. A rule taken without a destination record goes straight back.
  TDSRule* r = rulesTakeRule(inst);
  if (!r) {
    dsLog(DS_LOG_ERR, "alloc rtp rule failed\n");
    return nullptr;
  }
  TDSBindRtpDstInfo* di = rulesTakeDstInfo(inst, dst, ruleType);
  if (!di) {
    rulesGiveRule(inst, r);
    dsLog(DS_LOG_ERR, "alloc rtp rule failed\n");
    return nullptr;
  }
  // Must come before the count goes up, as it acts only on an entry whose count is 0.
  rulesListTakeSrc(inst, item, src);
  r->priority = priority;
  r->ruleType = ruleType;
  if (src) rulesCopyEp(inst, src, &r->src);
  if (rulesGiven(mod)) rulesCopyEp(inst, mod, &r->mod);
  rulesCopyEp(inst, dst, &r->dstRaw);
  // Three cases: a destination known by id sends through the hub item's copy, or through dstRaw if
  // the hub refuses the item; one without a concrete address uses the same copy without entering
  // the hub; one with an address uses dstRaw.
  if (dsEpById(dst)) {
    // A plain struct copy that shares dstRaw's attribute blocks. Only dstRaw is freed on release,
    // so the blocks go back once.
    r->sendHash.dst = r->dstRaw;
    r->sendHash.epId = dst->id;
    r->sendHash.rule = r;
    r->dst = dsHubInsert(inst, &r->sendHash) ? &r->sendHash.dst : &r->dstRaw;
  } else if (!dsAddrIsSpecific(&dst->addr)) {
    r->sendHash.dst = r->dstRaw;
    r->sendHash.epId = dst->id;
    r->sendHash.rule = r;
    r->dst = &r->sendHash.dst;
  } else {
    r->dst = &r->dstRaw;
  }
  TDSRcvGrp* grp = item->grp;
  // Built from the endpoint dst finally points at, so this must follow the choice above.
  di->cipher = dsCreateCipherProc(r->dst, grp ? static_cast<int32_t>(grp->id) : -1,
                                  (ruleType & kRuleRtp) ? 1u : 0u);
  r->dstInfo = di;
  r->sendSock = sendSock;
  r->bRawSend = rawSend;
  if (grp) {
    rulesAddHoleItem(inst, grp, r);
    AddAudioMuteItem(inst, r, grp);
  }
  rulesInsertByPriority(&list->rules, &r->link, priority, rulesRulePriority);
  ++list->count;
  // The back pointers are set last, once the rule is in the list and counted.
  r->srcItem = item;
  r->list = list;
  return r;
}

TDSRule* dsFwListAddBindRule(CSockSwitch* inst, TDSSrcItem* item, const TDSNetAddr* src, const TDSNetAddr* mod,
                             const TDSNetAddr* bindEp, const TDSNetAddr* bindDst, TDSBindRtpDstInfo* dstInfo,
                             uint32_t priority, uint64_t ruleType, int32_t sendSock, uint8_t rawSend) {
  // Adds a rule that sends through its partner's destination record. It therefore takes no record
  // of its own and registers no hub, hole or mute item.
  if (!item) return nullptr;
  TDSFwList* list = &item->list;
  TDSRule* r = rulesTakeRule(inst);
  if (!r) {
    dsLog(DS_LOG_ERR, "alloc rtp rule failed\n");
    return nullptr;
  }
  rulesListTakeSrc(inst, item, src);
  r->priority = priority;
  r->ruleType = ruleType;
  if (src) rulesCopyEp(inst, src, &r->src);
  if (rulesGiven(mod)) rulesCopyEp(inst, mod, &r->mod);
  // The bind information is kept as copies of its own: the command's
  // endpoints are gone once the command has been answered.
  if (bindEp) rulesCopyEp(inst, bindEp, &r->bindEp);
  if (bindDst) {
    rulesCopyEp(inst, bindDst, &r->bindDst);
    // A second copy, not a shared one: bindDst and dstRaw are freed separately on release, so each
    // needs its own attribute blocks.
    rulesCopyEp(inst, bindDst, &r->dstRaw);
  }
  r->dst = &r->dstRaw;
  r->dstInfo = dstInfo;
  // This status makes rulesReleaseParts leave the borrowed destination record alone; without it
  // the partner's record would be given back twice.
  r->bindStatus = DS_BIND_SRC;
  r->sendSock = sendSock;
  r->bRawSend = rawSend;
  rulesInsertByPriority(&list->rules, &r->link, priority, rulesRulePriority);
  ++list->count;
  r->srcItem = item;
  r->list = list;
  return r;
}

TDSRule* dsFwListMatch(TDSFwList* list, const TDSNetAddr* mod, const TDSNetAddr* dst) {
  if (!list) return nullptr;
  const bool modGiven = rulesGiven(mod);
  const bool dstGiven = rulesGiven(dst);
  for (DsList* l = list->rules.next; l != &list->rules; l = l->next) {
    TDSRule* r = DsListEntry<TDSRule, &TDSRule::link>(l);
    if (modGiven && !dsEpEqual(&r->mod, mod)) continue;
    // Compared with dstRaw, the destination as the command gave it, and not with dst, which may
    // point at the hub's copy. The first match in priority order wins.
    if (dstGiven && !dsEpEqual(&r->dstRaw, dst)) continue;
    return r;
  }
  return nullptr;
}

void dsFwListUnlink(TDSFwList* list, TDSRule* rule) {
  // A self-linked rule is in no list, so the count stays as it is.
  if (!list || !rule || DsListEmpty(&rule->link)) return;
  DsListDel(&rule->link);
  if (list->count) --list->count;
}

void dsFwListRemoveAll(CSockSwitch* inst, TDSFwList* list) {
  while (!DsListEmpty(&list->rules)) rulesDropRule(inst, list, DsListEntry<TDSRule, &TDSRule::link>(list->rules.next));
  // Unlike rulesListRemove this also drops bound rules, and it does not adjust the group's
  // passthrough counts; a caller that keeps the group has to do that beforehand.
  list->count = 0;
  std::memset(&list->stat, 0, sizeof(list->stat));
  if (list->src) {
    rulesFreeEp(inst, list->src);
    list->src = nullptr;
  }
}

void dsRecomputeSrcCounts(TDSRcvGrp* grp, uint64_t ruleType) {
  if (ruleType & kRuleRtp) {
    // Later lines replace n and do not add to it. A filled any-source entry plus the slot give 2,
    // however many rules the entry holds; if the address table exists and counts 3, the result is
    // 3, and an existing id table overrides that in turn.
    uint32_t n = grp->bRtpDstUnknow ? 1 : 0;
    if (grp->rtpAny.list.count) n = grp->bRtpDstUnknow ? 2 : 1;
    if (grp->rtpByAddr.Created()) n = grp->rtpByAddr.count;
    if (grp->rtpById.Created()) n = grp->rtpById.count;
    grp->nRtpSrcCnt = n;
  }
  if (ruleType & kRuleRtcp) {
    uint32_t n = grp->bRtcpDstUnknow ? 1 : 0;
    if (grp->rtcpAny.list.count) n = grp->bRtcpDstUnknow ? 2 : 1;
    if (grp->rtcpByAddr.Created()) n = grp->rtcpByAddr.count;
    if (grp->rtcpById.Created()) n = grp->rtcpById.count;
    grp->nRtcpSrcCnt = n;
  }
}

// ---------------------------------------------------------------------------
// Command handlers.

uint32_t dsCmdAddRtp(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  // A matching rule is removed first, so sending the same command again replaces the rule, for
  // example with a new priority. Finding none is normal, hence the ignored result.
  rulesDelRtp(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, cmd->ruleType);
  return rulesAddRtp(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, cmd->Priority, cmd->ruleType);
}

uint32_t dsCmdDelRtp(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  return rulesDelRtp(inst, cmd->RtpId, &v->src, &v->mod, &v->dst, cmd->ruleType);
}

uint32_t dsCmdDelAllRtpIn(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews* v) {
  TDSRcvGrp* grp = rulesRtpGrp(inst, cmd->RtpId);
  if (!grp) {
    dsLog(DS_LOG_DBG, "Get RtpId.%llu Rcv grp fail or switch mode is wrong.",
          static_cast<unsigned long long>(cmd->RtpId));
    return 0;
  }
  const uint64_t ruleType = cmd->ruleType;
  const TDSNetAddr* src = &v->src;
  // A decrypt source is removed with its whole container. No recount is needed, since decrypt
  // rules are not part of the source counts.
  if (dsEpIsDecryptSrc(src)) {
    if (ruleType & kRuleRtp) dsFreeDecryptContainer(inst, grp, true);
    if (ruleType & kRuleRtcp) dsFreeDecryptContainer(inst, grp, false);
    return 1;
  }
  if (!(ruleType & (kRuleRtp | kRuleRtcp))) {
    dsLog(DS_LOG_DBG, "remove rule type %lld not support.\n", static_cast<long long>(ruleType));
    return 0;
  }
  // A slot rule of this source is released in addition to the rules in its entry, which the loop
  // below handles.
  if ((ruleType & kRuleRtp) && grp->bRtpDstUnknow && dsEpEqual(&grp->rtpDstUnknown.src, src))
    dsReleaseSlotRule(inst, grp, true);
  if ((ruleType & kRuleRtcp) && grp->bRtcpDstUnknow && dsEpEqual(&grp->rtcpDstUnknown.src, src))
    dsReleaseSlotRule(inst, grp, false);
  uint32_t res = 1;
  for (bool rtp : {true, false}) {
    if (!(ruleType & (rtp ? kRuleRtp : kRuleRtcp))) continue;
    if (dsEpById(src) || dsEpByAddr(src)) {
      const bool byId = dsEpById(src);
      DsHashTable* t = rulesSrcHash(grp, rtp, byId);
      bool made;
      // The table is made with its first rule, so it may not exist yet; that is treated like a
      // missing entry.
      TDSSrcItem* item = t->Created() ? rulesHashEntry(inst, grp, t, src, byId, false, &made) : nullptr;
      if (!item) {
        res = 0;
        continue;
      }
      // The passthrough counts are taken back before the entry goes, because the rule types are
      // lost once the rules are released.
      for (DsList* l = item->list.rules.next; l != &item->list.rules; l = l->next) {
        TDSRule* r = DsListEntry<TDSRule, &TDSRule::link>(l);
        if (r->ruleType & DS_RULE_PASSTHROUGH_HOLEPKG) {
          uint32_t& n = rtp ? grp->rtpPassthrough : grp->rtcpPassthrough;
          if (n) --n;
        }
      }
      // Releases the rules, the source copy and the entry in one go.
      rulesHashEntryGive(inst, t, item, byId);
      res = 1;
    } else {
      TDSSrcItem* any = rtp ? &grp->rtpAny : &grp->rtcpAny;
      for (DsList* l = any->list.rules.next; l != &any->list.rules; l = l->next) {
        if (DsListEntry<TDSRule, &TDSRule::link>(l)->ruleType & DS_RULE_PASSTHROUGH_HOLEPKG) {
          uint32_t& n = rtp ? grp->rtpPassthrough : grp->rtcpPassthrough;
          if (n) --n;
        }
      }
      // Emptied in place, since this entry is embedded in the group.
      dsFwListRemoveAll(inst, &any->list);
      res = 1;
    }
  }
  dsRecomputeSrcCounts(grp, ruleType);
  return res;
}

uint32_t dsCmdAddSip(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews*) {
  // As with RTP rules, an existing match is removed first, so a repeated add does not pile up
  // duplicates.
  rulesRemoveSip(inst, cmd->RtpId, &cmd->SipSrc, &cmd->SipMod, &cmd->SipDst);
  return rulesAddSip(inst, cmd->RtpId, &cmd->SipSrc, &cmd->SipMod, &cmd->SipDst, cmd->Priority);
}

uint32_t dsCmdDelSip(CSockSwitch* inst, TDSCommand* cmd, TDSCmdViews*) {
  return rulesRemoveSip(inst, cmd->RtpId, &cmd->SipSrc, &cmd->SipMod, &cmd->SipDst);
}
