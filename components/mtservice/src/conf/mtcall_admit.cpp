// Call admission (outgoing calls, incoming calls and joins) and the call
// records of the terminal's call history.

#include <cstdint>
#include <ctime>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "modules/mtservicesechandler.h"
#include "modules/mtserviceupgradehandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structnet.pb.h"

namespace mtcalladmit {

// The text cut to at most `max` bytes, never inside a UTF-8 character.
std::string AdmitCutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  // Reached only when the text is longer than `max`, so text[end] is a valid byte to look at. With
  // `max` 4 and "abc" followed by a two-byte character, text[4] is that character's second byte,
  // so `end` drops to 3. text[3] is its lead byte, which stops the loop, and "abc" is returned.
  size_t end = max;
  // text[end] is the first byte left out: while it continues a character,
  // that character would be cut, so it goes too.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

uint32_t AdmitNow() { return static_cast<uint32_t>(std::time(nullptr)); }

// h323id from the emAlias entries and e164 from the emE164 entries (a later
// entry of a type overwrites an earlier one).
void AdmitTakeAliases(const mt::TRpMtAlias& aliases, mt::TMTCallRecord& record) {
  // Entries of other types are skipped, and a type that is absent leaves its field in the record
  // as it was. ModifyCallRecordWithUpdatePeerInfo relies on this: a peer that reports only a
  // number does not wipe the name already recorded.
  for (const auto& a : aliases.alias()) {
    if (a.type() == mt::emAlias) record.set_h323id(a.alias());
    if (a.type() == mt::emE164) record.set_e164(a.alias());
  }
}

// The whole record travels as the message body, for inserts and changes alike; only the message
// name tells them apart. Callers are not told about a failed post, and m_tCallRecord keeps its new
// content either way.
void AdmitPostRecord(const char* name, const mt::TMTCallRecord& record) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(record);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);  // a failure is logged by the post
}

// The terminal's own IPv4 and IPv6 addresses for the self-call check.
struct AdmitLocalAddr {
  uint32_t ipv4 = 0;
  std::string ipv6;
  uint32_t ipType = mt::emOnlyIpV4;
};

// The address family in use comes from the network state even when NAT replaces the addresses, so
// NAT changes what is compared but not which families are compared.
AdmitLocalAddr AdmitReadLocalAddr() {
  mt::TNetUsedInfo used;
  (void)mtDscGetData("emMt_Rt_NetUsedInfo", &used);  // unread: zero addresses
  AdmitLocalAddr local{used.ip(), used.ipv6(), static_cast<uint32_t>(used.cur_ip_type())};
  mt::TMTNat nat;
  // With NAT enabled both addresses are replaced together. If the NAT configuration has no IPv6
  // text, the own IPv6 becomes empty and AdmitSameIpv6 then matches nothing.
  if (mtDscGetData("emMt_Cfg_NAT", &nat) == 0 && nat.enable()) {
    local.ipv4 = nat.ip();
    local.ipv6 = nat.ipv6();
  }
  return local;
}

// An IPv6 text is the own address only when there is one: an empty text
// (no IPv6 address in use) matches nothing.
bool AdmitSameIpv6(const std::string& own, const std::string& called) { return !own.empty() && own == called; }

}  // namespace mtcalladmit

// ---------------------------------------------------------------- admission

bool CMtCall::PreJudgeMakeCall(const mt::TMtCallParam& param, uint32_t& reason) {
  // The checks run in a fixed order: satellite restriction, registration, running authentication,
  // call to oneself. The first one that fails ends the function, so its reason is the one the
  // caller sees. When the call is admitted, `reason` is not written.
  mt::TMTSatelliteFlag sate;
  // The restriction needs a successful read: if the satellite flag cannot be read, the terminal is
  // treated as an ordinary one and the checks go on.
  if (mtDscGetData("emMt_Rt_IsSatelliteMT", &sate) == 0 && sate.is_sate() && !sate.p2p_enable()) {
    MT_LOG_INFO(kMdlMtConf,
                "[CMtCall::OnMakeCall] local Sate do not has p2p right, not be allowed to makecall, return");
    reason = mt::emDisconnect_Local;
    return false;
  }

  const bool byIp = param.call_addr_type() == mt::emAddrIP;
  mt::TBOOL32 registered;
  // SIP and H.323 need a registration only when the peer is called by number or alias, since an IP
  // address needs no server to resolve it. The emrtc case has no such exception and demands
  // registration for IP calls too. Other protocols pass without a registration check.
  switch (param.conf_protocol()) {
    case mt::emrtc:
      // A failed read counts as not registered. The `||` stops there, so the value is looked at
      // only after a successful read.
      if (mtDscGetData("emMt_Rt_IsRtcRigisted", &registered) != 0 || !registered.value()) {
        reason = mt::emDisConnect_NotRegedToCallFailed;
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall] Rtc Rigist Failed, Call E164&Alias not be allowed , return");
        return false;
      }
      break;
    case mt::emsip:
      if (!byIp && (mtDscGetData("emMt_Rt_IsSipRigisted", &registered) != 0 || !registered.value())) {
        reason = mt::emDisConnect_NotRegedToCallFailed;
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall] Sip Rigist Failed, Call E164&Alias not be allowed , return");
        return false;
      }
      break;
    case mt::em323:
      if (!byIp && (mtDscGetData("emMt_Rt_IsGkRigisted", &registered) != 0 || !registered.value())) {
        reason = mt::emDisConnect_NotRegedToCallFailed;
        MT_LOG_INFO(kMdlMtConf,
                    "[CMtCall::OnMakeCall] H323 GK Rigist Failed, Call E164&Alias not be allowed , return");
        return false;
      }
      break;
    default:
      break;
  }

  (void)CMtServiceUpgradeHandler::GetInstance()->CheckUpgradeStatusForCall();  // always allows the call

  if (CMtServiceSecHandler::GetInstance()->m_emSecAutState == CMtServiceSecHandler::emSecAuting) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::PreJudgeMakeCall]MT is strongAuthing, so hangup the call");
    return false;  // the reason stays as the caller passed it
  }

  if (byIp) {
    const mtcalladmit::AdmitLocalAddr local = mtcalladmit::AdmitReadLocalAddr();
    const mt::TNetAddr& called = param.called_addr();
    bool same = false;
    // Only the families in use are compared, so an IPv4 match means nothing on a terminal that
    // runs IPv6 only. With both in use, one matching family is enough to refuse the call.
    switch (local.ipType) {
      case mt::emOnlyIpV4:
        same = local.ipv4 == called.ip();
        if (same) MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall] local_ip is the same as peer_ip, so hangup the call ");
        break;
      case mt::emOnlyIpV6:
        same = mtcalladmit::AdmitSameIpv6(local.ipv6, called.ip_v6());
        if (same) {
          MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall] local_ip_V6 is the same as peer_ip_V6, so hangup the call ");
        }
        break;
      case mt::emBothV4V6:
        same = local.ipv4 == called.ip() || mtcalladmit::AdmitSameIpv6(local.ipv6, called.ip_v6());
        if (same) {
          MT_LOG_INFO(kMdlMtConf,
                      "[CMtCall::OnMakeCall] local_ip_V4V6 is the same as peer_ip_V4V6, so hangup the call ");
        }
        break;
      // An unknown address type is only logged; `same` stays false and the call is not refused
      // here.
      default:
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall] local_ip_Type is error ");
        break;
    }
    if (same) {
      reason = mt::emDisconnect_Local;
      return false;
    }
  } else if (param.call_addr_type() == mt::emAddrE164) {
    // Entries of other types before the number are skipped. The own number is fetched for the
    // protocol of this call, as it may differ between protocols. Calls by alias have no self-call
    // check at all.
    for (const auto& a : param.called_alias().alias()) {
      if (a.type() != mt::emE164) continue;
      std::string own;
      GetCurrentMtE164(own, param.conf_protocol());
      if (a.alias() == own) {
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnMakeCall] local_E164 is the same as peer_E164, so hangup the call ");
        reason = mt::emDisconnect_Local;
        return false;
      }
      break;  // only the first E164 alias counts
    }
  }
  return true;
}

bool CMtCall::CheckCallPermission() {
  (void)CMtServiceUpgradeHandler::GetInstance()->CheckUpgradeStatusForCall();  // always allows the call
  const CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  if (sec->m_emSecAutState == CMtServiceSecHandler::emSecAuting) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd]MT is strongAuthing, so hangup the call");
    return false;
  }
  // After a successful authentication only the call it was made for may go on. If m_tTerAuthMsg
  // holds call id 7 and m_tCallParam holds 9, the result is false; with 7 in both it is true. In
  // states other than emSecAuting and emSecAutsuc the call id is not compared, so m_tCallParam
  // must be filled in before this check.
  if (sec->m_emSecAutState == CMtServiceSecHandler::emSecAutsuc && sec->m_tTerAuthMsg.callid() != m_tCallParam.callid()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnCallincomingInd]callid is not same");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- call records

std::string CMtCall::CallRecordAddrText(const mt::TNetAddr& addr) {
  // Only an address marked as IPv6 uses the text form; any other type value is formatted from the
  // 32-bit IPv4 field.
  if (addr.ip_type() == mt::emIpV6) {
    const std::string& v6 = addr.ip_v6();
    if (v6.empty()) {
      MT_LOG_INFO(kMdlMtConf, "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!", 0u,
                  static_cast<int>(kCallRecordIpv6Max), 0u, 0, __FILE_NAME__, __LINE__);
      return std::string();
    }
    return mtcalladmit::AdmitCutUtf8(v6, kCallRecordIpv6Max);
  }
  char text[16] = {};
  (void)mtIpToStr(addr.ip(), text);
  return text;
}

void CMtCall::InsertOutCallRecord(const mt::TMtCallParam& param) {
  mt::TMTCallRecord record;
  record.set_time(mtcalladmit::AdmitNow());
  record.set_callrecordtype(mt::emCallOut);
  record.set_confmode(mt::emP2PConf);
  // Without a channel manager the video counts as not switched off, so m_bAudioOnly alone decides
  // the call type below.
  const bool videoOff = m_pcChanMgr != nullptr && m_pcChanMgr->m_bUIVidOffCmd != 0;
  record.set_calltype(m_bAudioOnly != 0 || videoOff ? mt::emAudio : mt::emVideo);
  record.set_addrtype(param.call_addr_type());
  record.set_rate(param.call_rate());
  record.set_ip(CallRecordAddrText(param.called_addr()));
  // This must come before the switch, which takes the description from the e164 or h323id field
  // just filled. A call by number with the entry "5001" is therefore described as "5001"; without
  // such an entry the description is empty.
  mtcalladmit::AdmitTakeAliases(param.called_alias(), record);
  switch (param.call_addr_type()) {
    case mt::emAddrIP:
      record.set_describe(record.ip());
      break;
    case mt::emAddrE164:
      record.set_describe(record.e164());
      break;
    case mt::emAddrAlias:
      record.set_describe(record.h323id());
      break;
    default:
      break;
  }
  // The copy is kept because the ModifyCallRecord methods edit m_tCallRecord and post it again in
  // full. Each insert replaces the previous record, so later changes go to the newest one.
  m_tCallRecord = record;
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordInsert_Req, m_tCallRecord);
}

void CMtCall::InsertCreateConfCallRecord(const mt::TMtCallParam& param) {
  mt::TMTCallRecord record;
  record.set_time(mtcalladmit::AdmitNow());
  record.set_callrecordtype(mt::emCallOut);
  record.set_rate(param.call_rate());
  record.set_confmode(mt::emMCCConf);
  record.set_addrtype(param.call_addr_type());
  record.set_ip(CallRecordAddrText(param.called_addr()));
  mtcalladmit::AdmitTakeAliases(param.called_alias(), record);
  // The conference name describes the record whatever the address type, unlike in
  // InsertOutCallRecord. It is cut by bytes, so a name in multi-byte characters keeps fewer
  // characters than the limit.
  record.set_describe(mtcalladmit::AdmitCutUtf8(param.conf_base_info().conf_name(), kCallRecordNameMax));
  m_tCallRecord = record;
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordInsert_Req, m_tCallRecord);
}

void CMtCall::InsertConfCallRecord(const mt::TMtCreateConfParam& param) {
  mt::TMTCallRecord record;
  record.set_time(mtcalladmit::AdmitNow());
  record.set_callrecordtype(mt::emCallOut);
  record.set_rate(param.conf_bitrate());
  record.set_confmode(mt::emMCCConf);
  // The creation parameters supply no peer address or aliases here, so ip, e164 and h323id stay
  // empty although the address type is a number. ModifyCallRecordE164 can put a number into the
  // kept record later.
  record.set_addrtype(mt::emAddrE164);
  record.set_describe(mtcalladmit::AdmitCutUtf8(param.conf_name(), kCallRecordNameMax));
  m_tCallRecord = record;
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordInsert_Req, m_tCallRecord);
}

void CMtCall::InsertJoinConfCallRecord(const mt::TMtJoinConfParam& param) {
  mt::TMTCallRecord record;
  record.set_time(mtcalladmit::AdmitNow());
  record.set_callrecordtype(mt::emCallOut);
  // The rate is taken from the call object and not from the join parameters, so m_wCallbitrate has
  // to be set before this method runs.
  record.set_rate(m_wCallbitrate);
  record.set_confmode(mt::emMCCConf);
  record.set_calltype(param.is_dial() ? mt::emAudio : mt::emVideo);
  if (param.is_dial()) record.set_phonenumber(param.dial_num());
  record.set_e164(param.conf_e164());
  record.set_h323id(param.conf_name());
  // Both branches are strings owned by `param`, so the reference binds without a copy. With an
  // empty name and the number "1234" the record is described as "1234".
  const std::string& describe = param.conf_name().empty() ? param.conf_e164() : param.conf_name();
  record.set_describe(mtcalladmit::AdmitCutUtf8(describe, kCallRecordNameMax));
  m_tCallRecord = record;
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordInsert_Req, m_tCallRecord);
}

void CMtCall::InsertIncomingCallRecord(const mt::TMtCallParam& param, bool missed) {
  mt::TMTCallRecord record;
  const mt::TNetAddr& calling = param.calling_addr();
  // The family is chosen by the called address, that is, the local side of the call. The calling
  // address is copied so that its type can be set to IPv6, which makes CallRecordAddrText take the
  // text form without changing `param`.
  if (param.called_addr().ip_type() == mt::emIpV6) {
    mt::TNetAddr v6 = calling;
    v6.set_ip_type(mt::emIpV6);
    record.set_ip(CallRecordAddrText(v6));
  } else {
    char text[16] = {};
    (void)mtIpToStr(calling.ip(), text);
    record.set_ip(text);
  }
  mtcalladmit::AdmitTakeAliases(param.calling_alias(), record);
  record.set_time(mtcalladmit::AdmitNow());
  if (param.endpoint_type() == mt::emEndpointTypeMT) {
    record.set_confmode(mt::emP2PConf);
  } else if (param.endpoint_type() == mt::emEndpointTypeMCU) {
    record.set_confmode(mt::emMCCConf);
  } else {
    record.set_confmode(mt::emConfNone);
  }
  record.set_calltype(m_bAudioOnly != 0 ? mt::emAudio : mt::emVideo);
  // A missed call records the rate that was offered in its parameters; an accepted one records the
  // call object's current rate.
  if (missed) {
    record.set_callrecordtype(mt::emMissed);
    record.set_rate(param.call_rate());
  } else {
    record.set_callrecordtype(mt::emCallIn);
    record.set_rate(m_wCallbitrate);
  }
  // The description takes the first text that is not empty: name, then number, then address. The
  // aliases and the address must already be in the record.
  if (!record.h323id().empty()) {
    record.set_describe(record.h323id());
  } else if (!record.e164().empty()) {
    record.set_describe(record.e164());
  } else {
    record.set_describe(record.ip());
  }

  // A terminal's call can arrive through a configured server, and the calling address is then the
  // server's, not the peer's. The address is dropped and the number identifies the peer instead.
  // This has to follow the choice of description: with the name "room" and the number "5001", the
  // description is first "room" and ends as "5001". Other endpoint types keep their address.
  if (param.endpoint_type() == mt::emEndpointTypeMT) {
    mt::TMtCSUAddr csu;
    mt::TMtSipSvrAddr sip;
    (void)mtDscGetData("emMt_Cfg_CSU", &csu);  // unread: disabled
    (void)mtDscGetData("emMt_Cfg_SipSvr", &sip);
    const bool viaServer =
        (csu.is_enable() && csu.ip() == calling.ip()) || (sip.is_enable() && sip.ip() == calling.ip());
    if (viaServer) {
      record.set_ip("");
      record.set_addrtype(mt::emAddrE164);
      record.set_describe(record.e164());
    }
  }
  m_tCallRecord = record;
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordInsert_Req, m_tCallRecord);
}

void CMtCall::ModifyCallRecordWithUpdatePeerInfo() {
  // The peer's address in its own family (an IPv6 peer keeps its IPv6 text).
  m_tCallRecord.set_ip(CallRecordAddrText(m_tPeerAddr));
  // Any other endpoint type leaves the conference mode as it was set on insert.
  if (m_emPeerEndpointType == mt::emEndpointTypeMT) m_tCallRecord.set_confmode(mt::emP2PConf);
  if (m_emPeerEndpointType == mt::emEndpointTypeMCU) m_tCallRecord.set_confmode(mt::emMCCConf);
  mtcalladmit::AdmitTakeAliases(m_tPeerAlias, m_tCallRecord);
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordModify_Req, m_tCallRecord);
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::ModifyCallRecordWithUpdatePeerInfo]");
}

void CMtCall::ModifyCallRecordE164(const std::string& e164) {
  m_tCallRecord.set_e164(e164);
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordModify_Req, m_tCallRecord);
}

// Turns the kept record into a point-to-point one. The first E164 entry of the peer wins here,
// whereas AdmitTakeAliases keeps the last. With a number the address is cleared and the address
// type follows; without one only the mode changes. The record is posted in both cases.
void CMtCall::ModifyCallRecordToP2P() {
  m_tCallRecord.set_confmode(mt::emP2PConf);
  for (const auto& a : m_tPeerAlias.alias()) {
    if (a.type() != mt::emE164) continue;
    m_tCallRecord.set_e164(a.alias());
    m_tCallRecord.set_ip("");
    m_tCallRecord.set_addrtype(mt::emAddrE164);
    break;
  }
  mtcalladmit::AdmitPostRecord(ev::Ev_MT_RecordModify_Req, m_tCallRecord);
}
