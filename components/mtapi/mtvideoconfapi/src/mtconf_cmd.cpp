// IMtConf: the call commands and the call and conference commands written by
// hand (the table-driven ones are generated from tables/vc/commands_conf.tsv).
//
// Every command logs its line, builds its records and posts one message; it
// answers the post's result (0 posted, 1 no session binding, 10200010 the
// platform refused it). A command refused before its message is built (a null
// text, an argument outside its enumeration) posts nothing and answers 1.
// Passwords travel in the bodies only: no log line names them, and every copy
// the command made (its records, the message's bodies, a copied argument) is
// wiped after the post.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "mtapi/apiconv_cap.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtconf.h"
#include "mtconf_cmd.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// Log module of the lines written here. The number after a command's name in a format string is
// the raw argument, printed before any range check, so a refused call can be found in the log with
// the value that caused it.
constexpr const char* kConfCmdMdl = "MDL_MTAPI_VC";

// The part of an address text or a number that the call parameter takes
// (each part of a split text is cut to 63 characters).
constexpr uint32_t kConfSplitPart = 64;

// The signalling port a protocol calls an address at when none is given:
// SIP 5060, H.323 1720, none for the others.
uint32_t ConfDefaultPort(uint32_t protocol) {
  // The result 0 means "no default", not a port: callers test for it and leave the port field
  // unset. An explicit port never reaches this function; only MakeCallByAddrCmd takes one, and it
  // asks here just when that port is 0.
  if (protocol == mt::emsip) return 5060;
  if (protocol == mt::em323) return 1720;
  return 0;
}

// Appends, so one call parameter can carry several aliases; the first one creates the called_alias
// list. The text has to be terminated, as its length is taken from the terminator.
void ConfAddAlias(mt::TMtCallParam* rec, mt::EmMtAliasType type, const char* text) {
  mt::TMtAlias* alias = rec->mutable_called_alias()->add_alias();
  alias->set_type(type);
  alias->set_alias(text);
}

// Fills only the address part. The call address type is set by the caller, which has to choose
// emAddrIP itself. The port is a default by protocol: emsip gives 5060, em323 gives 1720, and with
// another protocol the record has no port.
void ConfSetIpv4(mt::TMtCallParam* rec, const char* text, uint32_t protocol) {
  uint32_t ip = 0;
  (void)mtStrToNetIp(text, &ip);  // checked valid by the caller
  mt::TNetAddr* addr = rec->mutable_called_addr();
  addr->set_ip_type(mt::emIpV4);
  addr->set_ip(ip);
  if (const uint32_t port = ConfDefaultPort(protocol)) addr->set_port(port);
}

// Unlike the IPv4 form, the address travels as the text itself in ip_v6, without a conversion to a
// number; the port rule is the same.
void ConfSetIpv6(mt::TMtCallParam* rec, const char* text, uint32_t protocol) {
  mt::TNetAddr* addr = rec->mutable_called_addr();
  addr->set_ip_type(mt::emIpV6);
  addr->set_ip_v6(text);
  if (const uint32_t port = ConfDefaultPort(protocol)) addr->set_port(port);
}

}  // namespace

// For commands whose bodies can hold a password. The records are borrowed from the caller and come
// back wiped, so nothing may be read from them after the call. The bodies go into the message in
// list order.
uint32_t ConfPostWiped(const IMtObject& obj, const char* name, std::initializer_list<google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (auto* b : bodies) msg.AddBody(*b);
  // The post has to come before both wipes, or the message would go out with its texts already
  // emptied. The result is kept aside because the wipes run whether the post succeeded or not.
  const uint32_t ret = obj.PostMsgToDispatch(msg);
  for (auto* b : bodies) MtWipeRecordTexts(*b, /*secret_only=*/false);
  // The message's bodies are wiped separately from the caller's records: clearing one set does not
  // clear the texts held in the other.
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) MtWipeRecordTexts(*msg.GetBody(i), /*secret_only=*/false);
  return ret;
}

// One TString body, with a null text answering 1 and posting nothing. It wipes nothing afterwards,
// so a password must go through ConfPostWiped instead. An empty text is not refused here.
uint32_t ConfPostText(const IMtObject& obj, const char* name, const char* text) {
  if (text == nullptr) return 1;
  mt::TString rec;
  rec.set_value(text);
  return obj.PostBodies(name, &rec);
}

// The gate before a cast to EmConfProtocol: the interface passes protocols as plain integers, and
// the commands refuse a value that fails here before they build a record.
bool ConfIsProtocol(uint32_t protocol) { return mt::EmConfProtocol_IsValid(static_cast<int>(protocol)); }

// Turns the dialled text into exactly one of four forms: number plus IPv4 address, number plus
// IPv6 address, bare address, or alias. The first test that matches wins and returns. The text
// must not be null; MakeCallCmd checks that. The call rate is not set here, so the caller adds it.
void ParseCalledInfo(const char* text, uint32_t protocol, mt::TMtCallParam* rec) {
  rec->set_call_type(mt::emCreate);
  // A protocol outside the enumeration leaves the field unset rather than failing; ConfDefaultPort
  // then gives 0, so no port is set either. MakeCallCmd refuses such a protocol earlier.
  if (ConfIsProtocol(protocol)) rec->set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
  char address[kConfSplitPart] = {};
  char number[kConfSplitPart] = {};
  // A number and an address, joined by an at sign (number first) or by a
  // hash (address first).
  if (mtSplitE164AndIp(text, address, sizeof address, number, sizeof number, 1) == 1) {
    // With both parts present the call is addressed by IP, and the number rides along as an E.164
    // alias. The last argument of the split picks the address family: 1 for this IPv4 attempt, 0
    // for the IPv6 one below.
    rec->set_call_addr_type(mt::emAddrIP);
    ConfSetIpv4(rec, address, protocol);
    ConfAddAlias(rec, mt::emE164, number);
    return;
  }
  if (mtSplitE164AndIp(text, address, sizeof address, number, sizeof number, 0) == 1) {
    rec->set_call_addr_type(mt::emAddrIP);
    ConfSetIpv6(rec, address, protocol);
    ConfAddAlias(rec, mt::emE164, number);
    return;
  }
  // Bare addresses are tried only after both splits failed, and before the alias fallback;
  // otherwise an address would be called as an alias. No alias is added on this path or the IPv6
  // one.
  if (mtIsValidIpStr(text)) {
    rec->set_call_addr_type(mt::emAddrIP);
    ConfSetIpv4(rec, text, protocol);
    return;
  }
  if (mtIsValidIpv6Str(text)) {
    rec->set_call_addr_type(mt::emAddrIP);
    ConfSetIpv6(rec, text, protocol);
    return;
  }
  // A number (digits, star and hash) or any other alias.
  const bool e164 = mtIsE164Str(text) != 0;
  // The address type and the alias type must agree, so both derive from the same test. A text like
  // 6543 that passes it gives emAddrE164 with an emE164 alias; one like "room-a" that fails it
  // gives emAddrAlias with emAlias.
  rec->set_call_addr_type(e164 ? mt::emAddrE164 : mt::emAddrAlias);
  ConfAddAlias(rec, e164 ? mt::emE164 : mt::emAlias, text);
}

// ---- call commands ---------------------------------------------------------------

uint32_t IMtConf::MakeCallCmd(const char* a0, uint16_t a1, uint32_t a2) {
  if (a0 == nullptr) {
    MT_LOG_ERROR(kConfCmdMdl, "CMtConf::MakeCallCmd, pszCalledInfo is null ");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::MakeCallCmd] pszCalledInfo=%s, wRate=%d, emPro=%d", a0, int(a1), int(a2));
  // Checked before parsing, so on this path ParseCalledInfo always sets the protocol.
  if (!ConfIsProtocol(a2)) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::MakeCallCmd] protocol %u is none of the conference protocols, not sent", a2);
    return 1;
  }
  mt::TMtCallParam rec;
  ParseCalledInfo(a0, a2, &rec);
  // The parser leaves the rate alone, so it is added to the finished record, whichever form the
  // text took.
  rec.set_call_rate(a1);
  return PostBodies(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, &rec);
}

// The counterpart of MakeCallCmd for an address already split into fields: no text is parsed, and
// the type field decides how the call is addressed. Both post the same message.
uint32_t IMtConf::MakeCallByAddrCmd(TMtAddr_Api a0, uint16_t a1, uint32_t a2) {
  // The log prints the four bytes of dwIp in memory order, which reads as the usual dotted form
  // when the value is in network order.
  const uint8_t* ip = reinterpret_cast<const uint8_t*>(&a0.tIpAddr.dwIp);
  const std::string alias = ConfText(a0.achAlias, sizeof a0.achAlias);
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::MakeCallCmd] emAddrType=%d, ip=%d.%d.%d.%d, ach=%s, wRate=%d, emPro=%d",
              int(a0.emType), ip[0], ip[1], ip[2], ip[3], alias.c_str(), int(a1), int(a2));
  if (!ConfIsProtocol(a2)) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::MakeCallCmd] protocol %u is none of the conference protocols, not sent", a2);
    return 1;
  }
  mt::TMtCallParam rec;
  rec.set_call_rate(a1);
  rec.set_call_type(mt::emCreate);
  rec.set_conf_protocol(static_cast<mt::EmConfProtocol>(a2));
  if (a0.emType != mt::emAddrIP) {
    // Every address type but an IP address calls the alias: a number as a
    // number, anything else as an alias.
    const bool e164 = a0.emType == mt::emAddrE164;
    rec.set_call_addr_type(e164 ? mt::emAddrE164 : mt::emAddrAlias);
    ConfAddAlias(&rec, e164 ? mt::emE164 : mt::emAlias, alias.c_str());
  } else {
    rec.set_call_addr_type(mt::emAddrIP);
    mt::TNetAddr* addr = rec.mutable_called_addr();
    // Any nonzero IP type is taken as IPv6 and uses the text field; zero uses the numeric dwIp.
    // The other field is ignored.
    if (a0.tIpAddr.emIpType != 0) {
      addr->set_ip_type(mt::emIpV6);
      addr->set_ip_v6(ConfText(a0.tIpAddr.achIpV6, sizeof a0.tIpAddr.achIpV6));
    } else {
      addr->set_ip_type(mt::emIpV4);
      addr->set_ip(a0.tIpAddr.dwIp);
    }
    // The caller's port wins, the protocol's default comes next, and with neither the field stays
    // unset. For emsip, a dwPort of 5070 sends 5070 and a dwPort of 0 sends 5060.
    const uint32_t port = a0.tIpAddr.dwPort != 0 ? a0.tIpAddr.dwPort : ConfDefaultPort(a2);
    if (port != 0) addr->set_port(port);
    // For an IP call the alias is optional and only accompanies the address, so an empty one is
    // left out. Its type comes from the text, since emType already says "IP" and tells nothing
    // about the alias.
    if (!alias.empty()) ConfAddAlias(&rec, mtIsE164Str(alias.c_str()) ? mt::emE164 : mt::emAlias, alias.c_str());
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, &rec);
}

uint32_t IMtConf::SetupCreateConf(const TMtCallParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::SetupCreateConf] no conference, not sent");
    return 1;
  }
  const std::string name = ConfText(a0->tConfBaseInfo.achConfName, sizeof a0->tConfBaseInfo.achConfName);
  const std::string number = ConfText(a0->tConfBaseInfo.achConfNumber, sizeof a0->tConfBaseInfo.achConfNumber);
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetupCreateConf] confName=%s, confNumber=%s", name.c_str(), number.c_str());
  mt::TMtCallParam rec;
  if (Api2Pb_TMtCallParam(a0, &rec) != 1) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::SetupCreateConf] a field is outside its enumeration, not sent");
    MtWipeRecordTexts(rec, /*secret_only=*/true);
    return 1;
  }
  // Set after the conversion so that it replaces whatever protocol the caller's structure carried:
  // a conference set up this way is always called as H.323.
  rec.set_conf_protocol(mt::em323);
  // The conference's password rides in its base information.
  return ConfPostWiped(*this, ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {&rec});
}

// ---- call and conference commands -------------------------------------------------

uint32_t IMtConf::GetConfListReq(uint32_t a0) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::GetConfListReq] nType=%d", int(a0));
  {
    // The answer's pages rebuild the list from nothing.
    std::lock_guard<std::mutex> lock(ObjectLock());
    // Emptied before the request is posted, since the answer arrives on another thread and a later
    // clear could remove pages already stored. The lock ends with this block, before the post. A
    // type other than 0, 1 or 2 empties no list but is still sent. If the post fails, the list
    // stays empty.
    if (a0 == 0) m_vecHoldConfList.clear();
    if (a0 == 1) m_vecBookConfList.clear();
    if (a0 == 2) m_vecTempConfList.clear();
  }
  mt::TU32 type;
  type.set_value(a0);
  return PostBodies(ev::Ev_MT_BLL_Conf_GetConfList_Req, &type);
}

uint32_t IMtConf::JoinConfCmd(const TMtJoinConfParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::JoinConfCmd] no join parameters, not sent");
    return 1;
  }
  const std::string e164 = ConfText(a0->achConfE164, sizeof a0->achConfE164);
  const std::string name = ConfText(a0->achConfName, sizeof a0->achConfName);
  const std::string dial = ConfText(a0->achDialNum, sizeof a0->achDialNum);
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::JoinConfCmd] confE164=%s, confName=%s, bIsDial=%d, dialNum=%s, wCallRate=%d",
              e164.c_str(), name.c_str(), int(a0->bIsDial), dial.c_str(), int(a0->wCallRate));
  mt::TMtJoinConfParam rec;
  if (Api2Pb_TMtJoinConfParam(a0, &rec) != 1) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::JoinConfCmd] conference type %d is no meeting type, not sent", int(a0->emConfType));
    // A refused conversion may have filled part of the record already, so the record is wiped on
    // this path too.
    MtWipeRecordTexts(rec, /*secret_only=*/false);
    return 1;
  }
  return ConfPostWiped(*this, ev::Ev_MT_BLL_Conf_JoinConf_Cmd, {&rec});
}

uint32_t IMtConf::SetConfPwdCmd(const char* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::SetConfPwdCmd] no password, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetConfPwdCmd] ...");
  mt::TBytes pwd;
  // Only a null pointer is refused; an empty password is posted as an empty value.
  pwd.set_value(a0);
  return ConfPostWiped(*this, ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, {&pwd});
}

uint32_t IMtConf::InviteTerCmd(const TMtAddr_Api* a0, BOOL32 a1) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::InviteTerCmd] no address, not sent");
    return 1;
  }
  const uint8_t* ip = reinterpret_cast<const uint8_t*>(&a0->tIpAddr.dwIp);
  const std::string alias = ConfText(a0->achAlias, sizeof a0->achAlias);
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::InviteTerCmd] bVideoCall=%d, addr_type=%d, Ip=%d.%d.%d.%d, port=%d, alias=%s ",
              int(a1), int(a0->emType), ip[0], ip[1], ip[2], ip[3], int(a0->tIpAddr.dwPort), alias.c_str());
  mt::TMtAddr addr;
  if (Api2Pb_TMtAddr(a0, &addr) != 1) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::InviteTerCmd] address type %d is no address type, not sent", int(a0->emType));
    return 1;
  }
  mt::TBOOL32 video;
  // BOOL32 is an integer, so it is reduced to true or false here: 2 is sent as true.
  video.set_value(a1 != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, &addr, &video);
}

uint32_t IMtConf::AdjustH264Res(const uint32_t* a0, uint32_t a1) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::AdjustH264Res] ...");
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::AdjustH264Res] no resolution list, not sent");
    return 1;
  }
  mt::TMtRpRes res;
  // The list is checked while it is built, and one bad entry refuses the whole command: if entry 2
  // is invalid, entries 0 and 1 are dropped with the local record. The caller must provide a1
  // readable entries. A count of 0 with a non-null list posts an empty list.
  for (uint32_t i = 0; i < a1; ++i) {
    const int value = static_cast<int>(a0[i]);
    if (!mt::EmMtResolution_IsValid(value)) {
      MT_LOG_WARN(kConfCmdMdl, "[CMtConf::AdjustH264Res] entry %u: %d is no resolution, not sent", i, value);
      return 1;
    }
    res.add_res(static_cast<mt::EmMtResolution>(value));
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd, &res);
}

uint32_t IMtConf::ModifyConfTimeCmd(uint16_t a0) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::ModifyConfTimeCmd] wTime=%d", int(a0));
  return 0;
}

uint32_t IMtConf::ModifyConfPwdCmd(BOOL32 a0, const char* a1) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::ModifyConfPwdCmd] bUsedPwd=%d", int(a0));
  if (a0 != 0 && a1 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::ModifyConfPwdCmd] no password, not sent");
    return 1;
  }
  mt::TBOOL32 used;
  used.set_value(a0 != 0);
  mt::TBytes pwd;
  // Both bodies are always sent, so the receiver finds the same layout either way. With a0 zero
  // the password body stays empty and a1 is ignored, even if it points to a text.
  if (a0 != 0) pwd.set_value(a1);
  return ConfPostWiped(*this, ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, {&used, &pwd});
}

uint32_t IMtConf::NoOpCmd(uint32_t) { return 1; }

uint32_t IMtConf::SetRecallDial(uint32_t a0) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetRecallDial]: bRecall=%d", int(a0));
  bool chair;
  BOOL32 flag = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    // The chair test and the write share one lock, so the flag is decided on one consistent state
    // of the cache. The copy in flag lets the post run without the lock.
    chair = m_tSelfLabel.dwMcuId == m_tConfInfo.tChairman.dwMcuId &&
            m_tSelfLabel.dwTerId == m_tConfInfo.tChairman.dwTerId;
    if (chair) {
      // Stored as given but sent as true or false: 2 is cached as 2 and sent as true.
      // ResetConfData does not touch this member, so the choice outlives the call.
      m_bRecallDial = static_cast<BOOL32>(a0);
      flag = m_bRecallDial;
    }
  }
  if (!chair) {
    MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetRecallDial]: local is not chair, return");
    // Not being chair is no error to the caller: the answer is 0, with nothing cached and nothing
    // posted.
    return 0;
  }
  mt::TBOOL32 rec;
  rec.set_value(flag != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, &rec);
}

uint32_t IMtConf::DetermineRecallDial(uint32_t a0, const char* a1) {
  if (a1 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::DetermineRecallDial] no dial number, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::DetermineRecallDial]: bRecall=%d, DialNumber=%s", int(a0), a1);
  mt::TBOOL32 recall;
  recall.set_value(a0 == 1);  // only 1 asks for the recall
  mt::TString number;
  // The number goes out whatever the decision was, as the second body.
  number.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_Conf_RecallDial_Cmd, &recall, &number);
}

uint32_t IMtConf::SetCallCap(const TMtSendCap_Api* a0, const TMtSendCap_Api* a1, uint32_t a2) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetCallCap] ...");
  if (a0 == nullptr || a1 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::SetCallCap] no capability, not sent");
    return 1;
  }
  mt::TMtCap cap;
  // Both capabilities are merged into one record, so a value out of range in either refuses the
  // command. The type a2 is not checked and is sent as it stands.
  if (Api2Pb_TMtCap(a0, a1, &cap) != 1) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::SetCallCap] a capability is outside its enumeration, not sent");
    return 1;
  }
  mt::TU32 type;
  type.set_value(a2);
  return PostBodies(ev::Ev_MT_BLL_Conf_SetCallCap_Cmd, &cap, &type);
}

uint32_t IMtConf::SetPasswordDtmf(const char* a0) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetPasswordDtmf] ...");
  if (a0 == nullptr) return 0;  // nothing to send, and nothing wrong with that
  mt::TString digits;
  digits.set_value(a0);
  // The digits are a password, hence the wiping post although the body is a plain TString, and
  // hence a log line without them.
  return ConfPostWiped(*this, ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd, {&digits});
}


uint32_t IMtConf::CreateConfCmd(const TMtCreateConfParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::CreateConfCmd] no conference, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::CreateConfCmd] ...");
  mt::TMtCreateConfParam rec;
  if (Api2Pb_TMtCreateConfParam(a0, &rec) != 1) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::CreateConfCmd] a field is outside its enumeration, not sent");
    // The record may be partly filled when the converter refuses it, so the texts copied so far
    // are wiped before the return.
    MtWipeRecordTexts(rec, /*secret_only=*/false);
    return 1;
  }
  // The conference's password and key ride in the record.
  return ConfPostWiped(*this, ev::Ev_MT_BLL_Conf_CreateConf_Cmd, {&rec});
}

uint32_t IMtConf::GetConfDetailCmd(const char* a0) {
  // ConfPostText would refuse a null too, but the log line below formats the text first.
  if (a0 == nullptr) return 1;
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::GetConfDetailCmd] confE164=%s", a0);
  return ConfPostText(*this, ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd, a0);
}

uint32_t IMtConf::DropConfTerCmd(const TMtId_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::DropConfTerCmd] no terminal, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::DropConfTerCmd] ter_id=%d, mcu_id=%d", int(a0->dwTerId), int(a0->dwMcuId));
  mt::TMtId id;
  (void)Api2Pb_TMtId(a0, &id);
  return PostBodies(ev::Ev_MT_BLL_Conf_DropTer_Cmd, &id);
}

uint32_t IMtConf::CallOffLineTerCmd(const TMtId_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::CallOffLineTerCmd] no terminal, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::CallOffLineTerCmd] ter_id=%d, mcu_id=%d", int(a0->dwTerId), int(a0->dwMcuId));
  mt::TMtId id;
  (void)Api2Pb_TMtId(a0, &id);
  return PostBodies(ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, &id);
}

uint32_t IMtConf::ModifyConfNameCmd(const char* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::ModifyConfNameCmd] no name, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::ModifyConfNameCmd] pszConfName=%s", a0);
  return ConfPostText(*this, ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, a0);
}

uint32_t IMtConf::SetConfDumb(BOOL32 a0, BOOL32 a1) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::SetConfDumb] bDumb=%d, bForbid=%d", int(a0), int(a1));
  // Both bodies have the same type, so only their order distinguishes them: dumb first, forbid
  // second. Swapping them would still compile.
  mt::TBOOL32 dumb, forbid;
  dumb.set_value(a0 != 0);
  forbid.set_value(a1 != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, &dumb, &forbid);
}

uint32_t IMtConf::FxoMakeCallCmd(const char* a0) {
  MT_LOG_INFO(kConfCmdMdl, "[CMtConf::FxoMakeCallCmd] ...........");
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfCmdMdl, "[CMtConf::FxoMakeCallCmd] no number, not sent");
    return 1;
  }
  // The number is sent exactly as given; it does not pass through ParseCalledInfo, so no address,
  // alias type or protocol is derived from it.
  return ConfPostText(*this, ev::Ev_MT_BLL_FxoMakeCall_Cmd, a0);
}
