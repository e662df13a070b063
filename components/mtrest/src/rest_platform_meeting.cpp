// Parsers of the platform API's monitor, notification, meeting and room answers (rest_platform_meeting.h).

#include "rest_platform_meeting.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "rest_platform_error.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "rest_xml_read.h"
#include "webapi/loweibo.h"
#include "webapi/wbparse.h"

namespace {

constexpr int kMtgMonitorGroupPage = 20;
constexpr int kMtgMonitorDevicePage = 10;
constexpr int kMtgRoomPage = 20;
constexpr int kMtgRegionPage = 20;
constexpr int kMtgLockPage = 20;
// errorid of a meeting answer without its meeting id.
constexpr uint32_t kMtgErrNoMeetingId = 65535;

// The notification types of the counts answer, by their exact text.
struct TMtgNotifyTypeRow {
  const char* text;
  mt::EmRestNotifyType type;
};
constexpr TMtgNotifyTypeRow kMtgNotifyTypes[] = {
    {"NEW_FAN", mt::emNewFan},         {"NEW_FEED", mt::emNewFeed},   {"NEW_REMINDME", mt::emNewRemindMe},
    {"NEW_REPLY", mt::emNewReply},     {"GROUP_INVITE", mt::emGroupInvite}, {"NEW_LIKE", mt::emNewLike},
    {"NEW_PRIVATEMSG", mt::emNewPrivateMsg},
};

}  // namespace

mt::EmRestNotifyType RestMtgNotifyType(const char* text) {
  if (text == nullptr) return mt::emUnknownType;
  for (const TMtgNotifyTypeRow& row : kMtgNotifyTypes) {
    if (std::strcmp(row.text, text) == 0) return row.type;
  }
  return mt::emUnknownType;
}

bool RestXmlU(const wbXmlElement* element, const char* name, uint32_t& out) {
  const char* text = wbXmlText(wbXmlChild(name, element));
  if (text == nullptr || text[0] == '\0') return false;
  const char* p = text;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  out = std::isdigit(static_cast<unsigned char>(*p)) ? static_cast<uint32_t>(std::strtoull(p, nullptr, 10)) : 0u;
  return true;
}

uint32_t RestXmlA(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text, nullptr, 10)));
}

namespace {

void MtgPostSuccess(const char* answer, const TRestRouteEntry* route, uint16_t routeNum) {
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(answer, route, routeNum, {&info});
}

// The meeting id answers: the id by rule A, or 65535 without it.
void MtgMeetingIdAnswer(const wbXmlElement* root, const char* answer, const TRestRouteEntry* route,
                        uint16_t routeNum) {
  std::string text;
  if (!RestXmlText(root, "meetingId", text)) {
    RestPostErrorAnswer(answer, kMtgErrNoMeetingId, mt::emPlatformAPI, route, routeNum);
    return;
  }
  mt::TU32 id;
  id.set_value(RestXmlA(text.c_str()));
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(answer, route, routeNum, {&info, &id});
}

void MtgReadGroup(const wbXmlElement* group, mt::TMTMonitorGroup& out) {
  std::string text;
  if (RestXmlText(group, "niid", text)) out.set_id(text);
  if (RestXmlText(group, "groupId", text)) out.set_groupid(text);
  if (RestXmlText(group, "groupName", text)) out.set_groupname(text);
  if (RestXmlText(group, "parentId", text)) out.set_parentid(text);
  if (RestXmlText(group, "leaf", text)) out.set_leaf(text);
}

void MtgReadDevice(const wbXmlElement* device, const std::string& groupId, mt::TMTMonitorDevice& out) {
  out.set_groupid(groupId);
  out.set_id(RestXmlTextOrEmpty(device, "niid"));
  out.set_deviceguid(RestXmlTextOrEmpty(device, "deviceGuid"));
  out.set_name(RestXmlTextOrEmpty(device, "name"));
  out.set_devicetype(RestXmlTextOrEmpty(device, "deviceType"));
  out.set_e164(RestXmlTextOrEmpty(device, "e164"));
  out.set_description(RestXmlTextOrEmpty(device, "description"));
  out.set_note(RestXmlTextOrEmpty(device, "note"));
}

}  // namespace

void OnGetAllMonitorsRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTMonitorGroups groups;
  CRestPager<mt::TMTMonitorGroups, mt::TMTMonitorGroup> groupPager(
      groups, groups.mutable_monitorgroup(), ev::Ev_MT_RestGetMonitorGroups_Rsp, kMtgMonitorGroupPage, route,
      routeNum);
  for (const wbXmlElement* group = wbXmlChild("group", root); group != nullptr;
       group = wbXmlNextSibling("group", group)) {
    MtgReadGroup(group, *groupPager.Add());
    groupPager.Appended();
  }
  groupPager.Finish(ev::Ev_MT_RestGetMonitorGroups_Fin_Rsp);

  mt::TMTMonitorDevices devices;
  CRestPager<mt::TMTMonitorDevices, mt::TMTMonitorDevice> devicePager(
      devices, devices.mutable_m_atmonitordevice(), ev::Ev_MT_RestGetMonitorInGroup_Rsp, kMtgMonitorDevicePage, route,
      routeNum);
  for (const wbXmlElement* group = wbXmlChild("group", root); group != nullptr;
       group = wbXmlNextSibling("group", group)) {
    std::string groupId;
    if (!RestXmlText(group, "groupId", groupId)) continue;
    for (const wbXmlElement* device = wbXmlChild("device", group); device != nullptr;
         device = wbXmlNextSibling("device", device)) {
      MtgReadDevice(device, groupId, *devicePager.Add());
      devicePager.Appended();
    }
  }
  devicePager.Finish(ev::Ev_MT_RestGetMonitorInGroup_Fin_Rsp, true);
}

void OnAppGetAllNotifyRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum) {
  t_wbParse_app_notifys* record = nullptr;
  size_t recordSize = 0;
  CParseAppNotifys* parser = wbParseAppNotifys(body, bodyLen, &recordSize, &record, 0, 0);
  if (record == nullptr) {
    wbFreeAppNotifys(parser);
    RestPostErrorAnswer(ev::Ev_MT_RestAppGetAllNotify_Rsp, kRestErrUnreadable, mt::emAppAPI, route, routeNum);
    return;
  }
  mt::TAppGetAllNotifysAckList list;
  for (uint32_t i = 0; i < record->count; ++i) {
    mt::TAppGetAllNotifysAck* ack = list.add_notify_list();
    ack->set_notify_cnt(static_cast<uint32_t>(record->notifys[i].amount));
    ack->set_notify_type(RestMtgNotifyType(record->notifys[i].messageType));
  }
  wbFreeAppNotifys(parser);
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestAppGetAllNotify_Rsp, route, routeNum, {&info, &list});
}

void OnAppClearNotifyRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  MtgPostSuccess(ev::Ev_MT_RestAppClearNotify_Rsp, route, routeNum);
}

void OnAppClearAllMeetingNotifyRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  MtgPostSuccess(ev::Ev_MT_RestAppClearAllMeetingNotify_Rsp, route, routeNum);
}

void OnMeetingUnlockRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  MtgPostSuccess(ev::Ev_MT_RestMeetingUnlock_Rsp, route, routeNum);
}

void OnMeetingRegularFeedRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TRegularFeedAck ack;
  uint32_t value = 0;
  if (RestXmlU(root, "regularId", value)) ack.set_regularid(value);
  if (RestXmlU(root, "accept", value)) ack.set_accept(value != 0);
  if (RestXmlU(root, "joinType", value)) ack.set_jointype(value);
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(ev::Ev_MT_RestMeetingRegularFeed_Rsp, route, routeNum, {&info, &ack});
}

void OnAddMeetingRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  MtgMeetingIdAnswer(root, ev::Ev_MT_RestAddMeeting_Rsp, route, routeNum);
}

void OnModifyMeetingRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  MtgMeetingIdAnswer(root, ev::Ev_MT_RestModifyMeeting_Rsp, route, routeNum);
}

void OnStartMeetingNowRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  MtgMeetingIdAnswer(root, ev::Ev_MT_RestStartMeetingNow_Rsp, route, routeNum);
}

void OnQueryFreeRoomsRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum) {
  MT_LOG_INFO(kRestModule, " query free rooms successful. ");
  t_wbParse_m_room_list* record = nullptr;
  size_t recordSize = 0;
  CParseRoomList* parser = wbParseRoomList(body, bodyLen, &recordSize, &record, 0, 0);
  mt::TMTRooms rooms;
  CRestPager<mt::TMTRooms, mt::TMTRoom> pager(rooms, rooms.mutable_items(), ev::Ev_MT_RestQueryFreeRooms_Rsp,
                                              kMtgRoomPage, route, routeNum, &mt::TMTRooms::set_count);
  const uint32_t count = record == nullptr ? 0 : record->count;
  for (uint32_t i = 0; i < count; ++i) {
    const t_wbParse_m_room& in = record->rooms[i];
    mt::TMTRoom* room = pager.Add();
    room->set_id(static_cast<uint32_t>(in.id));
    room->set_name(in.name);
    room->set_regionname(in.regionName);
    room->set_starttime(in.startTime);
    room->set_endtime(in.endTime);
    room->set_peopleadmit(static_cast<uint32_t>(in.peopleAdmit));
    room->set_devicemask(in.deviceMask);
    pager.Appended();
  }
  wbFreeRoomList(parser);
  pager.Finish(ev::Ev_MT_RestQueryFreeRooms_Fin_Rsp);
}

void OnQueryMeetingRegionsRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum) {
  MT_LOG_INFO(kRestModule, " query meeting regions successful. ");
  t_wbParse_m_regions* record = nullptr;
  size_t recordSize = 0;
  CParseRegions* parser = wbParseRegions(body, bodyLen, &recordSize, &record, 0, 0);
  mt::TMTRegions regions;
  CRestPager<mt::TMTRegions, mt::TMTRegion> pager(regions, regions.mutable_items(),
                                                  ev::Ev_MT_RestQueryMeetingRegions_Rsp, kMtgRegionPage, route,
                                                  routeNum, &mt::TMTRegions::set_count);
  if (record != nullptr) {
    regions.set_companyid(record->companyNiid);
    for (uint32_t i = 0; i < record->count; ++i) {
      mt::TMTRegion* region = pager.Add();
      region->set_id(static_cast<uint32_t>(record->regions[i].id));
      region->set_name(record->regions[i].name);
      pager.Appended();
    }
  }
  wbFreeRegions(parser);
  pager.Finish(ev::Ev_MT_RestQueryMeetingRegions_Fin_Rsp);
}

void OnLockMeetingRoomsRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum) {
  MT_LOG_INFO(kRestModule, "batch lock rooms successfully.");
  t_wbParse_m_room_lock_result_items* record = nullptr;
  size_t recordSize = 0;
  CParseRoomLockResultItems* parser = wbParseRoomLockResultItems(body, bodyLen, &recordSize, &record, 0, 0);
  mt::TMTRoomLockResultItems results;
  CRestPager<mt::TMTRoomLockResultItems, mt::TMTRoomLockResultItem> pager(
      results, results.mutable_items(), ev::Ev_MT_RestLockMeetingRooms_Rsp, kMtgLockPage, route, routeNum,
      &mt::TMTRoomLockResultItems::set_count);
  if (record != nullptr) {
    results.set_success(record->success);
    results.set_meetingformkey(record->meetingFormKey);
    results.set_starttime(record->startTime);
    results.set_endtime(record->endTime);
    for (uint32_t i = 0; i < record->count; ++i) {
      mt::TMTRoomLockResultItem* item = pager.Add();
      item->set_id(static_cast<uint32_t>(record->items[i].roomId));
      item->set_name(record->items[i].roomName);
      item->set_result(static_cast<uint32_t>(record->items[i].lock));
      pager.Appended();
    }
  }
  wbFreeRoomLockResultItems(parser);
  pager.Finish(ev::Ev_MT_RestLockMeetingRooms_Fin_Rsp);
}
