// Placeholder bodies; the codec follows.
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include <cstring>
u8 zrt_gf_mul(u8, u8) { return 0; }
u8 zrt_gf_div(u8, u8) { return 0; }
void zrt_gf_mul_add(u8*, const u8*, u8, u32) {}
void zrt_rs_pq_encode(const u8* const*, u32, u32, u8*, u8*) {}
void zrt_rs_pq_encode_ref(const u8* const*, u32, u32, u8*, u8*) {}
BOOL32 zrt_rs_pack_info(TRsPackInfo*, const u8*, u16) { return 0; }
const u8 kZrtRsLossThreshold[ZRT_RS_LOSS_RANKS] = {};
const u16 kZrtRsTimeThreshold[ZRT_RS_TIME_RANKS] = {};
const u8 kZrtRsDataNum[ZRT_RS_TIME_RANKS][ZRT_RS_LOSS_RANKS] = {};
CRsSndFec::CRsSndFec() { m_tLostTime.wN = 1; }
CRsSndFec::~CRsSndFec() {}
u8 CRsSndFec::RsCreate(u8, u32, u8, void*, ZrtRsRateCb) { return 1; }
void CRsSndFec::RsSetSndInfo(u32, u8) {}
u8 CRsSndFec::RsFecRtpPacket(const TRsPackInfo*, u32, u16, const u8*, u16) { return 0; }
u8 CRsSndFec::RsUpdateLostTime(u32, u32, u32) { return 0; }
BOOL32 CRsSndFec::RequestDataNum(u8) { return 0; }
CRsRcvFec::CRsRcvFec() {}
CRsRcvFec::~CRsRcvFec() {}
u8 CRsRcvFec::RsCreate(u32, u32, void*, void*, ZrtRsOutputCb, ZrtRsResendCb) { return 1; }
u8 CRsRcvFec::RsResetBuf() { return 1; }
u8 CRsRcvFec::RsFilterInsert(u8 pt, u16, const u8*, u16) { return pt == ZRT_RS_PT ? 0 : 1; }
