// Debug-shell commands of the configuration service.

#include "cfg_commands.h"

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
  if (ZurPost(kCfgSrvInsId, kCfgSrvWriteProbeEvent, &probe, sizeof probe, 0, kCfgSrvInsId, 0, 2000) != 0) {
    ZurPrintf(1, 0, "[mtcfgisreadonly]post to cfgsrv failed\n");
  }
  return 0;
}

void RegisterCfgCommands() {
  const TCfgCommandRow rows[] = {
      {"mtconfighelp", ZUR_CMD_FN(&mtconfighelp)},
      {"mtconfigver", ZUR_CMD_FN(&mtconfigver)},
      {"mtconfigshowkey", ZUR_CMD_FN(&MtCfgShowKeyShellCmd)},
      {"mtconfigshowallkey", ZUR_CMD_FN(&mtconfigshowallkey)},
      {"mtconfigfile", ZUR_CMD_FN(&mtconfigfile)},
      {"mtcfgisreadonly", ZUR_CMD_FN(&mtcfgisreadonly)},
  };
  for (const TCfgCommandRow& row : rows) ZurRegCommand(row.name, row.func, "");
}
