// Stand-ins until the real code lands; delete each one as it is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <sys/socket.h>
#include "ds_internal.h"

int TransRtpRtcpData(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf) { return 0; }
int TransSipData(CSockSwitch* inst, TDSRcvGrp* grp, uint32_t sockIdx, uint8_t* buf) { return 0; }
int ProcessInterUdpData(CSockSwitch* inst, uint8_t* buf) { return 0; }
int ParseRtpHdr(TDSPktInfo* pkt) { return 0; }
int dsParsePacketKind(TDSRcvGrp* grp, TDSPktInfo* pkt) { return 0; }
int dsParseSipPacket(TDSPktInfo* pkt) { return 0; }
int UpdateRtpRule(TDSRcvGrp* grp, TDSRule* rule, TDSPktInfo* pkt, uint8_t cls) { return 0; }
int ForwardRtpRtcpList(CSockSwitch* inst, TDSFwList* list, TDSPktInfo* pkt, int* filterDrop) { return 0; }
int dsRunFrameFilters(CSockSwitch* inst, TDSSrcItem* item, TDSPktInfo* pkt) { return 0; }
void dsRunRtcpKfrFilter(CSockSwitch* inst, TDSSrcItem* item, TDSPktInfo* pkt) {}
int IsKeyFrame(const TDSPktInfo* pkt) { return 0; }
int dsKeyFrameGate(TDSRule* rule, TDSPktInfo* pkt) { return 0; }

