// Wire form of the record files: unused field numbers survive as unknown
// fields, fields are written in number order whatever their declaration
// order, and single values and lists encode exactly as their peers expect.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <mtpbstruct/mtpbstruct.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "message.pb.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"
#include "structdcs.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

namespace {

using google::protobuf::Message;
using google::protobuf::UnknownFieldSet;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::StringOutputStream;

// Encodes one varint field.
std::string VarintField(int number, uint64_t value) {
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream coded(&stream);
    coded.WriteTag(static_cast<uint32_t>(number) << 3);
    coded.WriteVarint64(value);
  }
  return out;
}

// Encodes one length-delimited field.
std::string BytesField(int number, const std::string& value) {
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream coded(&stream);
    coded.WriteTag((static_cast<uint32_t>(number) << 3) | 2);
    coded.WriteVarint32(static_cast<uint32_t>(value.size()));
    coded.WriteString(value);
  }
  return out;
}

// Field numbers of the top-level tags of an encoded record, in wire order.
std::vector<int> WireNumbers(const std::string& bytes) {
  std::vector<int> numbers;
  CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int>(bytes.size()));
  while (uint32_t tag = in.ReadTag()) {
    numbers.push_back(static_cast<int>(tag >> 3));
    switch (tag & 7) {
      case 0: {
        uint64_t v;
        EXPECT_TRUE(in.ReadVarint64(&v));
        break;
      }
      case 2: {
        uint32_t len;
        EXPECT_TRUE(in.ReadVarint32(&len));
        EXPECT_TRUE(in.Skip(static_cast<int>(len)));
        break;
      }
      case 5: EXPECT_TRUE(in.Skip(4)); break;
      case 1: EXPECT_TRUE(in.Skip(8)); break;
      default: ADD_FAILURE() << "unexpected wire type " << (tag & 7); return numbers;
    }
  }
  return numbers;
}

// ---------------------------------------------------------------------------
// Unused field numbers: such a field in the input is kept among the record's
// unknown fields, maps to no declared field and is written back unchanged.

struct Gap {
  const char* record;
  int number;
  std::string known;  // an encoded known field written before it (may be empty)
};

void PrintTo(const Gap& gap, std::ostream* os) { *os << gap.record << " #" << gap.number; }

std::string GapName(const testing::TestParamInfo<Gap>& info) {
  std::string name = info.param.record;
  name = name.substr(name.rfind('.') + 1);
  return name + "_" + std::to_string(info.param.number);
}

class RecordGapTest : public testing::TestWithParam<Gap> {};

TEST_P(RecordGapTest, UnusedNumberIsKeptAsUnknownField) {
  const Gap& gap = GetParam();
  std::unique_ptr<Message> m = MtMsgCreateByTypeName(gap.record);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetDescriptor()->FindFieldByNumber(gap.number), nullptr);

  const std::string input = gap.known + VarintField(gap.number, 4242) + BytesField(gap.number, "x");
  ASSERT_TRUE(m->ParseFromString(input));

  const UnknownFieldSet& unknown = m->GetReflection()->GetUnknownFields(*m);
  ASSERT_EQ(unknown.field_count(), 2);
  EXPECT_EQ(unknown.field(0).number(), gap.number);
  EXPECT_EQ(unknown.field(0).varint(), 4242u);
  EXPECT_EQ(unknown.field(1).number(), gap.number);
  EXPECT_EQ(unknown.field(1).length_delimited(), "x");

  // No declared field picked the value up.
  std::vector<const google::protobuf::FieldDescriptor*> set_fields;
  m->GetReflection()->ListFields(*m, &set_fields);
  EXPECT_EQ(set_fields.size(), gap.known.empty() ? 0u : 1u);

  EXPECT_EQ(m->SerializeAsString(), input);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordGapTest,
    testing::Values(
        Gap{"mt.TAddrBookRosterList", 1, BytesField(2, BytesField(3, "desk"))},
        Gap{"mt.TMTAllVideoDecoderParamCfg", 1, ""},
        Gap{"mt.TH323Cfg", 6, ""},
        Gap{"mt.TVrsSearchFilesReq", 4, ""},
        Gap{"mt.TNMSLogInCfg", 5, BytesField(3, "dev-1")},
        Gap{"mt.TMtMiniVmpParam", 1, ""},
        Gap{"mt.TMtMiniVmpParam", 4, ""},
        Gap{"mt.TOneChanDSInfo", 17, ""},
        Gap{"mt.TOneChanDSInfo", 18, ""},
        Gap{"mt.TOneChanDSInfo", 19, ""},
        Gap{"mt.TVidChanParam", 16, ""},
        Gap{"mt.TVidChanParam", 19, ""},
        Gap{"mt.TMtFullLogoParam", 2, BytesField(1, "/logo.bmp")},
        Gap{"mt.TBatchAddContacts", 2, ""},
        Gap{"mt.TBatchMoveContacts", 2, ""},
        Gap{"mt.TMTCommonTemplate", 3, BytesField(2, "weekly")},
        Gap{"mt.TDCSInviteUsr", 2, BytesField(1, "0512")}),
    GapName);

// ---------------------------------------------------------------------------
// Declaration order differs from number order.

TEST(RecordWireOrder, UsedPortWritesPortBeforeName) {
  mt::TMTUsedPort used;
  used.set_name("h323");
  used.set_port(1720);
  const std::string bytes = used.SerializeAsString();
  EXPECT_EQ(WireNumbers(bytes), (std::vector<int>{1, 2}));
  EXPECT_EQ(bytes, VarintField(1, 1720) + BytesField(2, "h323"));

  // The name alone sets only the name.
  mt::TMTUsedPort only_name;
  only_name.set_name("sip");
  EXPECT_EQ(only_name.SerializeAsString(), BytesField(2, "sip"));
  mt::TMTUsedPort parsed;
  ASSERT_TRUE(parsed.ParseFromString(only_name.SerializeAsString()));
  EXPECT_TRUE(parsed.has_name());
  EXPECT_FALSE(parsed.has_port());
}

TEST(RecordWireOrder, WriteRecordWritesAscendingAndReadsAnyOrder) {
  mt::TWriteRecord rec;
  rec.set_streamnumber(1);
  rec.set_mediatype(2);
  rec.set_keyframe(true);
  rec.set_buffersize(4096);
  rec.set_databuffer(77);
  EXPECT_EQ(WireNumbers(rec.SerializeAsString()), (std::vector<int>{1, 2, 3, 4, 5}));

  // Fields in descending order on the wire decode to the same values.
  const std::string reversed = VarintField(5, 1) + VarintField(4, 4096) + VarintField(3, 77) +
                               VarintField(2, 2) + VarintField(1, 1);
  mt::TWriteRecord parsed;
  ASSERT_TRUE(parsed.ParseFromString(reversed));
  EXPECT_EQ(parsed.streamnumber(), 1u);
  EXPECT_EQ(parsed.mediatype(), 2u);
  EXPECT_TRUE(parsed.keyframe());
  EXPECT_EQ(parsed.buffersize(), 4096u);
  EXPECT_EQ(parsed.databuffer(), 77u);
  EXPECT_EQ(parsed.SerializeAsString(), rec.SerializeAsString());
}

// ---------------------------------------------------------------------------
// Byte-exact encodings.

TEST(RecordWireForm, U16WrapperDoesNotClipTo16Bits) {
  mt::TU16 v;
  v.set_value(70000);
  mt::TU16 parsed;
  ASSERT_TRUE(parsed.ParseFromString(v.SerializeAsString()));
  EXPECT_EQ(parsed.value(), 70000u);
}

TEST(RecordWireForm, ListOfFalseFlagsIsWrittenUnpacked) {
  mt::TMultiBOOL32 flags;
  for (int i = 0; i < 5; ++i) flags.add_values(false);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += VarintField(1, 0);
  EXPECT_EQ(flags.SerializeAsString(), expected);
  EXPECT_EQ(expected.size(), 10u);

  mt::TMultiBOOL32 parsed;
  ASSERT_TRUE(parsed.ParseFromString(expected));
  ASSERT_EQ(parsed.values_size(), 5);
  for (bool b : parsed.values()) EXPECT_FALSE(b);
}

TEST(RecordWireForm, NumberListsAreUnpackedAndKeepTheirOrder) {
  mt::TMultiU32 numbers;
  for (uint32_t v : {640u, 0u, 4294967295u, 2048u}) numbers.add_values(v);
  const std::string bytes = numbers.SerializeAsString();
  EXPECT_EQ(WireNumbers(bytes), (std::vector<int>{1, 1, 1, 1}));
  mt::TMultiU32 parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(std::vector<uint32_t>(parsed.values().begin(), parsed.values().end()),
            (std::vector<uint32_t>{640u, 0u, 4294967295u, 2048u}));
}

TEST(RecordWireForm, SearchWithTypeOnlyWritesTheType) {
  mt::TMTRecordSearch search;
  EXPECT_FALSE(search.has_record());
  EXPECT_EQ(&search.record(), &mt::TMTCallRecord::default_instance());
  EXPECT_EQ(search.record().sn(), 0u);

  search.set_type(mt::emDescribe);
  EXPECT_EQ(search.SerializeAsString(), VarintField(1, 2));
  EXPECT_FALSE(search.has_record());
}

TEST(RecordWireForm, DnsParamEncodesAnExplicitFalse) {
  mt::TDNSParam explicit_false;
  explicit_false.set_auto_(false);
  EXPECT_EQ(explicit_false.SerializeAsString(), std::string("\x10\x00", 2));

  mt::TDNSParam unset;
  EXPECT_EQ(unset.SerializeAsString(), "");
}

TEST(RecordWireForm, NegativePointCoordinatesTakeTenBytes) {
  mt::TDCSWbPoint point;
  point.set_posx(-1);
  point.set_posy(-123456);
  const std::string bytes = point.SerializeAsString();
  EXPECT_EQ(bytes.size(), 22u);  // two tags of one byte, two ten-byte varints
  mt::TDCSWbPoint parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(parsed.posx(), -1);
  EXPECT_EQ(parsed.posy(), -123456);
}

TEST(RecordWireForm, AllBoardsWithoutBoardsIsTheConferenceNumberAlone) {
  mt::TDCSGetAllBoard all;
  all.set_confe164("0512111");
  EXPECT_EQ(all.SerializeAsString(), BytesField(1, "0512111"));
  mt::TDCSGetAllBoard parsed;
  ASSERT_TRUE(parsed.ParseFromString(all.SerializeAsString()));
  EXPECT_EQ(parsed.boardinfo_size(), 0);
  EXPECT_EQ(parsed.confe164(), "0512111");
}

TEST(RecordWireForm, EmptyStatisticsEncodeToNothing) {
  mt::TCodecStatistic stats;
  int lists = 0;
  for (int i = 0; i < stats.GetDescriptor()->field_count(); ++i)
    lists += stats.GetDescriptor()->field(i)->is_repeated() ? 1 : 0;
  EXPECT_EQ(lists, 12);
  EXPECT_EQ(stats.SerializeAsString(), "");
  mt::TCodecStatistic parsed;
  ASSERT_TRUE(parsed.ParseFromString(""));
  EXPECT_EQ(parsed.ByteSizeLong(), 0u);
}

TEST(RecordWireForm, PortraitRequestPointerKeepsAll64Bits) {
  mt::TMTQueryPortrait query;
  query.set_requestpointer(0xFEDCBA9876543210ull);
  mt::TMTQueryPortrait parsed;
  ASSERT_TRUE(parsed.ParseFromString(query.SerializeAsString()));
  EXPECT_EQ(parsed.requestpointer(), 0xFEDCBA9876543210ull);
}

// A request record with nothing set encodes to zero bytes and decodes back to
// empty texts, zero counts and false flags.
TEST(RecordWireForm, EmptyRequestRoundTripsAsEmpty) {
  mt::TMTMeetingList request;
  EXPECT_EQ(request.SerializeAsString(), "");
  mt::TMTMeetingList parsed;
  ASSERT_TRUE(parsed.ParseFromString(""));
  EXPECT_EQ(parsed.startday(), "");
  EXPECT_EQ(parsed.endday(), "");
  EXPECT_FALSE(parsed.isconfirm());
  EXPECT_EQ(parsed.start(), 0u);
  EXPECT_EQ(parsed.count(), 0u);
  EXPECT_EQ(parsed.order(), 0u);
}

// ---------------------------------------------------------------------------
// The port block is carried under its own package's name.

TEST(RecordWireForm, PortBlockTravelsAsMtPortTPort) {
  mt::port::TPort port;
  port.set_udp_start(60000);
  port.set_udp_count(100);
  port.set_tcp_start(60100);
  port.set_tcp_count(10);

  mt::TMsgBody body;
  body.set_name(port.GetTypeName());
  body.set_content(port.SerializeAsString());
  EXPECT_EQ(body.name(), "mt.port.TPort");

  std::unique_ptr<google::protobuf::Message> decoded = MtMsgCreateByTypeName(body.name());
  ASSERT_NE(decoded, nullptr);
  ASSERT_TRUE(decoded->ParseFromString(body.content()));
  const auto* back = dynamic_cast<const mt::port::TPort*>(decoded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->udp_start(), 60000u);
  EXPECT_EQ(back->udp_count(), 100u);
  EXPECT_EQ(back->tcp_start(), 60100u);
  EXPECT_EQ(back->tcp_count(), 10u);

  EXPECT_EQ(MtMsgCreateByTypeName("mt.TPort"), nullptr);
}

}  // namespace
