// The conference object's queries of its cached state, through the entry
// functions of session 1: the page copies (conference lists, online
// terminals, terminal statuses), the window copies of the applicant lists,
// the seeing map, the RTC streams, the call-state predicates and the
// records; and every entry function of the object linked, a failure before
// the operation leaving the caller's memory as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtvc_objref.h"
#include "vc_fixture.h"

namespace vc_conf_query_test {

// Writes known values into session 1's conference object, then reads them back through the ZrtMt_
// functions and compares the return code, the count and the caller's buffer. Cache and Read are
// the way in to the object, each holding its lock just for the callback; the entry functions are
// called after that lock is released. Buffers are often filled with 0xAB first, so memory a call
// left alone can be told from memory it wrote. The last two tests differ: one compares function
// addresses with the package's table, the other stops the package midway, after which session 1
// answers 1.
constexpr uint32_t kNullArray = 10200003;
// Returned when the start index is at or past the length of a list that has entries, such as start
// 5 of 5; the count then stays as the caller passed it. An empty list gives 0 instead, as the end
// of MemberPageCopies shows with start 2.
constexpr uint32_t kStartBeyond = 10200005;

// Holds no state of its own. Both helpers look the object up anew by session id 1 and interface id
// on each call, so no reference is kept between the steps of a test.
class VcConfQueryTest : public vctest::VcApiTest {
 protected:
  // Session 1's conference object, its cache written under its lock as
  // the handlers write it.
  template <class F>
  void Cache(F&& write) {
    // Declared before the lock guard, so it is destroyed after it: the mutex, which belongs to the
    // object, is unlocked while the reference is still held. Swapping the two would end the
    // reference first.
    MtVcObjRef<IMtConf> conf(1, IID_IMtConf);
    // ASSERT_TRUE returns from Cache only, before the lock is taken or the callback runs. The
    // calling test records the failure and goes on with its next statement.
    ASSERT_TRUE(conf);
    // std::mutex is not recursive, so the callback must not lock ObjectLock() again on the same
    // thread. The callbacks here just touch members, and calls to entry functions stay outside
    // them.
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    write(*conf.get());
  }
  // Plain auto as the return type drops references, so the caller gets a copy of what the callback
  // returned, still good once the lock is released. A pointer or iterator into the object would
  // not be covered by that.
  template <class F>
  auto Read(F&& read) {
    MtVcObjRef<IMtConf> conf(1, IID_IMtConf);
    // EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT_ expands to a return without a value and
    // so does not compile in a function that returns one.
    EXPECT_TRUE(conf);
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    return read(*conf.get());
  }
};

// Builds a zeroed record whose dwAudssrc encodes its label as mcu * 100 + ter, so (1,9) gives 109
// and (0,7) gives 7. One number then identifies a copied entry, and it stays unique as long as the
// terminal numbers are below 100.
TMTEntityInfo_Api Entity(uint32_t mcu, uint32_t ter) {
  TMTEntityInfo_Api e;
  std::memset(&e, 0, sizeof e);
  e.dwMcuId = mcu;
  e.dwTerId = ter;
  e.dwAudssrc = mcu * 100 + ter;
  return e;
}

// The volume repeats the terminal number, so (1,5) carries 5 and a check can tell that the status
// part came along with its label. The cast keeps the low eight bits, enough for the terminals 2 to
// 9 used here.
TMtEntityStatus_Api Status(uint32_t mcu, uint32_t ter) {
  TMtEntityStatus_Api s;
  std::memset(&s, 0, sizeof s);
  s.tMtId = {mcu, ter};
  s.tStatus.bBmute = 1;
  s.tStatus.byEncVol = uint8_t(ter);
  return s;
}

// Five members, given out of order: the map orders them (0,7) (1,2) (1,5) (1,9) (2,1).
const TMtId_Api kMembers[] = {{1, 5}, {1, 2}, {2, 1}, {1, 9}, {0, 7}};

// The same five labels go into the terminal map and the status map, so one expected order serves
// both page getters. The steps share buf and count, and count is set again before a call whenever
// its incoming value matters.
TEST_F(VcConfQueryTest, MemberPageCopies) {
  Cache([](IMtConf& c) {
    for (const TMtId_Api& id : kMembers) {
      c.m_mapOnLineTer[id] = Entity(id.dwMcuId, id.dwTerId);
      c.m_mapTerStatus[id] = Status(id.dwMcuId, id.dwTerId);
    }
  });
  uint32_t n = 0;
  ASSERT_EQ(ZrtMt_GetConfMtMemberNum(&n, 1), 0u);
  EXPECT_EQ(n, 5u);
  ASSERT_EQ(ZrtMt_GetConfMtMemberStatusNum(&n, 1), 0u);
  EXPECT_EQ(n, 5u);

  // Just as many places as the map has entries, so a full copy fits exactly and an index below 5
  // covers the whole buffer.
  TMTEntityInfo_Api buf[5];
  // With each byte at 0xAB, a dwAudssrc that was not written reads 0xABABABAB, a value that none
  // of the five entities has.
  const auto sentinel = [&] { std::memset(buf, 0xAB, sizeof buf); };
  // Takes the index of the first entry the call should have left alone and checks from there to
  // the end. Passing 0 demands that nothing was copied at all.
  const auto untouched = [&](size_t from) {
    for (size_t i = from; i < 5; ++i) EXPECT_EQ(buf[i].dwAudssrc, 0xABABABABu) << i;
  };
  // The count goes both ways: in, the number of entries wanted; out, the number copied, or the
  // total if zero went in. For the row {3, 5} the ordered values are 7, 102, 105, 109, 201; index
  // 3 is 109 and two entries remain, so 5 is cut to 2.
  const struct {
    uint32_t start, count;
    uint32_t result, countOut;
    std::vector<uint32_t> copied;  // dwAudssrc of buf[0], buf[1], ...
  } cases[] = {
      {0, 0, 0, 5, {}},             // a zero count asks for the total, nothing copied
      {0, 2, 0, 2, {7, 102}},       // the first two in (mcu, terminal) order
      {3, 5, 0, 2, {109, 201}},     // from the fourth, the two there are
      {4, 1, 0, 1, {201}},
      {5, 2, kStartBeyond, 2, {}},  // start 5 of 5
      {9, 0, 0, 5, {}},             // a zero count answers the total before the start is looked at
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + ", count " + std::to_string(c.count));
    // Refilled for each row, since the rows copy different numbers of entries and leftovers of a
    // longer copy would look like writes by a shorter one.
    sentinel();
    // The call overwrites the count, so it gets a local copy and the table row stays as it is.
    uint32_t count = c.count;
    EXPECT_EQ(ZrtMt_GetConfMtMember(c.start, buf, &count, 1), c.result);
    EXPECT_EQ(count, c.countOut);
    for (size_t i = 0; i < c.copied.size(); ++i) EXPECT_EQ(buf[i].dwAudssrc, c.copied[i]) << i;
    // For the rows with nothing copied this starts at 0, so both the failing start and the zero
    // count are held to leaving the whole buffer alone.
    untouched(c.copied.size());
  }
  uint32_t count = 2;
  // Start and count are valid for the five entries, which leaves the null array as the reason for
  // the error.
  EXPECT_EQ(ZrtMt_GetConfMtMember(0, nullptr, &count, 1), kNullArray);
  EXPECT_EQ(count, 2u);

  TMtEntityStatus_Api st[5];
  std::memset(st, 0xAB, sizeof st);
  count = 2;
  // Start 1 skips (0,7), so the two records are (1,2) and (1,5), in the same order as the member
  // pages.
  ASSERT_EQ(ZrtMt_GetConfMtMemberStatus(1, st, &count, 1), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(st[0].tMtId.dwMcuId, 1u);
  EXPECT_EQ(st[0].tMtId.dwTerId, 2u);
  EXPECT_EQ(st[1].tMtId.dwTerId, 5u);
  EXPECT_EQ(st[1].tStatus.byEncVol, 5u);
  // The third place still holds the fill, so the copy stopped at the two records asked for.
  EXPECT_EQ(st[2].tMtId.dwMcuId, 0xABABABABu);
  count = 0;
  EXPECT_EQ(ZrtMt_GetConfMtMemberStatus(0, st, &count, 1), 0u);
  EXPECT_EQ(count, 5u);
  count = 1;
  // The count must not be zero here: zero would answer the total before the start is looked at, as
  // the start 9 row above shows, and the call would return 0.
  EXPECT_EQ(ZrtMt_GetConfMtMemberStatus(5, st, &count, 1), kStartBeyond);
  EXPECT_EQ(ZrtMt_GetConfMtMemberStatus(0, nullptr, &count, 1), kNullArray);

  // One member by its label; an unknown label gives a zero record.
  TMTEntityInfo_Api one;
  // (1,9) is among the five members and (3,3) is not. Both lookups below answer 0 for either
  // label, so the return code does not tell a caller whether the terminal was found.
  const TMtId_Api known{1, 9}, unknown{3, 3};
  std::memset(&one, 0xAB, sizeof one);
  ASSERT_EQ(ZrtMt_GetEntityInfo(&one, &known, 1), 0u);
  EXPECT_EQ(one.dwAudssrc, 109u);
  // Asked after the known label, so the record holds 109 when the call is made. Finding it all
  // zero shows that the call cleared it rather than skipping the write.
  ASSERT_EQ(ZrtMt_GetEntityInfo(&one, &unknown, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(one));
  TMtEntityStatus_Api s;
  std::memset(&s, 0xAB, sizeof s);
  // Here the unknown label comes first, on a record full of 0xAB, because this getter leaves the
  // record alone where ZrtMt_GetEntityInfo zeroes it. A caller that reuses a record keeps the
  // values of the earlier terminal.
  ASSERT_EQ(ZrtMt_GetMtStatusByMtID(&s, &unknown, 1), 0u);
  EXPECT_EQ(s.tMtId.dwMcuId, 0xABABABABu) << "an unknown label leaves the record as it was";
  ASSERT_EQ(ZrtMt_GetMtStatusByMtID(&s, &known, 1), 0u);
  EXPECT_EQ(s.tMtId.dwTerId, 9u);
  EXPECT_EQ(s.tStatus.bBmute, 1);

  // An empty map: the count 0 and no error.
  Cache([](IMtConf& c) { c.m_mapOnLineTer.clear(); });
  // Only the terminal map was cleared. Start 2 lies past the end of an empty map, yet the result
  // is 0 and the count changes from 3 to 0, so emptiness is decided before the start is compared
  // with the length.
  count = 3;
  EXPECT_EQ(ZrtMt_GetConfMtMember(2, buf, &count, 1), 0u);
  EXPECT_EQ(count, 0u);
}

// strcpy does not check the size, so the name must fit achConfE164 with its terminator. The names
// passed in are two characters long.
TMtConfNameInfo_Api Named(const char* e164) {
  TMtConfNameInfo_Api c;
  std::memset(&c, 0, sizeof c);
  std::strcpy(c.achConfE164, e164);
  return c;
}

// These lists are vectors, so their pages follow the order of insertion, unlike the map-backed
// terminal pages, which come out sorted by label.
TEST_F(VcConfQueryTest, ConferenceListPageCopies) {
  Cache([](IMtConf& c) {
    for (const char* e : {"c0", "c1", "c2", "c3"}) c.m_vecHoldConfList.push_back(Named(e));
    c.m_vecTempConfList.push_back(Named("t0"));
  });
  uint32_t n = 9;
  // Type 0 counts the four entries of m_vecHoldConfList and type 2 the single one of
  // m_vecTempConfList; types 1 and 3 have nothing in this test. Neighbouring rows expect different
  // counts, and n begins at 9, so a call that returned 0 without writing n would fail its row.
  const struct {
    uint32_t type, count;
  } counts[] = {{0, 4}, {1, 0}, {2, 1}, {3, 0}};
  for (const auto& c : counts) {
    ASSERT_EQ(ZrtMt_GetConfListCount(&n, c.type, 1), 0u);
    EXPECT_EQ(n, c.count) << c.type;
  }
  TMtConfNameInfo_Api buf[4];
  std::memset(buf, 0xAB, sizeof buf);
  // The terminal pages treat zero differently: they copy nothing and answer the total. Here start
  // 2 of 4 copies the remaining 4 - 2 = 2 entries, so the buffer must have room for the whole rest
  // of the list.
  uint32_t count = 0;  // 0: the whole list from the start index
  ASSERT_EQ(ZrtMt_GetConfList(2, buf, &count, 0, 1), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(buf[0].achConfE164, "c2");
  EXPECT_STREQ(buf[1].achConfE164, "c3");
  // char may be signed, and the byte 0xAB would then compare as a negative number; the cast makes
  // it 171 on either kind of platform.
  EXPECT_EQ(uint8_t(buf[2].achConfE164[0]), 0xABu);
  count = 1;
  // With a count other than zero the page is limited to it: one entry from index 1, which replaces
  // the "c2" left in buf[0] by the call before.
  ASSERT_EQ(ZrtMt_GetConfList(1, buf, &count, 0, 1), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(buf[0].achConfE164, "c1");
  count = 3;
  // Index 4 is one past the last of four entries. The error leaves count at 3, as the next line
  // checks.
  EXPECT_EQ(ZrtMt_GetConfList(4, buf, &count, 0, 1), kStartBeyond) << "start at the list's length";
  EXPECT_EQ(count, 3u);
  // Type 1 is empty and would answer 0 with a real buffer, as the next call shows, so the null
  // check comes before the one for an empty list.
  EXPECT_EQ(ZrtMt_GetConfList(0, nullptr, &count, 1, 1), kNullArray) << "even for an empty list";
  count = 2;
  // The same empty list with a buffer succeeds and turns the count of 2 into 0.
  EXPECT_EQ(ZrtMt_GetConfList(0, buf, &count, 1, 1), 0u);
  EXPECT_EQ(count, 0u);
  count = 2;
  // A type without a list behaves like an empty list, not like an error, so a mistyped number
  // looks to the caller like no conferences.
  EXPECT_EQ(ZrtMt_GetConfList(0, buf, &count, 7, 1), 0u) << "no list of type 7";
  EXPECT_EQ(count, 0u);
}

// Each list has its own tens of terminal numbers, 10 to 14, 20 and 21, and 30, so a getter reading
// the wrong list shows up in the values. The list behind ZrtMt_GetApplyCancelMuteList is left
// unfilled.
TEST_F(VcConfQueryTest, ApplicantWindowCopies) {
  Cache([](IMtConf& c) {
    for (uint32_t i = 0; i < 5; ++i) c.m_vecApplySpeak.push_back({1, 10 + i});
    for (uint32_t i = 0; i < 2; ++i) c.m_vecApplyChair.push_back({2, 20 + i});
    c.m_vecApplyChimeIn.push_back({3, 30});
  });
  // Runs one getter on a fresh buffer and checks the result, the count and all six places. The
  // count is passed by value, so the parameter serves as both the input and the output of the
  // call. An empty terIds means that no place may change.
  const auto window = [](const std::function<uint32_t(uint32_t, TMtId_Api*, uint32_t*)>& get, uint32_t first,
                         uint32_t count, uint32_t result, uint32_t countOut, std::vector<int> terIds) {
    SCOPED_TRACE("first " + std::to_string(first) + ", count " + std::to_string(count));
    // Six places against a longest list of five, so at least the last one has to stay untouched in
    // each call.
    TMtId_Api buf[6];
    std::memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(get(first, buf, &count), result);
    EXPECT_EQ(count, countOut);
    for (size_t i = 0; i < 6; ++i) {  // -1: untouched
      // The size test comes first, so terIds[i] is not read past its end. The sign test has to
      // precede the cast, as uint32_t(-1) would be 0xFFFFFFFF and not the fill pattern.
      const uint32_t want = i < terIds.size() && terIds[i] >= 0 ? uint32_t(terIds[i]) : 0xABABABABu;
      EXPECT_EQ(buf[i].dwTerId, want) << i;
    }
  };
  // These wrappers fix the session at 1 and give the four getters the one signature that window
  // accepts.
  const auto speak = [](uint32_t f, TMtId_Api* b, uint32_t* c) { return ZrtMt_GetApplySpeakerList(f, b, c, 1); };
  const auto chair = [](uint32_t f, TMtId_Api* b, uint32_t* c) { return ZrtMt_GetApplyChairList(f, b, c, 1); };
  const auto chime = [](uint32_t f, TMtId_Api* b, uint32_t* c) { return ZrtMt_GetApplyChimeList(f, b, c, 1); };
  const auto other = [](uint32_t f, TMtId_Api* b, uint32_t* c) { return ZrtMt_GetApplyCancelMuteList(f, b, c, 1); };
  // The count is an end index: entries 1 and 2 go to places 1 and 2.
  window(speak, 1, 3, 0, 2, {-1, 11, 12});
  // End index 9 is cut to the length 5, and the count comes back as end minus first: 5 - 0 = 5. In
  // the call above it is 3 - 1 = 2, with place 0 left alone because entries keep their list index
  // in the buffer.
  window(speak, 0, 9, 0, 5, {10, 11, 12, 13, 14});
  // First 3 is still below the length 5, so this is an empty window and no error; the count goes
  // from 2 to 0.
  window(speak, 3, 2, 0, 0, {});            // first past the end index: nothing
  // First 5 equals the length, so the call fails even though the end index 3 alone would have made
  // the window empty. The count stays at 3.
  window(speak, 5, 3, kStartBeyond, 3, {});
  window(chair, 0, 2, 0, 2, {20, 21});
  window(chime, 0, 1, 0, 1, {30});
  window(other, 0, 4, 0, 0, {});            // the fourth list stays empty
  uint32_t count = 3;
  EXPECT_EQ(ZrtMt_GetApplySpeakerList(0, nullptr, &count, 1), kNullArray);
  // The list is empty, yet a null array is still refused, the same order of checks as in the
  // conference lists.
  EXPECT_EQ(ZrtMt_GetApplyCancelMuteList(0, nullptr, &count, 1), kNullArray);
  uint32_t n = 0;
  // The expected totals 5, 2, 1 and 0 all differ, and n still holds 1 before the last call, so the
  // final zero has to be written by the getter.
  ASSERT_EQ(ZrtMt_GetApplySpeakerNum(&n, 1), 0u);
  EXPECT_EQ(n, 5u);
  ASSERT_EQ(ZrtMt_GetApplyChairNum(&n, 1), 0u);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(ZrtMt_GetApplyChimeNum(&n, 1), 0u);
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(ZrtMt_GetApplyCancelMuteNum(&n, 1), 0u);
  EXPECT_EQ(n, 0u);
}

// operator[] on a map would also answer zero for an unknown channel, but would add an entry while
// doing so. The label alone cannot show that, so the size of the map is checked as well.
TEST_F(VcConfQueryTest, SeeingMapLookupInsertsNothing) {
  // Starts at a label other than zero, so the zeros expected for the unknown channel 7 must come
  // from the call.
  TMtId_Api seen{9, 9};
  ASSERT_EQ(ZrtMt_GetVideoSeeing(&seen, 7, 1), 0u);
  EXPECT_EQ(seen.dwMcuId, 0u);
  EXPECT_EQ(seen.dwTerId, 0u);
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapChanSeeing.size(); }), 0u) << "an unknown channel is not added";
  Cache([](IMtConf& c) { c.m_mapChanSeeing[3] = {1, 4}; });
  ASSERT_EQ(ZrtMt_GetVideoSeeing(&seen, 3, 1), 0u);
  EXPECT_EQ(seen.dwTerId, 4u);
  // seen still holds terminal 4 from channel 3, so this shows again that an unknown channel
  // overwrites the label with zeros.
  ASSERT_EQ(ZrtMt_GetVideoSeeing(&seen, 4, 1), 0u);
  EXPECT_EQ(seen.dwTerId, 0u);
  // Channels 7, 3 and 4 have been asked for by now, and only channel 3, which the test wrote
  // itself, is in the map.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapChanSeeing.size(); }), 1u);
}

// The terminal number identifies the record besides its id. strcpy needs the id to fit achStreamid
// with its terminator; the ids used are two characters long.
TRtcStreamInfo_Api Stream(const char* id, uint32_t ter) {
  TRtcStreamInfo_Api s;
  std::memset(&s, 0, sizeof s);
  std::strcpy(s.achStreamid, id);
  s.tMtid = {1, ter};
  return s;
}

TEST_F(VcConfQueryTest, RtcStreamListCopiesInIdOrderAndAnswersZero) {
  Cache([](IMtConf& c) {
    // Inserted out of order. The digit of the id becomes the terminal number: for "s3", '3' - '0'
    // is 3.
    for (const char* id : {"s3", "s1", "s5", "s2", "s4"}) c.m_mapRtcStream[id] = Stream(id, uint32_t(id[1] - '0'));
  });
  TRtcStreamInfo_Api buf[6];
  std::memset(buf, 0xAB, sizeof buf);
  // This getter's count is 16 bits wide, where the other lists use uint32_t, so a variable of the
  // wider type cannot be passed by pointer.
  uint16_t count = 2;
  // The incoming count is the room in the buffer. With 2 places for 5 streams the first two are
  // copied and the count stays 2, not the total, and the result gives no hint that more exist;
  // ZrtMt_GetRtcStreamNum answers the total.
  EXPECT_EQ(ZrtMt_GetRtcStreamList(buf, &count, 1), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(buf[0].achStreamid, "s1");
  EXPECT_STREQ(buf[1].achStreamid, "s2");
  EXPECT_EQ(uint8_t(buf[2].achStreamid[0]), 0xABu);
  // More room than streams: the count drops from 6 to the 5 copied.
  count = 6;
  EXPECT_EQ(ZrtMt_GetRtcStreamList(buf, &count, 1), 0u);
  EXPECT_EQ(count, 5u);
  EXPECT_STREQ(buf[4].achStreamid, "s5");
  uint16_t n = 0;
  ASSERT_EQ(ZrtMt_GetRtcStreamNum(&n, 1), 0u);
  EXPECT_EQ(n, 5u);
  TRtcStreamInfo_Api one;
  ASSERT_EQ(ZrtMt_GetRtcStreamInfo(&one, "s4", 1), 0u);
  EXPECT_EQ(one.tMtid.dwTerId, 4u);
  // one holds stream "s4" from the call before, so the zero record proves a write. An unknown id
  // returns 0 here, as an unknown label does in ZrtMt_GetEntityInfo.
  ASSERT_EQ(ZrtMt_GetRtcStreamInfo(&one, "s9", 1), 0u);
  EXPECT_TRUE(objtest::AllZero(one));
}

// In this table state 8 alone is a point-to-point call and state 9 alone an MCC conference; both
// count as in conference. States 1, 3, 4, 6 and 7 count as calling, and state 0 answers 0 to all
// four questions. States 2 and 5 are not tried.
TEST_F(VcConfQueryTest, CallStatePredicates) {
  const struct {
    int32_t state;
    BOOL32 p2p, mcc, inConf, calling;
  } cases[] = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {3, 0, 0, 0, 1}, {4, 0, 0, 0, 1}, {6, 0, 0, 0, 1},
      {7, 0, 0, 0, 1}, {8, 1, 0, 1, 0}, {9, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // The four predicates get no other input from the test than this one field, so changing it is
    // enough to switch all their answers between rows.
    Cache([&](IMtConf& conf) { conf.m_tMtCallLinkState.emCallState = c.state; });
    // 7 is neither of the two answers, so the first predicate must write v for its check to pass.
    BOOL32 v = 7;
    ASSERT_EQ(ZrtMt_IsP2PCall(&v, 1), 0u);
    EXPECT_EQ(v, c.p2p);
    ASSERT_EQ(ZrtMt_IsMccConf(&v, 1), 0u);
    EXPECT_EQ(v, c.mcc);
    ASSERT_EQ(ZrtMt_IsInConf(&v, 1), 0u);
    EXPECT_EQ(v, c.inConf);
    ASSERT_EQ(ZrtMt_IsCalling(&v, 1), 0u);
    EXPECT_EQ(v, c.calling);
    TMtCallLinkSate_Api link;
    // Returns the raw state that the predicates above interpret.
    ASSERT_EQ(ZrtMt_GetConfLinkState(&link, 1), 0u);
    EXPECT_EQ(link.emCallState, c.state);
  }
}

// Values are chosen to differ within each group of getters, so one that reads a neighbouring
// member fails on the number. A new member should get a value not yet used in its group.
TEST_F(VcConfQueryTest, FlagsNumbersAndRecordsReadTheCache) {
  Cache([](IMtConf& c) {
    // The flags run from 1 to 12 instead of all being 1. The getters hand the stored value on
    // without reducing it to 0 or 1, so ZrtMt_IsChimeIn answers 2 here; callers should test for
    // nonzero and not compare with 1.
    c.m_bIsEncrypt = 1;
    c.m_bIsChimeIn = 2;
    c.m_bIsCustomMix = 3;
    c.m_bIsConfVmp = 4;
    c.m_bIsCustomVmp = 5;
    c.m_bInVac = 6;
    c.m_bIsPolling = 7;
    c.m_bView = 8;
    c.m_bIsDiscussMode = 9;
    c.m_bSelVmp = 10;
    c.m_bSeeSpecTerAss = 11;
    c.m_bRecallDial = 12;
    c.m_dwTotalRoomNum = 40;
    c.m_dwUsedRoomNum = 41;
    c.m_dwConfRemainTime = 42;
    // The six labels share the MCU number 5 and differ in the terminal, 1 to 6, which tells the
    // ids table below which member an answer came from.
    c.m_tCurPollMt = {5, 1};
    c.m_tSelfLabel = {5, 2};
    c.m_tDualStreamSender = {5, 3};
    c.m_tViewTerParam.tMt = {5, 4};
    c.m_tConfInfo.tSpeaker = {5, 5};
    c.m_tConfInfo.tChairman = {5, 6};
    c.m_tConfInfo.tMixParam.emDiscussMode = 2;
    // Mode 1 here against mode 2 in m_tCustomVmpParam keeps the conference's picture layout and
    // the custom one apart when both are read back.
    c.m_tConfInfo.tVmpParam.emVmpMode = 1;
    c.m_tConfInfo.wDuration = 90;
    c.m_tParticipantsCount.dwSpeakingCount = 3;
    c.m_tParticipantsCount.dwAudienceCount = 70;
    std::strcpy(c.m_tParticipantsCount.achConfE164, "0512110009");
    c.m_tCloudRecordState.bIsRecording = 1;
    c.m_tCloudRecordState.tRecordTime.wYear = 2026;
    // Sent and received lists have the same type, so the counts 1 and 2 are what tells them apart.
    c.m_tAssSndStreamStatus.byAssVidStatusNum = 1;
    c.m_tAssRcvStreamStatus.byAssVidStatusNum = 2;
    c.m_tPollInfo.wKeepTime = 15;
    c.m_tCustomVmpParam.emVmpMode = 2;
    c.m_tPeerVideoSrc.dwVideoInfoNum = 3;
    c.m_tPeerVideoAlias.byVideoAliasCount = 2;
    c.m_tConfDetailInfo.dwBitrate = 4096;
    c.m_tMissCallParam.dwCallRate = 768;
    c.m_vecVipList = {{6, 1}, {6, 2}};
  });
  // The getters can sit in one table of plain function pointers because they share one signature;
  // a getter with a further argument needs a check of its own.
  const struct {
    const char* what;
    uint32_t (*get)(BOOL32*, uint32_t);
    BOOL32 want;
  } flags[] = {
      {"encrypt", ZrtMt_IsEncryptConf, 1}, {"chime in", ZrtMt_IsChimeIn, 2},     {"custom mix", ZrtMt_IsCustomMix, 3},
      {"conf vmp", ZrtMt_IsConfVmp, 4},    {"custom vmp", ZrtMt_IsCustomVmp, 5}, {"vac", ZrtMt_IsInVac, 6},
      {"polling", ZrtMt_IsPolling, 7},     {"view", ZrtMt_IsView, 8},            {"discuss", ZrtMt_IsDiscussMode, 9},
      {"sel vmp", ZrtMt_IsSelVmp, 10},     {"see ass", ZrtMt_IsSeeSpecTerAss, 11}, {"recall", ZrtMt_GetRecallDial, 12},
  };
  for (const auto& f : flags) {
    // No flag was set to -1, so a call that returns 0 without writing fails on the value.
    BOOL32 v = -1;
    EXPECT_EQ(f.get(&v, 1), 0u) << f.what;
    EXPECT_EQ(v, f.want) << f.what;
  }
  const struct {
    const char* what;
    uint32_t (*get)(uint32_t*, uint32_t);
    uint32_t want;
  } numbers[] = {{"total", ZrtMt_GetTotalRoomNum, 40}, {"used", ZrtMt_GetUsedRoomNum, 41}, {"remain", ZrtMt_GetConfRemainTime, 42}};
  for (const auto& f : numbers) {
    uint32_t v = 0;
    EXPECT_EQ(f.get(&v, 1), 0u) << f.what;
    EXPECT_EQ(v, f.want) << f.what;
  }
  // The labels come from different places: some are members of the object itself, the speaker and
  // the chairman lie within m_tConfInfo, and the viewed terminal within m_tViewTerParam, which
  // ZrtMt_GetViewMtParam further down returns whole.
  const struct {
    const char* what;
    uint32_t (*get)(TMtId_Api*, uint32_t);
    uint32_t terId;
  } ids[] = {{"poll", ZrtMt_GetCurPollMt, 1},  {"label", ZrtMt_GetSelfLabel, 2}, {"dual", ZrtMt_GetDualStreamSender, 3},
             {"viewing", ZrtMt_GetViewMtId, 4}, {"speaker", ZrtMt_GetSpeaker, 5}, {"chairman", ZrtMt_GetChairman, 6}};
  for (const auto& f : ids) {
    TMtId_Api v{0, 0};
    EXPECT_EQ(f.get(&v, 1), 0u) << f.what;
    EXPECT_EQ(v.dwMcuId, 5u) << f.what;
    EXPECT_EQ(v.dwTerId, f.terId) << f.what;
  }
  TMtSimpConfInfo_Api simp;
  // The fill makes the check of achSpeakStreamid below meaningful: an empty string there means the
  // call wrote the terminator, although the test gave no stream id.
  std::memset(&simp, 0xAB, sizeof simp);
  ASSERT_EQ(ZrtMt_GetSimpConfInfo(&simp, 1), 0u);
  // This record brings together values that the test wrote at different depths of m_tConfInfo: the
  // two labels directly, the discuss mode 2 in tMixParam and the layout mode 1 in tVmpParam.
  EXPECT_EQ(simp.tSpeaker.dwTerId, 5u);
  EXPECT_EQ(simp.tChairman.dwTerId, 6u);
  EXPECT_EQ(simp.emDiscussMode, 2);
  EXPECT_EQ(simp.emVmpMode, 1);
  EXPECT_EQ(simp.achSpeakStreamid[0], '\0');
  // Held on the heap and owned by the unique_ptr, so it is freed even when an ASSERT_ below
  // returns early.
  auto info = std::make_unique<TMtConfInfo_Api>();
  ASSERT_EQ(ZrtMt_GetConfInfo(info.get(), 1), 0u);
  EXPECT_EQ(info->wDuration, 90u);
  TMtMixParam_Api mix;
  ASSERT_EQ(ZrtMt_GetMixParam(&mix, 1), 0u);
  EXPECT_EQ(mix.emDiscussMode, 2);
  auto vmp = std::make_unique<TMtVmpParam_Api>();
  ASSERT_EQ(ZrtMt_GetConfVMPParam(vmp.get(), 1), 0u);
  EXPECT_EQ(vmp->emVmpMode, 1);
  auto custom = std::make_unique<TMtCustomVmpParam_Api>();
  ASSERT_EQ(ZrtMt_GetCustomVmpParam(custom.get(), 1), 0u);
  EXPECT_EQ(custom->emVmpMode, 2);
  TConfParticipantsCount_Api pc;
  ASSERT_EQ(ZrtMt_GetParticipantsCount(&pc, 1), 0u);
  EXPECT_STREQ(pc.achConfE164, "0512110009");
  EXPECT_EQ(pc.dwSpeakingCount, 3u);
  EXPECT_EQ(pc.dwAudienceCount, 70u);
  TMtCloudRecordState_Api cloud;
  ASSERT_EQ(ZrtMt_GetSpareCloudRecordState(&cloud, 1), 0u);
  EXPECT_EQ(cloud.bIsRecording, 1);
  EXPECT_EQ(cloud.tRecordTime.wYear, 2026u);
  TMtAssVidStatusList_Api ass;
  ASSERT_EQ(ZrtMt_GetAssSndVidStatus(&ass, 1), 0u);
  EXPECT_EQ(ass.byAssVidStatusNum, 1u);
  // ass still holds the sent list with its count of 1, so the 2 expected next must have been
  // written by this call.
  ASSERT_EQ(ZrtMt_GetAssRcvVidStatus(&ass, 1), 0u);
  EXPECT_EQ(ass.byAssVidStatusNum, 2u);
  TMtPollInfo_Api poll;
  ASSERT_EQ(ZrtMt_GetPollParam(&poll, 1), 0u);
  EXPECT_EQ(poll.wKeepTime, 15u);
  TMultiVideoInfo_Api src;
  ASSERT_EQ(ZrtMt_GetPeerVidSrc(&src, 1), 0u);
  EXPECT_EQ(src.dwVideoInfoNum, 3u);
  auto alias = std::make_unique<TRpMtVideoAlias_Api>();
  ASSERT_EQ(ZrtMt_GetPeerVidAlias(alias.get(), 1), 0u);
  EXPECT_EQ(alias->byVideoAliasCount, 2u);
  TMtConfDetailInfo_Api detail;
  ASSERT_EQ(ZrtMt_GetConfDetailInfo(&detail, 1), 0u);
  EXPECT_EQ(detail.dwBitrate, 4096u);
  TMtMissCallParam_Api missed;
  ASSERT_EQ(ZrtMt_GetMissCallParam(&missed, 1), 0u);
  EXPECT_EQ(missed.dwCallRate, 768u);
  TViewTerParam_Api view;
  ASSERT_EQ(ZrtMt_GetViewMtParam(&view, 1), 0u);
  EXPECT_EQ(view.tMt.dwTerId, 4u);
  // One place more than the 30 the getter fills at most, so a write past the limit would land in
  // vip[30], where the last check sees it.
  TMtId_Api vip[31];
  // The count is output only: 0 goes in and both entries still come back. It therefore cannot be
  // used to announce a smaller buffer; the array must offer 30 places whatever the count says.
  uint32_t vipCount = 0;
  ASSERT_EQ(ZrtMt_GetVipList(vip, &vipCount, 1), 0u);
  EXPECT_EQ(vipCount, 2u);
  EXPECT_EQ(vip[1].dwTerId, 2u);
  // A list longer than the caller's 30 places is cut to them.
  Cache([](IMtConf& c) { c.m_vecVipList.assign(40, TMtId_Api{7, 7}); });
  // Filled again just before the long copy, so that vip[30] has a known pattern and vip[29] must
  // come from this call.
  std::memset(vip, 0xAB, sizeof vip);
  ASSERT_EQ(ZrtMt_GetVipList(vip, &vipCount, 1), 0u);
  EXPECT_EQ(vipCount, 30u);
  EXPECT_EQ(vip[29].dwTerId, 7u);
  EXPECT_EQ(vip[30].dwTerId, 0xABABABABu);
}

// Every entry function of the conference object: each address linked, and
// none twice.
struct EntryAddr {
  // Used in the failure messages only; the comparisons go by address.
  const char* name;
  const void* addr;
};
// Taking the address makes the linker look for each definition, so a function that is declared but
// not defined stops the build before any test runs. The cast to const void* gives functions of
// different signatures one type that a set can hold. The order of the rows does not matter, but a
// new entry function needs a row here and a higher total in the test below.
const EntryAddr kConfEntries[] = {
    {"ZrtMt_MakeCallCmd", reinterpret_cast<const void*>(&ZrtMt_MakeCallCmd)},
    {"ZrtMt_MakeCallByAddrCmd", reinterpret_cast<const void*>(&ZrtMt_MakeCallByAddrCmd)},
    {"ZrtMt_SetupCreateConf", reinterpret_cast<const void*>(&ZrtMt_SetupCreateConf)},
    {"ZrtMt_AcceptCmd", reinterpret_cast<const void*>(&ZrtMt_AcceptCmd)},
    {"ZrtMt_RejectConfCmd", reinterpret_cast<const void*>(&ZrtMt_RejectConfCmd)},
    {"ZrtMt_HangupConfCmd", reinterpret_cast<const void*>(&ZrtMt_HangupConfCmd)},
    {"ZrtMt_GetConfLinkStateReq", reinterpret_cast<const void*>(&ZrtMt_GetConfLinkStateReq)},
    {"ZrtMt_GetConfListReq", reinterpret_cast<const void*>(&ZrtMt_GetConfListReq)},
    {"ZrtMt_JoinConfCmd", reinterpret_cast<const void*>(&ZrtMt_JoinConfCmd)},
    {"ZrtMt_CreateConfCmd", reinterpret_cast<const void*>(&ZrtMt_CreateConfCmd)},
    {"ZrtMt_GetConfDetailCmd", reinterpret_cast<const void*>(&ZrtMt_GetConfDetailCmd)},
    {"ZrtMt_GetConfListNumCmd", reinterpret_cast<const void*>(&ZrtMt_GetConfListNumCmd)},
    {"ZrtMt_GetOnLineTerListReq", reinterpret_cast<const void*>(&ZrtMt_GetOnLineTerListReq)},
    {"ZrtMt_GetOffLineTerListReq", reinterpret_cast<const void*>(&ZrtMt_GetOffLineTerListReq)},
    {"ZrtMt_GetConfInfoCmd", reinterpret_cast<const void*>(&ZrtMt_GetConfInfoCmd)},
    {"ZrtMt_GetConfInfoReq", reinterpret_cast<const void*>(&ZrtMt_GetConfInfoReq)},
    {"ZrtMt_GetSelfLabelReq", reinterpret_cast<const void*>(&ZrtMt_GetSelfLabelReq)},
    {"ZrtMt_SetConfPwdCmd", reinterpret_cast<const void*>(&ZrtMt_SetConfPwdCmd)},
    {"ZrtMt_DropConfTerCmd", reinterpret_cast<const void*>(&ZrtMt_DropConfTerCmd)},
    {"ZrtMt_EndConfCmd", reinterpret_cast<const void*>(&ZrtMt_EndConfCmd)},
    {"ZrtMt_ProlongConfTimeCmd", reinterpret_cast<const void*>(&ZrtMt_ProlongConfTimeCmd)},
    {"ZrtMt_InviteTerCmd", reinterpret_cast<const void*>(&ZrtMt_InviteTerCmd)},
    {"ZrtMt_CallOffLineTerCmd", reinterpret_cast<const void*>(&ZrtMt_CallOffLineTerCmd)},
    {"ZrtMt_AdjustH264Res", reinterpret_cast<const void*>(&ZrtMt_AdjustH264Res)},
    {"ZrtMt_MainVideoOff", reinterpret_cast<const void*>(&ZrtMt_MainVideoOff)},
    {"ZrtMt_ModifyConfNameCmd", reinterpret_cast<const void*>(&ZrtMt_ModifyConfNameCmd)},
    {"ZrtMt_ModifyConfOpenModeCmd", reinterpret_cast<const void*>(&ZrtMt_ModifyConfOpenModeCmd)},
    {"ZrtMt_ModifyVmpShowAliasCmd", reinterpret_cast<const void*>(&ZrtMt_ModifyVmpShowAliasCmd)},
    {"ZrtMt_SetStack", reinterpret_cast<const void*>(&ZrtMt_SetStack)},
    {"ZrtMt_StackOnOff", reinterpret_cast<const void*>(&ZrtMt_StackOnOff)},
    {"ZrtMt_ModifyConfTimeCmd", reinterpret_cast<const void*>(&ZrtMt_ModifyConfTimeCmd)},
    {"ZrtMt_SetConfDumb", reinterpret_cast<const void*>(&ZrtMt_SetConfDumb)},
    {"ZrtMt_SetWaterMark", reinterpret_cast<const void*>(&ZrtMt_SetWaterMark)},
    {"ZrtMt_SetConfNoDisturb", reinterpret_cast<const void*>(&ZrtMt_SetConfNoDisturb)},
    {"ZrtMt_ModifyConfPwdCmd", reinterpret_cast<const void*>(&ZrtMt_ModifyConfPwdCmd)},
    {"ZrtMt_SetAssStreamSendModCmd", reinterpret_cast<const void*>(&ZrtMt_SetAssStreamSendModCmd)},
    {"ZrtMt_FxoMakeCallCmd", reinterpret_cast<const void*>(&ZrtMt_FxoMakeCallCmd)},
    {"ZrtMt_FxoAcceptCmd", reinterpret_cast<const void*>(&ZrtMt_FxoAcceptCmd)},
    {"ZrtMt_FxoRejectCmd", reinterpret_cast<const void*>(&ZrtMt_FxoRejectCmd)},
    {"ZrtMt_FxoHangupCmd", reinterpret_cast<const void*>(&ZrtMt_FxoHangupCmd)},
    {"ZrtMt_ReservedCmd", reinterpret_cast<const void*>(&ZrtMt_ReservedCmd)},
    {"ZrtMt_GetGkMtlist", reinterpret_cast<const void*>(&ZrtMt_GetGkMtlist)},
    {"ZrtMt_IsEncryptConfReq", reinterpret_cast<const void*>(&ZrtMt_IsEncryptConfReq)},
    {"ZrtMt_GetEncryptTypeReq", reinterpret_cast<const void*>(&ZrtMt_GetEncryptTypeReq)},
    {"ZrtMt_SetRecallDial", reinterpret_cast<const void*>(&ZrtMt_SetRecallDial)},
    {"ZrtMt_DetermineRecallDial", reinterpret_cast<const void*>(&ZrtMt_DetermineRecallDial)},
    {"ZrtMt_SetCallCap", reinterpret_cast<const void*>(&ZrtMt_SetCallCap)},
    {"ZrtMt_SetPasswordDtmf", reinterpret_cast<const void*>(&ZrtMt_SetPasswordDtmf)},
    {"ZrtMt_GetCallIdReq", reinterpret_cast<const void*>(&ZrtMt_GetCallIdReq)},
    {"ZrtMt_ConfUseGKUSBCmd", reinterpret_cast<const void*>(&ZrtMt_ConfUseGKUSBCmd)},
    {"ZrtMt_DataConfCreatedNtf", reinterpret_cast<const void*>(&ZrtMt_DataConfCreatedNtf)},
    {"ZrtMt_P2PJoinDataConfCmd", reinterpret_cast<const void*>(&ZrtMt_P2PJoinDataConfCmd)},
    {"ZrtMt_RtcPlayCmd", reinterpret_cast<const void*>(&ZrtMt_RtcPlayCmd)},
    {"ZrtMt_LoginCsvCmd", reinterpret_cast<const void*>(&ZrtMt_LoginCsvCmd)},
    {"ZrtMt_LogoutCsvCmd", reinterpret_cast<const void*>(&ZrtMt_LogoutCsvCmd)},
    {"ZrtMt_JoinAliConfCmd", reinterpret_cast<const void*>(&ZrtMt_JoinAliConfCmd)},
    {"ZrtMt_GetAliTerDetailCmd", reinterpret_cast<const void*>(&ZrtMt_GetAliTerDetailCmd)},
    {"ZrtMt_NotifyCsvConfState", reinterpret_cast<const void*>(&ZrtMt_NotifyCsvConfState)},
    {"ZrtMt_NotifyCsvVoiceState", reinterpret_cast<const void*>(&ZrtMt_NotifyCsvVoiceState)},
    {"ZrtMt_NotifyCsvShareState", reinterpret_cast<const void*>(&ZrtMt_NotifyCsvShareState)},
    {"ZrtMt_NotifyCsvAddUsers", reinterpret_cast<const void*>(&ZrtMt_NotifyCsvAddUsers)},
    {"ZrtMt_SetExcludedWindowCmd", reinterpret_cast<const void*>(&ZrtMt_SetExcludedWindowCmd)},
    {"ZrtMt_ApplyChangeMeetingReq", reinterpret_cast<const void*>(&ZrtMt_ApplyChangeMeetingReq)},
    {"ZrtMt_EnableRecordCmd", reinterpret_cast<const void*>(&ZrtMt_EnableRecordCmd)},
    {"ZrtMt_EnableTransferCmd", reinterpret_cast<const void*>(&ZrtMt_EnableTransferCmd)},
    {"ZrtMt_SetRtcPublishConfig", reinterpret_cast<const void*>(&ZrtMt_SetRtcPublishConfig)},
    {"ZrtMt_SetRecAndTransDiskAlarmLevelCmd", reinterpret_cast<const void*>(&ZrtMt_SetRecAndTransDiskAlarmLevelCmd)},
    {"ZrtMt_SetFontFilePathCmd", reinterpret_cast<const void*>(&ZrtMt_SetFontFilePathCmd)},
    {"ZrtMt_SetStatusImageCmd", reinterpret_cast<const void*>(&ZrtMt_SetStatusImageCmd)},
    {"ZrtMt_StartSpareCloudRecordCmd", reinterpret_cast<const void*>(&ZrtMt_StartSpareCloudRecordCmd)},
    {"ZrtMt_StopSpareCloudRecordCmd", reinterpret_cast<const void*>(&ZrtMt_StopSpareCloudRecordCmd)},
    {"ZrtMt_GetSpareCloudRecordStateReq", reinterpret_cast<const void*>(&ZrtMt_GetSpareCloudRecordStateReq)},
    {"ZrtMt_SetSubMtList", reinterpret_cast<const void*>(&ZrtMt_SetSubMtList)},
    {"ZrtMt_GetMtListStatusReq", reinterpret_cast<const void*>(&ZrtMt_GetMtListStatusReq)},
    {"ZrtMt_GetMtRangeTerReq", reinterpret_cast<const void*>(&ZrtMt_GetMtRangeTerReq)},
    {"ZrtMt_SetParticipantsCountSubModeCmd", reinterpret_cast<const void*>(&ZrtMt_SetParticipantsCountSubModeCmd)},
    {"ZrtMt_GetVipList", reinterpret_cast<const void*>(&ZrtMt_GetVipList)},
    {"ZrtMt_GetMtStatusByMtID", reinterpret_cast<const void*>(&ZrtMt_GetMtStatusByMtID)},
    {"ZrtMt_GetRtcStreamList", reinterpret_cast<const void*>(&ZrtMt_GetRtcStreamList)},
    {"ZrtMt_GetRtcStreamInfo", reinterpret_cast<const void*>(&ZrtMt_GetRtcStreamInfo)},
    {"ZrtMt_IsP2PCall", reinterpret_cast<const void*>(&ZrtMt_IsP2PCall)},
    {"ZrtMt_IsMccConf", reinterpret_cast<const void*>(&ZrtMt_IsMccConf)},
    {"ZrtMt_IsInConf", reinterpret_cast<const void*>(&ZrtMt_IsInConf)},
    {"ZrtMt_IsCalling", reinterpret_cast<const void*>(&ZrtMt_IsCalling)},
    {"ZrtMt_GetAssSndVidStatus", reinterpret_cast<const void*>(&ZrtMt_GetAssSndVidStatus)},
    {"ZrtMt_GetAssRcvVidStatus", reinterpret_cast<const void*>(&ZrtMt_GetAssRcvVidStatus)},
    {"ZrtMt_IsEncryptConf", reinterpret_cast<const void*>(&ZrtMt_IsEncryptConf)},
    {"ZrtMt_IsChimeIn", reinterpret_cast<const void*>(&ZrtMt_IsChimeIn)},
    {"ZrtMt_IsCustomMix", reinterpret_cast<const void*>(&ZrtMt_IsCustomMix)},
    {"ZrtMt_IsConfVmp", reinterpret_cast<const void*>(&ZrtMt_IsConfVmp)},
    {"ZrtMt_IsCustomVmp", reinterpret_cast<const void*>(&ZrtMt_IsCustomVmp)},
    {"ZrtMt_IsInVac", reinterpret_cast<const void*>(&ZrtMt_IsInVac)},
    {"ZrtMt_IsPolling", reinterpret_cast<const void*>(&ZrtMt_IsPolling)},
    {"ZrtMt_GetCurPollMt", reinterpret_cast<const void*>(&ZrtMt_GetCurPollMt)},
    {"ZrtMt_IsView", reinterpret_cast<const void*>(&ZrtMt_IsView)},
    {"ZrtMt_GetViewMtParam", reinterpret_cast<const void*>(&ZrtMt_GetViewMtParam)},
    {"ZrtMt_IsDiscussMode", reinterpret_cast<const void*>(&ZrtMt_IsDiscussMode)},
    {"ZrtMt_IsSelVmp", reinterpret_cast<const void*>(&ZrtMt_IsSelVmp)},
    {"ZrtMt_IsSeeSpecTerAss", reinterpret_cast<const void*>(&ZrtMt_IsSeeSpecTerAss)},
    {"ZrtMt_GetTotalRoomNum", reinterpret_cast<const void*>(&ZrtMt_GetTotalRoomNum)},
    {"ZrtMt_GetUsedRoomNum", reinterpret_cast<const void*>(&ZrtMt_GetUsedRoomNum)},
    {"ZrtMt_GetConfRemainTime", reinterpret_cast<const void*>(&ZrtMt_GetConfRemainTime)},
    {"ZrtMt_GetMissCallParam", reinterpret_cast<const void*>(&ZrtMt_GetMissCallParam)},
    {"ZrtMt_GetSelfLabel", reinterpret_cast<const void*>(&ZrtMt_GetSelfLabel)},
    {"ZrtMt_GetParticipantsCount", reinterpret_cast<const void*>(&ZrtMt_GetParticipantsCount)},
    {"ZrtMt_GetConfInfo", reinterpret_cast<const void*>(&ZrtMt_GetConfInfo)},
    {"ZrtMt_GetPeerVidAlias", reinterpret_cast<const void*>(&ZrtMt_GetPeerVidAlias)},
    {"ZrtMt_GetPeerVidSrc", reinterpret_cast<const void*>(&ZrtMt_GetPeerVidSrc)},
    {"ZrtMt_GetConfLinkState", reinterpret_cast<const void*>(&ZrtMt_GetConfLinkState)},
    {"ZrtMt_GetSimpConfInfo", reinterpret_cast<const void*>(&ZrtMt_GetSimpConfInfo)},
    {"ZrtMt_GetConfDetailInfo", reinterpret_cast<const void*>(&ZrtMt_GetConfDetailInfo)},
    {"ZrtMt_GetSpeaker", reinterpret_cast<const void*>(&ZrtMt_GetSpeaker)},
    {"ZrtMt_GetChairman", reinterpret_cast<const void*>(&ZrtMt_GetChairman)},
    {"ZrtMt_GetViewMtId", reinterpret_cast<const void*>(&ZrtMt_GetViewMtId)},
    {"ZrtMt_GetVideoSeeing", reinterpret_cast<const void*>(&ZrtMt_GetVideoSeeing)},
    {"ZrtMt_GetMixParam", reinterpret_cast<const void*>(&ZrtMt_GetMixParam)},
    {"ZrtMt_GetConfVMPParam", reinterpret_cast<const void*>(&ZrtMt_GetConfVMPParam)},
    {"ZrtMt_GetCustomVmpParam", reinterpret_cast<const void*>(&ZrtMt_GetCustomVmpParam)},
    {"ZrtMt_GetPollParam", reinterpret_cast<const void*>(&ZrtMt_GetPollParam)},
    {"ZrtMt_GetConfListCount", reinterpret_cast<const void*>(&ZrtMt_GetConfListCount)},
    {"ZrtMt_GetConfList", reinterpret_cast<const void*>(&ZrtMt_GetConfList)},
    {"ZrtMt_GetConfMtMemberNum", reinterpret_cast<const void*>(&ZrtMt_GetConfMtMemberNum)},
    {"ZrtMt_GetConfMtMember", reinterpret_cast<const void*>(&ZrtMt_GetConfMtMember)},
    {"ZrtMt_GetEntityInfo", reinterpret_cast<const void*>(&ZrtMt_GetEntityInfo)},
    {"ZrtMt_GetConfMtMemberStatusNum", reinterpret_cast<const void*>(&ZrtMt_GetConfMtMemberStatusNum)},
    {"ZrtMt_GetConfMtMemberStatus", reinterpret_cast<const void*>(&ZrtMt_GetConfMtMemberStatus)},
    {"ZrtMt_GetApplySpeakerNum", reinterpret_cast<const void*>(&ZrtMt_GetApplySpeakerNum)},
    {"ZrtMt_GetApplyChairNum", reinterpret_cast<const void*>(&ZrtMt_GetApplyChairNum)},
    {"ZrtMt_GetApplyChimeNum", reinterpret_cast<const void*>(&ZrtMt_GetApplyChimeNum)},
    {"ZrtMt_GetApplyCancelMuteNum", reinterpret_cast<const void*>(&ZrtMt_GetApplyCancelMuteNum)},
    {"ZrtMt_GetApplySpeakerList", reinterpret_cast<const void*>(&ZrtMt_GetApplySpeakerList)},
    {"ZrtMt_GetApplyChairList", reinterpret_cast<const void*>(&ZrtMt_GetApplyChairList)},
    {"ZrtMt_GetApplyChimeList", reinterpret_cast<const void*>(&ZrtMt_GetApplyChimeList)},
    {"ZrtMt_GetApplyCancelMuteList", reinterpret_cast<const void*>(&ZrtMt_GetApplyCancelMuteList)},
    {"ZrtMt_GetRtcStreamNum", reinterpret_cast<const void*>(&ZrtMt_GetRtcStreamNum)},
    {"ZrtMt_GetRecallDial", reinterpret_cast<const void*>(&ZrtMt_GetRecallDial)},
    {"ZrtMt_GetSpareCloudRecordState", reinterpret_cast<const void*>(&ZrtMt_GetSpareCloudRecordState)},
    {"ZrtMt_GetDualStreamSender", reinterpret_cast<const void*>(&ZrtMt_GetDualStreamSender)},
};

// A plain TEST without the fixture, as it compares addresses and calls none of the functions.
TEST(VcConfEntries, EveryEntryFunctionIsLinkedAndInThePackagesTable) {
  // Built from the package's own array and its length. The comparison goes one way: each row above
  // must be in the package's table, while the table may hold further entries that are not listed
  // here.
  std::set<const void*> table(kMtVcEntries, kMtVcEntries + kMtVcEntryCount);
  std::set<const void*> seen;
  for (const EntryAddr& e : kConfEntries) {
    EXPECT_NE(e.addr, nullptr) << e.name;
    // insert reports false in second when the address is already in the set, which catches a row
    // copied without changing its function.
    EXPECT_TRUE(seen.insert(e.addr).second) << e.name << " twice";
    EXPECT_EQ(table.count(e.addr), 1u) << e.name << " is not in the package's table";
  }
  // Counts distinct addresses, so a dropped row or a repeated one shows here too. The number has
  // to change together with the table.
  EXPECT_EQ(seen.size(), 138u);
}

// Tries the getters in two situations in which no conference object answers, a session id of 2 and
// a stopped package, and demands the result 1 and unchanged memory for both.
TEST_F(VcConfQueryTest, AFailureBeforeTheGetterLeavesTheCallersMemory) {
  // State 8 makes ZrtMt_IsP2PCall answer 1, which is used between the two runs to show that
  // session 1 works.
  Cache([](IMtConf& c) { c.m_tMtCallLinkState.emCallState = 8; });
  // Raw bytes stand in for each output type, so a single fill and a single scan serve all getters:
  // bufB takes the record or array, bufC the count of those getters that have one. Neither vector
  // may be resized after this, because b and c point into them.
  std::vector<uint8_t> bufB(16384), bufC(64);
  uint8_t* b = bufB.data();
  uint8_t* c = bufC.data();
  // A real label, so the two getters that need one do not get a null pointer along with the bad
  // session.
  const TMtId_Api id{1, 1};
  // Each closure hides its getter's own arguments and leaves only the session id open. The
  // arguments are otherwise plausible, such as start 0 and pointers that are not null, so the
  // session is what makes the call fail. The closures refer to b, c and id by reference and must
  // not outlive this test.
  const struct {
    const char* name;
    std::function<uint32_t(uint32_t)> call;
  } getters[] = {
      {"ZrtMt_GetVipList", [&](uint32_t sid) { return ZrtMt_GetVipList(reinterpret_cast<TMtId_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetMtStatusByMtID", [&](uint32_t sid) { return ZrtMt_GetMtStatusByMtID(reinterpret_cast<TMtEntityStatus_Api*>(b), &id, sid); }},
      {"ZrtMt_GetRtcStreamList", [&](uint32_t sid) { return ZrtMt_GetRtcStreamList(reinterpret_cast<TRtcStreamInfo_Api*>(b), reinterpret_cast<uint16_t*>(c), sid); }},
      {"ZrtMt_GetRtcStreamInfo", [&](uint32_t sid) { return ZrtMt_GetRtcStreamInfo(reinterpret_cast<TRtcStreamInfo_Api*>(b), "s1", sid); }},
      {"ZrtMt_IsP2PCall", [&](uint32_t sid) { return ZrtMt_IsP2PCall(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsMccConf", [&](uint32_t sid) { return ZrtMt_IsMccConf(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsInConf", [&](uint32_t sid) { return ZrtMt_IsInConf(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsCalling", [&](uint32_t sid) { return ZrtMt_IsCalling(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_GetAssSndVidStatus", [&](uint32_t sid) { return ZrtMt_GetAssSndVidStatus(reinterpret_cast<TMtAssVidStatusList_Api*>(b), sid); }},
      {"ZrtMt_GetAssRcvVidStatus", [&](uint32_t sid) { return ZrtMt_GetAssRcvVidStatus(reinterpret_cast<TMtAssVidStatusList_Api*>(b), sid); }},
      {"ZrtMt_IsEncryptConf", [&](uint32_t sid) { return ZrtMt_IsEncryptConf(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsChimeIn", [&](uint32_t sid) { return ZrtMt_IsChimeIn(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsCustomMix", [&](uint32_t sid) { return ZrtMt_IsCustomMix(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsConfVmp", [&](uint32_t sid) { return ZrtMt_IsConfVmp(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsCustomVmp", [&](uint32_t sid) { return ZrtMt_IsCustomVmp(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsInVac", [&](uint32_t sid) { return ZrtMt_IsInVac(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsPolling", [&](uint32_t sid) { return ZrtMt_IsPolling(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_GetCurPollMt", [&](uint32_t sid) { return ZrtMt_GetCurPollMt(reinterpret_cast<TMtId_Api*>(b), sid); }},
      {"ZrtMt_IsView", [&](uint32_t sid) { return ZrtMt_IsView(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_GetViewMtParam", [&](uint32_t sid) { return ZrtMt_GetViewMtParam(reinterpret_cast<TViewTerParam_Api*>(b), sid); }},
      {"ZrtMt_IsDiscussMode", [&](uint32_t sid) { return ZrtMt_IsDiscussMode(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsSelVmp", [&](uint32_t sid) { return ZrtMt_IsSelVmp(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_IsSeeSpecTerAss", [&](uint32_t sid) { return ZrtMt_IsSeeSpecTerAss(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_GetTotalRoomNum", [&](uint32_t sid) { return ZrtMt_GetTotalRoomNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetUsedRoomNum", [&](uint32_t sid) { return ZrtMt_GetUsedRoomNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetConfRemainTime", [&](uint32_t sid) { return ZrtMt_GetConfRemainTime(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetMissCallParam", [&](uint32_t sid) { return ZrtMt_GetMissCallParam(reinterpret_cast<TMtMissCallParam_Api*>(b), sid); }},
      {"ZrtMt_GetSelfLabel", [&](uint32_t sid) { return ZrtMt_GetSelfLabel(reinterpret_cast<TMtId_Api*>(b), sid); }},
      {"ZrtMt_GetParticipantsCount", [&](uint32_t sid) { return ZrtMt_GetParticipantsCount(reinterpret_cast<TConfParticipantsCount_Api*>(b), sid); }},
      {"ZrtMt_GetConfInfo", [&](uint32_t sid) { return ZrtMt_GetConfInfo(reinterpret_cast<TMtConfInfo_Api*>(b), sid); }},
      {"ZrtMt_GetPeerVidAlias", [&](uint32_t sid) { return ZrtMt_GetPeerVidAlias(reinterpret_cast<TRpMtVideoAlias_Api*>(b), sid); }},
      {"ZrtMt_GetPeerVidSrc", [&](uint32_t sid) { return ZrtMt_GetPeerVidSrc(reinterpret_cast<TMultiVideoInfo_Api*>(b), sid); }},
      {"ZrtMt_GetConfLinkState", [&](uint32_t sid) { return ZrtMt_GetConfLinkState(reinterpret_cast<TMtCallLinkSate_Api*>(b), sid); }},
      {"ZrtMt_GetSimpConfInfo", [&](uint32_t sid) { return ZrtMt_GetSimpConfInfo(reinterpret_cast<TMtSimpConfInfo_Api*>(b), sid); }},
      {"ZrtMt_GetConfDetailInfo", [&](uint32_t sid) { return ZrtMt_GetConfDetailInfo(reinterpret_cast<TMtConfDetailInfo_Api*>(b), sid); }},
      {"ZrtMt_GetSpeaker", [&](uint32_t sid) { return ZrtMt_GetSpeaker(reinterpret_cast<TMtId_Api*>(b), sid); }},
      {"ZrtMt_GetChairman", [&](uint32_t sid) { return ZrtMt_GetChairman(reinterpret_cast<TMtId_Api*>(b), sid); }},
      {"ZrtMt_GetViewMtId", [&](uint32_t sid) { return ZrtMt_GetViewMtId(reinterpret_cast<TMtId_Api*>(b), sid); }},
      {"ZrtMt_GetVideoSeeing", [&](uint32_t sid) { return ZrtMt_GetVideoSeeing(reinterpret_cast<TMtId_Api*>(b), 0, sid); }},
      {"ZrtMt_GetMixParam", [&](uint32_t sid) { return ZrtMt_GetMixParam(reinterpret_cast<TMtMixParam_Api*>(b), sid); }},
      {"ZrtMt_GetConfVMPParam", [&](uint32_t sid) { return ZrtMt_GetConfVMPParam(reinterpret_cast<TMtVmpParam_Api*>(b), sid); }},
      {"ZrtMt_GetCustomVmpParam", [&](uint32_t sid) { return ZrtMt_GetCustomVmpParam(reinterpret_cast<TMtCustomVmpParam_Api*>(b), sid); }},
      {"ZrtMt_GetPollParam", [&](uint32_t sid) { return ZrtMt_GetPollParam(reinterpret_cast<TMtPollInfo_Api*>(b), sid); }},
      {"ZrtMt_GetConfListCount", [&](uint32_t sid) { return ZrtMt_GetConfListCount(reinterpret_cast<uint32_t*>(b), 0, sid); }},
      {"ZrtMt_GetConfList", [&](uint32_t sid) { return ZrtMt_GetConfList(0, reinterpret_cast<TMtConfNameInfo_Api*>(b), reinterpret_cast<uint32_t*>(c), 0, sid); }},
      {"ZrtMt_GetConfMtMemberNum", [&](uint32_t sid) { return ZrtMt_GetConfMtMemberNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetConfMtMember", [&](uint32_t sid) { return ZrtMt_GetConfMtMember(0, reinterpret_cast<TMTEntityInfo_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetEntityInfo", [&](uint32_t sid) { return ZrtMt_GetEntityInfo(reinterpret_cast<TMTEntityInfo_Api*>(b), &id, sid); }},
      {"ZrtMt_GetConfMtMemberStatusNum", [&](uint32_t sid) { return ZrtMt_GetConfMtMemberStatusNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetConfMtMemberStatus", [&](uint32_t sid) { return ZrtMt_GetConfMtMemberStatus(0, reinterpret_cast<TMtEntityStatus_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetApplySpeakerNum", [&](uint32_t sid) { return ZrtMt_GetApplySpeakerNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetApplyChairNum", [&](uint32_t sid) { return ZrtMt_GetApplyChairNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetApplyChimeNum", [&](uint32_t sid) { return ZrtMt_GetApplyChimeNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetApplyCancelMuteNum", [&](uint32_t sid) { return ZrtMt_GetApplyCancelMuteNum(reinterpret_cast<uint32_t*>(b), sid); }},
      {"ZrtMt_GetApplySpeakerList", [&](uint32_t sid) { return ZrtMt_GetApplySpeakerList(0, reinterpret_cast<TMtId_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetApplyChairList", [&](uint32_t sid) { return ZrtMt_GetApplyChairList(0, reinterpret_cast<TMtId_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetApplyChimeList", [&](uint32_t sid) { return ZrtMt_GetApplyChimeList(0, reinterpret_cast<TMtId_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetApplyCancelMuteList", [&](uint32_t sid) { return ZrtMt_GetApplyCancelMuteList(0, reinterpret_cast<TMtId_Api*>(b), reinterpret_cast<uint32_t*>(c), sid); }},
      {"ZrtMt_GetRtcStreamNum", [&](uint32_t sid) { return ZrtMt_GetRtcStreamNum(reinterpret_cast<uint16_t*>(b), sid); }},
      {"ZrtMt_GetRecallDial", [&](uint32_t sid) { return ZrtMt_GetRecallDial(reinterpret_cast<BOOL32*>(b), sid); }},
      {"ZrtMt_GetSpareCloudRecordState", [&](uint32_t sid) { return ZrtMt_GetSpareCloudRecordState(reinterpret_cast<TMtCloudRecordState_Api*>(b), sid); }},
      {"ZrtMt_GetDualStreamSender", [&](uint32_t sid) { return ZrtMt_GetDualStreamSender(reinterpret_cast<TMtId_Api*>(b), sid); }},
  };
  // Goes through all getters with one session id; when only labels the messages, so a failure
  // names both the getter and the situation.
  const auto run = [&](const char* when, uint32_t sid) {
    for (const auto& g : getters) {
      // Both buffers are refilled before each call, so a write is charged to the getter that made
      // it and not to those after it. The fill also gives the count a nonzero value, 0xABABABAB
      // when read as uint32_t.
      std::fill(bufB.begin(), bufB.end(), 0xAB);
      std::fill(bufC.begin(), bufC.end(), 0xAB);
      // 1 differs from the two list errors, kNullArray and kStartBeyond, so the refusal is not
      // mistaken for a complaint about the arguments.
      EXPECT_EQ(g.call(sid), 1u) << g.name << " " << when;
      // Scans the whole buffer instead of one field, so a getter that clears its record before it
      // looks for the session is caught as well.
      EXPECT_TRUE(std::all_of(bufB.begin(), bufB.end(), [](uint8_t x) { return x == 0xAB; })) << g.name << " " << when;
      EXPECT_TRUE(std::all_of(bufC.begin(), bufC.end(), [](uint8_t x) { return x == 0xAB; })) << g.name << " " << when;
    }
  };
  run("session 2", 2);
  // A control between the runs: p2p begins at 5 and has to become 1, so the failures for session 2
  // come from the id and not from a package that answers nobody.
  BOOL32 p2p = 5;
  ASSERT_EQ(ZrtMt_IsP2PCall(&p2p, 1), 0u);
  EXPECT_EQ(p2p, 1) << "session 1 answers";
  // From here on session 1 fails too, so any step that needs a working session belongs above this
  // line.
  ASSERT_EQ(ZrtMt_VCUninit(), 0u);
  // Uses the very session that answered two calls earlier, so the changed result is due to the
  // stop.
  run("after the package's stop", 1);
  ExpectNothingPosted();
}

}  // namespace vc_conf_query_test
