// Debug-shell commands of the configuration service.

#include "cfg_commands.h"

#include "cfg_handler.h"
#include "cfg_instance.h"
#include "key_display.h"
#include "mtcommon/mthelpers.h"
#include "mtutils/mtutils.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

constexpr char kCfgSrvVersion[] = "mtconfig-1.1.20150613";

struct TCfgCommandRow {
  const char* name;
  ZurCmdFunc func;
};

}  // namespace

int mtconfighelp() {
  ZurPrintf(1, 0, "mtconfigver():print version of mtconfig\n");
  ZurPrintf(1, 0, "mtconfigshowkey(s8* pszKey):print the value of key\n");
  ZurPrintf(1, 0, "mtconfigshowallkey():print the value of all key\n");
  ZurPrintf(1, 0, "mtconfigfile():print the config file path\n");
  return 0;
}

int mtconfigver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kCfgSrvVersion, __DATE__, __TIME__);
  return 0;
}

int mtconfigfile() {
  char path[256] = {};
  MtGetSysFilePath(1, path, sizeof path, 0);
  ZurPrintf(1, 0, "configFile:%s\n", path);
  return 0;
}

int mtcfgisreadonly() {
  const uint32_t probe = mtGetRandomIndex(255);
  // The probe goes to the service's own task, which owns the database; the
  // shell's task touches neither the database nor the data store.
  return MtShellDump("mtcfgisreadonly", kCfgSrvInsId, CCfgMsgHandler::kDumpWriteProbe, probe);
}

int MtCfgShowKeyShellCmd(intptr_t key) {
  constexpr uint32_t kNoKey = 1;
  if (key == 0) return MtShellDump("mtconfigshowkey", kCfgSrvInsId, CCfgMsgHandler::kDumpShowKey, kNoKey);
  // The shell passes a word that reads as a number by its value: no key is
  // named by a number, and the value is no address to read a name from.
  const char* name = ZurCmdArgIsText(key) ? reinterpret_cast<const char*>(key) : "";
  return MtShellDump("mtconfigshowkey", kCfgSrvInsId, CCfgMsgHandler::kDumpShowKey, 0, 0, name);
}

int MtCfgShowAllKeyShellCmd() {
  return MtShellDump("mtconfigshowallkey", kCfgSrvInsId, CCfgMsgHandler::kDumpShowAllKey);
}

// ---------------------------------------------------------------- dumps (the service's task)

namespace {

const TMtDumpRoute<CCfgMsgHandler> kCfgDumps[] = {
    {CCfgMsgHandler::kDumpShowKey, &CCfgMsgHandler::DumpShowKey},
    {CCfgMsgHandler::kDumpShowAllKey, &CCfgMsgHandler::DumpShowAllKey},
    {CCfgMsgHandler::kDumpWriteProbe, &CCfgMsgHandler::DumpWriteProbe},
};

}  // namespace

void CCfgMsgHandler::InitDumpTable() { InitDumps(kCfgDumps); }

void CCfgMsgHandler::DumpShowKey(const TMtDumpReq& req) { mtconfigshowkey(req.arg1 != 0 ? nullptr : req.text); }

void CCfgMsgHandler::DumpShowAllKey(const TMtDumpReq&) { mtconfigshowallkey(); }

void CCfgMsgHandler::DumpWriteProbe(const TMtDumpReq& req) {
  if (g_pcMtConfigServiceIns != nullptr) g_pcMtConfigServiceIns->WriteProbe(req.arg1);
}

void RegisterCfgCommands() {
  const TCfgCommandRow rows[] = {
      {"mtconfighelp", ZUR_CMD_FN(&mtconfighelp)},
      {"mtconfigver", ZUR_CMD_FN(&mtconfigver)},
      {"mtconfigshowkey", ZUR_CMD_FN(&MtCfgShowKeyShellCmd)},
      {"mtconfigshowallkey", ZUR_CMD_FN(&MtCfgShowAllKeyShellCmd)},
      {"mtconfigfile", ZUR_CMD_FN(&mtconfigfile)},
      {"mtcfgisreadonly", ZUR_CMD_FN(&mtcfgisreadonly)},
  };
  for (const TCfgCommandRow& row : rows) ZurRegCommand(row.name, row.func, "");
}
