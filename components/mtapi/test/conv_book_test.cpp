// The converters of the call records and the local address book, of the user
// domains and public groups the web platform pages, and of the recording
// server (login, folders, programmes, live and reserved rooms): texts cut at
// their width, lists clipped to their arrays with their counts beside them,
// record count fields never above the entries present, and the lists at
// their full sizes converted on the heap.

#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "conv_test_support.h"
#include "mtapi/mtapi_structs.h"
#include "structcommon.pb.h"
#include "structcontacts.pb.h"
#include "structrest.pb.h"

namespace conv_book_test {

// These sizes fix the binary layout of the C structs at compile time, so an added, widened or
// reordered member that changes a size stops the build here before any test runs. Change a number
// only together with the struct and with everything else that relies on its layout.
static_assert(sizeof(TMTRecordErrInfo_Api) == 4);
static_assert(sizeof(TMTCallRecord_Api) == 552);
// A list's size is its capacity times its element plus four bytes for the count: 32 * 552 + 4 =
// 17668. The address book lists follow the same sum with 32 slots, 32 * 80 + 4 = 2564 for groups
// and 32 * 564 + 4 = 18052 for rosters.
static_assert(sizeof(TMTCallRecordList_Api) == 17668);
static_assert(sizeof(TMTRecordSearch_Api) == 556);
static_assert(sizeof(TAddrBookGroupInfo_Api) == 80);
static_assert(sizeof(TAddrBookGroupList_Api) == 2564);
static_assert(sizeof(TAddrBookRosterInfo_Api) == 564);
static_assert(sizeof(TAddrBookRosterList_Api) == 18052);
// 2574 is not a multiple of four, so this struct holds no member that needs four-byte alignment.
// That fits the test further down, which finds two of its texts by adding up the widths of those
// before them with no padding between.
static_assert(sizeof(MTPublicGroupUserInfo_Api) == 2574);
static_assert(sizeof(TVrsFolderInfo_Api) == 140);
// The recording server lists have different capacities: 50 * 140 + 4 = 7004 for folders, 10 * 936
// + 4 = 9364 for programmes, 20 * 808 + 4 = 16164 for details, and 50 slots again for the two room
// lists.
static_assert(sizeof(TVrsFoldersInfo_Api) == 7004);
static_assert(sizeof(TVrsGetPrgsReq_Api) == 160);
static_assert(sizeof(TVrsPrgBaseInfo_Api) == 936);
static_assert(sizeof(TVrsPrgsBaseInfo_Api) == 9364);
static_assert(sizeof(TVrsPrgDetailInfo_Api) == 808);
static_assert(sizeof(TVrsPrgsDetailInfo_Api) == 16164);
static_assert(sizeof(TVrsRoomState_Api) == 844);
static_assert(sizeof(TVrsRoomsState_Api) == 42204);
static_assert(sizeof(TVrsOldRoomCfg_Api) == 412);
static_assert(sizeof(TVrsOldRoomsCfg_Api) == 20604);

// The list counts sit before their arrays in the address book and behind them
// on the recording server.
static_assert(offsetof(TMTCallRecordList_Api, byRecordNum) == 0);
// The array starts at four because its records begin with four-byte alignment, so the bytes
// between a shorter count and the first record are padding.
static_assert(offsetof(TMTCallRecordList_Api, atRecord) == 4);
// With the count behind the array its offset equals the array's size: 50 * 844 = 42200 here, 50 *
// 412 = 20600 for reserved rooms and 50 * 140 = 7000 for folders. A reader that expected the count
// in front would take the first room's opening bytes for it.
static_assert(offsetof(TVrsRoomsState_Api, dwRoomstateNum) == 42200);
static_assert(offsetof(TVrsOldRoomsCfg_Api, dwRoomcfgNum) == 20600);
static_assert(offsetof(TVrsFoldersInfo_Api, dwFolderinfoNum) == 7000);
// A public-group user holds its name before its group's identifier.
static_assert(offsetof(MTPublicGroupUserInfo_Api, achName) == 710);
// 839 is 710 plus the 129 bytes of the name. Both members are character arrays, so exchanging them
// would still compile and leave the total size the same; only these two offsets and the test of
// the converted struct would notice.
static_assert(offsetof(MTPublicGroupUserInfo_Api, achGroupNiid) == 839);

using convtest::Chars;
using convtest::Numbered;

// A struct on the heap with every byte set to fill.
template <typename T>
std::unique_ptr<T> New(unsigned char fill) { return convtest::New<T>(fill); }

// True when every byte of the object is fill.
template <typename T>
bool AllBytes(const T& t, unsigned char fill) {
  // Looking at the object as unsigned char is allowed for any type and takes in padding too. A
  // slot therefore passes only if nothing at all was written to it, not even a zeroed or copied
  // padding byte.
  const auto* p = reinterpret_cast<const unsigned char*>(&t);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (p[i] != fill) return false;
  }
  return true;
}

// ---- every converter these objects call

TEST(ConvBookLink, EveryConverterIsThere) {
  // The name is kept beside the pointer only so that a failed check can say which converter it
  // concerns.
  struct Entry {
    const char* name;
    const void* fn;
  };
  // Each static_cast spells out the full signature, so it picks that overload and fails to compile
  // if the parameter or return types change. Taking the address also makes the linker look for a
  // definition, so a converter that is declared but not defined breaks the build of this test
  // program. A new converter used by these objects needs its own row.
  const Entry entries[] = {
      {"Pb2Api_RecordGetInfoByKeyWord",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTRecordErrInfo*, TMTRecordErrInfo_Api*)>(&Pb2Api_RecordGetInfoByKeyWord))},
      {"Pb2Api_CmItem", reinterpret_cast<const void*>(
                            static_cast<int (*)(const mt::TMTCallRecord*, TMTCallRecord_Api*)>(&Pb2Api_CmItem))},
      {"Api2Pb_TMTCallRecord",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTCallRecord_Api*, mt::TMTCallRecord*)>(&Api2Pb_TMTCallRecord))},
      {"Pb2Api_RecordGetInfoByKeyWord_2",
       reinterpret_cast<const void*>(static_cast<int (*)(const mt::TMTCallRecordList*, TMTCallRecordList_Api*)>(
           &Pb2Api_RecordGetInfoByKeyWord_2))},
      {"Pb2Api_TMTRecordSearch",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTRecordSearch*, TMTRecordSearch_Api*)>(&Pb2Api_TMTRecordSearch))},
      {"Api2Pb_TMTRecordSearch",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTRecordSearch_Api*, mt::TMTRecordSearch*)>(&Api2Pb_TMTRecordSearch))},
      {"Pb2Api_AddrBookModifyGroup",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TAddrBookGroupInfo*, TAddrBookGroupInfo_Api*)>(&Pb2Api_AddrBookModifyGroup))},
      {"Api2Pb_TAddrBookGroupInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TAddrBookGroupInfo_Api*, mt::TAddrBookGroupInfo*)>(&Api2Pb_TAddrBookGroupInfo))},
      {"Pb2Api_AddrBookGetGroupInfoByGroupSn",
       reinterpret_cast<const void*>(static_cast<int (*)(const mt::TAddrBookGroupList*, TAddrBookGroupList_Api*)>(
           &Pb2Api_AddrBookGetGroupInfoByGroupSn))},
      {"Pb2Api_CmItem_2",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TAddrBookRosterInfo*, TAddrBookRosterInfo_Api*)>(&Pb2Api_CmItem_2))},
      {"Api2Pb_TAddrBookRosterInfo",
       reinterpret_cast<const void*>(static_cast<int (*)(const TAddrBookRosterInfo_Api*, mt::TAddrBookRosterInfo*)>(
           &Api2Pb_TAddrBookRosterInfo))},
      {"Pb2Api_AddrBookSearch",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TAddrBookRosterList*, TAddrBookRosterList_Api*)>(&Pb2Api_AddrBookSearch))},
      {"Pb2Api_TMTAddressBooks_2",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTAddressBooks*, TMTAddressBookPage_Api*)>(&Pb2Api_TMTAddressBooks_2))},
      {"Pb2Api_TMTUserDomainInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTUserDomainInfo*, TMTUserDomainInfo_Api*)>(&Pb2Api_TMTUserDomainInfo))},
      {"Pb2Api_TMTUserDomains",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTUserDomains*, TMTUserDomains_Api*)>(&Pb2Api_TMTUserDomains))},
      {"Pb2Api_TMTUserDomainDepartmentInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTUserDomainDepartmentInfo*, TMTUserDomainDepartmentInfo_Api*)>(
               &Pb2Api_TMTUserDomainDepartmentInfo))},
      {"Pb2Api_TMTUserDomainDepartments",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTUserDomainDepartments*, TMTUserDomainDepartments_Api*)>(
               &Pb2Api_TMTUserDomainDepartments))},
      {"Pb2Api_TMTPublicGroupInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTPublicGroupInfo*, TMTPublicGroupInfo_Api*)>(&Pb2Api_TMTPublicGroupInfo))},
      {"Pb2Api_TMTPublicGroups",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTPublicGroups*, TMTPublicGroups_Api*)>(&Pb2Api_TMTPublicGroups))},
      {"Pb2Api_TMTPublicGroupUserInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TMTPublicGroupUserInfo*, MTPublicGroupUserInfo_Api*)>(
               &Pb2Api_TMTPublicGroupUserInfo))},
      {"Pb2Api_TMTPublicGroupUsers",
       reinterpret_cast<const void*>(static_cast<int (*)(const mt::TMTPublicGroupUsers*, TMTPublicGroupUsers_Api*)>(
           &Pb2Api_TMTPublicGroupUsers))},
      {"Api2Pb_TVrsLoginInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TVrsLoginInfo_Api*, mt::TVrsLoginInfo*)>(&Api2Pb_TVrsLoginInfo))},
      {"Pb2Api_TVrsFolderInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsFolderInfo*, TVrsFolderInfo_Api*)>(&Pb2Api_TVrsFolderInfo))},
      {"Pb2Api_TVrsFoldersInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsFoldersInfo*, TVrsFoldersInfo_Api*)>(&Pb2Api_TVrsFoldersInfo))},
      {"Pb2Api_VrsGetPrgsInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsGetPrgsReq*, TVrsGetPrgsReq_Api*)>(&Pb2Api_VrsGetPrgsInfo))},
      {"Api2Pb_TVrsGetPrgsReq",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TVrsGetPrgsReq_Api*, mt::TVrsGetPrgsReq*)>(&Api2Pb_TVrsGetPrgsReq))},
      {"Api2Pb_TVrsSearchFilesReq",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TVrsSearchFilesReq_Api*, mt::TVrsSearchFilesReq*)>(&Api2Pb_TVrsSearchFilesReq))},
      {"Pb2Api_TVrsPrgBaseInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsPrgBaseInfo*, TVrsPrgBaseInfo_Api*)>(&Pb2Api_TVrsPrgBaseInfo))},
      {"Pb2Api_TVrsPrgsBaseInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsPrgsBaseInfo*, TVrsPrgsBaseInfo_Api*)>(&Pb2Api_TVrsPrgsBaseInfo))},
      {"Pb2Api_TVrsPrgDetailInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsPrgDetailInfo*, TVrsPrgDetailInfo_Api*)>(&Pb2Api_TVrsPrgDetailInfo))},
      {"Pb2Api_TVrsPrgsDetailInfo",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsPrgsDetailInfo*, TVrsPrgsDetailInfo_Api*)>(&Pb2Api_TVrsPrgsDetailInfo))},
      {"Pb2Api_TVrsRoomState",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsRoomState*, TVrsRoomState_Api*)>(&Pb2Api_TVrsRoomState))},
      {"Pb2Api_TVrsRoomsState",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsRoomsState*, TVrsRoomsState_Api*)>(&Pb2Api_TVrsRoomsState))},
      {"Pb2Api_TVrsOldRoomCfg",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsOldRoomCfg*, TVrsOldRoomCfg_Api*)>(&Pb2Api_TVrsOldRoomCfg))},
      {"Pb2Api_TVrsOldRoomsCfg",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const mt::TVrsOldRoomsCfg*, TVrsOldRoomsCfg_Api*)>(&Pb2Api_TVrsOldRoomsCfg))},
  };
  // By the time this loop runs the compiler and the linker have done most of the work; the
  // comparison uses the addresses so that the table is really read.
  for (const Entry& e : entries) EXPECT_NE(nullptr, e.fn) << e.name;
}

// Either pointer may be null, in both directions. The converter then returns 0 and leaves the
// other object as it was, where a completed conversion returns 1.
TEST(ConvBookLink, NullPointersConvertNothing) {
  mt::TMTCallRecordList list;
  // The list holds one record, so a converter that overlooked the null target or wrote before
  // checking would have something to convert.
  list.add_record()->set_sn(1);
  auto api = New<TMTCallRecordList_Api>(0x5A);
  EXPECT_EQ(0, Pb2Api_RecordGetInfoByKeyWord_2(nullptr, api.get()));
  EXPECT_EQ(0, Pb2Api_RecordGetInfoByKeyWord_2(&list, nullptr));
  // A check on the count alone would miss a struct that was cleared before the null source was
  // noticed. Comparing every byte with the fill rules out that write as well.
  EXPECT_TRUE(AllBytes(*api, 0x5A));

  auto login = New<TVrsLoginInfo_Api>(0);
  EXPECT_EQ(0, Api2Pb_TVrsLoginInfo(login.get(), nullptr));
  mt::TVrsLoginInfo rec;
  EXPECT_EQ(0, Api2Pb_TVrsLoginInfo(nullptr, &rec));
  // Fields with presence are serialised once set, even when they hold zero or an empty text. A
  // size of zero therefore shows that no field was set, which comparing values with their defaults
  // could not show.
  EXPECT_EQ(0u, rec.ByteSizeLong());
}

// ---- call records

mt::TMTCallRecord CallRecord(int i) {
  // Most values depend on i, so a record that lands in the wrong slot or is copied twice is
  // noticed. For i = 7 the serial is 1007, the rate 2055 and the text of memoname "memo7".
  mt::TMTCallRecord r;
  r.set_sn(1000 + i);
  r.set_callrecordtype(mt::emMissed);
  r.set_calltype(mt::emPhone);
  r.set_confmode(mt::emMCCConf);
  r.set_describe(Numbered("desc", i));
  r.set_h323id(Numbered("h323-", i));
  r.set_addrtype(mt::emAddrE164);
  r.set_e164(Numbered("0512", i));
  r.set_ip(Numbered("10.1.1.", i));
  r.set_phonenumber(Numbered("139", i));
  r.set_memoname(Numbered("memo", i));
  r.set_rate(2048 + i);
  r.set_time(1700000000 + i);
  return r;
}

TEST(ConvBookCallRecord, EveryMemberFromItsField) {
  const mt::TMTCallRecord rec = CallRecord(7);
  // The fill is neither zero nor a value the record holds, so a member the converter skips keeps
  // 0xCD bytes and fails its check. With a zeroed struct a skipped member could pass for a
  // default.
  auto api = New<TMTCallRecord_Api>(0xCD);
  ASSERT_EQ(1, Pb2Api_CmItem(&rec, api.get()));
  EXPECT_EQ(1007u, api->dwSn);
  // The enumerations are compared with plain numbers and not with the schema's names. The struct's
  // users see the numbers, so renumbering the schema must fail here even if both sides still agree
  // by name.
  EXPECT_EQ(2, api->emCallrecordtype);
  EXPECT_EQ(2, api->emCalltype);
  EXPECT_EQ(2, api->emConfmode);
  EXPECT_EQ(1, api->emAddrtype);
  EXPECT_STREQ("desc7", api->achDescribe);
  EXPECT_STREQ("h323-7", api->achH323id);
  EXPECT_STREQ("05127", api->achE164);
  EXPECT_STREQ("10.1.1.7", api->achIp);
  EXPECT_STREQ("1397", api->achPhonenumber);
  EXPECT_STREQ("memo7", api->achMemoname);
  EXPECT_EQ(2055u, api->dwRate);
  EXPECT_EQ(1700000007u, api->dwTime);
}

TEST(ConvBookCallRecord, TextsCutAtTheirWidths) {
  // A pointer to the protobuf setter and the offset of the array in the struct describe one text
  // member, so a single loop can serve all six. The width counts the terminator: 129 bytes hold
  // 128 characters.
  struct Case {
    const char* member;
    std::string* (mt::TMTCallRecord::*text)();
    size_t offset;
    size_t width;
  };
  using R = mt::TMTCallRecord;
  const Case cases[] = {
      {"describe", &R::mutable_describe, offsetof(TMTCallRecord_Api, achDescribe), 129},
      {"h323id", &R::mutable_h323id, offsetof(TMTCallRecord_Api, achH323id), 129},
      {"e164", &R::mutable_e164, offsetof(TMTCallRecord_Api, achE164), 33},
      {"ip", &R::mutable_ip, offsetof(TMTCallRecord_Api, achIp), 65},
      {"phonenumber", &R::mutable_phonenumber, offsetof(TMTCallRecord_Api, achPhonenumber), 33},
      {"memoname", &R::mutable_memoname, offsetof(TMTCallRecord_Api, achMemoname), 129},
  };
  for (const Case& c : cases) {
    // The three lengths are the longest text that fits, one character too many, and far too many.
    // For a width of 33 they are 32, 33 and 73, and each must leave exactly 32 characters in the
    // array.
    for (size_t len : {c.width - 1, c.width, c.width + 40}) {
      SCOPED_TRACE(std::string(c.member) + " " + std::to_string(len));
      mt::TMTCallRecord rec;
      *(rec.*c.text)() = Chars(len, 'q');
      // A non-zero fill means the terminator must come from the converter. In a zeroed struct a
      // copy that forgot it would still look terminated.
      auto api = New<TMTCallRecord_Api>(0xEE);
      ASSERT_EQ(1, Pb2Api_CmItem(&rec, api.get()));
      // The offset is in bytes, so the struct is addressed as characters before it is added. The
      // result points at the array under test whatever its length.
      const char* text = reinterpret_cast<const char*>(api.get()) + c.offset;
      EXPECT_EQ(Chars(c.width - 1, 'q'), std::string(text));
      // The string comparison stops at the first zero byte it meets. This check pins that byte to
      // the array's last place, so a full text may neither lose a character nor run into the next
      // member.
      EXPECT_EQ('\0', text[c.width - 1]);
    }
  }
}

// The way back sets each field even when the struct holds zero or an empty text. The receiver can
// then tell a zero that was sent from a field that was not, so has_sn() is checked along with the
// value.
TEST(ConvBookCallRecord, BackSetsEveryFieldAndLeavesAnUnknownTypeUnset) {
  auto api = New<TMTCallRecord_Api>(0);
  api->dwSn = 0;
  api->emCallrecordtype = mt::emCallOut;
  api->emCalltype = mt::emAudio;
  api->emConfmode = mt::emP2PConf;
  api->emAddrtype = mt::emSipAddr;
  std::strcpy(api->achE164, "1234");
  api->dwRate = 768;
  api->dwTime = 5;
  mt::TMTCallRecord rec;
  ASSERT_EQ(1, Api2Pb_TMTCallRecord(api.get(), &rec));
  EXPECT_TRUE(rec.has_sn());
  EXPECT_EQ(0u, rec.sn());
  EXPECT_EQ(mt::emCallOut, rec.callrecordtype());
  EXPECT_EQ(mt::emAudio, rec.calltype());
  EXPECT_EQ(mt::emP2PConf, rec.confmode());
  EXPECT_EQ(mt::emSipAddr, rec.addrtype());
  EXPECT_EQ("1234", rec.e164());
  // achDescribe was left empty, yet the field is present with an empty text. Skipping empty arrays
  // to shorten the message would break this.
  EXPECT_TRUE(rec.has_describe());
  EXPECT_EQ("", rec.describe());
  EXPECT_TRUE(rec.has_memoname());
  EXPECT_EQ(768u, rec.rate());
  EXPECT_EQ(5u, rec.time());

  // A call type the schema does not know is not sent.
  api->emCalltype = 9;
  mt::TMTCallRecord second;
  // A return of 0 does not mean that nothing was converted. The unknown number 9 leaves calltype
  // out and makes the result 0, while callrecordtype and its value are still in the message. A
  // caller must look at the return value before sending, not at whether the record has content.
  EXPECT_EQ(0, Api2Pb_TMTCallRecord(api.get(), &second));
  EXPECT_FALSE(second.has_calltype());
  EXPECT_EQ(mt::emCallOut, second.callrecordtype());
}

TEST(ConvBookCallRecord, ErrorInfoCarriesRosterErrors) {
  // One enumeration carries the errors of call records and of rosters, so the loop takes the
  // success value and an error of each kind. The number must come through unchanged.
  for (mt::EmMtRecordErr e : {mt::emRecord_Ok, mt::emRecord_Err_Over_MaxLocalRecordNum, mt::emRoster_Err_RosterName}) {
    mt::TMTRecordErrInfo rec;
    rec.set_error(e);
    auto api = New<TMTRecordErrInfo_Api>(0x77);
    ASSERT_EQ(1, Pb2Api_RecordGetInfoByKeyWord(&rec, api.get()));
    EXPECT_EQ(static_cast<int>(e), api->emError);
  }
  mt::TMTRecordErrInfo rec;
  rec.set_error(mt::emRoster_Err_RosterName);
  auto api = New<TMTRecordErrInfo_Api>(0);
  ASSERT_EQ(1, Pb2Api_RecordGetInfoByKeyWord(&rec, api.get()));
  // The loop compares with the schema's own value and would follow a renumbering; the literal 104
  // would not.
  EXPECT_EQ(104, api->emError);
}

// The call-record list of 17,668 bytes: full, empty and longer than its 32 slots.
TEST(ConvBookCallRecord, ListFillsAtMostItsThirtyTwoSlots) {
  struct Case {
    int records;
    int count;
  };
  // The cases sit on both sides of the capacity: 31 and 32 fit, 33 loses its last record, and 300
  // is far beyond it. In eight bits 300 would become 44, still more than the array holds, so the
  // clip has to come before the count is stored.
  const Case cases[] = {{0, 0}, {1, 1}, {31, 31}, {32, 32}, {33, 32}, {300, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    mt::TMTCallRecordList rec;
    for (int i = 0; i < c.records; ++i) *rec.add_record() = CallRecord(i);
    auto api = New<TMTCallRecordList_Api>(0xA5);
    // Records beyond the capacity are dropped without an error: the result is 1 for 33 or 300
    // records just as for 32. A caller cannot learn from it that the list was cut.
    ASSERT_EQ(1, Pb2Api_RecordGetInfoByKeyWord_2(&rec, api.get()));
    EXPECT_EQ(c.count, api->byRecordNum);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(1000 + i), api->atRecord[i].dwSn);
      // One side is a std::string, so this compares the characters and not the address of the
      // array.
      EXPECT_EQ(Numbered("memo", i), api->atRecord[i].achMemoname);
      EXPECT_EQ(static_cast<uint32_t>(1700000000 + i), api->atRecord[i].dwTime);
    }
    // Slots from the count onwards keep the fill, so the converter does not clear the tail. A
    // reader must stop at byRecordNum, since what lies behind it is whatever the caller's memory
    // held.
    for (int i = c.count; i < 32; ++i) EXPECT_TRUE(AllBytes(api->atRecord[i], 0xA5)) << i;
  }
}

// A protobuf getter for an unset sub-message gives its default instance and not null. The nested
// converter therefore runs as usual and writes zeros and empty texts over the 0x3C fill, in
// contrast to unused list slots, which it leaves alone.
TEST(ConvBookCallRecord, SearchReadsAnAbsentRecordAsDefaults) {
  mt::TMTRecordSearch rec;
  rec.set_type(mt::emDescribe);
  auto api = New<TMTRecordSearch_Api>(0x3C);
  ASSERT_EQ(1, Pb2Api_TMTRecordSearch(&rec, api.get()));
  EXPECT_EQ(2, api->emType);
  const TMTCallRecord_Api& r = api->tRecord;
  EXPECT_EQ(0u, r.dwSn);
  EXPECT_EQ(0, r.emCallrecordtype);
  EXPECT_EQ(0, r.emCalltype);
  EXPECT_EQ(0, r.emConfmode);
  EXPECT_EQ(0, r.emAddrtype);
  EXPECT_EQ(0u, r.dwRate);
  EXPECT_EQ(0u, r.dwTime);
  // Each array must at least begin with a terminator. The bytes after it are not checked, so only
  // the text is promised, not a cleared array.
  for (const char* text : {r.achDescribe, r.achH323id, r.achE164, r.achIp, r.achPhonenumber, r.achMemoname}) {
    EXPECT_STREQ("", text);
  }
}

// The nested record is created even though most of its members are zero, and the sub-message
// follows the same rule as a record sent alone: sn is present although it is 0.
TEST(ConvBookCallRecord, SearchBackCreatesItsRecord) {
  auto api = New<TMTRecordSearch_Api>(0);
  api->emType = mt::emCallType;
  api->tRecord.emCalltype = mt::emAudio;
  std::strcpy(api->tRecord.achDescribe, "board room");
  mt::TMTRecordSearch rec;
  ASSERT_EQ(1, Api2Pb_TMTRecordSearch(api.get(), &rec));
  EXPECT_EQ(mt::emCallType, rec.type());
  // The check is fatal because the ones after it read through record(), which would give defaults
  // for an absent sub-message and blur the cause of a failure.
  ASSERT_TRUE(rec.has_record());
  EXPECT_EQ(mt::emAudio, rec.record().calltype());
  EXPECT_EQ("board room", rec.record().describe());
  EXPECT_TRUE(rec.record().has_sn());

  // 3 is no known search type. As with an unknown call type, the field stays unset and the result
  // is 0, but the conversion goes on: the record is still created, so the outcome does not depend
  // on where the bad value stands.
  api->emType = 3;
  mt::TMTRecordSearch second;
  EXPECT_EQ(0, Api2Pb_TMTRecordSearch(api.get(), &second));
  EXPECT_FALSE(second.has_type());
  EXPECT_TRUE(second.has_record());
}

// ---- the local address book

mt::TAddrBookRosterInfo Roster(int i) {
  // The group and the serial are offset differently, 10 + i and 500 + i, so mixing them up shows:
  // the roster for i = 3 has group 13 and serial 503. The rate is the same for each roster.
  mt::TAddrBookRosterInfo r;
  r.set_parentgroupsn(10 + i);
  r.set_sn(500 + i);
  r.set_name(Numbered("roster", i));
  r.set_h323id(Numbered("h", i));
  r.set_e164(Numbered("8800", i));
  r.set_ip(Numbered("172.16.0.", i));
  r.set_rate(1024);
  r.set_describe(Numbered("d", i));
  r.set_tele(Numbered("021", i));
  r.set_ipv6(Numbered("fe80::", i));
  return r;
}

TEST(ConvBookAddrBook, RosterMembersAndTheirWidths) {
  // The record is not const because the second half of the test replaces some of its texts and
  // converts it again.
  mt::TAddrBookRosterInfo rec = Roster(3);
  auto api = New<TAddrBookRosterInfo_Api>(0x11);
  ASSERT_EQ(1, Pb2Api_CmItem_2(&rec, api.get()));
  EXPECT_EQ(13u, api->dwParentgroupsn);
  EXPECT_EQ(503u, api->dwSn);
  EXPECT_STREQ("roster3", api->achName);
  EXPECT_STREQ("h3", api->achH323id);
  EXPECT_STREQ("88003", api->achE164);
  EXPECT_STREQ("172.16.0.3", api->achIp);
  EXPECT_EQ(1024u, api->dwRate);
  EXPECT_STREQ("d3", api->achDescribe);
  EXPECT_STREQ("0213", api->achTele);
  EXPECT_STREQ("fe80::3", api->achIpv6);

  // The roster's address is 33 bytes wide, its IPv6 address 65.
  rec.set_ip(Chars(64, 'i'));
  // 90 characters are cut to 64 and the 64 of the plain address to 32. The two address members
  // have different widths here, and the roster's address is also narrower than the 65 bytes of the
  // call record's, so one width cannot be used for both structs.
  rec.set_ipv6(Chars(90, 'v'));
  rec.set_tele(Chars(33, 't'));
  // The same struct is filled a second time without being cleared, so the converter has to
  // overwrite and terminate the texts of the first run.
  ASSERT_EQ(1, Pb2Api_CmItem_2(&rec, api.get()));
  EXPECT_EQ(Chars(32, 'i'), std::string(api->achIp));
  EXPECT_EQ(Chars(64, 'v'), std::string(api->achIpv6));
  EXPECT_EQ(Chars(32, 't'), std::string(api->achTele));
}

TEST(ConvBookAddrBook, RosterAndGroupBackSetEveryField) {
  auto roster = New<TAddrBookRosterInfo_Api>(0);
  roster->dwParentgroupsn = 4;
  roster->dwSn = 9;
  std::strcpy(roster->achName, "front desk");
  mt::TAddrBookRosterInfo rec;
  ASSERT_EQ(1, Api2Pb_TAddrBookRosterInfo(roster.get(), &rec));
  EXPECT_EQ(4u, rec.parentgroupsn());
  EXPECT_EQ(9u, rec.sn());
  EXPECT_EQ("front desk", rec.name());
  // Neither the IPv6 address nor the rate was filled in; both must still be present in the
  // message, with the zeroed struct's empty text and 0 as their values.
  EXPECT_TRUE(rec.has_ipv6());
  EXPECT_TRUE(rec.has_rate());
  EXPECT_EQ(0u, rec.rate());

  auto group = New<TAddrBookGroupInfo_Api>(0);
  group->dwGroupsn = 2;
  // The last byte is left out so that the zero New put there ends the text. This gives the longest
  // name the array can hold, 64 characters, and the way back must keep all of it.
  std::memset(group->achGroupname, 'g', sizeof(group->achGroupname) - 1);
  group->dwParentgroupsn = 1;
  group->dwGrouplevel = 3;
  mt::TAddrBookGroupInfo grec;
  ASSERT_EQ(1, Api2Pb_TAddrBookGroupInfo(group.get(), &grec));
  EXPECT_EQ(2u, grec.groupsn());
  EXPECT_EQ(Chars(64, 'g'), grec.groupname());
  EXPECT_EQ(1u, grec.parentgroupsn());
  EXPECT_EQ(3u, grec.grouplevel());

  auto back = New<TAddrBookGroupInfo_Api>(0xFF);
  // The message just produced is used again with a longer name: 70 characters come back as 64,
  // while the three numbers must survive the trip in both directions.
  grec.set_groupname(Chars(70, 'n'));
  ASSERT_EQ(1, Pb2Api_AddrBookModifyGroup(&grec, back.get()));
  EXPECT_EQ(2u, back->dwGroupsn);
  EXPECT_EQ(Chars(64, 'n'), std::string(back->achGroupname));
  EXPECT_EQ(1u, back->dwParentgroupsn);
  EXPECT_EQ(3u, back->dwGrouplevel);
}

TEST(ConvBookAddrBook, SearchKeepsTheFirstThirtyTwoRosters) {
  struct Case {
    int rosters;
    int count;
  };
  // 256 is the telling case, since it becomes 0 in eight bits. A converter that narrowed the
  // number before clipping it would report an empty list, where the right order gives 32.
  const Case cases[] = {{0, 0}, {5, 5}, {32, 32}, {40, 32}, {256, 32}, {300, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rosters);
    mt::TAddrBookRosterList rec;
    for (int i = 0; i < c.rosters; ++i) *rec.add_array() = Roster(i);
    auto api = New<TAddrBookRosterList_Api>(0x6B);
    ASSERT_EQ(1, Pb2Api_AddrBookSearch(&rec, api.get()));
    EXPECT_EQ(c.count, api->byArrayNum);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(500 + i), api->atArray[i].dwSn);
      EXPECT_EQ(Numbered("roster", i), api->atArray[i].achName);
    }
    // As with the call records, the slots behind the count belong to the caller and stay as they
    // were.
    for (int i = c.count; i < 32; ++i) EXPECT_TRUE(AllBytes(api->atArray[i], 0x6B)) << i;
  }
}

TEST(ConvBookAddrBook, GroupListKeepsTheFirstThirtyTwoGroups) {
  struct Case {
    int groups;
    int count;
  };
  // 260 narrows to 4 in eight bits, so clipping after narrowing would keep four groups where 32
  // are expected.
  const Case cases[] = {{0, 0}, {2, 2}, {32, 32}, {33, 32}, {260, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    mt::TAddrBookGroupList rec;
    for (int i = 0; i < c.groups; ++i) {
      auto* g = rec.add_array();
      g->set_groupsn(i + 1);
      g->set_groupname(Numbered("group", i));
      // Levels run 0, 1, 2 and start again, so neighbouring groups differ and a level taken from
      // the wrong entry is noticed.
      g->set_grouplevel(i % 3);
    }
    auto api = New<TAddrBookGroupList_Api>(0x42);
    ASSERT_EQ(1, Pb2Api_AddrBookGetGroupInfoByGroupSn(&rec, api.get()));
    EXPECT_EQ(c.count, api->byArrayNum);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(i + 1), api->atArray[i].dwGroupsn);
      EXPECT_EQ(Numbered("group", i), api->atArray[i].achGroupname);
      // The parent was not set in the record, so its default 0 must be written over the 0x42 fill.
      // Within a used slot an absent field gives a zero and not old memory.
      EXPECT_EQ(0u, api->atArray[i].dwParentgroupsn);
      EXPECT_EQ(static_cast<uint32_t>(i % 3), api->atArray[i].dwGrouplevel);
    }
    for (int i = c.count; i < 32; ++i) EXPECT_TRUE(AllBytes(api->atArray[i], 0x42)) << i;
  }
}

// ---- user domains and public groups

TEST(ConvBookDomain, AddressBookPageKeepsTheServersTotalAndTwentyEntries) {
  // total is the number the server reports for the whole search, entries is what this page carries
  // and count is what the struct should keep. The converter must not derive one from the other.
  struct Case {
    uint32_t total;
    int entries;
    uint32_t count;
  };
  // {57, 25, 20} keeps the total of 57 while only 20 of the 25 entries fit. {2, 9, 9} shows that a
  // total below the number of entries does not limit the page; the domain lists, which do obey
  // their count field, behave otherwise.
  const Case cases[] = {{57, 25, 20}, {3, 3, 3}, {0, 0, 0}, {1000, 20, 20}, {2, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    mt::TMTAddressBooks rec;
    rec.set_addressnum(c.total);
    for (int i = 0; i < c.entries; ++i) {
      auto* a = rec.add_address();
      a->set_account(Numbered("acct", i));
      // Twenty digits are cut to sixteen, so the entries test the width of the nested text along
      // with the length of the list.
      a->set_e164(Chars(20, '5'));
    }
    auto api = New<TMTAddressBookPage_Api>(0x99);
    ASSERT_EQ(1, Pb2Api_TMTAddressBooks_2(&rec, api.get()));
    EXPECT_EQ(c.total, api->dwAddressNum);
    EXPECT_EQ(c.count, api->dwAddressCount);
    for (uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(Numbered("acct", static_cast<int>(i)), api->atAddress[i].achAccount);
      EXPECT_EQ(Chars(16, '5'), std::string(api->atAddress[i].achE164));
    }
    for (uint32_t i = c.count; i < 20; ++i) EXPECT_TRUE(AllBytes(api->atAddress[i], 0x99)) << i;
  }
}

// The domain and department lists take their number from the record's count,
// never above 16 nor the entries the record holds.
TEST(ConvBookDomain, UserDomainsTakeTheCountBoundedByEntries) {
  struct Case {
    uint32_t count;
    int entries;
    uint32_t stored;
  };
  // The stored number is the least of the count, the entries and 16: {10, 4} gives 4, {5, 20}
  // gives 5 and {30, 30} gives 16. A count of 0 stores nothing even with five entries present.
  // 4000000000 would be negative as a signed 32-bit number, so the comparison has to be made
  // unsigned.
  const Case cases[] = {{3, 3, 3}, {30, 30, 16}, {0, 5, 0}, {10, 4, 4}, {5, 20, 5}, {4000000000u, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.entries));
    mt::TMTUserDomains rec;
    rec.set_count(c.count);
    for (int i = 0; i < c.entries; ++i) {
      auto* d = rec.add_user_domain_info();
      d->set_niid(Numbered("niid", i));
      d->set_name(Numbered("domain", i));
      // 200 characters must be cut to 128, while the 64 of the parent identifier fit exactly and
      // must not lose their last one.
      d->set_group_name(Chars(200, 'g'));
      d->set_parent_id(Chars(64, 'p'));
      d->set_version(i);
    }
    auto api = New<TMTUserDomains_Api>(0x24);
    ASSERT_EQ(1, Pb2Api_TMTUserDomains(&rec, api.get()));
    // dwCount reports what was stored and not what the record claimed. With {10, 4} a reader that
    // trusted 10 would walk into six slots that were not written.
    EXPECT_EQ(c.stored, api->dwCount);
    for (uint32_t i = 0; i < c.stored; ++i) {
      const TMTUserDomainInfo_Api& d = api->atUserDomainInfo[i];
      EXPECT_EQ(Numbered("niid", static_cast<int>(i)), d.achNiid);
      EXPECT_EQ(Numbered("domain", static_cast<int>(i)), d.achName);
      EXPECT_EQ(Chars(128, 'g'), std::string(d.achGroupName));
      EXPECT_EQ(Chars(64, 'p'), std::string(d.achParentId));
      EXPECT_EQ(i, d.dwVersion);
    }
    for (uint32_t i = c.stored; i < 16; ++i) EXPECT_TRUE(AllBytes(api->atUserDomainInfo[i], 0x24)) << i;
  }
}

TEST(ConvBookDomain, DepartmentsTakeTheCountBoundedByEntries) {
  struct Case {
    uint32_t count;
    int entries;
    uint32_t stored;
  };
  // The same bound applies to departments. {9, 1} guards the side where the claim exceeds the
  // content: reading entry 1 of a list with one entry would be out of range.
  const Case cases[] = {{3, 3, 3}, {30, 30, 16}, {0, 5, 0}, {9, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.entries));
    mt::TMTUserDomainDepartments rec;
    rec.set_count(c.count);
    for (int i = 0; i < c.entries; ++i) {
      auto* d = rec.add_user_domain_dept_info();
      d->set_niid(Numbered("n", i));
      d->set_department_id(100 + i);
      d->set_department_name(Numbered("dept", i));
      d->set_parent_id(i);
      // The flag alternates from one entry to the next, so one that is stuck or shifted by one
      // place fails.
      d->set_leaf(i % 2 == 0);
    }
    auto api = New<TMTUserDomainDepartments_Api>(0x81);
    ASSERT_EQ(1, Pb2Api_TMTUserDomainDepartments(&rec, api.get()));
    EXPECT_EQ(c.stored, api->dwCount);
    for (uint32_t i = 0; i < c.stored; ++i) {
      const TMTUserDomainDepartmentInfo_Api& d = api->atUserDomainDeptInfo[i];
      EXPECT_EQ(Numbered("n", static_cast<int>(i)), d.achNiid);
      // The department's own number is offset by 100 and its parent's is not, so exchanging the
      // two would be seen in each slot.
      EXPECT_EQ(100 + i, d.dwDepartmentId);
      EXPECT_EQ(Numbered("dept", static_cast<int>(i)), d.achDepartmentName);
      EXPECT_EQ(i, d.dwParentId);
      EXPECT_EQ(i % 2 == 0 ? 1 : 0, d.bLeaf);
    }
    for (uint32_t i = c.stored; i < 16; ++i) EXPECT_TRUE(AllBytes(api->atUserDomainDeptInfo[i], 0x81)) << i;
  }
}

// One department is converted without a list around it. The flag must be exactly 1 and not just
// non-zero, and the fields that were not set must replace the 0xF0 fill with an empty text and 0.
TEST(ConvBookDomain, LeafDepartmentGivesOne) {
  mt::TMTUserDomainDepartmentInfo rec;
  rec.set_leaf(true);
  rec.set_department_name(Chars(129, 'd'));
  auto api = New<TMTUserDomainDepartmentInfo_Api>(0xF0);
  ASSERT_EQ(1, Pb2Api_TMTUserDomainDepartmentInfo(&rec, api.get()));
  EXPECT_EQ(1, api->bLeaf);
  EXPECT_EQ(Chars(128, 'd'), std::string(api->achDepartmentName));
  EXPECT_STREQ("", api->achNiid);
  EXPECT_EQ(0u, api->dwDepartmentId);
}

TEST(ConvBookDomain, PublicGroupsKeepSixteen) {
  struct Case {
    int groups;
    uint32_t count;
  };
  // The test sets no separate count here; the number stored is that of the entries, clipped to 16.
  // 17 drops only the last group and 100 drops 84.
  const Case cases[] = {{0, 0}, {16, 16}, {17, 16}, {100, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    mt::TMTPublicGroups rec;
    for (int i = 0; i < c.groups; ++i) {
      auto* g = rec.add_group_info();
      g->set_niid(Numbered("g", i));
      g->set_name(Numbered("public", i));
      // 65 characters are one more than the array can hold with its terminator, so 64 remain.
      g->set_parent_niid(Chars(65, 'r'));
    }
    auto api = New<TMTPublicGroups_Api>(0x13);
    ASSERT_EQ(1, Pb2Api_TMTPublicGroups(&rec, api.get()));
    EXPECT_EQ(c.count, api->dwGroupInfoNum);
    for (uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(Numbered("g", static_cast<int>(i)), api->atGroupInfo[i].achNiid);
      EXPECT_EQ(Numbered("public", static_cast<int>(i)), api->atGroupInfo[i].achName);
      EXPECT_EQ(Chars(64, 'r'), std::string(api->atGroupInfo[i].achParentNiid));
    }
    for (uint32_t i = c.count; i < 16; ++i) EXPECT_TRUE(AllBytes(api->atGroupInfo[i], 0x13)) << i;
  }
}

TEST(ConvBookDomain, PublicGroupUserHoldsItsNameBeforeItsGroup) {
  mt::TMTPublicGroupUserInfo rec;
  rec.set_niid("u-1");
  // Three of the texts are too long on purpose: 300 characters are cut to 256, 600 to 512 and 257
  // to 256. A text that overran its array would spoil the member behind it, and the short values
  // there would no longer match.
  rec.set_jid(Chars(300, 'j'));
  rec.set_account("alice");
  rec.set_email("alice@example.org");
  rec.set_e164("1001");
  rec.set_mobile("13900000000");
  rec.set_group_niid("grp-7");
  rec.set_name("Alice");
  rec.set_extnum("8001");
  rec.set_seat("B2");
  rec.set_brief(Chars(600, 'b'));
  rec.set_portrait40("p40");
  rec.set_portrait64("p64");
  rec.set_portrait128(Chars(257, 'z'));
  auto api = New<MTPublicGroupUserInfo_Api>(0x2F);
  ASSERT_EQ(1, Pb2Api_TMTPublicGroupUserInfo(&rec, api.get()));
  EXPECT_STREQ("u-1", api->achNiid);
  EXPECT_EQ(Chars(256, 'j'), std::string(api->achJid));
  EXPECT_STREQ("alice", api->achAccount);
  EXPECT_STREQ("alice@example.org", api->achEmail);
  EXPECT_STREQ("1001", api->achE164);
  EXPECT_STREQ("13900000000", api->achMobile);
  EXPECT_STREQ("Alice", api->achName);
  EXPECT_STREQ("grp-7", api->achGroupNiid);
  EXPECT_STREQ("8001", api->achExtnum);
  EXPECT_STREQ("B2", api->achSeat);
  EXPECT_EQ(Chars(512, 'b'), std::string(api->achBrief));
  EXPECT_STREQ("p40", api->achPortrait40);
  EXPECT_STREQ("p64", api->achPortrait64);
  EXPECT_EQ(Chars(256, 'z'), std::string(api->achPortrait128));
  // The seventh text is the name, the eighth the group's identifier.
  const char* base = reinterpret_cast<const char*>(api.get());
  // The sum is 710, the offset asserted at the top, and it adds the widths of the six texts before
  // the name. Reading from the base finds the name by position, so the check holds even if the
  // struct's members are renamed and the converter follows them.
  EXPECT_STREQ("Alice", base + 65 + 257 + 129 + 129 + 65 + 65);
  // One more width of 129, the name's own, leads to the group's identifier at 839.
  EXPECT_STREQ("grp-7", base + 65 + 257 + 129 + 129 + 65 + 65 + 129);
}

TEST(ConvBookDomain, PublicGroupUsersKeepSixteen) {
  struct Case {
    int users;
    uint32_t count;
  };
  const Case cases[] = {{1, 1}, {16, 16}, {20, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users);
    mt::TMTPublicGroupUsers rec;
    // Only the account is set, so the other texts of each user are absent. The empty name checked
    // below must therefore be written by the converter over the fill.
    for (int i = 0; i < c.users; ++i) rec.add_user_info()->set_account(Numbered("user", i));
    auto api = New<TMTPublicGroupUsers_Api>(0x58);
    ASSERT_EQ(1, Pb2Api_TMTPublicGroupUsers(&rec, api.get()));
    EXPECT_EQ(c.count, api->dwUserInfoNum);
    for (uint32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(Numbered("user", static_cast<int>(i)), api->atUserInfo[i].achAccount);
      EXPECT_STREQ("", api->atUserInfo[i].achName);
    }
    for (uint32_t i = c.count; i < 16; ++i) EXPECT_TRUE(AllBytes(api->atUserInfo[i], 0x58)) << i;
  }
}

// ---- the recording server

TEST(ConvBookVod, LoginLeavesThePortUnset) {
  // The struct is zeroed so that members the test does not fill hold known values on the way to
  // the message.
  auto api = New<TVrsLoginInfo_Api>(0);
  api->dwIp = 0x0A000001;
  std::strcpy(api->achUsername, "admin");
  // As with the group name, the last byte stays zero to end the text, which makes a password of
  // the full 64 characters.
  std::memset(api->achPassword, 'p', sizeof(api->achPassword) - 1);
  mt::TVrsLoginInfo rec;
  ASSERT_EQ(1, Api2Pb_TVrsLoginInfo(api.get(), &rec));
  EXPECT_EQ(0x0A000001u, rec.ip());
  EXPECT_EQ("admin", rec.username());
  EXPECT_EQ(Chars(64, 'p'), rec.password());
  // A port of 0 would not do here: the field must be absent, so the receiver sees that none was
  // given and reads its default. This is an exception to the rule that the way back sets each
  // field.
  EXPECT_FALSE(rec.has_port());
}

TEST(ConvBookVod, ProgrammeRequestBothWays) {
  mt::TVrsGetPrgsReq rec;
  rec.set_folderid(3);
  rec.set_prgs1page(12);
  rec.set_pageid(2);
  // 140 characters are cut to 128 on the way into the struct. The second half of the test starts
  // from that struct, so the message it produces can hold only the 128 that were kept.
  rec.set_includename(Chars(140, 'k'));
  rec.set_prgtypemask(0xF);
  rec.set_starttime(100);
  rec.set_endtime(200);
  // The order index is read into the struct but left out on the way back, so the two directions
  // are not mirror images. Sending a received request on loses it.
  rec.set_orderindex(4);
  auto api = New<TVrsGetPrgsReq_Api>(0xBB);
  ASSERT_EQ(1, Pb2Api_VrsGetPrgsInfo(&rec, api.get()));
  EXPECT_EQ(3u, api->dwFolderid);
  EXPECT_EQ(12u, api->dwPrgs1page);
  EXPECT_EQ(2u, api->dwPageid);
  EXPECT_EQ(Chars(128, 'k'), std::string(api->achIncludename));
  EXPECT_EQ(15u, api->dwPrgtypemask);
  EXPECT_EQ(100u, api->dwStarttime);
  EXPECT_EQ(200u, api->dwEndtime);
  EXPECT_EQ(4u, api->dwOrderindex);

  // The order index is never sent.
  mt::TVrsGetPrgsReq back;
  // The struct filled above is the input, so apart from the order index and the cut text the new
  // message must equal the first one.
  ASSERT_EQ(1, Api2Pb_TVrsGetPrgsReq(api.get(), &back));
  EXPECT_FALSE(back.has_orderindex());
  EXPECT_EQ(3u, back.folderid());
  EXPECT_EQ(12u, back.prgs1page());
  EXPECT_EQ(2u, back.pageid());
  EXPECT_EQ(Chars(128, 'k'), back.includename());
  EXPECT_EQ(15u, back.prgtypemask());
  EXPECT_EQ(100u, back.starttime());
  EXPECT_EQ(200u, back.endtime());
}

TEST(ConvBookVod, FileSearchSendsItsFourFields) {
  auto api = New<TVrsSearchFilesReq_Api>(0);
  api->dwFolderid = 8;
  // Zero is a value like any other for this request; has_prgs1page() below makes sure it is sent
  // and not dropped as a default.
  api->dwPrgs1page = 0;
  api->dwPageid = 1;
  std::strcpy(api->achIncludename, "weekly");
  mt::TVrsSearchFilesReq rec;
  ASSERT_EQ(1, Api2Pb_TVrsSearchFilesReq(api.get(), &rec));
  EXPECT_EQ(8u, rec.folderid());
  EXPECT_TRUE(rec.has_prgs1page());
  EXPECT_EQ(0u, rec.prgs1page());
  EXPECT_EQ(1u, rec.pageid());
  EXPECT_EQ("weekly", rec.includename());
}

TEST(ConvBookVod, ProgrammeTextsKeepWholeCharacters) {
  // The programme texts are cut by bytes but only between UTF-8 characters. A cut in the middle of
  // one would leave a broken sequence at the end of the text.
  const std::string han = "\xE4\xB8\xAD";  // three bytes
  // 66 characters of three bytes and two letters make 200 bytes. Of these, 42 characters with 126
  // bytes fit into the limit of 128; the 43rd would end at byte 129, so two bytes stay unused.
  std::string alias200;
  for (int i = 0; i < 66; ++i) alias200 += han;
  alias200 += "ab";
  std::string alias42;
  for (int i = 0; i < 42; ++i) alias42 += han;
  struct Case {
    const char* what;
    std::string alias;
    std::string expected;
  };
  // The second case puts a two-byte character across the limit: 127 + 2 = 129, so it is dropped
  // whole and 127 letters remain. The third shows that a text of exactly 128 bytes is not
  // shortened.
  const Case cases[] = {
      {"200 bytes of three-byte characters", alias200, alias42},
      {"127 ASCII and a two-byte character", Chars(127, 'a') + "\xC3\xA9", Chars(127, 'a')},
      {"128 ASCII", Chars(128, 'a'), Chars(128, 'a')},
      {"absent", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mt::TVrsPrgBaseInfo rec;
    // The last case leaves the field unset instead of setting it to an empty text, and the array
    // must still come out empty over the 0x7E fill.
    if (!c.alias.empty()) rec.set_prgalias(c.alias);
    auto api = New<TVrsPrgBaseInfo_Api>(0x7E);
    ASSERT_EQ(1, Pb2Api_TVrsPrgBaseInfo(&rec, api.get()));
    EXPECT_EQ(c.expected, std::string(api->achPrgalias));
  }

  std::string desc;
  for (int i = 0; i < 200; ++i) desc += han;  // 600 bytes
  mt::TVrsPrgBaseInfo rec;
  rec.set_prgdesc(desc);
  rec.set_streamjsonpath(Chars(300, 's'));
  rec.set_prgwatermark_open(1);
  rec.set_prggid(77);
  auto api = New<TVrsPrgBaseInfo_Api>(0x7E);
  ASSERT_EQ(1, Pb2Api_TVrsPrgBaseInfo(&rec, api.get()));
  // 510 bytes are 170 characters of three bytes each. One more would end at 513, so the
  // description too is cut between characters.
  EXPECT_EQ(desc.substr(0, 510), std::string(api->achPrgdesc));
  EXPECT_EQ(Chars(256, 's'), std::string(api->achStreamjsonpath));
  EXPECT_EQ(1u, api->dwPrgwatermarkOpen);
  EXPECT_EQ(77u, api->dwPrggid);
}

TEST(ConvBookVod, ListsClipToTheirArrays) {
  struct Case {
    int entries;
    uint32_t folders, programmes, details;
  };
  // One number of entries feeds three lists with 50, 10 and 20 slots. 12 overflows only the
  // programmes, 21 also the details and 51 all three, so a capacity borrowed from another list
  // shows up in at least one case.
  const Case cases[] = {{0, 0, 0, 0}, {10, 10, 10, 10}, {12, 12, 10, 12}, {21, 21, 10, 20}, {51, 50, 10, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    mt::TVrsFoldersInfo folders;
    mt::TVrsPrgsBaseInfo programmes;
    mt::TVrsPrgsDetailInfo details;
    for (int i = 0; i < c.entries; ++i) {
      auto* f = folders.add_folderinfo();
      f->set_folderid(i);
      f->set_foldername(Numbered("folder", i));
      f->set_prgcount(2 * i);
      auto* p = programmes.add_prgbase();
      // The three kinds start their identifiers at 0, 300 and 400, and the folder's programme
      // count is twice its index, so values taken from the wrong member or the wrong list do not
      // match.
      p->set_prggid(300 + i);
      p->set_prgalias(Numbered("show", i));
      auto* d = details.add_prgdetail();
      d->set_prgid(400 + i);
      d->set_prgname(Numbered("file", i));
      // 260 characters become 256 in each detail. With more than 20 entries the text cut and the
      // list clip are tested together.
      d->set_path(Chars(260, 'a'));
    }
    auto fapi = New<TVrsFoldersInfo_Api>(0xC3);
    auto papi = New<TVrsPrgsBaseInfo_Api>(0xC3);
    auto dapi = New<TVrsPrgsDetailInfo_Api>(0xC3);
    ASSERT_EQ(1, Pb2Api_TVrsFoldersInfo(&folders, fapi.get()));
    ASSERT_EQ(1, Pb2Api_TVrsPrgsBaseInfo(&programmes, papi.get()));
    ASSERT_EQ(1, Pb2Api_TVrsPrgsDetailInfo(&details, dapi.get()));
    EXPECT_EQ(c.folders, fapi->dwFolderinfoNum);
    EXPECT_EQ(c.programmes, papi->dwPrgbaseNum);
    EXPECT_EQ(c.details, dapi->dwPrgdetailNum);
    for (uint32_t i = 0; i < c.folders; ++i) {
      EXPECT_EQ(i, fapi->atFolderinfo[i].dwFolderid);
      EXPECT_EQ(Numbered("folder", static_cast<int>(i)), fapi->atFolderinfo[i].achFoldername);
      EXPECT_EQ(2 * i, fapi->atFolderinfo[i].dwPrgcount);
    }
    // Each list keeps its unused slots as they were, and each has its own bound here: 50 folders,
    // 10 programmes and 20 details. These loops must change with the arrays.
    for (uint32_t i = c.folders; i < 50; ++i) EXPECT_TRUE(AllBytes(fapi->atFolderinfo[i], 0xC3)) << i;
    for (uint32_t i = 0; i < c.programmes; ++i) {
      EXPECT_EQ(300 + i, papi->atPrgbase[i].dwPrggid);
      EXPECT_EQ(Numbered("show", static_cast<int>(i)), papi->atPrgbase[i].achPrgalias);
    }
    for (uint32_t i = c.programmes; i < 10; ++i) EXPECT_TRUE(AllBytes(papi->atPrgbase[i], 0xC3)) << i;
    for (uint32_t i = 0; i < c.details; ++i) {
      EXPECT_EQ(400 + i, dapi->atPrgdetail[i].dwPrgid);
      EXPECT_EQ(Numbered("file", static_cast<int>(i)), dapi->atPrgdetail[i].achPrgname);
      EXPECT_EQ(Chars(256, 'a'), std::string(dapi->atPrgdetail[i].achPath));
    }
    for (uint32_t i = c.details; i < 20; ++i) EXPECT_TRUE(AllBytes(dapi->atPrgdetail[i], 0xC3)) << i;
  }
}

TEST(ConvBookVod, ProgrammeDetailMembers) {
  mt::TVrsPrgDetailInfo rec;
  rec.set_ip(0x7F000001);
  rec.set_prgduration(3600);
  rec.set_prgindex(2);
  rec.set_prggid(9);
  rec.set_prgname("town hall");
  // 1 << 30 is a large size that still fits a signed int, so the expression itself does not
  // overflow. The struct must return it in full.
  rec.set_prgsize(1 << 30);
  // The type is cut from 129 to 128 characters and the tab from 257 to 256, while the path is not
  // set at all and must come out empty over the 0x01 fill.
  rec.set_prgtype(Chars(129, 't'));
  rec.set_prginfoindex(5);
  rec.set_prgtab(Chars(257, 'b'));
  rec.set_prgid(44);
  auto api = New<TVrsPrgDetailInfo_Api>(0x01);
  ASSERT_EQ(1, Pb2Api_TVrsPrgDetailInfo(&rec, api.get()));
  EXPECT_EQ(0x7F000001u, api->dwIp);
  EXPECT_EQ(3600u, api->dwPrgduration);
  EXPECT_EQ(2u, api->dwPrgindex);
  EXPECT_EQ(9u, api->dwPrggid);
  EXPECT_STREQ("town hall", api->achPrgname);
  EXPECT_EQ(1u << 30, api->dwPrgsize);
  EXPECT_EQ(Chars(128, 't'), std::string(api->achPrgtype));
  EXPECT_STREQ("", api->achPath);
  EXPECT_EQ(5u, api->dwPrginfoindex);
  EXPECT_EQ(Chars(256, 'b'), std::string(api->achPrgtab));
  EXPECT_EQ(44u, api->dwPrgid);
}

mt::TVrsRoomState Room(int i) {
  // Each member gets its own base or pattern: 700 + i for the programme, 800 + i for the room, 60
  // * i for the live time. The stream path of 300 characters and the number of 40 are too long for
  // their arrays in each room.
  mt::TVrsRoomState r;
  r.set_elapse(i);
  r.set_lcastpoint(Numbered("cast", i));
  r.set_prgid(700 + i);
  r.set_roomid(800 + i);
  r.set_roomname(Numbered("room", i));
  r.set_usrgrpid(3);
  r.set_livetime(60 * i);
  r.set_livestreampath(Chars(300, 'l'));
  r.set_roomidstr(Numbered("r-", i));
  r.set_shorturl(Numbered("u/", i));
  r.set_e164(Chars(40, '6'));
  r.set_createtime(1600000000 + i);
  r.set_prgwatermark_open(i % 2);
  r.set_liveroompwd(1234);
  return r;
}

// The live rooms of 42,204 bytes: full, empty and longer than the 50 slots.
TEST(ConvBookVod, LiveRoomsFillAtMostFiftySlots) {
  struct Case {
    int rooms;
    uint32_t count;
  };
  // 51 loses only its last room and 120 loses 70; in both cases the count says 50 and the first 50
  // rooms are kept in order.
  const Case cases[] = {{0, 0}, {1, 1}, {49, 49}, {50, 50}, {51, 50}, {120, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    mt::TVrsRoomsState rec;
    for (int i = 0; i < c.rooms; ++i) *rec.add_roomstate() = Room(i);
    auto api = New<TVrsRoomsState_Api>(0xD7);
    ASSERT_EQ(1, Pb2Api_TVrsRoomsState(&rec, api.get()));
    EXPECT_EQ(c.count, api->dwRoomstateNum);
    for (uint32_t i = 0; i < c.count; ++i) {
      const TVrsRoomState_Api& r = api->atRoomstate[i];
      // The helper takes an int while the struct's numbers are unsigned. Keeping both forms of the
      // index avoids comparisons between signed and unsigned values.
      const int n = static_cast<int>(i);
      EXPECT_EQ(i, r.dwElapse);
      EXPECT_EQ(Numbered("cast", n), r.achLcastpoint);
      EXPECT_EQ(700 + i, r.dwPrgid);
      EXPECT_EQ(800 + i, r.dwRoomid);
      EXPECT_EQ(Numbered("room", n), r.achRoomname);
      EXPECT_EQ(3u, r.dwUsrgrpid);
      EXPECT_EQ(60 * i, r.dwLivetime);
      EXPECT_EQ(Chars(256, 'l'), std::string(r.achLivestreampath));
      EXPECT_EQ(Numbered("r-", n), r.achRoomidstr);
      EXPECT_EQ(Numbered("u/", n), r.achShorturl);
      EXPECT_EQ(Chars(32, '6'), std::string(r.achE164));
      EXPECT_EQ(1600000000 + i, r.dwCreatetime);
      EXPECT_EQ(i % 2, r.dwPrgwatermarkOpen);
      EXPECT_EQ(1234u, r.dwLiveroompwd);
    }
    // For an empty list this covers all 50 slots, so a converter that cleared the struct first
    // would fail here.
    for (uint32_t i = c.count; i < 50; ++i) EXPECT_TRUE(AllBytes(api->atRoomstate[i], 0xD7)) << i;
  }
}

TEST(ConvBookVod, ReservedRoomsFillAtMostFiftySlots) {
  struct Case {
    int rooms;
    uint32_t count;
  };
  // 75 rooms are offered for 50 slots, so the last 25 are dropped without an error.
  const Case cases[] = {{0, 0}, {7, 7}, {50, 50}, {75, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    mt::TVrsOldRoomsCfg rec;
    for (int i = 0; i < c.rooms; ++i) {
      auto* r = rec.add_roomcfg();
      r->set_ip(i);
      // One character more than fits, so each reserved room also tests that its path ends inside
      // the 129 bytes.
      r->set_path(Chars(129, 'h'));
      r->set_prgalias(Numbered("alias", i));
      r->set_prgid(10 * i);
      r->set_prgname(Numbered("name", i));
      r->set_restime(86400);
      // Room, programme and address numbers are 900 + i, 10 * i and i. They coincide for no index
      // in a way that would hide a room and a programme being exchanged.
      r->set_roomid(900 + i);
      r->set_usrgrpid(6);
    }
    auto api = New<TVrsOldRoomsCfg_Api>(0x4D);
    ASSERT_EQ(1, Pb2Api_TVrsOldRoomsCfg(&rec, api.get()));
    EXPECT_EQ(c.count, api->dwRoomcfgNum);
    for (uint32_t i = 0; i < c.count; ++i) {
      const TVrsOldRoomCfg_Api& r = api->atRoomcfg[i];
      EXPECT_EQ(i, r.dwIp);
      EXPECT_EQ(Chars(128, 'h'), std::string(r.achPath));
      EXPECT_EQ(Numbered("alias", static_cast<int>(i)), r.achPrgalias);
      EXPECT_EQ(10 * i, r.dwPrgid);
      EXPECT_EQ(Numbered("name", static_cast<int>(i)), r.achPrgname);
      EXPECT_EQ(86400u, r.dwRestime);
      EXPECT_EQ(900 + i, r.dwRoomid);
      EXPECT_EQ(6u, r.dwUsrgrpid);
    }
    for (uint32_t i = c.count; i < 50; ++i) EXPECT_TRUE(AllBytes(api->atRoomcfg[i], 0x4D)) << i;
  }
}

// ---- oversized records from the network

// A text longer than any array, with two- and three-byte characters.
std::string MixedText() {
  // One round adds seven bytes: two letters, a two-byte and a three-byte character. 86 rounds make
  // 602 bytes, longer than the widest text tested above, which keeps 512.
  std::string text;
  while (text.size() < 600) text += "ab\xC3\xA9\xE4\xB8\xAD";
  return text;
}

// Every field of a record filled: texts longer than any array, the largest
// numbers, the last enumeration value, and lists of 300 entries, more than
// any array and than an 8-bit count holds (three in the sub-records).
const convtest::Oversize kOversize = {.outer = 300, .outerLevels = 1, .inner = 3, .text = MixedText()};

// This wrapper fixes the settings, so the tests below fill their records with the same amounts. It
// takes the base class of the generated messages and so serves each record type.
void FillOversized(google::protobuf::Message* msg) { convtest::FillOversized(msg, kOversize); }

// Converts an oversized record into a struct followed by guard bytes: the
// converter succeeds and leaves the guard alone.
template <typename R, typename T>
void ConvertsWithinItsStruct(int (*convert)(const R*, T*)) {
  // The record and struct types are deduced from the converter passed in, so a pair that does not
  // belong together cannot be tested by mistake.
  R rec;
  FillOversized(&rec);
  // Guard bytes catch what the other tests cannot see: a write past the end of the whole struct,
  // as by a list that runs over its last slot. 256 bytes follow the struct here.
  convtest::ExpectConvertsInside(convert, rec, {.bytes = 256, .fill = 0x6D});
}

TEST(ConvBookOversized, RecordsConvertWithinTheirStructs) {
  // Lambdas without a capture turn into plain function pointers, which lets converters with
  // different types share one table.
  struct Case {
    const char* name;
    void (*run)();
  };
  // The rows are the lists, the pages and the record search, where an unbounded loop would do the
  // most harm. A name passed here must match a single converter, since the types are deduced from
  // its address.
  const Case cases[] = {
      {"call-record list", [] { ConvertsWithinItsStruct(&Pb2Api_RecordGetInfoByKeyWord_2); }},
      {"record search", [] { ConvertsWithinItsStruct(&Pb2Api_TMTRecordSearch); }},
      {"group list", [] { ConvertsWithinItsStruct(&Pb2Api_AddrBookGetGroupInfoByGroupSn); }},
      {"roster list", [] { ConvertsWithinItsStruct(&Pb2Api_AddrBookSearch); }},
      {"address-book page", [] { ConvertsWithinItsStruct(&Pb2Api_TMTAddressBooks_2); }},
      {"user domains", [] { ConvertsWithinItsStruct(&Pb2Api_TMTUserDomains); }},
      {"departments", [] { ConvertsWithinItsStruct(&Pb2Api_TMTUserDomainDepartments); }},
      {"public groups", [] { ConvertsWithinItsStruct(&Pb2Api_TMTPublicGroups); }},
      {"public-group users", [] { ConvertsWithinItsStruct(&Pb2Api_TMTPublicGroupUsers); }},
      {"folders", [] { ConvertsWithinItsStruct(&Pb2Api_TVrsFoldersInfo); }},
      {"programmes", [] { ConvertsWithinItsStruct(&Pb2Api_TVrsPrgsBaseInfo); }},
      {"programme details", [] { ConvertsWithinItsStruct(&Pb2Api_TVrsPrgsDetailInfo); }},
      {"live rooms", [] { ConvertsWithinItsStruct(&Pb2Api_TVrsRoomsState); }},
      {"reserved rooms", [] { ConvertsWithinItsStruct(&Pb2Api_TVrsOldRoomsCfg); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

// The counts of oversized records: each at its array's capacity.
TEST(ConvBookOversized, CountsStopAtTheirArrays) {
  mt::TMTCallRecordList calls;
  FillOversized(&calls);
  auto callApi = New<TMTCallRecordList_Api>(0);
  ASSERT_EQ(1, Pb2Api_RecordGetInfoByKeyWord_2(&calls, callApi.get()));
  // 300 records were offered. The expected 32 tells a proper clip from a bare narrowing to eight
  // bits, which would give 44.
  EXPECT_EQ(32, callApi->byRecordNum);

  mt::TMTUserDomains domains;
  FillOversized(&domains);
  auto domainApi = New<TMTUserDomains_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTUserDomains(&domains, domainApi.get()));
  // The record's own count is as large as its type allows and 300 entries are present, so the
  // array's 16 slots are the bound that decides.
  EXPECT_EQ(16u, domainApi->dwCount);
  // The last slot is checked to show that it was filled. 64 = 9 * 7 + 1, so the cut falls right
  // after a letter of the repeated seven bytes, and the full 64 are kept even where cuts respect
  // whole characters.
  EXPECT_EQ(64u, std::strlen(domainApi->atUserDomainInfo[15].achNiid));

  mt::TMTAddressBooks page;
  FillOversized(&page);
  auto pageApi = New<TMTAddressBookPage_Api>(0);
  ASSERT_EQ(1, Pb2Api_TMTAddressBooks_2(&page, pageApi.get()));
  // The server's total is passed on without a clip, up to the largest unsigned value. It must not
  // be used as a bound for reading the page; dwAddressCount, 20 here, is the one to use.
  EXPECT_EQ(0xFFFFFFFFu, pageApi->dwAddressNum);
  EXPECT_EQ(20u, pageApi->dwAddressCount);

  mt::TVrsRoomsState rooms;
  FillOversized(&rooms);
  auto roomApi = New<TVrsRoomsState_Api>(0);
  ASSERT_EQ(1, Pb2Api_TVrsRoomsState(&rooms, roomApi.get()));
  // The count is stored behind the array, so a loop that went one room too far would also write
  // over this number.
  EXPECT_EQ(50u, roomApi->dwRoomstateNum);
}

}  // namespace conv_book_test
