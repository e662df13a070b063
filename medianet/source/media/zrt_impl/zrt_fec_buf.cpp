// Placeholder bodies; the buffer follows.
#include "source/media/zrt_impl/zrt_fec_buf.h"
CZrtFecBuf::CZrtFecBuf() {}
CZrtFecBuf::~CZrtFecBuf() {}
u16 CZrtFecBuf::Create(const TZrtFecBufCfg& cfg) { m_tCfg = cfg; return 16102; }
s32 CZrtFecBuf::FecDealPacket(const TFecDealRec*) { return 0; }
s32 CZrtFecBuf::FecProcessFrame(BOOL32) { return 0; }
void CZrtFecBuf::FecResetRcvBuff() {}
