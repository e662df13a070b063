// The upgrade component's debug-shell commands. The commands that post do
// so through UpgradePostMsg, so the component receives them from the bus as
// any sender's.

#include <arpa/inet.h>

#include <cstdint>
#include <iterator>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "upgrade/upgrade_app.h"
#include "upgrade/upgrade_ctrl.h"
#include "zur/shell.h"

namespace {

const char* Text(intptr_t arg) { return arg != 0 ? reinterpret_cast<const char*>(arg) : ""; }

// Posts on the component's own behalf: its handler receives what it subscribes.
void Post(const char* name, std::initializer_list<const google::protobuf::Message*> bodies = {}) {
  (void)UpgradePostMsg(MtMakeMsg(name, bodies));
}

void PostBool(const char* name, bool value) {
  mt::TBOOL32 body;
  body.set_value(value);
  Post(name, {&body});
}

int mtsucver() {
  mtPrintf("version: %s   compile time: %s:%s\n", "5.0", "May 13 2023", "02:21:13");
  return 0;
}

int mtsuchelp() {
  mtPrintf("mtsucver():print version of mtsuc\n");
  mtPrintf("sucshowupgradestate():print current state\n");
  return 0;
}

int sucshowupgradestate() {
  mtPrintf("Current State is : %d\n", CMtUpgradeCtrl::GetInstance()->GetState());
  return 0;
}

int sendinconf() {
  PostBool(ev::Ev_MT_IsPausedDownload_Ntf, true);
  return 0;
}

int sendoutconf() {
  PostBool(ev::Ev_MT_IsPausedDownload_Ntf, false);
  return 0;
}

int resumeupgrade() {
  mt::TS32 reason;
  reason.set_value(1);
  Post(ev::Ev_MT_ResumeUpgrade_Cmd, {&reason});
  return 0;
}

int checksuc(intptr_t devIp, intptr_t serverIp, intptr_t port, intptr_t e164, intptr_t devType, intptr_t softVer) {
  mt::TMTUpgradeClientInfo info;
  info.mutable_server_info()->set_server_ip(inet_addr(Text(serverIp)));
  info.mutable_server_info()->set_port(static_cast<uint32_t>(port));
  info.mutable_dev_info()->set_dev_ip(inet_addr(Text(devIp)));
  info.mutable_dev_info()->set_e164(Text(e164));
  info.mutable_dev_info()->set_dev_type(Text(devType));
  info.mutable_dev_info()->set_cur_soft_ver(Text(softVer));
  Post(ev::Ev_MT_CheckUpgrade_Cmd, {&info});
  return 0;
}

int cancelcheck() {
  Post(ev::Ev_MT_CancelCheckUpgrade_Cmd);
  return 0;
}

int startdown(intptr_t path, intptr_t number) {
  mt::TString dir;
  dir.set_value(Text(path));
  mt::TU32 sn;
  sn.set_value(static_cast<uint32_t>(number));
  Post(ev::Ev_MT_StartDownloadUpgradeFile_Cmd, {&dir, &sn});
  return 0;
}

int canceldown() {
  Post(ev::Ev_MT_CancelDownloadUpgradeFile_Cmd);
  return 0;
}

struct TUpgradeCmdRow {
  const char* name;
  ZurCmdFunc fn;
};

const TUpgradeCmdRow kUpgradeCmdRows[] = {
    {"mtsucver", ZUR_CMD_FN(&mtsucver)},
    {"mtsuchelp", ZUR_CMD_FN(&mtsuchelp)},
    {"sucshowupgradestate", ZUR_CMD_FN(&sucshowupgradestate)},
    {"sendinconf", ZUR_CMD_FN(&sendinconf)},
    {"sendoutconf", ZUR_CMD_FN(&sendoutconf)},
    {"resumeupgrade", ZUR_CMD_FN(&resumeupgrade)},
    {"checksuc", ZUR_CMD_FN(&checksuc)},
    {"cancelcheck", ZUR_CMD_FN(&cancelcheck)},
    {"startdown", ZUR_CMD_FN(&startdown)},
    {"canceldown", ZUR_CMD_FN(&canceldown)},
};
static_assert(std::size(kUpgradeCmdRows) == 10);

}  // namespace

void UpgradeRegCommands() {
  for (const TUpgradeCmdRow& row : kUpgradeCmdRows) ZurRegCommand(row.name, row.fn, "");
}
