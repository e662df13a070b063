// The meeting API's recordings and a conference's terminals.
#include <json/json.h>

#include <string>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_json.h"
#include "rest_meeting_parsers.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "mtmsg/msgnames.h"

namespace {

constexpr TRestValueRow<mt::EmRecordType> kRecordTypeRows[] = {
    {1, mt::emConferenceRecord},
    {2, mt::emTerminalRecord},
};
constexpr TRestValueMap<mt::EmRecordType> kRecordTypeMap{kRecordTypeRows, mt::emStartRecordType};

constexpr TRestValueRow<mt::EmRecordState> kRecordStateRows[] = {
    {1, mt::emRecording},
    {2, mt::emSuspendRecord},
    {3, mt::emCallingMT},
    {4, mt::emPrepareRecord},
};
constexpr TRestValueMap<mt::EmRecordState> kRecordStateMap{kRecordStateRows, mt::emDoNotRecord};

// Rows 2 to 11 of the recording map: the fields a recording's state and a
// list member share.
template <class Record>
void RecordReadState(const Json::Value& j, Record& out) {
  out.set_videoname(RestJsonS(j["video_name"]));
  out.set_emrecordtype(MapValue(kRecordTypeMap, RestJsonI(j["recorder_type"])));
  out.set_emrecordstate(MapValue(kRecordStateMap, RestJsonI(j["state"])));
  out.set_empublishmode(RestMapPublish(RestJsonI(j["publish_mode"])));
  out.set_emrecordmode(RestMapRecordMode(RestJsonI(j["recorder_mode"])));
  out.set_banonymous(RestJsonB(j["anonymous"]));
  out.set_bmainstream(RestJsonB(j["main_stream"]));
  out.set_bdualstream(RestJsonB(j["dual_stream"]));
  out.set_currentprogress(static_cast<uint32_t>(RestJsonI(j["current_progress"])));
  RestJsonAppendEach(j["members"], out.mutable_recordmembers());
}

void RecordReadListMember(const Json::Value& j, mt::TMTRecordListMember& out) {
  out.set_recordid(RestJsonS(j["rec_id"]));
  RecordReadState(j, out);
}

void RecordReadTerminal(const Json::Value& j, mt::TMTConfTerminalInfo& out) {
  out.set_alias(RestJsonS(j["alias"]));
  out.set_e164(RestJsonS(j["e164"]));
  out.set_mtid(RestJsonS(j["mt_id"]));
  out.set_ip(RestJsonS(j["ip"]));
  out.set_bitrate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
  out.set_online(RestJsonB(j["online"]));
  out.set_silence(RestJsonB(j["silence"]));
  out.set_mute(RestJsonB(j["mute"]));
  out.set_dual(RestJsonB(j["dual"]));
  out.set_mix(RestJsonB(j["mix"]));
  out.set_vmp(RestJsonB(j["vmp"]));
  out.set_inspection(RestJsonB(j["inspection"]));
  out.set_record(RestJsonB(j["rec"]));
  out.set_poll(RestJsonB(j["poll"]));
  out.set_upload(RestJsonB(j["upload"]));
  out.set_emmttype(Json2EmMtType(RestJsonI(j["type"])));
  out.set_emcallmode(RestMapCallMode(RestJsonI(j["call_mode"])));
  out.set_emprotocol(Json2EmConfProtocol(RestJsonI(j["protocol"])));
}

constexpr uint32_t kRecordPageSize = 8;

// One list answer of this file in pages of 8: an empty list answers one
// empty page; a list that cannot be indexed (an object) answers errorid
// 10000 in place of the page held. The "_Fin_Rsp" always follows.
template <class List, class Elem>
void RecordPagedList(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum, const char* parser,
                     const char* arrayKey, const char* rspName, const char* finName, Elem* (List::*add)(),
                     void (*read)(const Json::Value&, Elem&), const char* elementError) {
  MT_LOG_DEBUG(kRestModule, "[%s] ...\n", parser);
  const mt::TRestErrorInfo ok = RestMeetingOk();
  List page;
  uint32_t held = 0;
  const Json::Value& list = root[arrayKey];
  const uint32_t size = RestJsonSize(list);
  if (size == 0) {
    RestPostAnswer(rspName, route, routeNum, {&ok, &page});
  } else {
    try {
      for (uint32_t i = 0; i < size; ++i) {
        const Json::Value& value = list[static_cast<Json::ArrayIndex>(i)];
        Elem* element = (page.*add)();
        try {
          read(value, *element);
        } catch (const std::exception& e) {
          MT_LOG_ERROR(kRestModule, elementError, e.what());
        }
        if (++held == kRecordPageSize) {
          RestPostAnswer(rspName, route, routeNum, {&ok, &page});
          page.Clear();
          held = 0;
        }
      }
      if (held > 0) RestPostAnswer(rspName, route, routeNum, {&ok, &page});
    } catch (const std::exception& e) {
      MT_LOG_ERROR(kRestModule, "[%s] json_value[%s] is no list [%s]", parser, arrayKey, e.what());
      RestMeetingPostUnreadable(rspName, route, routeNum, 3 /* emMeetingAPI */);
    }
  }
  RestPostAnswer(finName, route, routeNum, {});
}

}  // namespace

void OnStartRecordRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TString recordId;
  try {
    recordId.set_value(RestJsonS(root["rec_id"]));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to rec_id [%s]", e.what());
  }
  MT_LOG_INFO(kRestModule, "[OnStartRecordRsp] rec_id:%s", recordId.value().c_str());
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestStartRecord_Rsp, route, routeNum, {&ok, &recordId});
  RestPostAnswer(ev::Ev_MT_RestStartRecord_Ntf, nullptr, 0, {&recordId});
}

void OnStopRecordRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestStopRecord_Rsp, route, routeNum, {&ok});
  RestPostAnswer(ev::Ev_MT_RestStopRecord_Ntf, nullptr, 0, {});
}

void OnGetRecordStateRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTRecordStateInfo state;
  try {
    RecordReadState(root, state);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTRecordStateInfo [%s]", e.what());
  }
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestGetRecordState_Rsp, route, routeNum, {&ok, &state});
}

void OnModifyRecordStateRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestModifyRecordState_Rsp, route, routeNum, {&ok});
}

void OnGetRecordListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  RecordPagedList<mt::TMTRecordList, mt::TMTRecordListMember>(
      root, route, routeNum, "OnGetRecordListRsp", "recorders", ev::Ev_MT_RestGetRecordList_Rsp,
      ev::Ev_MT_RestGetRecordList_Fin_Rsp, &mt::TMTRecordList::add_recordlist, &RecordReadListMember,
      " Json to TMTRecordListMember [%s]");
}

void OnGetConfTerminalListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  RecordPagedList<mt::TMTConfTerminalList, mt::TMTConfTerminalInfo>(
      root, route, routeNum, "OnGetConfTerminalListRsp", "mts", ev::Ev_MT_RestGetConfTerminalList_Rsp,
      ev::Ev_MT_RestGetConfTerminalList_Fin_Rsp, &mt::TMTConfTerminalList::add_confterminallist,
      &RecordReadTerminal, " Json to TMTConfTerminalInfo [%s]");
}
