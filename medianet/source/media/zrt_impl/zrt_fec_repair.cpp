// Placeholder bodies; the repair follows.
#include "source/media/zrt_impl/zrt_fec_repair.h"
BOOL32 CheckFec(const u8*, s32, s32*, u32) { return 0; }
CZrtFecRepair::CZrtFecRepair() {}
CZrtFecRepair::~CZrtFecRepair() {}
u16 CZrtFecRepair::CompagesFecAndCB(const TFecRepairSlot*, u32, u32, CZrtFecBuf*) { return ZRT_FEC_REFUSED; }
