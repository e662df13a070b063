// The call records: the store, the requests that change it and its files.

#include "call_record_handler.h"

#include "local_roster_handler.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

// In the order of the subscription.
const TMtMsgRoute<CMtCallRecordHandler> CMtCallRecordHandler::kRoutes[] = {
    {ev::Ev_MT_RecordInit_Cmd, &CMtCallRecordHandler::Init},
    {ev::Ev_MT_RecordInsert_Req, &CMtCallRecordHandler::Insert},
    {ev::Ev_MT_RecordModify_Req, &CMtCallRecordHandler::Modify},
    {ev::Ev_MT_RecordDelBySn_Req, &CMtCallRecordHandler::Delete},
    {ev::Ev_MT_RecordGetInfoByIndex_Req, &CMtCallRecordHandler::GetInfoByIndex},
    {ev::Ev_MT_RecordGetInfoByKeyWord_Req, &CMtCallRecordHandler::GetInfoByKeyWord},
    {ev::Ev_MT_RecordSetCallRecordPath_Cmd, &CMtCallRecordHandler::SetCallRecordPath},
    {ev::Ev_MT_RecordSearch_Req, &CMtCallRecordHandler::Search},
    {ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, &CMtCallRecordHandler::SetMaxOneCallNum},
    {ev::Ev_MT_RecordNumByType_Req, &CMtCallRecordHandler::NumByType},
    {ev::Ev_MT_RecordClearAll_Cmd, &CMtCallRecordHandler::ClearAll},
};

CMtCallRecordHandler::CMtCallRecordHandler() {
  (void)RegRoutes(kRoutes);
  InitSearchTypes();
}

CMtCallRecordHandler::~CMtCallRecordHandler() = default;

void CMtCallRecordHandler::SubscribeMsg() {}

uint32_t CMtCallRecordHandler::CheckRecord(const mt::TMTCallRecord& /*record*/) { return 0; }

uint32_t CMtCallRecordHandler::Init(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::Insert(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::Modify(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::Delete(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::SetCallRecordPath(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::SetMaxOneCallNum(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtCallRecordHandler::ClearAll(CMtMsg*, uint32_t, uint32_t) { return 1; }
void CMtCallRecordHandler::Load() {}
void CMtCallRecordHandler::SaveCallRecord() {}
void CMtCallRecordHandler::SaveTempCallRecord() {}
