// Module 0 and remote access: the telnet switches with the platform's shell
// and the protocol side's telnet, the HTTP and FTP services, and the
// telnet/FTP account.
//
// The account is the platform shell's login: the shell asks this module's
// check (ZurSetTelnetLoginCheck), which reads the account from the data
// store. Its password is kept only as a salted hash (PBKDF2-HMAC-SHA256, a
// random salt per password) and leaves the module in no announcement or
// answer; a value stored in clear by an older version is still accepted
// and replaced by its hash when the service starts.
//
// The platform's shell is switched on only within the launcher's rules: on
// the fixed port mtstack was given (--shell-port) and with the credentials it
// configured; the platform refuses a start without them. What the desktop
// side is told, and what emMt_Rt_EnableZurTelnet holds, is the state the
// platform has after the switch, never merely the one asked for.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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
#include "zur/zur.h"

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

// ---- the account's password: a salted hash

// "pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>".
constexpr std::string_view kCfgRemoteHashTag = "pbkdf2-sha256$";
constexpr uint32_t kCfgRemoteHashIterations = 100000;
constexpr size_t kCfgRemoteSaltLen = 16;
constexpr size_t kCfgRemoteKeyLen = 32;
constexpr uint32_t kCfgRemoteIterationsMax = 10000000;

std::string CfgRemoteHex(const uint8_t* bytes, size_t len) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

bool CfgRemoteUnhex(std::string_view text, uint8_t* out, size_t len) {
  if (text.size() != len * 2) return false;
  for (size_t i = 0; i < len; ++i) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = text[i * 2 + k];
      unsigned d = 0;
      if (c >= '0' && c <= '9') {
        d = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<unsigned>(c - 'a' + 10);
      } else {
        return false;
      }
      value = value * 16 + d;
    }
    out[i] = static_cast<uint8_t>(value);
  }
  return true;
}

bool CfgRemoteDerive(const char* pwd, size_t pwdLen, const uint8_t* salt, uint32_t iterations, uint8_t* key) {
  return PKCS5_PBKDF2_HMAC(pwd, static_cast<int>(pwdLen), salt, static_cast<int>(kCfgRemoteSaltLen),
                           static_cast<int>(iterations), EVP_sha256(), static_cast<int>(kCfgRemoteKeyLen), key) == 1;
}

bool CfgRemoteIsHashed(const std::string& stored) { return stored.starts_with(kCfgRemoteHashTag); }

// The stored form of a password: empty for none (no account), otherwise its
// salted hash; empty too when no random salt can be had (logged: a password
// is never kept in clear).
std::string CfgRemoteHashPassword(const char* pwd, size_t pwdLen) {
  if (pwdLen == 0) return {};
  uint8_t salt[kCfgRemoteSaltLen];
  uint8_t key[kCfgRemoteKeyLen];
  if (RAND_bytes(salt, sizeof salt) != 1 || !CfgRemoteDerive(pwd, pwdLen, salt, kCfgRemoteHashIterations, key)) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::CfgRemoteHashPassword] no salted hash could be made\n");
    return {};
  }
  std::string out(kCfgRemoteHashTag);
  out += std::to_string(kCfgRemoteHashIterations);
  out += '$';
  out += CfgRemoteHex(salt, sizeof salt);
  out += '$';
  out += CfgRemoteHex(key, sizeof key);
  OPENSSL_cleanse(key, sizeof key);
  return out;
}

// Whether pwd is the password of the stored form: its hash, or (a value an
// older version stored) the clear text itself, compared in constant time.
bool CfgRemoteVerifyPassword(const std::string& stored, const char* pwd, size_t pwdLen) {
  if (!CfgRemoteIsHashed(stored)) {
    if (stored.empty() || stored.size() != pwdLen) return false;
    return CRYPTO_memcmp(stored.data(), pwd, pwdLen) == 0;
  }
  const std::string_view rest = std::string_view(stored).substr(kCfgRemoteHashTag.size());
  const size_t d1 = rest.find('$');
  const size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  const std::string iterText(rest.substr(0, d1));
  char* end = nullptr;
  const unsigned long iterations = std::strtoul(iterText.c_str(), &end, 10);
  if (iterText.empty() || *end != '\0' || iterations == 0 || iterations > kCfgRemoteIterationsMax) return false;
  uint8_t salt[kCfgRemoteSaltLen];
  uint8_t want[kCfgRemoteKeyLen];
  uint8_t got[kCfgRemoteKeyLen];
  if (!CfgRemoteUnhex(rest.substr(d1 + 1, d2 - d1 - 1), salt, sizeof salt) ||
      !CfgRemoteUnhex(rest.substr(d2 + 1), want, sizeof want) ||
      !CfgRemoteDerive(pwd, pwdLen, salt, static_cast<uint32_t>(iterations), got)) {
    return false;
  }
  const bool same = CRYPTO_memcmp(got, want, sizeof got) == 0;
  OPENSSL_cleanse(got, sizeof got);
  return same;
}

// The platform shell's login check (on the shell's task): the account of the
// data store, when it has a user name and a password; -1 (the platform's own
// account decides) without one.
int CfgRemoteShellLoginCheck(const char* user, size_t userLen, const char* pwd, size_t pwdLen) {
  mt::TMTFtpTelnetAccountInfo account;
  const bool held =
      mtDscGetData(kCfgRemoteAccountKey, &account) == 0 && !account.username().empty() && !account.password().empty();
  const int answer = [&] {
    if (user == nullptr && pwd == nullptr) return held ? 1 : 0;
    if (!held) return -1;
    const std::string& name = account.username();
    const bool sameUser =
        userLen == name.size() && user != nullptr && CRYPTO_memcmp(user, name.data(), name.size()) == 0;
    const bool samePwd = CfgRemoteVerifyPassword(account.password(), pwd != nullptr ? pwd : "", pwd != nullptr ? pwdLen : 0);
    return sameUser && samePwd ? 1 : 0;
  }();
  if (!account.password().empty()) OPENSSL_cleanse(account.mutable_password()->data(), account.password().size());
  return answer;
}

// A record's user name as the Base64 text the desktop side knows it by.
mt::TBytes CfgRemoteBase64(const std::string& text) {
  std::string out(((text.size() + 2) / 3) * 4 + 1, '\0');
  const uint32_t n = mtBase64Encode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                                    out.data());
  out.resize(n);
  mt::TBytes bytes;
  bytes.set_value(out);
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------- the account as the shell's login

void CMtServiceCfgHandler::InstallShellLogin() {
  ZurSetTelnetLoginCheck(&CfgRemoteShellLoginCheck);
  // A password an older version stored in clear is replaced by its hash,
  // in the data store and, through the configuration service, in the
  // database.
  mt::TMTFtpTelnetAccountInfo account;
  if (mtDscGetData(kCfgRemoteAccountKey, &account) != 0) return;  // nothing stored
  if (account.password().empty() || CfgRemoteIsHashed(account.password())) return;
  std::string hashed = CfgRemoteHashPassword(account.password().data(), account.password().size());
  OPENSSL_cleanse(account.mutable_password()->data(), account.password().size());
  account.set_password(std::move(hashed));
  if (!StoreRecord("InstallShellLogin", kCfgRemoteAccountKey, account)) return;
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceCfgHandler::InstallShellLogin] the telnet/FTP password stored in clear is replaced by its "
              "salted hash\n");
  const mt::TBytes user64 = CfgRemoteBase64(account.username());
  mt::TBytes noPwd;
  noPwd.set_value("");  // present, and empty
  NotifySubscribers(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd, {&user64, &noPwd});
}

void CMtServiceCfgHandler::RemoveShellLogin() {
  if (ZurGetTelnetLoginCheck() == &CfgRemoteShellLoginCheck) ZurSetTelnetLoginCheck(nullptr);
}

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
  // The password only as its salted hash (none: no password).
  account.set_password(CfgRemoteHashPassword(reinterpret_cast<const char*>(pwd), pwdLen));
  mtWipeBytes(pwd, sizeof pwd);
  mtWipeBytes(user, sizeof user);
  if (pwdLen != 0 && account.password().empty()) return 1;  // no hash: nothing stored (logged)
  const bool stored = StoreRecord("OnSetTelnetFtpUserInfoCfgCmd", kCfgRemoteAccountKey, account);
  if (!stored) return 1;  // nothing stored: nothing to announce
  // The configuration service stores the key from the data store and
  // notifies with these bodies: the desktop side sees the user name in its
  // Base64 form and no password in any form.
  mt::TBytes noPwd;
  noPwd.set_value("");  // present, and empty
  NotifySubscribers(ev::Ev_MT_SetTelnetFtpUserInfoCfg_Cmd, {userText, &noPwd});
  return 1;
}
