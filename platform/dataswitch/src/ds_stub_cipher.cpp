// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

dsCipherProc* dsCreateCipherProc(const TDSNetAddr* ep, int32_t id, uint32_t flags) { return nullptr; }
int dsCreateSrcCipherProc(TDSSrcItem* item, int32_t id, uint32_t flags) { return 0; }
bool dsIsCipherPolicyKnown(const TDSNetAddr* ep) { return false; }
int dsDecryptPacket(dsCipherProc* proc, uint8_t* pkt, uint32_t len, uint8_t* out, uint32_t* outLen, TDSFwList* rules, TDSPktInfo* info) { return 0; }
int dsEncryptPacket(TDSRule* rule, const TDSNetAddr* ep, uint8_t* pkt, uint32_t len, uint8_t* out, uint32_t* outLen) { return 0; }
uint32_t getRtpHdrLen(const uint8_t* pkt, uint32_t len) { return 0; }
dsCipherProc::~dsCipherProc() = default;
dsCipherProc* dsCipherProc::Create(const TDSNetAddr* ep, int32_t id, int bRtp) { return nullptr; }
