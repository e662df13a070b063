// IMtMeetingCtrl: the hand-written results of meetings, rooms and templates
// (the table-driven ones are rows of tables/mg/handlers_rslt.tsv). Shared
// handlers pick their row by the exact name of the message; the others fill
// keys, presets and contents that no row can.

#include <cstring>
#include <string>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "mtapi_result_rows.h"
#include "mtlog/mtlog.h"
#include "mtmeetingctrl.h"
#include "mtmeetingctrl_rslt_heap.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using mtrslt::kSuccess;
constexpr char kRsltSource[] = "mtmeetingctrl_rslt";
#define MG_LOG(...) mtLogInfo(kRsltSource, __LINE__, mtrslt::kModule, __VA_ARGS__)

constexpr MtRsltDatum kError{MtRsltDt::kError};
constexpr MtRsltDatum kPair{MtRsltDt::kPair};
constexpr MtRsltDatum kU32{MtRsltDt::kU32, 4, nullptr, "mt.TU32"};
constexpr MtRsltDatum kText{MtRsltDt::kText, 0, nullptr, "mt.TString"};
constexpr MtRsltDatum kShortRooms{MtRsltDt::kConv, sizeof(TMTShortRooms_Api), &apierased::Pb2Api_RoomListByName,
                                  "mt.TMTShortRooms"};

// A meeting's change (add, delete, start, end, the create-meeting notify):
// the pair (key 0) and the meeting's key as the second datum.
constexpr MtResultRow kMeetingChange[] = {
    {ev::Ev_MT_BLL_RestEndMeeting_Rsp, MtRsltKind::kError, kPair, kU32, 4038},
    {ev::Ev_MT_BLL_RestStartMeeting_Rsp, MtRsltKind::kError, kPair, kU32, 4037},
    {ev::Ev_MT_BLL_DeleteMeeting_Rsp, MtRsltKind::kError, kPair, kU32, 4036},
    {ev::Ev_MT_BLL_RestAddMeeting_Rsp, MtRsltKind::kError, kPair, kU32, 4034},
    {ev::Ev_MT_BLL_RestCreateMeetingNotify_Rsp, MtRsltKind::kError, kPair, kU32, 4053},
};
// The normal rooms' index notifications and their end: two values.
constexpr MtResultRow kNormalRoomsIndex[] = {
    {ev::Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf, MtRsltKind::kData, kU32, kU32, 4045},
    {ev::Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf, MtRsltKind::kData, kU32, kU32, 4044},
};
// Rooms by name and the room query: a page of short rooms.
constexpr MtResultRow kRoomsByName[] = {
    {ev::Ev_MT_BLL_RestGetRoomListByName_Rsp, MtRsltKind::kError, kPair, kShortRooms, 4047},
    {ev::Ev_MT_BLL_RestQueryRooms_Rsp, MtRsltKind::kError, kPair, kShortRooms, 4049},
};
// A personal template added, updated or deleted: its id.
constexpr MtResultRow kPersonalTemplateChange[] = {
    {ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Rsp, MtRsltKind::kError, kError, kU32, 4090},
    {ev::Ev_MT_BLL_RestDelPersonalTemplate_Rsp, MtRsltKind::kError, kError, kU32, 4092},
    {ev::Ev_MT_BLL_RestAddPersonalTemplate_Rsp, MtRsltKind::kError, kError, kU32, 4088},
};
// Public and common template changes: the template key as a text. The
// create-common-template result is its own event (4113), never the
// deletion's.
constexpr MtResultRow kTemplateKeyChange[] = {
    {ev::Ev_MT_BLL_RestModifyCommonTemplate_Rsp, MtRsltKind::kError, kError, kText, 4116},
    {ev::Ev_MT_BLL_RestDelPublicTemplate_Rsp, MtRsltKind::kError, kError, kText, 4101},
    {ev::Ev_MT_BLL_RestUpdatePublicTemplate_Rsp, MtRsltKind::kError, kError, kText, 4099},
    {ev::Ev_MT_BLL_RestAddPublicTemplate_Rsp, MtRsltKind::kError, kError, kText, 4097},
    {ev::Ev_MT_BLL_RestCreateCommonTemplate_Rsp, MtRsltKind::kError, kError, kText, 4113},
    {ev::Ev_MT_BLL_RestDeleteCommonTemplate_Rsp, MtRsltKind::kError, kError, kText, 4132},
};
// Personal templates created, modified or deleted by key. The modification
// is its own event (4106), never the deletion's.
constexpr MtResultRow kPersonalTemplateKeyChange[] = {
    {ev::Ev_MT_BLL_RestCreatePersonalTemplate_Rsp, MtRsltKind::kError, kError, kText, 4104},
    {ev::Ev_MT_BLL_RestModifyPersonalTemplate_Rsp, MtRsltKind::kError, kError, kText, 4106},
    {ev::Ev_MT_BLL_RestDeletePersonalTemplate_Rsp, MtRsltKind::kError, kError, kText, 4130},
};

template <size_t N>
constexpr uint32_t Count(const MtResultRow (&)[N]) {
  return uint32_t(N);
}

// A meeting list (rows 1, 5, 6): the pair with its key from body 1 and the
// list from body 2, read when `read`; both needed then.
uint32_t PostMeetingList(const IMtObject& obj, CMtMsg* msg, uint32_t event, bool always) {
  TMgErrKeyPair_Api pair{};
  if (!mtrslt::Error(msg, &pair.tErrorInfo)) return 0;
  const bool read = always || pair.tErrorInfo.dwErrorid == 0;
  mtrslt::HeapStruct<TMTMeetingLists_Api> list;
  if (!list) return 0;
  if (read) {
    const auto* rec = msg->GetBody<mt::TMTMeetingLists>(2);
    if (!rec || !mtrslt::U32(msg, 1, &pair.dwKey)) return 0;
    (void)apierased::Pb2Api_MeetingListOfPerson(rec, list.get());
  }
  (void)obj.PostMsgToObserver(event, &pair, list.get(), sizeof pair, sizeof(TMTMeetingLists_Api));
  return 1;
}

// One content of a meeting notification by its type.
struct NotifyContent {
  uint32_t first, last;  // the types served
  const char* record;
  MtRsltConvFn conv;
  uint32_t size;
};
constexpr NotifyContent kNotifyContents[] = {
    {102, 102, "mt.TMTContentCreateMeeting", &apierased::Pb2Api_TMTContentCreateMeeting, sizeof(TMTContentCreateMeeting_Api)},
    {103, 103, "mt.TMTContentUpdateMeeting", &apierased::Pb2Api_TMTContentUpdateMeeting, sizeof(TMTContentUpdateMeeting_Api)},
    {104, 104, "mt.TMTContentOutMeeting", &apierased::Pb2Api_TMTContentOutMeeting, sizeof(TMTContentOutMeeting_Api)},
    {105, 105, "mt.TMTContentRegularMeeting", &apierased::Pb2Api_TMTContentRegularMeeting, sizeof(TMTContentRegularMeeting_Api)},
    {106, 107, "mt.TMTContentRegularId", &apierased::Pb2Api_TMTContentRegularId, sizeof(TMTContentRegularId_Api)},
    {108, 108, "mt.TMTContentOutMeeting", &apierased::Pb2Api_TMTContentOutMeeting, sizeof(TMTContentOutMeeting_Api)},
    {109, 109, "mt.TMTContentMeetingId", &apierased::Pb2Api_TMTContentMeetingId, sizeof(TMTContentMeetingId_Api)},
    {110, 110, "mt.TMTContentNotStartMeeting", &apierased::Pb2Api_TMTContentNotStartMeeting, sizeof(TMTContentNotStartMeeting_Api)},
    {111, 111, "mt.TMTContentDeadlineChanged", &apierased::Pb2Api_TMTContentDeadlineChanged, sizeof(TMTContentDeadlineChanged_Api)},
    {112, 112, "mt.TMTContentFeedback", &apierased::Pb2Api_TMTContentFeedback, sizeof(TMTContentFeedback_Api)},
    {113, 114, "mt.TMTContentRoomId", &apierased::Pb2Api_TMTContentRoomId, sizeof(TMTContentRoomId_Api)},
    {115, 115, "mt.TMTContentStartMeeting", &apierased::Pb2Api_TMTContentStartMeeting, sizeof(TMTContentStartMeeting_Api)},
    {116, 116, "mt.TMTContentOutMeeting", &apierased::Pb2Api_TMTContentOutMeeting, sizeof(TMTContentOutMeeting_Api)},
    {117, 119, "mt.TMTContentStartMeeting", &apierased::Pb2Api_TMTContentStartMeeting, sizeof(TMTContentStartMeeting_Api)},
    {120, 120, "mt.TMTContentLiveURL", &apierased::Pb2Api_TMTContentLiveURL, sizeof(TMTContentLiveURL_Api)},
};

const NotifyContent* ContentOf(uint32_t type) {
  for (const auto& c : kNotifyContents)
    if (type >= c.first && type <= c.last) return &c;
  return nullptr;
}

}  // namespace

uint32_t IMtMeetingCtrl::OnRestGetMeetingList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The list is filled only for the error id 0, as the REST side sends it.
  return PostMeetingList(*this, msg, 4028, false);
}

uint32_t IMtMeetingCtrl::OnRestGetBookingInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg && msg->GetMsgId() == ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp ? 4033 : 4032;
  return PostMeetingList(*this, msg, event, true);
}

uint32_t IMtMeetingCtrl::OnRestAddMeeting_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return MtResultPostByName(*this, kMeetingChange, Count(kMeetingChange), 4, msg);
}

uint32_t IMtMeetingCtrl::OnRestModifyMeeting_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TMgErrKeyPair_Api pair{};
  if (!mtrslt::Error(msg, &pair.tErrorInfo)) return 0;
  uint32_t key = 0;
  if (pair.tErrorInfo.dwErrorid == kSuccess) {
    if (!mtrslt::U32(msg, 1, &key)) return 0;
  } else if (pair.tErrorInfo.dwParamsNum > 0) {
    key = pair.tErrorInfo.Params[0];  // the meeting the error is about
  }
  (void)PostMsgToObserver(4035, &pair, &key, sizeof pair, sizeof key);
  return 1;
}

uint32_t IMtMeetingCtrl::OnRestGetNormalRoomsIndex_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return MtResultPostByName(*this, kNormalRoomsIndex, Count(kNormalRoomsIndex), 1, msg);
}

uint32_t IMtMeetingCtrl::OnRestGetRoomListByName_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // Any name but the by-name query's is the room query's result.
  return MtResultPostByName(*this, kRoomsByName, Count(kRoomsByName), 1, msg);
}

uint32_t IMtMeetingCtrl::OnRestGetNotifyById_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TGetNotifyById_Api head{};
  if (!mtrslt::Error(msg, &head.tErrorInfo)) return 0;
  const NotifyContent* kind = nullptr;
  if (head.tErrorInfo.dwErrorid == kSuccess) {
    const auto* info = msg->GetBody<mt::TMTCommonConfInfo>(1);
    if (!info) return 0;
    (void)apierased::Pb2Api_TMTCommonConfInfo(info, &head.tCommonConfInfo);
    kind = ContentOf(head.tCommonConfInfo.dwMessagetype);
  }
  if (!kind) {
    // An error, or a type without content: the head alone.
    (void)PostMsgToObserver(4057, &head, nullptr, sizeof head, 0);
    return 1;
  }
  const google::protobuf::Message* body = mtrslt::Body(msg, 2, kind->record);
  if (!body) return 0;
  mtrslt::HeapBytes content(kind->size);
  if (!content) return 0;
  (void)kind->conv(body, content.get());
  (void)PostMsgToObserver(4057, &head, content.get(), sizeof head, kind->size);
  return 1;
}

uint32_t IMtMeetingCtrl::OnRestAddPersonalTemplate_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return MtResultPostByName(*this, kPersonalTemplateChange, Count(kPersonalTemplateChange), 2, msg);
}

uint32_t IMtMeetingCtrl::OnRestDeleteCommonTemplate_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return MtResultPostByName(*this, kTemplateKeyChange, Count(kTemplateKeyChange), 5, msg);
}

uint32_t IMtMeetingCtrl::OnRestCreatePersonalTemplate_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return MtResultPostByName(*this, kPersonalTemplateKeyChange, Count(kPersonalTemplateKeyChange), 2, msg);
}

uint32_t IMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // TMTPerTemplateInfo_Api: 8,956,716 bytes.
  return mtrslt::PostErrorAndHeapStruct<TMTPerTemplateInfo_Api, mt::TMTPerTemplateInfo>(
      *this, msg, 4087, &apierased::Pb2Api_TMTPerTemplateInfo, mtrslt::NoHook{},
      [](const mt::TMTPerTemplateInfo&) {
        MG_LOG("[CMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp] start translate\n");
      },
      [](const TRestErrorInfo_Api& error, const TMTPerTemplateInfo_Api&) {
        if (error.dwErrorid == kSuccess) MG_LOG("[CMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp] end translate\n");
      },
      [] { MG_LOG("[CMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp] send over\n"); });
}

uint32_t IMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  MG_LOG("[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp]  start");
  return mtrslt::PostErrorAndHeapStruct<TMTCommonTemplatesList_Api, mt::TMTCommonTemplatesList>(
      *this, msg, 4111, &apierased::Pb2Api_TMTCommonTemplatesList, mtrslt::NoHook{},
      [](const mt::TMTCommonTemplatesList& rec) {
        // The record's text form with its keys and passwords masked.
        MG_LOG("[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp]  Proto2Struct[%s]", mtrslt::Describe(rec).c_str());
      },
      mtrslt::NoHook{}, [] { MG_LOG("[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp] end"); });
}

uint32_t IMtMeetingCtrl::OnRestGetCommonTemplateByID_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return mtrslt::PostErrorAndHeapStruct<TMTCommonTemplate_Api, mt::TMTCommonTemplate>(
      *this, msg, 4115, &apierased::Pb2Api_TMTCommonTemplate, mtrslt::OpenMeeting{},
      [](const mt::TMTCommonTemplate&) { MG_LOG("[CMtMeetingCtrl::OnRestGetCommonTemplateByID_Rsp] start\n"); },
      [](const TRestErrorInfo_Api&, const TMTCommonTemplate_Api&) {
        MG_LOG("[CMtMeetingCtrl::OnRestGetCommonTemplateByID_Rsp] end\n");
      });
}

uint32_t IMtMeetingCtrl::OnRestGetSimplePerTemplateByID_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return mtrslt::PostErrorAndHeapStruct<TMTSimplePeronalTemplate_Api, mt::TMTSimplePeronalTemplate>(
      *this, msg, 4127, &apierased::Pb2Api_TMTSimplePeronalTemplate, mtrslt::OpenMeeting{});
}

#undef MG_LOG
