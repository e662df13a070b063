// The adapter's debug-shell commands: log settings, configuration, records,
// maps and the reconnect interval. Output goes to the debug console only.
// The commands that read records or maps hold the adapter lock meanwhile.

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "adapter_state.h"
#include "call.h"
#include "register.h"
#include "rtc_log.h"
#include "transport.h"
#include "transport_client.h"
#include "websocketwrapper/wsswrapper.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

// The level that wsslog sets when its argument lies outside 0 to 255.
constexpr int kCmdWssDefaultMask = 7;

// Numeric text of an address and its port, or "" and 0 for a family other
// than IPv4 and IPv6 or a failed conversion.
struct TCmdAddr {
  // The longest numeric IPv6 text needs 46 bytes with its terminator, so 64 leave room to spare.
  char text[64] = {};
  int port = 0;
};

// Returns the text by value, so a caller can hold several results at once, as rtcaconfig and
// rtcashowtp do, without a shared static buffer being overwritten.
TCmdAddr CmdAddr(const tagPFC_IPADDR& addr) {
  TCmdAddr out;
  // The adapter has its own family constants, which are mapped here to the socket ones. The value
  // 0 stands for any other family and skips the conversion below.
  const int family = addr.nFamily == kRtcAddrFamilyV4 ? AF_INET : (addr.nFamily == kRtcAddrFamilyV6 ? AF_INET6 : 0);
  if (family != 0 && ZurInetNtop(family, addr.abyAddr, out.text, sizeof out.text) != nullptr) {
    // The port is copied without a byte-order conversion, so it prints as wPort holds it.
    out.port = addr.wPort;
  } else {
    // Ends the text again in case a failed conversion left something in the buffer. The port still
    // has its initial 0.
    out.text[0] = '\0';
  }
  return out;
}

// The caller and callee numbers of a call, by its direction.
const char* CmdCallerE164(const CRtcCall& call) {
  // With m_bCaller set the "from" number is the caller's, otherwise the two are swapped: from 1001
  // to 1002 then shows 1002 as the caller. The pointer refers to the call's own string, so use it
  // only while the adapter lock is held.
  return call.m_bCaller ? call.m_strFromE164.c_str() : call.m_strToE164.c_str();
}
const char* CmdCalleeE164(const CRtcCall& call) {
  return call.m_bCaller ? call.m_strToE164.c_str() : call.m_strFromE164.c_str();
}

// Sets the console level only; the save threshold in the log module is separate. The range check
// lets 3 through, which has no named level: since lines are compared with <=, it shows the same
// named levels as 2, because LOG_DETAIL is 4.
int rtcalog(intptr_t level) {
  if (level >= 0 && level <= 4) {
    // RtcLogV reads this field from whichever thread is logging and takes no adapter lock, so both
    // sides go through atomic_ref.
    std::atomic_ref<int32_t>(g_tRtcAdapter.LogLevel).store(static_cast<int32_t>(level));
    ZurPrintf(1, 0, "rtcalog: m_dwLevel = %d.\n", static_cast<int>(level));
  } else {
    ZurPrintf(1, 0, "rtcalog: input param is out of range! Enter 0: LOG_EXP, 1: LOG_INFO, 2: LOG_DEBUG, 4: LOG_DETAIL\n");
    // An argument out of range does not keep the old level: the console is set to the most verbose
    // one.
    std::atomic_ref<int32_t>(g_tRtcAdapter.LogLevel).store(LOG_DETAIL);
  }
  return 0;
}

// The filter is a set of two bits that RtcLogV tests: 1 sends console lines to the debug shell, 2
// to stdout, so 3 selects both and 0 neither. Saved lines don't depend on it.
int rtcalogto(intptr_t filter) {
  // Only the low byte of the argument counts: 258 selects 2, while -1 becomes 255 and is refused.
  const int value = static_cast<int>(static_cast<uint8_t>(filter));
  if (value <= 3) {
    std::atomic_ref<int32_t>(g_tRtcAdapter.LogFilter).store(value);
    ZurPrintf(1, 0, "rtcalogto: m_emRtcAdptFilter = %d.\n", value);
  } else {
    ZurPrintf(1, 0, "Filter is out of range! Enter 0: Null, 1: Telnet, 2: Stdout, 3:LogAll.\n");
    // A refused value replaces the current filter with the debug shell alone.
    std::atomic_ref<int32_t>(g_tRtcAdapter.LogFilter).store(1);
  }
  return 0;
}

// The sink is handed over with each level, also with 0. It writes the library's lines at LOG_INFO,
// so they reach a console only if LogLevel is at least 1 and LogFilter selects that console.
int wsslog(intptr_t level) {
  if (level >= 0 && level <= 255) {
    WssSetLogLevel(static_cast<int>(level), &RtcWssLogSink);
  } else {
    ZurPrintf(1, 0, "wsslog: input param is out of range! Enter 1 ~ 255 for log, 0 for close.\n");
    WssSetLogLevel(kCmdWssDefaultMask, &RtcWssLogSink);
  }
  return 0;
}

int rtcaconnect(intptr_t interval) {
  // Keeps the low 16 bits of the argument, so 65535 is the largest interval; there is no range
  // message and no echo. The store is atomic because this command doesn't take the adapter lock.
  std::atomic_ref<uint16_t>(g_tRtcAdapter.ConnectInterval).store(static_cast<uint16_t>(interval));
  return 0;
}

int rtcaver() {
  ZurPrintf(1, 0, "show Rtcadapter version %s, %s, %s\n", g_achRtcAdapterVersion, g_achRtcAdapterBuildDate,
            g_achRtcAdapterBuildTime);
  return 0;
}

int rtcahelp() {
  // Plain text with no link to kCmdRows: a command added there is listed in the help only if it
  // gets a line here too.
  static const char* const kLines[] = {
      "---------------Rtcadapter help-----------------\n",
      "[rtcalog] dwLevel\n",
      "\t\t\t dwLevel: 0, LOG_EXP; 1, LOG_INFO; 2, LOG_DEBUG\n",
      "[rtcalogto] byFilter\n",
      "\t\t\t byFilter: 0, LogtoNULL; 1, LogtoTelnet; 2, LogtoStdout; 3, LogtoAll\n",
      "[wsslog] dwLevel\n",
      "\t\t\t dwLevel: 1, 3...255; 0 for close wsslog printf.\n",
      "[rtcaconnect] wTime\n",
      "\t\t\t wTime: default 1000ms, the interval to reconnect(reconnect 3 times).\n",
      "[rtcaver]          show Rtcadapter version\n",
      "[rtcaconfig]       show Rtcadapter config\n",
      "[rtcashowreg]      show Rtcadapter Reg resource\n",
      "[rtcashowcall]     show Rtcadapter Call resource\n",
      "[rtcashowtp]       show Rtcadapter Transport resource\n",
      "[rtcashownum]      show Rtcadapter used resource count\n",
      "[rtcatpmap]        show Rtcadapter connect map\n",
      "\t\t\t bDetail: 0, show count; 1, show map info;\n",
      "[rtcacallmap]      show Rtcadapter call map\n",
      "\t\t\t bDetail: 0, show count; 1, show map info;\n",
      "[rtcaregmap]       show Rtcadapter reg map\n",
      "\t\t\t bDetail: 0, show count; 1, show map info;\n",
  };
  // Printed as an argument of "%s" and not as the format itself, so a percent sign in a help line
  // would do no harm.
  for (const char* line : kLines) ZurPrintf(1, 0, "%s", line);
  return 0;
}

// Works without the adapter lock, so it still answers when the lock can't be taken. The values are
// read one after another and need not belong to one moment.
int rtcaconfig() {
  const TRtcAdapterState& st = g_tRtcAdapter;
  const TRtcAdapterCfg& cfg = st.tCfg;
  ZurPrintf(1, 0, "-----------------Rtcadapter config information----------------\n");
  // Widening the fields to long lets integers of different types share one table and one loop.
  // They are copied when the table is built, before the first of them is printed.
  const struct {
    const char* label;
    long value;
  } kNumbers[] = {
      {"IsInited", st.IsInited},
      {"IsSaveLog", st.IsSaveLog},
      {"LogLevel", st.LogLevel},
      {"LogFilter", st.LogFilter},
      {"ConnectInterval", st.ConnectInterval},
      {"IsListening", cfg.IsListening},
      {"IsUseIpv6", cfg.IsUseIpv6},
      {"IsUseSdpManager", cfg.IsUseSdpManager},
      {"MaxRegNum", cfg.MaxRegNum},
      {"MaxCallNum", cfg.MaxCallNum},
      {"PortRangeStart", cfg.PortRangeStart},
      {"PortRangeEnd", cfg.PortRangeEnd},
  };
  // The width of 19 right-aligns the labels so that the colons line up. The cast makes the
  // argument match %d, which a long would not.
  for (const auto& item : kNumbers) ZurPrintf(1, 0, "%19s: %d\n", item.label, static_cast<int>(item.value));
  const TCmdAddr v4 = CmdAddr(cfg.LocalAddrIpv4);
  const TCmdAddr v6 = CmdAddr(cfg.LocalAddrIpv6);
  ZurPrintf(1, 0, "%19s: %s:%d\n", "LocalAddr ipv4", v4.text, v4.port);
  ZurPrintf(1, 0, "%19s: %s | %d\n", "LocalAddr ipv6", v6.text, v6.port);
  ZurPrintf(1, 0, "%19s: %d\n", "IsUseTls", cfg.IsUseTls);
  ZurPrintf(1, 0, "%19s: %s\n", "CertPath", cfg.CertPath);
  ZurPrintf(1, 0, "%19s: %s\n", "KeyPath", cfg.KeyPath);
  ZurPrintf(1, 0, "%19s: %s\n", "CAPath", cfg.CAPath);
  ZurPrintf(1, 0, "%19s: %s\n", "LogPath", cfg.LogPath);
  ZurPrintf(1, 0, "%19s: %d\n", "MaxLogSize", static_cast<int>(cfg.MaxLogSize));
  ZurPrintf(1, 0, "%19s: %d\n", "MaxLogfiles", static_cast<int>(cfg.MaxLogfiles));
  return 0;
}

int rtcashowreg() {
  CRtcLockGuard guard("rtcashowreg");
  // Without the lock nothing is read and the command returns -1; otherwise the guard covers the
  // whole dump, including the record pointers used in it.
  if (!guard.Locked()) return -1;
  const TRtcAdapterState& st = g_tRtcAdapter;
  // The two numbers come from different places, the map and the usage counter, so a difference
  // between them can be seen here.
  ZurPrintf(1, 0, "g_mapReg.size = %d, m_swUsedNum = %d !\n", static_cast<int>(st.g_mapReg.size()),
            static_cast<int>(st.m_swUsedNum));
  // Walks the slots and not g_mapReg, so a used registration that has no map entry is still shown.
  for (int i = 0; i < st.tCfg.MaxRegNum; ++i) {
    const CRtcRegister* reg = RtcRegAt(i);
    // Free slots are passed over, so the printed indexes can have gaps.
    if (reg == nullptr || !reg->IsUsed()) continue;
    const TRtcRegReq& req = reg->m_tRegReq.m_tReq;
    const TCmdAddr src = CmdAddr(req.m_tRegAddr);
    ZurPrintf(1, 0, "********************* RegInfo Index=%d *****************\n", i);
    ZurPrintf(1, 0, "State:      %d\n", reg->emState);
    ZurPrintf(1, 0, "hAppReg:    %d\n", reg->hAppReg);
    ZurPrintf(1, 0, "hReg:       %d\n", reg->hReg);
    ZurPrintf(1, 0, "hTransId:   %d\n", reg->hTransId);
    ZurPrintf(1, 0, "RegGuid:    %s\n", reg->RegGuid);
    ZurPrintf(1, 0, "RegE164:    %s\n", req.m_achRegName);
    ZurPrintf(1, 0, "Src Addr:   %s:%d\n", src.text, src.port);
  }
  return 0;
}

int rtcashowcall() {
  CRtcLockGuard guard("rtcashowcall");
  if (!guard.Locked()) return -1;
  // Goes by slot, like rtcashowreg, so a used call appears even if the call map doesn't list it.
  for (int i = 0; i < g_tRtcAdapter.tCfg.MaxCallNum; ++i) {
    const CRtcCall* call = RtcCallAt(i);
    if (call == nullptr || !call->m_bUsed) continue;
    ZurPrintf(1, 0, "********************* CallInfo Index=%d *****************\n", i);
    ZurPrintf(1, 0, "State:        %d\n", call->m_emCallState);
    ZurPrintf(1, 0, "hAppCall:     %d\n", call->m_hAppCall);
    ZurPrintf(1, 0, "hCall:        %d\n", call->m_hCall);
    ZurPrintf(1, 0, "hTransId:     %d\n", call->m_hTransId);
    ZurPrintf(1, 0, "CallGuid:     %s\n", call->m_achCallGuid);
    ZurPrintf(1, 0, "PeerTsxVer:   %d\n", call->m_nPeerTsxVer);
    ZurPrintf(1, 0, "CallerE164:   %s\n", CmdCallerE164(*call));
    ZurPrintf(1, 0, "CalleeE164:   %s\n", CmdCalleeE164(*call));
    call->ShowTsx();
  }
  return 0;
}

int rtcashowtp() {
  CRtcLockGuard guard("rtcashowtp");
  if (!guard.Locked()) return -1;
  // Transports are walked up to MaxRegNum, the limit also used for registrations.
  for (int i = 0; i < g_tRtcAdapter.tCfg.MaxRegNum; ++i) {
    const CRtcTransport* tp = RtcTransportAt(i);
    if (tp == nullptr || !tp->m_bUsed) continue;
    ZurPrintf(1, 0, "********************* TpInfo Index = %d *************\n\n", i);
    for (const int hReg : tp->m_setReg) {
      const CRtcRegister* reg = RtcRegAt(hReg);
      // The transport's sets hold handles, not pointers. One whose record is missing or no longer
      // used is skipped, so its fields are never read.
      if (reg == nullptr || !reg->IsUsed()) continue;
      ZurPrintf(1, 0, "********************* Reg Info  *****************\n");
      ZurPrintf(1, 0, "State:\t\t %d\n", reg->emState);
      ZurPrintf(1, 0, "hAppReg:\t %d,hReg:%d\n", reg->hAppReg, reg->hReg);
      ZurPrintf(1, 0, "hReg:\t\t %d\n", reg->hReg);
      ZurPrintf(1, 0, "hTransId:\t %d\n", reg->hTransId);
      ZurPrintf(1, 0, "RegGuid:\t %s\n", reg->RegGuid);
      ZurPrintf(1, 0, "RegE164:\t %s\n", reg->m_tRegReq.m_tReq.m_achRegName);
    }
    // This is the raw size of the set. With three handles of which one is unused, it prints 3 but
    // only two call blocks follow, numbered 0 and 1.
    ZurPrintf(1, 0, "hCall size:\t\t %d\n", static_cast<int>(tp->m_setCall.size()));
    int count = 0;
    for (const int hCall : tp->m_setCall) {
      const CRtcCall* call = RtcCallAt(hCall);
      if (call == nullptr || !call->m_bUsed) continue;
      ZurPrintf(1, 0, "********************* Call Info : %4d *****************\n", count++);
      ZurPrintf(1, 0, "State:\t\t %d\n", call->m_emCallState);
      ZurPrintf(1, 0, "hAppCall:\t %d,hCall:%d\n", call->m_hAppCall, call->m_hCall);
      ZurPrintf(1, 0, "hCall:\t\t %d\n", call->m_hCall);
      ZurPrintf(1, 0, "hTransId:\t %d\n", call->m_hTransId);
      ZurPrintf(1, 0, "CallGuid:\t %s\n", call->m_achCallGuid);
      ZurPrintf(1, 0, "CallerE164:\t %s\n", CmdCallerE164(*call));
      ZurPrintf(1, 0, "CalleeE164:\t %s\n", CmdCalleeE164(*call));
    }
    ZurPrintf(1, 0, "********************* Tp Info  *****************\n");
    ZurPrintf(1, 0, "Tp State:\t %d\n", tp->m_emTransState);
    // The client line shows the handle stored in the client object, the server line below it the
    // slot index. Each appears only if its object exists.
    if (tp->m_pcClient != nullptr) ZurPrintf(1, 0, "bClient hTransId: %d\n", tp->m_pcClient->m_hTransId);
    if (tp->m_pcServer != nullptr) ZurPrintf(1, 0, "bSrever hTransId: %d\n", i);
    const TCmdAddr src = CmdAddr(tp->m_tSrcAddr);
    const TCmdAddr dst = CmdAddr(tp->m_tDstAddr);
    ZurPrintf(1, 0, "Src Addr:\t %s:%d\n", src.text, src.port);
    ZurPrintf(1, 0, "Dst Addr:\t %s:%d\n", dst.text, dst.port);
  }
  return 0;
}

// The three counters are read under one lock, so they describe the same moment.
int rtcashownum() {
  CRtcLockGuard guard("rtcashownum");
  if (!guard.Locked()) return -1;
  ZurPrintf(1, 0, "Reg resource num  : \t %d\n", static_cast<int>(g_tRtcAdapter.m_swUsedNum));
  ZurPrintf(1, 0, "Call resource num : \t %d\n", static_cast<int>(RtcCallUsedNum()));
  ZurPrintf(1, 0, "Tp resource num   : \t %d\n", static_cast<int>(RtcTransportUsedNum()));
  return 0;
}

int rtcatpmap(intptr_t detail) {
  CRtcLockGuard guard("rtcatpmap");
  if (!guard.Locked()) return -1;
  // A reference and not a copy, so the lock must stay held until the loop below has finished.
  const auto& map = g_tRtcAdapter.m_mapTpAddr;
  // Zero prints the count, also for an empty map; any other value, negative ones included, asks
  // for the list.
  if (detail == 0) {
    ZurPrintf(1, 0, "rtcatpmap: tp count=%d\n", static_cast<int>(map.size()));
  } else if (map.empty()) {
    ZurPrintf(1, 0, "The map is empty !\n");
  } else {
    for (const auto& [addr, hTransId] : map) {
      const TCmdAddr peer = CmdAddr(addr);
      ZurPrintf(1, 0, "Address in map: TpId = %d, PeerAddr = %s | %d\n", hTransId, peer.text, peer.port);
    }
  }
  return 0;
}

int rtcacallmap(intptr_t detail) {
  CRtcLockGuard guard("rtcacallmap");
  if (!guard.Locked()) return -1;
  // Read once under the lock, so the count shown and the choice of branch agree.
  const size_t count = RtcCallMapSize();
  if (detail == 0) {
    ZurPrintf(1, 0, "rtcacallmap: call count=%d\n", static_cast<int>(count));
  } else if (count == 0) {
    ZurPrintf(1, 0, "The Call map is empty !\n");
  } else {
    RtcForEachCallMapEntry([](const std::string& callid, int hCall) {
      // Only a missing record is checked for, not m_bUsed, so an entry whose call is no longer in
      // use is still listed. Without a record the numbers print empty and the entry itself stays
      // visible.
      const CRtcCall* call = RtcCallAt(hCall);
      ZurPrintf(1, 0, "hCall = %d, callid = %s, fromE164 = %s, toE164 = %s\n", hCall, callid.c_str(),
                call != nullptr ? call->m_strFromE164.c_str() : "", call != nullptr ? call->m_strToE164.c_str() : "");
    });
  }
  return 0;
}

int rtcaregmap(intptr_t detail) {
  CRtcLockGuard guard("rtcaregmap");
  if (!guard.Locked()) return -1;
  const auto& map = g_tRtcAdapter.g_mapReg;
  if (detail == 0) {
    ZurPrintf(1, 0, "rtcaregmap: reg count=%d\n", static_cast<int>(map.size()));
  } else if (map.empty()) {
    ZurPrintf(1, 0, "The Reg map is empty !\n");
  } else {
    // Prints the map as it is, without looking up the registrations, so entries without a used
    // record show as well.
    for (const auto& [callid, hReg] : map) ZurPrintf(1, 0, "hReg = %d, callid = %s\n", hReg, callid.c_str());
  }
  return 0;
}

// One row for each shell command. The handlers take either nothing or one intptr_t, and ZUR_CMD_FN
// brings both kinds to the common function type.
struct TCmdRow {
  const char* name;
  ZurCmdFunc func;
};

// A handler can be reached from the shell only through a row here.
const TCmdRow kCmdRows[] = {
    {"rtcalog", ZUR_CMD_FN(rtcalog)},         {"rtcalogto", ZUR_CMD_FN(rtcalogto)},
    {"rtcashowreg", ZUR_CMD_FN(rtcashowreg)}, {"rtcashowcall", ZUR_CMD_FN(rtcashowcall)},
    {"rtcashowtp", ZUR_CMD_FN(rtcashowtp)},   {"rtcashownum", ZUR_CMD_FN(rtcashownum)},
    {"rtcahelp", ZUR_CMD_FN(rtcahelp)},       {"rtcaver", ZUR_CMD_FN(rtcaver)},
    {"rtcaconfig", ZUR_CMD_FN(rtcaconfig)},   {"rtcatpmap", ZUR_CMD_FN(rtcatpmap)},
    {"rtcacallmap", ZUR_CMD_FN(rtcacallmap)}, {"rtcaregmap", ZUR_CMD_FN(rtcaregmap)},
    {"wsslog", ZUR_CMD_FN(wsslog)},           {"rtcaconnect", ZUR_CMD_FN(rtcaconnect)},
};

// A plain flag without a lock, so RtcRegisterCommands must not run in two threads at once.
bool g_bCmdRegistered = false;

}  // namespace

// Registers the commands once per platform run: the shell keeps the first
// entry of a name, so registering again would only fill its table. A
// platform that this initialisation started has an empty table.
void RtcRegisterCommands(bool platform_fresh) {
  // The first call registers whatever the argument is. A later one returns here if the platform
  // was already running, and fills the new table if it was started afresh.
  if (g_bCmdRegistered && !platform_fresh) return;
  g_bCmdRegistered = true;
  for (const TCmdRow& row : kCmdRows) ZurRegCommand(row.name, row.func, "");
}
