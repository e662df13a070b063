// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

void dsRegDebugCommands() {}
void dsPrintNetAddr(TDSText* t, const TDSNetAddr* ep) {}
void dsPrintSipAddr(TDSText* t, const TDSSipAddr* ep) {}
void dsPrintStat(const TDSStatRec* rec, const char* prefix, const char* title, TDSText* t) {}
void RcvRules(int32_t instIdx, int32_t number) {}
void dsDumpAllRules() {}
