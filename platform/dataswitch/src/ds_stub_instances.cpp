// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

uint32_t dsSetFixSsrcAttr(TDSNetAddr* ep, const TDSFixSsrcAttr* attr) { return 0; }
uint32_t dsSetDumpFlag(TDSNetAddr* ep) { return 0; }
uint32_t dsSetFilterFecFlag(TDSNetAddr* ep) { return 0; }
uint32_t dsSetModPayloadFlag(TDSNetAddr* ep) { return 0; }
uint32_t dsSetFrameCbAttr(TDSNetAddr* ep, const TDSFrameCbAttr* attr) { return 0; }
uint32_t dsSetFixPtAttr(TDSNetAddr* ep, const TDSFixPtAttr* attr) { return 0; }
uint32_t dsSetCipherAttr(TDSNetAddr* ep, const TDSCipherAttr* attr) { return 0; }
uint32_t dsSetFilterRedFlag(TDSNetAddr* ep) { return 0; }
uint32_t dsSetAttrBit8(TDSNetAddr* ep) { return 0; }
uint32_t dsSetAttrBit9(TDSNetAddr* ep) { return 0; }
uint32_t dsSetMuteAttr(TDSNetAddr* ep, const TDSMuteAttr* attr) { return 0; }
uint32_t dsSetSilentAttr(TDSNetAddr* ep, const TDSSilentAttr* attr) { return 0; }
uint32_t dsSetKeepAliveAttr(TDSNetAddr* ep, const TDSKeepAliveAttr* attr) { return 0; }
uint32_t dsSetMediaAttr(TDSNetAddr* ep, const TDSMediaAttr* attr) { return 0; }
uint32_t dsSetKfrAttr(TDSNetAddr* ep, const TDSKfrAttr* attr) { return 0; }
uint32_t dsCopyNetAddrAttr(TDSNetAddr* dst, const TDSNetAddr* src) { return 0; }
uint32_t dsClearNetAddrAttr(TDSNetAddr* ep) { return 0; }
uint32_t dsIsModPayload(const TDSNetAddr* ep) { return 0; }
uint32_t dsIsFrameCb(const TDSNetAddr* ep) { return 0; }
uint32_t dsIsFixPt(const TDSNetAddr* ep) { return 0; }
uint32_t dsIsFilterRed(const TDSNetAddr* ep) { return 0; }
uint32_t dsIsAttrBit9(const TDSNetAddr* ep) { return 0; }
uint32_t dsIsMute(const TDSNetAddr* ep) { return 0; }
uint32_t dsIsSilent(const TDSNetAddr* ep) { return 0; }
TDSFrameCbAttr* dsGetFrameCbAttr(const TDSNetAddr* ep) { return nullptr; }
TDSFixPtAttr* dsGetFixPtAttr(const TDSNetAddr* ep) { return nullptr; }
TDSMuteAttr* dsGetMuteAttr(const TDSNetAddr* ep) { return nullptr; }
TDSSilentAttr* dsGetSilentAttr(const TDSNetAddr* ep) { return nullptr; }
