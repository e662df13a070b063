// The converters of the platform's recordings, the terminals of a running
// conference, the virtual meeting rooms and the live-address notification:
// the start of a recording gated by its record mode, lists clipped to their
// arrays with their counts, the folded room values (also for values a sender
// set beyond the schema's enumerations), texts cut at their widths and the
// nested records filled from their defaults when absent.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conv_test_support.h"
#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace conv_recording_test {

using convtest::Chars;
using convtest::Numbered;

// A struct on the heap with every byte set to fill, 0xAB unless given.
template <typename T>
std::unique_ptr<T> New(unsigned char fill = 0xAB) { return convtest::New<T>(fill); }

// The record as its sender wrote it with one more varint field: a value the
// schema's enumeration may not know (such a value never reaches the field).
template <typename R>
R WithRawVarint(const R& rec, int field, uint64_t value) {
  // The extra field goes behind the serialized record. For a singular field the parser keeps the
  // last occurrence it accepts, so an appended value the schema knows replaces one that was set
  // before, and a repeated call keeps what the earlier call added.
  std::string wire = rec.SerializeAsString();
  // A varint field's key is its number shifted left by three with wire type 0 in the low bits, so
  // field 5 has the key 40, the single byte 0x28.
  uint64_t tag = static_cast<uint64_t>(field) << 3;
  // Key and value are both base-128 varints, so one loop writes them, and the key has to come
  // first.
  for (uint64_t v : {tag, value}) {
    // Seven bits go out per byte, lowest first, with the high bit set while more follow. The value
    // 200 becomes 0xC8 0x01 and 300 becomes 0xAC 0x02, while 7 skips the loop and is written as
    // one byte.
    while (v >= 0x80) {
      wire.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    wire.push_back(static_cast<char>(v));
  }
  // Parsing into a new message makes the value arrive the way it would from a sender. The check is
  // an EXPECT because the fatal ASSERT form needs a function returning void.
  R out;
  EXPECT_TRUE(out.ParseFromString(wire));
  return out;
}

// Sizes by the members' layout (natural alignment).
static_assert(sizeof(TMTRecordMembers_Api) == 65);
// The 64 member slots of 65 bytes take 4160 of these bytes. A change to the member struct or to
// the slot count therefore shows up here at compile time.
static_assert(sizeof(TMTStartRecord_Api) == 4464);
static_assert(sizeof(TMTStopRecord_Api) == 56);
static_assert(sizeof(TMTModifyRecordState_Api) == 60);
static_assert(sizeof(TMTRecordStateInfo_Api) == 4328);
static_assert(sizeof(TMTRecordListMember_Api) == 4360);
// Eight list members of 4360 bytes make 34880, and the four-byte count brings it to 34884.
static_assert(sizeof(TMTRecordList_Api) == 34884);
static_assert(sizeof(TMTConfTerminalInfo_Api) == 268);
// Eight terminals of 268 bytes plus the four-byte count: 2144 + 4.
static_assert(sizeof(TMTConfTerminalList_Api) == 2148);
static_assert(sizeof(TMTVConfListReq_Api) == 12);
static_assert(sizeof(TMTVConfResult_Api) == 140);
static_assert(sizeof(TMTVConfMember_Api) == 268);
// The 193 members of 268 bytes account for 51724 of these bytes, so the room's own fields share
// the remaining 456.
static_assert(sizeof(TMTVConfInfo_Api) == 52180);
// Five rooms of 52180 bytes plus the count. At about 255 KB this struct is better kept off the
// stack, which is why the tests allocate it through New.
static_assert(sizeof(TMTVConfList_Api) == 260904);
static_assert(sizeof(TMTVConfRecord_Api) == 148);
static_assert(sizeof(TMTVConfResource_Api) == 148);
// 193 resources of 148 bytes are 28564, and the resource type and the count add four bytes each.
static_assert(sizeof(TMTVConfResources_Api) == 28572);
static_assert(sizeof(TMTContentLiveURL_Api) == 2244);

// ---- every converter, by its typed signature; each refuses a null pointer

template <typename S, typename D>
bool RefusesNull(int (*fn)(const S*, D*)) {
  // Both objects are real and value-initialized, so each call has exactly one null argument and a
  // result of 0 can be put down to that argument. If the first call does not refuse, the second is
  // not made.
  auto src = std::make_unique<S>();
  auto dst = std::make_unique<D>();
  return fn(nullptr, dst.get()) == 0 && fn(src.get(), nullptr) == 0;
}

// The explicit template arguments fix each converter's parameter types, so a changed signature
// stops the build here, and taking the address makes the linker need the definition. A new
// converter is covered only once it has a row of its own.
TEST(ConvRecordingLink, EveryConverterLinksAndRefusesNull) {
  struct Row {
    const char* name;
    bool refusesNull;
  };
  // The converters run while this array is being initialized. The loop below only reports the
  // stored answers.
  const Row rows[] = {
      {"Api2Pb_TMTRecordMembers", RefusesNull<TMTRecordMembers_Api, mt::TMTRecordMembers>(&Api2Pb_TMTRecordMembers)},
      {"Api2Pb_TMTStartRecord", RefusesNull<TMTStartRecord_Api, mt::TMTStartRecord>(&Api2Pb_TMTStartRecord)},
      {"Api2Pb_TMTStopRecord", RefusesNull<TMTStopRecord_Api, mt::TMTStopRecord>(&Api2Pb_TMTStopRecord)},
      {"Api2Pb_TMTModifyRecordState",
       RefusesNull<TMTModifyRecordState_Api, mt::TMTModifyRecordState>(&Api2Pb_TMTModifyRecordState)},
      {"Pb2Api_TMTRecordStateInfo",
       RefusesNull<mt::TMTRecordStateInfo, TMTRecordStateInfo_Api>(&Pb2Api_TMTRecordStateInfo)},
      {"Pb2Api_TMTRecordListMember",
       RefusesNull<mt::TMTRecordListMember, TMTRecordListMember_Api>(&Pb2Api_TMTRecordListMember)},
      {"Pb2Api_TMTRecordList", RefusesNull<mt::TMTRecordList, TMTRecordList_Api>(&Pb2Api_TMTRecordList)},
      {"Pb2Api_TMTConfTerminalInfo",
       RefusesNull<mt::TMTConfTerminalInfo, TMTConfTerminalInfo_Api>(&Pb2Api_TMTConfTerminalInfo)},
      {"Pb2Api_TMTConfTerminalList",
       RefusesNull<mt::TMTConfTerminalList, TMTConfTerminalList_Api>(&Pb2Api_TMTConfTerminalList)},
      {"Api2Pb_TMTVConfListReq", RefusesNull<TMTVConfListReq_Api, mt::TMTVConfListReq>(&Api2Pb_TMTVConfListReq)},
      {"Pb2Api_TMTVConfResult", RefusesNull<mt::TMTVConfResult, TMTVConfResult_Api>(&Pb2Api_TMTVConfResult)},
      {"Pb2Api_TMTVConfList", RefusesNull<mt::TMTVConfList, TMTVConfList_Api>(&Pb2Api_TMTVConfList)},
      {"Pb2Api_TMTVConfRecord", RefusesNull<mt::TMTVConfRecord, TMTVConfRecord_Api>(&Pb2Api_TMTVConfRecord)},
      {"Pb2Api_TMTVConfDetailInfo",
       RefusesNull<mt::TMTVConfDetailInfo, TMTVConfDetailInfo_Api>(&Pb2Api_TMTVConfDetailInfo)},
      {"Pb2Api_TMTVConfResources",
       RefusesNull<mt::TMTVConfResources, TMTVConfResources_Api>(&Pb2Api_TMTVConfResources)},
      {"Pb2Api_TMTContentLiveURL",
       RefusesNull<mt::TMTContentLiveURL, TMTContentLiveURL_Api>(&Pb2Api_TMTContentLiveURL)},
  };
  // EXPECT lets the loop go on after a failure, so one run names each converter that accepted a
  // null pointer.
  for (const Row& r : rows) EXPECT_TRUE(r.refusesNull) << r.name;
}

// ---- recording requests, struct to record

std::unique_ptr<TMTStartRecord_Api> StartRecord(int32_t mode, uint16_t members) {
  // Filled with zero instead of the usual 0xAB, because this struct is the input: a member not set
  // below must have a defined value and a text must end.
  auto api = New<TMTStartRecord_Api>(0);
  std::snprintf(api->achConfID, sizeof(api->achConfID), "%s", "0512345");
  std::snprintf(api->achVideoName, sizeof(api->achVideoName), "%s", "weekly");
  api->emRecordType = mt::emConferenceRecord;
  api->emPublishMode = mt::emPublishMode;
  api->emRecordMode = mode;
  // Any nonzero value counts as true for the struct's integer flags. The value 2 checks that the
  // converter tests for nonzero and does not compare with 1.
  api->bAnonymous = 2;
  api->bMainStream = 0;
  api->bDualStream = 1;
  std::snprintf(api->achVrsId, sizeof(api->achVrsId), "%s", "vrs-1");
  // The count is stored as given, even above the 64 slots, so that a caller can test the clipping.
  api->wRecordMembersNum = members;
  // All 64 slots get a name whatever the count says. A converter that read the wrong slot or sent
  // too many would then show up by name.
  for (int i = 0; i < 64; ++i) {
    std::snprintf(api->atRecordMembers[i].achMtID, sizeof(api->atRecordMembers[i].achMtID), "mt%d", i);
  }
  return api;
}

// The plain successful case: a valid mode and three members, well under the capacity. The gating
// and clipping tests below vary these two inputs.
TEST(ConvRecordingRequests, StartRecordSendsEveryMemberUnderAValidMode) {
  auto api = StartRecord(mt::emRecordLiveMode, 3);
  mt::TMTStartRecord rec;
  ASSERT_EQ(1, Api2Pb_TMTStartRecord(api.get(), &rec));
  EXPECT_EQ("0512345", rec.confid());
  EXPECT_EQ("weekly", rec.videoname());
  EXPECT_EQ(mt::emConferenceRecord, rec.emrecordtype());
  EXPECT_EQ(mt::emPublishMode, rec.empublishmode());
  EXPECT_EQ(mt::emRecordLiveMode, rec.emrecordmode());
  EXPECT_TRUE(rec.banonymous());
  // The getter returns false for an unset field too, so the presence check is what proves that a
  // zero flag is really sent.
  ASSERT_TRUE(rec.has_bmainstream());
  EXPECT_FALSE(rec.bmainstream());
  EXPECT_TRUE(rec.bdualstream());
  EXPECT_EQ("vrs-1", rec.vrsid());
  // The size is asserted because the loop indexes the list, and an index past its end is not
  // allowed.
  ASSERT_EQ(3, rec.recordmembers_size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Numbered("mt", i), rec.recordmembers(i).mtid());
}

// A mode its validity test rejects sends the conference, the name, the type
// and the publishing only, and the conversion fails; the count never sends
// past the array.
TEST(ConvRecordingRequests, StartRecordGatesOnTheModeAndClipsItsMembers) {
  // Here rest tells whether the fields gated by the mode are expected to be present, and members
  // is the number of entries sent after clipping.
  struct Case {
    int32_t mode;
    uint16_t count;
    int result;
    bool rest;
    int members;
  };
  // Counts of 70 and 65535, the largest the 16-bit count can hold, both send 64 members. With the
  // modes 9 and -1 no member is sent, although the counts are 3 and 64.
  const Case cases[] = {
      {mt::emDisableRecordMode, 0, 1, true, 0}, {mt::emRecordMode, 64, 1, true, 64},
      {mt::emLiveMode, 70, 1, true, 64},        {mt::emRecordMode, 65535, 1, true, 64},
      {9, 3, 0, false, 0},                      {-1, 64, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.count);
    auto api = StartRecord(c.mode, c.count);
    mt::TMTStartRecord rec;
    // A failing conversion still leaves a partly filled record behind, as the next checks show. A
    // caller has to go by the result and not by whether the record holds data.
    ASSERT_EQ(c.result, Api2Pb_TMTStartRecord(api.get(), &rec));
    EXPECT_EQ("0512345", rec.confid());
    EXPECT_EQ("weekly", rec.videoname());
    EXPECT_TRUE(rec.has_emrecordtype());
    EXPECT_TRUE(rec.has_empublishmode());
    // The mode and the four fields after it come and go together, so one expected value serves for
    // the five checks.
    EXPECT_EQ(c.rest, rec.has_emrecordmode());
    EXPECT_EQ(c.rest, rec.has_banonymous());
    EXPECT_EQ(c.rest, rec.has_bmainstream());
    EXPECT_EQ(c.rest, rec.has_bdualstream());
    EXPECT_EQ(c.rest, rec.has_vrsid());
    ASSERT_EQ(c.members, rec.recordmembers_size());
    for (int i = 0; i < c.members; ++i) EXPECT_EQ(Numbered("mt", i), rec.recordmembers(i).mtid());
  }
}

// The converter adds members to the record without clearing the list first, while single fields
// are simply set again. Two runs with two members leave four entries, mt0, mt1, mt0, mt1, so a
// record used again has to be cleared by its caller.
TEST(ConvRecordingRequests, StartRecordTwiceAppendsTheMembersTwice) {
  auto api = StartRecord(mt::emRecordMode, 2);
  mt::TMTStartRecord rec;
  ASSERT_EQ(1, Api2Pb_TMTStartRecord(api.get(), &rec));
  ASSERT_EQ(1, Api2Pb_TMTStartRecord(api.get(), &rec));
  ASSERT_EQ(4, rec.recordmembers_size());
  EXPECT_EQ("mt0", rec.recordmembers(2).mtid());
  EXPECT_EQ("mt1", rec.recordmembers(3).mtid());
}

// Unlike a rejected mode, a rejected type drops its own field only. The result is still 0, but the
// mode, the publishing and the members are sent.
TEST(ConvRecordingRequests, StartRecordWithAnInvalidTypeKeepsTheRest) {
  auto api = StartRecord(mt::emRecordMode, 1);
  api->emRecordType = 7;
  mt::TMTStartRecord rec;
  EXPECT_EQ(0, Api2Pb_TMTStartRecord(api.get(), &rec));
  EXPECT_FALSE(rec.has_emrecordtype());
  EXPECT_EQ(mt::emPublishMode, rec.empublishmode());
  EXPECT_EQ(mt::emRecordMode, rec.emrecordmode());
  EXPECT_EQ(1, rec.recordmembers_size());
}

TEST(ConvRecordingRequests, StopAndModifyCarryTheirFields) {
  auto stop = New<TMTStopRecord_Api>(0);
  std::snprintf(stop->achConfID, sizeof(stop->achConfID), "%s", "0512345");
  // A text of 32 characters has to arrive whole. snprintf reserves a byte for the terminator, so
  // the array needs at least 33 bytes for this.
  std::snprintf(stop->achRecordID, sizeof(stop->achRecordID), "%s", Chars(32, 'r').c_str());
  stop->emRecordMode = mt::emLiveMode;
  mt::TMTStopRecord stopRec;
  ASSERT_EQ(1, Api2Pb_TMTStopRecord(stop.get(), &stopRec));
  EXPECT_EQ("0512345", stopRec.confid());
  EXPECT_EQ(Chars(32, 'r'), stopRec.recordid());
  EXPECT_EQ(mt::emLiveMode, stopRec.emrecordmode());

  // Both identifiers stay empty here, to see what the converter does with texts that were never
  // filled.
  auto modify = New<TMTModifyRecordState_Api>(0);
  modify->emRecordCmd = mt::emContinueRecord;
  modify->emRecordMode = mt::emDisableRecordMode;
  mt::TMTModifyRecordState modifyRec;
  ASSERT_EQ(1, Api2Pb_TMTModifyRecordState(modify.get(), &modifyRec));
  // An empty text is sent as a present, empty field, so a receiver cannot take presence as a sign
  // that an identifier was given.
  ASSERT_TRUE(modifyRec.has_confid());
  EXPECT_EQ("", modifyRec.confid());
  EXPECT_TRUE(modifyRec.has_recordid());
  EXPECT_EQ(mt::emContinueRecord, modifyRec.emrecordcmd());
  // The mode that disables recording counts as a valid mode and is sent explicitly, as it is for a
  // start request.
  ASSERT_TRUE(modifyRec.has_emrecordmode());
  EXPECT_EQ(mt::emDisableRecordMode, modifyRec.emrecordmode());

  // A command outside its enumeration leaves the field unset.
  modify->emRecordCmd = 3;
  // A new record is needed: modifyRec still carries the command of the first conversion, and the
  // presence check below would find that one.
  mt::TMTModifyRecordState badRec;
  EXPECT_EQ(0, Api2Pb_TMTModifyRecordState(modify.get(), &badRec));
  EXPECT_FALSE(badRec.has_emrecordcmd());
  // A rejected command does not stop the conversion, and the mode is still sent.
  EXPECT_TRUE(badRec.has_emrecordmode());
}

TEST(ConvRecordingRequests, RoomListRequestCarriesZeros) {
  // The braces fill the members in the order of their declaration: count 0, order 2, start 40.
  // Reordering the struct would swap the values without any error from the compiler.
  TMTVConfListReq_Api api{0, 2, 40};
  mt::TMTVConfListReq rec;
  ASSERT_EQ(1, Api2Pb_TMTVConfListReq(&api, &rec));
  // A count of zero has to be sent as a present field, since the value alone would look the same
  // if it were left out.
  ASSERT_TRUE(rec.has_count());
  EXPECT_EQ(0u, rec.count());
  EXPECT_EQ(2u, rec.order());
  EXPECT_EQ(40u, rec.start());
}

// ---- recording state and list, record to struct

TEST(ConvRecordingState, StateClipsItsMembersToSixtyFour) {
  mt::TMTRecordStateInfo rec;
  // 200 characters against a width of 128, so the text has to be cut and still end with a
  // terminator to compare equal below.
  rec.set_videoname(Chars(200, 'v'));
  rec.set_emrecordtype(mt::emTerminalRecord);
  rec.set_emrecordstate(mt::emSuspendRecord);
  rec.set_empublishmode(mt::emPublishMode);
  rec.set_emrecordmode(mt::emRecordLiveMode);
  rec.set_banonymous(true);
  rec.set_bdualstream(true);
  rec.set_currentprogress(4321);
  // The number stands in front of the padding, so it survives the cut: "m0" and 80 letters make 82
  // characters, of which 64 are kept, and each slot can still be told apart.
  for (int i = 0; i < 70; ++i) rec.add_recordmembers()->set_mtid(Numbered("m", i) + Chars(80, 'z'));
  // The 0xAB fill makes a member the converter skips visible, since it would hold neither a zero
  // nor an expected value.
  auto api = New<TMTRecordStateInfo_Api>();
  ASSERT_EQ(1, Pb2Api_TMTRecordStateInfo(&rec, api.get()));
  EXPECT_EQ(Chars(128, 'v'), api->achVideoName);
  EXPECT_EQ(2, api->emRecordType);
  EXPECT_EQ(2, api->emRecordState);
  EXPECT_EQ(1, api->emPublishMode);
  EXPECT_EQ(3, api->emRecordMode);
  EXPECT_EQ(1, api->bAnonymous);
  // The sender never set this flag. The zero shows that an absent field is written as its default
  // and does not leave the old bytes in place.
  EXPECT_EQ(0, api->bMainStream);
  EXPECT_EQ(1, api->bDualStream);
  EXPECT_EQ(4321u, api->dwCurrentProgress);
  // 70 members were sent, and the count reports the 64 stored, not the number received.
  ASSERT_EQ(64, api->wRecordMembersNum);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ((Numbered("m", i) + Chars(80, 'z')).substr(0, 64), api->atRecordMembers[i].achMtID);
  }
}

TEST(ConvRecordingState, ListClipsToEightRecordsAndKeepsTheSlotsBehind) {
  struct Case {
    int records;
    uint32_t expected;
  };
  // Empty, partly filled, exactly full and too long: 11 records give a count of 8.
  const Case cases[] = {{0, 0}, {3, 3}, {8, 8}, {11, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    mt::TMTRecordList rec;
    for (int i = 0; i < c.records; ++i) {
      auto* r = rec.add_recordlist();
      r->set_recordid(Numbered("rec", i) + Chars(40, 'i'));
      r->set_videoname(Numbered("video", i));
      r->set_emrecordstate(mt::emRecording);
      r->set_bmainstream(true);
      r->set_currentprogress(10 + i);
      // Record i gets i + 1 members, so a count or a member copied from a neighbouring record
      // would be noticed.
      for (int k = 0; k <= i; ++k) r->add_recordmembers()->set_mtid(Numbered("t", k));
    }
    auto api = New<TMTRecordList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTRecordList(&rec, api.get()));
    ASSERT_EQ(c.expected, api->dwRecordlistNum);
    for (uint32_t i = 0; i < c.expected; ++i) {
      const TMTRecordListMember_Api& m = api->atRecordlist[i];
      EXPECT_EQ((Numbered("rec", i) + Chars(40, 'i')).substr(0, 32), m.achRecordID);
      EXPECT_EQ(Numbered("video", i), m.achVideoName);
      EXPECT_EQ(1, m.emRecordState);
      // The type was left unset in the record and arrives as 0.
      EXPECT_EQ(0, m.emRecordType);
      EXPECT_EQ(1, m.bMainStream);
      EXPECT_EQ(10u + i, m.dwCurrentProgress);
      ASSERT_EQ(i + 1, m.wRecordMembersNum);
      EXPECT_EQ(Numbered("t", i), m.atRecordMembers[i].achMtID);
    }
    if (c.expected < 8) {
      // The slot just behind the last record keeps its fill, so the converter does not clear
      // unused slots. Readers have to stop at the count, because what lies behind it is whatever
      // the buffer held before.
      EXPECT_EQ(static_cast<char>(0xAB), api->atRecordlist[c.expected].achRecordID[0]);
    }
  }
}

// ---- terminals of a conference

TEST(ConvRecordingTerminals, TerminalCarriesItsAddressAndStates) {
  mt::TMTConfTerminalInfo rec;
  rec.set_alias(Chars(130, 'a'));
  rec.set_mtid("1.1");
  rec.set_e164(Chars(40, '5'));
  // This text has 17 characters and the width is 16, so the last digit is cut and the result ends
  // in a dot.
  rec.set_ip("192.168.100.200.1");
  rec.set_bitrate(2048);
  rec.set_online(true);
  rec.set_mute(true);
  rec.set_vmp(true);
  rec.set_upload(true);
  rec.set_emmttype(mt::EmMt_Type_SATD);
  rec.set_emcallmode(mt::emTimingCall);
  rec.set_emprotocol(mt::emrtc);
  auto api = New<TMTConfTerminalInfo_Api>();
  ASSERT_EQ(1, Pb2Api_TMTConfTerminalInfo(&rec, api.get()));
  EXPECT_EQ(Chars(128, 'a'), api->achAlias);
  EXPECT_STREQ("1.1", api->achMtid);
  EXPECT_EQ(Chars(32, '5'), api->achE164);
  EXPECT_STREQ("192.168.100.200.", api->achIp);
  EXPECT_EQ(2048u, api->dwBitrate);
  // The flags are gathered in one array so that a swapped pair is caught. Online, mute, vmp and
  // upload were set, which are the positions 0, 2, 5 and 9, and the other six have to be written
  // as 0.
  const int32_t flags[] = {api->bOnline, api->bSilence, api->bMute, api->bDual, api->bMix,
                           api->bVmp,    api->bInspection, api->bRecord, api->bPoll, api->bUpload};
  const int32_t expected[] = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(expected[i], flags[i]) << i;
  EXPECT_EQ(2, api->emMtType);
  EXPECT_EQ(2, api->emCallMode);
  // Protocol value 5 passes through for a terminal, whereas a room member's protocol 5 is folded
  // to 0 in the test further down. The two must not be given one common rule.
  EXPECT_EQ(5, api->emProtocol);
}

TEST(ConvRecordingTerminals, TerminalListClipsToEight) {
  // Below the capacity, exactly at it and one above, where 9 terminals give a count of 8.
  for (int terminals : {2, 8, 9}) {
    SCOPED_TRACE(terminals);
    mt::TMTConfTerminalList rec;
    for (int i = 0; i < terminals; ++i) rec.add_confterminallist()->set_mtid(Numbered("1.", i));
    auto api = New<TMTConfTerminalList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTConfTerminalList(&rec, api.get()));
    const uint32_t n = terminals < 8 ? terminals : 8;
    ASSERT_EQ(n, api->dwConfTerminalCount);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(Numbered("1.", i), api->atConfTerminalList[i].achMtid);
  }
}

// ---- virtual meeting rooms

TEST(ConvRecordingRooms, ResultCarriesItsTexts) {
  mt::TMTVConfResult rec;
  rec.set_success(true);
  rec.set_errorcode(20001);
  rec.set_description(Chars(70, 'd'));
  auto api = New<TMTVConfResult_Api>();
  ASSERT_EQ(1, Pb2Api_TMTVConfResult(&rec, api.get()));
  EXPECT_EQ(1, api->bSuccess);
  EXPECT_EQ(20001u, api->dwErrorcode);
  EXPECT_EQ(Chars(64, 'd'), api->achDescription);
  // The template identifier was not set, so an empty text has to replace the fill.
  EXPECT_STREQ("", api->achTemplateid);
}

// The joining limit and the status of a room in the list and in the details.
TEST(ConvRecordingRooms, StatusAndJoiningLimitFold) {
  struct Case {
    int raw;  // a value of the field, or one only the wire can carry
    int32_t maxjoinmt;
  };
  // 0 to 3 pass unchanged, and values outside the enumeration come out as 0. The value 200 also
  // needs two bytes on the wire, where 7 needs one.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 0}, {200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    mt::TMTVConfInfo info;
    // The list gets a busy room and the details an idle one, so the expected statuses 1 and 0
    // differ and both conversions are seen to write the field.
    info.set_confstatus(mt::emVConf_Busy);
    mt::TMTVConfDetailInfo detail;
    detail.set_confstatus(mt::emVConf_Idle);
    // The generated setter may only be given values of the enumeration, as debug builds of
    // protobuf assert on others. Anything else has to travel over the wire form.
    if (mt::EmMtMaxJoinMt_IsValid(c.raw)) {
      info.set_maxjoinmt(static_cast<mt::EmMtMaxJoinMt>(c.raw));
      detail.set_maxjoinmt(static_cast<mt::EmMtMaxJoinMt>(c.raw));
    } else {
      info = WithRawVarint(info, mt::TMTVConfInfo::kMaxjoinmtFieldNumber, c.raw);
      detail = WithRawVarint(detail, mt::TMTVConfDetailInfo::kMaxjoinmtFieldNumber, c.raw);
    }
    mt::TMTVConfList list;
    list.add_confinfo()->CopyFrom(info);
    auto listApi = New<TMTVConfList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVConfList(&list, listApi.get()));
    ASSERT_EQ(1u, listApi->dwConfinfoNum);
    EXPECT_EQ(1, listApi->atConfinfo[0].emConfstatus);
    EXPECT_EQ(c.maxjoinmt, listApi->atConfinfo[0].emMaxjoinmt);
    auto detailApi = New<TMTVConfDetailInfo_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVConfDetailInfo(&detail, detailApi.get()));
    EXPECT_EQ(0, detailApi->emConfstatus);
    EXPECT_EQ(c.maxjoinmt, detailApi->emMaxjoinmt);
    mt::TMTVConfResources resources;
    // Here the value is appended as field 5 of an empty resource for valid and invalid values
    // alike, and the limit in a resource has to fold in the same way as in a room.
    resources.add_resource()->CopyFrom(WithRawVarint(mt::TMTVConfResource(), 5, c.raw));
    auto resourcesApi = New<TMTVConfResources_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVConfResources(&resources, resourcesApi.get()));
    EXPECT_EQ(c.maxjoinmt, resourcesApi->atResource[0].emMaxjoinmt);
  }
}

TEST(ConvRecordingRooms, MemberAccountTypeAndProtocolFold) {
  struct Case {
    int raw;
    int32_t accounttype;
    int32_t protocol;
  };
  // The same raw number goes into both fields, which shows where their ranges part: 5 and 6 remain
  // account types but become protocol 0, and from 7 on both are 0.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {4, 4, 4},
                        {5, 5, 0}, {6, 6, 0}, {7, 0, 0}, {99, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    mt::TMTVConfMember member;
    member.set_name("room user");
    member = WithRawVarint(member, mt::TMTVConfMember::kAccounttypeFieldNumber, c.raw);
    // The member from the previous line is serialized again with its account type, so both raw
    // values are in the result.
    member = WithRawVarint(member, mt::TMTVConfMember::kProtocolFieldNumber, c.raw);
    mt::TMTVConfDetailInfo detail;
    detail.add_exuser()->CopyFrom(member);
    mt::TMTVConfList list;
    list.add_confinfo()->add_exuser()->CopyFrom(member);
    auto detailApi = New<TMTVConfDetailInfo_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVConfDetailInfo(&detail, detailApi.get()));
    auto listApi = New<TMTVConfList_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVConfList(&list, listApi.get()));
    // One member was placed in the details and in a listed room. Checking both catches the case
    // where only one of the two paths folds.
    for (const TMTVConfMember_Api* m : {&detailApi->atExuser[0], &listApi->atConfinfo[0].atExuser[0]}) {
      EXPECT_STREQ("room user", m->achName);
      EXPECT_EQ(c.accounttype, m->emAccounttype);
      EXPECT_EQ(c.protocol, m->emProtocol);
    }
  }
}

TEST(ConvRecordingRooms, ResourceTypeFoldsAboveOneIntoNone) {
  struct Case {
    bool present;
    int raw;
    int32_t expected;
  };
  // An absent type and a sent 0 both give 0, 1 stays 1, and anything above becomes 2, so 3 and 300
  // end up like 2. This differs from the joining limit, where a value out of range falls back to
  // 0.
  const Case cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 2}, {true, 300, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    mt::TMTVConfResources rec;
    if (c.present) rec = WithRawVarint(rec, mt::TMTVConfResources::kResourcetypeFieldNumber, c.raw);
    auto api = New<TMTVConfResources_Api>();
    ASSERT_EQ(1, Pb2Api_TMTVConfResources(&rec, api.get()));
    EXPECT_EQ(c.expected, api->emResourcetype);
    // No resource was sent, so the count has to be written as 0 over the fill. A reader would
    // otherwise walk through slots that were never filled.
    EXPECT_EQ(0u, api->dwResourceNum);
  }
}

// The rooms' lists from the network stop at their arrays: 5 rooms, 193
// members, 16 video formats and 193 resources.
TEST(ConvRecordingRooms, ListsClipToTheirArrays) {
  // Seven rooms are sent for five slots, with texts longer than their widths, so clipping is
  // checked at the list, the nested list and the text in one conversion.
  mt::TMTVConfList list;
  for (int i = 0; i < 7; ++i) {
    auto* room = list.add_confinfo();
    room->set_confid(Numbered("room", i));
    room->set_virualroomname(Chars(140, 'n'));
    room->set_confe164(Chars(20, '7'));
    room->set_bitrate(1024 + i);
    room->set_exclusive(true);
    room->set_conftype(mt::emRestMeetingType_Port);
    // Only the first room exceeds the member capacity. The second has two members, which shows
    // that each room's count is worked out for itself.
    for (int k = 0; k < (i == 0 ? 200 : 2); ++k) room->add_exuser()->set_account(Numbered("acc", k));
  }
  auto listApi = New<TMTVConfList_Api>();
  ASSERT_EQ(1, Pb2Api_TMTVConfList(&list, listApi.get()));
  ASSERT_EQ(5u, listApi->dwConfinfoNum);
  for (int i = 0; i < 5; ++i) {
    const TMTVConfInfo_Api& room = listApi->atConfinfo[i];
    EXPECT_EQ(Numbered("room", i), room.achConfid);
    EXPECT_EQ(Chars(128, 'n'), room.achVirualroomname);
    EXPECT_EQ(Chars(16, '7'), room.achConfe164);
    EXPECT_EQ(1024u + i, room.dwBitrate);
    EXPECT_EQ(1, room.bExclusive);
    EXPECT_EQ(1, room.emSafeconf);  // absent: the enumeration's first value
    EXPECT_EQ(static_cast<int32_t>(mt::emRestMeetingType_Port), room.emConftype);
  }
  ASSERT_EQ(193u, listApi->atConfinfo[0].dwExuserNum);
  // Index 192 is the last slot and holds the 193rd member sent, so the first entries are kept in
  // order and the surplus at the end is dropped.
  EXPECT_STREQ("acc192", listApi->atConfinfo[0].atExuser[192].achAccount);
  EXPECT_EQ(2u, listApi->atConfinfo[1].dwExuserNum);

  mt::TMTVConfDetailInfo detail;
  // Frame and rate change with the index, so a format stored in the wrong slot would not match. Of
  // the 20 sent, the first 16 are kept.
  for (int i = 0; i < 20; ++i) {
    auto* f = detail.add_videoformatlist();
    f->set_videoformat(mt::emVH264);
    f->set_videoprofile(mt::emHigh);
    f->set_resolution(mt::emMtHD1080p1920x1080);
    f->set_frame(25 + i);
    f->set_rate(4096 + i);
  }
  // Two members more than the 193 slots, to check that the details clip their own list as the room
  // list does.
  for (int k = 0; k < 195; ++k) detail.add_exuser()->set_name(Numbered("user", k));
  auto detailApi = New<TMTVConfDetailInfo_Api>();
  ASSERT_EQ(1, Pb2Api_TMTVConfDetailInfo(&detail, detailApi.get()));
  ASSERT_EQ(16u, detailApi->dwVideoformatlistNum);
  for (uint32_t i = 0; i < 16; ++i) {
    const TMTVideoFormatList_Api& f = detailApi->atVideoformatlist[i];
    EXPECT_EQ(static_cast<int32_t>(mt::emVH264), f.emVideoFormat);
    EXPECT_EQ(static_cast<int32_t>(mt::emHigh), f.emVideoProfile);
    EXPECT_EQ(static_cast<int32_t>(mt::emMtHD1080p1920x1080), f.emResolution);
    EXPECT_EQ(25u + i, f.dwFrame);
    EXPECT_EQ(4096u + i, f.dwRate);
  }
  ASSERT_EQ(193u, detailApi->dwExuserNum);
  EXPECT_STREQ("user192", detailApi->atExuser[192].achName);

  mt::TMTVConfResources resources;
  // Total and used differ by 100 in each resource, so swapping the two fields would fail, and 200
  // entries run past the 193 slots.
  for (int k = 0; k < 200; ++k) {
    auto* r = resources.add_resource();
    r->set_name(Numbered("res", k));
    r->set_total(100 + k);
    r->set_used(k);
    r->set_resolution(mt::emMtHD720p1280x720);
    r->set_maxjoinmt(mt::emMaxJoinMt_64);
  }
  auto resourcesApi = New<TMTVConfResources_Api>();
  ASSERT_EQ(1, Pb2Api_TMTVConfResources(&resources, resourcesApi.get()));
  ASSERT_EQ(193u, resourcesApi->dwResourceNum);
  for (uint32_t k = 0; k < 193; ++k) {
    const TMTVConfResource_Api& r = resourcesApi->atResource[k];
    EXPECT_EQ(Numbered("res", k), r.achName);
    EXPECT_EQ(100u + k, r.dwTotal);
    EXPECT_EQ(k, r.dwUsed);
    EXPECT_EQ(static_cast<int32_t>(mt::emMtHD720p1280x720), r.emResolution);
    EXPECT_EQ(2, r.emMaxjoinmt);
  }
}

// The first conversion has neither a mix nor a record part, the second adds a record part. Both go
// into the same struct, so the second also shows that earlier values are overwritten.
TEST(ConvRecordingRooms, DetailsFillAbsentMixAndRecordFromDefaults) {
  mt::TMTVConfDetailInfo rec;
  rec.set_virtualroomname("vroom");
  rec.set_duration(240);
  rec.set_cascadereturn(true);
  rec.set_cascadereturnpara(3);
  rec.set_encryptedkey(Chars(40, 'k'));
  rec.set_calltimes(5);
  rec.set_callinterval(20);
  rec.set_onereforming(1);
  rec.set_anonymous_mt(9);
  auto api = New<TMTVConfDetailInfo_Api>();
  ASSERT_EQ(1, Pb2Api_TMTVConfDetailInfo(&rec, api.get()));
  EXPECT_STREQ("vroom", api->achVirtualroomname);
  EXPECT_STREQ("", api->achConfe164);
  EXPECT_EQ(240u, api->dwDuration);
  EXPECT_EQ(0u, api->dwVideoformatlistNum);
  EXPECT_EQ(0, api->bCascadeupload);
  EXPECT_EQ(1, api->bCascadereturn);
  EXPECT_EQ(3u, api->dwCascadereturnpara);
  EXPECT_EQ(Chars(32, 'k'), api->achEncryptedkey);
  EXPECT_EQ(5u, api->dwCalltimes);
  EXPECT_EQ(20u, api->dwCallinterval);
  EXPECT_EQ(1u, api->dwOnereforming);
  EXPECT_EQ(0u, api->dwExuserNum);
  EXPECT_EQ(9u, api->dwAnonymousMt);
  // The mix part is absent, yet its members are written. Without that they would keep the 0xAB
  // bytes and the member count would be far beyond its array.
  EXPECT_EQ(0, api->tMixinfo.bEnable);
  EXPECT_EQ(0u, api->tMixinfo.dwMixMemberCount);
  EXPECT_EQ(0, api->tRecord.emPublishmode);
  EXPECT_EQ(0, api->tRecord.emRecordmode);
  EXPECT_EQ(0, api->tRecord.bDoubleflow);
  EXPECT_EQ(0, api->tRecord.bAnonymous);
  EXPECT_STREQ("", api->tRecord.achVrsid);

  // Calling the mutable accessor creates the nested record and marks it as present, even before a
  // field of it is set.
  auto* record = rec.mutable_record();
  record->set_publishmode(mt::emPublishMode);
  record->set_recordmode(mt::emLiveMode);
  record->set_doubleflow(true);
  record->set_vrsid(Chars(130, 's'));
  ASSERT_EQ(1, Pb2Api_TMTVConfDetailInfo(&rec, api.get()));
  EXPECT_EQ(1, api->tRecord.emPublishmode);
  EXPECT_EQ(2, api->tRecord.emRecordmode);
  EXPECT_EQ(1, api->tRecord.bDoubleflow);
  // The record part is present now, but its anonymous flag is not, and a missing field inside a
  // present part becomes 0 as well.
  EXPECT_EQ(0, api->tRecord.bAnonymous);
  EXPECT_EQ(Chars(128, 's'), api->tRecord.achVrsid);
}

// ---- the live-address notification

TEST(ConvRecordingLive, LiveAddressKeepsItsTextsApart) {
  mt::TMTContentLiveURL rec;
  rec.set_id(31);
  // Each overlong text repeats a character of its own, so one running into its neighbour would be
  // recognized. The widths checked are 100 for the subject, 20 for the end time, 30 for the phone,
  // 64 for the organizer and 128 for the short address.
  rec.set_subject(Chars(120, 's'));
  rec.set_starttime("2026-12-29 15:00:00");
  rec.set_endtime(Chars(25, '9'));
  rec.set_isvideomeeting(true);
  rec.set_phone(Chars(31, 'p'));
  rec.set_mobilephone("13800000000");
  rec.set_short_url(Chars(140, 'u'));
  rec.set_organizerniid(Chars(70, 'o'));
  auto api = New<TMTContentLiveURL_Api>();
  ASSERT_EQ(1, Pb2Api_TMTContentLiveURL(&rec, api.get()));
  EXPECT_EQ(31u, api->dwId);
  EXPECT_EQ(Chars(100, 's'), api->achSubject);
  EXPECT_STREQ("2026-12-29 15:00:00", api->achStarttime);
  EXPECT_EQ(Chars(20, '9'), api->achEndtime);
  EXPECT_EQ(1, api->bIsvideomeeting);
  EXPECT_EQ(Chars(30, 'p'), api->achPhone);
  EXPECT_STREQ("13800000000", api->achMobilephone);
  EXPECT_EQ(Chars(64, 'o'), api->achOrganizerniid);
  EXPECT_EQ(Chars(128, 'u'), api->achShortUrl);
  EXPECT_EQ(0u, api->tRoom.dwRoomCount);  // absent room: the default's empty list

  // The first pass creates the room part and the later ones add to it. The 12 entries are more
  // than the 10 slots, so the identifiers 500 to 509 are expected.
  for (int i = 0; i < 12; ++i) rec.mutable_room()->add_roominfo()->set_id(500 + i);
  ASSERT_EQ(1, Pb2Api_TMTContentLiveURL(&rec, api.get()));
  ASSERT_EQ(10u, api->tRoom.dwRoomCount);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(500u + i, api->tRoom.atRoomInfo[i].dwId);
}

// ---- oversized records: every list far above its array, every text above
// its width

// Lists of 200 entries at the two outer levels (two deeper), sub-records
// down to the fourth level, texts of 200 bytes ending in a two-byte
// character.
const convtest::Oversize kOversize = {
    .outer = 200, .outerLevels = 2, .inner = 2, .deepest = 4, .text = Chars(198, 'w') + "\xC3\xA9"};

template <typename T>
const T& As(const std::vector<unsigned char>& bytes) {
  // The buffer must hold at least one whole T, and T must be the struct the converter wrote, since
  // nothing checks either here. The reference points into the vector and is good only as long as
  // its storage stays.
  return *reinterpret_cast<const T*>(bytes.data());
}

// Each record-to-struct converter into a buffer of the struct's size and a
// guard behind it: the guard stays intact and every count is its array's
// capacity.
TEST(ConvRecordingOversized, ListsAndTextsStopAtTheirArrays) {
  using Check = void (*)(const std::vector<unsigned char>&);
  // The check is a plain function pointer, so the lambdas in the table cannot capture anything and
  // get their data from the bytes alone. The size in a row must belong to the struct its check
  // reads.
  struct Row {
    const char* record;
    apierased::ConvFn fn;
    size_t size;
    Check check;
  };
  const Row rows[] = {
      {"mt.TMTRecordStateInfo", &apierased::Pb2Api_TMTRecordStateInfo, sizeof(TMTRecordStateInfo_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTRecordStateInfo_Api>(b);
         EXPECT_EQ(64, s.wRecordMembersNum);
         // The last slot is looked at because a loop that stops too early leaves it unfilled. The
         // two-byte character starts after 198 letters, beyond the widths checked here, so only
         // the letter is left after the cut.
         EXPECT_EQ(Chars(64, 'w'), s.atRecordMembers[63].achMtID);
         EXPECT_EQ(Chars(128, 'w'), s.achVideoName);
       }},
      {"mt.TMTRecordList", &apierased::Pb2Api_TMTRecordList, sizeof(TMTRecordList_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTRecordList_Api>(b);
         EXPECT_EQ(8u, s.dwRecordlistNum);
         // Both levels of lists are oversized: 200 records become 8, and the 200 members in the
         // last of them become 64.
         EXPECT_EQ(64, s.atRecordlist[7].wRecordMembersNum);
         EXPECT_EQ(Chars(32, 'w'), s.atRecordlist[7].achRecordID);
       }},
      {"mt.TMTConfTerminalList", &apierased::Pb2Api_TMTConfTerminalList, sizeof(TMTConfTerminalList_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTConfTerminalList_Api>(b);
         EXPECT_EQ(8u, s.dwConfTerminalCount);
         EXPECT_EQ(Chars(16, 'w'), s.atConfTerminalList[7].achIp);
       }},
      {"mt.TMTVConfResult", &apierased::Pb2Api_TMTVConfResult, sizeof(TMTVConfResult_Api),
       [](const std::vector<unsigned char>& b) { EXPECT_EQ(Chars(64, 'w'), As<TMTVConfResult_Api>(b).achTemplateid); }},
      {"mt.TMTVConfList", &apierased::Pb2Api_TMTVConfList, sizeof(TMTVConfList_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTVConfList_Api>(b);
         EXPECT_EQ(5u, s.dwConfinfoNum);
         // The nested count is checked in the last room, where writing past the member array would
         // run out of the whole struct and into the guard.
         EXPECT_EQ(193u, s.atConfinfo[4].dwExuserNum);
         EXPECT_EQ(0, s.atConfinfo[4].atExuser[192].emProtocol);  // the last protocol is beyond TIP
         // 6 is the highest account type that passes unfolded in the member test above.
         EXPECT_EQ(6, s.atConfinfo[4].atExuser[192].emAccounttype);
         EXPECT_EQ(3, s.atConfinfo[4].emMaxjoinmt);
         EXPECT_EQ(1, s.atConfinfo[4].emConfstatus);
       }},
      {"mt.TMTVConfRecord", &apierased::Pb2Api_TMTVConfRecord, sizeof(TMTVConfRecord_Api),
       [](const std::vector<unsigned char>& b) { EXPECT_EQ(Chars(128, 'w'), As<TMTVConfRecord_Api>(b).achVrsid); }},
      {"mt.TMTVConfDetailInfo", &apierased::Pb2Api_TMTVConfDetailInfo, sizeof(TMTVConfDetailInfo_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTVConfDetailInfo_Api>(b);
         EXPECT_EQ(16u, s.dwVideoformatlistNum);
         EXPECT_EQ(193u, s.dwExuserNum);
         // The mix part is present in this record, so its member list is clipped by the nested
         // conversion, to 64 entries.
         EXPECT_EQ(64u, s.tMixinfo.dwMixMemberCount);
         EXPECT_EQ(Chars(32, 'w'), s.achEncryptedkey);
       }},
      {"mt.TMTVConfResources", &apierased::Pb2Api_TMTVConfResources, sizeof(TMTVConfResources_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTVConfResources_Api>(b);
         EXPECT_EQ(193u, s.dwResourceNum);
         // Types above 1 fold to 2, so a large value in this field ends here too.
         EXPECT_EQ(2, s.emResourcetype);
         EXPECT_EQ(3, s.atResource[192].emMaxjoinmt);
       }},
      {"mt.TMTContentLiveURL", &apierased::Pb2Api_TMTContentLiveURL, sizeof(TMTContentLiveURL_Api),
       [](const std::vector<unsigned char>& b) {
         const auto& s = As<TMTContentLiveURL_Api>(b);
         // The list sits one level down, inside the room part, and is clipped to its 10 slots as
         // in the live-address test.
         EXPECT_EQ(10u, s.tRoom.dwRoomCount);
         EXPECT_EQ(Chars(128, 'w'), s.achShortUrl);
         EXPECT_EQ(Chars(64, 'w'), s.achOrganizerniid);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.record);
    // The message is found by name, so a misspelt name in a row yields a null descriptor at run
    // time and no compile error.
    const google::protobuf::Descriptor* d =
        MtSchemaPool()->FindMessageTypeByName(row.record);
    // The lookup is asserted first, because the factory call below uses the descriptor.
    ASSERT_NE(nullptr, d);
    // The generated factory knows only the descriptors of the compiled-in schema, so the pool has
    // to hand out those. New returns an object the caller owns, which the unique_ptr takes over.
    std::unique_ptr<google::protobuf::Message> rec(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
    convtest::FillOversized(rec.get(), kOversize);
    std::vector<unsigned char> bytes;
    // A fatal failure inside a helper returns from that helper alone. This wrapper ends the test
    // as well, so the check below never reads a buffer from a conversion that failed. The lambda
    // binds the record, and the helper supplies the destination.
    ASSERT_NO_FATAL_FAILURE(convtest::ExpectConvertsInside(
        row.size, [&](void* dst) { return row.fn(rec.get(), dst); }, {.bytes = 64, .fill = 0x5A}, &bytes));
    // The contents are examined last, once the conversion has been found to stay within its
    // struct.
    row.check(bytes);
  }
}

}  // namespace conv_recording_test
