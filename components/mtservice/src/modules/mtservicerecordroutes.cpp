// The address-book and call-record bridge's rows: the desktop side's names
// lose "BLL_" on their way to the record service, its answers and
// notifications get it back. Requests go in request mode, commands and
// notifications in forward mode, answers in reply mode; every row posts
// through PostMsgToDispatch. Five rows have handlers of their own
// (mtservicerecordhandler.cpp).

#include "modules/mtservicerecordhandler.h"

#include "mtmsg/msgnames.h"

using enum EmBridgePost;
using enum EmBridgeLog;

// clang-format off
const TBridgeRow CMtServiceRecordHandler::kRows[] = {
    // ---- toward the record service
    {ev::Ev_MT_BLL_RecordInsert_Req, ev::Ev_MT_RecordInsert_Req, kDispatch, emRouteRequest, kInfo, "OnRecordInsertReq"},
    {ev::Ev_MT_BLL_RecordModify_Req, ev::Ev_MT_RecordModify_Req, kDispatch, emRouteRequest, kInfo, "OnRecordModifyReq"},
    {ev::Ev_MT_BLL_RecordDelBySn_Req, ev::Ev_MT_RecordDelBySn_Req, kDispatch, emRouteRequest, kInfo, "OnRecordDelBySnReq"},
    {ev::Ev_MT_BLL_RecordGetInfoByIndex_Req, ev::Ev_MT_RecordGetInfoByIndex_Req, kDispatch, emRouteRequest, kInfo, "OnRecordGetInfoByIndexReq"},
    {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req, ev::Ev_MT_RecordGetInfoByKeyWord_Req, kDispatch, emRouteRequest, kInfo, "OnRecordGetInfoByKeyWordReq"},
    {ev::Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd, ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, kDispatch, emRouteNotify, kInfo, "OnRecordSetMaxOneCallNumCmd"},
    {ev::Ev_MT_BLL_RecordSearch_Req, ev::Ev_MT_RecordSearch_Req, kDispatch, emRouteRequest, kInfo, "OnRecordSearchReq"},
    {ev::Ev_MT_BLL_RecordNumByType_Req, ev::Ev_MT_RecordNumByType_Req, kDispatch, emRouteRequest, kInfo, "OnRecordNumByTypeReq"},
    {ev::Ev_MT_BLL_RecordClearAll_Cmd, ev::Ev_MT_RecordClearAll_Cmd, kDispatch, emRouteNotify, kInfo, "OnRecordClearAllCmd"},
    {ev::Ev_MT_BLL_AddrBookInit_Cmd, ev::Ev_MT_AddrBookInit_Cmd, kDispatch, emRouteNotify, kInfo, "OnAddrBookInit", BridgeFn(&CMtServiceRecordHandler::OnAddrBookInit)},
    {ev::Ev_MT_BLL_AddrBookClear_Cmd, ev::Ev_MT_AddrBookClear_Cmd, kDispatch, emRouteNotify, kInfo, "OnAddrBookClear"},
    {ev::Ev_MT_BLL_AddrBookAddGroup_Req, ev::Ev_MT_AddrBookAddGroup_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookAddGroupReq"},
    {ev::Ev_MT_BLL_AddrBookDelGroup_Req, ev::Ev_MT_AddrBookDelGroup_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookDelGroupReq"},
    {ev::Ev_MT_BLL_AddrBookModifyGroup_Req, ev::Ev_MT_AddrBookModifyGroup_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookModifyGroupReq"},
    {ev::Ev_MT_BLL_AddrBookAddRoster_Req, ev::Ev_MT_AddrBookAddRoster_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookAddRosterReq"},
    {ev::Ev_MT_BLL_AddrBookDelRoster_Req, ev::Ev_MT_AddrBookDelRoster_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookDelRosterReq"},
    {ev::Ev_MT_BLL_AddrBookModifyRoster_Req, ev::Ev_MT_AddrBookModifyRoster_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookModifyRosterReq"},
    {ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Req, ev::Ev_MT_AddrBookGetRosterInfoByIndex_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookGetRosterInfoByIndexReq"},
    {ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Req, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookGetGroupInfoByIndexReq"},
    {ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Req, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookGetRosterInfoByGroupSnReq"},
    {ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Req, ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookGetGroupInfoByGroupSnReq"},
    {ev::Ev_MT_BLL_RecordSetCallRecordPath_Cmd, ev::Ev_MT_RecordSetCallRecordPath_Cmd, kDispatch, emRouteNotify, kInfo, "OnRecordSetCallRecordPathCmd"},
    {ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd, ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd, kDispatch, emRouteNotify, kInfo, "OnAddrBookSetLocalRosterPathCmd", BridgeFn(&CMtServiceRecordHandler::OnAddrBookSetLocalRosterPathCmd)},
    {ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Req, ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookLoadLocalRosterInfoReq"},
    {ev::Ev_MT_BLL_AddrBookSearch_Req, ev::Ev_MT_AddrBookSearch_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookSearchReq"},
    {ev::Ev_MT_BLL_AddrBookGetTotalNum_Req, ev::Ev_MT_AddrBookGetTotalNum_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookGetTotalNumReq"},
    {ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Req, ev::Ev_MT_AddrBookGetNumByGroupSn_Req, kDispatch, emRouteRequest, kInfo, "OnAddrBookGetNumByGroupSnReq"},
    // ---- toward the desktop side
    {ev::Ev_MT_RecordInsert_Rsp, ev::Ev_MT_BLL_RecordInsert_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordInsertRsp"},
    {ev::Ev_MT_RecordInsert_Ntf, ev::Ev_MT_BLL_RecordInsert_Ntf, kDispatch, emRouteNotify, kInfo, "OnRecordInsertNtf"},
    {ev::Ev_MT_RecordModify_Rsp, ev::Ev_MT_BLL_RecordModify_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordModifyRsp"},
    {ev::Ev_MT_RecordModify_Ntf, ev::Ev_MT_BLL_RecordModify_Ntf, kDispatch, emRouteNotify, kInfo, "OnRecordModifyNtf"},
    {ev::Ev_MT_RecordGetInfoByIndex_Rsp, ev::Ev_MT_BLL_RecordGetInfoByIndex_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordGetInfoByIndexRsp"},
    {ev::Ev_MT_RecordGetInfoByIndex_Fin_Rsp, ev::Ev_MT_BLL_RecordGetInfoByIndex_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordGetInfoByIndexFinRsp"},
    {ev::Ev_MT_RecordGetInfoByKeyWord_Rsp, ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordGetInfoByKeyWordRsp"},
    {ev::Ev_MT_RecordGetInfoByKeyWord_Fin_Rsp, ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordGetInfoByKeyWordFinRsp"},
    {ev::Ev_MT_RecordSearch_Rsp, ev::Ev_MT_BLL_RecordSearch_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordSearchRsp"},
    {ev::Ev_MT_RecordSearch_Fin_Rsp, ev::Ev_MT_BLL_RecordSearch_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordSearchFinRsp"},
    {ev::Ev_MT_RecordDelBySn_Rsp, ev::Ev_MT_BLL_RecordDelBySn_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordDelBySnRsp"},
    {ev::Ev_MT_RecordDelBySn_Ntf, ev::Ev_MT_BLL_RecordDelBySn_Ntf, kDispatch, emRouteNotify, kInfo, "OnRecordDelBySnNtf"},
    {ev::Ev_MT_RecordNumByType_Rsp, ev::Ev_MT_BLL_RecordNumByType_Rsp, kDispatch, emRouteReply, kInfo, "OnRecordNumByTypeRsp"},
    {ev::Ev_MT_RecordClearAll_Ntf, ev::Ev_MT_BLL_RecordClearAll_Ntf, kDispatch, emRouteNotify, kInfo, "OnRecordClearAllNtf"},
    {ev::Ev_MT_AddrBookAddGroup_Rsp, ev::Ev_MT_BLL_AddrBookAddGroup_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookAddGroupRsp"},
    {ev::Ev_MT_AddrBookAddGroup_Ntf, ev::Ev_MT_BLL_AddrBookAddGroup_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookAddGroupNtf"},
    {ev::Ev_MT_AddrBookDelGroup_Rsp, ev::Ev_MT_BLL_AddrBookDelGroup_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookDelGroupRsp"},
    {ev::Ev_MT_AddrBookDelGroup_Ntf, ev::Ev_MT_BLL_AddrBookDelGroup_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookDelGroupNtf"},
    {ev::Ev_MT_AddrBookModifyGroup_Rsp, ev::Ev_MT_BLL_AddrBookModifyGroup_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookModifyGroupRsp"},
    {ev::Ev_MT_AddrBookModifyGroup_Ntf, ev::Ev_MT_BLL_AddrBookModifyGroup_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookModifyGroupNtf"},
    {ev::Ev_MT_AddrBookAddRoster_Rsp, ev::Ev_MT_BLL_AddrBookAddRoster_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookAddRosterRsp", BridgeFn(&CMtServiceRecordHandler::OnAddrBookAddRosterRsp)},
    {ev::Ev_MT_AddrBookAddRoster_Ntf, ev::Ev_MT_BLL_AddrBookAddRoster_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookAddRosterNtf"},
    {ev::Ev_MT_AddrBookDelRoster_Rsp, ev::Ev_MT_BLL_AddrBookDelRoster_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookDelRosterRsp", BridgeFn(&CMtServiceRecordHandler::OnAddrBookDelRosterRsp)},
    {ev::Ev_MT_AddrBookDelRoster_Ntf, ev::Ev_MT_BLL_AddrBookDelRoster_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookDelRosterNtf"},
    {ev::Ev_MT_AddrBookModifyRoster_Rsp, ev::Ev_MT_BLL_AddrBookModifyRoster_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookModifyRosterRsp"},
    {ev::Ev_MT_AddrBookModifyRoster_Ntf, ev::Ev_MT_BLL_AddrBookModifyRoster_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookModifyRosterNtf"},
    {ev::Ev_MT_AddrBookGetRosterInfoByIndex_Rsp, ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetRosterInfoByIndexRsp"},
    {ev::Ev_MT_AddrBookGetRosterInfoByIndex_Fin_Rsp, ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetRosterInfoByIndexFinRsp"},
    {ev::Ev_MT_AddrBookGetGroupInfoByIndex_Rsp, ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetGroupInfoByIndexRsp"},
    {ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp, ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetRosterInfoByGroupSnRsp"},
    {ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Fin_Rsp, ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetRosterInfoByGroupSnFinRsp"},
    {ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Rsp, ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetGroupInfoByGroupSnRsp"},
    {ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Fin_Rsp, ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetGroupInfoByGroupSnFinRsp"},
    {ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp, ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookLoadLocalRosterInfoRsp", BridgeFn(&CMtServiceRecordHandler::OnAddrBookLoadLocalRosterInfoRsp)},
    {ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf, ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Ntf, kDispatch, emRouteNotify, kInfo, "OnAddrBookLoadLocalRosterInfoNtf"},
    {ev::Ev_MT_AddrBookSearch_Rsp, ev::Ev_MT_BLL_AddrBookSearch_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookSearchRsp"},
    {ev::Ev_MT_AddrBookSearch_Fin_Rsp, ev::Ev_MT_BLL_AddrBookSearch_Fin_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookSearchFinRsp"},
    {ev::Ev_MT_AddrBookGetTotalNum_Rsp, ev::Ev_MT_BLL_AddrBookGetTotalNum_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetTotalNumRsp"},
    {ev::Ev_MT_AddrBookGetNumByGroupSn_Rsp, ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Rsp, kDispatch, emRouteReply, kInfo, "OnAddrBookGetNumByGroupSnRsp"},
    {ev::Ev_MT_RecordInit_Fin_Ntf, ev::Ev_MT_BLL_RecordInit_Fin_Ntf, kDispatch, emRouteNotify, kInfo, "OnRecordInitFinNtf"},
};

// The desktop side's names, the service's notifications and its answers. A
// request leaves in request mode with an empty session id, and the service
// answers with the session id and path the request carried: so an answer
// reaches this module only through a subscription of its name, and the
// answers are subscribed too (else the contact list would never hear of an
// addition, a deletion or a load).
const char* const CMtServiceRecordHandler::kSubscription[] = {
    // the desktop side's names
    ev::Ev_MT_BLL_RecordInsert_Req,
    ev::Ev_MT_BLL_RecordModify_Req,
    ev::Ev_MT_BLL_RecordDelBySn_Req,
    ev::Ev_MT_BLL_RecordGetInfoByIndex_Req,
    ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req,
    ev::Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd,
    ev::Ev_MT_BLL_RecordSearch_Req,
    ev::Ev_MT_BLL_RecordNumByType_Req,
    ev::Ev_MT_BLL_RecordClearAll_Cmd,
    ev::Ev_MT_BLL_AddrBookInit_Cmd,
    ev::Ev_MT_BLL_AddrBookClear_Cmd,
    ev::Ev_MT_BLL_AddrBookAddGroup_Req,
    ev::Ev_MT_BLL_AddrBookDelGroup_Req,
    ev::Ev_MT_BLL_AddrBookModifyGroup_Req,
    ev::Ev_MT_BLL_AddrBookAddRoster_Req,
    ev::Ev_MT_BLL_AddrBookDelRoster_Req,
    ev::Ev_MT_BLL_AddrBookModifyRoster_Req,
    ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Req,
    ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Req,
    ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Req,
    ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Req,
    ev::Ev_MT_BLL_RecordSetCallRecordPath_Cmd,
    ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd,
    ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Req,
    ev::Ev_MT_BLL_AddrBookSearch_Req,
    ev::Ev_MT_BLL_AddrBookGetTotalNum_Req,
    ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Req,
    // the service's notifications
    ev::Ev_MT_RecordInsert_Ntf,
    ev::Ev_MT_RecordModify_Ntf,
    ev::Ev_MT_RecordDelBySn_Ntf,
    ev::Ev_MT_RecordClearAll_Ntf,
    ev::Ev_MT_AddrBookAddGroup_Ntf,
    ev::Ev_MT_AddrBookDelGroup_Ntf,
    ev::Ev_MT_AddrBookModifyGroup_Ntf,
    ev::Ev_MT_AddrBookAddRoster_Ntf,
    ev::Ev_MT_AddrBookDelRoster_Ntf,
    ev::Ev_MT_AddrBookModifyRoster_Ntf,
    ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf,
    ev::Ev_MT_RecordInit_Fin_Ntf,
    // its answers
    ev::Ev_MT_RecordInsert_Rsp,
    ev::Ev_MT_RecordModify_Rsp,
    ev::Ev_MT_RecordGetInfoByIndex_Rsp,
    ev::Ev_MT_RecordGetInfoByIndex_Fin_Rsp,
    ev::Ev_MT_RecordGetInfoByKeyWord_Rsp,
    ev::Ev_MT_RecordGetInfoByKeyWord_Fin_Rsp,
    ev::Ev_MT_RecordSearch_Rsp,
    ev::Ev_MT_RecordSearch_Fin_Rsp,
    ev::Ev_MT_RecordDelBySn_Rsp,
    ev::Ev_MT_RecordNumByType_Rsp,
    ev::Ev_MT_AddrBookAddGroup_Rsp,
    ev::Ev_MT_AddrBookDelGroup_Rsp,
    ev::Ev_MT_AddrBookModifyGroup_Rsp,
    ev::Ev_MT_AddrBookAddRoster_Rsp,
    ev::Ev_MT_AddrBookDelRoster_Rsp,
    ev::Ev_MT_AddrBookModifyRoster_Rsp,
    ev::Ev_MT_AddrBookGetRosterInfoByIndex_Rsp,
    ev::Ev_MT_AddrBookGetRosterInfoByIndex_Fin_Rsp,
    ev::Ev_MT_AddrBookGetGroupInfoByIndex_Rsp,
    ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp,
    ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Fin_Rsp,
    ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Rsp,
    ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Fin_Rsp,
    ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp,
    ev::Ev_MT_AddrBookSearch_Rsp,
    ev::Ev_MT_AddrBookSearch_Fin_Rsp,
    ev::Ev_MT_AddrBookGetTotalNum_Rsp,
    ev::Ev_MT_AddrBookGetNumByGroupSn_Rsp,
};
// clang-format on

std::span<const TBridgeRow> CMtServiceRecordHandler::Rows() { return kRows; }
std::span<const char* const> CMtServiceRecordHandler::Subscription() { return kSubscription; }
