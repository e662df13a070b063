// The switch's debug-shell commands: version, configuration, interfaces,
// sockets, the rule dump with its statistics, and the setters of the tuning
// values. Everything prints to the debug console.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <zur/clock.h>
#include <zur/os.h>
#include <zur/shell.h>

#include "ds_internal.h"

namespace {

unsigned long long dsDbgU64(uint64_t v) { return static_cast<unsigned long long>(v); }

bool dsDbgInstExists(int32_t idx) { return DsInstances()[idx].m_Id != -1; }

// ---- pieces of the dump -------------------------------------------------------------

// The hole bytes a record keeps (the model keeps none; the frame stays).
void dsDbgHoleData(TDSText* t, const uint8_t* data, uint32_t len) {
  dsTextAppend(t, "[Len:%d Data:", static_cast<int>(len));
  for (uint32_t i = 0; i < len && data != nullptr; ++i) dsTextAppend(t, "%x ", data[i]);
  dsTextAppend(t, "]");
}

// A cipher configuration in force (policy H.235 or SRTP, isCipher set),
// without its key bytes.
void dsDbgCipher(TDSText* t, const char* prefix, const TDSCipherAttr* c) {
  if (c == nullptr) return;
  if ((c->policy != DS_CIPHERPOLICY_H235 && c->policy != DS_CIPHERPOLICY_SRTP) || c->isCipher == 0) return;
  dsPrintCipherAttr(t, c, prefix, "\n", "seckey");
}

const TDSCipherAttr* dsDbgEpCipher(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_CIPHER) != 0 ? ep->ptCipherAttr : nullptr;
}

// "<address>" or "<any Src>".
void dsDbgSrcAddr(TDSText* t, const TDSNetAddr* ep) {
  char buf[128];
  if (ep != nullptr && (ep->addr.ss_family == AF_INET || ep->addr.ss_family == AF_INET6)) {
    dsTextAppend(t, "<%s>", dsAddrToStr(&ep->addr, buf, sizeof buf));
  } else {
    dsTextAppend(t, "<any Src>");
  }
}

const char* dsDbgAddrText(const sockaddr_storage* a, char* buf, uint32_t size) {
  const char* s = dsAddrToStr(a, buf, size);
  return s != nullptr ? s : "";
}

// One forward list: its source, then each destination, each printed whole.
void dsDbgPrintRule(const TDSRule* rule, bool rtcp);

void dsDbgPrintSource(const TDSNetAddr* src, uint32_t count, const TDSStatRec* stat, const TDSRule* first,
                      bool rtcp) {
  static TDSText t;  // the debug shell's task alone prints
  dsTextInit(&t);
  const char* kind = rtcp ? "rtcp" : "rtp ";
  dsTextAppend(&t, "%llu %s s%d ", dsDbgU64(src != nullptr ? src->id : 0), kind, src != nullptr ? src->ifindex : -1);
  dsDbgSrcAddr(&t, src);
  const uint32_t ssrc = stat != nullptr ? stat->pub.ssrc : 0;
  const int pt = first != nullptr && first->dstInfo != nullptr ? first->dstInfo->lastPt : 0;
  const uint32_t flags = src != nullptr ? src->flags : 0;
  const int mute = src != nullptr && (src->flags & DS_EP_MUTE) && src->ptMuteAttr ? src->ptMuteAttr->enable : 0;
  dsTextAppend(&t, "\n\t| %s forward to %d destinations, (ssrc:[0x%x|%d] pt[%d]) flag[0X%08x] mute[%d]\n",
               rtcp ? "rtcp" : "rtp", static_cast<int>(count), ssrc, static_cast<int>(ssrc), pt, flags, mute);
  if (dsHasKfr(src)) {
    const TDSKfrAttr* k = src->ptKfrAttr;
    dsTextAppend(&t, "\t| kfr cb info: isDropKFR[%d] pAppData[%p] pdsKFREvtCB[%p] cnt[%d]\n",
                 static_cast<int>(k->isDropKFR), k->pAppData, dsFnPtr(k->pdsKFREvtCB), static_cast<int>(k->cnt));
  }
  dsDbgCipher(&t, "\t| ", dsDbgEpCipher(src));
  if (stat != nullptr) dsPrintStat(stat, "\t| ", "srcStat:", &t);
  dsScreenPrint("%s", dsTextGet(&t));
}

void dsDbgPrintList(const TDSFwList* list, const TDSNetAddr* src, bool rtcp) {
  if (list == nullptr) return;
  const TDSRule* first = nullptr;
  if (!DsListEmpty(&list->rules)) {
    first = DsListEntry<TDSRule, &TDSRule::link>(const_cast<DsList*>(list->rules.next));
  }
  dsDbgPrintSource(src != nullptr ? src : list->src, list->count, &list->stat, first, rtcp);
  for (const DsList* l = list->rules.next; l != &list->rules; l = l->next) {
    dsDbgPrintRule(DsListEntry<TDSRule, &TDSRule::link>(const_cast<DsList*>(l)), rtcp);
  }
}

void dsDbgPrintRule(const TDSRule* rule, bool rtcp) {
  static TDSText t;
  dsTextInit(&t);
  (void)rtcp;
  const TDSNetAddr* dst = rule->dst != nullptr ? rule->dst : &rule->dstRaw;
  char buf[128];
  const uint32_t f = dst->flags;
  const char* r = (f & DS_EP_FILTER_RED) ? "R" : "";
  const char* e = rule->mod.id != 0 ? "E" : "";
  const char* fx = (f & DS_EP_FIXSSRC) ? "F" : "";
  const char* m = (f & DS_EP_MOD_PAYLOAD) ? "M" : "";
  dsTextAppend(&t, "\t\t%llu ", dsDbgU64(dst->id));
  if (dst->addr.ss_family == AF_INET || dst->addr.ss_family == AF_INET6) {
    dsTextAppend(&t, "<%s>", dsDbgAddrText(&dst->addr, buf, sizeof buf));
  } else {
    dsTextAppend(&t, "<unknow addr>");
  }
  dsTextAppend(&t, " %s%s%s%s\n", r, e, fx, m);
  const int silent = (f & DS_EP_SILENT) && dst->ptSilentAttr ? static_cast<int>(dst->ptSilentAttr->enable) : 0;
  dsTextAppend(&t, "%s rule[%p] flag[0X%08x][%s%s%s%s] pdsRtpDst[%p] ruleType[0x%llx] silent[%d]", "\t\t|",
               static_cast<const void*>(rule), f, r, e, fx, m, static_cast<const void*>(rule->dstInfo),
               dsDbgU64(rule->ruleType), silent);
  dsDbgHoleData(&t, nullptr, 0);
  dsTextAppend(&t, "\n\t\t| dst hole info: port[%u] grp[%p] inHash[%d]\n", ntohs(rule->hole.port),
               static_cast<const void*>(rule->hole.grp), rule->hole.inHash);
  if ((f & DS_EP_FIXSSRC) && dst->ptFixSsrcAttr != nullptr) {
    dsTextAppend(&t, "\t\t| fixed ssrc info: isValidSSRC[%u] ssrc[0x%x]\n", dst->ptFixSsrcAttr->isValidSSRC,
                 dst->ptFixSsrcAttr->ssrc);
  }
  if (dsHasKeepAlive(dst)) {
    dsTextAppend(&t, "\t\t| keepAlive info: enable[%u] type[%u]\n", dst->ptKeepAliveAttr->enable,
                 dst->ptKeepAliveAttr->type);
  }
  if (dsHasMedia(dst)) {
    const TDSMediaAttr* md = dst->ptMediaAttr;
    dsTextAppend(&t, "\t\t| media info: mediaType[%u] freq[%u] channels[%u] pacms[%u] bitrate[%u] codecType[%u]\n",
                 md->mediaType, md->freq, md->channels, md->pacms, md->bitrate, md->codecType);
    if (dsIsAudioPt(md)) {
      const TDSTimerBlk* tb = rule->dstInfo != nullptr ? rule->dstInfo->timerBlk : nullptr;
      dsTextAppend(&t, "\t\t| audio info: timerBlk[%p] restCount[%u]\n", static_cast<const void*>(tb),
                   rule->dstInfo != nullptr ? rule->dstInfo->restCount : 0u);
    } else if (rule->dstInfo != nullptr) {
      dsTextAppend(&t, "\t\t| video info: lastSsrc[0x%x] lastPt[%u]\n", rule->dstInfo->lastSsrc,
                   rule->dstInfo->lastPt);
    }
  }
  if (const TDSCipherAttr* c = dsDbgEpCipher(dst)) {
    dsTextAppend(&t, "\t\t| dst cipher Info:\n");
    dsDbgCipher(&t, "\t\t| ", c);
  }
  dsTextAppend(&t, "\t\t| bind Inf(bindStatus %d )", rule->bindStatus);
  if (rule->bindStatus != DS_BIND_NONE) {
    char b2[128];
    dsTextAppend(&t, " bindInfo Src(%s dsRtpId[%d])", dsDbgAddrText(&rule->bindEp.addr, buf, sizeof buf),
                 static_cast<int>(rule->dsBindRtpSId));
    dsTextAppend(&t, " bindInfo Dst(%s)\n", dsDbgAddrText(&rule->bindDst.addr, b2, sizeof b2));
  } else {
    dsTextAppend(&t, "\n");
  }
  if (rule->dstInfo != nullptr) dsPrintStat(&rule->dstInfo->stat, "\t\t| ", "dstStat:", &t);
  dsScreenPrint("%s", dsTextGet(&t));
}

bool dsDbgHashHasRules(const DsHashTable& h) {
  for (const auto& b : h.buckets) {
    if (!DsListEmpty(&b.head)) return true;
  }
  return false;
}

void dsDbgPrintHash(const DsHashTable& h, const char* heading, bool rtcp) {
  if (!dsDbgHashHasRules(h)) return;
  dsScreenPrint("%s\n", heading);
  for (const auto& b : h.buckets) {
    for (const DsList* l = b.head.next; l != &b.head; l = l->next) {
      const TDSSrcItem* item = DsListEntry<TDSSrcItem, &TDSSrcItem::link>(const_cast<DsList*>(l));
      dsDbgPrintList(&item->list, &item->src, rtcp);
    }
  }
}

void dsDbgPrintItem(const TDSSrcItem* item, const char* heading, bool rtcp) {
  if (item == nullptr || DsListEmpty(&item->list.rules)) return;
  dsScreenPrint("%s\n", heading);
  dsDbgPrintList(&item->list, &item->src, rtcp);
}

void dsDbgPrintDecrypt(const TDSSrcItem* item, const char* heading, bool rtcp) {
  if (item == nullptr) return;
  dsScreenPrint("%s\n", heading);
  if (item->cipher != nullptr) {
    static TDSText t;
    dsTextInit(&t);
    item->cipher->Dump(&t, "\t| ");
    dsScreenPrint("%s", dsTextGet(&t));
  }
  dsDbgPrintList(&item->list, &item->src, rtcp);
}

void dsDbgPrintMux(const TDSMuxItem* mux, const char* heading, bool rtcp) {
  if (mux == nullptr) return;
  dsScreenPrint("%s", heading);
  dsScreenPrint("\n Down Rules\n");
  dsDbgPrintList(&mux->down.list, &mux->down.src, rtcp);
  dsScreenPrint("\n Up Rules\n");
  dsDbgPrintList(&mux->up.list, &mux->up.src, rtcp);
}

void dsDbgPrintDstUnknown(const TDSRule* rule, const TDSStatRec* stat, const char* heading, bool rtcp) {
  dsScreenPrint("%s\n", heading);
  dsDbgPrintSource(&rule->src, 1, stat, rule, rtcp);
  dsDbgPrintRule(rule, rtcp);
}

// ---- SIP ----------------------------------------------------------------------------

void dsDbgSipName(TDSText* t, const TDSSipAddr* ep) {
  if (ep->e164[0] != '\0' || ep->callId[0] != '\0') {
    dsTextAppend(t, "e164:%.64s call_id:%.64s", ep->e164, ep->callId);
  } else if (ep->confId != 0 || ep->userId != 0) {
    dsTextAppend(t, "confId:%u userId:%u", ep->confId, static_cast<unsigned>(ep->userId));
  } else {
    dsTextAppend(t, "any bfcp");
  }
}

void dsDbgPrintSipRules(const TDSSipAddr* src, const DsList* rules, uint32_t count) {
  static TDSText t;
  dsTextInit(&t);
  uint32_t packets = 0;
  for (const DsList* l = rules->next; l != rules; l = l->next) {
    packets += DsListEntry<TDSSipRule, &TDSSipRule::link>(const_cast<DsList*>(l))->attempts;
  }
  static TDSText name;
  dsTextInit(&name);
  if (src != nullptr) {
    dsPrintSipAddr(&name, src);
  } else {
    dsTextAppend(&name, "any bfcp <any Src>");
  }
  dsTextAppend(&t, "\n\t| %s forward to %d destinations,  (%d packets):", dsTextGet(&name), static_cast<int>(count),
               static_cast<int>(packets));
  for (const DsList* l = rules->next; l != rules; l = l->next) {
    const TDSSipRule* r = DsListEntry<TDSSipRule, &TDSSipRule::link>(const_cast<DsList*>(l));
    dsTextInit(&name);
    if (r->dst != nullptr) {
      dsDbgSipName(&name, r->dst);
      char buf[128];
      if (r->dst->addr.ss_family == AF_INET || r->dst->addr.ss_family == AF_INET6) {
        dsTextAppend(&name, " <%s>", dsDbgAddrText(&r->dst->addr, buf, sizeof buf));
      } else if (r->hub != nullptr) {
        // A target of the hub without an address yet: sent as the hub finds it.
        dsTextAppend(&name, " <nochange addr>)");
      } else {
        dsTextAppend(&name, " <unknow addr>");
      }
    } else {
      dsTextAppend(&name, " -> unkown id");
    }
    dsTextAppend(&t, "\n\t\t|%s holeAction[%d] (fwd[%d] fail[%d])", dsTextGet(&name),
                 r->dst != nullptr ? r->dst->action : 0, static_cast<int>(r->sent), static_cast<int>(r->failed));
    dsDbgHoleData(&t, nullptr, 0);
  }
  dsScreenPrint("%s", dsTextGet(&t));
}

void dsDbgPrintSipHash(const DsHashTable& h) {
  for (const auto& b : h.buckets) {
    for (const DsList* l = b.head.next; l != &b.head; l = l->next) {
      const TDSSipSrcItem* item = DsListEntry<TDSSipSrcItem, &TDSSipSrcItem::link>(const_cast<DsList*>(l));
      dsDbgPrintSipRules(&item->src, &item->rules, item->count);
    }
  }
}

void dsDbgPause(uint32_t printed) {
  // A short pause every 100 groups lets the console drain (not under a test's
  // manual clock, which would hold it).
  if (printed != 0 && printed % 100 == 0 && !ZurClockIsManual()) ZurDelay(10);
}

// ---- commands -------------------------------------------------------------------------

int dsDbgCmd_dsstep() {
  bool any = false;
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    if (!dsDbgInstExists(static_cast<int32_t>(i))) continue;
    any = true;
    // The command channel is a local pair: no address, the pair's mark as port.
    dsScreenPrint("ds step:%d ds ip:%x ds port:%d\n", static_cast<int>(DsInstances()[i].cmdStep), 0u,
                  static_cast<int>(DsInstances()[i].InterUdpPort));
  }
  if (!any) dsScreenPrint("ds step:%d ds ip:%x ds port:%d\n", 0, 0u, 0);
  return 0;
}

int dsDbgCmd_dshelp() {
  static const char* const kLines[] = {
      "dsver : print current dataswitch version\n",
      "dsdg : print current dataswitch configure\n",
      "dsinfo : print current dataswitch rules\n",
      "ddlevel(u32 level) : set log level (0 : none; 1 : error; 2 : debug; 3 : recv; 4 : send; -1 : all)\n",
      "dsrcv(const char* szRcvIp, u16 wRcvPort) : trace recv\n",
      "dssnd(const char* szSndIp, u16 wSndPort) : trace send\n",
      "dstranslimit(s32 nTransLimit, u16 Id) : set trans data count limit (0 : print current limit; -1 : unlimited; "
      "1+ : limit)\n",
      "dsperf(BOOL32 bOn, u32 dwMs) : start or stop ds perf trace (0 : STOP; 1 : START)\n",
      "dsssrcdetect(u32 detect_sec, u32 other_ssrc_recv_sec) : set ssrc detect time(1---1000) other ssrc recv "
      "time(1-1000)\n",
      "dshr(s32 enable, u32 filter, u32 param) : if statis match loss rate condition, print it periodly\n",
      "     enable(-1 print current dshr status; 0 disable; 1 enable\n",
      "     filter(0 disable filter statis; 1 enable filter, print loss rate > parametre\n",
      "     param(last period loss rate must greater than param\n",
      "dschgssrcseqinc(u32 increase) : set chang ssrc seqno increase(1---65535) (other value: print cur seqno "
      "increase) \n",
      "dsparam() : print ds init param \n",
      "dstmcount() : set timer rest count \n",
  };
  for (const char* l : kLines) dsScreenPrint("%s", l);
  return 0;
}

int dsDbgCmd_dsver() {
  dsScreenPrint("DataSwitch Version: %s\t, Compile at: %s %s\n", DS_VERSION_TEXT, __TIME__, __DATE__);
  return 0;
}

int dsDbgCmd_dsdg() {
  dsScreenPrint("DataSwitch ExFlag(0x%x)Socket (%s) Version: %s, Compile at: %s %s\n", g_dsExFlag, "select",
                DS_VERSION_TEXT, __TIME__, __DATE__);
  dsScreenPrint("\nExFlag(0x%x)\n", g_dsExFlag);
  dsScreenPrint("Socket (%s)\n", "select");
  dsScreenPrint("skip stat(0x%08x)\n", g_dsSkipStatis);
  dsScreenPrint("dshr enable(%u), filter(%u), param(%u)\n", g_dsHrEnable, g_dsHrFilter, g_dsHrParam);
  dsScreenPrint("ds support_ipv6_raw(%u)\n", g_support_ipv6_raw);
  return 0;
}

int dsDbgCmd_dsinfo() {
  dsDumpAllRules();
  return 0;
}

int dsDbgCmd_dsif() {
  const uint32_t n = g_dsIfTable.count < 3 ? g_dsIfTable.count : 3;
  for (uint32_t i = 0; i < n; ++i) {
    const TDSIfEntry& e = g_dsIfTable.entries[i];
    char mac[sizeof e.MacAddr + 1];
    std::memcpy(mac, e.MacAddr, sizeof e.MacAddr);
    mac[sizeof e.MacAddr] = '\0';
    dsScreenPrint("\n=========== dsif no.[%d] \n", static_cast<int>(i));
    dsScreenPrint("Id[%d] \n", e.Id);
    dsScreenPrint("State[%d] \n", e.State);
    dsScreenPrint("Namae[%.64s] \n", e.Name);
    dsScreenPrint("Description[%.64s] \n", e.Description);
    dsScreenPrint("MacAddr[%s] \n", mac);
    dsScreenPrint("IpNum[%d] \n", static_cast<int>(e.IpNum));
    const uint32_t ips = e.IpNum < 16 ? e.IpNum : 16;
    for (uint32_t j = 0; j < ips; ++j) {
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "Ip[%d]:", static_cast<int>(j));
      dsLogAddr(DS_LOG_ALWAYS, &e.addrs[j], prefix);
    }
  }
  return 0;
}

int dsDbgCmd_dssock() {
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    if (!dsDbgInstExists(static_cast<int32_t>(i))) continue;
    const int taken = dsTakeInstSem(static_cast<int32_t>(i));
    for (const TDSRcvGrp& g : DsInstances()[i].grps) {
      if (g.inUse) dsPrintGrpSock(&g.sock);
    }
    if (taken) dsGiveInstSem(static_cast<int32_t>(i));
  }
  return 0;
}

int dsDbgCmd_ddlevel(intptr_t level) {
  const int32_t v = static_cast<int32_t>(level);
  if (v == -1) {
    g_dsLogMask = 0xFFFFFFFFu;
    dsScreenPrint("[DS] log level : all\n");
  } else if (v == 0) {
    g_dsLogMask = 0;
    dsScreenPrint("[DS] log level : none\n");
  } else {
    g_dsLogMask = g_dsLogMask | (1u << (static_cast<uint32_t>(v) % 32));
    dsScreenPrint("[DS] log level : %X\n", g_dsLogMask);
  }
  return 0;
}

int dsDbgCmd_dstrace() { return 0; }

int dsDbgCmd_dsjustrecv() {
  if (g_bDsJustRecv == 0) {
    g_bDsJustRecv = 1;
    dsScreenPrint("ds just recv on \n");
  } else {
    g_bDsJustRecv = 0;
    dsScreenPrint("ds just recv off\n");
  }
  return 0;
}

// A dotted IPv4 text typed in the shell (network order); 0 for no text.
uint32_t dsDbgTraceIp(intptr_t text) {
  if (text == 0 || !ZurCmdArgIsText(text)) return 0;
  in_addr a{};
  if (ZurInetPton(AF_INET, reinterpret_cast<const char*>(text), &a) == 0) return 0;
  return a.s_addr;
}

int dsDbgCmd_dsrcv(intptr_t ip, intptr_t port) {
  g_dsRcvTraceIp = dsDbgTraceIp(ip);
  g_dsRcvTracePort = static_cast<uint16_t>(port);
  return 0;
}

int dsDbgCmd_dssnd(intptr_t ip, intptr_t port) {
  g_dsSndTraceIp = dsDbgTraceIp(ip);
  g_dsSndTracePort = static_cast<uint16_t>(port);
  return 0;
}

int dsDbgCmd_dstranslimit(intptr_t limitArg, intptr_t idArg) {
  int32_t limit = static_cast<int32_t>(limitArg);
  if (idArg < 0 || idArg >= static_cast<intptr_t>(DS_MAX_INSTANCES)) {
    dsScreenPrint("[DS] trans limit instance index %ld is out of range (0-63)\n", static_cast<long>(idArg));
    return 0;
  }
  const uint32_t id = static_cast<uint32_t>(idArg);
  if (limit < -1) limit = -1;
  if (limit == 0 || limit == g_dsTransLimit[id]) {
    dsScreenPrint("[DS] current trans limit is %d, max trans tick is %u\n", static_cast<int>(g_dsTransLimit[id]),
                  g_dsMaxTransTick[id]);
    return 0;
  }
  dsScreenPrint("[DS] old trans limit is %d\n", static_cast<int>(g_dsTransLimit[id]));
  g_dsTransLimit[id] = limit;
  dsScreenPrint("[DS] new trans limit is %d\n", static_cast<int>(g_dsTransLimit[id]));
  return 0;
}

int dsDbgCmd_dstransenable(intptr_t v) {
  g_dsTransEnable = static_cast<uint32_t>(v);
  return 0;
}

int dsDbgCmd_dsperf(intptr_t v) {
  g_dsPerf = static_cast<uint32_t>(v);
  return 0;
}

int dsDbgCmd_dsssrcdetect() { return 0; }

int dsDbgCmd_dssetmdytick(intptr_t tick) {
  g_mdyPacketTick = static_cast<uint32_t>(tick);
  dsScreenPrint("g_mdyPacketTick = [%d] \n", static_cast<int>(g_mdyPacketTick));
  return 0;
}

int dsDbgCmd_dshr(intptr_t enOrSkipArg, intptr_t intervalArg, intptr_t filterArg, intptr_t paramArg) {
  const int32_t enOrSkip = static_cast<int32_t>(enOrSkipArg);
  if (enOrSkip != -1) {
    g_dsSkipStatis = static_cast<uint32_t>(enOrSkip) & 7u;
    g_dsGrpStatisOn = (static_cast<uint32_t>(enOrSkip) & 2u) == 0 ? 1u : 0u;
    g_dsHrEnable = enOrSkip > 7 ? 1u : 0u;
    g_dsHrFilter = static_cast<uint32_t>(filterArg);
    g_dsHrParam = static_cast<uint32_t>(paramArg);
  }
  dsScreenPrint("[dshr]skip_statis: 0x%08x, enable: %d, filter: %u, param: %u\n", g_dsSkipStatis,
                static_cast<int>(g_dsHrEnable), g_dsHrFilter, g_dsHrParam);
  if (enOrSkip == -1) return 0;
  const uint32_t interval = static_cast<uint32_t>(intervalArg);
  if (interval < 1000) {
    dsScreenPrint("[dshr]invalid interval:%u\n", interval);
    return 0;
  }
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    DsInstances()[i].statIntervalMs = interval;
    dsScreenPrint("[dshr]ds:%u, interval:%u\n", i + 1, interval);
  }
  return 0;
}

int dsDbgCmd_dsrl_verbose(intptr_t v) {
  if (static_cast<int32_t>(v) != -1) g_dsrlVerbose = static_cast<uint16_t>(v);
  dsScreenPrint("[dsPrintVerbose]verbose: %hu\n", static_cast<unsigned short>(g_dsrlVerbose));
  return 0;
}

int dsDbgCmd_dsrl() {
  dsDumpAllRules();
  return 0;
}

int dsDbgCmd_dsrtppadding(intptr_t v) {
  if (v >= 0 && v <= 3) {
    g_ds_assert_rtp_padding = static_cast<uint32_t>(v);
  } else {
    dsScreenPrint("0:disable log and assert,1:enable log,2:enable assert,3:enable log and assert\n");
  }
  dsScreenPrint("set g_ds_assert_rtp_padding: %hu\n", static_cast<unsigned short>(g_ds_assert_rtp_padding));
  return 0;
}

int dsDbgCmd_dschgssrcseqinc(intptr_t v) {
  if (v >= 1 && v <= 65534) {
    dsScreenPrint("before set g_ds_chgssrc_seqinc=[%hu]\n", static_cast<unsigned short>(g_ds_chgssrc_seqinc));
    g_ds_chgssrc_seqinc = static_cast<uint32_t>(v);
    dsScreenPrint("after  set g_ds_chgssrc_seqinc=[%hu]\n", static_cast<unsigned short>(g_ds_chgssrc_seqinc));
  } else {
    dsScreenPrint("cur g_ds_chgssrc_seqinc=[%hu]\n", static_cast<unsigned short>(g_ds_chgssrc_seqinc));
  }
  return 0;
}

int dsDbgCmd_dsvc() {
  rlimit old{};
  if (getrlimit(RLIMIT_CORE, &old) != 0) {
    dsLog(DS_LOG_DBG, "getrlimit failed %s\n", std::strerror(errno));
    return 0;
  }
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_CORE, &unlimited) != 0) {
    dsLog(DS_LOG_DBG, "setrlimit failed %s\n", std::strerror(errno));
    return 0;
  }
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  if (sigaction(SIGSEGV, &sa, nullptr) != 0) {
    dsLog(DS_LOG_DBG, "sigaction failed %s\n", std::strerror(errno));
    setrlimit(RLIMIT_CORE, &old);
    return 0;
  }
  dsLog(DS_LOG_DBG, "Generate core file enabled!\n");
  return 0;
}

int dsDbgCmd_dsparam() {
  dsScreenPrint("g_bSetInitParam[%d]\n", g_bSetInitParam);
  if (g_bSetInitParam) {
    dsScreenPrint("LogPath[%.*s]\n", static_cast<int>(sizeof g_dsInitParam.LogPath), g_dsInitParam.LogPath);
    dsScreenPrint("LogFile[%.*s]\n", static_cast<int>(sizeof g_dsInitParam.LogFile), g_dsInitParam.LogFile);
  }
  return 0;
}

int dsDbgCmd_dstmcount(intptr_t count) {
  g_max_rest_count_timer = static_cast<uint32_t>(count);
  dsLog(DS_LOG_ALWAYS, "set max_rest_count_timer[%u]!!\n", g_max_rest_count_timer);
  return 0;
}

int dsDbgCmd_dsfph(intptr_t pt, intptr_t value) {
  if (pt < 0 || pt > 255) {
    dsScreenPrint("dsfph pt[%d] filter[%d] is error!\n", static_cast<int>(pt), static_cast<int>(value));
    return 0;
  }
  g_dsPinholeFilterTable[pt] = static_cast<uint8_t>(value);
  dsScreenPrint("dsfph pt[%d] is set filter pinhole!\n", static_cast<int>(pt));
  return 0;
}

int dsDbgCmd_dspfph() {
  for (int pt = 0; pt < 256; ++pt) {
    if (g_dsPinholeFilterTable[pt] != 0) dsScreenPrint("dspfph pt[%d] is set filter pinhole!\n", pt);
  }
  return 0;
}

int dsDbgCmd_dsph(intptr_t v) {
  g_filter_pinhole = static_cast<uint32_t>(v);
  dsScreenPrint("dsph g_filter_pinhole is set [%d]!\n", static_cast<int>(g_filter_pinhole));
  return 0;
}

int dsDbgLogToFile(intptr_t on) {
  dslogtofile(static_cast<int>(on));
  return 0;
}

}  // namespace

// ---- statistics printer ------------------------------------------------------------------

void dsPrintStat(const TDSStatRec* rec, const char* prefix, const char* title, TDSText* t) {
  if (rec == nullptr || t == nullptr) return;
  const char* p = prefix != nullptr ? prefix : "";
  const char* ti = title != nullptr ? title : "";
  const TDSStatis& s = rec->pub;
  if (g_dsrlVerbose != 0) {
    dsTextAppend(t, "%s%s\n", p, ti);
    dsTextAppend(t, "%s  status: (pkts=%llu bytes=%llu ssrc=0x%x lowsn=%hu highsn=%hu recv:%u exp:%u)\n", p,
                 dsDbgU64(rec->periodPkts), dsDbgU64(rec->periodBytes), rec->periodSsrc, rec->lowsn, rec->highsn,
                 rec->recv, rec->expected);
    dsTextAppend(t, "%s  total packets: %llu(fec=%hu red=%hu rtx=%hu), total bits: %llu\n", p, dsDbgU64(s.totalPkts),
                 s.fecPkts, s.redPkts, s.rtxPkts, dsDbgU64(s.totalBytes * 8));
    dsTextAppend(t, "%s  total errors: %llu(cipher=%hu)\n", p, dsDbgU64(s.totalErrors), s.cipherErrors);
    dsTextAppend(t, "%s  total drops: %llu(fec=%hu red=%hu oversize=%hu)\n", p, dsDbgU64(s.totalDrops), s.dropFec,
                 s.dropRed, s.dropOversize);
    dsTextAppend(t, "%s  pps: cur=%u max=%u avg=%u\n", p, s.ppsCur, s.ppsMax, s.ppsAvg);
    dsTextAppend(t, "%s  bps: cur=%u max=%u avg=%u\n", p, s.bpsCur, s.bpsMax, s.bpsAvg);
    dsTextAppend(t, "%s  loss: (loss=%u/expected=%u)\n", p, s.lostPkts, s.expectedPkts);
    dsTextAppend(t, "%s  loss: cur=%hhu max=%hhu avg=%hhu\n", p, s.lossCur, s.lossMax, s.lossAvg);
    dsTextAppend(t, "%s  reorder: total:%llu\n", p, dsDbgU64(s.reorderPkts));
    dsTextAppend(t, "%s  modify total: %llu(rmvId=%hu rmvExtHdr=%hu)\n", p, dsDbgU64(s.totalModified), s.removedIds,
                 s.removedExtHdrs);
    return;
  }
  dsTextAppend(t,
               "%s%s pkts=%llu bits=%llu err=(%llu,%u,%u) drops=(%llu,%u,%u,%u,%u,%u,%u) mod=%llu pps=(%u,%u,%u) "
               "bps=(%u,%u,%u) loss=(%hhu,%hhu,%hhu) reorder=(%llu)\n",
               p, ti, dsDbgU64(s.totalPkts), dsDbgU64(s.totalBytes * 8), dsDbgU64(s.totalErrors),
               static_cast<unsigned>(s.cipherErrors), static_cast<unsigned>(s.errorSub2), dsDbgU64(s.totalDrops),
               static_cast<unsigned>(s.dropFec), static_cast<unsigned>(s.dropRed), static_cast<unsigned>(s.dropSub3),
               static_cast<unsigned>(s.dropSub4), static_cast<unsigned>(s.dropOversize),
               static_cast<unsigned>(s.dropSub6), dsDbgU64(s.totalModified), s.ppsCur, s.ppsAvg, s.ppsMax, s.bpsCur,
               s.bpsAvg, s.bpsMax, s.lossCur, s.lossAvg, s.lossMax, dsDbgU64(s.reorderPkts));
}

// ---- cipher configurations ----------------------------------------------------------------

namespace {

const char* const kDsDbgPolicyNames[] = {"DS_CIPHERPOLICY_NONE", "DS_CIPHERPOLICY_H235", "DS_CIPHERPOLICY_SRTP"};
const char* const kDsDbgAlgNames[] = {"DS_SEC_ALG_NONE",    "DS_SEC_ALG_AES_128", "DS_SEC_ALG_AES_192",
                                      "DS_SEC_ALG_AES_256", "DS_SEC_ALG_SM_4",    "DS_SEC_ALG_SM_1"};
const char* const kDsDbgModNames[] = {"SRTP_UNDEFINED", "SRTP_AES_ICM",  "SRTP_AES_GCM", "H235_AES_CBC",
                                      "H235_AES_ECB",   "H235_AES_CFB1", "SRTP_SM4_CM",  "SRTP_SM1_CM"};
const char* const kDsDbgKeyTypeNames[] = {"DS_SECKEY_TYPE_UNDEFINED", "DS_SECKEY_TYPE_STATIC",
                                          "DS_SECKEY_TYPE_DYNAMIC", "DS_SECKEY_TYPE_DTLS"};
const char* const kDsDbgAuthNames[] = {"DS_AUTH_ALG_NONE",      "DS_AUTH_ALG_SHA1",      "DS_AUTH_ALG_UNDEFINED",
                                       "DS_AUTH_ALG_UNDEFINED", "DS_AUTH_ALG_UNDEFINED", "DS_AUTH_ALG_UNDEFINED",
                                       "DS_AUTH_ALG_SM_3"};

// The enumeration name of a value; "DS_CRYPT_UNDEFINED" outside the list.
template <size_t N>
const char* dsDbgCipherName(const char* const (&names)[N], uint32_t value) {
  return value < N ? names[value] : "DS_CRYPT_UNDEFINED";
}

}  // namespace

void dsPrintCipherAttr(TDSText* t, const TDSCipherAttr* c, const char* prefix, const char* lineEnd,
                       const char* keyWord) {
  if (c == nullptr) return;
  dsTextAppend(t,
               "%sconfig(enable=%d policy=%d(%s) isCipher=%d isAuth=%d cipherAlgId=%d(%s) cipherMod=%d(%s) "
               "auth_alg_id=%d(%s))%s",
               prefix, c->enable, c->policy, dsDbgCipherName(kDsDbgPolicyNames, c->policy), c->isCipher, c->isAuth,
               static_cast<int>(c->cipherAlgId), dsDbgCipherName(kDsDbgAlgNames, c->cipherAlgId), c->cipherMod,
               dsDbgCipherName(kDsDbgModNames, c->cipherMod), static_cast<int>(c->auth_alg_id),
               dsDbgCipherName(kDsDbgAuthNames, c->auth_alg_id), lineEnd);
  // The key itself is never printed.
  dsTextAppend(t, "%s%s(keytype=%d(%s) keylen=%d)%s", prefix, keyWord, c->keytype,
               dsDbgCipherName(kDsDbgKeyTypeNames, c->keytype), c->keylen, lineEnd);
  if (c->keytype == DS_SECKEY_TYPE_DYNAMIC) {
    dsTextAppend(t, "%srekey(rekey_mode=(%d) ctx=(%p) alloc_key(%p) find_key=(%p))\n", prefix, c->rekey_mode, c->ctx,
                 dsFnPtr(c->alloc_key), dsFnPtr(c->find_key));
    if (c->rekey_mode == 1) {
      dsTextAppend(t, "%sidcfg(rekey_rate=(%d) intv=(%lld) id_len(%d) len_after_id=(%d) id_buf=(%p))\n", prefix,
                   c->rekey_rate, static_cast<long long>(c->intv), c->id_len, c->len_after_id,
                   static_cast<const void*>(c->id_buf));
    }
  }
}

// ---- endpoint names for the dumps --------------------------------------------------------

void dsPrintNetAddr(TDSText* t, const TDSNetAddr* ep) {
  if (t == nullptr || ep == nullptr) return;
  dsTextAppend(t, "%llu ", dsDbgU64(ep->id));
  dsDbgSrcAddr(t, ep);
}

void dsPrintSipAddr(TDSText* t, const TDSSipAddr* ep) {
  if (t == nullptr || ep == nullptr) return;
  dsDbgSipName(t, ep);
  char buf[128];
  if (ep->addr.ss_family == AF_INET || ep->addr.ss_family == AF_INET6) {
    dsTextAppend(t, " <%s>", dsDbgAddrText(&ep->addr, buf, sizeof buf));
  } else {
    dsTextAppend(t, " <any Src>");
  }
}

// ---- the rule dump -------------------------------------------------------------------------

void RcvRules(int32_t instIdx, int32_t number) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES)) return;
  CSockSwitch& inst = DsInstances()[instIdx];
  dsScreenPrint("\t=============================================\n");
  dsScreenPrint("\t=            Data Switch %-4d               =\n", static_cast<int>(number));
  dsScreenPrint("\t=============================================\n");

  dsScreenPrint("\n----------- Rtp Switch ----------\n");
  dsScreenPrint("ds statTimer intv:%llu, last:%llu\n", dsDbgU64(inst.statIntervalMs), dsDbgU64(inst.statLastUs));
  {
    static TDSText t;
    dsTextInit(&t);
    dsPrintStat(&inst.srcStat, "", "ds srcStat:", &t);
    dsPrintStat(&inst.dstStat, "", "ds dstStat:", &t);
    dsScreenPrint("%s", dsTextGet(&t));
  }
  unsigned long printed = 0;
  for (const TDSRcvGrp& g : inst.grps) {
    if (!g.inUse || g.emSwitchmode != DS_MODE_RTP) continue;
    static TDSText t;
    dsTextInit(&t);
    char buf[128];
    dsTextAppend(&t, "\n%s HoleMode Rtp[0x%x][%p] Rtcp[0x%x][%p] SocketType[%x] dsRtpSId[%d] group[%p]\n",
                 dsDbgAddrText(&g.sock.addr, buf, sizeof buf), g.rtpHoleMode, static_cast<const void*>(g.rtpHoleRule),
                 g.rtcpHoleMode, static_cast<const void*>(g.rtcpHoleRule), g.sock.sockType, static_cast<int>(g.id),
                 static_cast<const void*>(&g));
    dsDbgHoleData(&t, nullptr, 0);
    if (g_dsGrpStatisOn) {
      dsTextAppend(&t, "\n");
      dsPrintStat(&g.srcStat, "", "grp srcStat:", &t);
      dsPrintStat(&g.dstStat, "", "grp dstStat:", &t);
    }
    dsScreenPrint("%s", dsTextGet(&t));
    dsDbgPrintHash(g.rtpById, "\nRtp Hash", false);
    dsDbgPrintHash(g.rtpByAddr, "\nRtp Ip Hash", false);
    dsDbgPrintHash(g.rtcpById, "\nRtcp Hash", true);
    dsDbgPrintHash(g.rtcpByAddr, "\nRtcp Ip Hash", true);
    dsDbgPrintItem(&g.rtpAny, "\nRtp default", false);
    dsDbgPrintItem(&g.rtcpAny, "\nRtcp default", true);
    if (g.bRtcpDstUnknow) dsDbgPrintDstUnknown(&g.rtcpDstUnknown, &g.rtcpDstUnknownStat, "\nRtcp none dst rule", true);
    if (g.bRtpDstUnknow) dsDbgPrintDstUnknown(&g.rtpDstUnknown, &g.rtpDstUnknownStat, "\nRtp none dst rule", false);
    dsDbgPrintDecrypt(g.rtpDecrypt, "\nRtp cipher src rtp rule", false);
    dsDbgPrintDecrypt(g.rtcpDecrypt, "\nRtcp cipher src rtcp rule", true);
    dsDbgPrintMux(g.rtpMux, "\nRtp Mux Item", false);
    dsDbgPrintMux(g.rtcpMux, "\nRtcp Mux Item", true);
    ++printed;
    dsDbgPause(static_cast<uint32_t>(printed));
  }

  dsScreenPrint("\n----------- Timer ----------\n");
  dsScreenPrint("\nTimer Item");
  for (const DsList* l = inst.muteTimers.next; l != &inst.muteTimers && l != nullptr; l = l->next) {
    const TDSTimerBlk* b = DsListEntry<TDSTimerBlk, &TDSTimerBlk::link>(const_cast<DsList*>(l));
    dsScreenPrint(
        "\n\n\t TimerBlk Inf:rule[%p] rcvGrp[%p] countTimer[%d] epCodecType[%d] calledCnt[%d] ssrc[%x] seqno[%u] "
        "timestamp[%u] pacts[%d]\n",
        static_cast<const void*>(b->rule), static_cast<const void*>(b->rcvGrp), static_cast<int>(b->countTimer),
        static_cast<int>(b->epCodecType), static_cast<int>(b->calledCnt), b->ssrc, static_cast<unsigned>(b->seqno),
        b->timestamp, static_cast<int>(b->pacts));
  }
  dsScreenPrint("\n----------- Timer End----------\n");

  dsScreenPrint("\n----------- Sip Switch ----------\n");
  for (const TDSRcvGrp& g : inst.grps) {
    if (!g.inUse || g.emSwitchmode != DS_MODE_SIP) continue;
    static TDSText t;
    dsTextInit(&t);
    char buf[128];
    dsTextAppend(&t, "\n%s SocketType[%x] (%d Packets)", dsDbgAddrText(&g.sock.addr, buf, sizeof buf),
                 g.sock.sockType, static_cast<int>(g.sock.pkts));
    dsDbgHoleData(&t, nullptr, 0);
    dsScreenPrint("%s", dsTextGet(&t));
    dsDbgPrintSipHash(g.sipByE164);
    dsDbgPrintSipHash(g.sipByConf);
    if (!DsListEmpty(&g.sipAny)) dsDbgPrintSipRules(nullptr, &g.sipAny, g.sipAnyCount);
    ++printed;
    dsDbgPause(static_cast<uint32_t>(printed));
  }
  dsScreenPrint("\nRcvRules: %lu, ItemsInMatrix: %lu.\n", printed, printed);
}

void dsDumpAllRules() {
  for (int32_t i = 0; i < static_cast<int32_t>(DS_MAX_INSTANCES); ++i) {
    dsScreenPrint("flag: R(filter RED) E(remove ext) F(fix ssrc) M(mod payload)\n");
    dsScreenPrint("DS[%d]______________________________________________________________\n", i + 1);
    if (!dsDbgInstExists(i)) {
      dsScreenPrint("DataSwitch is not Created!\n");
    } else {
      // The instance's task may change its containers: hold its semaphore
      // so that no command runs while it is printed.
      const int taken = dsTakeInstSem(i);
      const CSockSwitch& inst = DsInstances()[i];
      // The command channel and the inter-instance pair are local socket
      // pairs: their descriptors stand where the ports were.
      dsScreenPrint("\nDS[%d] CmdChannel[%d/%d] InterChannel[%d/%d] InterUdpPort[%d]\n", i + 1, inst.chanTask,
                    inst.chanCaller, inst.interSock, inst.interPeer, static_cast<int>(inst.InterUdpPort));
      RcvRules(i, i + 1);
      if (taken) dsGiveInstSem(i);
    }
    dsScreenPrint("______________________________________________________________\n");
  }
}

// ---- registration ---------------------------------------------------------------------------

void dsRegDebugCommands() {
  ZurRegCommand("dsstep", ZUR_CMD_FN(dsDbgCmd_dsstep), "");
  ZurRegCommand("dshelp", ZUR_CMD_FN(dsDbgCmd_dshelp), "print help command list");
  ZurRegCommand("dsver", ZUR_CMD_FN(dsDbgCmd_dsver), "print current dataswitch version");
  ZurRegCommand("dsdg", ZUR_CMD_FN(dsDbgCmd_dsdg), "print current dataswitch configure");
  ZurRegCommand("dsinfo", ZUR_CMD_FN(dsDbgCmd_dsinfo), "print current dataswitch rules");
  ZurRegCommand("dsif", ZUR_CMD_FN(dsDbgCmd_dsif), "print local if info");
  ZurRegCommand("dssock", ZUR_CMD_FN(dsDbgCmd_dssock), "print local sock info");
  ZurRegCommand("ddlevel", ZUR_CMD_FN(dsDbgCmd_ddlevel), "set log level");
  ZurRegCommand("dstrace", ZUR_CMD_FN(dsDbgCmd_dstrace), "");
  ZurRegCommand("dsjustrecv", ZUR_CMD_FN(dsDbgCmd_dsjustrecv), "dsjustrecv");
  ZurRegCommand("dsrcv", ZUR_CMD_FN(dsDbgCmd_dsrcv), "trace recv");
  ZurRegCommand("dssnd", ZUR_CMD_FN(dsDbgCmd_dssnd), "trace send");
  ZurRegCommand("dstranslimit", ZUR_CMD_FN(dsDbgCmd_dstranslimit), "set trans data count limit");
  ZurRegCommand("dstransenable", ZUR_CMD_FN(dsDbgCmd_dstransenable), "enable dstranslimit");
  ZurRegCommand("dsperf", ZUR_CMD_FN(dsDbgCmd_dsperf), "start or stop ds perf trace");
  ZurRegCommand("dsssrcdetect", ZUR_CMD_FN(dsDbgCmd_dsssrcdetect),
                "set ssrc detect time(1---1000) other ssrc recv time(1-1000)");
  ZurRegCommand("dssetmdytick", ZUR_CMD_FN(dsDbgCmd_dssetmdytick), "ds set mdy tick");
  ZurRegCommand("dshr", ZUR_CMD_FN(dsDbgCmd_dshr), "enOrSkip intv filter param");
  ZurRegCommand("dsrl_verbose", ZUR_CMD_FN(dsDbgCmd_dsrl_verbose), "whether print statis in brief");
  ZurRegCommand("dsrl", ZUR_CMD_FN(dsDbgCmd_dsrl), "whether print statis in brief");
  ZurRegCommand("dsrtppadding", ZUR_CMD_FN(dsDbgCmd_dsrtppadding), "set rtp padding assert");
  ZurRegCommand("dschgssrcseqinc", ZUR_CMD_FN(dsDbgCmd_dschgssrcseqinc), "set chang ssrc seqno increase");
  ZurRegCommand("dsvc", ZUR_CMD_FN(dsDbgCmd_dsvc), "open core");
  ZurRegCommand("dsparam", ZUR_CMD_FN(dsDbgCmd_dsparam), "print ds init param");
  ZurRegCommand("dstmcount", ZUR_CMD_FN(dsDbgCmd_dstmcount), "set timer rest count");
  ZurRegCommand("dsfph", ZUR_CMD_FN(dsDbgCmd_dsfph), "ds filter pinhole");
  ZurRegCommand("dspfph", ZUR_CMD_FN(dsDbgCmd_dspfph), "ds print filter pinhole");
  ZurRegCommand("dsph", ZUR_CMD_FN(dsDbgCmd_dsph), "ds set filter pinhole enable or disable");
  ZurRegCommand("dslogtofile", ZUR_CMD_FN(dsDbgLogToFile), "enable ds debug info log to file");
}
