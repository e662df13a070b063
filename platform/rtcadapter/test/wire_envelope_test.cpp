// The wire envelope: header keys, compact text, the guarded parse of received
// text, the field conversion rules and the name tables.

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rtcadapter/rtcwire.h"
#include "wire_enum.h"
#include "wire_json.h"

namespace {

// Checks the JSON envelope around a signalling message, from a TMsgHeader to exact bytes and from
// received bytes back to a root and its data value. FullHeader supplies a header with all of its
// optional keys set, which the tests write as it is or change one field at a time. The conversion
// tests parse small literals and run the field readers over them, checking the result and what
// stays in the target when a value is refused. The last test covers the message name tables,
// indexed by class and type.
TMsgHeader FullHeader() {
  TMsgHeader h;
  h.m_strGuid = "call-1";
  h.m_strMsgId = "setup";
  h.m_strFrom = "1001@10.0.0.1:7961";
  h.m_strTo = "1002@[fe80::1]:7961";
  h.m_strBranch = "abcDEF0123456789abcDEF0123456789";
  h.m_nTsxVer = 1;
  h.m_nCseq = 17;
  return h;
}

TEST(WireEnvelopeTest, FullHeaderWritesEveryKeyInByteOrderAndEndsWithLineFeed) {
  std::string text;
  RtcBuildMessage(FullHeader(), nullptr, text);
  // The keys come out sorted by byte value, not in the order they were set, because jsoncpp keeps
  // object members in a sorted map. A null body callback still yields a "data" key, with the value
  // null.
  EXPECT_EQ(text,
            "{\"branch\":\"abcDEF0123456789abcDEF0123456789\",\"callid\":\"call-1\",\"cseq\":17,\"data\":null,"
            "\"from\":\"1001@10.0.0.1:7961\",\"msgid\":\"setup\",\"to\":\"1002@[fe80::1]:7961\",\"tsxver\":1}\n");
}

TEST(WireEnvelopeTest, UnsetBranchTsxverAndCseqAreNotWritten) {
  TMsgHeader h;
  h.m_strGuid = "redirect_ind";
  h.m_strMsgId = "redirect_ind";
  std::string text;
  RtcBuildMessage(h, nullptr, text);
  // Only branch, tsxver and cseq disappear when unset; callid, from, msgid and to are written even
  // when empty.
  EXPECT_EQ(text, "{\"callid\":\"redirect_ind\",\"data\":null,\"from\":\"\",\"msgid\":\"redirect_ind\",\"to\":\"\"}\n");
}

TEST(WireEnvelopeTest, KeepaliveWithoutBodyIsWrittenByteForByte) {
  TMsgHeader h;
  h.m_strGuid = "bench-call";
  h.m_strMsgId = "keepalive";
  h.m_strFrom = "1001";
  h.m_strTo = "2002";
  h.m_nCseq = 2;
  // Old content in the target shows that the builder replaces the text and doesn't append to it.
  std::string text = "left over";
  RtcBuildEmptyMessage(h, text);
  EXPECT_EQ(text,
            "{\"callid\":\"bench-call\",\"cseq\":2,\"data\":null,\"from\":\"1001\",\"msgid\":\"keepalive\",\"to\":\"2002\"}\n");
  std::string viaWriter;
  RtcBuildMessage(h, nullptr, viaWriter);
  EXPECT_EQ(text, viaWriter);
}

// The header-only writer gives the general writer's bytes for every header:
// each key set or not, numbers at their limits, and texts with every byte
// value (those that need escaping go through the general writer).
TEST(WireEnvelopeTest, MessageWithoutBodyMatchesTheGeneralWriterForEveryHeader) {
  std::vector<TMsgHeader> headers;
  headers.push_back(FullHeader());
  headers.push_back(TMsgHeader{});
  // The three mask bits give the eight combinations of an empty branch, a zero tsxver and a
  // negative cseq. Mask 5, for example, clears the branch and sets cseq to -5 but keeps tsxver at
  // 1.
  for (int mask = 0; mask < 8; ++mask) {
    TMsgHeader h = FullHeader();
    if ((mask & 1) != 0) h.m_strBranch.clear();
    if ((mask & 2) != 0) h.m_nTsxVer = 0;
    if ((mask & 4) != 0) h.m_nCseq = -5;
    headers.push_back(h);
  }
  TMsgHeader limits = FullHeader();
  limits.m_nCseq = std::numeric_limits<int32_t>::max();
  limits.m_nTsxVer = std::numeric_limits<int32_t>::max();
  headers.push_back(limits);
  for (int c = 0; c < 256; ++c) {
    // Built as a std::string so that byte 0 stays inside the text: for c = 0 the result has three
    // bytes, not one.
    const std::string odd = std::string("a") + static_cast<char>(c) + "z";
    TMsgHeader h = FullHeader();
    // Spreads the 256 byte values over the five text fields, so each value is tried in one of
    // them: the quote (34) lands in the branch, the backslash (92) in from and the line feed (10)
    // in the guid. Bytes from 128 up aren't valid UTF-8 on their own; here the two writers only
    // have to agree on them.
    switch (c % 5) {
      case 0: h.m_strGuid = odd; break;
      case 1: h.m_strMsgId = odd; break;
      case 2: h.m_strFrom = odd; break;
      case 3: h.m_strTo = odd; break;
      default: h.m_strBranch = odd; break;
    }
    headers.push_back(h);
  }
  TMsgHeader utf8 = FullHeader();
  // Two complete three-byte UTF-8 characters, in contrast to the lone high bytes above.
  utf8.m_strFrom = "\xe5\xbc\xa0\xe4\xb8\x89@host";
  headers.push_back(utf8);
  for (const TMsgHeader& h : headers) {
    std::string direct;
    std::string viaWriter;
    RtcBuildEmptyMessage(h, direct);
    RtcBuildMessage(h, nullptr, viaWriter);
    EXPECT_EQ(direct, viaWriter);
  }
}

TEST(WireEnvelopeTest, BodyGoesUnderDataAndParsesBack) {
  TRtcVendorData vendor;
  std::strcpy(vendor.m_achProduct, "desk \"pro\"");
  std::strcpy(vendor.m_achVersion, "5.1");
  std::string text;
  // The callback gets the "data" value to fill in; the envelope keys around it come from the
  // header.
  RtcBuildMessage(FullHeader(), [&](Json::Value& data) { data["vendor"] = RtcJsonVendor(vendor); }, text);
  EXPECT_NE(text.find("\"data\":{\"vendor\":{\"product\":\"desk \\\"pro\\\"\",\"version\":\"5.1\"}}"),
            std::string::npos)
      << text;

  Json::Value root;
  const Json::Value* data = nullptr;
  // A fatal check, because the lines below dereference data.
  ASSERT_TRUE(RtcParseMessage(text.data(), text.size(), root, &data));
  ASSERT_NE(data, nullptr);
  TRtcVendorData back;
  ASSERT_NE(RtcJsonObject(*data, "vendor"), nullptr);
  EXPECT_TRUE(RtcJsonAsVendor(*RtcJsonObject(*data, "vendor"), back));
  EXPECT_STREQ(back.m_achProduct, "desk \"pro\"");
  EXPECT_STREQ(back.m_achVersion, "5.1");
}

struct ParseCase {
  const char* name;
  std::string text;
  // Whether the parse succeeds; data_is_object then separates a real body from a null or missing
  // one, since both are accepted.
  bool accepted;
  bool data_is_object;
};

// Wraps the given number of empty arrays into "data": Nested(2) gives {"data":[[]]}.
std::string Nested(int depth) {
  std::string s = "{\"data\":";
  for (int i = 0; i < depth; ++i) s += "[";
  for (int i = 0; i < depth; ++i) s += "]";
  return s + "}";
}

TEST(WireEnvelopeTest, ReceivedTextIsRefusedUnlessRootIsAnObjectAndDataAnObjectOrNull) {
  // The string alone has kRtcMaxMsgLen characters, so the JSON around it pushes a well-formed
  // message over the limit.
  const std::string big = "{\"msgid\":\"keepalive\",\"data\":{\"s\":\"" + std::string(kRtcMaxMsgLen, 'x') + "\"}}";
  const ParseCase cases[] = {
      {"object data", "{\"msgid\":\"x\",\"data\":{\"a\":1}}", true, true},
      {"null data", "{\"msgid\":\"x\",\"data\":null}", true, false},
      {"missing data", "{\"msgid\":\"x\"}", true, false},
      {"comments", "// lead\n{\"data\":{/* c */\"a\":1}}\n", true, true},
      {"not json", "{\"msgid\":", false, false},
      {"empty", "", false, false},
      {"root array", "[1,2,3]", false, false},
      {"root string", "\"text\"", false, false},
      {"root number", "42", false, false},
      {"data string", "{\"data\":\"text\"}", false, false},
      {"data array", "{\"data\":[{\"a\":1}]}", false, false},
      {"data number", "{\"data\":7}", false, false},
      {"data true", "{\"data\":true}", false, false},
      {"deep nesting", Nested(5000), false, false},
      {"over 1 MiB", big, false, false},
  };
  // The 5000 levels matter because jsoncpp's reader throws beyond its stack limit, 1000 by
  // default; the parse has to report this as false, not as an exception.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value root;
    const Json::Value* data = nullptr;
    EXPECT_EQ(RtcParseMessage(c.text.data(), c.text.size(), root, &data), c.accepted);
    if (c.accepted) {
      // An accepted message yields a usable pointer even when "data" is null or missing, so
      // receivers test isObject() and not the pointer.
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->isObject(), c.data_is_object);
    }
  }
}

TEST(WireEnvelopeTest, ParseReadsOnlyTheGivenLength) {
  const std::string text = "{\"data\":{\"a\":1}}GARBAGE";
  Json::Value root;
  const Json::Value* data = nullptr;
  // Seven bytes less drops exactly "GARBAGE", so the parse must stop at the given length and not
  // at the terminator. Ten bytes end inside {"data":{" and leave the object open.
  EXPECT_TRUE(RtcParseMessage(text.data(), text.size() - 7, root, &data));
  EXPECT_FALSE(RtcParseMessage(text.data(), 10, root, &data));
}

// ---------------------------------------------------------------- conversion rules

Json::Value Parse(const char* text) {
  // Unlike RtcParseMessage, RtcParseJson accepts any root here, including scalars and arrays,
  // which the tests below rely on.
  Json::Value v;
  // A non-fatal check, since gtest's ASSERT macros need a function that returns void.
  EXPECT_TRUE(RtcParseJson(text, std::strlen(text), v)) << text;
  return v;
}

// A number is first taken as a non-negative int32 and then cut to the field's width. 70000 is
// therefore read as 70000 - 65536 = 4464, while 3000000000 is refused because it doesn't fit an
// int32. 5.0 counts as an integer, 5.5 doesn't.
TEST(WireConversionTest, SixteenBitFieldsTakeNonNegativeInt32AndTruncate) {
  struct Case {
    const char* json;
    bool read;
    uint16_t value;
  } const cases[] = {
      {"{\"v\":65535}", true, 65535}, {"{\"v\":70000}", true, 4464}, {"{\"v\":5.0}", true, 5},
      {"{\"v\":-1}", false, 0},       {"{\"v\":5.5}", false, 0},     {"{\"v\":\"5\"}", false, 0},
      {"{\"v\":true}", false, 0},     {"{\"v\":null}", false, 0},    {"{\"v\":3000000000}", false, 0},
      {"{\"w\":1}", false, 0},        {"[1]", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    uint16_t out = 0;
    EXPECT_EQ(RtcJsonGetU16(Parse(c.json), "v", out), c.read);
    EXPECT_EQ(out, c.value);
    uint8_t small = 0;
    EXPECT_EQ(RtcJsonGetU8(Parse(c.json), "v", small), c.read);
    // The 8-bit reader follows the same rule with fewer bits: 70000 ends up as 4464 modulo 256,
    // which is 112.
    EXPECT_EQ(small, static_cast<uint8_t>(c.value));
  }
}

// These readers refuse what doesn't fit and never truncate: 4294967295 is read only as unsigned,
// -5 only as signed, and 4294967296 as neither.
TEST(WireConversionTest, ThirtyTwoBitFieldsFollowTheirRanges) {
  struct Case {
    const char* json;
    bool u32_read;
    uint32_t u32;
    bool s32_read;
    int32_t s32;
  } const cases[] = {
      {"{\"v\":4294967295}", true, 4294967295u, false, 0},
      {"{\"v\":4294967296}", false, 0, false, 0},
      {"{\"v\":-5}", false, 0, true, -5},
      {"{\"v\":2147483647}", true, 2147483647u, true, 2147483647},
      {"{\"v\":-2147483649}", false, 0, false, 0},
      {"{\"v\":7.0}", true, 7, true, 7},
      {"{\"v\":false}", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    uint32_t u = 0;
    int32_t s = 0;
    EXPECT_EQ(RtcJsonGetU32(Parse(c.json), "v", u), c.u32_read);
    EXPECT_EQ(u, c.u32);
    EXPECT_EQ(RtcJsonGetS32(Parse(c.json), "v", s), c.s32_read);
    EXPECT_EQ(s, c.s32);
  }
}

TEST(WireConversionTest, BooleansOnlyFromTrueAndFalse) {
  // 7 is neither boolean result, so it shows whether the reader wrote to the flag; a refused value
  // must leave it as it was.
  int32_t flag = 7;
  EXPECT_TRUE(RtcJsonGetBool(Parse("{\"b\":true}"), "b", flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(RtcJsonGetBool(Parse("{\"b\":false}"), "b", flag));
  EXPECT_EQ(flag, 0);
  flag = 7;
  EXPECT_FALSE(RtcJsonGetBool(Parse("{\"b\":1}"), "b", flag));
  EXPECT_FALSE(RtcJsonGetBool(Parse("{\"b\":\"true\"}"), "b", flag));
  EXPECT_EQ(flag, 7);
  // Writing is looser than reading: a non-zero number such as 5 becomes true.
  EXPECT_EQ(RtcJsonBool(5), Json::Value(true));
}

TEST(WireConversionTest, TextIsCutToTheArrayAndNulTerminated) {
  const std::string long_name(200, 'n');
  Json::Value obj(Json::objectValue);
  obj["name"] = long_name;
  char field[kRtcNameLen];
  // Filled with a non-zero byte so that the terminator found after the 128 kept characters must
  // come from the reader and not from a zeroed array.
  std::memset(field, 'x', sizeof field);
  EXPECT_TRUE(RtcJsonGetText(obj, "name", field));
  EXPECT_EQ(std::string(field), long_name.substr(0, 128));

  char kept[8] = "keep";
  obj["name"] = 12;
  EXPECT_FALSE(RtcJsonGetText(obj, "name", kept));
  EXPECT_STREQ(kept, "keep");

  // An array filled to its last byte has no terminator, so the writer must stop at the array's
  // size.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(RtcJsonText(unterminated), Json::Value("abcd"));
}

TEST(WireConversionTest, ArrayCountIsCappedAndWrongTypesCountZero) {
  // The last argument is the capacity of the caller's array: five elements against a capacity of 3
  // count as 3, so a loop up to the count can't run past it.
  EXPECT_EQ(RtcJsonArrayCount(Parse("{\"a\":[1,2,3,4,5]}"), "a", 3), 3u);
  EXPECT_EQ(RtcJsonArrayCount(Parse("{\"a\":[1,2]}"), "a", 3), 2u);
  EXPECT_EQ(RtcJsonArrayCount(Parse("{\"a\":{\"0\":1}}"), "a", 3), 0u);
  EXPECT_EQ(RtcJsonArrayCount(Parse("{\"a\":\"xyz\"}"), "a", 3), 0u);
  EXPECT_EQ(RtcJsonArrayCount(Parse("[1,2]"), "a", 3), 0u);
}

TEST(WireConversionTest, WrongTypedContainersNeverThrow) {
  // jsoncpp's own accessors throw on these; the readers report absence.
  const char* const roots[] = {"[1,2]", "\"s\"", "7", "null", "true", "{\"k\":[1]}", "{\"k\":true}"};
  for (const char* text : roots) {
    SCOPED_TRACE(text);
    const Json::Value v = Parse(text);
    uint16_t u = 0;
    char buf[8] = {};
    tagPFC_IPADDR addr;
    EXPECT_FALSE(RtcJsonGetU16(v, "k", u));
    EXPECT_FALSE(RtcJsonGetText(v, "k", buf));
    EXPECT_FALSE(RtcJsonGetAddr(v, "k", addr));
    EXPECT_EQ(RtcJsonObject(v, "k"), nullptr);
    TRtcVendorData vendor;
    // The result only says whether the value was an object: {"k":[1]} has none of the vendor keys
    // and still gives true.
    EXPECT_EQ(RtcJsonAsVendor(v, vendor), v.isObject());
    EmRtcMediaType media = emRtcMediaAudio;
    RtcJsonGetEnum(v, "k", media);
    // Enum reads differ from the readers above: an absent or wrongly typed member resets the
    // target to the table's default, so a preset such as audio doesn't survive.
    EXPECT_EQ(media, emRtcMediaUnknown);
  }
}

TEST(WireConversionTest, AddressesWriteNumericTextAndReadTheFamilyFromAColon) {
  tagPFC_IPADDR v4;
  v4.nFamily = kRtcAddrFamilyV4;
  const uint8_t ip4[4] = {192, 168, 1, 20};
  std::memcpy(v4.abyAddr, ip4, 4);
  v4.wPort = 65535;
  EXPECT_EQ(RtcWriteCompact(RtcJsonAddr(v4)), "{\"ip\":\"192.168.1.20\",\"port\":65535}\n");

  tagPFC_IPADDR none;
  // With a family that has no numeric text the ip is written empty, but the port is still written.
  none.nFamily = 3;
  none.wPort = 10;
  EXPECT_EQ(RtcWriteCompact(RtcJsonAddr(none)), "{\"ip\":\"\",\"port\":10}\n");

  tagPFC_IPADDR back;
  // The colon in the ip selects IPv6; the bytes are stored in network order, so 0xfe comes first
  // and the final 2 lands in byte 15.
  ASSERT_TRUE(RtcJsonAsAddr(Parse("{\"ip\":\"fe80::2\",\"port\":7961}"), back));
  EXPECT_EQ(back.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(back.abyAddr[0], 0xfe);
  EXPECT_EQ(back.abyAddr[15], 2);
  EXPECT_EQ(back.wPort, 7961);

  tagPFC_IPADDR four;
  ASSERT_TRUE(RtcJsonAsAddr(Parse("{\"ip\":\"10.1.2.3\",\"port\":70000}"), four));
  EXPECT_EQ(four.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(four.abyAddr[3], 3);
  // The port follows the 16-bit rule, so 70000 becomes 4464.
  EXPECT_EQ(four.wPort, 4464);

  tagPFC_IPADDR kept;
  kept.wPort = 99;
  // A refused port doesn't refuse the address: the call still succeeds and the port keeps the
  // value it had before.
  ASSERT_TRUE(RtcJsonAsAddr(Parse("{\"ip\":\"10.1.2.3\",\"port\":-1}"), kept));
  EXPECT_EQ(kept.wPort, 99);
}

TEST(WireConversionTest, AddressOrderIgnoresUnusedBytes) {
  tagPFC_IPADDR a;
  a.abyAddr[0] = 10;
  a.wPort = 1;
  tagPFC_IPADDR b = a;
  b.abyAddr[9] = 0x55;  // beyond the four bytes of IPv4
  b.dwScopeId = 3;
  const TRtcAddrLess less;
  // Neither address being less than the other makes them equivalent, so a map ordered by
  // TRtcAddrLess treats both as one key.
  EXPECT_FALSE(less(a, b));
  EXPECT_FALSE(less(b, a));
  b.wPort = 2;
  EXPECT_TRUE(less(a, b));
  // Copying a again drops the other port, scope and stray byte, so that the family alone decides
  // the next comparison.
  b = a;
  b.nFamily = kRtcAddrFamilyV6;
  EXPECT_TRUE(less(a, b));
}

TEST(WireConversionTest, SharedSubRecordsUseTheirKeys) {
  // 65535 must come out as a positive number; a signed 16-bit conversion would write -1.
  TRtcLabel label{3, 65535};
  EXPECT_EQ(RtcWriteCompact(RtcJsonLabel(label)), "{\"mcu\":3,\"mt\":65535}\n");
  TRtcCustomItem item;
  std::strcpy(item.m_achType, "t");
  std::strcpy(item.m_achValue, "v");
  EXPECT_EQ(RtcWriteCompact(RtcJsonCustomItem(item)), "{\"type\":\"t\",\"value\":\"v\"}\n");
  char name[kRtcNameLen] = "alice";
  EXPECT_EQ(RtcWriteCompact(RtcJsonNameObject(name, sizeof name)), "{\"name\":\"alice\"}\n");
  EXPECT_EQ(RtcWriteCompact(RtcJsonStrBody("sdp_pubanswer")), "{\"str\":\"sdp_pubanswer\"}\n");
}

// ---------------------------------------------------------------- names

TEST(WireNamesTest, ClassTablesHoldTheWireNamesInTypeOrder) {
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassReg, 3), "unregister_rsp");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassCall, 1), "callincomming");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassCall, 8), "redirect");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassConf, 0), "transport_req");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassConf, 10), "mixStreamlist_notify");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassConf, 59), "restartICE_req");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassConf, 83), "auto_ack");
  EXPECT_STREQ(RtcMsgName(emRtcMsgClassWithoutCall, 2), "facility");
  // Types count from 0, so 83 is the last conference message and 84 is already outside. A type or
  // class out of range gives a null pointer; RtcMsgNameOrUnknown gives a printable text instead.
  EXPECT_EQ(RtcMsgName(emRtcMsgClassConf, 84), nullptr);
  EXPECT_EQ(RtcMsgName(emRtcMsgClassReg, -1), nullptr);
  EXPECT_EQ(RtcMsgName(5, 0), nullptr);
  EXPECT_STREQ(RtcMsgNameOrUnknown(emRtcMsgClassCall, 9), "unknown");

  // Every name is unique across the four classes (the name map depends on it).
  std::vector<std::string> all;
  for (int cls = 1; cls <= 4; ++cls)
    for (int t = 0; RtcMsgName(cls, t) != nullptr; ++t) all.push_back(RtcMsgName(cls, t));
  // The conference class supplies 84 names (0 to 83) and the call class 9 (0 to 8), which leaves 7
  // for the other two. Adding a message means raising this total.
  EXPECT_EQ(all.size(), 100u);
  std::sort(all.begin(), all.end());
  // adjacent_find compares neighbours only, so the sort above is what brings equal names together.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
