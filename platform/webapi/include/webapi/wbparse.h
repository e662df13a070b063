#pragma once
// Typed records of the platform's XML answers: each parser reads a whole
// answer body into one record of fixed-width fields (zero-filled, lists
// empty) and returns the parser object that owns it; the matching free
// function (null allowed) destroys both.
//
// Common rules of every record:
//   - texts go into char fields, cut to the field's width less one (never
//     in the middle of a UTF-8 character) and always terminated;
//   - integers are read from decimal text as 64-bit numbers (blanks, a sign,
//     digits up to the first other character; no digit gives 0) and stored
//     in their 32 bits;
//   - a missing element leaves 0 or the empty text;
//   - a list is a count and a vector of items: one item per child element
//     with the item tag, in document order, every one of them (the body's
//     size is the only bound); count == items.size();
//   - a body that is not an XML document leaves the record pointer null (the
//     parser object is still returned; free it).
// Parsers take the body and its length (the body need not be terminated),
// the record's size and the record pointer out, and two values not used
// (pass 0). Any thread; they share nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The parser object of one typed record.
template <class T>
class CParseGenericSingleT {
 public:
  CParseGenericSingleT() = default;
  CParseGenericSingleT(const CParseGenericSingleT&) = delete;
  CParseGenericSingleT& operator=(const CParseGenericSingleT&) = delete;

  // The record; null when the body was not XML.
  T* Record() const { return record_.get(); }
  // Makes the zero-filled record, lists empty (replacing any earlier one).
  T* MakeRecord() {
    record_.reset(new T{});
    return record_.get();
  }

 private:
  std::unique_ptr<T> record_;
};

// ---- Notification counts -------------------------------------------------------

struct t_wbParse_app_notify {
  int32_t amount;         // "amount"
  char messageType[74];   // "messageType"
};
// The "notify" children of the root.
struct t_wbParse_app_notifys {
  uint32_t count;
  std::vector<t_wbParse_app_notify> notifys;
};

using CParseAppNotifys = CParseGenericSingleT<t_wbParse_app_notifys>;
CParseAppNotifys* wbParseAppNotifys(const char* body, size_t length, size_t* recordSize,
                                    t_wbParse_app_notifys** record, long reserved1 = 0, long reserved2 = 0);
void wbFreeAppNotifys(CParseAppNotifys* parser);

// ---- Free rooms --------------------------------------------------------------------

struct t_wbParse_m_room {
  int32_t id;             // "id"
  char name[266];         // "name"
  char regionName[60];    // "regionName"
  char startTime[30];     // "startTime"
  char endTime[30];       // "endTime"
  int32_t peopleAdmit;    // "peopleAdmit"
  uint32_t deviceMask;    // "deviceIds": each listed number n from 1 to 32 sets bit n-1
  int32_t regionId;       // "regionId"
};
// The "room" children of the root's "rooms"; total from the root's "total".
struct t_wbParse_m_room_list {
  uint32_t count;
  std::vector<t_wbParse_m_room> rooms;
  int32_t total;
};

using CParseRoomList = CParseGenericSingleT<t_wbParse_m_room_list>;
CParseRoomList* wbParseRoomList(const char* body, size_t length, size_t* recordSize, t_wbParse_m_room_list** record,
                                long reserved1 = 0, long reserved2 = 0);
void wbFreeRoomList(CParseRoomList* parser);

// The device mask of a "deviceIds" text: comma-separated decimal numbers;
// each n from 1 to 32 sets bit n-1, every other number sets nothing.
uint32_t wbParseDeviceMask(const char* text);

// ---- Regions ---------------------------------------------------------------------------

struct t_wbParse_m_region {
  int32_t id;       // "id"
  char name[266];   // "name"
};
// The "region" children of the root's "regions"; the company id from the
// root's "companyNiid".
struct t_wbParse_m_regions {
  uint32_t count;
  std::vector<t_wbParse_m_region> regions;
  char companyNiid[74];
};

using CParseRegions = CParseGenericSingleT<t_wbParse_m_regions>;
CParseRegions* wbParseRegions(const char* body, size_t length, size_t* recordSize, t_wbParse_m_regions** record,
                              long reserved1 = 0, long reserved2 = 0);
void wbFreeRegions(CParseRegions* parser);

// ---- Room lock results --------------------------------------------------------------

struct t_wbParse_m_room_lock_result_item {
  int32_t roomId;       // "roomId"
  char roomName[266];   // "roomName"
  int32_t lock;         // "lock": 1 when "true" in any letter case
};
// The "roomLockResultRow" children of the root's "lockdetail"; the other
// fields from the root.
struct t_wbParse_m_room_lock_result_items {
  uint32_t count;
  std::vector<t_wbParse_m_room_lock_result_item> items;
  uint32_t success;          // "success": 1 when "true" in any letter case
  char meetingFormKey[74];   // "meetingFormKey"
  char startTime[30];        // "startTime"
  char endTime[30];          // "endTime"
};

using CParseRoomLockResultItems = CParseGenericSingleT<t_wbParse_m_room_lock_result_items>;
CParseRoomLockResultItems* wbParseRoomLockResultItems(const char* body, size_t length, size_t* recordSize,
                                                      t_wbParse_m_room_lock_result_items** record,
                                                      long reserved1 = 0, long reserved2 = 0);
void wbFreeRoomLockResultItems(CParseRoomLockResultItems* parser);

// ---- One notification ---------------------------------------------------------------

// The content of a notification, whatever its type: the direct children of
// "content" that hold text, as name and text, in document order, every one
// of them. The flat form is kept for the older XML family, which reads its
// content fields by name.
struct t_wbParse_m_notify_content_item {
  char name[64];
  char value[1024];
};
// One room of the content's "rooms" list. The meeting types name the room id
// "roomId" or "id"; both are kept as the texts that arrived, for the reader
// of the type to choose from.
struct t_wbParse_m_notify_room {
  char roomId[32];       // "roomId"
  char id[32];           // "id"
  char name[266];        // "name"
  char regionName[60];   // "regionName"
};
struct t_wbParse_m_notify_content {
  uint32_t count;
  std::vector<t_wbParse_m_notify_content_item> items;
  // The rooms: one item per child element of "content"'s "rooms", whatever
  // its tag, in document order, every one of them.
  uint32_t roomCount;
  std::vector<t_wbParse_m_notify_room> rooms;
};
// One notification, the root's children.
struct t_wbParse_m_notify {
  int32_t id;                // "id"
  char receiverNiId[74];     // "receiverNiId"
  int32_t messgaeType;       // "messgaeType" (the platform's spelling)
  char companyNiId[74];      // "companyNiId"
  char createTime[30];       // "createTime"
  t_wbParse_m_notify_content content;  // "content"
};

// The text of the content item of that name; null when there is none.
const char* wbParseNotifyContentText(const t_wbParse_m_notify& notify, const char* name);

using CParseNotify = CParseGenericSingleT<t_wbParse_m_notify>;
CParseNotify* wbParseNotify(const char* body, size_t length, size_t* recordSize, t_wbParse_m_notify** record,
                            long reserved1 = 0, long reserved2 = 0);
void wbFreeNotify(CParseNotify* parser);
