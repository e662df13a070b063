#pragma once
// Typed records of the older XML family's account, organization and meeting
// information answers. The common rules of webapi/wbparse.h hold (fixed-width
// texts cut and terminated, 64-bit decimal reads stored in 32 bits, lists as
// vectors of every item, count == items.size()).

#include "webapi/wbparse.h"

// ---- Departments of the company ----------------------------------------------------

// One department: any child element of the root, whatever its tag.
struct t_wbParse_Quor_Department {
  int32_t departmentId;       // "departmentId"
  char departmentName[200];   // "departmentName"
  char fullPath[1000];        // "fullPath"
  int32_t parentId;           // "parentId"
  char leaf[6];               // "leaf" ("true", "false")
};
struct t_wbParse_Quor_Departments {
  uint32_t departmentNum;
  std::vector<t_wbParse_Quor_Department> departments;
};

using CParseQuorDepartments = CParseGenericSingleT<t_wbParse_Quor_Departments>;
CParseQuorDepartments* wbParseQuorDepartments(const char* body, size_t length, size_t* recordSize,
                                              t_wbParse_Quor_Departments** record, long reserved1 = 0,
                                              long reserved2 = 0);
void wbFreeQuorDepartments(CParseQuorDepartments* parser);

// ---- Users of a batch query ------------------------------------------------------------

// One "user" child of the root.
struct t_wbParse_Quor_EntUser {
  char niid[74];      // "niid"
  char jid[129];      // "jid"
  char account[129];  // "account"
  char name[129];     // "name"
  char email[129];    // "email"
  char e164[33];      // "e164"
  char mobile[33];    // "mobile"
};
struct t_wbParse_Quor_EntUsers {
  uint32_t entUserNum;
  std::vector<t_wbParse_Quor_EntUser> entUsers;
};

using CParseQuorEntUsers = CParseGenericSingleT<t_wbParse_Quor_EntUsers>;
CParseQuorEntUsers* wbParseQuorEntUsers(const char* body, size_t length, size_t* recordSize,
                                        t_wbParse_Quor_EntUsers** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeQuorEntUsers(CParseQuorEntUsers* parser);

// ---- One meeting with its rooms and persons ------------------------------------------------

// "vMeeting": the meeting's video conference (all empty or 0 without one).
struct t_wbParse_m_vmeeting {
  char e164[26];           // "e164"
  char templateId[30];     // "templateId"
  char templateName[74];   // "templateName"
  char password[74];       // "password"
  int32_t shortNO;         // "shortNO"
  int32_t state;           // "state"
  int32_t isAutoCall;      // "isAutoCall"
  int32_t meetingScale;    // "meetingScale"
  int32_t oneReforming;    // "oneReforming"
};
// A "room" of "rooms".
struct t_wbParse_m_info_room {
  int32_t id;            // "id"
  char name[266];        // "name"
  char regionName[60];   // "regionName"
};
// A "person" of "persons".
struct t_wbParse_m_info_person {
  char niId[74];           // "niId"
  char entMail[60];        // "entMail"
  char name[266];          // "name"
  char participateNO[30];  // "participateNO"
  int32_t isParticipated;  // "isParticipated"
  int32_t participateType; // "participateType"
};
// The root's children (the root's tag is not checked).
struct t_wbParse_m_meeting_info {
  int32_t id;                // "id"
  char subject[110];         // "subject"
  char startTime[30];        // "startTime"
  char endTime[30];          // "endTime"
  char organiger[40];        // "organiger" (the platform's spelling)
  char organigerMail[60];    // "organigerMail"
  char organigerNiId[74];    // "organigerNiId"
  char phoneNO[40];          // "phoneNO"
  char mobilePhone[30];      // "mobilePhone"
  char brief[1510];          // "brief"
  int32_t isVideoMeeting;    // "isVideoMeeting"
  int32_t status;            // "status"
  t_wbParse_m_vmeeting vMeeting;
  uint32_t roomCount;
  std::vector<t_wbParse_m_info_room> rooms;
  uint32_t personCount;
  std::vector<t_wbParse_m_info_person> persons;
};

using CParseMeetingInfo = CParseGenericSingleT<t_wbParse_m_meeting_info>;
CParseMeetingInfo* wbParseMeetingInfo(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_meeting_info** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeMeetingInfo(CParseMeetingInfo* parser);
