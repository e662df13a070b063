// The conference module's debug-shell commands and the dump table that runs
// their requests on the service's task.

#include "conf/mtserviceconfhandler_cmds.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "conf/mtreg.h"
#include "conf/mtserviceconfhandler.h"
#include "enum.pb.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceabstracthandler.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace mtconfcmds {

constexpr char kMtConfVersion[] = "mtconf-1.1.20140327";
constexpr uint32_t kMtServiceInsId = MtAppInsId(kMtServiceApp, 1);  // 0x830001
constexpr char kParamInvalid[] = "[error] param is not valid! \n";

// The test call of "makecall".
constexpr uint32_t kTestCallRate = 1024;
constexpr uint32_t kTestCallH323Port = 1720;

// A shell argument as text: the text itself, or the decimal digits of a bare
// number (the shell passes "12345" as the value 12345). False when the
// argument is missing (or a number that begins with 0, which the shell
// passes as 0: such an argument must be quoted).
bool ArgText(intptr_t arg, std::string& text) {
  if (arg == 0) return false;
  if (ZurCmdArgIsText(arg)) {
    text = reinterpret_cast<const char*>(arg);
    return true;
  }
  char digits[24];
  std::snprintf(digits, sizeof digits, "%" PRIdPTR, arg);
  text = digits;
  return true;
}

// A number argument; a text is no number.
bool ArgNumber(intptr_t arg) { return !ZurCmdArgIsText(arg); }

// "on" or "off" exactly; anything else prints the error line.
bool ArgOnOff(intptr_t arg, bool& on) {
  if (arg != 0 && ZurCmdArgIsText(arg)) {
    const char* text = reinterpret_cast<const char*>(arg);
    if (std::strcmp(text, "on") == 0 || std::strcmp(text, "off") == 0) {
      on = std::strcmp(text, "on") == 0;
      return true;
    }
  }
  ZurPrintf(1, 0, "%s", kParamInvalid);
  return false;
}

// A new message with one body, posted as the service's own (mode 2).
void PostToSubscribers(const char* name, const google::protobuf::Message& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  (void)CMtServiceAbstractHandler::PostTo(msg, emRouteNotify);  // a failure is logged
}

// A media-side or protocol-side setting: mode 2, without the protocol-side
// target.
void PostSetting(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);  // a failure is logged
}

mt::TU8 U8(uint32_t value) {
  mt::TU8 v;
  v.set_value(value);
  return v;
}

// "setftp" and "setssh": the switch as the desktop side's configuration
// command.
void PostSwitch(intptr_t onOff, const char* name) {
  bool on = false;
  if (ArgOnOff(onOff, on)) PostToSubscribers(name, ConfBool(on));
}

// "seth323tos" and "setdatatos": the whole number as the setting.
void PostTos(intptr_t tos, const char* name) {
  if (!ArgNumber(tos)) {
    ZurPrintf(1, 0, "%s", kParamInvalid);
    return;
  }
  const mt::TU8 value = U8(static_cast<uint32_t>(tos));
  PostSetting(name, {&value});
}

}  // namespace mtconfcmds

// ---------------------------------------------------------------- the commands (shell's task)

int mtconfver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", mtconfcmds::kMtConfVersion, __DATE__, __TIME__);
  return 0;
}

int mtconfhelp() {
  ZurPrintf(1, 0, "mtconfver(): print mtconf ver\n");
  ZurPrintf(1, 0, "mtconfcall(): print mtconf call and chan state \n");
  ZurPrintf(1, 0, "mtconfshreg(): print mtreg state \n");
  ZurPrintf(1, 0, "mtconfcap(): print capability \n");
  ZurPrintf(1, 0, "mtconfctr(): print conf-ctrl infomation\n");
  ZurPrintf(1, 0, "mtconfvidsrc(): print vid-src infomation\n");
  ZurPrintf(1, 0, "mtconfrecord(): print confrecord infomation\n");
  ZurPrintf(1, 0, "setcodectos(): set codec audio and video tos \n");
  ZurPrintf(1, 0, "seth323tos(): set h323 tos \n");
  ZurPrintf(1, 0, "setdatatos(): set fecc tos \n");
  ZurPrintf(1, 0, "mtconfdtmf(): send dtmf pwd \n");
  return 0;
}

int mtconfcall() {
  return MtShellDump("mtconfcall", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfCall);
}

int mtconfshreg() {
  return MtShellDump("mtconfshreg", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfReg);
}

int mtconfcap() { return MtShellDump("mtconfcap", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfCap); }

int mtconfctr() { return MtShellDump("mtconfctr", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfCtrl); }

int makecall(intptr_t address) {
  std::string text;
  if (!mtconfcmds::ArgText(address, text) || text.empty()) {
    ZurPrintf(1, 0, "%s", mtconfcmds::kParamInvalid);
    return 0;
  }
  mt::TMtCallParam param;
  param.set_call_rate(mtconfcmds::kTestCallRate);
  param.set_call_type(mt::emCreate);
  param.set_conf_protocol(mt::em323);
  if (mtIsValidIpStr(text.c_str()) == 0) {
    const bool e164 = mtIsE164Str(text.c_str()) != 0;
    param.set_call_addr_type(e164 ? mt::emAddrE164 : mt::emAddrAlias);
    mt::TMtAlias* alias = param.mutable_called_alias()->add_alias();
    alias->set_type(e164 ? mt::emE164 : mt::emAlias);
    alias->set_alias(text);
  } else {
    uint32_t ip = 0;
    (void)mtStrToNetIp(text.c_str(), &ip);
    param.set_call_addr_type(mt::emAddrIP);
    param.mutable_called_addr()->set_ip(ip);
    param.mutable_called_addr()->set_port(mtconfcmds::kTestCallH323Port);
  }
  mtconfcmds::PostToSubscribers(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, param);
  return 0;
}

int release() {
  return MtShellDump("release", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfRelease);
}

int mtconfvidsrc() {
  return MtShellDump("mtconfvidsrc", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfVidSrc);
}

int setftp(intptr_t onOff) {
  mtconfcmds::PostSwitch(onOff, ev::Ev_MT_BLL_SetUseFtpCfg_Cmd);
  return 0;
}

int setssh(intptr_t onOff) {
  mtconfcmds::PostSwitch(onOff, ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd);
  return 0;
}

int osdlog(intptr_t value) {
  if (!mtconfcmds::ArgNumber(value)) {
    ZurPrintf(1, 0, "%s", mtconfcmds::kParamInvalid);
    return 0;
  }
  mtconfcmds::PostToSubscribers(ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf, ConfU32(static_cast<uint32_t>(value)));
  return 0;
}

int setcodectos(intptr_t audioTos, intptr_t videoTos) {
  if (!mtconfcmds::ArgNumber(audioTos) || !mtconfcmds::ArgNumber(videoTos)) {
    ZurPrintf(1, 0, "%s", mtconfcmds::kParamInvalid);
    return 0;
  }
  // Each value is cut to its low 8 bits.
  const mt::TU8 audio = mtconfcmds::U8(static_cast<uint32_t>(audioTos) & 0xFFu);
  const mt::TU8 video = mtconfcmds::U8(static_cast<uint32_t>(videoTos) & 0xFFu);
  mtconfcmds::PostSetting(ev::Ev_MT_CodecTos_Cmd, {&audio, &video});
  return 0;
}

int seth323tos(intptr_t tos) {
  mtconfcmds::PostTos(tos, ev::Ev_Mtpa_SetH323Tos_Cmd);
  return 0;
}

int setdatatos(intptr_t tos) {
  mtconfcmds::PostTos(tos, ev::Ev_Mtpa_SetFeccTos_Cmd);
  return 0;
}

int mtconfdtmf(intptr_t password) {
  std::string text;
  // The request carries at most 127 characters: a longer password is
  // refused, never sent cut.
  if (!mtconfcmds::ArgText(password, text) || text.empty() || text.size() >= sizeof(TMtDumpReq::text)) {
    ZurPrintf(1, 0, "%s", mtconfcmds::kParamInvalid);
    return 0;
  }
  const int result = MtShellDump("mtconfdtmf", mtconfcmds::kMtServiceInsId, CMtServiceConfHandler::kDumpConfDtmf, 0,
                                 0, text.c_str());
  std::fill(text.begin(), text.end(), '\0');
  return result;
}

void MtConfRegCommands() {
  struct TMtConfCommandRow {
    const char* name;
    ZurCmdFunc func;
  };
  const TMtConfCommandRow rows[] = {
      {"mtconfver", ZUR_CMD_FN(&mtconfver)},
      {"mtconfhelp", ZUR_CMD_FN(&mtconfhelp)},
      {"mtconfcall", ZUR_CMD_FN(&mtconfcall)},
      {"mtconfshreg", ZUR_CMD_FN(&mtconfshreg)},
      {"mtconfcap", ZUR_CMD_FN(&mtconfcap)},
      {"mtconfctr", ZUR_CMD_FN(&mtconfctr)},
      {"makecall", ZUR_CMD_FN(&makecall)},
      {"release", ZUR_CMD_FN(&release)},
      {"mtconfvidsrc", ZUR_CMD_FN(&mtconfvidsrc)},
      {"setftp", ZUR_CMD_FN(&setftp)},
      {"setssh", ZUR_CMD_FN(&setssh)},
      {"osdlog", ZUR_CMD_FN(&osdlog)},
      {"setcodectos", ZUR_CMD_FN(&setcodectos)},
      {"seth323tos", ZUR_CMD_FN(&seth323tos)},
      {"setdatatos", ZUR_CMD_FN(&setdatatos)},
      {"mtconfdtmf", ZUR_CMD_FN(&mtconfdtmf)},
  };
  for (const TMtConfCommandRow& row : rows) ZurRegCommand(row.name, row.func, "");
}

// ---------------------------------------------------------------- the dumps (service's task)

namespace mtconfcmds {

const TMtDumpRoute<CMtServiceConfHandler> kConfDumps[] = {
    {CMtServiceConfHandler::kDumpConfCall, &CMtServiceConfHandler::DumpConfCall},
    {CMtServiceConfHandler::kDumpConfReg, &CMtServiceConfHandler::DumpConfReg},
    {CMtServiceConfHandler::kDumpConfCap, &CMtServiceConfHandler::DumpConfCap},
    {CMtServiceConfHandler::kDumpConfCtrl, &CMtServiceConfHandler::DumpConfCtrl},
    {CMtServiceConfHandler::kDumpConfRelease, &CMtServiceConfHandler::DumpConfRelease},
    {CMtServiceConfHandler::kDumpConfVidSrc, &CMtServiceConfHandler::DumpConfVidSrc},
    {CMtServiceConfHandler::kDumpConfDtmf, &CMtServiceConfHandler::DumpConfDtmf},
};

}  // namespace mtconfcmds

void CMtServiceConfHandler::InitConfDumps() { InitDumps(mtconfcmds::kConfDumps); }

void CMtServiceConfHandler::DumpConfCall(const TMtDumpReq& /*req*/) {
  if (m_pcCall == nullptr) return;
  m_pcCall->PrintCallInfo();
  m_pcCall->PrintChanInfo();
}

void CMtServiceConfHandler::DumpConfReg(const TMtDumpReq& /*req*/) {
  if (m_pcReg != nullptr) m_pcReg->PrintRegState();
}

void CMtServiceConfHandler::DumpConfCap(const TMtDumpReq& /*req*/) {
  if (m_pcCall != nullptr) m_pcCall->PrintCallCap(g_emLastCallProtocol);
}

void CMtServiceConfHandler::DumpConfCtrl(const TMtDumpReq& /*req*/) {
  if (m_pcCall != nullptr && m_pcCall->m_pcConfCtrl != nullptr) m_pcCall->m_pcConfCtrl->PrintConfInfo();
}

void CMtServiceConfHandler::DumpConfRelease(const TMtDumpReq& /*req*/) {
  if (m_pcCall != nullptr) m_pcCall->ReleaseCall();
}

void CMtServiceConfHandler::DumpConfVidSrc(const TMtDumpReq& /*req*/) {
  if (m_pcCall != nullptr && m_pcCall->m_pcConfCtrl != nullptr) m_pcCall->m_pcConfCtrl->PrintVidSrcInfo();
}

void CMtServiceConfHandler::DumpConfDtmf(const TMtDumpReq& req) {
  if (m_pcCall != nullptr && m_pcCall->m_pcConfCtrl != nullptr) m_pcCall->m_pcConfCtrl->SendDtmfPwd(req.text);
}
