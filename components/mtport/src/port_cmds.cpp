// The port pool's debug-shell commands and the bind-test print.

#include <mutex>

#include "mtblock/mtblock.h"
#include "mtport/mtport.h"
#include "port_mgr.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

constexpr char kMtPortVersion[] = "mtport-1.1.20150916";

}  // namespace

void mtPortRegCmd() {
  // Once per process: the shell keeps a second entry for a name registered twice.
  static std::once_flag once;
  std::call_once(once, [] {
    ZurRegCommand("mtportshowrecord", ZUR_CMD_FN(mtportshowrecord), "");
    ZurRegCommand("mtportshowpool", ZUR_CMD_FN(mtportshowpool), "");
    ZurRegCommand("mtportver", ZUR_CMD_FN(mtportver), "");
    ZurRegCommand("mtporthelp", ZUR_CMD_FN(mtporthelp), "");
  });
}

int mtportshowrecord() {
  CPortMgr::GetInstance().ShowRecord();
  return 0;
}

int mtportshowpool() {
  CPortMgr::GetInstance().ShowPool();
  return 0;
}

int mtportver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kMtPortVersion, __DATE__, __TIME__);
  return 0;
}

int mtporthelp() {
  ZurPrintf(1, 0, "mtportshowrecord():print port used record\n");
  ZurPrintf(1, 0, "mtportshowpool():print port pool info\n");
  ZurPrintf(1, 0, "mtportver():print version of mtport\n");
  return 0;
}

void mtPortShowUsed(uint16_t port, int bUdp, int bV4) {
  ZurPrintf(1, 0, "wport=%d, bUdp=%d, bV4=%d, bUsed=%d", static_cast<int>(port), bUdp, bV4,
            mtIsUdpPortUsed(port, bUdp, bV4));
}
