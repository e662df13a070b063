// The converters of the platform's conference pages (booked, running,
// meetings) and of the conference details (booked, running, with members and
// rooms): the initiator's phone numbers kept when the record's are empty,
// pages of four entries with a count never above them, lists clipped to
// their arrays, texts cut at their width, absent sub-records read as their
// defaults, and the big details converted in place on the heap.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "conv_test_support.h"
#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"

namespace conv_conflist_test {

using convtest::Chars;
using convtest::New;
using convtest::Numbered;

// Runs fn on a thread whose stack (256 KB) is far smaller than the
// conference details.
void OnSmallStack(const std::function<void()>& fn) { convtest::OnSmallStack(fn, 256 * 1024); }

// ---- widths and capacities

static_assert(sizeof(TMTConfInitiator_Api::achName) == 129);
// The widths include the terminating zero, so 65 bytes hold 64 characters, 33 hold 32 and 129 hold
// 128. The cut lengths expected by the tests below follow from these numbers.
static_assert(sizeof(TMTConfInitiator_Api::achAccount) == 65);
static_assert(sizeof(TMTConfInitiator_Api::achTelephone) == 33);
static_assert(sizeof(TMTConfInitiator_Api::achMobile) == 33);
static_assert(sizeof(TMTConferenceElement_Api::achPassword) == 129);
static_assert(sizeof(TMTInstantConfElement_Api::achMeetingRoomName) == 129);
// The meeting id is 33 bytes wide here but 65 in the element of the meetings page, so the same id
// can be cut at 32 characters in one page and at 64 in the other.
static_assert(sizeof(TMTInstantConfElement_Api::achMeetingId) == 33);
static_assert(sizeof(TMTMeetingsElement_Api::achMeetingId) == 65);
// Dividing the array's size by that of one entry gives its capacity. The three pages hold four
// entries each, the limit that the page cases further down are computed with.
static_assert(sizeof(TMTBookConferenceList_Api::atBookConfList) == 4 * sizeof(TMTConferenceElement_Api));
static_assert(sizeof(TMTInstantConferenceList_Api::atInstantConfList) == 4 * sizeof(TMTInstantConfElement_Api));
static_assert(sizeof(TMTMeetingsList_Api::atMeetings) == 4 * sizeof(TMTMeetingsElement_Api));
static_assert(sizeof(TMTBookConferenceInfo_Api::atVideoFormatList) == 16 * sizeof(TMTVideoFormatList_Api));
static_assert(sizeof(TMTBookConferenceInfo_Api::atKeepCallingMembers) == 256 * sizeof(TMTCreateConfMember_Api));
static_assert(sizeof(TMTInstantConferenceInfo_Api::atVideoFormatList) == 16 * sizeof(TMTVideoFormatList_Api));
static_assert(sizeof(TMTInstantConferenceInfo_Api::achMeetingid) == 33);
static_assert(sizeof(TMTMeetingRoom_Api::achRegionName) == 129);
// A brief keeps at most 1500 characters and its terminator. The two asserts below fix the
// capacities of 1024 members and 192 rooms, which the clipping test uses as literal numbers.
static_assert(sizeof(TMTConferenceInfo_Api::achBrief) == 1501);
static_assert(sizeof(TMTConferenceInfo_Api::atMembers) == 1024 * sizeof(TMTInviteMember_Api));
static_assert(sizeof(TMTConferenceInfo_Api::atRooms) == 192 * sizeof(TMTMeetingRoom_Api));

// ---- every converter is there

TEST(ConvConfList, EveryConverterLinks) {
  // Taking a function's address makes the linker resolve it, so a converter that is declared but
  // not defined fails the build of this test. The static_cast names the exact signature, so a
  // changed parameter or return type fails at compile time.
  const void* const converters[] = {
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTConfInitiator*, TMTConfInitiator_Api*)>(&Pb2Api_TMTConfInitiator)),
      reinterpret_cast<const void*>(static_cast<int (*)(const mt::TMTConferenceElement*, TMTConferenceElement_Api*)>(
          &Pb2Api_TMTConferenceElement)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTInstantConfElement*, TMTInstantConfElement_Api*)>(
              &Pb2Api_TMTInstantConfElement)),
      reinterpret_cast<const void*>(static_cast<int (*)(const mt::TMTMeetingsElement*, TMTMeetingsElement_Api*)>(
          &Pb2Api_TMTMeetingsElement)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTBookConferenceList*, TMTBookConferenceList_Api*)>(
              &Pb2Api_TMTBookConferenceList)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTInstantConferenceList*, TMTInstantConferenceList_Api*)>(
              &Pb2Api_TMTInstantConferenceList)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTMeetingsList*, TMTMeetingsList_Api*)>(&Pb2Api_TMTMeetingsList)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTBookConferenceInfo*, TMTBookConferenceInfo_Api*)>(
              &Pb2Api_TMTBookConferenceInfo)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTInstantConferenceInfo*, TMTInstantConferenceInfo_Api*)>(
              &Pb2Api_TMTInstantConferenceInfo)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTMeetingRoom*, TMTMeetingRoom_Api*)>(&Pb2Api_TMTMeetingRoom)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TMTConferenceInfo*, TMTConferenceInfo_Api*)>(&Pb2Api_TMTConferenceInfo)),
  };
  for (const void* c : converters) EXPECT_NE(nullptr, c);
}

// A null on either side gives 0, where a conversion gives 1. Both sides are tried separately,
// since a converter that checked only the record would still write through a null struct.
TEST(ConvConfList, NullPointersGiveZeroAndWriteNothing) {
  mt::TMTConfInitiator initiator;
  mt::TMTBookConferenceList book;
  mt::TMTInstantConferenceList instant;
  mt::TMTMeetingsList meetings;
  // The structs start with each byte at 0x5A, a pattern that neither an empty record nor a cleared
  // struct would leave, so a write made before the null check is visible afterwards.
  auto a = New<TMTConfInitiator_Api>(0x5A);
  auto b = New<TMTBookConferenceList_Api>(0x5A);
  auto c = New<TMTInstantConferenceList_Api>(0x5A);
  auto d = New<TMTMeetingsList_Api>(0x5A);
  EXPECT_EQ(0, Pb2Api_TMTConfInitiator(nullptr, a.get()));
  EXPECT_EQ(0, Pb2Api_TMTConfInitiator(&initiator, nullptr));
  EXPECT_EQ(0, Pb2Api_TMTBookConferenceList(nullptr, b.get()));
  EXPECT_EQ(0, Pb2Api_TMTBookConferenceList(&book, nullptr));
  EXPECT_EQ(0, Pb2Api_TMTInstantConferenceList(nullptr, c.get()));
  EXPECT_EQ(0, Pb2Api_TMTInstantConferenceList(&instant, nullptr));
  EXPECT_EQ(0, Pb2Api_TMTMeetingsList(nullptr, d.get()));
  EXPECT_EQ(0, Pb2Api_TMTMeetingsList(&meetings, nullptr));
  // Four untouched bytes of 0x5A read as the number 0x5A5A5A5A. A converter that cleared its
  // output first and then returned 0 would leave 0 here.
  EXPECT_EQ(0x5A5A5A5Au, b->dwTotal);
  EXPECT_EQ(0x5A5A5A5Au, c->dwCount);
  EXPECT_EQ(0x5A, static_cast<unsigned char>(a->achName[0]));
  EXPECT_EQ(0x5A, static_cast<unsigned char>(d->atMeetings[0].achName[0]));
}

// ---- the conference initiator

TEST(ConvConfList, InitiatorKeepsItsNumbersWhenTheRecordHasNone) {
  // One row gives the record's two numbers and what the struct must hold afterwards. An absent
  // field and one set to the empty string are tried apart, because protobuf tells them apart while
  // the converter must treat both as "keep".
  struct Case {
    const char* name;
    const char* telephone;  // nullptr: absent
    const char* mobile;
    std::string expectedTelephone;
    std::string expectedMobile;
  };
  const std::string kept = "010-555";
  // The two numbers are decided independently, so each is also given without the other. In the
  // last row 40 digits are cut to the first 32, the width of 33 less the terminator, while the
  // empty mobile keeps its old value.
  const Case cases[] = {
      {"both absent", nullptr, nullptr, kept, kept},
      {"both empty", "", "", kept, kept},
      {"telephone only", "0571-88", "", "0571-88", kept},
      {"mobile only", nullptr, "13900000000", kept, "13900000000"},
      {"both given", "0571-88", "13900000000", "0571-88", "13900000000"},
      {"cut to 32 bytes", "1234567890123456789012345678901234567890", "", "12345678901234567890123456789012",
       kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTConfInitiator rec;
    rec.set_name("alice");
    rec.set_account("alice@corp");
    rec.set_accounttype(mt::emAddrE164);
    if (c.telephone != nullptr) rec.set_telephone(c.telephone);
    if (c.mobile != nullptr) rec.set_mobile(c.mobile);
    auto api = New<TMTConfInitiator_Api>(0);
    // The struct must hold valid numbers before the call, as the converter may leave them in
    // place. The old name is there for the contrast: it has to be replaced by "alice" in each row.
    std::strcpy(api->achTelephone, kept.c_str());
    std::strcpy(api->achMobile, kept.c_str());
    std::strcpy(api->achName, "old name");
    ASSERT_EQ(1, Pb2Api_TMTConfInitiator(&rec, api.get()));
    EXPECT_EQ("alice", std::string(api->achName));
    EXPECT_EQ("alice@corp", std::string(api->achAccount));
    EXPECT_EQ(1, api->emAccountType);
    EXPECT_EQ(c.expectedTelephone, std::string(api->achTelephone));
    EXPECT_EQ(c.expectedMobile, std::string(api->achMobile));
  }
}

TEST(ConvConfList, InitiatorAlwaysWritesNameAccountAndType) {
  // An empty record clears the name and the account (they are not kept like
  // the numbers) and gives account type 0.
  mt::TMTConfInitiator rec;
  // The fill 0x41 is the letter A, which makes the number arrays unterminated text. The checks
  // below therefore look at single bytes of them and do not read them as strings.
  auto api = New<TMTConfInitiator_Api>(0x41);
  ASSERT_EQ(1, Pb2Api_TMTConfInitiator(&rec, api.get()));
  EXPECT_EQ('\0', api->achName[0]);
  EXPECT_EQ('\0', api->achAccount[0]);
  EXPECT_EQ(0, api->emAccountType);
  EXPECT_EQ(0x41, api->achTelephone[0]);
  // Index 32 is the last byte of the 33-byte array. Together with the first byte of the telephone
  // above it shows that an empty number writes nothing, not even a terminator.
  EXPECT_EQ(0x41, api->achMobile[32]);

  // The name of 200 characters is cut to 128, while the account of 64 exactly fills its 65 bytes
  // and must arrive whole. The struct is reused, so the texts also have to replace the cleared
  // ones.
  rec.set_name(Chars(200, 'n'));
  rec.set_account(Chars(64, 'a'));
  ASSERT_EQ(1, Pb2Api_TMTConfInitiator(&rec, api.get()));
  EXPECT_EQ(Chars(128, 'n'), std::string(api->achName));
  EXPECT_EQ(Chars(64, 'a'), std::string(api->achAccount));
}

// ---- the elements of the pages

TEST(ConvConfList, ConferenceElementCarriesEveryField) {
  mt::TMTConferenceElement rec;
  rec.set_name("weekly");
  rec.set_confid("7770001");
  rec.set_conftype(mt::emRestMeetingType_Sfu);
  rec.set_startime("2026-12-29 09:00");
  rec.set_endtime("2026-12-29 10:00");
  rec.set_duration(60);
  rec.set_bitrate(2048);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_safeconf(mt::emMt_Hide);
  rec.set_encryptedtype(mt::emAES);
  // The password and the key are longer than their arrays, so this record also covers the cut: 140
  // characters become 128 and 33 become 32. The key is over by a single character, which catches a
  // limit that is off by one.
  rec.set_password(Chars(140, 'p'));
  rec.set_initmute(true);
  rec.set_initsilence(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_onereforming(3);
  rec.set_encryptedkey(Chars(33, 'k'));
  rec.set_dualmode(mt::emRestDual_assign);
  rec.set_voiceactivitydetection(true);
  rec.set_publicconf(true);
  rec.set_invitedmtnum(12);
  rec.set_maxjoinmt(192);
  rec.mutable_confinitiator()->set_name("bob");
  rec.mutable_confinitiator()->set_mobile("139");
  rec.set_encrypted_auth(true);
  rec.set_meetingid("m-42");
  rec.set_anonymous_mt(5);
  rec.set_enable_audience(true);
  // With 0xEE in each byte, a field that the converter forgets reads as 0xEEEEEEEE and fails its
  // check. A zeroed struct would hide a missing write wherever 0 is expected.
  auto api = New<TMTConferenceElement_Api>(0xEE);
  ASSERT_EQ(1, Pb2Api_TMTConferenceElement(&rec, api.get()));
  EXPECT_EQ("weekly", std::string(api->achName));
  EXPECT_EQ("7770001", std::string(api->achConfID));
  // The expected enumeration values are written as plain numbers, here 2 for the Sfu type. A
  // renumbered enumeration in the record's definition then fails the test, which a comparison with
  // the same constant would let pass.
  EXPECT_EQ(2, api->emConfType);
  EXPECT_EQ("2026-12-29 09:00", std::string(api->achStarTime));
  EXPECT_EQ("2026-12-29 10:00", std::string(api->achEndTime));
  EXPECT_EQ(60u, api->dwDuration);
  EXPECT_EQ(2048u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(2, api->emSafeConf);
  EXPECT_EQ(2, api->emEncryptedtype);
  EXPECT_EQ(Chars(128, 'p'), std::string(api->achPassword));
  // A true must become exactly 1 in the whole field. Writing just one byte of a wider field would
  // leave 0xEE in the others and fail here.
  EXPECT_EQ(1, api->bInitmute);
  EXPECT_EQ(1, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(3u, api->dwOneReforming);
  EXPECT_EQ(Chars(32, 'k'), std::string(api->achEncryptedkey));
  EXPECT_EQ(2, api->emDualmode);
  EXPECT_EQ(1, api->bVoiceActivityDetection);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(12u, api->dwInvitedMtNum);
  EXPECT_EQ(192u, api->dwMaxJoinMt);
  // The initiator is a sub-record converted into the struct nested in the element. It follows the
  // initiator's own rules, so its telephone, not set here, keeps the fill and is not checked as
  // text.
  EXPECT_EQ("bob", std::string(api->tConfInitiator.achName));
  EXPECT_EQ("139", std::string(api->tConfInitiator.achMobile));
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ("m-42", std::string(api->achMeetingId));
  EXPECT_EQ(5u, api->dwAnonymousMt);
  EXPECT_EQ(1, api->bEnableAudience);
}

// A protobuf getter for an absent sub-record returns its default instance and not null. The
// initiator is therefore converted like an empty one: name, account and type are overwritten, the
// phone numbers are left alone.
TEST(ConvConfList, ConferenceElementReadsAnAbsentInitiatorAsItsDefaults) {
  mt::TMTConferenceElement rec;
  rec.set_name("no initiator");
  auto api = New<TMTConferenceElement_Api>(0x33);
  ASSERT_EQ(1, Pb2Api_TMTConferenceElement(&rec, api.get()));
  EXPECT_EQ('\0', api->tConfInitiator.achName[0]);
  EXPECT_EQ('\0', api->tConfInitiator.achAccount[0]);
  EXPECT_EQ(0, api->tConfInitiator.emAccountType);
  // The defaults' empty numbers keep what the struct held.
  EXPECT_EQ(0x33, api->tConfInitiator.achTelephone[0]);
  // Absent scalars give their defaults.
  EXPECT_EQ(0u, api->dwBitrate);
  // The fill was 0x33, so the zeros show that absent fields are written and not skipped. A struct
  // used for a second record does not carry these values over from the first.
  EXPECT_EQ(0, api->bInitmute);
  EXPECT_EQ('\0', api->achMeetingId[0]);
}

TEST(ConvConfList, InstantElementCarriesEveryField) {
  mt::TMTInstantConfElement rec;
  rec.set_name("daily");
  // At 130 characters the room name is two over what its array holds and must arrive as 128.
  rec.set_meetingroomname(Chars(130, 'r'));
  rec.set_confid("8880002");
  rec.set_voiceinspireenable(true);
  rec.set_vacinterval(7);
  rec.set_conftype(mt::emRestMeetingType_Auto);
  rec.set_starttime("09:00");
  rec.set_endtime("09:30");
  rec.set_duration(30);
  rec.set_bitrate(1024);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_safeconf(mt::emMt_OPEN);
  rec.set_autoend(true);
  rec.set_preoccupyresource(true);
  rec.set_encryptedtype(mt::emSM4);
  rec.set_initmute(true);
  // The one flag given as false among those given as true. It must turn the 0xEE fill into 0, and
  // it would show a flag that is read from its neighbour.
  rec.set_initsilence(false);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_encryptedkey("key");
  rec.set_dualmode(mt::emRestDual_any);
  rec.set_publicconf(true);
  rec.set_maxjoinmt(64);
  rec.mutable_confinitiator()->set_account("carol");
  rec.set_conflevel(9);
  rec.set_needpassword(true);
  rec.set_forcebroadcast(true);
  rec.set_encrypted_auth(true);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.set_doubleflow(true);
  rec.set_mutefilter(true);
  // This element's meeting id array has 33 bytes, so 40 characters are cut to 32. The same id
  // would fit whole into the meetings element tested next.
  rec.set_meeting_id(Chars(40, 'i'));
  rec.set_anonymous_mt(3);
  rec.set_enable_audience(true);
  auto api = New<TMTInstantConfElement_Api>(0xEE);
  ASSERT_EQ(1, Pb2Api_TMTInstantConfElement(&rec, api.get()));
  EXPECT_EQ("daily", std::string(api->achName));
  EXPECT_EQ(Chars(128, 'r'), std::string(api->achMeetingRoomName));
  EXPECT_EQ("8880002", std::string(api->achConfID));
  EXPECT_EQ(1, api->bVoiceInspireEnable);
  EXPECT_EQ(7u, api->dwVacinterval);
  EXPECT_EQ(4, api->emConfType);
  EXPECT_EQ("09:00", std::string(api->achStartTime));
  EXPECT_EQ("09:30", std::string(api->achEndTime));
  EXPECT_EQ(30u, api->dwDuration);
  EXPECT_EQ(1024u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(1, api->emSafeConf);
  EXPECT_EQ(1, api->bAutoEnd);
  EXPECT_EQ(1, api->bPreoccupyResource);
  EXPECT_EQ(4, api->emEncryptedtype);
  EXPECT_EQ(1, api->bInitmute);
  EXPECT_EQ(0, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ("key", std::string(api->achEncryptedkey));
  EXPECT_EQ(1, api->emDualmode);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(64u, api->dwMaxJoinMt);
  EXPECT_EQ("carol", std::string(api->tConfInitiator.achAccount));
  EXPECT_EQ(9u, api->dwConflevel);
  EXPECT_EQ(1, api->bNeedPassword);
  EXPECT_EQ(1, api->bForcebroadcast);
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(1, api->emFecmode);
  EXPECT_EQ(1, api->bDoubleflow);
  EXPECT_EQ(1, api->bMutefilter);
  EXPECT_EQ(Chars(32, 'i'), std::string(api->achMeetingId));
  EXPECT_EQ(1, api->bEnableAudience);
}

TEST(ConvConfList, MeetingsElementCarriesEveryField) {
  mt::TMTMeetingsElement rec;
  rec.set_name("review");
  rec.set_confid("9990003");
  // Here the meeting id array has 65 bytes: 70 characters become 64. A converter sharing the limit
  // of 32 with the running page would fail the check below.
  rec.set_meetingid(Chars(70, 'm'));
  rec.set_startime("14:00");
  rec.set_endtime("15:00");
  rec.set_state(2);
  rec.set_video(true);
  // A given telephone replaces the fill and is terminated, so it can be read as a string. The
  // mobile stays as it was and is left unchecked.
  rec.mutable_confinitiator()->set_telephone("0571");
  auto api = New<TMTMeetingsElement_Api>(0xEE);
  ASSERT_EQ(1, Pb2Api_TMTMeetingsElement(&rec, api.get()));
  EXPECT_EQ("review", std::string(api->achName));
  EXPECT_EQ("9990003", std::string(api->achConfID));
  EXPECT_EQ(Chars(64, 'm'), std::string(api->achMeetingId));
  EXPECT_EQ("14:00", std::string(api->achStarTime));
  EXPECT_EQ("15:00", std::string(api->achEndTime));
  EXPECT_EQ(2, api->emState);
  EXPECT_EQ(1, api->bVideo);
  EXPECT_EQ("0571", std::string(api->tConfInitiator.achTelephone));
}

// ---- pages of four

struct PageCase {
  // One page as the server might report it. The total passes through unchanged, even far above the
  // page's size, whereas the count is limited by what was converted, so that a reader looping up
  // to it stays within filled slots.
  const char* name;
  uint32_t total;
  uint32_t count;
  int entries;
  // This is the smallest of the record's count, its number of entries and 4. A count of 10 with 6
  // entries gives 4, a count of 2 with 6 entries gives 2, and a count of 5 without entries gives
  // 0.
  uint32_t expectedCount;  // never above the entries converted
  // The smaller of the entries present and 4, whatever the count says. With a count of 0 and two
  // entries, both are still converted although the count stays 0.
  int expectedEntries;
};

const PageCase kPageCases[] = {
    {"ten of thirty with six present", 30, 10, 6, 4, 4},
    {"count below the page", 30, 2, 6, 2, 4},
    {"count of exactly the entries", 3, 3, 3, 3, 3},
    {"count without entries", 9, 5, 0, 0, 0},
    {"entries without count", 9, 0, 2, 0, 2},
    {"huge count", 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 1},
};

// Each case on one page type: the record's total and count, c.entries
// entries made by add(rec, i); the struct filled with 0x7E first. check(api,
// i) checks a converted entry, untouched(api, i) a slot behind them.
template <typename Rec, typename Api, typename Add, typename Check, typename Untouched>
void PageCases(int (*convert)(const Rec*, Api*), Add add, Check check, Untouched untouched) {
  // The record and the struct are new in each round, so that neither entries nor converted slots
  // of one case can satisfy the checks of the next.
  for (const PageCase& c : kPageCases) {
    SCOPED_TRACE(c.name);
    Rec rec;
    rec.set_total(c.total);
    // The count is a field of its own that does not follow the length of the list. That is why the
    // cases can make them disagree, and why the converter cannot take it as a bound.
    rec.set_count(c.count);
    for (int i = 0; i < c.entries; ++i) add(rec, i);
    auto api = New<Api>(0x7E);
    ASSERT_EQ(1, convert(&rec, api.get()));
    EXPECT_EQ(c.total, api->dwTotal);
    EXPECT_EQ(c.expectedCount, api->dwCount);
    // The loop goes by the expected entries and not by dwCount, because slots can be filled beyond
    // the count: a count of 2 still comes with four converted entries.
    for (int i = 0; i < c.expectedEntries; ++i) check(*api, i);
    // The slots behind the entries keep their content.
    for (int i = c.expectedEntries; i < 4; ++i) untouched(*api, i);
  }
}

TEST(ConvConfList, BookedPageTakesFourEntriesAndAClippedCount) {
  PageCases(
      &Pb2Api_TMTBookConferenceList,
      [](mt::TMTBookConferenceList& rec, int i) {
        // Both a text and a number carry the index, so an entry that lands in the wrong slot fails
        // in two places. The offset of 100 keeps the duration of entry 0 apart from a default of
        // 0.
        auto* e = rec.add_bookconflist();
        e->set_name(Numbered("booked", i));
        e->set_duration(100 + i);
      },
      [](const TMTBookConferenceList_Api& api, int i) {
        EXPECT_EQ(Numbered("booked", i), api.atBookConfList[i].achName);
        EXPECT_EQ(100u + i, api.atBookConfList[i].dwDuration);
      },
      [](const TMTBookConferenceList_Api& api, int i) {
        // The first byte of the name and the whole duration stand for the slot: if either differs
        // from 0x7E, the converter has cleared or filled a slot it had no entry for.
        EXPECT_EQ(0x7E, static_cast<unsigned char>(api.atBookConfList[i].achName[0]));
        EXPECT_EQ(0x7E7E7E7Eu, api.atBookConfList[i].dwDuration);
      });
}

TEST(ConvConfList, RunningPageTakesFourEntriesAndAClippedCount) {
  PageCases(
      &Pb2Api_TMTInstantConferenceList,
      [](mt::TMTInstantConferenceList& rec, int i) {
        auto* e = rec.add_instantconflist();
        e->set_meetingroomname(Numbered("room", i));
        // The level counts from 10, so entry 0 differs from an unset field, and the entries 4 and
        // 5 of the longer cases would show as 14 and 15 if they were taken.
        e->set_conflevel(10 + i);
      },
      [](const TMTInstantConferenceList_Api& api, int i) {
        EXPECT_EQ(Numbered("room", i), api.atInstantConfList[i].achMeetingRoomName);
        EXPECT_EQ(10u + i, api.atInstantConfList[i].dwConflevel);
      },
      [](const TMTInstantConferenceList_Api& api, int i) {
        EXPECT_EQ(0x7E7E7E7Eu, api.atInstantConfList[i].dwConflevel);
      });
}

TEST(ConvConfList, MeetingsPageTakesFourEntriesAndAClippedCount) {
  PageCases(
      &Pb2Api_TMTMeetingsList,
      [](mt::TMTMeetingsList& rec, int i) {
        auto* e = rec.add_meetings();
        e->set_meetingid(Numbered("meeting", i));
        // A flag cannot carry the index, so it alternates: entries 0 and 2 are true, 1 and 3
        // false. An entry shifted by one slot has the wrong flag as well as the wrong id.
        e->set_video(i % 2 == 0);
      },
      [](const TMTMeetingsList_Api& api, int i) {
        EXPECT_EQ(Numbered("meeting", i), api.atMeetings[i].achMeetingId);
        EXPECT_EQ(i % 2 == 0 ? 1 : 0, api.atMeetings[i].bVideo);
      },
      [](const TMTMeetingsList_Api& api, int i) {
        EXPECT_EQ(0x7E, static_cast<unsigned char>(api.atMeetings[i].achMeetingId[0]));
      });
}

// ---- conference details

void AddVideoFormats(google::protobuf::RepeatedPtrField<mt::TMTVideoFormatList>* list, int n) {
  // Frame and rate carry the position, i and 1000 + i, and so show order and clipping; the three
  // enumeration values are the same for each format. The entries are appended to what the list
  // already holds.
  for (int i = 0; i < n; ++i) {
    auto* f = list->Add();
    f->set_videoformat(mt::emVH264);
    f->set_videoprofile(mt::emMain);
    f->set_resolution(mt::emMtHD1080p1920x1080);
    f->set_frame(static_cast<uint32_t>(i));
    f->set_rate(static_cast<uint32_t>(1000 + i));
  }
}

TEST(ConvConfList, BookedDetailsClipTheirListsAndFillTheirParts) {
  mt::TMTBookConferenceInfo rec;
  rec.set_name("board");
  rec.set_confid("1110004");
  rec.set_conftype(mt::emRestMeetingType_Port);
  rec.set_startime("08:00");
  rec.set_endtime("12:00");
  rec.set_duration(240);
  rec.set_bitrate(4096);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_safeconf(mt::emMt_Hide);
  rec.set_password(Chars(129, 'p'));
  rec.set_encryptedtype(mt::emSM1);
  rec.set_encryptedkey("k");
  rec.set_calltimes(3);
  rec.set_callinterval(20);
  rec.set_initmute(true);
  rec.set_initsilence(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_dualmode(mt::emRestDual_any);
  rec.set_voiceactivitydetection(true);
  rec.set_emcascademode(mt::emRestCascade_Merge);
  rec.set_cascadeupload(true);
  rec.set_cascadereturn(true);
  rec.set_cascadereturnpara(77);
  rec.set_publicconf(true);
  rec.set_vmpenable(true);
  rec.set_mixenable(true);
  rec.set_pollenable(true);
  rec.set_invitedmtnum(300);
  rec.set_maxjoinmt(500);
  rec.mutable_confinitiator()->set_name("dave");
  rec.mutable_speaker()->set_name("speaker");
  rec.mutable_speaker()->set_confe164("0512");
  rec.mutable_chairman()->set_account("chair");
  // Twenty formats go into an array of 16, so the last four are dropped. The 300 members to keep
  // calling, added further down, are likewise more than the 256 slots.
  AddVideoFormats(rec.mutable_videoformatlist(), 20);
  rec.set_onereforming(1);
  rec.set_autoend(true);
  rec.set_preoccpuyresouce(true);
  rec.set_encrypted_auth(true);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.set_doubleflow(true);
  rec.set_mutefilter(true);
  rec.set_meetingid("mid");
  rec.set_anonymous_mt(8);
  rec.set_enable_audience(true);
  rec.set_emcallmode(mt::emTimingCall);
  rec.mutable_recordattr()->set_emrecordmode(mt::emLiveMode);
  rec.mutable_recordattr()->set_vrsid("vrs-1");
  rec.mutable_dcsattr()->set_emdcsmode(mt::emConfModeAuto);
  for (int i = 0; i < 300; ++i) rec.add_keepcallingmembers()->set_name(Numbered("keep", i));
  rec.mutable_mix()->set_mode(mt::emMcuPartMix);
  // The third member's index, 2, is checked by its account, so the nested list has to be converted
  // in order and with its own count.
  for (int i = 0; i < 3; ++i) rec.mutable_mix()->add_mixmemberlist()->set_account(Numbered("mix", i));
  rec.mutable_poll()->set_enable(true);
  rec.mutable_poll()->set_interval(15);
  rec.set_real_conf_type(6);

  auto api = New<TMTBookConferenceInfo_Api>(0xA5);
  // The struct is on the heap and the thread's stack has 256 KB, so a converter that built the
  // details in a local variable would overflow it. EXPECT is used because a failing ASSERT would
  // only leave the lambda and not the test.
  OnSmallStack([&] { EXPECT_EQ(1, Pb2Api_TMTBookConferenceInfo(&rec, api.get())); });
  EXPECT_EQ("board", std::string(api->achName));
  EXPECT_EQ("1110004", std::string(api->achConfID));
  EXPECT_EQ(1, api->emConfType);
  EXPECT_EQ("08:00", std::string(api->achStartTime));
  EXPECT_EQ("12:00", std::string(api->achEndTime));
  EXPECT_EQ(240u, api->dwDuration);
  EXPECT_EQ(4096u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(2, api->emSafeConf);
  EXPECT_EQ(Chars(128, 'p'), std::string(api->achPassword));
  EXPECT_EQ(3, api->emEncryptedtype);
  EXPECT_EQ("k", std::string(api->achEncryptedkey));
  EXPECT_EQ(3u, api->dwCallTimes);
  EXPECT_EQ(20u, api->dwCallInterval);
  EXPECT_EQ(1, api->bInitmute);
  EXPECT_EQ(1, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(1, api->emDualmode);
  EXPECT_EQ(1, api->bVoiceActivityDetection);
  EXPECT_EQ(1, api->emCascadeMode);
  EXPECT_EQ(1, api->bCascadeUpload);
  EXPECT_EQ(1, api->bCascadeReturn);
  EXPECT_EQ(77u, api->dwCascadeReturnPara);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(1, api->bVmpEnable);
  EXPECT_EQ(1, api->bMixEnable);
  EXPECT_EQ(1, api->bPollEnable);
  // The invited and the joinable terminals are plain numbers and describe no array here. They pass
  // as 300 and 500 even though the list of members to keep calling stops at 256.
  EXPECT_EQ(300u, api->dwInvitedMtNum);
  EXPECT_EQ(500u, api->dwMaxJoinMt);
  EXPECT_EQ("dave", std::string(api->tConfInitiator.achName));
  EXPECT_EQ("speaker", std::string(api->tSpeaker.achName));
  EXPECT_EQ("0512", std::string(api->tSpeaker.achConfE164));
  EXPECT_EQ("chair", std::string(api->tChairman.achAccount));
  // ASSERT ends the test on a wrong count, so the loop below does not report sixteen slots that
  // may never have been filled.
  ASSERT_EQ(16u, api->dwVFormatNum);
  for (uint32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const TMTVideoFormatList_Api& f = api->atVideoFormatList[i];
    EXPECT_EQ(static_cast<int>(mt::emVH264), f.emVideoFormat);
    EXPECT_EQ(static_cast<int>(mt::emMain), f.emVideoProfile);
    EXPECT_EQ(static_cast<int>(mt::emMtHD1080p1920x1080), f.emResolution);
    // The formats kept are the first sixteen in their order: slot 15 has frame 15 and rate 1015,
    // and the formats with the frames 16 to 19 appear nowhere.
    EXPECT_EQ(i, f.dwFrame);
    EXPECT_EQ(1000u + i, f.dwRate);
  }
  EXPECT_EQ(1u, api->dwOneReforming);
  EXPECT_EQ(1, api->bAutoEnd);
  EXPECT_EQ(1, api->bPreoccpuyResouce);
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(1, api->emFecMode);
  EXPECT_EQ(1, api->bDoubleFlow);
  EXPECT_EQ(1, api->bMuteFilter);
  EXPECT_EQ("mid", std::string(api->achMeetingID));
  EXPECT_EQ(8u, api->dwAnonymousMt);
  EXPECT_EQ(1, api->bEnableAudience);
  EXPECT_EQ(2, api->emCallMode);
  EXPECT_EQ(2, api->tRecordAttr.emRecordMode);
  EXPECT_EQ("vrs-1", std::string(api->tRecordAttr.achVrsId));
  EXPECT_EQ(2, api->tDCSAttr.emDCSMode);
  ASSERT_EQ(256u, api->dwKeepCallNum);
  EXPECT_EQ(Numbered("keep", 0), api->atKeepCallingMembers[0].achName);
  // Slot 255 is the last one and holds member 255, so the clipping drops the members 256 to 299
  // from the end and not from the start.
  EXPECT_EQ(Numbered("keep", 255), api->atKeepCallingMembers[255].achName);
  EXPECT_EQ(2, api->tMix.emMode);
  EXPECT_EQ(3u, api->tMix.dwMixMemberCount);
  EXPECT_EQ(Numbered("mix", 2), api->tMix.atMixMemberList[2].achAccount);
  EXPECT_EQ(1, api->tPoll.bEnable);
  EXPECT_EQ(15u, api->tPoll.dwInterval);
  EXPECT_EQ(6u, api->dwRealConfType);
}

TEST(ConvConfList, BookedDetailsReadAbsentPartsAsTheirDefaults) {
  mt::TMTBookConferenceInfo rec;
  rec.set_name("bare");
  // The fill makes this test meaningful: each zero expected below has to be written by the
  // converter, since an untouched field would still read as 0xA5 bytes.
  auto api = New<TMTBookConferenceInfo_Api>(0xA5);
  OnSmallStack([&] { EXPECT_EQ(1, Pb2Api_TMTBookConferenceInfo(&rec, api.get())); });
  EXPECT_EQ("bare", std::string(api->achName));
  EXPECT_EQ('\0', api->tConfInitiator.achName[0]);
  EXPECT_EQ('\0', api->tSpeaker.achName[0]);
  EXPECT_EQ('\0', api->tSpeaker.achConfE164[0]);
  // The sub-records for speaker, chairman, recording, mix and the others are all absent. Each is
  // read through its default instance, so its struct is reset and does not keep the values of an
  // earlier conference.
  EXPECT_EQ(0, api->tChairman.emAccountType);
  EXPECT_EQ(0, api->tRecordAttr.emRecordMode);
  EXPECT_EQ('\0', api->tRecordAttr.achVrsId[0]);
  EXPECT_EQ(0, api->tDCSAttr.emDCSMode);
  EXPECT_EQ(0, api->tMix.emMode);
  EXPECT_EQ(0u, api->tMix.dwMixMemberCount);
  EXPECT_EQ(0, api->tVmp.bEnable);
  EXPECT_EQ(0, api->tPoll.bEnable);
  // The zero counts are what tells a reader to ignore the arrays, whose slots still hold old
  // content. The counts therefore have to be written even when the lists are empty.
  EXPECT_EQ(0u, api->dwVFormatNum);
  EXPECT_EQ(0u, api->dwKeepCallNum);
  // Slots behind the converted entries keep their content.
  EXPECT_EQ(0xA5A5A5A5u, api->atVideoFormatList[0].dwRate);
  // The cast matters for this fill: where char is signed, the byte 0xA5 reads as -91 and would not
  // compare equal to 0xA5, which is 165.
  EXPECT_EQ(0xA5, static_cast<unsigned char>(api->atKeepCallingMembers[0].achName[0]));
}

TEST(ConvConfList, RunningDetailsCarryEveryField) {
  mt::TMTInstantConferenceInfo rec;
  rec.set_name("live");
  rec.set_meetingroomname("hall 3");
  rec.set_confid("2220005");
  rec.set_conftype(mt::emRestMeetingType_Mix);
  rec.set_startime("10:00");
  rec.set_endtime("11:00");
  rec.set_duration(60);
  rec.set_bitrate(768);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_safeconf(mt::emMt_OPEN);
  rec.set_encryptedtype(mt::emAES256);
  rec.set_calltimes(4);
  rec.set_callinterval(30);
  rec.set_initmute(true);
  rec.set_initsilence(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  // The key of 50 characters is cut to 32. The meeting id below has 33, one more than its array
  // can hold with the terminator.
  rec.set_encryptedkey(Chars(50, 'k'));
  rec.set_dualmode(mt::emRestDual_assign);
  rec.set_publicconf(true);
  rec.set_autoend(true);
  rec.set_preoccpuyresouce(true);
  rec.set_maxjoinmt(32);
  rec.set_voiceinspireenable(true);
  rec.mutable_confinitiator()->set_account("erin");
  // Seventeen is one more than the array holds, the smallest number that has to be clipped.
  AddVideoFormats(rec.mutable_videoformatlist(), 17);
  rec.set_vmpenable(true);
  rec.set_mixenable(true);
  rec.set_pollenable(true);
  rec.set_needpassword(true);
  rec.set_emcascademode(mt::emRestCascade_Merge);
  rec.set_cascadeupload(true);
  rec.set_cascadereturn(true);
  rec.set_cascadereturnpara(5);
  rec.set_vacinterval(6);
  rec.set_conflevel(2);
  rec.set_encrypted_auth(true);
  rec.set_forcebroadcast(true);
  rec.set_emcallmode(mt::emChasingCall);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.set_doubleflow(true);
  rec.set_mutefilter(true);
  rec.set_meetingid(Chars(33, 'i'));
  rec.set_enable_audience(true);
  auto api = New<TMTInstantConferenceInfo_Api>(0xEE);
  ASSERT_EQ(1, Pb2Api_TMTInstantConferenceInfo(&rec, api.get()));
  EXPECT_EQ("live", std::string(api->achName));
  EXPECT_EQ("hall 3", std::string(api->achMeetingRoomName));
  EXPECT_EQ("2220005", std::string(api->achConfID));
  EXPECT_EQ(3, api->emConfType);
  EXPECT_EQ("10:00", std::string(api->achStarTime));
  EXPECT_EQ("11:00", std::string(api->achEndTime));
  EXPECT_EQ(60u, api->dwDuration);
  EXPECT_EQ(768u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(1, api->emSafeConf);
  EXPECT_EQ(7, api->emEncryptedtype);
  EXPECT_EQ(4u, api->dwCallTimes);
  EXPECT_EQ(30u, api->dwCallInterval);
  EXPECT_EQ(1, api->bInitmute);
  EXPECT_EQ(1, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(Chars(32, 'k'), std::string(api->achEncryptedkey));
  EXPECT_EQ(2, api->emDualmode);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(1, api->bAutoEnd);
  EXPECT_EQ(1, api->bPreoccpuyResouce);
  EXPECT_EQ(32u, api->dwMaxJoinMt);
  EXPECT_EQ(1, api->bVoiceInspireEnable);
  EXPECT_EQ("erin", std::string(api->tConfInitiator.achAccount));
  // The count of formats has another name here than in the booked details, dwVideoFormatCount for
  // dwVFormatNum, but it obeys the same limit of 16.
  ASSERT_EQ(16u, api->dwVideoFormatCount);
  // Index 15 is the last slot, and its frame 15 and rate 1015 show that it is filled and that the
  // seventeenth format did not replace it.
  EXPECT_EQ(15u, api->atVideoFormatList[15].dwFrame);
  EXPECT_EQ(1015u, api->atVideoFormatList[15].dwRate);
  EXPECT_EQ(1, api->bVmpEnable);
  EXPECT_EQ(1, api->bMixEnable);
  EXPECT_EQ(1, api->bPollEnable);
  EXPECT_EQ(1, api->bNeedPassword);
  EXPECT_EQ(1, api->emCascadeMode);
  EXPECT_EQ(1, api->bCascadeUpload);
  EXPECT_EQ(1, api->bCascadeReturn);
  EXPECT_EQ(5u, api->dwCascadeReturnPara);
  EXPECT_EQ(6u, api->dwVacinterval);
  EXPECT_EQ(2u, api->dwConflevel);
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(1, api->bForcebroadcast);
  EXPECT_EQ(3, api->emCallMode);
  EXPECT_EQ(1, api->emFecmode);
  EXPECT_EQ(1, api->bDoubleflow);
  EXPECT_EQ(1, api->bMutefilter);
  EXPECT_EQ(Chars(32, 'i'), std::string(api->achMeetingid));
  EXPECT_EQ(1, api->bEnableAudience);
}

TEST(ConvConfList, MeetingRoomCarriesItsFields) {
  mt::TMTMeetingRoom rec;
  rec.set_id(31);
  // One character more than fits. The terminator then falls on index 128, the last byte used,
  // which had been 0xEE before the call.
  rec.set_name(Chars(129, 'n'));
  rec.set_region_name("east wing");
  auto api = New<TMTMeetingRoom_Api>(0xEE);
  ASSERT_EQ(1, Pb2Api_TMTMeetingRoom(&rec, api.get()));
  EXPECT_EQ(31u, api->dwId);
  EXPECT_EQ(Chars(128, 'n'), std::string(api->achName));
  // The string comparison above already needs a terminator to stop at 128 characters; this check
  // names the byte that has to hold it.
  EXPECT_EQ('\0', api->achName[128]);
  EXPECT_EQ("east wing", std::string(api->achRegionName));
}

TEST(ConvConfList, ConferenceDetailsClipMembersRoomsAndBrief) {
  // One row gives the sizes put into the record and those left after the conversion. The three
  // limits are independent: 1024 members, 192 rooms and 1500 characters of brief.
  struct Case {
    const char* name;
    int members;
    int rooms;
    size_t brief;
    uint32_t expectedMembers;
    uint32_t expectedRooms;
    size_t expectedBrief;
  };
  // The row above the limits has to be clipped, and the row exactly at them must lose nothing,
  // which catches a comparison that is off by one. The last row covers empty lists and an absent
  // brief.
  const Case cases[] = {
      {"over every capacity", 1500, 200, 1600, 1024, 192, 1500},
      {"at every capacity", 1024, 192, 1500, 1024, 192, 1500},
      {"a few", 3, 2, 10, 3, 2, 10},
      {"none", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTConferenceInfo rec;
    for (int i = 0; i < c.members; ++i) {
      auto* m = rec.add_members();
      m->set_name(Numbered("member", i));
      m->set_protocol(mt::emsip);
    }
    for (int i = 0; i < c.rooms; ++i) {
      auto* r = rec.add_rooms();
      r->set_id(static_cast<uint32_t>(i));
      r->set_region_name(Numbered("region", i));
    }
    // With a length of 0 the field is left absent and not set to an empty text. The converter must
    // still write the terminator, as the struct is filled with 0x5C and the brief is then compared
    // as a string.
    if (c.brief > 0) rec.set_brief(Chars(c.brief, 'b'));
    auto api = New<TMTConferenceInfo_Api>(0x5C);
    // The struct has room for 1024 members and 192 rooms in any case, so even the row without
    // entries would show a converter that needs a temporary copy on its stack.
    OnSmallStack([&] { EXPECT_EQ(1, Pb2Api_TMTConferenceInfo(&rec, api.get())); });
    EXPECT_EQ(c.expectedMembers, api->dwMemberNum);
    EXPECT_EQ(c.expectedRooms, api->dwRoomNum);
    EXPECT_EQ(Chars(c.expectedBrief, 'b'), std::string(api->achBrief));
    // Without this condition the row with no members would compute the index -1 and read in front
    // of the array.
    if (c.expectedMembers > 0) {
      const int last = static_cast<int>(c.expectedMembers) - 1;
      EXPECT_EQ(Numbered("member", 0), api->atMembers[0].achName);
      // For 1500 members the last slot is 1023 and has to hold member 1023. Checking both ends
      // shows that the front of the list was taken in its order.
      EXPECT_EQ(Numbered("member", last), api->atMembers[last].achName);
      EXPECT_EQ(2, api->atMembers[last].emProtocol);
    }
    if (c.expectedRooms > 0) {
      const int last = static_cast<int>(c.expectedRooms) - 1;
      EXPECT_EQ(static_cast<uint32_t>(last), api->atRooms[last].dwId);
      EXPECT_EQ(Numbered("region", last), api->atRooms[last].achRegionName);
    }
    // A slot behind the members exists only below the capacity. With 1024 members the index would
    // be one past the array, so the check is skipped; with 3 members slot 3 must still hold the
    // fill.
    if (c.expectedMembers < 1024) {
      EXPECT_EQ(0x5C, static_cast<unsigned char>(api->atMembers[c.expectedMembers].achName[0]));
    }
    if (c.expectedRooms < 192) {
      // The same for the rooms: with 2 rooms slot 2 is untouched, so its number reads as four
      // bytes of 0x5C.
      EXPECT_EQ(0x5C5C5C5Cu, api->atRooms[c.expectedRooms].dwId);
    }
  }
}

TEST(ConvConfList, ConferenceDetailsCarryTheirFields) {
  mt::TMTConferenceInfo rec;
  rec.set_name("all hands");
  rec.set_confid("3330006");
  rec.set_conftype(mt::emRestMeetingType_Sfu);
  rec.set_startime("16:00");
  rec.set_endtime("17:00");
  rec.set_duration(60);
  rec.set_bitrate(8192);
  rec.set_closeconf(mt::emClosedMeeting_Open);
  rec.set_safeconf(mt::emMt_Hide);
  rec.set_password("secret");
  rec.set_encryptedtype(mt::emDES);
  rec.set_encryptedkey("key");
  rec.set_calltimes(2);
  rec.set_callinterval(10);
  rec.set_initmute(true);
  rec.set_initsilence(true);
  rec.set_vidoquality(mt::emRestSpeedPrecedence);
  rec.set_dualmode(mt::emRestDual_assign);
  rec.set_voiceactivitydetection(true);
  rec.set_emcascademode(mt::emRestCascade_Merge);
  rec.set_cascadeupload(true);
  rec.set_cascadereturn(true);
  rec.set_cascadereturnpara(4);
  rec.set_publicconf(true);
  rec.set_maxjoinmt(1000);
  rec.mutable_confinitiator()->set_name("frank");
  rec.mutable_speaker()->set_name("speaker");
  rec.mutable_chairman()->set_name("chair");
  // Two formats stay well below the limit of 16. This test is about the single fields, and the
  // lists of members and rooms are left empty on purpose of the zero counts checked at its end.
  AddVideoFormats(rec.mutable_videoformatlist(), 2);
  rec.set_onereforming(1);
  rec.set_autoend(true);
  rec.set_preoccpuyresouce(true);
  rec.set_encrypted_auth(true);
  rec.set_fecmode(mt::emMtFec_Open);
  rec.set_doubleflow(true);
  rec.set_mutefilter(true);
  rec.set_meetingid("mid-6");
  rec.set_anonymous_mt(9);
  rec.set_enable_audience(true);
  rec.set_video_meeting(true);
  rec.set_state(mt::emRestMeetingState_Pending);
  auto api = New<TMTConferenceInfo_Api>(0xEE);
  OnSmallStack([&] { EXPECT_EQ(1, Pb2Api_TMTConferenceInfo(&rec, api.get())); });
  EXPECT_EQ("all hands", std::string(api->achName));
  EXPECT_EQ("3330006", std::string(api->achConfID));
  EXPECT_EQ(2, api->emConfType);
  EXPECT_EQ("16:00", std::string(api->achStartTime));
  EXPECT_EQ("17:00", std::string(api->achEndTime));
  // No brief was set, so the text has to be emptied by the converter; the fill would otherwise
  // leave 0xEE in its first byte.
  EXPECT_EQ('\0', api->achBrief[0]);
  EXPECT_EQ(60u, api->dwDuration);
  EXPECT_EQ(8192u, api->dwBitrate);
  EXPECT_EQ(1, api->emCloseConf);
  EXPECT_EQ(2, api->emSafeConf);
  EXPECT_EQ("secret", std::string(api->achPassword));
  EXPECT_EQ(1, api->emEncryptedtype);
  EXPECT_EQ("key", std::string(api->achEncryptedkey));
  EXPECT_EQ(2u, api->dwCallTimes);
  EXPECT_EQ(10u, api->dwCallInterval);
  EXPECT_EQ(1, api->bInitmute);
  EXPECT_EQ(1, api->bInitSilence);
  EXPECT_EQ(1, api->emVidoQuality);
  EXPECT_EQ(2, api->emDualmode);
  EXPECT_EQ(1, api->bVoiceActivityDetection);
  EXPECT_EQ(1, api->emCascadeMode);
  EXPECT_EQ(1, api->bCascadeUpload);
  EXPECT_EQ(1, api->bCascadeReturn);
  EXPECT_EQ(4u, api->dwCascadeReturnPara);
  EXPECT_EQ(1, api->bPublicConf);
  EXPECT_EQ(1000u, api->dwMaxJoinMt);
  EXPECT_EQ("frank", std::string(api->tConfInitiator.achName));
  EXPECT_EQ("speaker", std::string(api->tSpeaker.achName));
  EXPECT_EQ("chair", std::string(api->tChairman.achName));
  ASSERT_EQ(2u, api->dwVFormatNum);
  EXPECT_EQ(1001u, api->atVideoFormatList[1].dwRate);
  // Slot 2 is the first behind the two formats given. Its rate still reads as the fill, so the
  // converter neither clears nor fills the rest of the array.
  EXPECT_EQ(0xEEEEEEEEu, api->atVideoFormatList[2].dwRate);
  EXPECT_EQ(1u, api->dwOneReforming);
  EXPECT_EQ(1, api->bAutoEnd);
  EXPECT_EQ(1, api->bPreoccpuyResouce);
  EXPECT_EQ(1, api->bEncryptedAuth);
  EXPECT_EQ(1, api->emFecMode);
  EXPECT_EQ(1, api->bDoubleFlow);
  EXPECT_EQ(1, api->bMuteFilter);
  EXPECT_EQ("mid-6", std::string(api->achMeetingID));
  EXPECT_EQ(9u, api->dwAnonymousMt);
  EXPECT_EQ(1, api->bEnableAudience);
  EXPECT_EQ(1, api->bVideoMeeting);
  // The pending state has to arrive as the number 6, written out here so that a renumbered
  // enumeration is noticed.
  EXPECT_EQ(6, api->emState);
  // Both counts were 0xEEEEEEEE before the call. A converter that wrote them only for lists with
  // entries would leave a reader with a huge number of members.
  EXPECT_EQ(0u, api->dwMemberNum);
  EXPECT_EQ(0u, api->dwRoomNum);
}

// ---- oversized records

// Every field of a record filled, lists far beyond any array here (1100
// entries at the top, 200 in the sub-records, down to the second level) and
// texts far beyond any width, so that a converter that wrote past its struct
// shows in the guard bytes behind it (and under AddressSanitizer).
const convtest::Oversize kOversize = {
    .outer = 1100, .outerLevels = 1, .inner = 200, .deepest = 2, .text = Chars(5000, 'a')};

// Both types are deduced from the converter's pointer, so a call names just the converter and a
// label for the failure trace. The record is filled anew for each converter, and the call is given
// 64 guard bytes of 0xC3 and a stack of 256 KB.
template <typename Rec, typename Api>
void ExpectStaysInside(int (*convert)(const Rec*, Api*), const char* name) {
  SCOPED_TRACE(name);
  Rec rec;
  convtest::FillOversized(&rec, kOversize);
  convtest::ExpectConvertsInside(convert, rec, {.bytes = 64, .fill = 0xC3, .stack = 256 * 1024});
}

// The same eleven converters as in the link test at the top. Elements and sub-records are run on
// their own as well as through the pages and details, so a write past a nested struct, which could
// stay hidden inside the larger one, also shows.
TEST(ConvConfList, OversizedRecordsStayInsideTheirStructs) {
  ExpectStaysInside(&Pb2Api_TMTConfInitiator, "initiator");
  ExpectStaysInside(&Pb2Api_TMTConferenceElement, "booked element");
  ExpectStaysInside(&Pb2Api_TMTInstantConfElement, "running element");
  ExpectStaysInside(&Pb2Api_TMTMeetingsElement, "meetings element");
  ExpectStaysInside(&Pb2Api_TMTBookConferenceList, "booked page");
  ExpectStaysInside(&Pb2Api_TMTInstantConferenceList, "running page");
  ExpectStaysInside(&Pb2Api_TMTMeetingsList, "meetings page");
  ExpectStaysInside(&Pb2Api_TMTBookConferenceInfo, "booked details");
  ExpectStaysInside(&Pb2Api_TMTInstantConferenceInfo, "running details");
  ExpectStaysInside(&Pb2Api_TMTMeetingRoom, "room");
  ExpectStaysInside(&Pb2Api_TMTConferenceInfo, "conference details");
}

TEST(ConvConfList, OversizedPageKeepsItsCountWithinTheEntries) {
  mt::TMTBookConferenceList rec;
  convtest::FillOversized(&rec, kOversize);
  // Filling the record sets its fields, so the count has to be replaced afterwards. As a signed
  // number 0xFFFFFFF0 is -16, which a signed comparison with 4 would let through; the expected
  // result is 4, the entries converted out of the oversized list.
  rec.set_count(0xFFFFFFF0u);
  auto api = New<TMTBookConferenceList_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTBookConferenceList(&rec, api.get()));
  EXPECT_EQ(4u, api->dwCount);
  EXPECT_EQ('\0', api->atBookConfList[3].achName[128]);
  // The name of 5000 characters is cut to 128 in the last slot too, so the width is kept inside
  // the page and not just for an element converted by itself.
  EXPECT_EQ(128u, std::strlen(api->atBookConfList[3].achName));
}

}  // namespace conv_conflist_test
