// The port pool's start from the port configuration (the one source of this
// component that reads a configuration record).

#include "mtdsc/mtdsc.h"
#include "mtport/mtport.h"
#include "rpc_methods.h"
#include "structcfg.pb.h"

int InitPort() {
  mt::TMTPortCfg cfg;
  if (mtDscGetData("emMt_Cfg_Port", &cfg) != 0) return 0;
  return mtPortInit(cfg.is_used() ? 1 : 0, static_cast<uint16_t>(cfg.tcp_base_port()),
                    static_cast<uint16_t>(cfg.udp_base_port()));
}
