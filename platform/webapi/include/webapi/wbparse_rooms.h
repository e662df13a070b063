#pragma once
// Typed records of the older XML family's room, template, regular-meeting
// and notification-list answers. The common rules of webapi/wbparse.h hold:
// fixed-width texts cut to the width less one and terminated, integers read
// as 64-bit decimal numbers and kept in their 32 bits, a missing element 0 or
// the empty text, lists as a count and a vector of every item in document
// order, and a record pointer left null for a body that is not XML.

#include "webapi/wbparse.h"

// ---- Rooms -------------------------------------------------------------------------

// One room of a room list; the region name is never filled by the parsers
// below (their answers carry none), so it stays empty.
struct t_wbParse_m_short_room {
  int32_t id;
  char name[266];
  char regionName[62];
};

// The root's "start" and "count", and the "meetingRoom" children of its
// "data" (id "meetingRoomId", name "meetingRoomName").
struct t_wbParse_m_normal_room_list {
  int32_t start;
  int32_t count;
  uint32_t roomCount;
  std::vector<t_wbParse_m_short_room> rooms;
};
using CParseNormalRoomList = CParseGenericSingleT<t_wbParse_m_normal_room_list>;
CParseNormalRoomList* wbParseNormalRoomList(const char* body, size_t length, size_t* recordSize,
                                            t_wbParse_m_normal_room_list** record, long reserved1 = 0,
                                            long reserved2 = 0);
void wbFreeNormalRoomList(CParseNormalRoomList* parser);

// The "room" children of the root's "rooms" (id "id", name "name").
struct t_wbParse_m_short_rooms {
  uint32_t count;
  std::vector<t_wbParse_m_short_room> rooms;
};
using CParseShortRooms = CParseGenericSingleT<t_wbParse_m_short_rooms>;
CParseShortRooms* wbParseShortRooms(const char* body, size_t length, size_t* recordSize,
                                    t_wbParse_m_short_rooms** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeShortRooms(CParseShortRooms* parser);

// One room's information, the root's children of the same names.
struct t_wbParse_m_room_info {
  int32_t id;              // "id"
  char name[266];          // "name"
  int32_t peopleAdmit;     // "peopleAdmit"
  int32_t area;            // "area"
  char phoneNO[40];        // "phoneNO"
  int32_t video;           // "video"
  char e164[26];           // "e164"
  char deviceAdmin[266];   // "deviceAdmin"
  char adminPhoneNO[40];   // "adminPhoneNO"
  char remark[110];        // "remark"
  // The "int" children of "deviceIds": 1, 2, 3 and 4 set the bits 1, 2, 4
  // and 8; other values set nothing.
  uint32_t deviceMask;
};
using CParseRoomInfo = CParseGenericSingleT<t_wbParse_m_room_info>;
CParseRoomInfo* wbParseRoomInfo(const char* body, size_t length, size_t* recordSize, t_wbParse_m_room_info** record,
                                long reserved1 = 0, long reserved2 = 0);
void wbFreeRoomInfo(CParseRoomInfo* parser);

// ---- Templates ------------------------------------------------------------------------

struct t_wbParse_m_template {
  char id[74];     // "id"
  char name[266];  // "name"
};
// The "template" children of the root's "templates".
struct t_wbParse_m_templateList {
  uint32_t count;
  std::vector<t_wbParse_m_template> templates;
};
using CParseTemplateList = CParseGenericSingleT<t_wbParse_m_templateList>;
CParseTemplateList* wbParseTemplateList(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_m_templateList** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeTemplateList(CParseTemplateList* parser);

struct t_wbParse_m_person {
  char niId[74];            // "niId"
  char entMail[60];         // "entMail"
  char name[266];           // "name"
  char participateNO[30];   // "participateNO"
  int32_t isParticipated;   // "isParticipated"
  int32_t participateType;  // "participateType"
};
// A template: the root's "id", "name", "resolution" and "bandwidth", and the
// "person" children of its "persons".
struct t_wbParse_m_template_info {
  char id[74];
  char name[266];
  char resolution[74];
  char bandwidth[74];
  uint32_t personCount;
  std::vector<t_wbParse_m_person> persons;
};
using CParseTemplateInfo = CParseGenericSingleT<t_wbParse_m_template_info>;
CParseTemplateInfo* wbParseTemplateInfo(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_m_template_info** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeTemplateInfo(CParseTemplateInfo* parser);

// ---- Regular meetings ----------------------------------------------------------------------

// A regular (repeating) meeting, the root's children of the same names.
struct t_wbParse_m_regular_info {
  int32_t id;
  char subject[110];
  char startTime[30];
  char endTime[30];
  int32_t status;
  char organiger[40];       // the platform's spelling
  char organigerMail[60];
  char phoneNO[40];
  char mobilePhone[30];
  char brief[1510];
  int32_t isVideoMeeting;
  char startDate[30];
  char endDate[30];
  int32_t repeatType;
  int32_t frequency;
  char weekDays[74];
  uint32_t meetingCount;
  std::vector<int32_t> meetings;  // the "int" children of "meetings"
};
using CParseRegularInfo = CParseGenericSingleT<t_wbParse_m_regular_info>;
CParseRegularInfo* wbParseRegularInfo(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_regular_info** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeRegularInfo(CParseRegularInfo* parser);

// ---- Notification lists -------------------------------------------------------------------

// The "notify" children of the root, each read as wbParseNotify reads one
// notification.
struct t_wbParse_m_notifys {
  uint32_t count;
  std::vector<t_wbParse_m_notify> notifys;
};
using CParseNotifys = CParseGenericSingleT<t_wbParse_m_notifys>;
CParseNotifys* wbParseNotifys(const char* body, size_t length, size_t* recordSize, t_wbParse_m_notifys** record,
                              long reserved1 = 0, long reserved2 = 0);
void wbFreeNotifys(CParseNotifys* parser);
