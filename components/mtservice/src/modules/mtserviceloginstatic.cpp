// Values of the login unit (one copy per process).

#include "modules/mtserviceloginstatic.h"

#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

uint32_t g_bApsExit = 0;
std::string g_strToken;
uint32_t g_dwKeepAliveDuration = 0;

bool g_bLoginBackUp = false;
uint32_t g_bBussMt = 0;
uint32_t g_emPlatform = mt::emOLD_PLATFORM;
std::string g_strPlatformVersion;
uint32_t g_emResourceType = mt::emResourceType_None;
mt::TU32 g_tPlatformIp;

mt::TMtApsLoginErrcode g_tApsLoginErrcode;
bool g_bUpdateLastSuccessAps = false;
bool g_bEnableLDAP = false;
bool g_bTestUseHttp = false;
CMtMsg g_tLoginApsMsg;

void KeepApsLoginFailure(const mt::TMtApsLoginErrcode& err) {
  g_tApsLoginErrcode.Clear();
  g_tApsLoginErrcode.CopyFrom(err);
}
