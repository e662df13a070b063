// The JSON texts of "custom_msg": the request builders (exact writer text),
// the readers of pushes, and the compressed terminal lists (Base64 of zlib
// of JSON, bounded into the fixed list records).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "mtbustest/bus_harness.h"
#include "mtrtcconvert.h"
#include "mtservicetest/service_fixture.h"
#include "mtutils/mtcrypto.h"
#include "frame_log.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

// Calls the converters directly and checks both directions. Built requests are compared as whole
// text where the layout matters and parsed back where just the shape does; readers often start
// from preset fields, so that "left alone" differs from "set to zero". For the lists, ConvertItem
// writes items, ConvertPacked compresses and encodes the text, and RtcReadCompressedTerLists
// undoes both and splits the items into an online and an offline record. It returns false with
// both records untouched if the body cannot be decoded or inflated, but true with two emptied
// lists if the inflated text is no usable list.
Json::Value ConvertParse(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors << "\n" << text;
  return root;
}

// ---- builders

TEST(ConvertJson, StatusRequestText) {
  TRtcTypeValue rec;
  ASSERT_TRUE(RtcBuildStatusReq(rec, kRtcCustomTransparent, kRtcReqConfStatus, "0001234"));
  // The number is passed and written as a string, so its leading zeros survive. The keys come out
  // in alphabetical order, as jsoncpp stores object members sorted, whatever order the builder
  // sets them in.
  EXPECT_STREQ(rec.m_achType, "Transparent_channel_msg");
  EXPECT_STREQ(rec.m_achValue,
               "{\n"
               "   \"conf_164\" : \"0001234\",\n"
               "   \"id\" : 1,\n"
               "   \"type\" : \"ConfStatusReq\"\n"
               "}\n");
}

TEST(ConvertJson, RangeRequestText) {
  TRtcTypeValue rec;
  // The last three arguments land in "status", "start" and "end". The end is the largest 32-bit
  // value and must be written unsigned; taken as a signed int it would appear as -1.
  ASSERT_TRUE(RtcBuildRangeReq(rec, kRtcCustomConfInfoSub, kRtcReqGetRangeTer, "55", 1, 0, 4294967295u));
  EXPECT_STREQ(rec.m_achType, "confinfo_subscribe");
  EXPECT_STREQ(rec.m_achValue,
               "{\n"
               "   \"body\" : {\n"
               "      \"end\" : 4294967295,\n"
               "      \"start\" : 0,\n"
               "      \"status\" : 1\n"
               "   },\n"
               "   \"conf_164\" : \"55\",\n"
               "   \"id\" : 1,\n"
               "   \"type\" : \"GetRangeTerlistReq\"\n"
               "}\n");
}

TEST(ConvertJson, TerminalStatusRequestTextAndEmptyIds) {
  mt::TRtcGetMtStatusParam param;
  param.add_dwassignmtid(3);
  param.add_dwassignmtid(12);
  param.set_dwstatus(2);
  param.set_dwstart(1);
  param.set_dwend(16);
  TRtcTypeValue rec;
  ASSERT_TRUE(RtcBuildTerStatusReq(rec, kRtcCustomTransparent, kRtcReqGetMtlistStatus, "9", param));
  EXPECT_STREQ(rec.m_achValue,
               "{\n"
               "   \"body\" : {\n"
               "      \"assign_mtids\" : [ 3, 12 ],\n"
               "      \"end\" : 16,\n"
               "      \"start\" : 1,\n"
               "      \"status\" : 2\n"
               "   },\n"
               "   \"conf_164\" : \"9\",\n"
               "   \"id\" : 1,\n"
               "   \"type\" : \"GetMtlistStatusReq\"\n"
               "}\n");

  // With no ids the builder leaves "assign_mtids" out altogether and does not write an empty
  // array. The other body fields must still be there, so the range is checked too.
  param.clear_dwassignmtid();
  ASSERT_TRUE(RtcBuildTerStatusReq(rec, kRtcCustomTransparent, kRtcReqGetMtlistStatus, "9", param));
  // Being const, this value can be searched without side effects: a lookup of a missing key gives
  // null and adds nothing to the object.
  const Json::Value root = ConvertParse(rec.m_achValue);
  EXPECT_FALSE(root["body"].isMember("assign_mtids"));
  EXPECT_EQ(root["body"]["end"].asUInt(), 16u);
}

TEST(ConvertJson, SubscriptionModes) {
  struct Row {
    uint32_t mode;
    const char* type;
  };
  // A mode other than 1 or 2 is not refused: the call still returns true and the text carries an
  // empty "type". A caller that needs a known mode has to check it beforehand.
  const Row rows[] = {{1, "Subscribe"}, {2, "CancelSubscribe"}, {0, ""}, {3, ""}};
  for (const auto& r : rows) {
    TRtcTypeValue rec;
    ASSERT_TRUE(RtcBuildSubscription(rec, kRtcCustomConfInfoSub, r.mode, 3));
    EXPECT_EQ(std::string(rec.m_achValue),
              std::string("{\n   \"datatype\" : 3,\n   \"type\" : \"") + r.type + "\"\n}\n")
        << r.mode;
  }
}

TEST(ConvertJson, ConferenceChangeBodies) {
  TRtcTypeValue rec;
  // The request code picks which flags are written. Here the first becomes "conf_mute" 1 and the
  // second "isbanmtcancelmute" 0, while the third is true yet no "watermark" appears. Flags are
  // written as the numbers 1 and 0, not as true and false.
  ASSERT_TRUE(RtcBuildConfChange(rec, kRtcCustomTransparent, kRtcReqModConfMut, "77", true, false, true));
  EXPECT_STREQ(rec.m_achValue,
               "{\n"
               "   \"body\" : {\n"
               "      \"conf_mute\" : 1,\n"
               "      \"isbanmtcancelmute\" : 0\n"
               "   },\n"
               "   \"conf_164\" : \"77\",\n"
               "   \"id\" : 1,\n"
               "   \"type\" : \"ModConfMutReq\"\n"
               "}\n");
  ASSERT_TRUE(RtcBuildConfChange(rec, kRtcCustomTransparent, kRtcReqModWatermark, "77", false, true, true));
  Json::Value root = ConvertParse(rec.m_achValue);
  EXPECT_EQ(root["type"].asString(), "ModWatermarkReq");
  // The names are compared before any lookup by key, because operator[] on a value that is not
  // const inserts a missing key as null and would change the list.
  EXPECT_EQ(root["body"].getMemberNames(), std::vector<std::string>{"watermark"});
  // jsoncpp's isInt() is false for a boolean, so this holds the flag to being a number; asInt()
  // alone would also turn true into 1.
  EXPECT_TRUE(root["body"]["watermark"].isInt());
  EXPECT_EQ(root["body"]["watermark"].asInt(), 1);

  // Request code 2 names nothing: an empty "type" and a null "body".
  ASSERT_TRUE(RtcBuildConfChange(rec, 0, 2, "77", true, true, true));
  EXPECT_STREQ(rec.m_achType, "");
  root = ConvertParse(rec.m_achValue);
  EXPECT_EQ(root["type"].asString(), "");
  // This has to come before root["body"] is used: on a value that is not const that lookup would
  // itself create a null "body", and a builder that left the key out would go unnoticed.
  EXPECT_TRUE(root.isMember("body"));
  EXPECT_TRUE(root["body"].isNull());
}

TEST(ConvertJson, TextThatDoesNotFitIsRefused) {
  TRtcTypeValue rec;
  // Old text is put in first, so that the empty string afterwards shows that a refused build
  // clears the value and leaves neither the old request nor a cut one behind.
  std::strcpy(rec.m_achValue, "old");
  EXPECT_FALSE(RtcBuildStatusReq(rec, kRtcCustomTransparent, kRtcReqConfStatus, std::string(9000, '1')));
  EXPECT_STREQ(rec.m_achValue, "");
  // The largest number that still fits: the text is 8191 bytes at most.
  const std::string head = "{\n   \"conf_164\" : \"";
  const std::string tail = "\",\n   \"id\" : 1,\n   \"type\" : \"ConfStatusReq\"\n}\n";
  // One byte is kept for the closing zero. With the 19 characters of head and the 46 of tail, 8191
  // - 19 - 46 leaves 8126 digits, and one more must be refused.
  const size_t room = sizeof rec.m_achValue - 1 - head.size() - tail.size();
  EXPECT_TRUE(RtcBuildStatusReq(rec, kRtcCustomTransparent, kRtcReqConfStatus, std::string(room, '1')));
  EXPECT_EQ(std::strlen(rec.m_achValue), sizeof rec.m_achValue - 1);
  EXPECT_FALSE(RtcBuildStatusReq(rec, kRtcCustomTransparent, kRtcReqConfStatus, std::string(room + 1, '1')));
}

// ---- readers

TEST(ConvertJson, TypeCodeAndResult) {
  // 99 marks "not written". The reader reports an unknown or missing type just by leaving the code
  // alone, so a caller has to set a start value of its own.
  uint32_t code = 99;
  RtcReadTypeCode(ConvertParse(R"({"type":"GetRangeTerlistRsp"})"), code);
  EXPECT_EQ(code, 8u);
  // The array matters here: jsoncpp does not allow a lookup by name on an array, so the reader has
  // to check for an object before it asks for "type".
  for (const char* text : {R"({"type":5})", R"({})", R"([1])", R"({"type":"Other"})"}) {
    code = 99;
    RtcReadTypeCode(ConvertParse(text), code);
    EXPECT_EQ(code, 99u) << text;
  }
  EXPECT_EQ(RtcReadResult(ConvertParse(R"({"body":{"result":7}})")), 7u);
  // A negative number, a number in quotes, a body that is no object and a missing body all read as
  // 0. A result of 0 therefore does not prove that the message carried one.
  for (const char* text : {R"({"body":{"result":-1}})", R"({"body":{"result":"7"}})", R"({"body":7})", R"({})"})
    EXPECT_EQ(RtcReadResult(ConvertParse(text)), 0u) << text;
}

TEST(ConvertJson, ParticipantsCount) {
  mt::TConfParticipantsCount c;
  RtcReadParticipantsCount(ConvertParse(R"({"conf_164":"1","online_mt_num":4,"online_audience_num":250})"), c);
  EXPECT_EQ(c.strconfe164(), "1");
  EXPECT_EQ(c.dwspeakingcount(), 4u);
  EXPECT_EQ(c.dwaudiencecount(), 250u);
  // Wrong types and missing keys leave the fields as they were.
  RtcReadParticipantsCount(ConvertParse(R"({"conf_164":2,"online_mt_num":"5"})"), c);
  EXPECT_EQ(c.strconfe164(), "1");
  EXPECT_EQ(c.dwspeakingcount(), 4u);
  EXPECT_EQ(c.dwaudiencecount(), 250u);
  // A fresh message shows that the field stays unset, which the has_ call tells apart from a field
  // set to an empty string.
  mt::TConfParticipantsCount fresh;
  RtcReadParticipantsCount(ConvertParse("[]"), fresh);
  EXPECT_FALSE(fresh.has_strconfe164());
}

TEST(ConvertJson, TerminalStatusList) {
  mt::TTerStatusList list;
  // The items differ in what they lack: the second has just a label, the last has no label and a
  // "status" of the wrong type. Both still make an entry, since being an object is enough.
  RtcReadTerStatusList(ConvertParse(R"({"body":{"bEnd":true,"terminfo":[
      {"status":1,"mute":1,"silence":0,"label":{"mcu":192,"mt":3}},
      {"label":{"mt":4}},
      7,
      {"status":"x","mute":true}]}})"),
                       list);
  EXPECT_TRUE(list.bend());
  ASSERT_EQ(list.terstatuslist_size(), 3);  // the item that is not an object is skipped
  EXPECT_EQ(list.terstatuslist(0).dwstatus(), 1u);
  EXPECT_EQ(list.terstatuslist(0).dwmute(), 1u);
  EXPECT_EQ(list.terstatuslist(0).mtid().mcu_id(), 192u);
  EXPECT_EQ(list.terstatuslist(0).mtid().ter_id(), 3u);
  EXPECT_EQ(list.terstatuslist(1).dwstatus(), 0u);  // missing: 0
  EXPECT_EQ(list.terstatuslist(1).mtid().ter_id(), 4u);
  EXPECT_EQ(list.terstatuslist(2).dwstatus(), 0u);  // wrong type: 0
  EXPECT_EQ(list.terstatuslist(2).dwmute(), 0u);

  mt::TTerStatusList untouched;
  // The flag is set beforehand to show that neither text below resets it to false. An object in
  // place of the "terminfo" array adds no entries, and a body that is a string is passed over.
  untouched.set_bend(true);
  RtcReadTerStatusList(ConvertParse(R"({"body":{"bEnd":1,"terminfo":{}}})"), untouched);
  RtcReadTerStatusList(ConvertParse(R"({"body":"x"})"), untouched);
  EXPECT_TRUE(untouched.bend());
  EXPECT_EQ(untouched.terstatuslist_size(), 0);
}

TEST(ConvertJson, ConferenceMute) {
  mt::TMtConfInfo info;
  RtcReadConfMute(ConvertParse(R"({"body":{"conf_mute":1,"isbanmtcancelmute":0,"watermark":1,"audience_num":9}})"),
                  info);
  EXPECT_TRUE(info.is_all_init_dumb());
  EXPECT_FALSE(info.is_banmtcancelmute());
  EXPECT_TRUE(info.is_watermark());
  EXPECT_EQ(info.audience_num(), 9u);
  // Only 1 is true; wrong types leave the fields.
  RtcReadConfMute(ConvertParse(R"({"body":{"conf_mute":2,"isbanmtcancelmute":true,"watermark":"1"}})"), info);
  EXPECT_FALSE(info.is_all_init_dumb());
  EXPECT_FALSE(info.is_banmtcancelmute());
  EXPECT_TRUE(info.is_watermark());
  EXPECT_EQ(info.audience_num(), 9u);
}

// ---- compressed terminal lists

// "body": Base64 of zlib of the text.
Json::Value ConvertPacked(const std::string& text) {
  // compressBound gives the worst case for the buffer. compress then overwrites packedLen with the
  // size really used, and the string must be cut to it, or trailing zero bytes would be encoded as
  // well.
  uLongf packedLen = compressBound(text.size());
  std::string packed(packedLen, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                     reinterpret_cast<const Bytef*>(text.data()), text.size()),
            Z_OK);
  packed.resize(packedLen);
  // Base64 makes 4 characters of every 3 bytes and rounds up to a full group. The spare 8 cover
  // what the division cuts off: 11 bytes need 16 characters, but 11 * 4 / 3 is 14.
  std::string b64(packed.size() * 4 / 3 + 8, '\0');
  b64.resize(mtBase64Encode(reinterpret_cast<const uint8_t*>(packed.data()), static_cast<uint32_t>(packed.size()),
                            b64.data()));
  Json::Value msg(Json::objectValue);
  msg["type"] = "GetRangeTerlistRsp";
  msg["body"] = b64;
  return msg;
}

// Writes one list item as raw JSON. A negative status leaves the key out, which differs from
// status 0. The extra text is one or more complete members without a leading comma, and nothing is
// escaped. ConvertItem(0, 2) gives {"label":{"mcu":192,"mt":2},"status":0}.
std::string ConvertItem(int status, int mt, const std::string& extra = "") {
  std::string item = "{\"label\":{\"mcu\":192,\"mt\":" + std::to_string(mt) + "}";
  if (status >= 0) item += ",\"status\":" + std::to_string(status);
  if (!extra.empty()) item += "," + extra;
  return item + "}";
}

TEST(ConvertTerLists, OnlineOfflineSplitAndEntryFields) {
  const std::string text = "{\"bEnd\":true,\"terminfo\":[" +
                           ConvertItem(1, 1,
                                       "\"displayname\":\"room-a\",\"e164\":\"5550001\",\"ssrc\":11,"
                                       "\"addr\":{\"ip\":\"10.0.0.9\"},\"audio_joinconf\":2,\"subtype\":4") +
                           "," + ConvertItem(0, 2, "\"ssrc\":12,\"mtcsrc\":\"4000000000\",\"addr\":{\"ip\":\"fe80::2\"}") +
                           "," + ConvertItem(-1, 3, "\"audio_joinconf\":0") +  // follows the offline item
                           "," + ConvertItem(3, 4) + "]}";
  TRtcTerminalList on, off;
  on.m_emLeftReason = 5;
  ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(text), on, off));
  // The end flag belongs to the whole message, so both records get it. The status set on each
  // record is fixed, 1 for online and 2 for offline, and is not taken from the items, whose
  // statuses here include 3 and 0.
  EXPECT_EQ(on.m_bEnd, 1);
  EXPECT_EQ(off.m_bEnd, 1);
  EXPECT_EQ(on.m_emStatus, 1);
  EXPECT_EQ(off.m_emStatus, 2);
  ASSERT_EQ(on.m_wListCount, 2);
  ASSERT_EQ(off.m_wListCount, 2);
  EXPECT_EQ(on.m_atTermInfo[0].m_tLabel.m_wMtNo, 1);
  EXPECT_EQ(on.m_atTermInfo[1].m_tLabel.m_wMtNo, 4);
  EXPECT_EQ(off.m_atTermInfo[0].m_tLabel.m_wMtNo, 2);
  EXPECT_EQ(off.m_atTermInfo[1].m_tLabel.m_wMtNo, 3);

  const TRtcTermInfo& a = on.m_atTermInfo[0];
  EXPECT_EQ(a.m_tLabel.m_wMcuNo, 192);
  EXPECT_STREQ(a.m_achAlias, "room-a");
  EXPECT_STREQ(a.m_achE164, "5550001");
  EXPECT_EQ(a.m_dwSSRC, 11u);
  EXPECT_EQ(a.m_tAddr.nFamily, kRtcAddrFamilyV4);
  // The item gives an "ip" and no port, so the port reads as 0.
  EXPECT_EQ(RtcAddrToText(a.m_tAddr), "10.0.0.9:0");
  // The item says 2, and the field holds 1: here a number other than 0 counts as true, unlike the
  // conference mute flags, where 2 is false.
  EXPECT_EQ(a.m_bAudioJoinConf, 1);
  EXPECT_EQ(a.m_emSubType, 4);

  const TRtcTermInfo& b = off.m_atTermInfo[0];
  // "mtcsrc" arrives as text and may use the full unsigned range; 4000000000 would not fit a
  // signed 32-bit int.
  EXPECT_EQ(b.m_dwSSRC, 4000000000u);  // "mtcsrc" replaces "ssrc"
  EXPECT_EQ(b.m_tAddr.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(RtcAddrToText(b.m_tAddr), "[fe80::2]:0");
  EXPECT_EQ(off.m_atTermInfo[1].m_bAudioJoinConf, 0);
}

TEST(ConvertTerLists, StatusCarriesOverAndFirstDefaultsToOnline) {
  // The statuses are none, 0, none, 2, none. Item 1 has nothing before it and counts as online, 3
  // follows 2 to offline, and 5 follows 4 to online. That makes 1, 4, 5 online and 2, 3 offline,
  // so the outcome depends on the order of the items.
  const std::string text = "{\"terminfo\":[" + ConvertItem(-1, 1) + "," + ConvertItem(0, 2) + "," +
                           ConvertItem(-1, 3) + "," + ConvertItem(2, 4) + "," + ConvertItem(-1, 5) + "]}";
  TRtcTerminalList on, off;
  ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(text), on, off));
  EXPECT_EQ(on.m_bEnd, 0);  // "bEnd" missing
  ASSERT_EQ(on.m_wListCount, 3);
  ASSERT_EQ(off.m_wListCount, 2);
  EXPECT_EQ(on.m_atTermInfo[0].m_tLabel.m_wMtNo, 1);
  EXPECT_EQ(on.m_atTermInfo[1].m_tLabel.m_wMtNo, 4);
  EXPECT_EQ(on.m_atTermInfo[2].m_tLabel.m_wMtNo, 5);
  EXPECT_EQ(off.m_atTermInfo[1].m_tLabel.m_wMtNo, 3);
}

TEST(ConvertTerLists, MoreThan64ItemsAreDropped) {
  std::string text = "{\"bEnd\":false,\"terminfo\":[";
  // The limit holds for each record, not for the message. Items 64 to 69 find the online record
  // full and are dropped, but reading must go on, because the offline items come after them.
  for (int i = 0; i < 70; ++i) text += ConvertItem(1, i) + ",";
  for (int i = 0; i < 3; ++i) text += ConvertItem(0, 100 + i) + (i == 2 ? "" : ",");
  text += "]}";
  TRtcTerminalList on, off;
  ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(text), on, off));
  EXPECT_EQ(on.m_wListCount, 64);
  EXPECT_EQ(on.m_atTermInfo[63].m_tLabel.m_wMtNo, 63);
  EXPECT_EQ(off.m_wListCount, 3);  // the other record still fills
  EXPECT_EQ(off.m_atTermInfo[2].m_tLabel.m_wMtNo, 102);
}

TEST(ConvertTerLists, LongTextsAreClippedAndOddValuesKept) {
  const std::string longName(300, 'n');
  // "12ab" must not be taken as 12, and 99999999999 is above 4294967295. In both cases the whole
  // "mtcsrc" is ignored and the "ssrc" read from the same item stands.
  const std::string text = "{\"terminfo\":[" +
                           ConvertItem(1, 1, "\"displayname\":\"" + longName + "\",\"e164\":\"" +
                                                 std::string(129, '5') +
                                                 "\",\"ssrc\":77,\"mtcsrc\":\"12ab\",\"addr\":{\"ip\":\"host\"}") +
                           "," + ConvertItem(1, 2, "\"ssrc\":78,\"mtcsrc\":\"99999999999\"") + "," +
                           ConvertItem(1, 3, "\"ssrc\":79,\"mtcsrc\":\"\",\"displayname\":5") + "]}";
  TRtcTerminalList on, off;
  ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(text), on, off));
  ASSERT_EQ(on.m_wListCount, 3);
  // The alias is cut from 300 characters and the number from 129, just one too many; both end at
  // 128.
  EXPECT_EQ(std::string(on.m_atTermInfo[0].m_achAlias), std::string(128, 'n'));
  EXPECT_EQ(std::string(on.m_atTermInfo[0].m_achE164), std::string(128, '5'));
  EXPECT_EQ(on.m_atTermInfo[0].m_dwSSRC, 77u);  // not a number: "ssrc" stays
  // An "ip" that is no address does not drop the item: the entry is kept with an IPv4 address of
  // all zeros.
  EXPECT_EQ(on.m_atTermInfo[0].m_tAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(RtcAddrToText(on.m_atTermInfo[0].m_tAddr), "0.0.0.0:0");
  EXPECT_EQ(on.m_atTermInfo[1].m_dwSSRC, 78u);  // beyond 32 bits
  EXPECT_EQ(on.m_atTermInfo[2].m_dwSSRC, 79u);  // empty
  EXPECT_STREQ(on.m_atTermInfo[2].m_achAlias, "");
}

TEST(ConvertTerLists, BodiesThatAreRefused) {
  TRtcTerminalList on, off;
  // One marker in each record, in different fields, shows that a refused body changes neither of
  // them.
  on.m_wListCount = 7;
  off.m_emStatus = 9;
  const auto untouched = [&](const char* what) {
    EXPECT_EQ(on.m_wListCount, 7) << what;
    EXPECT_EQ(off.m_emStatus, 9) << what;
  };
  Json::Value msg(Json::objectValue);
  msg["body"] = 5;
  EXPECT_FALSE(RtcReadCompressedTerLists(msg, on, off));
  untouched("not a string");
  EXPECT_FALSE(RtcReadCompressedTerLists(Json::Value(Json::objectValue), on, off));
  untouched("missing");
  msg["body"] = "!!!!";
  EXPECT_FALSE(RtcReadCompressedTerLists(msg, on, off));
  untouched("nothing decodes");
  msg["body"] = "aGVsbG8gd29ybGQ=";  // "hello world": not zlib
  EXPECT_FALSE(RtcReadCompressedTerLists(msg, on, off));
  untouched("zlib error");

  // Base64 that would decode beyond the 24,577-byte buffer.
  msg["body"] = std::string(32772, 'A');  // 24,579 bytes
  EXPECT_FALSE(RtcReadCompressedTerLists(msg, on, off));
  untouched("too long");
  // Line breaks and padding do not count against the bound.
  std::string spaced;
  // With its line breaks the text is 40,960 characters long. Counted in full that would come to
  // 30,720 bytes and be over the bound; without the breaks it is 8192 * 3 = 24,576.
  for (int i = 0; i < 8192; ++i) spaced += "AAAA\n";
  msg["body"] = spaced;  // 24,576 bytes of zeros: not zlib, but decoded
  EXPECT_FALSE(RtcReadCompressedTerLists(msg, on, off));
  untouched("zlib error after a full buffer");
}

TEST(ConvertTerLists, InflatedTextBounds) {
  // A list that inflates beyond 24,576 bytes is a zlib error.
  std::string big = "{\"terminfo\":[],\"pad\":\"" + std::string(24600, 'p') + "\"}";
  TRtcTerminalList on, off;
  on.m_wListCount = 7;
  EXPECT_FALSE(RtcReadCompressedTerLists(ConvertPacked(big), on, off));
  EXPECT_EQ(on.m_wListCount, 7);
  // Exactly 24,576 bytes still read.
  const std::string head = "{\"bEnd\":true,\"terminfo\":[" + ConvertItem(1, 1) + "],\"pad\":\"";
  // The 2 stands for the closing quote and brace added after the padding, so that the whole text
  // comes to the limit exactly.
  const std::string fits = head + std::string(24576 - head.size() - 2, 'p') + "\"}";
  ASSERT_EQ(fits.size(), 24576u);
  ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(fits), on, off));
  EXPECT_EQ(on.m_wListCount, 1);
  EXPECT_EQ(on.m_bEnd, 1);
}

TEST(ConvertTerLists, TextThatIsNotJsonEmptiesBothRecords) {
  // jsoncpp stops at 1000 nested levels by default and reports it by throwing. 1001 brackets go
  // one past that, and the call must still return normally with empty lists.
  const std::string deep = std::string(1001, '[') + std::string(1001, ']');
  const std::string texts[] = {"not json at all", "[1,2]", "{\"terminfo\":5,\"bEnd\":true}", deep,
                               "{\"bEnd\":true,\"terminfo\":[" + ConvertItem(1, 1) + "," + deep + "]}"};
  for (const std::string& text : texts) {
    TRtcTerminalList on, off;
    // Old counts are put in first, so the zeros below can only come from the reader emptying the
    // records. A caller that reuses its records thus never sees entries of an earlier list.
    on.m_wListCount = 7;
    on.m_bEnd = 1;
    off.m_wListCount = 3;
    ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(text), on, off)) << text.substr(0, 60);
    EXPECT_EQ(on.m_wListCount, 0) << text.substr(0, 60);
    EXPECT_EQ(off.m_wListCount, 0) << text.substr(0, 60);
    EXPECT_EQ(on.m_emStatus, 1) << text.substr(0, 60);
    EXPECT_EQ(off.m_emStatus, 2) << text.substr(0, 60);
  }
}

TEST(ConvertTerLists, LogLines) {
  mtservicetest::ServiceFixture fx(mtservicetest::ServiceOptions{.dataStore = false});
  // The capture has to be in place before the first conversion, and Finish() comes after the last,
  // as the lines of both calls are looked up in one text.
  rtcsvctest::FrameLogCapture log(fx.Base() + "/convert.log");
  std::string text = "{\"terminfo\":[";
  // 66 items are two more than a record holds, yet the note about dropped items must appear once,
  // not once for each item.
  for (int i = 0; i < 66; ++i) text += ConvertItem(1, i) + (i == 65 ? "" : ",");
  text += "]}";
  TRtcTerminalList on, off;
  ASSERT_TRUE(RtcReadCompressedTerLists(ConvertPacked(text), on, off));
  Json::Value bad(Json::objectValue);
  bad["body"] = "aGVsbG8gd29ybGQ=";
  EXPECT_FALSE(RtcReadCompressedTerLists(bad, on, off));
  const std::string lines = log.Finish();
  // The Base64 text has 16 characters and decodes to the 11 bytes of "hello world".
  EXPECT_NE(lines.find(" mtBase64Decode length=11  bodybuflen = 16 "), std::string::npos) << lines;
  // -3 is zlib's Z_DATA_ERROR, its answer to input that is not in zlib format.
  EXPECT_NE(lines.find(" uncompress err ..........   result = -3 "), std::string::npos) << lines;
  EXPECT_NE(lines.find(" JsonLen = " + std::to_string(text.size()) + ",  achJsonBuf ={\"terminfo\""),
            std::string::npos);
  EXPECT_EQ(rtcsvctest::FrameCount(lines, "the rest dropped"), 1u) << lines;
}

}  // namespace
