// Module 0 and remote access: the telnet switches with the platform's shell
// and the protocol side's telnet, the HTTP and FTP services, and the
// telnet/FTP account.
//
// The platform's shell is switched on only within the launcher's rules: on
// the fixed port mtstack was given (--shell-port) and with the credentials it
// configured; the platform refuses a start without them. What the desktop
// side is told, and what emMt_Rt_EnableZurTelnet holds, is the state the
// platform has after the switch, never merely the one asked for.

#include <algorithm>
#include <cstring>
#include <string>

#include "config/mtcfgtables.h"
#include "modules/mtservicecfghandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceabstracthandler.h"
#include "mtserviceins.h"
#include "mtservicelog.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structnet.pb.h"
#include "zur/shell.h"

namespace {

constexpr char kCfgRemoteTelnetKey[] = "emMt_Rt_EnableZurTelnet";
constexpr char kCfgRemoteAccountKey[] = "emMt_Cfg_TelnetFtpUserInfo";
// The telnet server's event of its port-close (idle) time, in the low 16 bits
// of the event's type.
constexpr uint32_t kCfgRemoteIdleEvent = 1;

// The HTTP and FTP switches: the untyped change with their value line.
constexpr TMtCfgSetRow kCfgRemoteHttpRow =
    Untyped(ev::Ev_MT_BLL_SetUseHTTPCfg_Cmd, "OnSetUseHTTPCfgCmd", "emMt_Cfg_UseHTTP", "mt.TBOOL32",
            ev::Ev_MT_SetUseHTTPCfg_Cmd)
        .Log(EmCfgSetLog::kValue, "bUse");
constexpr TMtCfgSetRow kCfgRemoteFtpRow = Untyped(ev::Ev_MT_BLL_SetUseFtpCfg_Cmd, "OnSetUseFtpCfgCmd", "emMt_Cfg_UseFtp",
                                                  "mt.TBOOL32", ev::Ev_MT_SetUseFtpCfg_Cmd)
                                              .Log(EmCfgSetLog::kValue, "bUse");

// The account's Base64 texts: at most this many characters of each are used;
// they decode into at most 768 bytes.
constexpr size_t kCfgRemoteTextMax = 1024;
constexpr size_t kCfgRemoteBufSize = kCfgRemoteTextMax + 1;

// Writes the platform's telnet state under the run-time key and tells the
// desktop side with `ntf` (mode 2).
void CfgRemoteReportTelnet(const char* handler, const char* ntf, bool on) {
  mt::TBOOL32 state;
  state.set_value(on);
  (void)CMtServiceCfgHandler::StoreRecord(handler, kCfgRemoteTelnetKey, state);  // told all the same
  NotifySubscribers(ntf, {&state});
}

// The protocol side's telnet has timed out: telnet is reported off unless the
// platform's shell still offers it.
uint32_t CfgRemotePfcTimeOut(CMtServiceCfgHandler* self) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetUseTelnetCfgCmd]recv Ev_Mtpa_PfcTelnetTimeOut_Ntf");
  self->m_bPfcTelnetOn = 0;
  if (self->m_bZurTelnetOn.load() == 0) {
    CfgRemoteReportTelnet("OnSetUseTelnetCfgCmd", ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf, false);
  }
  return 1;
}

// A telnet switch of the desktop side (cmd) or, under any other name, the
// protocol side's time-out. The switch reports the platform's state with
// `ntf` and hands the request, as it came, on to the protocol side.
uint32_t CfgRemoteTelnetSwitch(CMtServiceCfgHandler* self, CMtMsg* msg, const char* cmd, const char* handler,
                               const char* ntf) {
  if (msg == nullptr) return 1;
  if (msg->GetMsgId() != cmd) return CfgRemotePfcTimeOut(self);
  if (msg->GetBody(0) == nullptr) return 1;
  const auto* use = msg->GetBody<mt::TBOOL32>(0);
  if (use == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::%s] %s carries %s, not mt.TBOOL32: nothing switched\n", handler,
                 cmd, std::string(msg->GetBodyTypeName(0)).c_str());
    return 1;
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::%s]bUse->%d\n", handler, use->value() ? 1 : 0);
  const uint32_t on = self->SetZurTelnetState(use->value() ? 1 : 0);
  CfgRemoteReportTelnet(handler, ntf, on != 0);
  RelayToPa(*msg, ev::Ev_Mtpa_SetUsePfcTelnet_Cmd);  // the protocol side gets the value asked for
  return 1;
}

// The untyped change of an HTTP or FTP switch, then the same message under
// the device service's name (mode 2) once the change was announced.
uint32_t CfgRemoteService(uint32_t handled, bool written, CMtMsg* msg, const char* serviceCmd) {
  if (written) RelayAs(*msg, serviceCmd);
  return handled;
}

// One Base64 text of the account: its first kCfgRemoteTextMax characters, cut
// at the first "=" (and at a NUL), decoded with the characters outside the
// alphabet skipped. The bytes written to out (kCfgRemoteBufSize, zeroed).
uint32_t CfgRemoteDecode(const std::string& text, uint8_t* out) {
  char in[kCfgRemoteBufSize] = {};
  std::memcpy(in, text.data(), std::min(text.size(), kCfgRemoteTextMax));
  if (char* eq = std::strchr(in, '=')) *eq = '\0';
  const uint32_t len = mtBase64Decode(in, static_cast<uint32_t>(std::strlen(in)), out);
  mtWipeBytes(in, sizeof in);
  return len;
}

}  // namespace

// ---------------------------------------------------------------- telnet

uint32_t CMtServiceCfgHandler::SetZurTelnetState(uint32_t state) {
  const uint32_t wanted = state == 1 ? 1 : 0;
  if (wanted == 1) {
    const uint16_t port = ZurTelSvrFixedPort();
    if (port == 0) {
      MT_LOG_INFO(kMdlMtService,
                  "[CMtServiceCfgHandler::SetZurTelnetState]no debug-shell port was given: the platform's telnet "
                  "shell stays off\n");
    } else if (ZurTelSvrStart() != 0) {
      MT_LOG_INFO(kMdlMtService,
                  "[CMtServiceCfgHandler::SetZurTelnetState]the platform did not start its telnet shell on "
                  "127.0.0.1:%u (no credentials configured, or the port is in use)\n",
                  static_cast<unsigned>(port));
    }
  } else if (ZurTelSvrState() != 0) {
    (void)ZurTelSvrStop();  // refused only without the telnet daemon: off all the same
  }
  const uint32_t on = ZurTelSvrState() == 1 ? 1 : 0;
  m_bZurTelnetOn.store(on);
  m_bPfcTelnetOn = wanted;
  return on;
}

uint32_t CMtServiceCfgHandler::OnSetUseTelnetCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return CfgRemoteTelnetSwitch(this, msg, ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, "OnSetUseTelnetCfgCmd",
                               ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf);
}

uint32_t CMtServiceCfgHandler::OnSetUseZurTelnetCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return CfgRemoteTelnetSwitch(this, msg, ev::Ev_MT_BLL_SetUseZurTelnetCfg_Cmd, "OnSetUseZurTelnetCfgCmd",
                               ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf);
}

void CMtServiceCfgHandler::TelSvrEvtCallback(void* context, TZurTelCbEvent* event) {
  if (event == nullptr) return;
  // On the telnet task: the flag first, so that a query answered before the
  // service has taken the event already sees the shell off.
  if ((event->type & 0xFFFF) == kCfgRemoteIdleEvent && context != nullptr) {
    static_cast<CMtServiceCfgHandler*>(context)->m_bZurTelnetOn.store(0);
  }
  (void)MtShellDump("TelSvrEvtCallback", MtAppInsId(kMtServiceApp, 1), CMtServiceIns::kDumpTelSvrEvt, event->type);
}

void CMtServiceCfgHandler::OnTelSvrEvt(uint32_t eventType) {
  const uint32_t type = eventType & 0xFFFF;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnTelSvrEvt]type = %d", static_cast<int>(type));
  if (type != kCfgRemoteIdleEvent) return;
  // Switched on again since the time-out: the platform stops its server
  // under the same lock before the event leaves, so a shell running now is a
  // later start and the time-out no longer says anything about it.
  if (ZurTelSvrState() != 0) return;
  m_bZurTelnetOn.store(0);
  CfgRemoteReportTelnet("OnTelSvrEvt", ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf, false);
}

// ---------------------------------------------------------------- HTTP and FTP

uint32_t CMtServiceCfgHandler::OnSetUseHTTPCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  const uint32_t handled = ApplyChange(kCfgRemoteHttpRow, msg, &written);
  return CfgRemoteService(handled, written, msg, ev::Ev_MT_Net_HttpService_Cmd);
}

uint32_t CMtServiceCfgHandler::OnSetUseFtpCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  const uint32_t handled = ApplyChange(kCfgRemoteFtpRow, msg, &written);
  return CfgRemoteService(handled, written, msg, ev::Ev_MT_Net_FtpService_Cmd);
}

// ---------------------------------------------------------------- account

uint32_t CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr || msg->GetBody(0) == nullptr || msg->GetBody(1) == nullptr) return 1;
  const auto* userText = msg->GetBody<mt::TBytes>(0);
  const auto* pwdText = msg->GetBody<mt::TBytes>(1);
  if (userText == nullptr || pwdText == nullptr) {
    MT_LOG_ERROR(kMdlMtService,
                 "[CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd] %s carries %s and %s, not two mt.TBytes: "
                 "nothing written\n",
                 msg->GetMsgId().c_str(), std::string(msg->GetBodyTypeName(0)).c_str(),
                 std::string(msg->GetBodyTypeName(1)).c_str());
    return 1;
  }
  uint8_t user[kCfgRemoteBufSize] = {};
  uint8_t pwd[kCfgRemoteBufSize] = {};
  const uint32_t userLen = CfgRemoteDecode(userText->value(), user);
  const uint32_t pwdLen = CfgRemoteDecode(pwdText->value(), pwd);

  // The user name only, as received (the part used) and decoded.
  const std::string& received = userText->value();
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd]user name->%.*s, decoded->%.*s\n",
              static_cast<int>(std::min(received.size(), kCfgRemoteTextMax)), received.c_str(),
              static_cast<int>(userLen), reinterpret_cast<const char*>(user));

  mt::TMTFtpTelnetAccountInfo account;
  account.set_username(reinterpret_cast<const char*>(user), userLen);
  account.set_password(reinterpret_cast<const char*>(pwd), pwdLen);
  mtWipeBytes(pwd, sizeof pwd);
  mtWipeBytes(user, sizeof user);
  const bool stored = StoreRecord("OnSetTelnetFtpUserInfoCfgCmd", kCfgRemoteAccountKey, account);
  mtWipeBytes(account.mutable_password()->data(), account.password().size());
  if (!stored) return 1;  // nothing stored: nothing to announce
  // The configuration service stores the key from the data store and
  // notifies with these bodies: the desktop side sees the account in its
  // Base64 form only.
  NotifySubscribers(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd, {userText, pwdText});
  return 1;
}
