// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

int SendDatamsg(int32_t instIdx, int32_t sock, msghdr* msg, int flags, uint32_t* outLen) { return 0; }
uint32_t dsInetChecksum(const void* data, uint32_t len, uint32_t sum) { return 0; }
int SendRtpRtcpPacket(int32_t instIdx, TDSRule* rule, TDSPktInfo* pkt) { return 0; }
int ForwardRtpRtcpOne(CSockSwitch* inst, TDSRule* rule, TDSPktInfo* pkt, TDSStatRec* stat, int* filterDrop) { return 0; }
void dsLearnDstAddr(TDSRule* rule, const TDSPktInfo* pkt, uint8_t cls) {}
int SendInterUdpData(CSockSwitch* inst, TDSRule* rule, TDSPktInfo* pkt) { return 0; }
void dsHandleForwardedPacket(CSockSwitch* inst, uint8_t* buf, uint32_t len) {}
int SendSipPacket(int32_t instIdx, TDSSipRule* rule, TDSPktInfo* pkt) { return 0; }
int dsRemoveRtpExt(const TDSPktInfo* info, const uint8_t* pkt, uint32_t ignored, uint8_t* out, uint32_t* outLen) { return 0; }
void dsOpenRawSockets(CSockSwitch* inst) {}
void dsCloseRawSockets(CSockSwitch* inst) {}
void dsSetRawSendEnable(uint32_t on) {}
