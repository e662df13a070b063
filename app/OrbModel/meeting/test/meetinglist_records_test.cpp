// The meeting list's records: what a new record holds and the fills from
// the platform's ongoing meetings, booked meetings, virtual rooms and rooms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetinglistrecords.h"

namespace orbmeetingtest {
namespace {

// Checks how raw platform structs become the meeting list's own records. Each fill case starts
// from a zeroed struct, puts in a few fields, hands it with a new record to a translate or fill
// function and compares the record's properties. What a fill does not set must stay at the
// record's default, so the first case pins those defaults: no value for texts, 0 for numbers,
// false for flags. The cases share no state and can run in any order.
TEST(MeetingListRecords, NewRecordsHoldNothing) {
  orb::MeetingData d;
  EXPECT_FALSE(d.name());
  EXPECT_FALSE(d.e164());
  EXPECT_FALSE(d.startDate());
  EXPECT_EQ(d.meetingListType(), 0);
  EXPECT_EQ(d.maxJoinMt(), 0);
  EXPECT_EQ(d.bitRate(), 0);
  EXPECT_FALSE(d.isAutoEnd());
  orb::MeetingRoomData r;
  EXPECT_EQ(r.roomId(), 0);
  EXPECT_FALSE(r.name());
  EXPECT_EQ(r.roomRestTime(), 0.0);
  EXPECT_FALSE(r.selected());
}

TEST(MeetingListRecords, OngoingMeetingFill) {
  auto e = Zeroed<TMTInstantConfElement_Api>();
  Put(e->achName, "Weekly Sync");
  Put(e->achConfID, "0512110007");
  Put(e->achStartTime, "2026-12-30 09:15:00");
  Put(e->achEndTime, "2026-12-30 10:45:00");
  Put(e->tConfInitiator.achName, "Alice");
  e->dwBitrate = 2048;
  e->emEncryptedtype = 2;
  e->emConfType = 3;
  e->dwMaxJoinMt = 64;
  e->dwDuration = 90;
  e->bAutoEnd = 0;
  e->bEnableAudience = 1;
  orb::MeetingData d;
  orb::MeetingListModel::translateInstantConfElement(*e, d);
  EXPECT_EQ(d.name(), "Weekly Sync");
  // The spelling is derived from the name, in lower case and without the space.
  EXPECT_EQ(d.namePinYin(), "weeklysync");
  EXPECT_EQ(d.e164(), "0512110007");
  EXPECT_EQ(d.startTime(), "09:15");
  // Month and day only: the year is dropped here, as the seconds are from the time.
  EXPECT_EQ(d.startDate(), "12-30");
  EXPECT_EQ(d.endTime(), "10:45");
  EXPECT_EQ(d.endDate(), "12-30");
  EXPECT_EQ(d.creator(), "Alice");
  EXPECT_EQ(d.bitRate(), 2048);
  EXPECT_EQ(d.encryptType(), 2);
  EXPECT_EQ(d.meetingSettingType(), 3);
  // The struct carries a count but the record a code, so 64 is stored as 2.
  EXPECT_EQ(d.maxJoinMt(), 2);
  EXPECT_TRUE(d.isAutoEnd());  // the duration decides, not the struct's own flag
  EXPECT_TRUE(d.isEnableAudience());
  EXPECT_EQ(d.meetingListType(), orb::kMeetingListOngoing);
}

// A count is matched exactly against 8, 32, 64 and 192, giving 0 to 3. Since 0 is also the
// default, a record filled from 8 reads the same as one filled from an unknown count.
TEST(MeetingListRecords, CapacityCodes) {
  struct Row {
    uint32_t count;
    int32_t code;
  };
  // 100 is no known capacity: the record keeps its default 0, not 3.
  for (const Row& row : {Row{8, 0}, Row{32, 1}, Row{64, 2}, Row{192, 3}, Row{100, 0}, Row{0, 0}}) {
    auto e = Zeroed<TMTInstantConfElement_Api>();
    e->dwMaxJoinMt = row.count;
    // A new record for each row: one reused from the row before would still hold the old code when
    // a count is unknown and the fill leaves the property alone.
    orb::MeetingData d;
    orb::MeetingListModel::translateInstantConfElement(*e, d);
    EXPECT_EQ(d.maxJoinMt(), row.code) << row.count;
  }
}

// The split goes by length. Texts of 16 or 19 characters are cut at fixed places: in "2026-12-30
// 09:15" the date is the 5 characters from index 5 and the time the 5 from index 11. The shorter
// ones here, even the 15 characters of "2026-12-30 09:1", become the time whole, with an empty
// date.
TEST(MeetingListRecords, TimeSplit) {
  struct Row {
    const char* text;
    const char* time;
    const char* date;
  };
  for (const Row& row : {Row{"2026-12-30 09:15:00", "09:15", "12-30"}, Row{"2026-12-30 09:15", "09:15", "12-30"},
                         Row{"09:15", "09:15", ""}, Row{"", "", ""}, Row{"2026-12-30 09:1", "2026-12-30 09:1", ""}}) {
    auto e = Zeroed<TMTInstantConfElement_Api>();
    Put(e->achStartTime, row.text);
    orb::MeetingData d;
    orb::MeetingListModel::translateInstantConfElement(*e, d);
    EXPECT_EQ(d.startTime(), row.time) << row.text;
    // The date is set to an empty text for short input, which differs from the missing value of a
    // new record.
    EXPECT_EQ(d.startDate(), row.date) << row.text;
  }
}

// Only a duration of 0 means no automatic end; 1 is already enough. The struct's other fields are
// the same in each round, so the duration alone makes the difference.
TEST(MeetingListRecords, DurationGivesAutoEnd) {
  for (uint32_t duration : {0u, 1u, 120u}) {
    auto e = Zeroed<TMTConferenceElement_Api>();
    e->dwDuration = duration;
    e->bEnableAudience = 1;
    orb::MeetingData d;
    orb::MeetingListModel::translateConferenceElement(*e, d);
    EXPECT_EQ(d.isAutoEnd(), duration != 0) << duration;
  }
}

// Unlike the ongoing fill, this one takes the times but leaves both dates without a value,
// although the texts it reads contain them. Code that shows a booked meeting must therefore not
// count on startDate or endDate.
TEST(MeetingListRecords, BookedMeetingFillHasNoDates) {
  auto e = Zeroed<TMTConferenceElement_Api>();
  Put(e->achName, "Board");
  Put(e->achConfID, "0512110099");
  Put(e->achStarTime, "2026-12-30 14:00:00");
  Put(e->achEndTime, "2026-12-30 15:30:00");
  Put(e->tConfInitiator.achName, "Bob");
  e->dwBitrate = 1024;
  orb::MeetingData d;
  orb::MeetingListModel::translateConferenceElement(*e, d);
  EXPECT_EQ(d.name(), "Board");
  EXPECT_EQ(d.e164(), "0512110099");
  EXPECT_EQ(d.startTime(), "14:00");
  EXPECT_EQ(d.endTime(), "15:30");
  EXPECT_FALSE(d.startDate());
  EXPECT_FALSE(d.endDate());
  EXPECT_EQ(d.creator(), "Bob");
  EXPECT_EQ(d.bitRate(), 1024);
  EXPECT_EQ(d.meetingListType(), orb::kMeetingListBooked);
}

// The struct has two names and two identifiers that are easily swapped. The record's name comes
// from achVirualroomname and not from achConfname, e164 from achConfe164, and virtualConfId from
// achConfid.
TEST(MeetingListRecords, VirtualRoomFill) {
  auto r = Zeroed<TMTVConfInfo_Api>();
  Put(r->achVirualroomname, "Room A");
  Put(r->achConfname, "not the display name");
  Put(r->achConfe164, "0512120001");
  Put(r->achConfid, "vroom-17");
  r->dwBitrate = 4096;
  r->emMaxjoinmt = 3;
  r->emConfstatus = 1;
  r->bExclusive = 1;
  r->emConftype = 2;
  r->emResolution = 17;
  orb::MeetingData d;
  orb::MeetingListModel::translateMtVConfInfo(*r, d);
  EXPECT_EQ(d.name(), "Room A");
  EXPECT_EQ(d.e164(), "0512120001");
  EXPECT_EQ(d.virtualConfId(), "vroom-17");
  EXPECT_EQ(d.bitRate(), 4096);
  // Here the struct already holds the code, so 3 is copied as it is, without the count mapping of
  // the ongoing fill.
  EXPECT_EQ(d.maxJoinMt(), 3);
  EXPECT_EQ(d.statusType(), 1);
  EXPECT_TRUE(d.isExclusive());
  EXPECT_EQ(d.meetingSettingType(), 2);
  EXPECT_EQ(d.resolutionType(), 1);
  EXPECT_EQ(d.meetingListType(), orb::kMeetingListVirtual);
  EXPECT_FALSE(d.startTime());
  EXPECT_FALSE(d.endTime());
}

TEST(MeetingListRecords, ResolutionClasses) {
  struct Row {
    int32_t resolution;
    int32_t type;
  };
  // Four values have a class of their own and the rest fall into 4. The match is exact, not by
  // range: 20 lies between 17 and 21 and still gives 4, as does a negative value.
  for (const Row& row : {Row{16, 0}, Row{17, 1}, Row{21, 2}, Row{48, 3}, Row{20, 4}, Row{3, 4}, Row{-1, 4}}) {
    auto r = Zeroed<TMTVConfInfo_Api>();
    r->emResolution = row.resolution;
    orb::MeetingData d;
    orb::MeetingListModel::translateMtVConfInfo(*r, d);
    EXPECT_EQ(d.resolutionType(), row.type) << row.resolution;
  }
}

// The arrays are filled to the last byte, so no terminator ends them. The fill must bound its read
// by the array's size, 16 or 128 here; a plain C string read would run on into the next field.
TEST(MeetingListRecords, UnterminatedFieldsStopAtTheirWidth) {
  auto r = Zeroed<TMTVConfInfo_Api>();
  std::memset(r->achConfe164, '7', sizeof r->achConfe164);
  std::memset(r->achVirualroomname, 'n', sizeof r->achVirualroomname);
  std::memset(r->achConfid, 'c', sizeof r->achConfid);
  orb::MeetingData d;
  orb::MeetingListModel::translateMtVConfInfo(*r, d);
  EXPECT_EQ(d.e164(), std::string(16, '7'));
  EXPECT_EQ(d.name(), std::string(128, 'n'));
  EXPECT_EQ(d.virtualConfId(), std::string(128, 'c'));
}

// One overload for each of three room structs, all leading to the same record. The sources differ
// in small ways, iId against dwId and achRegionname against achRegionName, so each overload is
// checked with values of its own to show a mix-up.
TEST(MeetingListRecords, RoomFills) {
  auto shortRoom = Zeroed<TMTShortRoom_Api>();
  shortRoom->iId = 7;
  Put(shortRoom->achName, "Lotus");
  Put(shortRoom->achRegionname, "North");
  auto info = Zeroed<TMTRoomInfo_Api>();
  info->dwId = 8;
  Put(info->achName, "Orchid");
  Put(info->achRegionname, "South");
  auto meetingRoom = Zeroed<TMTMeetingRoom_Api>();
  meetingRoom->dwId = 9;
  Put(meetingRoom->achName, "Pine");
  Put(meetingRoom->achRegionName, "East");
  orb::MeetingRoomData a, b, c;
  orb::fillMeetingRoomData(*shortRoom, a);
  orb::fillMeetingRoomData(*info, b);
  orb::fillMeetingRoomData(*meetingRoom, c);
  EXPECT_EQ(a.roomId(), 7);
  EXPECT_EQ(a.name(), "Lotus");
  EXPECT_EQ(a.regionName(), "North");
  EXPECT_EQ(b.roomId(), 8);
  EXPECT_EQ(b.name(), "Orchid");
  EXPECT_EQ(b.regionName(), "South");
  EXPECT_EQ(c.roomId(), 9);
  EXPECT_EQ(c.name(), "Pine");
  EXPECT_EQ(c.regionName(), "East");
  // The other properties keep their defaults.
  EXPECT_EQ(c.peopleAdmit(), 0);
  EXPECT_FALSE(c.startTime());
}

}  // namespace
}  // namespace orbmeetingtest
