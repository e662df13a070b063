// The one-value records of the instant-messaging requests, the one-string
// answers, the batch operations on contacts, the name to resolve and the
// answers whose bodies carry nothing.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "mtapi/apiconv_value.h"
#include "mtapi/mtapi_structs.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structnet.pb.h"

namespace {

// One serial number is 21 bytes, so the batch arrays are 64 of them back to back.
static_assert(sizeof(TImSn_Api) == 21);
// The widths count the closing zero: 65 bytes hold 64 characters, 129 hold 128.
static_assert(sizeof(TImNO_Api) == 65);
static_assert(sizeof(TRoomId_Api) == 129);
// The count follows the 64 serial numbers directly, at byte 1344, with no padding between.
static_assert(offsetof(TBatchDelContacts_Api, dwBatchcontactsNum) == 64 * 21);
static_assert(offsetof(TImSelfDef_Api, tSelfDefPic) == sizeof(TImSelfDefInfo_Api));

// value() returns 0 for an unset field as well, so only has_value() shows that a zero was really
// stored.
TEST(ConvValue, NumbersAndFlagsAreSetAlsoWhenZero) {
  mt::TU32 zero;
  ASSERT_EQ(1, Api2Pb_TU32(0, &zero));
  EXPECT_TRUE(zero.has_value());
  EXPECT_EQ(0u, zero.value());
  mt::TU32 big;
  ASSERT_EQ(1, Api2Pb_TU32(0xFFFFFFFFu, &big));
  EXPECT_EQ(0xFFFFFFFFu, big.value());

  struct Case {
    int value;
    bool expected;
  };
  // Any nonzero int becomes true, so 2 and -1 are tried beside 1.
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {-1, true}};
  for (const Case& c : cases) {
    mt::TBOOL32 flag;
    ASSERT_EQ(1, Api2Pb_TBOOL32(c.value, &flag));
    EXPECT_TRUE(flag.has_value());
    EXPECT_EQ(c.expected, flag.value()) << c.value;
  }
}

TEST(ConvValue, TextsAreCopiedUpToTheirZero) {
  // 300 characters exceed the 21, 65 and 129 byte arrays of the structs. Towards the record the
  // text must arrive whole; only the way into a struct cuts it.
  const std::string long_text(300, 'x');
  const char* const texts[] = {"", "1234567890", long_text.c_str()};
  for (const char* text : texts) {
    SCOPED_TRACE(std::strlen(text));
    mt::TString s;
    mt::TImSn sn;
    mt::TRoomId room;
    mt::TImNO no;
    ASSERT_EQ(1, Api2Pb_TString(text, &s));
    ASSERT_EQ(1, Api2Pb_TImSn(text, &sn));
    ASSERT_EQ(1, Api2Pb_TRoomId(text, &room));
    ASSERT_EQ(1, Api2Pb_TImNO(text, &no));
    // For the empty text the comparisons below would also hold on unset fields, so presence is
    // checked separately.
    EXPECT_TRUE(s.has_value() && sn.has_sn() && room.has_roomid() && no.has_no());
    EXPECT_EQ(text, s.value());
    EXPECT_EQ(text, sn.sn());
    EXPECT_EQ(text, room.roomid());
    EXPECT_EQ(text, no.no());
  }
}

TEST(ConvValue, NameToResolveRefusesNull) {
  mt::TDNSNameToIpInfo info;
  // Null and empty differ: null returns 0 and leaves the field unset, while "" returns 1 and sets
  // it.
  EXPECT_EQ(0, Api2Pb_TDNSNameToIpInfo(nullptr, &info));
  EXPECT_FALSE(info.has_dns_name());
  ASSERT_EQ(1, Api2Pb_TDNSNameToIpInfo("update.example.com", &info));
  EXPECT_EQ("update.example.com", info.dns_name());
  // A fresh record is needed, since info already has its name set by the call before.
  mt::TDNSNameToIpInfo empty;
  ASSERT_EQ(1, Api2Pb_TDNSNameToIpInfo("", &empty));
  EXPECT_TRUE(empty.has_dns_name());
}

TEST(ConvValue, LeaseBodiesLeaveTheOutputAsPrepared) {
  mt::TU32 body;
  // The body carries a value, so an output left at 0x5A shows that nothing of it is written, not
  // merely that there was nothing to write.
  body.set_value(9);
  unsigned char out[304];
  std::memset(out, 0x5A, sizeof(out));
  EXPECT_EQ(1, Pb2Api_BsItem_3(&body, out));
  EXPECT_EQ(1, Pb2Api_BsItem_4(&body, out));
  // Neither pointer is needed for success: null for both still gives 1.
  EXPECT_EQ(1, Pb2Api_BsItem_3(nullptr, nullptr));
  for (unsigned char b : out) {
    ASSERT_EQ(0x5A, b);
  }
}

TEST(ConvValue, OneStringAnswersAreCutToTheirWidth) {
  struct Case {
    size_t length;
  };
  // The lengths lie on both sides of each limit: 20 and 21 for the serial number, 64 and 65 for
  // the number, 128 and 129 for the room. A serial number of 21 characters keeps 20 and the zero.
  const Case cases[] = {{0}, {20}, {21}, {64}, {65}, {128}, {129}, {300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 's');
    mt::TImSn sn;
    sn.set_sn(text);
    mt::TImNO no;
    no.set_no(text);
    mt::TRoomId room;
    room.set_roomid(text);
    TImSn_Api a;
    TImNO_Api b;
    TRoomId_Api r;
    // The fill leaves no zero in the structs, so each closing zero found below was written by the
    // converter.
    std::memset(&a, 'z', sizeof(a));
    std::memset(&b, 'z', sizeof(b));
    std::memset(&r, 'z', sizeof(r));
    ASSERT_EQ(1, Pb2Api_QueryOnlineStateByGroupSn(&sn, &a));
    ASSERT_EQ(1, Pb2Api_TImNO(&no, &b));
    ASSERT_EQ(1, Pb2Api_MulitChatGetRosters(&room, &r));
    EXPECT_EQ(text.substr(0, 20), a.achSn);
    EXPECT_EQ(text.substr(0, 64), b.achNo);
    EXPECT_EQ(text.substr(0, 128), r.achRoomId);
    // The last byte must be zero for short texts too: at length 0 the converter still has to
    // replace the 'z' at index 20.
    EXPECT_EQ('\0', a.achSn[20]);
    EXPECT_EQ('\0', b.achNo[64]);
    EXPECT_EQ('\0', r.achRoomId[128]);
  }
}

// Gives each entry a text that depends on its index, so a swapped or repeated entry is noticed.
std::string ConvValueSn(int i) { return "sn" + std::to_string(i); }

TEST(ConvValue, BatchAnswersClipTo64) {
  struct Case {
    int size;
    uint32_t expected;
  };
  // The count reports the entries written, not the size of the record: 70 entries give 64, and the
  // last six are dropped.
  const Case cases[] = {{0, 0}, {3, 3}, {64, 64}, {70, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    mt::TBatchMoveContacts move;
    mt::TBatchDelContacts del;
    for (int i = 0; i < c.size; ++i) {
      move.add_batchcontacts()->set_sn(ConvValueSn(i));
      del.add_batchcontacts()->set_sn(ConvValueSn(i));
    }
    move.set_destgroupsn("group-7");
    TBatchMoveContacts_Api m;
    TBatchDelContacts_Api d;
    std::memset(&m, 0x11, sizeof(m));
    std::memset(&d, 0x11, sizeof(d));
    ASSERT_EQ(1, Pb2Api_TBatchMoveContacts(&move, &m));
    ASSERT_EQ(1, Pb2Api_TBatchDelContacts(&del, &d));
    EXPECT_EQ(c.expected, m.dwBatchcontactsNum);
    EXPECT_EQ(c.expected, d.dwBatchcontactsNum);
    EXPECT_STREQ("group-7", m.achDestgroupsn);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ(ConvValueSn(static_cast<int>(i)), m.atBatchcontacts[i].achSn);
      EXPECT_EQ(ConvValueSn(static_cast<int>(i)), d.atBatchcontacts[i].achSn);
    }
    // The first entry behind the count must keep its fill, as with 3 entries, where index 3 still
    // starts with 0x11. With 64 there is no such entry, and the index would lie outside the array.
    if (c.expected < 64) {
      EXPECT_EQ(0x11, m.atBatchcontacts[c.expected].achSn[0]);
    }
  }
}

TEST(ConvValue, BatchRequestsAppendBelowTheCount) {
  TBatchMoveContacts_Api m{};
  // All 64 entries hold a text while the count says 3, so a converter that went by content instead
  // of the count would append too many.
  for (int i = 0; i < 64; ++i) {
    std::strcpy(m.atBatchcontacts[i].achSn, ConvValueSn(i).c_str());
  }
  m.dwBatchcontactsNum = 3;
  std::strcpy(m.achDestgroupsn, "dest");
  mt::TBatchMoveContacts move;
  ASSERT_EQ(1, Api2Pb_TBatchMoveContacts(&m, &move));
  ASSERT_EQ(3, move.batchcontacts_size());
  EXPECT_EQ("sn2", move.batchcontacts(2).sn());
  EXPECT_EQ("dest", move.destgroupsn());
  // The list is not cleared first, so 3 and 3 make 6. A caller who wants only the new entries must
  // pass an empty record.
  ASSERT_EQ(1, Api2Pb_TBatchMoveContacts(&m, &move));  // a second pass appends behind
  EXPECT_EQ(6, move.batchcontacts_size());

  TBatchDelContacts_Api d{};
  d.dwBatchcontactsNum = 0;
  mt::TBatchDelContacts del;
  ASSERT_EQ(1, Api2Pb_TBatchDelContacts(&d, &del));
  // A size of 0 means that no field at all was set, the list included.
  EXPECT_EQ(0u, del.ByteSizeLong());
  std::strcpy(d.atBatchcontacts[0].achSn, "only");
  d.dwBatchcontactsNum = 1;
  ASSERT_EQ(1, Api2Pb_TBatchDelContacts(&d, &del));
  ASSERT_EQ(1, del.batchcontacts_size());
  EXPECT_EQ("only", del.batchcontacts(0).sn());
}

}  // namespace
