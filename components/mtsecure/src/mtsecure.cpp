// The security service "mtsec" (137): its start and stop as the service
// manager calls them, the application object and the debug commands. It
// reports no start result, keep-alive or end.

#include <atomic>
#include <cstdint>

#include "mtabstractinstance/mtlifecycle.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsecmanger.h"
#include "mtsecure/start.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zur/shell.h"

#define SECURE_INFO(...) mtLogInfo(kMtSecureSource, __LINE__, kMdlMtSec, __VA_ARGS__)

namespace {

using CMtSecApp = zTemplate<CMtSecIns, 1, CAppNoData, 0>;

CMtSecApp& MtSecApp() {
  // Made on first use and kept to the end of the process: its task never
  // outlives it.
  static CMtSecApp* const app = new CMtSecApp();
  return *app;
}

// No start result, keep-alive or end report.
constexpr TMtComponentRow kMtSecRow = {kMtSecApp, kMdlMtSec, {}};

// A text argument of a shell command, or null for a number or none.
const char* TextArg(intptr_t arg) {
  return arg != 0 && ZurCmdArgIsText(arg) ? reinterpret_cast<const char*>(arg) : nullptr;
}

CMtMsg MsgWithPath(const char* name, const char* path) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TString body;
  body.set_value(path != nullptr ? path : "");
  msg.AddBody(body);
  return msg;
}

int mtsechelp() {
  mtPrintf("mtsecver():print mtsecure version\n");
  mtPrintf("mtsecimportcrt():import crt 1--tlscrt  2--signcrt\n");
  mtPrintf("                 eq: mtsecimport 1 ./cert.pem\n");
  mtPrintf("mtsecexportcrt():export crt 1--tlscrt  2--signcrt\n");
  mtPrintf("                 eq: mtsecexportcrt 1 ./cert.pem\n");
  mtPrintf("mtseccreatecrt():create crt 1--tlscrt  2--signcrt\n");
  mtPrintf("                 eq: mtseccreatecrt 1 ./cert.pem\n");
  mtPrintf("mtsecimportPFXcrt():import pfx enc crt\n");
  mtPrintf("mtsecsetsip dwConnectType dwEncType bStrongAuth\n");
  return 0;
}

int mtsecver() {
  mtPrintf("version: %s   compile time: %s:%s\n", kMtSecVersion, __DATE__, __TIME__);
  return 0;
}

int mtsecexportcrt(intptr_t type, intptr_t path) {
  const char* name = nullptr;
  switch (type) {
    case 1: name = ev::Ev_MT_ExportDeviceCert_Req; break;
    case 2: name = ev::Ev_MT_ExportSignCert_Req; break;
    case 3: name = ev::Ev_MT_ExportEncCert_Req; break;
    default: return 0;  // requests nothing
  }
  CMtSecManger::PostMsgToSelf(MsgWithPath(name, TextArg(path)));
  return 0;
}

// The request is built from the type and the path; is_resetpwd stays false,
// so a debug command never replaces a key pair: it asks for a request of the
// key that is there.
int mtseccreatecrt(intptr_t type, intptr_t path) {
  CMtMsg msg;
  msg.SetMsgId(type == 1 ? ev::Ev_MT_CreateDeviceCert_Req : ev::Ev_MT_CreateSignCert_Req);
  mt::TMtSecCreateCertReq req;
  req.set_is_sign(type != 1);
  req.set_is_resetpwd(false);
  const char* file = TextArg(path);
  req.set_devicecert_filename(file != nullptr ? file : "");
  req.mutable_name();
  msg.AddBody(req);
  CMtSecManger::PostMsgToSelf(msg);
  return 0;
}

// A PKCS#12 file with its password: the device certificate with its key.
int mtsecimportPFXcrt(intptr_t path, intptr_t password) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_ImportDeviceCertWithKey_Cmd);
  mt::TString file;
  const char* p = TextArg(path);
  file.set_value(p != nullptr ? p : "");
  mt::TString secret;
  const char* w = TextArg(password);
  secret.set_value(w != nullptr ? w : "");
  msg.AddBody(file);
  msg.AddBody(secret);
  CMtSecManger::PostMsgToSelf(msg);
  return 0;
}

int mtsecimportcrt(intptr_t type, intptr_t path) {
  CMtSecManger::PostMsgToSelf(
      MsgWithPath(type == 1 ? ev::Ev_MT_ImportDeviceCert_Cmd : ev::Ev_MT_ImportSignCert_Cmd, TextArg(path)));
  return 0;
}

int mtsecsetsip(intptr_t connectType, intptr_t encType, intptr_t strongAuth) {
  CMtSecManger::SetSipSecureCfg(static_cast<uint32_t>(connectType), static_cast<uint32_t>(encType),
                                static_cast<uint32_t>(strongAuth));
  return 0;
}

// The shell keeps its entries for the life of the process and the first
// entry of a name wins: one registration per process.
std::atomic<bool> g_bMtSecCmdsRegistered{false};

void MtSecRegCommands() {
  if (g_bMtSecCmdsRegistered.exchange(true)) return;
  ZurRegCommand("mtsechelp", ZUR_CMD_FN(mtsechelp), "");
  ZurRegCommand("mtsecver", ZUR_CMD_FN(mtsecver), "");
  ZurRegCommand("mtsecexportcrt", ZUR_CMD_FN(mtsecexportcrt), "");
  ZurRegCommand("mtseccreatecrt", ZUR_CMD_FN(mtseccreatecrt), "");
  ZurRegCommand("mtsecimportPFXcrt", ZUR_CMD_FN(mtsecimportPFXcrt), "");
  ZurRegCommand("mtsecimportcrt", ZUR_CMD_FN(mtsecimportcrt), "");
  ZurRegCommand("mtsecsetsip", ZUR_CMD_FN(mtsecsetsip), "");
}

}  // namespace

int MtSecureStart(void* startParam) {
  mtLogRegModule(kMdlMtSec, "mtsec", 0);
  SECURE_INFO("[MtSecureStart]...Begin");
  if (MtEnsurePlatform(kMdlMtSec, "MtSecureStart") != 1) return 0;
  if (MtConnectKernel(startParam, kMdlMtSec, "[MtSecureStart]connect to kernel failed!") != 1) return 0;
  MtSecRegCommands();
  SECURE_INFO("[MtSecureStart] CreateApp ");
  if (MtComponentStartApp(kMtSecRow, &MtSecApp(), "MtSecureStart") != 1) return 0;
  SECURE_INFO("[MtSecureStart]...End ");
  return 1;
}

int MtSecureStop() {
  const int result = MtComponentStopApp(kMtSecRow, &MtSecApp(), "MtSecureStop");
  SECURE_INFO("[MtSecureStop]...");
  return result;
}
