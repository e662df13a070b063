// The call records' read-only queries.

#include "call_record_handler.h"
#include "mtmsg/mtmsg.h"

void CMtCallRecordHandler::InitSearchTypes() {}

uint32_t CMtCallRecordHandler::GetInfoByIndex(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::GetInfoByKeyWord(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::Search(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::NumByType(CMtMsg*, uint32_t, uint32_t) { return 1; }
void CMtCallRecordHandler::GetInfoByCallRecordType(const CMtMsg&, const mt::TMTRecordSearch&, uint32_t) {}
void CMtCallRecordHandler::GetInfoByCallType(const CMtMsg&, const mt::TMTRecordSearch&, uint32_t) {}
void CMtCallRecordHandler::GetInfoByDescribe(const CMtMsg&, const mt::TMTRecordSearch&, uint32_t) {}
