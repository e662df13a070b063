#pragma once
// Typed records of the older XML web-API family that more than one group of
// answers reads: the error record and the meeting list. The common rules of
// webapi/wbparse.h hold (fixed-width texts cut and terminated, 64-bit
// decimal reads stored in 32 bits, lists as vectors of every item).

#include "webapi/wbparse.h"

// ---- Errors --------------------------------------------------------------------------

// The family's XML error record; cleared before it is filled.
struct TWbXmlError {
  char achRequest[265];  // "request"
  char achError[42];     // "error"
  char achCode[26];      // "code"
  uint32_t dwCode;       // "code" read as a decimal number
  uint32_t adwParam[4];  // parameters of the failed request (zero unless a body sets them)
};

// The root's "request", "error" and "code" children of an error body.
using CParseErrorXml = CParseGenericSingleT<TWbXmlError>;
CParseErrorXml* wbParseErrorXml(const char* body, size_t length, size_t* recordSize, TWbXmlError** record,
                                long reserved1 = 0, long reserved2 = 0);
void wbFreeErrorXml(CParseErrorXml* parser);

// ---- Meeting lists ------------------------------------------------------------------------

// A room of "relatedData"/"relatedRooms".
struct t_wbParse_m_related_room {
  int32_t id;             // "id"
  char name[266];         // "name"
  char regionName[60];    // "regionName"
};
// A "meeting" of "meetings".
struct t_wbParse_m_meeting {
  int32_t id;                // "id"
  char subject[110];         // "subject"
  char startTime[30];        // "startTime"
  char endTime[30];          // "endTime"
  int32_t status;            // "status"
  int32_t isVideoMeeting;    // "isVideoMeeting"
  int32_t feedbackStatus;    // "feedbackStatus"
  char organigerNiid[74];    // "organigerNiid" (the platform's spelling)
  int32_t regularId;         // "regularId"
  uint32_t roomCount;
  std::vector<int32_t> rooms;  // the "int" children of "rooms"
};
// The root's "relatedData"/"relatedRooms"/"room" and "meetings"/"meeting" children.
struct t_wbParse_m_meeting_list {
  uint32_t roomCount;
  std::vector<t_wbParse_m_related_room> rooms;
  uint32_t meetingCount;
  std::vector<t_wbParse_m_meeting> meetings;
};

using CParseMeetingList = CParseGenericSingleT<t_wbParse_m_meeting_list>;
CParseMeetingList* wbParseMeetingList(const char* body, size_t length, size_t* recordSize,
                                      t_wbParse_m_meeting_list** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeMeetingList(CParseMeetingList* parser);
