// Module 6: the local loop-back test (the codec's main encoders pointed at
// its main decoders over the loopback address).

#include "modules/mtservicediagnosehandler.h"

uint32_t CMtServiceDiagnoseHandler::LoopBackTestCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
void CMtServiceDiagnoseHandler::StartLoopBack() {}
void CMtServiceDiagnoseHandler::StopLoopBack() {}
void CMtServiceDiagnoseHandler::PostCodecChanAddr(const char*, int32_t, int32_t, const mt::TNetAddr&,
                                                  const mt::TNetAddr&, const mt::TNetAddr&, const mt::TNetAddr&) {}
void CMtServiceDiagnoseHandler::PostCodecChanStart(int32_t, int32_t) {}
void CMtServiceDiagnoseHandler::GetLoopBackVidEncParam(mt::TVidEncParam&) {}
