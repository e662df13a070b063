// The conference adapter's events as rows: every event of its table fed
// through the owner's callback as the client API delivers it, and the
// notification each one yields (its name, its keys in order, their encodings
// and their bytes), or none.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "ctrltest/queue_recorder.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structmp.h"
#include "mtc/ctrl/audioctrl.h"
#include "mtc/ctrl/confctrl.h"

namespace {

using ctrltest::BytesOf;
using ctrltest::Note;

// Feeds conference events into the owner and compares the notifications that come out with a table
// of expectations. Rows() is the shared source: the main test builds payloads from it with Pattern
// and Value16, and CheckRow rebuilds the same bytes to compare them with the boxed values.
// Notifications are expected only after the queues have run, so the table test observes, feeds,
// takes a snapshot, drains and then checks. Further tests pin the encodings, the exact set of
// mapped numbers and the special cases. The last test leaves the table and checks the order of a
// call's states on pool queues.
enum Variant { kPost, kNone, kDrop };
// How the item's value comes from its payload.
enum Read {
  // The payload fed has exactly the item's size, so the expected bytes are the payload itself.
  kCopy,  // the payload's bytes, at the item's width
  // The payload fed is 2 bytes while the box holds 4, so the item's size must be 4 for the
  // comparison to fit.
  k16,    // 16 bits, widened to 32
  // Used where a notification carries a value that no pointer supplies; no payload is built for
  // such an item.
  kZero,  // always 0, the payload not read
};

// One dictionary entry that a notification must carry. The table fills it by position, so
// reordering these fields changes the meaning of the rows.
struct Item {
  // For a record this is also the type name passed to TypeEncoding and TypeSize, so it must match
  // their spelling exactly.
  const char* key;       // the dictionary key ("u32#2" for a repeated one)
  const char* encoding;  // a scalar's encoding; nullptr: the record's (TypeEncoding)
  // Indexes the payload array directly, so it must be 1 or 2; slot 0 stays empty.
  int src;               // 1: the first data pointer, 2: the second
  Read read;
  // For kCopy it is also the length of the payload fed; for k16 and kZero it is the width of the
  // box alone.
  size_t size;  // bytes boxed
};

// One event and what it must yield. The same event may stand in two rows, as 2089 does, so code
// that counts numbers has to remove duplicates first.
struct Row {
  uint32_t event;
  // kPost expects a notification with a dictionary, kNone one with a null dictionary, and kDrop
  // none at all although the handler still accepts the event.
  Variant variant;
  // In the order the keys must appear, which need not be the order of the pointers: 2147 lists
  // source 2 before source 1. Empty for kNone and kDrop.
  std::vector<Item> items;
};

// The rows of the table (the hand-written handlers have their own tests).
const std::vector<Row>& Rows() {
  // Built once, at the first call, and shared by reference afterwards. Some rows, such as 2134,
  // name one type in the key and take sizeof another; CheckRow also compares that size with
  // TypeSize of the key, so the two must be equally wide.
  static const std::vector<Row> rows = {
    {2026, kPost, {{"EmConfProtocol_Api", "i", 1, kCopy, 4}, {"EmStackInitFailReason_Api", "i", 2, kCopy, 4}}},
    {2027, kPost, {{"EmMtCallDisReason_Api", "i", 1, kCopy, 4}}},
    {2028, kPost, {{"EmMtCallDisReason_Api", "i", 1, kCopy, 4}}},
    {2029, kPost, {{"EmMtCallDisReason_Api", "i", 1, kCopy, 4}}},
    {2030, kPost, {{"TMtCallLinkSate_Api", nullptr, 1, kCopy, sizeof(TMtCallLinkSate_Api)}}},
    {2031, kPost, {{"TMtCallLinkSate_Api", nullptr, 1, kCopy, sizeof(TMtCallLinkSate_Api)}}},
    {2032, kPost, {{"TMtCallLinkSate_Api", nullptr, 1, kCopy, sizeof(TMtCallLinkSate_Api)}}},
    {2033, kPost, {{"TMtCallLinkSate_Api", nullptr, 1, kCopy, sizeof(TMtCallLinkSate_Api)}}},
    {2034, kDrop, {}},
    {2035, kPost, {{"EmMtConfType_Api", "i", 1, kCopy, 4}, {"u32", "I", 2, k16, 4}}},
    {2036, kPost, {{"TMtMissCallParam_Api", nullptr, 1, kCopy, sizeof(TMtMissCallParam_Api)}}},
    {2037, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2040, kPost, {{"TMtAssVidStatusList_Api", nullptr, 1, kCopy, sizeof(TMtAssVidStatusList_Api)}}},
    {2042, kPost, {{"TMtAssVidStatusList_Api", nullptr, 1, kCopy, sizeof(TMtAssVidStatusList_Api)}}},
    {2043, kPost, {{"EmConfListType_Api", "i", 1, kCopy, 4}, {"EmConfListRspErr_Api", "i", 2, kCopy, 4}}},
    {2044, kPost, {{"EmMtJoinCreateConfRsp_Api", "i", 1, kCopy, 4}}},
    {2045, kPost, {{"EmMtJoinCreateConfRsp_Api", "i", 1, kCopy, 4}}},
    {2046, kPost, {{"EmMtConfDetailErr_Api", "i", 1, kCopy, 4}, {"TMtConfDetailInfo_Api", nullptr, 2, kCopy, sizeof(TMtConfDetailInfo_Api)}}},
    {2047, kPost, {{"u32", "I", 1, kCopy, 4}, {"u32#2", "I", 2, kCopy, 4}}},
    {2048, kPost, {{"u32", "I", 1, kCopy, 4}}},
    {2049, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2052, kPost, {{"TMTEntityInfo_Api", nullptr, 1, kCopy, sizeof(TMTEntityInfo_Api)}}},
    {2053, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2054, kDrop, {}},
    {2055, kDrop, {}},
    {2056, kDrop, {}},
    {2057, kPost, {{"TMtConfInfo_Api", nullptr, 1, kCopy, sizeof(TMtConfInfo_Api)}}},
    {2058, kPost, {{"TMtSimpConfInfo_Api", nullptr, 1, kCopy, sizeof(TMtSimpConfInfo_Api)}}},
    {2059, kPost, {{"TMtConfInfo_Api", nullptr, 1, kCopy, sizeof(TMtConfInfo_Api)}}},
    {2060, kPost, {{"u32", "I", 1, kCopy, 4}}},
    {2061, kNone, {}},
    {2062, kDrop, {}},
    {2063, kPost, {{"TMtAddr_Api", nullptr, 1, kCopy, sizeof(TMtAddr_Api)}, {"EmMtCallDisReason_Api", "i", 2, kCopy, 4}}},
    {2064, kDrop, {}},
    {2065, kPost, {{"u32", "I", 1, k16, 4}}},
    {2066, kPost, {{"u32", "I", 1, k16, 4}}},
    {2067, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2068, kPost, {{"EmMtModifyConfInfoType_Api", "i", 1, kCopy, 4}, {"BOOL32", "i", 2, kCopy, 4}}},
    {2069, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2070, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2076, kDrop, {}},
    {2077, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2078, kPost, {{"TMTChanVidSrcList_Api", nullptr, 1, kCopy, sizeof(TMTChanVidSrcList_Api)}}},
    {2079, kPost, {{"TMTChanVidSrcList_Api", nullptr, 1, kCopy, sizeof(TMTChanVidSrcList_Api)}}},
    {2080, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2081, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2082, kPost, {{"int", "i", 1, kCopy, 4}}},
    {2083, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"TMtId_Api", nullptr, 2, kCopy, sizeof(TMtId_Api)}}},
    {2085, kDrop, {}},
    {2086, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}}},
    {2087, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2088, kDrop, {}},
    {2089, kPost, {{"TMtEntityStatus_Api", nullptr, 1, kCopy, sizeof(TMtEntityStatus_Api)}}},
    {2089, kPost, {{"TMtEntityStatus_Api", nullptr, 1, kCopy, sizeof(TMtEntityStatus_Api)}}},
    {2090, kDrop, {}},
    {2091, kPost, {{"TMtPollInfo_Api", nullptr, 1, kCopy, sizeof(TMtPollInfo_Api)}}},
    {2094, kNone, {}},
    {2095, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2096, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"BOOL32#2", "i", 2, kCopy, 4}}},
    {2097, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"BOOL32#2", "i", 2, kCopy, 4}}},
    {2098, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"BOOL32#2", "i", 2, kCopy, 4}}},
    {2099, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"BOOL32#2", "i", 2, kCopy, 4}}},
    {2100, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"BOOL32#2", "i", 2, kCopy, 4}}},
    {2101, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"BOOL32#2", "i", 2, kCopy, 4}}},
    {2102, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2103, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2104, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2105, kPost, {{"int", "i", 1, kCopy, 4}}},
    {2106, kPost, {{"int", "i", 1, kCopy, 4}}},
    {2108, kPost, {{"TMtVmpParam_Api", nullptr, 1, kCopy, sizeof(TMtVmpParam_Api)}}},
    {2109, kPost, {{"TMtCustomVmpParam_Api", nullptr, 1, kCopy, sizeof(TMtCustomVmpParam_Api)}}},
    {2111, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2112, kPost, {{"TMtMixParam_Api", nullptr, 1, kCopy, sizeof(TMtMixParam_Api)}}},
    {2113, kPost, {{"TMtMixParam_Api", nullptr, 1, kCopy, sizeof(TMtMixParam_Api)}}},
    {2114, kPost, {{"TShortMsg_Api", nullptr, 1, kCopy, sizeof(TShortMsg_Api)}}},
    {2115, kPost, {{"EmConfProtocol_Api", "i", 1, kCopy, 4}, {"EmRegFailedReason_Api", "i", 2, kCopy, 4}}},
    {2116, kDrop, {}},
    {2120, kPost, {{"TMtIdList_Api", nullptr, 1, kCopy, sizeof(TMtIdList_Api)}}},
    {2122, kPost, {{"TMtId_Api", nullptr, 1, kCopy, sizeof(TMtId_Api)}, {"BOOL32", "i", 2, kCopy, 4}}},
    {2129, kPost, {{"BOOL32", "i", 1, kCopy, 4}, {"TViewTerParam_Api", nullptr, 2, kCopy, sizeof(TViewTerParam_Api)}}},
    {2131, kPost, {{"u32", "I", 1, kCopy, 4}}},
    {2132, kPost, {{"u32", "I", 1, kCopy, 4}}},
    {2133, kPost, {{"u32", "I", 1, kCopy, 4}}},
    {2134, kPost, {{"u32", "I", 1, kCopy, 4}, {"TVodFoldersInfo_Api", nullptr, 2, kCopy, sizeof(TVrsFoldersInfo_Api)}}},
    {2135, kNone, {}},
    {2138, kNone, {}},
    {2139, kPost, {{"u32", "I", 1, kCopy, 4}, {"TVodRoomsState_Api", nullptr, 2, kCopy, sizeof(TVrsRoomsState_Api)}}},
    {2140, kNone, {}},
    {2141, kPost, {{"u32", "I", 1, kCopy, 4}, {"TVodRoomsCfg_Api", nullptr, 2, kCopy, sizeof(TVrsOldRoomsCfg_Api)}}},
    {2142, kNone, {}},
    {2144, kPost, {{"TVodPlayInfo_Api", nullptr, 1, kCopy, sizeof(TVodPlayInfo_Api)}}},
    {2145, kPost, {{"TMultiVodPlayInfo_Api", nullptr, 1, kCopy, sizeof(TMultiVodPlayInfo_Api)}}},
    {2146, kPost, {{"u32", "I", 1, kCopy, 4}, {"TVodPlayInfo_Api", nullptr, 2, kCopy, sizeof(TVodPlayInfo_Api)}}},
    {2147, kPost, {{"u32", "I", 2, kCopy, 4}, {"u32#2", "I", 1, kCopy, 4}}},
    {2148, kPost, {{"u32", "I", 2, kCopy, 4}, {"u32#2", "I", 1, kCopy, 4}}},
    {2149, kPost, {{"u32", "I", 2, kCopy, 4}, {"u32#2", "I", 1, kCopy, 4}}},
    {2150, kPost, {{"u32", "I", 2, kCopy, 4}, {"u32#2", "I", 1, kCopy, 4}}},
    {2152, kPost, {{"u32", "I", 1, kCopy, 4}, {"TMTVodStream_Api", nullptr, 2, kCopy, sizeof(TMTVodStream_Api)}}},
    {2153, kPost, {{"u32", "I", 1, kCopy, 4}, {"TStreamInfo_Api", nullptr, 2, kCopy, sizeof(TStreamInfo_Api)}}},
    {2154, kPost, {{"u32", "I", 1, kCopy, 4}, {"TMTVodStreamInfo_Api", nullptr, 2, kCopy, sizeof(TMTVodStreamInfo_Api)}}},
    {2155, kPost, {{"u32", "I", 1, kCopy, 4}, {"TMTVodStream_Api", nullptr, 2, kCopy, sizeof(TMTVodStream_Api)}}},
    {2156, kPost, {{"TMTStreamParam_Api", nullptr, 1, kCopy, sizeof(TMTStreamParam_Api)}}},
    {2157, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2158, kPost, {{"TDevInfoList_Api", nullptr, 1, kCopy, sizeof(TDevInfoList_Api)}}},
    {2160, kPost, {{"int", "i", 1, kCopy, 4}}},
    {2161, kPost, {{"int", "i", 1, kCopy, 4}}},
    {2162, kPost, {{"TDevInfoList_Api", nullptr, 1, kCopy, sizeof(TDevInfoList_Api)}}},
    {2163, kPost, {{"TDevInfoList_Api", nullptr, 1, kCopy, sizeof(TDevInfoList_Api)}}},
    {2214, kPost, {{"BOOL32", "i", 1, kCopy, 4}}},
    {2255, kPost, {{"EmSrtpCryptoType_Api", "i", 1, kCopy, 4}}},
    {2256, kPost, {{"u32", "I", 1, kZero, 4}, {"TMTVrsUserInfo_Api", nullptr, 1, kCopy, sizeof(TMTVrsUserInfo_Api)}}},
    {2272, kPost, {{"EmSrtpCryptoType_Api", "i", 1, kCopy, 4}}},
    {2277, kPost, {{"EmMeetingType_Api", "i", 1, kCopy, 4}}},
    {2278, kNone, {}},
    {2283, kPost, {{"BOOL32", "i", 2, kCopy, 4}}},
    {2297, kPost, {{"TerAudStatusList_Api", nullptr, 1, kCopy, sizeof(TerAudStatusList_Api)}}},
    {2299, kNone, {}},
    {2300, kNone, {}},
    {2309, kPost, {{"TRtcPlayResult_Api", nullptr, 1, kCopy, sizeof(TRtcPlayResult_Api)}}},

  };
  return rows;
}

// The events of the hand-written handlers.
const std::set<uint32_t> kHandEvents = {2051, 2071, 2084, 2136, 2137, 2143, 2151, 2273, 2274, 2275, 2276, 2290, 2305};

// A payload's bytes: a pattern that differs by event and pointer.
std::vector<uint8_t> Pattern(uint32_t event, int src, size_t size) {
  std::vector<uint8_t> bytes(size);
  // Values run from 1 to 251 and are never 0, so a byte lost and read as zero shows up. Event 2026
  // starts with 158 for source 1 (14213 % 251 + 1) and 189 for source 2, so swapped pointers show
  // as well. The step of 13 makes neighbouring bytes differ, which reveals a shifted copy.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((event * 7 + src * 31 + i * 13) % 251 + 1);
  return bytes;
}

// The 16-bit value a row's 16-bit payload carries.
uint16_t Value16(uint32_t event) { return static_cast<uint16_t>(event + 300); }

// Adds the row check to the common fixture, whose Keys and BoxOf it uses to open a notification.
class ConfEventsTest : public ctrltest::CtrlTest {
 protected:
  // The array parameter is really a pointer, so the bound of 3 is not enforced; the caller must
  // pass slots 0 to 2.
  void CheckRow(const Row& row, const std::vector<Note>& before, const std::vector<Note>& after,
                const std::vector<uint8_t> payload[3]);
};

// One row's notification (none before the queues ran).
void ConfEventsTest::CheckRow(const Row& row, const std::vector<Note>& before, const std::vector<Note>& after,
                              const std::vector<uint8_t> payload[3]) {
  // One test walks the whole table, so without this trace a failure would not say which event it
  // belongs to.
  SCOPED_TRACE("event " + std::to_string(row.event));
  EXPECT_TRUE(before.empty()) << "posted on the delivering thread, not from a queue";
  // Must come before the check for exactly one notification, which a dropped event could not meet.
  if (row.variant == kDrop) {
    EXPECT_TRUE(after.empty());
    return;
  }
  // A failed ASSERT leaves only this function, so the caller goes on with the next row. For 2089
  // it also proves that the double registration does not post twice.
  ASSERT_EQ(after.size(), 1u);
  const Note& note = after[0];
  // The notification's name is the event number in decimal, such as "2026".
  EXPECT_EQ(note.name, std::to_string(row.event));
  if (row.variant == kNone) {
    // A null dictionary is required here, not merely an empty one.
    EXPECT_EQ(note.info, nullptr);
    return;
  }
  std::vector<std::string> keys;
  for (const Item& item : row.items) keys.push_back(item.key);
  // Compares count, names and order at once. It has to stop on failure because the loop below
  // looks up a box for each of these keys.
  ASSERT_EQ(Keys(note), keys);
  for (const Item& item : row.items) {
    SCOPED_TRACE(item.key);
    const mtc::platform::Box box = BoxOf(note, item.key);
    ASSERT_EQ(box.size(), item.size);
    if (item.encoding != nullptr) {
      EXPECT_EQ(box.encoding(), item.encoding);
    } else {
      // With no encoding in the row, the key's registered encoding is the expectation.
      const char* enc = mtc::ctrl::TypeEncoding(item.key);
      // Stops before the pointer is compared with a string, which would be undefined for null.
      ASSERT_NE(enc, nullptr);
      EXPECT_EQ(box.encoding(), enc);
      // rfind with position 0 tests for a prefix: for TMtId_Api the encoding must begin with
      // "{tagTMtId_Api=". This catches a key registered with another record's encoding, which the
      // comparison above would accept because both sides would agree.
      EXPECT_EQ(box.encoding().rfind(std::string("{tag") + item.key + "=", 0), 0u) << box.encoding();
      EXPECT_EQ(mtc::ctrl::TypeSize(item.key), item.size);
    }
    // The zero fill is the whole expectation for kZero, and for k16 it gives the buffer its 4
    // bytes.
    std::vector<uint8_t> want(item.size, 0);
    if (item.read == kCopy) {
      want = payload[item.src];
    } else if (item.read == k16) {
      // Assigning to 32 bits does the widening that the adapter is expected to do: event 2065
      // carries 2365, so the box must hold 2365 with its upper two bytes zero.
      const uint32_t v = Value16(row.event);
      std::memcpy(want.data(), &v, sizeof v);
    }
    EXPECT_EQ(BytesOf(box), want);
  }
}

// Each row goes through the full cycle by itself, so its notifications cannot be mistaken for
// those of another row.
TEST_F(ConfEventsTest, EveryRowYieldsItsNotificationWithItsKeysEncodingsAndBytes) {
  // Observation is set up for the whole table before the first event is fed.
  for (const Row& row : Rows()) Observe({row.event});
  for (const Row& row : Rows()) {
    // Fresh for each row, so a pointer that the row does not use is fed as an empty payload, as
    // source 1 is for 2283.
    std::vector<uint8_t> payload[3];
    for (const Item& item : row.items) {
      // In 2256 the zero item and the record both name source 1; skipping the zero item leaves
      // that slot to the record.
      if (item.read == kZero) continue;
      if (item.read == k16) {
        const uint16_t v = Value16(row.event);
        // Only 2 bytes are delivered, although the item's size says 4.
        payload[item.src].resize(sizeof v);
        std::memcpy(payload[item.src].data(), &v, sizeof v);
      } else {
        // Relies on no two payload-reading items of a row sharing a source; the second would
        // overwrite the first.
        payload[item.src] = Pattern(row.event, item.src, item.size);
      }
    }
    // Needed because 2089 has two rows: without it the second pass would also see the first pass's
    // notification and count two.
    ClearNotes();
    ctrltest::FeedBytes(row.event, payload[1], payload[2]);
    // Taken between feeding and draining, so anything found here was posted inside the callback.
    const std::vector<Note> before = NotesOf(row.event);
    (void)Drain();
    // The second snapshot has to be read after the drain, when the queued work has run.
    CheckRow(row, before, NotesOf(row.event), payload);
  }
  // A row's payload was delivered whole: nothing was short.
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);
}

// Some encodings as the desktop's models know them.
TEST_F(ConfEventsTest, RecordsAndEnumerationsCarryTheirEncodings) {
  // Two unsigned integers, written as "II" after the tag name.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMtId_Api"), "{tagTMtId_Api=II}");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTVodStream_Api"), "{tagTMTVodStream_Api=II}");
  // Three character arrays of 65, 33 and 33 bytes followed by a 4-byte integer.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTVrsUserInfo_Api"), "{tagTMTVrsUserInfo_Api=[65c][33c][33c]i}");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("EmConfProtocol_Api"), "i");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("EmRegFailedReason_Api"), "i");
  // Fixed numbers rather than sizeof, so a change in a record's layout fails here even if the
  // structure and its registration change together.
  EXPECT_EQ(mtc::ctrl::TypeSize("TMTStreamParam_Api"), 380u);
  // This record has no row in the table, so the table test does not check its size.
  EXPECT_EQ(mtc::ctrl::TypeSize("TVodGetPrgsReq_Api"), 160u);
  // The key that row 2139 fills from TVrsRoomsState_Api.
  EXPECT_EQ(mtc::ctrl::TypeSize("TVodRoomsState_Api"), 42204u);
}

// The adapter maps the 131 numbers of its table and no other.
TEST_F(ConfEventsTest, TheAdapterMapsItsNumbersOnly) {
  // A set, so 2089 counts once: 13 hand-written numbers and 118 distinct ones from the rows make
  // 131.
  std::set<uint32_t> mapped = kHandEvents;
  for (const Row& row : Rows()) mapped.insert(row.event);
  ASSERT_EQ(mapped.size(), 131u);
  CConfCtrl* conf = Owner()->GetConfCtrl();
  ASSERT_NE(conf, nullptr);
  // The count is of distinct numbers, so the second registration of 2089 does not raise it.
  EXPECT_EQ(conf->MsgHandlerCount(), 131u);
  // Going number by number names a missing or an extra mapping. Together with the equal count it
  // also shows that nothing is mapped outside 2000 to 2399.
  for (uint32_t n = 2000; n < 2400; ++n) EXPECT_EQ(conf->HasMsgHandler(n), mapped.count(n) == 1) << n;
  // Every handler takes its event, the accepted-only ones too.
  for (uint32_t n : mapped) {
    // Null pointers and zero lengths, so the handlers of the table must accept an event without
    // any payload.
    const MtApiEvent ev{n, nullptr, nullptr, 0, 0, 1};
    if (kHandEvents.count(n) != 0) continue;
    // A return of 1 means the event was taken; the kDrop rows must give it too, although they post
    // nothing.
    EXPECT_EQ(conf->HandleMsg(ev), 1u) << n;
  }
  (void)Drain();
}

// 2089 is registered twice: one notification.
TEST_F(ConfEventsTest, TerminalStatusIsPostedOnceAlthoughRegisteredTwice) {
  Observe({2089});
  const std::vector<uint8_t> rec = Pattern(2089, 1, sizeof(TMtEntityStatus_Api));
  FeedRaw(2089, rec.data(), uint32_t(rec.size()));
  (void)Drain();
  const std::vector<Note> notes = NotesOf(2089);
  // Also guards the access to the first element below.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"TMtEntityStatus_Api"}));
}

// 2160 and 2161: the audio adapter takes and drops them, the conference
// adapter's notification is the only one.
TEST_F(ConfEventsTest, MuteAndQuietComeFromTheConferenceAdapterOnly) {
  Observe({2160, 2161});
  CAudioCtrl* audio = Owner()->GetAudioCtrl();
  ASSERT_NE(audio, nullptr);
  for (uint32_t n : {2160u, 2161u}) {
    EXPECT_TRUE(audio->HasMsgHandler(n));
    const int32_t flag = 1;
    // Handed straight to the audio adapter, so a notification seen before the feed below could not
    // come from the conference adapter.
    const MtApiEvent ev{n, &flag, nullptr, sizeof flag, 0, 1};
    EXPECT_EQ(audio->HandleMsg(ev), 1u);
    (void)Drain();
    EXPECT_TRUE(NotesOf(n).empty()) << n;
    // The same event now enters through the owner, and exactly one notification must result. The
    // list was empty before, so nothing needs clearing.
    FeedRaw(n, &flag, sizeof flag);
    (void)Drain();
    const std::vector<Note> notes = NotesOf(n);
    ASSERT_EQ(notes.size(), 1u) << n;
    EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"int"}));
    EXPECT_EQ(ValueOf<int32_t>(notes[0], "int"), 1);
  }
}

// The repeated keys: both values arrive, the second under "<key>#2".
TEST_F(ConfEventsTest, RepeatedKeysKeepBothValues) {
  Observe({2047, 2096, 2147});
  const uint32_t total = 40, used = 7;
  // Different values for the two pointers, here and in the feeds below, so that a swap cannot go
  // unnoticed.
  Feed(2047, total, used);
  const int32_t ok = 1, state = 0;
  Feed(2096, ok, state);
  const uint32_t vodId = 9, reason = 3;
  Feed(2147, reason, vodId);  // the id comes second and goes first
  (void)Drain();
  ASSERT_EQ(NotesOf(2047).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2047)[0], "u32"), 40u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2047)[0], "u32#2"), 7u);
  ASSERT_EQ(NotesOf(2096).size(), 1u);
  EXPECT_EQ(ValueOf<int32_t>(NotesOf(2096)[0], "BOOL32"), 1);
  EXPECT_EQ(ValueOf<int32_t>(NotesOf(2096)[0], "BOOL32#2"), 0);
  ASSERT_EQ(NotesOf(2147).size(), 1u);
  EXPECT_EQ(Keys(NotesOf(2147)[0]), (std::vector<std::string>{"u32", "u32#2"}));
  // The second pointer's 9 lands under the first key, and the reason 3 from the first pointer
  // under "u32#2".
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2147)[0], "u32"), 9u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2147)[0], "u32#2"), 3u);
}

// Values above 255 arrive whole; a 16-bit delay of 300 is 300.
TEST_F(ConfEventsTest, WideValuesArriveWhole) {
  Observe({2065, 2048, 2131});
  // 300 cut to one byte would be 44.
  const uint16_t delay = 300;
  Feed(2065, delay);
  // Both exceed 16 bits: cut to that width they would arrive as 0x2345 and 4464.
  const uint32_t code = 0x12345, login = 70000;
  Feed(2048, code);
  Feed(2131, login);
  (void)Drain();
  ASSERT_EQ(NotesOf(2065).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2065)[0], "u32"), 300u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2048)[0], "u32"), 0x12345u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2131)[0], "u32"), 70000u);
}

// 2059's second pointer is null and not read; 2256's value is always 0.
TEST_F(ConfEventsTest, ConfInfoAnswerAndRecordingUserInfo) {
  Observe({2059, 2256});
  const std::vector<uint8_t> conf = Pattern(2059, 1, sizeof(TMtConfInfo_Api));
  // The record is delivered whole, while the second pointer is null with length 0.
  FeedRaw(2059, conf.data(), uint32_t(conf.size()), nullptr, 0);
  // Zero-initialised, so the fields not set below have known contents.
  TMTVrsUserInfo_Api user{};
  std::strcpy(user.achToken, "token");
  user.bIsHttps = 1;
  Feed(2256, user);
  (void)Drain();
  ASSERT_EQ(NotesOf(2059).size(), 1u);
  const mtc::platform::Box box = BoxOf(NotesOf(2059)[0], "TMtConfInfo_Api");
  EXPECT_EQ(BytesOf(box), conf);
  ASSERT_EQ(NotesOf(2256).size(), 1u);
  EXPECT_EQ(Keys(NotesOf(2256)[0]), (std::vector<std::string>{"u32", "TMTVrsUserInfo_Api"}));
  // The payload begins with the letters of "token", so a handler that read this number from the
  // pointer would not give 0.
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(2256)[0], "u32"), 0u);
  const auto got = ValueOf<TMTVrsUserInfo_Api>(NotesOf(2256)[0], "TMTVrsUserInfo_Api");
  EXPECT_STREQ(got.achToken, "token");
  EXPECT_EQ(got.bIsHttps, 1);
  // The null second pointer of 2059 must not be reported as a short payload either.
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);
}

// An event of the range that the table lacks (2038) yields nothing.
TEST_F(ConfEventsTest, AnUnmappedNumberOfTheRangeYieldsNothing) {
  Observe({2038});
  const uint32_t v = 1;
  Feed(2038, v);
  (void)Drain();
  EXPECT_TRUE(NotesOf(2038).empty());
  // Silence alone would not prove this, since the dropped events of the table are silent too but
  // do have a handler.
  EXPECT_FALSE(Owner()->GetConfCtrl()->HasMsgHandler(2038));
}

}  // namespace

namespace confev_call_queue {

// Runs on pool queues, so the test waits for arrivals instead of draining.
class ConfCallQueueTest : public ctrltest::PoolQueuesTest {};

// The call's states keep the package's order: a calling state (2030) still
// with the models holds the start (2033) and the end (2028) behind it, while
// other events (2026) go past.
TEST_F(ConfCallQueueTest, TheCallsStatesKeepTheirOrder) {
  // The recorder keeps hold of 2030 until Release, standing in for an observer that is still busy
  // with it.
  ctrltest::QueueRecorder rec(2030);
  // All four are observed before the first callback, so no arrival can be missed.
  for (uint32_t event : {2030u, 2033u, 2028u, 2026u}) rec.Observe(event);
  TMtCallLinkSate_Api link;
  std::memset(&link, 0, sizeof link);
  (void)CMtEntityCtrl::ApiMsgCallBack(2030, &link, nullptr, sizeof link, 0, 1);
  // The later states are sent only once 2030 is known to be held; otherwise they might simply run
  // after it had finished, and the test would prove nothing.
  ASSERT_TRUE(rec.WaitHeld());
  (void)CMtEntityCtrl::ApiMsgCallBack(2033, &link, nullptr, sizeof link, 0, 1);
  const int32_t reason = 1;
  (void)CMtEntityCtrl::ApiMsgCallBack(2028, &reason, nullptr, sizeof reason, 0, 1);
  // Two separate 4-byte values, one for each pointer of 2026.
  const int32_t two[2] = {0, 0};
  (void)CMtEntityCtrl::ApiMsgCallBack(2026, &two[0], &two[1], sizeof two[0], sizeof two[1], 1);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 1; }));
  // A held notification does not count as arrived yet. If 2033 or 2028 had overtaken 2030, it
  // could appear here in place of 2026.
  EXPECT_EQ(rec.Arrived(), std::vector<uint32_t>{2026});
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 4; }));
  // 2026 stays first because it arrived during the hold; the three call states follow in the order
  // they were sent.
  EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{2026, 2030, 2033, 2028}));
}

}  // namespace confev_call_queue
