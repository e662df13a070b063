// Every forwarder of the configuration adapter on the real client API
// (session 1 logged in at a fake access application on the bus harness, the
// diagnose and meeting-manager packages up): called with zeroed
// arguments it answers what its entry function answers for the same
// arguments, and posts the same messages (name and bodies) from session 1;
// one that takes the session passes the caller's (an unknown session: 1,
// nothing posted), one that does not always addresses session 1. A
// remote-share request answers 1 and posts nothing. The members written by
// hand are checked against the entry called as they must call it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgreq.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi/mtapi_dgns_entries.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_mg.h"
#include "mtapi/mtapi_mg_entries.h"
#include "mtc/ctrl/configctrl.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_basefset.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapitesting/api_events.h"
#include "mtapitesting/posted_log.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

namespace {

// The API application's instance of session 1, where the access
// application delivers the session's messages.
constexpr uint32_t kConfigFwdSessionOne = (uint32_t{kMtApiApp} << 16) | 1;

// Large enough for every record a forwarder takes or fills.
constexpr size_t kConfigFwdBuffer = 4u << 20;

// What a call's pointers point at: zeroed before each call.
struct ConfigFwdBuffers {
  // Value-initialized, so it is zero even before the first Clear(). The forwarder under test
  // writes here and its entry function writes to the second buffer, so both outputs survive the
  // two calls and can be compared byte by byte.
  std::unique_ptr<uint8_t[]> member{new uint8_t[kConfigFwdBuffer]()};
  // Must not be shared with the member's buffer: if both calls wrote to one place, the comparison
  // of what was filled would compare the memory with itself and pass whatever the member did.
  std::unique_ptr<uint8_t[]> entry{new uint8_t[kConfigFwdBuffer]()};
  // Wipes both halves in full, 8 MiB in all, because what a row filled would otherwise become the
  // input of the next row. A setter would then see a record that is not zeroed, and a getter that
  // fills nothing could appear to have filled something.
  void Clear() {
    std::memset(member.get(), 0, kConfigFwdBuffer);
    std::memset(entry.get(), 0, kConfigFwdBuffer);
  }
};

// Counts the parameters of an entry function from its type alone; the pointer itself is not used,
// so it has no name. Being constexpr, the count can size an index sequence. ZrtMt_CFGSetLogCfg,
// which is called with a switch and a session, gives 2.
template <class... E>
constexpr size_t ConfigFwdArity(uint32_t (*)(E...)) {
  return sizeof...(E);
}

// A zeroed argument: a pointer to the zeroed buffer, a value of zero, or
// the session where the entry (or member) takes it, last.
template <class T>
T ConfigFwdArg(uint8_t* buf, uint32_t session, bool isSession) {
  // The branches are if constexpr because each one is valid only for its own kind of T: the cast
  // of a byte pointer must not be compiled for a record passed by value. If a call has several
  // pointer parameters, they all receive the same address, the start of the buffer.
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(buf);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    // Only a uint32_t can carry the session, and only where the caller marks the position. A
    // uint32_t elsewhere in the list is an ordinary value and gets 0, so (uint32_t, uint32_t) with
    // session 1 is called as (0, 1).
    return isSession ? session : 0;
  } else {
    // Whatever is neither a pointer nor a uint32_t is value-initialized: zero for a number or an
    // enum, zeroed members for a plain record.
    return T{};
  }
}

template <class... E, size_t... I>
uint32_t ConfigFwdEntryCall(uint32_t (*entry)(E...), uint8_t* buf, uint32_t session, std::index_sequence<I...>) {
  // The last parameter is the session. With two parameters, I = 0 gives 0 + 1 == 2, false, so a
  // zeroed argument; I = 1 gives 1 + 1 == 2, true, so the session.
  return entry(ConfigFwdArg<E>(buf, session, I + 1 == sizeof...(E))...);
}

// Gives entries of different signatures one common signature. Entry is a template value and not a
// run-time argument, so each entry gets a function of its own whose plain address fits into a
// table row without any captured state.
template <auto Entry>
uint32_t ConfigFwdCallEntry(uint8_t* buf, uint32_t session) {
  // An entry always gets its session here, also in the rows whose member takes none; for those
  // rows the test passes 1, and that is how they show that the member addresses session 1.
  return ConfigFwdEntryCall(Entry, buf, session, std::make_index_sequence<ConfigFwdArity(Entry)>{});
}

// The member with the entry's arguments (a member that takes the session)
// or all of them but the session.
template <class... A, size_t... I>
uint32_t ConfigFwdMemberCall(CConfigCtrl& ctrl, uint32_t (CConfigCtrl::*member)(A...), [[maybe_unused]] uint8_t* buf,
                             [[maybe_unused]] uint32_t session, [[maybe_unused]] bool takesSession,
                             std::index_sequence<I...>) {
  // Without takesSession no position is marked, not even the last. A member whose last parameter
  // is an ordinary uint32_t thus gets 0 there and never the session number, as the entry does for
  // that same parameter. A member without parameters expands to an empty argument list and leaves
  // buf, session and takesSession unused, hence the attributes above.
  return (ctrl.*member)(ConfigFwdArg<A>(buf, session, takesSession && I + 1 == sizeof...(A))...);
}

// The counterpart of ConfigFwdCallEntry for a member of the adapter, with the adapter object as an
// extra argument. It needs the entry too, since the number of arguments is taken from the entry
// and not from the member.
template <auto Member, auto Entry, bool TakesSession>
uint32_t ConfigFwdCallMember(CConfigCtrl& ctrl, uint8_t* buf, uint32_t session) {
  // For an entry with two parameters this is 2 when the member takes the session and 1 when it
  // does not. The member's own parameters must match that number or the expansion in
  // ConfigFwdMemberCall fails to compile, so a row put under the wrong helper or paired with an
  // entry of another arity mostly shows at build time. An entry used without TakesSession needs at
  // least one parameter, the session that is dropped.
  constexpr size_t n = ConfigFwdArity(Entry) - (TakesSession ? 0 : 1);
  return ConfigFwdMemberCall(ctrl, Member, buf, session, TakesSession, std::make_index_sequence<n>{});
}

// One forwarder and the entry it must equal, with the signatures hidden behind two plain function
// pointers so that very different functions can stand in one array and be run by one loop.
struct ConfigFwdRow {
  // Used only for the trace that names the row in a failure message; nothing is looked up by it,
  // so it may carry a remark, as "SetLogCfgCmd (session 1)" does for the overload without a
  // session.
  const char* name;
  // Turns on the second call with session 2, which must answer 1 and post nothing. It is therefore
  // false for GetUseHTTPCfg although that member does take a session: its answer is the switch
  // value, which would be 0 and not 1 there.
  bool takesSession;
  // Adds fixed expectations, answer 1 and nothing posted, to the comparison with the entry. The
  // comparison alone would also hold if member and entry both accepted the request.
  bool remote;  // a remote-share request
  // Gets the adapter, the member's buffer and the session. A row whose member takes no session
  // still receives the number and ignores it.
  uint32_t (*member)(CConfigCtrl&, uint8_t*, uint32_t);
  // Gets the entry's buffer and the session. Both this and the member are plain function pointers,
  // so the rows written by hand can use lambdas as long as these capture nothing.
  uint32_t (*entry)(uint8_t*, uint32_t);
};

// A row for a member that has the same parameters as its entry, the session last. The entry's
// address and the member's address are template arguments, so a pair that does not fit together is
// rejected by the compiler and not by the test.
template <auto Member, auto Entry>
ConfigFwdRow Caller(const char* name) {
  return {name, true, false, &ConfigFwdCallMember<Member, Entry, true>, &ConfigFwdCallEntry<Entry>};
}
// A row for a member that has the entry's parameters without the session. Member and entry can
// only agree here in what they post and answer if the member itself supplies the session that the
// test gives the entry, which is 1.
template <auto Member, auto Entry>
ConfigFwdRow One(const char* name) {
  return {name, false, false, &ConfigFwdCallMember<Member, Entry, false>, &ConfigFwdCallEntry<Entry>};
}
// As Caller, with the remote flag set: the request takes the caller's session, and it must be
// refused for session 1 just as it is for the unknown session 2.
template <auto Member, auto Entry>
ConfigFwdRow CallerRemote(const char* name) {
  return {name, true, true, &ConfigFwdCallMember<Member, Entry, true>, &ConfigFwdCallEntry<Entry>};
}
// As One, with the remote flag set. The member has no session to pass, so the row gets the checks
// for a remote request but not the second call with session 2.
template <auto Member, auto Entry>
ConfigFwdRow OneRemote(const char* name) {
  return {name, false, true, &ConfigFwdCallMember<Member, Entry, false>, &ConfigFwdCallEntry<Entry>};
}

// The rows of app/ctrl/tables/forward_config*.tsv, in their order.
const ConfigFwdRow kConfigFwdRows[] = {
    Caller<&CConfigCtrl::RestoreDefaultCfgCmd, &ZrtMt_CFGRestoreDefaultCfg>("RestoreDefaultCfgCmd"),
    Caller<&CConfigCtrl::SetIPQoSCfgCmd, &ZrtMt_CFGSetIPQoSCfg>("SetIPQoSCfgCmd"),
    Caller<&CConfigCtrl::SetAPSListCfgCmd, &ZrtMt_CFGSetAPSListCfg>("SetAPSListCfgCmd"),
    Caller<&CConfigCtrl::SetCSUCfgCmd, &ZrtMt_CFGSetCSUCfg>("SetCSUCfgCmd"),
    Caller<&CConfigCtrl::SetRtcSvrCfgCmd, &ZrtMt_CFGSetRtcSvrCfg>("SetRtcSvrCfgCmd"),
    Caller<&CConfigCtrl::SetSUSCfgCmd, &ZrtMt_CFGSetSUSCfg>("SetSUSCfgCmd"),
    Caller<&CConfigCtrl::SetNTSCfgCmd, &ZrtMt_CFGSetNTSCfg>("SetNTSCfgCmd"),
    Caller<&CConfigCtrl::SetNTPCfgCmd, &ZrtMt_CFGSetNTPCfg>("SetNTPCfgCmd"),
    Caller<&CConfigCtrl::SetVODCfgCmd, &ZrtMt_CFGSetVODCfg>("SetVODCfgCmd"),
    Caller<&CConfigCtrl::SetStreamMediaCfgCmd, &ZrtMt_CFGSetStreamMediaCfg>("SetStreamMediaCfgCmd"),
    Caller<&CConfigCtrl::SetSipSvrCfgCmd, &ZrtMt_CFGSetSipSvrCfg>("SetSipSvrCfgCmd"),
    Caller<&CConfigCtrl::SetNMSCfgCmd, &ZrtMt_CFGSetNMSCfg>("SetNMSCfgCmd"),
    Caller<&CConfigCtrl::SetVRSCfgCmd, &ZrtMt_CFGSetVRSCfg>("SetVRSCfgCmd"),
    Caller<&CConfigCtrl::SetDCSCfgCmd, &ZrtMt_CFGSetDCSCfg>("SetDCSCfgCmd"),
    Caller<&CConfigCtrl::SetSocks5PxyCfgCmd, &ZrtMt_CFGSetSocks5PxyCfg>("SetSocks5PxyCfgCmd"),
    Caller<&CConfigCtrl::SetSvrLoginTacticsCfgCmd, &ZrtMt_CFGSetSvrLoginTacticsCfg>("SetSvrLoginTacticsCfgCmd"),
    Caller<&CConfigCtrl::SetH323CfgCmd, &ZrtMt_CFGSetH323Cfg>("SetH323CfgCmd"),
    Caller<&CConfigCtrl::SetAecCfgCmd, &ZrtMt_CFGSetAecCfg>("SetAecCfgCmd"),
    Caller<&CConfigCtrl::SetLostPktResendCfgCmd, &ZrtMt_CFGSetLostPktResendCfg>("SetLostPktResendCfgCmd"),
    Caller<&CConfigCtrl::SetPriVidEncParamCfgCmd, &ZrtMt_CFGSetPriVidEncParamCfg>("SetPriVidEncParamCfgCmd"),
    Caller<&CConfigCtrl::SetAssVidEncParamCfgCmd, &ZrtMt_CFGSetAssVidEncParamCfg>("SetAssVidEncParamCfgCmd"),
    Caller<&CConfigCtrl::SetVideoDecParamCfgCmd, &ZrtMt_CFGSetVideoDecParamCfg>("SetVideoDecParamCfgCmd"),
    Caller<&CConfigCtrl::SetAudioPriorCfgCmd, &ZrtMt_CFGSetAudioPriorCfg>("SetAudioPriorCfgCmd"),
    Caller<&CConfigCtrl::SetPriVidPriorCfgCmd, &ZrtMt_CFGSetPriVidPriorCfg>("SetPriVidPriorCfgCmd"),
    Caller<&CConfigCtrl::SetPcAssVidPriorCfgCmd, &ZrtMt_CFGSetPcAssVidPriorCfg>("SetPcAssVidPriorCfgCmd"),
    Caller<&CConfigCtrl::SetVidAssVidPriorCfgCmd, &ZrtMt_CFGSetVidAssVidPriorCfg>("SetVidAssVidPriorCfgCmd"),
    Caller<&CConfigCtrl::SetCodecVideoSrcCfgCmd, &ZrtMt_CFGSetCodecVideoSrcCfg>("SetCodecVideoSrcCfgCmd"),
    Caller<&CConfigCtrl::SetChrmanPollSchemesCfgCmd, &ZrtMt_CFGSetChrmanPollSchemesCfg>("SetChrmanPollSchemesCfgCmd"),
    Caller<&CConfigCtrl::SetAutoCallCfgCmd, &ZrtMt_CFGSetAutoCallCfg>("SetAutoCallCfgCmd"),
    Caller<&CConfigCtrl::SetAsymmetricNetCfgCmd, &ZrtMt_CFGSetAsymmetricNetCfg>("SetAsymmetricNetCfgCmd"),
    Caller<&CConfigCtrl::SetMCResendParamCfgCmd, &ZrtMt_CFGSetMCResendParamCfg>("SetMCResendParamCfgCmd"),
    Caller<&CConfigCtrl::SetFECCfgCmd, &ZrtMt_CFGSetFECCfg>("SetFECCfgCmd"),
    Caller<&CConfigCtrl::SetTerminalNameCfgCmd, &ZrtMt_CFGSetTerminalNameCfg>("SetTerminalNameCfgCmd"),
    Caller<&CConfigCtrl::SetLoginPwdCfgCmd, &ZrtMt_CFGSetLoginPwdCfg>("SetLoginPwdCfgCmd"),
    Caller<&CConfigCtrl::SetUdpTcpBasePortCfg, &ZrtMt_CFGSetPortCfg>("SetUdpTcpBasePortCfg"),
    Caller<&CConfigCtrl::SetSysCtrlDefSrvInfoCfgCmd, &ZrtMt_CFGSetSysCtrlDefSrvInfoCfg>("SetSysCtrlDefSrvInfoCfgCmd"),
    Caller<&CConfigCtrl::SetCallBitRateCfgCmd, &ZrtMt_CFGSetCallBitrateCfg>("SetCallBitRateCfgCmd"),
    Caller<&CConfigCtrl::SetNATCfgCmd, &ZrtMt_CFGSetNATCfg>("SetNATCfgCmd"),
    Caller<&CConfigCtrl::SetInnerMcAssVidCfgCfgCmd, &ZrtMt_CFGSetInnerMcAssVidCfgCfg>("SetInnerMcAssVidCfgCfgCmd"),
    Caller<&CConfigCtrl::SetHDVGAImageAdjustCfgCmd, &ZrtMt_CFGSetHDVGAImageAdjustCfg>("SetHDVGAImageAdjustCfgCmd"),
    Caller<&CConfigCtrl::SetHDVideoSrcTagCfgCmd, &ZrtMt_CFGSetHDVideoSrcTagCfg>("SetHDVideoSrcTagCfgCmd"),
    Caller<&CConfigCtrl::SetHDSnapShotFtpCfgCfgCmd, &ZrtMt_CFGSetHDSnapShotFtpCfgCfg>("SetHDSnapShotFtpCfgCfgCmd"),
    Caller<&CConfigCtrl::SetAudVolInCfgCmd, &ZrtMt_CFGSetAudVolInCfg>("SetAudVolInCfgCmd"),
    Caller<&CConfigCtrl::SetAnsCfgCmd, &ZrtMt_CFGSetAnsCfg>("SetAnsCfgCmd"),
    Caller<&CConfigCtrl::SetAgcCfgCmd, &ZrtMt_CFGSetAgcCfg>("SetAgcCfgCmd"),
    Caller<&CConfigCtrl::SetAudioPrecedenceCfgCmd, &ZrtMt_CFGSetAudioPrecedenceCfg>("SetAudioPrecedenceCfgCmd"),
    Caller<&CConfigCtrl::SetPlayAniSoundInIdleCfgCmd, &ZrtMt_CFGSetPlayAniSoundInIdleCfg>("SetPlayAniSoundInIdleCfgCmd"),
    Caller<&CConfigCtrl::SetChrmanOperateCfgCmd, &ZrtMt_CFGSetChrmanOperateCfg>("SetChrmanOperateCfgCmd"),
    Caller<&CConfigCtrl::SetShowConfStateCfgCmd, &ZrtMt_CFGSetShowConfStateCfg>("SetShowConfStateCfgCmd"),
    Caller<&CConfigCtrl::SetShowConfTimeCfgCmd, &ZrtMt_CFGSetShowConfTimeCfg>("SetShowConfTimeCfgCmd"),
    Caller<&CConfigCtrl::SetShowSystimeTimeCfgCmd, &ZrtMt_CFGSetShowSystimeTimeCfg>("SetShowSystimeTimeCfgCmd"),
    Caller<&CConfigCtrl::SetShowShortMsgInConfCfgCmd, &ZrtMt_CFGSetShowShortMsgInConfCfg>("SetShowShortMsgInConfCfgCmd"),
    Caller<&CConfigCtrl::SetShowAppTipsCfgCmd, &ZrtMt_CFGSetShowAppTipsCfg>("SetShowAppTipsCfgCmd"),
    Caller<&CConfigCtrl::SetTelephoneCfgCmd, &ZrtMt_CFGSetTelephoneCfg>("SetTelephoneCfgCmd"),
    Caller<&CConfigCtrl::SetFECCCfgCmd, &ZrtMt_CFGSetFECCCfg>("SetFECCCfgCmd"),
    Caller<&CConfigCtrl::SetAutoLoginCfgCmd, &ZrtMt_CFGSetAutoLoginCfg>("SetAutoLoginCfgCmd"),
    Caller<&CConfigCtrl::SetUseCallFWCfgCmd, &ZrtMt_CFGSetUseCallFWCfg>("SetUseCallFWCfgCmd"),
    Caller<&CConfigCtrl::SetBandWidthTestCfgCmd, &ZrtMt_CFGSetBandWidthTestCfg>("SetBandWidthTestCfgCmd"),
    Caller<&CConfigCtrl::SetDualStramSrcAdjCfgCmd, &ZrtMt_CFGSetDualStramSrcAdjCfg>("SetDualStramSrcAdjCfgCmd"),
    Caller<&CConfigCtrl::SetCallProtocolCfgCmd, &ZrtMt_CFGSetCallProtocolCfg>("SetCallProtocolCfgCmd"),
    Caller<&CConfigCtrl::SetConfEncryptTypeCfgCmd, &ZrtMt_CFGSetEncryptTypeCfg>("SetConfEncryptTypeCfgCmd"),
    Caller<&CConfigCtrl::SetKeepAliveItrvlCfgCmd, &ZrtMt_CFGSetKeepAliveItrvlCfg>("SetKeepAliveItrvlCfgCmd"),
    Caller<&CConfigCtrl::SetCallRateLvCfgCmd, &ZrtMt_CFGSetCallRateLvCfg>("SetCallRateLvCfgCmd"),
    Caller<static_cast<uint32_t (CConfigCtrl::*)(BOOL32, uint32_t)>(&CConfigCtrl::SetLogCfgCmd), &ZrtMt_CFGSetLogCfg>(
        "SetLogCfgCmd"),
    Caller<&CConfigCtrl::SetSysCtrlDefSrvNumCfgCmd, &ZrtMt_CFGSetSysCtrlDefSrvNumCfg>("SetSysCtrlDefSrvNumCfgCmd"),
    Caller<&CConfigCtrl::SetAutoSendSharedContentCfgCmd, &ZrtMt_CFGSetAutoSendSharedContentCfg>("SetAutoSendSharedContentCfgCmd"),
    Caller<&CConfigCtrl::SetLoginPlatformSrvCfgCmd, &ZrtMt_CFGSetLoginPlatformSrvCfg>("SetLoginPlatformSrvCfgCmd"),
    Caller<&CConfigCtrl::SetUseTelnetCfgCmd, &ZrtMt_CFGSetUseTelnetCfg>("SetUseTelnetCfgCmd"),
    Caller<&CConfigCtrl::SetUseHTTPCfgCmd, &ZrtMt_CFGSetUseHTTPCfg>("SetUseHTTPCfgCmd"),
    Caller<&CConfigCtrl::SetUseFtpCfgCmd, &ZrtMt_CFGSetUseFtpCfg>("SetUseFtpCfgCmd"),
    Caller<&CConfigCtrl::SetH264SvcCfgCmd, &ZrtMt_CFGSetH264SvcCfg>("SetH264SvcCfgCmd"),
    Caller<&CConfigCtrl::SetLoadAdaptiveVideoCfgCmd, &ZrtMt_CFGSetLoadAdaptiveVideoCfg>("SetLoadAdaptiveVideoCfgCmd"),
    Caller<&CConfigCtrl::SetMTUCfgCmd, &ZrtMt_CFGSetMTUCfg>("SetMTUCfgCmd"),
    Caller<&CConfigCtrl::SetMCCfgCmd, &ZrtMt_CFGSetMCCfg>("SetMCCfgCmd"),
    Caller<&CConfigCtrl::SetStaticPicCfgCmd, &ZrtMt_CFGSetStaticPicCfg>("SetStaticPicCfgCmd"),
    One<&CConfigCtrl::SetAudVolOutCfgCmd, &ZrtMt_CFGSetAudVolOutCfg>("SetAudVolOutCfgCmd"),
    One<&CConfigCtrl::SetVidEncQcModeCfgCmd, &ZrtMt_CFGSetVidEncQcModeCfg>("SetVidEncQcModeCfgCmd"),
    One<&CConfigCtrl::SetVidBitRationCfgCmd, &ZrtMt_CFGSetVidBitRationCfg>("SetVidBitRationCfgCmd"),
    One<&CConfigCtrl::SetHDPresetNameInfoCfgCmd, &ZrtMt_CFGSetHDPresetNameInfoCfg>("SetHDPresetNameInfoCfgCmd"),
    One<&CConfigCtrl::SetEmailCfgCmd, &ZrtMt_CFGSetEmailCfg>("SetEmailCfgCmd"),
    One<&CConfigCtrl::CheckUpgradeCmd, &ZrtMt_CheckUpgradeCmd>("CheckUpgradeCmd"),
    One<&CConfigCtrl::CancelCheckUpgradeCmd, &ZrtMt_CancelCheckUpgradeCmd>("CancelCheckUpgradeCmd"),
    One<&CConfigCtrl::CancelDownloadUpgradeFileCmd, &ZrtMt_CancelDownloadUpgradeFileCmd>("CancelDownloadUpgradeFileCmd"),
    One<&CConfigCtrl::AgentReportDevicePerformanceReq, &ZrtMt_AgentReportDevicePerformanceReq>("AgentReportDevicePerformanceReq"),
    One<&CConfigCtrl::DiagnoseGetMTRunTimeReq, &ZrtMt_DiagnoseGetMTRunTimeReq>("DiagnoseGetMTRunTimeReq"),
    One<&CConfigCtrl::CreateTerminalFeedbackReq, &ZrtMt_CreateTerminalFeedbackReq>("CreateTerminalFeedbackReq"),
    Caller<&CConfigCtrl::GetIPQoSCfg, &ZrtMt_CFGGetIPQoSCfg>("GetIPQoSCfg"),
    Caller<&CConfigCtrl::GetMTUCfg, &ZrtMt_CFGGetMTUCfg>("GetMTUCfg"),
    Caller<&CConfigCtrl::GetNATCfg, &ZrtMt_CFGGetNATCfg>("GetNATCfg"),
    Caller<&CConfigCtrl::GetAPSListCfg, &ZrtMt_CFGGetAPSListCfg>("GetAPSListCfg"),
    Caller<&CConfigCtrl::GetCurAPSRt, &ZrtMt_CFGGetCurAPSRt>("GetCurAPSRt"),
    Caller<&CConfigCtrl::GetXMPPCfg, &ZrtMt_CFGGetXNURt>("GetXMPPCfg"),
    One<&CConfigCtrl::GetNSRt, &ZrtMt_CFGGetNSRt>("GetNSRt"),
    Caller<&CConfigCtrl::GetCSUCfg, &ZrtMt_CFGGetCSUCfg>("GetCSUCfg"),
    Caller<&CConfigCtrl::GetSUSCfg, &ZrtMt_CFGGetSUSCfg>("GetSUSCfg"),
    Caller<&CConfigCtrl::GetNTPCfg, &ZrtMt_CFGGetNTPCfg>("GetNTPCfg"),
    Caller<&CConfigCtrl::GetVODCfg, &ZrtMt_CFGGetVODCfg>("GetVODCfg"),
    Caller<&CConfigCtrl::GetStreamMediaCfg, &ZrtMt_CFGGetStreamMediaCfg>("GetStreamMediaCfg"),
    Caller<&CConfigCtrl::GetSipSvrCfg, &ZrtMt_CFGGetSipSvrCfg>("GetSipSvrCfg"),
    Caller<&CConfigCtrl::GetRtcSvrCfg, &ZrtMt_CFGGetRtcSvrCfg>("GetRtcSvrCfg"),
    Caller<&CConfigCtrl::GetNMSCfg, &ZrtMt_CFGGetNMSCfg>("GetNMSCfg"),
    Caller<&CConfigCtrl::GetVRSCfg, &ZrtMt_CFGGetVRSCfg>("GetVRSCfg"),
    Caller<&CConfigCtrl::GetDCSCfg, &ZrtMt_CFGGetDCSCfg>("GetDCSCfg"),
    Caller<&CConfigCtrl::GetPlatformApiRt, &ZrtMt_CFGGetPlatformApiRt>("GetPlatformApiRt"),
    Caller<&CConfigCtrl::GetMicroBlogRt, &ZrtMt_CFGGetMicroBlogRt>("GetMicroBlogRt"),
    Caller<&CConfigCtrl::GetSocks5PxyCfg, &ZrtMt_CFGGetSocks5PxyCfg>("GetSocks5PxyCfg"),
    Caller<&CConfigCtrl::GetSvrLoginTacticsCfg, &ZrtMt_CFGGetSvrLoginTacticsCfg>("GetSvrLoginTacticsCfg"),
    Caller<&CConfigCtrl::GetSvrLoginStatusRt, &ZrtMt_CFGGetSvrLoginStatusRt>("GetSvrLoginStatusRt"),
    Caller<&CConfigCtrl::GetUserPrevilegeRt, &ZrtMt_CFGGetUserPrevilegeRt>("GetUserPrevilegeRt"),
    Caller<&CConfigCtrl::GetUserInfoFromAps, &ZrtMt_CFGGetUserInfoFromApsRt>("GetUserInfoFromAps"),
    Caller<&CConfigCtrl::GetH323Cfg, &ZrtMt_CFGGetH323Cfg>("GetH323Cfg"),
    Caller<&CConfigCtrl::GetMCCfg, &ZrtMt_CFGGetMCCfg>("GetMCCfg"),
    Caller<&CConfigCtrl::GetAudInVolCfg, &ZrtMt_CFGGetAudVolInCfg>("GetAudInVolCfg"),
    One<&CConfigCtrl::GetAudOutVolCfg, &ZrtMt_CFGGetAudVolOutCfg>("GetAudOutVolCfg"),
    Caller<&CConfigCtrl::GetAnsCfg, &ZrtMt_CFGGetAnsCfg>("GetAnsCfg"),
    Caller<&CConfigCtrl::GetAgcCfg, &ZrtMt_CFGGetAgcCfg>("GetAgcCfg"),
    Caller<&CConfigCtrl::GetAecCfg, &ZrtMt_CFGGetAecCfg>("GetAecCfg"),
    Caller<&CConfigCtrl::GetLostPktResendCfg, &ZrtMt_CFGGetLostPktResendCfg>("GetLostPktResendCfg"),
    Caller<&CConfigCtrl::GetAudioPrecedenceCfg, &ZrtMt_CFGGetAudioPrecedenceCfg>("GetAudioPrecedenceCfg"),
    Caller<&CConfigCtrl::GetPriVidEncParamCfg, &ZrtMt_CFGGetPriVidEncParamCfg>("GetPriVidEncParamCfg"),
    Caller<&CConfigCtrl::GetAssVidEncParamCfg, &ZrtMt_CFGGetAssVidEncParamCfg>("GetAssVidEncParamCfg"),
    Caller<&CConfigCtrl::GetVideoDecParamCfg, &ZrtMt_CFGGetVideoDecParamCfg>("GetVideoDecParamCfg"),
    Caller<&CConfigCtrl::GetAudioPriorCfg, &ZrtMt_CFGGetAudioPriorCfg>("GetAudioPriorCfg"),
    Caller<&CConfigCtrl::GetPriVidPriorCfg, &ZrtMt_CFGGetPriVidPriorCfg>("GetPriVidPriorCfg"),
    Caller<&CConfigCtrl::GetPcAssVidPriorCfg, &ZrtMt_CFGGetPcAssVidPriorCfg>("GetPcAssVidPriorCfg"),
    Caller<&CConfigCtrl::GetVidAssVidPriorCfg, &ZrtMt_CFGGetVidAssVidPriorCfg>("GetVidAssVidPriorCfg"),
    Caller<&CConfigCtrl::GetPlayAniSoundInIdleCfg, &ZrtMt_CFGGetPlayAniSoundInIdleCfg>("GetPlayAniSoundInIdleCfg"),
    Caller<&CConfigCtrl::GetCodecVideoSrcCfg, &ZrtMt_CFGGetCodecVideoSrcCfg>("GetCodecVideoSrcCfg"),
    Caller<&CConfigCtrl::GetMCInfoRt, &ZrtMt_CFGGetMCInfoRt>("GetMCInfoRt"),
    Caller<&CConfigCtrl::GetCallInfoRt, &ZrtMt_CFGGetCallInfoRt>("GetCallInfoRt"),
    Caller<&CConfigCtrl::GetChanInfoRt, &ZrtMt_CFGGetChanInfoRt>("GetChanInfoRt"),
    Caller<&CConfigCtrl::GetIsSatelliteMTRt, &ZrtMt_CFGGetIsSatelliteMTRt>("GetIsSatelliteMTRt"),
    Caller<&CConfigCtrl::GetChrmanPollSchemesCfg, &ZrtMt_CFGGetChrmanPollSchemesCfg>("GetChrmanPollSchemesCfg"),
    Caller<&CConfigCtrl::GetChrmanOperateCfg, &ZrtMt_CFGGetChrmanOperateCfg>("GetChrmanOperateCfg"),
    Caller<&CConfigCtrl::GetShowConfStateCfg, &ZrtMt_CFGGetShowConfStateCfg>("GetShowConfStateCfg"),
    Caller<&CConfigCtrl::GetShowConfTimeCfg, &ZrtMt_CFGGetShowConfTimeCfg>("GetShowConfTimeCfg"),
    Caller<&CConfigCtrl::GetShowSystimeTimeCfg, &ZrtMt_CFGGetShowSystimeTimeCfg>("GetShowSystimeTimeCfg"),
    Caller<&CConfigCtrl::GetShowShortMsgInConfCfg, &ZrtMt_CFGGetShowShortMsgInConfCfg>("GetShowShortMsgInConfCfg"),
    Caller<&CConfigCtrl::GetShowAppTipsCfg, &ZrtMt_CFGGetShowAppTipsCfg>("GetShowAppTipsCfg"),
    Caller<&CConfigCtrl::GetStaticPicCfg, &ZrtMt_CFGGetStaticPicCfg>("GetStaticPicCfg"),
    Caller<&CConfigCtrl::GetTelephoneCfg, &ZrtMt_CFGGetTelephoneCfg>("GetTelephoneCfg"),
    Caller<&CConfigCtrl::GetAutoCallCfg, &ZrtMt_CFGGetAutoCallCfg>("GetAutoCallCfg"),
    Caller<&CConfigCtrl::GetFECCCfg, &ZrtMt_CFGGetFECCCfg>("GetFECCCfg"),
    Caller<&CConfigCtrl::GetAutoLoginCfg, &ZrtMt_CFGGetAutoLoginCfg>("GetAutoLoginCfg"),
    Caller<&CConfigCtrl::GetAsymmetricNetCfg, &ZrtMt_CFGGetAsymmetricNetCfg>("GetAsymmetricNetCfg"),
    Caller<&CConfigCtrl::GetUseCallFWCfg, &ZrtMt_CFGGetUseCallFWCfg>("GetUseCallFWCfg"),
    Caller<&CConfigCtrl::GetBandWidthTestCfg, &ZrtMt_CFGGetBandWidthTestCfg>("GetBandWidthTestCfg"),
    Caller<&CConfigCtrl::GetMCResendParamCfg, &ZrtMt_CFGGetMCResendParamCfg>("GetMCResendParamCfg"),
    Caller<&CConfigCtrl::GetDualStramSrcAdjCfg, &ZrtMt_CFGGetDualStramSrcAdjCfg>("GetDualStramSrcAdjCfg"),
    Caller<&CConfigCtrl::GetCallProtocolCfg, &ZrtMt_CFGGetCallProtocolCfg>("GetCallProtocolCfg"),
    Caller<&CConfigCtrl::GetEncryptTypeCfg, &ZrtMt_CFGGetEncryptTypeCfg>("GetEncryptTypeCfg"),
    Caller<&CConfigCtrl::GetKeepAliveItrvlCfg, &ZrtMt_CFGGetKeepAliveItrvlCfg>("GetKeepAliveItrvlCfg"),
    Caller<&CConfigCtrl::GetFECCfg, &ZrtMt_CFGGetFECCfg>("GetFECCfg"),
    Caller<&CConfigCtrl::GetCallRateLvCfg, &ZrtMt_CFGGetCallRateLvCfg>("GetCallRateLvCfg"),
    Caller<&CConfigCtrl::GetVidBitRationCfg, &ZrtMt_CFGGetVidBitRationCfg>("GetVidBitRationCfg"),
    Caller<&CConfigCtrl::GetTerlInfoRt, &ZrtMt_CFGGetTerlInfoRt>("GetTerlInfoRt"),
    Caller<&CConfigCtrl::GetTerminalNameCfg, &ZrtMt_CFGGetTerminalNameCfg>("GetTerminalNameCfg"),
    Caller<&CConfigCtrl::GetLoginPwdCfg, &ZrtMt_CFGGetLoginPwdCfg>("GetLoginPwdCfg"),
    Caller<&CConfigCtrl::GetPortCfg, &ZrtMt_CFGGetPortCfg>("GetPortCfg"),
    Caller<&CConfigCtrl::GetLogCfg, &ZrtMt_CFGGetLogCfg>("GetLogCfg"),
    Caller<&CConfigCtrl::GetSysUpgradeRt, &ZrtMt_CFGGetSysUpgradeRt>("GetSysUpgradeRt"),
    Caller<&CConfigCtrl::GetConfUsedPortsRt, &ZrtMt_CFGGetConfUsedPortsRt>("GetConfUsedPortsRt"),
    Caller<&CConfigCtrl::GetMcUsedPortsRt, &ZrtMt_CFGGetMcUsedPortsRt>("GetMcUsedPortsRt"),
    Caller<&CConfigCtrl::GetVodUsedPortsRt, &ZrtMt_CFGGetVodUsedPortsRt>("GetVodUsedPortsRt"),
    Caller<&CConfigCtrl::GetImUsedPortsRt, &ZrtMt_CFGGetImUsedPortsRt>("GetImUsedPortsRt"),
    Caller<&CConfigCtrl::GetLoginIMParamCfg, &ZrtMt_CFGGetLoginIMParamCfg>("GetLoginIMParamCfg"),
    Caller<&CConfigCtrl::GetBandWidthRt, &ZrtMt_CFGGetBandWidthRt>("GetBandWidthRt"),
    Caller<&CConfigCtrl::GetSysCtrlSrvInfoRt, &ZrtMt_CFGGetSysCtrlSrvInfoRt>("GetSysCtrlSrvInfoRt"),
    Caller<&CConfigCtrl::GetSysCtrlSrvNumRt, &ZrtMt_CFGGetSysCtrlSrvNumRt>("GetSysCtrlSrvNumRt"),
    Caller<&CConfigCtrl::GetSysCtrlDefSrvInfoCfg, &ZrtMt_CFGGetSysCtrlDefSrvInfoCfg>("GetSysCtrlDefSrvInfoCfg"),
    Caller<&CConfigCtrl::GetSysCtrlDefSrvNumCfg, &ZrtMt_CFGGetSysCtrlDefSrvNumCfg>("GetSysCtrlDefSrvNumCfg"),
    Caller<&CConfigCtrl::GetAnswerModeCfg, &ZrtMt_CFGGetAnswerModeCfg>("GetAnswerModeCfg"),
    Caller<&CConfigCtrl::GetCallBitrateCfg, &ZrtMt_CFGGetCallBitrateCfg>("GetCallBitrateCfg"),
    Caller<&CConfigCtrl::GetAutoSendSharedContentCfg, &ZrtMt_CFGGetAutoSendSharedContentCfg>("GetAutoSendSharedContentCfg"),
    Caller<&CConfigCtrl::GetLoginPlatformSrvCfg, &ZrtMt_CFGGetLoginPlatformSrvCfg>("GetLoginPlatformSrvCfg"),
    Caller<&CConfigCtrl::GetSmoothSendCfg, &ZrtMt_CFGGetSmoothSendCfg>("GetSmoothSendCfg"),
    Caller<&CConfigCtrl::GetUseFtpCfg, &ZrtMt_CFGGetUseFtpCfg>("GetUseFtpCfg"),
    Caller<&CConfigCtrl::GetIsH323StackStandRt, &ZrtMt_CFGGetIsH323StackStandRt>("GetIsH323StackStandRt"),
    Caller<&CConfigCtrl::GetH323CallingPortRt, &ZrtMt_CFGGetH323CallingPortRt>("GetH323CallingPortRt"),
    CallerRemote<&CConfigCtrl::GetIPQoSCfgReq, &ZrtMt_CFGGetIPQoSCfgReq>("GetIPQoSCfgReq"),
    CallerRemote<&CConfigCtrl::GetMTUCfgReq, &ZrtMt_CFGGetMTUCfgReq>("GetMTUCfgReq"),
    CallerRemote<&CConfigCtrl::GetNATCfgReq, &ZrtMt_CFGGetNATCfgReq>("GetNATCfgReq"),
    CallerRemote<&CConfigCtrl::GetAPSListCfgReq, &ZrtMt_CFGGetAPSListCfgReq>("GetAPSListCfgReq"),
    CallerRemote<&CConfigCtrl::GetCurAPSRtReq, &ZrtMt_CFGGetCurAPSRtReq>("GetCurAPSRtReq"),
    CallerRemote<&CConfigCtrl::GetXNURtReq, &ZrtMt_CFGGetXNURtReq>("GetXNURtReq"),
    OneRemote<&CConfigCtrl::GetNSRtReq, &ZrtMt_CFGGetNSRtReq>("GetNSRtReq"),
    CallerRemote<&CConfigCtrl::GetCSUCfgReq, &ZrtMt_CFGGetCSUCfgReq>("GetCSUCfgReq"),
    CallerRemote<&CConfigCtrl::GetSUSCfgReq, &ZrtMt_CFGGetSUSCfgReq>("GetSUSCfgReq"),
    CallerRemote<&CConfigCtrl::GetNTSCfgReq, &ZrtMt_CFGGetNTSCfgReq>("GetNTSCfgReq"),
    CallerRemote<&CConfigCtrl::GetNTPCfgReq, &ZrtMt_CFGGetNTPCfgReq>("GetNTPCfgReq"),
    CallerRemote<&CConfigCtrl::GetVODCfgReq, &ZrtMt_CFGGetVODCfgReq>("GetVODCfgReq"),
    CallerRemote<&CConfigCtrl::GetStreamMediaCfgReq, &ZrtMt_CFGGetStreamMediaCfgReq>("GetStreamMediaCfgReq"),
    CallerRemote<&CConfigCtrl::GetSipSvrCfgReq, &ZrtMt_CFGGetSipSvrCfgReq>("GetSipSvrCfgReq"),
    CallerRemote<&CConfigCtrl::GetNMSCfgReq, &ZrtMt_CFGGetNMSCfgReq>("GetNMSCfgReq"),
    CallerRemote<&CConfigCtrl::GetVRSCfgReq, &ZrtMt_CFGGetVRSCfgReq>("GetVRSCfgReq"),
    CallerRemote<&CConfigCtrl::GetDCSCfgReq, &ZrtMt_CFGGetDCSCfgReq>("GetDCSCfgReq"),
    CallerRemote<&CConfigCtrl::GetPlatformApiRtReq, &ZrtMt_CFGGetPlatformApiRtReq>("GetPlatformApiRtReq"),
    CallerRemote<&CConfigCtrl::GetMicroBlogRtReq, &ZrtMt_CFGGetMicroBlogRtReq>("GetMicroBlogRtReq"),
    CallerRemote<&CConfigCtrl::GetSocks5PxyCfgReq, &ZrtMt_CFGGetSocks5PxyCfgReq>("GetSocks5PxyCfgReq"),
    CallerRemote<&CConfigCtrl::GetSvrLoginTacticsCfgReq, &ZrtMt_CFGGetSvrLoginTacticsCfgReq>("GetSvrLoginTacticsCfgReq"),
    CallerRemote<&CConfigCtrl::GetSvrLoginStatusRtReq, &ZrtMt_CFGGetSvrLoginStatusRtReq>("GetSvrLoginStatusRtReq"),
    CallerRemote<&CConfigCtrl::GetUserPrevilegeRtReq, &ZrtMt_CFGGetUserPrevilegeRtReq>("GetUserPrevilegeRtReq"),
    CallerRemote<&CConfigCtrl::GetUserInfoFromApsRtReq, &ZrtMt_CFGGetUserInfoFromApsRtReq>("GetUserInfoFromApsRtReq"),
    CallerRemote<&CConfigCtrl::GetH323CfgReq, &ZrtMt_CFGGetH323CfgReq>("GetH323CfgReq"),
    CallerRemote<&CConfigCtrl::GetMCCfgReq, &ZrtMt_CFGGetMCCfgReq>("GetMCCfgReq"),
    CallerRemote<&CConfigCtrl::GetAudVolInCfgReq, &ZrtMt_CFGGetAudVolInCfgReq>("GetAudVolInCfgReq"),
    CallerRemote<&CConfigCtrl::GetAudVolOutCfgReq, &ZrtMt_CFGGetAudVolOutCfgReq>("GetAudVolOutCfgReq"),
    CallerRemote<&CConfigCtrl::GetAnsCfgReq, &ZrtMt_CFGGetAnsCfgReq>("GetAnsCfgReq"),
    CallerRemote<&CConfigCtrl::GetAgcCfgReq, &ZrtMt_CFGGetAgcCfgReq>("GetAgcCfgReq"),
    CallerRemote<&CConfigCtrl::GetAecCfgReq, &ZrtMt_CFGGetAecCfgReq>("GetAecCfgReq"),
    CallerRemote<&CConfigCtrl::GetLostPktResendCfgReq, &ZrtMt_CFGGetLostPktResendCfgReq>("GetLostPktResendCfgReq"),
    CallerRemote<&CConfigCtrl::GetAudioPrecedenceCfgReq, &ZrtMt_CFGGetAudioPrecedenceCfgReq>("GetAudioPrecedenceCfgReq"),
    CallerRemote<&CConfigCtrl::GetPriVidEncParamCfgReq, &ZrtMt_CFGGetPriVidEncParamCfgReq>("GetPriVidEncParamCfgReq"),
    CallerRemote<&CConfigCtrl::GetAssVidEncParamCfgReq, &ZrtMt_CFGGetAssVidEncParamCfgReq>("GetAssVidEncParamCfgReq"),
    CallerRemote<&CConfigCtrl::GetVideoDecParamCfgReq, &ZrtMt_CFGGetVideoDecParamCfgReq>("GetVideoDecParamCfgReq"),
    CallerRemote<&CConfigCtrl::GetAudioPriorCfgReq, &ZrtMt_CFGGetAudioPriorCfgReq>("GetAudioPriorCfgReq"),
    CallerRemote<&CConfigCtrl::GetPriVidPriorCfgReq, &ZrtMt_CFGGetPriVidPriorCfgReq>("GetPriVidPriorCfgReq"),
    CallerRemote<&CConfigCtrl::GetPcAssVidPriorCfgReq, &ZrtMt_CFGGetPcAssVidPriorCfgReq>("GetPcAssVidPriorCfgReq"),
    CallerRemote<&CConfigCtrl::GetVidAssVidPriorCfgReq, &ZrtMt_CFGGetVidAssVidPriorCfgReq>("GetVidAssVidPriorCfgReq"),
    CallerRemote<&CConfigCtrl::GetPlayAniSoundInIdleCfgReq, &ZrtMt_CFGGetPlayAniSoundInIdleCfgReq>("GetPlayAniSoundInIdleCfgReq"),
    CallerRemote<&CConfigCtrl::GetCodecVideoSrcCfgReq, &ZrtMt_CFGGetCodecVideoSrcCfgReq>("GetCodecVideoSrcCfgReq"),
    CallerRemote<&CConfigCtrl::GetMCInfoRtReq, &ZrtMt_CFGGetMCInfoRtReq>("GetMCInfoRtReq"),
    CallerRemote<&CConfigCtrl::GetCallInfoRtReq, &ZrtMt_CFGGetCallInfoRtReq>("GetCallInfoRtReq"),
    CallerRemote<&CConfigCtrl::GetChanInfoRtReq, &ZrtMt_CFGGetChanInfoRtReq>("GetChanInfoRtReq"),
    CallerRemote<&CConfigCtrl::GetIsSatelliteMTRtReq, &ZrtMt_CFGGetIsSatelliteMTRtReq>("GetIsSatelliteMTRtReq"),
    CallerRemote<&CConfigCtrl::GetChrmanPollSchemesCfgReq, &ZrtMt_CFGGetChrmanPollSchemesCfgReq>("GetChrmanPollSchemesCfgReq"),
    CallerRemote<&CConfigCtrl::GetChrmanOperateCfgReq, &ZrtMt_CFGGetChrmanOperateCfgReq>("GetChrmanOperateCfgReq"),
    CallerRemote<&CConfigCtrl::GetShowConfStateCfgReq, &ZrtMt_CFGGetShowConfStateCfgReq>("GetShowConfStateCfgReq"),
    CallerRemote<&CConfigCtrl::GetShowConfTimeCfgReq, &ZrtMt_CFGGetShowConfTimeCfgReq>("GetShowConfTimeCfgReq"),
    CallerRemote<&CConfigCtrl::GetShowSystimeTimeCfgReq, &ZrtMt_CFGGetShowSystimeTimeCfgReq>("GetShowSystimeTimeCfgReq"),
    CallerRemote<&CConfigCtrl::GetShowShortMsgInConfCfgReq, &ZrtMt_CFGGetShowShortMsgInConfCfgReq>("GetShowShortMsgInConfCfgReq"),
    CallerRemote<&CConfigCtrl::GetShowAppTipsCfgReq, &ZrtMt_CFGGetShowAppTipsCfgReq>("GetShowAppTipsCfgReq"),
    CallerRemote<&CConfigCtrl::GetStaticPicCfgReq, &ZrtMt_CFGGetStaticPicCfgReq>("GetStaticPicCfgReq"),
    CallerRemote<&CConfigCtrl::GetTelephoneCfgReq, &ZrtMt_CFGGetTelephoneCfgReq>("GetTelephoneCfgReq"),
    CallerRemote<&CConfigCtrl::GetAutoCallCfgReq, &ZrtMt_CFGGetAutoCallCfgReq>("GetAutoCallCfgReq"),
    CallerRemote<&CConfigCtrl::GetFECCCfgReq, &ZrtMt_CFGGetFECCCfgReq>("GetFECCCfgReq"),
    CallerRemote<&CConfigCtrl::GetAutoLoginCfgReq, &ZrtMt_CFGGetAutoLoginCfgReq>("GetAutoLoginCfgReq"),
    CallerRemote<&CConfigCtrl::GetAsymmetricNetCfgReq, &ZrtMt_CFGGetAsymmetricNetCfgReq>("GetAsymmetricNetCfgReq"),
    CallerRemote<&CConfigCtrl::GetUseCallFWCfgReq, &ZrtMt_CFGGetUseCallFWCfgReq>("GetUseCallFWCfgReq"),
    CallerRemote<&CConfigCtrl::GetMCResendParamCfgReq, &ZrtMt_CFGGetMCResendParamCfgReq>("GetMCResendParamCfgReq"),
    CallerRemote<&CConfigCtrl::GetDualStramSrcAdjCfgReq, &ZrtMt_CFGGetDualStramSrcAdjCfgReq>("GetDualStramSrcAdjCfgReq"),
    CallerRemote<&CConfigCtrl::GetCallProtocolCfgReq, &ZrtMt_CFGGetCallProtocolCfgReq>("GetCallProtocolCfgReq"),
    CallerRemote<&CConfigCtrl::GetEncryptTypeCfgReq, &ZrtMt_CFGGetEncryptTypeCfgReq>("GetEncryptTypeCfgReq"),
    CallerRemote<&CConfigCtrl::GetKeepAliveItrvlCfgReq, &ZrtMt_CFGGetKeepAliveItrvlCfgReq>("GetKeepAliveItrvlCfgReq"),
    CallerRemote<&CConfigCtrl::GetFECCfgReq, &ZrtMt_CFGGetFECCfgReq>("GetFECCfgReq"),
    CallerRemote<&CConfigCtrl::GetCallRateLvCfgReq, &ZrtMt_CFGGetCallRateLvCfgReq>("GetCallRateLvCfgReq"),
    CallerRemote<&CConfigCtrl::GetVidBitRationCfgReq, &ZrtMt_CFGGetVidBitRationCfgReq>("GetVidBitRationCfgReq"),
    CallerRemote<&CConfigCtrl::GetTerlInfoRtReq, &ZrtMt_CFGGetTerlInfoRtReq>("GetTerlInfoRtReq"),
    CallerRemote<&CConfigCtrl::GetTerminalNameCfgReq, &ZrtMt_CFGGetTerminalNameCfgReq>("GetTerminalNameCfgReq"),
    CallerRemote<&CConfigCtrl::GetLoginPwdCfgReq, &ZrtMt_CFGGetLoginPwdCfgReq>("GetLoginPwdCfgReq"),
    CallerRemote<&CConfigCtrl::GetEmailCfgReq, &ZrtMt_CFGGetEmailCfgReq>("GetEmailCfgReq"),
    CallerRemote<&CConfigCtrl::GetPortCfgReq, &ZrtMt_CFGGetPortCfgReq>("GetPortCfgReq"),
    CallerRemote<&CConfigCtrl::GetLogCfgReq, &ZrtMt_CFGGetLogCfgReq>("GetLogCfgReq"),
    CallerRemote<&CConfigCtrl::GetSysUpgradeRtReq, &ZrtMt_CFGGetSysUpgradeRtReq>("GetSysUpgradeRtReq"),
    CallerRemote<&CConfigCtrl::GetConfUsedPortsRtReq, &ZrtMt_CFGGetConfUsedPortsRtReq>("GetConfUsedPortsRtReq"),
    CallerRemote<&CConfigCtrl::GetMcUsedPortsRtReq, &ZrtMt_CFGGetMcUsedPortsRtReq>("GetMcUsedPortsRtReq"),
    CallerRemote<&CConfigCtrl::GetVodUsedPortsRtReq, &ZrtMt_CFGGetVodUsedPortsRtReq>("GetVodUsedPortsRtReq"),
    CallerRemote<&CConfigCtrl::GetImUsedPortsRtReq, &ZrtMt_CFGGetImUsedPortsRtReq>("GetImUsedPortsRtReq"),
    CallerRemote<&CConfigCtrl::GetLoginIMParamCfgReq, &ZrtMt_CFGGetLoginIMParamCfgReq>("GetLoginIMParamCfgReq"),
    CallerRemote<&CConfigCtrl::GetBandWidthRtReq, &ZrtMt_CFGGetBandWidthRtReq>("GetBandWidthRtReq"),
    CallerRemote<&CConfigCtrl::GetSysCtrlSrvInfoRtReq, &ZrtMt_CFGGetSysCtrlSrvInfoRtReq>("GetSysCtrlSrvInfoRtReq"),
    CallerRemote<&CConfigCtrl::GetSysCtrlSrvNumRtReq, &ZrtMt_CFGGetSysCtrlSrvNumRtReq>("GetSysCtrlSrvNumRtReq"),
    CallerRemote<&CConfigCtrl::GetSysCtrlDefSrvInfoCfgReq, &ZrtMt_CFGGetSysCtrlDefSrvInfoCfgReq>("GetSysCtrlDefSrvInfoCfgReq"),
    CallerRemote<&CConfigCtrl::GetSysCtrlDefSrvNumCfgReq, &ZrtMt_CFGGetSysCtrlDefSrvNumCfgReq>("GetSysCtrlDefSrvNumCfgReq"),
    CallerRemote<&CConfigCtrl::GetAnswerModeCfgReq, &ZrtMt_CFGGetAnswerModeCfgReq>("GetAnswerModeCfgReq"),
    CallerRemote<&CConfigCtrl::GetCallBitrateCfgReq, &ZrtMt_CFGGetCallBitrateCfgReq>("GetCallBitrateCfgReq"),
    CallerRemote<&CConfigCtrl::GetAutoSendSharedContentCfgReq, &ZrtMt_CFGGetAutoSendSharedContentCfgReq>("GetAutoSendSharedContentCfgReq"),
    CallerRemote<&CConfigCtrl::GetLoginPlatformSrvCfgReq, &ZrtMt_CFGGetLoginPlatformSrvCfgReq>("GetLoginPlatformSrvCfgReq"),
    CallerRemote<&CConfigCtrl::GetSmoothSendCfgReq, &ZrtMt_CFGGetSmoothSendCfgReq>("GetSmoothSendCfgReq"),
    CallerRemote<&CConfigCtrl::GetUseTelnetCfgReq, &ZrtMt_CFGGetUseTelnetCfgReq>("GetUseTelnetCfgReq"),
    CallerRemote<&CConfigCtrl::GetUseHTTPCfgReq, &ZrtMt_CFGGetUseHTTPCfgReq>("GetUseHTTPCfgReq"),
    CallerRemote<&CConfigCtrl::GetUseFtpCfgReq, &ZrtMt_CFGGetUseFtpCfgReq>("GetUseFtpCfgReq"),
    CallerRemote<&CConfigCtrl::GetIsH323StackStandRtReq, &ZrtMt_CFGGetIsH323StackStandRtReq>("GetIsH323StackStandRtReq"),
    CallerRemote<&CConfigCtrl::GetH323CallingPortRtReq, &ZrtMt_CFGGetH323CallingPortRtReq>("GetH323CallingPortRtReq"),
    One<&CConfigCtrl::SetDeviceMacCmd, &ZrtMt_SetDeviceMacCmd>("SetDeviceMacCmd"),
    Caller<&CConfigCtrl::AgentReportShouldConSrvsCmd, &ZrtMt_AgentReportShouldConSrvsCmd>("AgentReportShouldConSrvsCmd"),
    Caller<&CConfigCtrl::AgentReportExceptionLogCmd, &ZrtMt_AgentReportExceptionLogCmd>("AgentReportExceptionLogCmd"),
    One<&CConfigCtrl::AgentSetPackLogInfoCmd, &ZrtMt_AgentSetPackLogInfoCmd>("AgentSetPackLogInfoCmd"),
    One<&CConfigCtrl::AgentStartUploadLogReq, &ZrtMt_AgentStartUploadLogReq>("AgentStartUploadLogReq"),
    One<&CConfigCtrl::AgentPackFileErrorReq, &ZrtMt_AgentPackFileErrorReq>("AgentPackFileErrorReq"),
    One<&CConfigCtrl::ImportCACertCmd, &ZrtMt_ImportCACertCmd>("ImportCACertCmd"),
    One<&CConfigCtrl::ExportAllCACertReq, &ZrtMt_ExportAllCACertReq>("ExportAllCACertReq"),
    One<&CConfigCtrl::QueryCACertInfoReq, &ZrtMt_QueryCACertInfoReq>("QueryCACertInfoReq"),
    One<&CConfigCtrl::GetCACertIDListReq, &ZrtMt_GetCACertIDListReq>("GetCACertIDListReq"),
    One<&CConfigCtrl::ExportCACertByIDReq, &ZrtMt_ExportCACertByIDReq>("ExportCACertByIDReq"),
    One<&CConfigCtrl::DeleteCACertByIDReq, &ZrtMt_DeleteCACertByIDReq>("DeleteCACertByIDReq"),
    One<&CConfigCtrl::ResumeQuorCaCertCmd, &ZrtMt_ResumeQuorCaCertCmd>("ResumeQuorCaCertCmd"),
    One<&CConfigCtrl::EnterDynamicPasswordCmd, &ZrtMt_EnterDynamicPasswordCmd>("EnterDynamicPasswordCmd"),
    One<&CConfigCtrl::CancelStrongAuthCmd, &ZrtMt_CancelStrongAuthCmd>("CancelStrongAuthCmd"),
    One<&CConfigCtrl::GmAndRandomNumSelfTestCmd, &ZrtMt_GmAndRandomNumSelfTestCmd>("GmAndRandomNumSelfTestCmd"),
    One<&CConfigCtrl::GetGmAndRandomNumSelfTestReq, &ZrtMt_GetGmAndRandomNumSelfTestReq>("GetGmAndRandomNumSelfTestReq"),
    One<&CConfigCtrl::GetGmAndRandomNumSelfTestResult, &ZrtMt_GetGmAndRandomNumSelfTestResult>("GetGmAndRandomNumSelfTestResult"),
    Caller<&CConfigCtrl::GetH264SvcCfg, &ZrtMt_CFGGetH264SvcCfg>("GetH264SvcCfg"),
    Caller<&CConfigCtrl::GetLoadAdaptiveVideoCfg, &ZrtMt_CFGGetLoadAdaptiveVideoCfg>("GetLoadAdaptiveVideoCfg"),
    Caller<&CConfigCtrl::GetInnerMcAssVidCfgCfg, &ZrtMt_CFGGetInnerMcAssVidCfgCfg>("GetInnerMcAssVidCfgCfg"),
    Caller<&CConfigCtrl::GetHDVGAImageAdjustCfg, &ZrtMt_CFGGetHDVGAImageAdjustCfg>("GetHDVGAImageAdjustCfg"),
    Caller<&CConfigCtrl::GetHDSnapShotFtpCfgCfg, &ZrtMt_CFGGetHDSnapShotFtpCfgCfg>("GetHDSnapShotFtpCfgCfg"),
    Caller<&CConfigCtrl::GetH460Cfg, &ZrtMt_CFGGetH460Cfg>("GetH460Cfg"),
    Caller<&CConfigCtrl::GetH323PxyCfg, &ZrtMt_CFGGetH323PxyCfg>("GetH323PxyCfg"),
    Caller<&CConfigCtrl::GetMeetingCtrlRt, &ZrtMt_CFGGetMeetingCtrlRt>("GetMeetingCtrlRt"),
    Caller<&CConfigCtrl::GetServerLoginPortCfg, &ZrtMt_CFGGetServerLoginPortCfg>("GetServerLoginPortCfg"),
    Caller<&CConfigCtrl::GetEnableHTTPSCfg, &ZrtMt_CFGGetEnableHTTPSCfg>("GetEnableHTTPSCfg"),
    One<&CConfigCtrl::GetSipConnectionCfg, &ZrtMt_CFGGetSipConnectionCfg>("GetSipConnectionCfg"),
    One<&CConfigCtrl::GetTEnableStrongAutCfg, &ZrtMt_CFGGetTEnableStrongAutCfg>("GetTEnableStrongAutCfg"),
    Caller<&CConfigCtrl::SetH460CfgCmd, &ZrtMt_CFGSetH460Cfg>("SetH460CfgCmd"),
    Caller<&CConfigCtrl::SetH323PxyCfgCmd, &ZrtMt_CFGSetH323PxyCfg>("SetH323PxyCfgCmd"),
    Caller<&CConfigCtrl::SetNmsClientHWInfoCfgCmd, &ZrtMt_CFGSetNmsClientHWInfoCfg>("SetNmsClientHWInfoCfgCmd"),
    Caller<&CConfigCtrl::SetServerLoginPortCfgCmd, &ZrtMt_CFGSetServerLoginPortCfg>("SetServerLoginPortCfgCmd"),
    Caller<&CConfigCtrl::SetEnableHTTPSCfgCmd, &ZrtMt_CFGSetEnableHTTPSCfg>("SetEnableHTTPSCfgCmd"),
    One<&CConfigCtrl::SetSipConnectionCfgCmd, &ZrtMt_CFGSetSipConnectionCfg>("SetSipConnectionCfgCmd"),
    One<&CConfigCtrl::SetTEnableStrongAutCfgCmd, &ZrtMt_CFGSetTEnableStrongAutCfg>("SetTEnableStrongAutCfgCmd"),
    CallerRemote<&CConfigCtrl::GetH264SvcCfgReq, &ZrtMt_CFGGetH264SvcCfgReq>("GetH264SvcCfgReq"),
    CallerRemote<&CConfigCtrl::GetLoadAdaptiveVideoCfgReq, &ZrtMt_CFGGetLoadAdaptiveVideoCfgReq>("GetLoadAdaptiveVideoCfgReq"),
    CallerRemote<&CConfigCtrl::GetInnerMcAssVidCfgCfgReq, &ZrtMt_CFGGetInnerMcAssVidCfgCfgReq>("GetInnerMcAssVidCfgCfgReq"),
    CallerRemote<&CConfigCtrl::GetHDVGAImageAdjustCfgReq, &ZrtMt_CFGGetHDVGAImageAdjustCfgReq>("GetHDVGAImageAdjustCfgReq"),
    CallerRemote<&CConfigCtrl::GetHDVideoSrcTagCfgReq, &ZrtMt_CFGGetHDVideoSrcTagCfgReq>("GetHDVideoSrcTagCfgReq"),
    CallerRemote<&CConfigCtrl::GetHDSnapShotFtpCfgCfgReq, &ZrtMt_CFGGetHDSnapShotFtpCfgCfgReq>("GetHDSnapShotFtpCfgCfgReq"),
    CallerRemote<&CConfigCtrl::GetH460CfgReq, &ZrtMt_CFGGetH460CfgReq>("GetH460CfgReq"),
    CallerRemote<&CConfigCtrl::GetH323PxyCfgReq, &ZrtMt_CFGGetH323PxyCfgReq>("GetH323PxyCfgReq"),
    CallerRemote<&CConfigCtrl::GetMeetingCtrlRtReq, &ZrtMt_CFGGetMeetingCtrlRtReq>("GetMeetingCtrlRtReq"),
    OneRemote<&CConfigCtrl::GetSipConnectionCfgReq, &ZrtMt_CFGGetSipConnectionCfgReq>("GetSipConnectionCfgReq"),
    OneRemote<&CConfigCtrl::GetTEnableStrongAutCfgReq, &ZrtMt_CFGGetTEnableStrongAutCfgReq>("GetTEnableStrongAutCfgReq"),
    Caller<&CConfigCtrl::BandwidthTestCmd, &ZrtMt_BandwidthTestCmd>("BandwidthTestCmd"),
    // The members written by hand, beside the entry called as they must
    // call it.
    {"StartDownloadUpgradeFileCmd", false, false,
     [](CConfigCtrl& c, uint8_t* buf, uint32_t) { return c.StartDownloadUpgradeFileCmd(reinterpret_cast<char*>(buf)); },
     [](uint8_t* buf, uint32_t) { return ZrtMt_StartDownloadUpgradeFileCmd(reinterpret_cast<char*>(buf), 0, 1); }},
    {"SetAnswerModeCfgCmd", true, false,
     [](CConfigCtrl& c, uint8_t*, uint32_t s) { return c.SetAnswerModeCfgCmd(3, s); },
     [](uint8_t*, uint32_t s) {
       // The member takes the mode by value and the entry takes a pointer to it, so the entry's
       // side needs a local that lives through the call. The value is 3 on both sides and not
       // zero, so that a mode lost on the way can be told from the one that was passed.
       const uint32_t mode = 3;
       return ZrtMt_CFGSetAnswerModeCfg(&mode, s);
     }},
    {"SetSmoothSendCfgCmd", true, false,
     [](CConfigCtrl& c, uint8_t*, uint32_t s) { return c.SetSmoothSendCfgCmd(1, s); },
     [](uint8_t*, uint32_t s) {
       // The same shape as the answer mode: by value into the member, by address into the entry.
       // The local is a uint32_t because the entry's pointer type fixes the width that is read.
       const uint32_t value = 1;
       return ZrtMt_CFGSetSmoothSendCfg(&value, s);
     }},
    {"SetCommEnableCmd", false, false, [](CConfigCtrl& c, uint8_t*, uint32_t) { return c.SetCommEnableCmd(2, 1); },
     [](uint8_t*, uint32_t) {
       // Only the switch goes by address; the 2 before it is passed by value. The two arguments
       // differ, 2 and 1, so a member that swapped them would not produce the same call.
       const BOOL32 on = 1;
       // The last argument is the session, written as 1 because the member has no parameter for it
       // and must supply that number itself.
       return ZrtMt_CFGSetCommEnableCfg(2, &on, 1);
     }},
    {"SetTRtpSamePortCfgCmd", false, false,
     [](CConfigCtrl& c, uint8_t*, uint32_t) { return c.SetTRtpSamePortCfgCmd(1); },
     [](uint8_t*, uint32_t) {
       // The entry reads the switch through a pointer to a BOOL32, while the member is given it by
       // value and has no session parameter.
       const BOOL32 same = 1;
       return ZrtMt_CFGSetTRtpSamePortCfg(&same, 1);
     }},
    {"SetLogCfgCmd (session 1)", false, false, [](CConfigCtrl& c, uint8_t*, uint32_t) { return c.SetLogCfgCmd(1); },
     [](uint8_t*, uint32_t) { return ZrtMt_CFGSetLogCfg(1, 1); }},
    {"GetEnableZurTelnetRt", true, false,
     [](CConfigCtrl& c, uint8_t* buf, uint32_t s) { return c.GetEnableZurTelnetRt(reinterpret_cast<bool*>(buf), s); },
     [](uint8_t* buf, uint32_t s) {
       // The member fills a bool but the entry fills a BOOL32, which is wider. Letting the entry
       // write straight into the buffer would compare two different layouts, so it writes to a
       // local first.
       BOOL32 value = 0;
       const uint32_t ret = ZrtMt_CFGGetUseZurTelnetCfg(&value, s);
       // Brings the entry's result into the form the member leaves: one byte at the start of the
       // buffer, 1 for on and 0 for off, with the rest still zero. It is stored whatever the entry
       // answered; if the entry refuses and leaves the local alone, the byte is 0, as Clear() had
       // left it.
       buf[0] = static_cast<uint8_t>(value);
       return ret;
     }},
    // Its answer is the switch, 0 also for an unknown session (the road test).
    {"GetUseHTTPCfg", false, false,
     [](CConfigCtrl& c, uint8_t*, uint32_t s) { return static_cast<uint32_t>(c.GetUseHTTPCfg(s)); },
     [](uint8_t*, uint32_t s) {
       // Has to start at 0, because the entry's return code is dropped and the local is all that
       // is left when the entry refuses. The member reports only the switch, so there is no code
       // of its own to compare with.
       BOOL32 value = 0;
       (void)ZrtMt_CFGGetUseHTTPCfg(&value, s);
       // The switch stands in the place of the return code, so the comparison of the two answers
       // in the test is a comparison of the two switches. The buffers are not touched by either
       // side and stay equal.
       return static_cast<uint32_t>(value);
     }},
    {"GetEmailCfg", true, false,
     [](CConfigCtrl& c, uint8_t* buf, uint32_t s) {
       // This member fills a std::string, an object that cannot lie in the zeroed raw buffer, so
       // the string is built here and only its characters are copied out for the comparison.
       std::string text;
       const uint32_t ret = c.GetEmailCfg(&text, s);
       // Copies the characters without a terminator; the buffer is zeroed, so the byte after them
       // is 0 already. An empty string copies nothing and leaves the buffer as it was.
       std::memcpy(buf, text.data(), text.size());
       return ret;
     },
     [](uint8_t* buf, uint32_t s) {
       // The entry writes to a character array and is told its size, 50. Zeroing it first means
       // that an entry which writes nothing leaves an empty text and not stray bytes from the
       // stack.
       char text[50] = {};
       const uint32_t ret = ZrtMt_CFGGetEmailCfg(text, sizeof text, s);
       // Copies only the characters before the terminator, at most 50 if there is none, so that
       // bytes behind the terminator cannot make the buffers differ. On a refusal nothing is
       // copied, and the row then matches only if the member leaves its string empty too.
       if (ret == 0) std::memcpy(buf, text, strnlen(text, sizeof text));
       return ret;
     }},
};

// A message as the session posted it: its name and its bodies (type name
// and bytes of each).
struct ConfigFwdPost {
  // The message id as text, taken from the decoded message.
  std::string name;
  // One string for each body, in the order of the message: the type name, a colon, then the
  // serialized bytes. The type name is needed because two bodies of different types can have the
  // same bytes, for instance none at all when no field is set.
  std::vector<std::string> bodies;
  // Compares the name and then the bodies one by one, so the number of bodies, their order, their
  // types and their bytes all count. Comparing two vectors of posts uses this operator for each
  // pair, which makes the order of the messages count as well.
  bool operator==(const ConfigFwdPost&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an expectation on posts fails, so it has
// to stay in the namespace of ConfigFwdPost. It prints the number of bodies and not their content,
// which is serialized binary data.
void PrintTo(const ConfigFwdPost& post, std::ostream* os) { *os << post.name << " (" << post.bodies.size() << " bodies)"; }

// Session 1 of the API of this process (application type 0) logged in at a
// fake access application, with the diagnose and meeting-manager packages
// started before it (the bandwidth test, the run time and the feedback go
// through them).
class ConfigForwardTest : public ::testing::Test {
 protected:
  // The fake peer is made by the bus, so the bus must exist already when this initializer runs.
  // That is decided by the order in which the two members are declared, not by this list.
  ConfigForwardTest() : access_(bus_.Fake(kMtAccessApp)) {}

  // Brings up the API, the packages, the callback, the session and its login in this order. A
  // failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
  // TearDown, which for that reason checks what was started.
  void SetUp() override {
    // The recorded events live outside the fixture and outlast it. Without this, a login result
    // left by an earlier test in the process would be counted below, where exactly one is
    // expected.
    mtapitesting::ClearApiEvents();
    // The base comes first, and TearDown stops it last, after the two packages.
    ASSERT_EQ(bus_.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);
    ASSERT_EQ(bus_.Call([] { return ZrtMt_DiagnoseInit(); }), 0u);
    ASSERT_EQ(bus_.Call([] { return ZrtMt_MGInit(); }), 0u);
    // Has to be set before the login is answered: the login result reaches the test only through
    // this callback, and the check at the end of SetUp counts the events it recorded.
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&mtapitesting::RecordApiEvent), 0u);
    // Braces zero the whole record, so the fields that are not set below are zero and the password
    // array is terminated whatever is copied into it.
    TMtCreateSessionParam_Api param{};
    param.emAppType = 7;
    param.emMode = 1;
    // Copies at most one byte less than the array holds. strncpy writes no terminator when the
    // source fills the limit, so the last byte is left to the zero from the initialization above.
    std::strncpy(param.achPassword, "config-forward-inner-secret", sizeof param.achPassword - 1);
    uint32_t id = 0;
    ASSERT_EQ(bus_.Call([&] { return ZrtMt_CreateSession(&id, &param); }), 0u);
    // The rest of the test depends on this number: the login answer is addressed to instance 1,
    // the table's calls use session 1, and the members without a session parameter address it as
    // well.
    ASSERT_EQ(id, 1u);
    // Lets what creating the session has queued run to its end before the answer is posted, so
    // that the answer does not overtake the work it belongs to.
    bus_.RunUntilIdle();
    // The gateway's answer to the session's login.
    mt::TMtcLoginRet ok;
    // The result must be set to true explicitly; a refused login would not give the tests a
    // session that is logged in.
    ok.set_result(true);
    std::string wire;
    // Encodes the message into the same wire form a real sender would deliver, so the API decodes
    // the answer on its normal path and is not handed a ready object.
    ASSERT_TRUE(MtMakeMsg(ev::Ev_MT_BLL_NewMtcLogin_Rsp, {&ok}).Encode(wire));
    // Sent from the fake access application to the instance of session 1: the application number
    // in the upper 16 bits and 1 in the lower. The length parameter is 16 bits wide, far more than
    // this one small body needs.
    ASSERT_EQ(access_.PostRaw(kConfigFwdSessionOne, kEvMtApiPlain, wire.data(), uint16_t(wire.size())), 0);
    // The post is only queued; the login result is recorded while the bus runs.
    bus_.RunUntilIdle();
    ASSERT_EQ(mtapitesting::ApiEventsOf(kMtApiEvLoginResult).size(), 1u) << "session 1 logged in";
    // Drops what creating the session and logging in sent to the access application. Otherwise the
    // first Posted() would return it together with the messages of the first row, and that row
    // would fail.
    access_.Clear();
  }
  // Stops things in the reverse order of SetUp, each only if it is up, because SetUp may have
  // ended at any of its assertions. The return codes are dropped so that a failing shutdown does
  // not cover the failure that came first.
  void TearDown() override {
    if (ZrtMt_MGIsInited() != 0) (void)bus_.Call([] { return ZrtMt_MGUninit(); });
    if (ZrtMt_DiagnoseIsInited() != 0) (void)bus_.Call([] { return ZrtMt_DiagnoseUninit(); });
    if (ZrtMt_IsBSInited() != 0) (void)bus_.Call([] { return ZrtMt_BSUninit(); });
    // Lets the messages of the shutdown run out while the bus and the peer still exist; both are
    // destroyed with the fixture right after.
    bus_.RunUntilIdle();
  }

  // What session 1 posted to the access application since the last call,
  // oldest first.
  std::vector<ConfigFwdPost> Posted() {
    // A call returns before its messages have reached the peer. Without running the bus first,
    // they would be missing here and turn up in the result of the next call.
    bus_.RunUntilIdle();
    // A new log for each call, so that the result holds what this collection brings in and nothing
    // from an earlier one.
    mtapitesting::PostedLog log;
    log.Collect(access_);
    std::vector<ConfigFwdPost> out;
    for (const auto& got : log.All()) {
      // Starts with the name and no bodies; a message without bodies stays like this and compares
      // equal to another of the same name.
      ConfigFwdPost post{got->msg.GetMsgId(), {}};
      for (uint32_t i = 0; i < got->msg.GetBodyCount(); ++i) {
        // May be null, which the line below allows for. The type name is taken from the message
        // and not from the body, so it is there in that case too.
        const google::protobuf::Message* body = got->msg.GetBody(i);
        // For a type named T the string is "T:" followed by the bytes. A null body gives just
        // "T:", which is also what a body with no field set gives, since protobuf serializes that
        // to nothing.
        post.bodies.push_back(std::string(got->msg.GetBodyTypeName(i)) + ":" +
                              (body != nullptr ? body->SerializeAsString() : std::string()));
      }
      out.push_back(std::move(post));
    }
    return out;
  }

  // Declared before the peer on purpose: members are initialized in the order of declaration and
  // destroyed in the reverse, so the bus is there when the peer is taken from it and still there
  // when the peer goes away.
  mtbustest::BusHarness bus_;
  mtbustest::FakePeer access_;
};

// Runs each row twice on session 1, first the member and then the entry, and compares three
// things: the answer, the whole buffer and the messages posted. The entry is the measure, so the
// test needs no table of expected values; the fixed expectations are those for remote requests and
// for an unknown session.
TEST_F(ConfigForwardTest, EveryForwarderAnswersAndPostsAsItsEntryOnItsSession) {
  // One adapter serves all rows, and the session is not reset between them either. A row runs on
  // whatever the rows before it have set, which does not matter as long as its two calls see the
  // same state.
  CConfigCtrl ctrl;
  // Created once outside the loop, since it allocates 8 MiB; Clear() gives each call its zeroed
  // start.
  ConfigFwdBuffers bufs;
  // Guards against a run that proves nothing: if no call posted at all, for instance because the
  // session was not logged in, the empty lists would still be equal in each row.
  size_t posting = 0;
  for (const ConfigFwdRow& row : kConfigFwdRows) {
    // Adds the row's name to each failure inside this pass of the loop; without it a failed
    // expectation would not tell which of the many forwarders it belongs to.
    SCOPED_TRACE(row.name);
    bufs.Clear();
    // The member goes first, on session 1, the only session there is. A row whose member takes no
    // session drops the number and must arrive at the same one by itself.
    const uint32_t got = row.member(ctrl, bufs.member.get(), 1);
    // Must be collected before the entry is called, or the messages of both calls would land in
    // one list and there would be nothing to compare it with.
    const auto posted = Posted();
    // The entry gets a zeroed buffer of its own and not the one the member has just filled, so
    // both calls start from the same input.
    const uint32_t want = row.entry(bufs.entry.get(), 1);
    const auto again = Posted();
    EXPECT_EQ(got, want);
    // Compares all 4 MiB and not just the size of the record, so a member that fills too much, too
    // little or the wrong record is found without the test knowing the record's size. For a setter
    // it shows that both sides left their input in the same state.
    EXPECT_EQ(std::memcmp(bufs.member.get(), bufs.entry.get(), kConfigFwdBuffer), 0) << "what was filled";
    EXPECT_EQ(posted, again);
    // Counts rows and not messages: a member that posts three messages adds 1, as does one that
    // posts a single message. The total is checked after the loop.
    posting += posted.empty() ? 0 : 1;
    if (row.remote) {
      EXPECT_EQ(got, 1u) << "the local data share has no remote requests";
      // Checking one of the two lists is enough, since they have already been compared with each
      // other.
      EXPECT_TRUE(posted.empty());
    }
    if (row.takesSession) {
      // The caller's session is the one addressed: there is no session 2.
      bufs.Clear();
      // A member that ignored its parameter and used session 1 would answer and post here as it
      // did above, which is how the row shows that the caller's number is passed on. The entry is
      // not called again; the expected answer, 1, is fixed.
      EXPECT_EQ(row.member(ctrl, bufs.member.get(), 2), 1u);
      EXPECT_TRUE(Posted().empty());
    }
  }
  // Most of them post (the rest refuse a zeroed record or only read).
  EXPECT_GT(posting, 100u);
  // Each row has collected its own messages, so anything found now was posted late, after the bus
  // had gone idle for the last row, and would belong to none of the comparisons.
  EXPECT_TRUE(Posted().empty());
}

}  // namespace
