// The NMS commands and the terminal's replies: the upload requests (all
// members required, records left cleared on a refusal, truncation), the
// configuration commands (nothing required, members of another type and
// "cfg"/"config" that are no objects read as absent), the media-collection
// command (operate, the interval's leading number, the raw text cut at 512)
// and the styled text of every reply builder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "nms/agt_records.h"
#include "nms/nms_codec.h"
#include "nms/nms_events.h"
#include "nms_test_util.h"

namespace nms_codec_cmd_test {

using nmstest::AllZero;
using nmstest::PutText;

TEST(NmsPfmInfoReq, DeviceIdWhole) {
  const std::string longId(300, 'p');
  struct Row {
    const char* label;
    std::string text;
    bool ok;
    std::string devId;  // from "kept"
  };
  const Row rows[] = {
      {"a device id", R"({"eventid":"EV_PFMINFO_REQ","devid":"dev-9"})", true, "dev-9"},
      {"of any length", R"({"eventid":"EV_PFMINFO_REQ","devid":")" + longId + "\"}", true, longId},
      {"no eventid needed", R"({"devid":""})", true, ""},
      {"missing", R"({"eventid":"EV_PFMINFO_REQ"})", false, "kept"},
      {"a number", R"({"eventid":"EV_PFMINFO_REQ","devid":9})", false, "kept"},
      {"not JSON", R"({"devid":"dev-9")", false, "kept"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string devId = "kept";
    EXPECT_EQ(ParseDevIdJson(row.text, devId), row.ok);
    EXPECT_EQ(devId, row.devId);
  }
}

TEST(NmsUploadReq, AllFourMembersFilled) {
  const std::string text = R"({"eventid":"EV_GETLOG_REQ","devid":"d1","devtype":"t1",)"
                           R"("file_server_upload_dir":"/upload/logs/","key":"k-secret"})";
  uint32_t event = 0;
  TAgtUploadReq rec{};
  ASSERT_TRUE(ParseUploadReqJson(text, event, rec));
  EXPECT_EQ(event, 29023u);
  EXPECT_STREQ(rec.m_achDevId, "d1");
  EXPECT_STREQ(rec.m_achDevType, "t1");
  EXPECT_STREQ(rec.m_achUploadDir, "/upload/logs/");
  EXPECT_STREQ(rec.m_achKey, "k-secret");

  const std::string longText = "{\"eventid\":\"EV_GETLOG_REQ\",\"devid\":\"" + std::string(100, 'i') +
                               "\",\"devtype\":\"" + std::string(100, 't') + "\",\"file_server_upload_dir\":\"" +
                               std::string(300, 'u') + "\",\"key\":\"" + std::string(200, 'k') + "\"}";
  rec = {};
  ASSERT_TRUE(ParseUploadReqJson(longText, event, rec));
  EXPECT_EQ(std::string(rec.m_achDevId), std::string(64, 'i'));
  EXPECT_EQ(std::string(rec.m_achDevType), std::string(64, 't'));
  EXPECT_EQ(std::string(rec.m_achUploadDir), std::string(256, 'u'));
  EXPECT_EQ(std::string(rec.m_achKey), std::string(128, 'k'));
  EXPECT_TRUE(AllZero(rec.m_abyReserved));
}

TEST(NmsUploadReq, RefusedWhenAMemberIsMissingOrNoString) {
  const std::string members[] = {"eventid", "devid", "devtype", "file_server_upload_dir", "key", "netcard"};
  for (const std::string& member : members) {
    for (const char* replacement : {"", "7", "null", "{}"}) {
      std::string text = "{";
      for (const std::string& other : members) {
        if (other == member && *replacement == '\0') continue;
        if (text.size() > 1) text += ",";
        const std::string value = other == "eventid" ? "\"EV_GETLOG_REQ\"" : "\"v-" + other + "\"";
        text += "\"" + other + "\":" + (other == member ? std::string(replacement) : value);
      }
      text += "}";
      SCOPED_TRACE(text);
      // The upload request does not read "netcard"; the capture request
      // needs it.
      const bool uploadOk = member == "netcard";
      uint32_t event = 0;
      TAgtUploadReq upload{};
      EXPECT_EQ(ParseUploadReqJson(text, event, upload), uploadOk);
      EXPECT_EQ(event, uploadOk ? 29023u : 0u);
      EXPECT_EQ(AllZero(upload), !uploadOk);
      event = 0;
      TAgtNetCapReq capture{};
      EXPECT_FALSE(ParseNetCapReqJson(text, event, capture));
      EXPECT_EQ(event, 0u);
      EXPECT_TRUE(AllZero(capture));
    }
  }
}

TEST(NmsNetCapReq, FieldsAndTheirCapacities) {
  const std::string text = "{\"eventid\":\"EV_PACKETCAPTURE_START_REQ\",\"netcard\":\"" + std::string(30, 'n') +
                           "\",\"devid\":\"d2\",\"devtype\":\"t2\",\"file_server_upload_dir\":\"/cap/\",\"key\":\"" +
                           std::string(200, 'k') + "\"}";
  uint32_t event = 0;
  TAgtNetCapReq rec{};
  ASSERT_TRUE(ParseNetCapReqJson(text, event, rec));
  EXPECT_EQ(event, 29028u);
  EXPECT_EQ(std::string(rec.m_achNetCard), std::string(16, 'n'));
  EXPECT_STREQ(rec.m_achDevId, "d2");
  EXPECT_STREQ(rec.m_achDevType, "t2");
  EXPECT_STREQ(rec.m_achUploadDir, "/cap/");
  EXPECT_EQ(std::string(rec.m_achKey), std::string(128, 'k'));
}

TEST(NmsConfigCmd, VideoFormatAndRegistrationAddress) {
  struct Row {
    const char* label;
    std::string text;
    bool ok;
    const char* devId;
    const char* devType;
    std::string videoCfg;  // the 65-byte field
    std::string regCfg;    // the 129-byte field
  };
  const std::string long200(200, 'c');
  const Row rows[] = {
      {"all three", R"({"eventid":"X","devid":"d","devtype":"t","cfg":"1080P"})", true, "d", "t", "1080P", "1080P"},
      {"no devid still fills the rest", R"({"devtype":"t","cfg":"720P"})", true, "", "t", "720P", "720P"},
      {"cfg cut to the field", "{\"cfg\":\"" + long200 + "\"}", true, "", "", std::string(64, 'c'),
       std::string(128, 'c')},
      {"members of other types stay empty", R"({"devid":1,"devtype":null,"cfg":{"a":"b"}})", true, "", "", "", ""},
      {"nothing", "{}", true, "", "", "", ""},
      {"not JSON", R"({"devid":"d")", false, "", "", "", ""},
      {"not an object", R"(["d"])", false, "", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TAgtVideoFormatCfg video{};
    EXPECT_EQ(ParseVideoFormatCfgJson(row.text, video), row.ok);
    EXPECT_STREQ(video.m_achDevId, row.devId);
    EXPECT_STREQ(video.m_achDevType, row.devType);
    EXPECT_EQ(std::string(video.m_achCfg), row.videoCfg);
    TAgtRegAddrCfg reg{};
    EXPECT_EQ(ParseRegAddrCfgJson(row.text, reg), row.ok);
    EXPECT_STREQ(reg.m_achDevId, row.devId);
    EXPECT_STREQ(reg.m_achDevType, row.devType);
    EXPECT_EQ(std::string(reg.m_achCfg), row.regCfg);
  }
}

TEST(NmsConfigCmd, NetworkOptions) {
  struct Row {
    const char* label;
    std::string text;
    bool ok;
    TAgtNetworkCfg cfg;  // pkt_loss_resend, audio_first, fec, decode_payload_auto
  };
  const Row rows[] = {
      {"only a number equal to 1 sets a flag",
       R"({"devid":"d","cfg":{"fec":2,"audio_first":1,"pkt_loss_resend":true}})", true, {0, 1, 0, 0}},
      {"all set", R"({"cfg":{"fec":1,"audio_first":1,"pkt_loss_resend":1,"decode_payload_auto":1.0}})", true,
       {1, 1, 1, 1}},
      {"strings and out-of-range numbers are ignored",
       R"({"cfg":{"fec":"1","audio_first":4294967297,"pkt_loss_resend":-1,"decode_payload_auto":null}})", true,
       {0, 0, 0, 0}},
      {"cfg a string", R"({"cfg":"fec"})", true, {0, 0, 0, 0}},
      {"cfg an array", R"({"cfg":[1,1,1,1]})", true, {0, 0, 0, 0}},
      {"options at the top level are not read", R"({"fec":1,"audio_first":1})", true, {0, 0, 0, 0}},
      {"not JSON", R"({"cfg":{"fec":1})", false, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TAgtNetworkCfgCmd rec{};
    EXPECT_EQ(ParseNetworkCfgJson(row.text, rec), row.ok);
    EXPECT_EQ(rec.m_tNetworkCfg.m_bPktLossResend, row.cfg.m_bPktLossResend);
    EXPECT_EQ(rec.m_tNetworkCfg.m_bAudioFirst, row.cfg.m_bAudioFirst);
    EXPECT_EQ(rec.m_tNetworkCfg.m_bFec, row.cfg.m_bFec);
    EXPECT_EQ(rec.m_tNetworkCfg.m_bDecodePayloadAuto, row.cfg.m_bDecodePayloadAuto);
  }
  TAgtNetworkCfgCmd rec{};
  EXPECT_TRUE(ParseNetworkCfgJson(R"({"devid":"d7","devtype":"t7","cfg":{}})", rec));
  EXPECT_STREQ(rec.m_achDevId, "d7");
  EXPECT_STREQ(rec.m_achDevType, "t7");
}

TEST(NmsMediaCollectCmd, OperateConfigAndInterval) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Row {
    const char* label;
    std::string text;
    uint32_t start;
    const char* media;
    const char* codec;
    int32_t interval;
  };
  const Row rows[] = {
      {"start", R"({"operate":"start","config":{"media":"video","codec":"h264","interval":"30"}})", 1, "video", "h264",
       30},
      {"Start with a capital is no start", R"({"operate":"Start","config":{"interval":"30s"}})", 0, "", "", 30},
      {"stop", R"({"operate":"stop"})", 0, "", "", 0},
      {"operate not a string", R"({"operate":1})", 0, "", "", 0},
      {"an interval as a number is not read", R"({"operate":"start","config":{"interval":30}})", 1, "", "", 0},
      {"blanks and a sign", R"({"config":{"interval":" \t-12abc"}})", 0, "", "", -12},
      {"a plus sign", R"({"config":{"interval":"+7"}})", 0, "", "", 7},
      {"no digits", R"({"config":{"interval":"s30"}})", 0, "", "", 0},
      {"empty", R"({"config":{"interval":""}})", 0, "", "", 0},
      {"saturated high", R"({"config":{"interval":"99999999999"}})", 0, "", "", kMax},
      {"saturated low", R"({"config":{"interval":"-99999999999"}})", 0, "", "", kMin},
      {"the lowest", R"({"config":{"interval":"-2147483648"}})", 0, "", "", kMin},
      {"media and codec cut to 16", R"({"config":{"media":"aaaaaaaaaaaaaaaaaaaa","codec":"bbbbbbbbbbbbbbbbbbbb"}})",
       0, "aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb", 0},
      {"members of other types", R"({"config":{"media":1,"codec":["x"],"interval":null}})", 0, "", "", 0},
      {"config a string", R"({"operate":"start","config":"media"})", 1, "", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TAgtMediaCollectCfg rec{};
    ASSERT_TRUE(ParseMediaCollectCfgJson(row.text, rec));
    EXPECT_EQ(rec.m_bStart, row.start);
    EXPECT_STREQ(rec.m_achMedia, row.media);
    EXPECT_STREQ(rec.m_achCodec, row.codec);
    EXPECT_EQ(rec.m_nInterval, row.interval);
    EXPECT_EQ(std::string(rec.m_achRawText), row.text);
  }
}

TEST(NmsMediaCollectCmd, RawTextCutAt512AndNotJsonRefused) {
  std::string text = R"({"eventid":"EV_MEDIA_COLLECT_CONFIG_CMD","operate":"start","pad":")";
  text += std::string(600 - text.size() - 2, 'x') + "\"}";
  ASSERT_EQ(text.size(), 600u);
  TAgtMediaCollectCfg rec{};
  ASSERT_TRUE(ParseMediaCollectCfgJson(text, rec));
  EXPECT_EQ(std::string(rec.m_achRawText), text.substr(0, 512));
  EXPECT_EQ(rec.m_bStart, 1u);

  TAgtMediaCollectCfg untouched{};
  EXPECT_FALSE(ParseMediaCollectCfgJson(R"({"operate":"start")", untouched));
  EXPECT_TRUE(AllZero(untouched));
}

TEST(NmsReplies, StyledTexts) {
  TAgtCfgResult result{};
  PutText(result.m_achDevId, "d1");
  PutText(result.m_achDevType, "t1");
  result.m_bResult = 7;
  TAgtCfgResult failed = result;
  failed.m_bResult = 0;
  struct Row {
    const char* label;
    std::string out;
    const char* text;
  };
  std::string out;
  const Row rows[] = {
      {"log url", (BuildUrlJson(EV_GETLOG_ACK, "/upload/logs/mt.tar.gz", "d1", out), out),
       "{\n   \"devid\" : \"d1\",\n   \"eventid\" : \"EV_GETLOG_ACK\",\n   \"url\" : \"/upload/logs/mt.tar.gz\"\n}\n"},
      {"capture url", (BuildUrlJson(EV_PACKETCAPTURE_STOP_ACK, "/cap/x.pcap", "d1", out), out),
       "{\n   \"devid\" : \"d1\",\n   \"eventid\" : \"EV_PACKETCAPTURE_STOP_ACK\",\n   \"url\" : \"/cap/x.pcap\"\n}\n"},
      {"log refused", (BuildDevReasonCodeJson(EV_GETLOG_NACK, "d1", 4294967295u, out), out),
       "{\n   \"devid\" : \"d1\",\n   \"eventid\" : \"EV_GETLOG_NACK\",\n   \"reasoncode\" : 4294967295\n}\n"},
      {"log progress", (BuildProgressJson(EV_LOG_UPLOAD_PROGRESS_NTF, "d1", out), out),
       "{\n   \"devid\" : \"d1\",\n   \"eventid\" : \"EV_LOG_UPLOAD_PROGRESS_NTF\",\n   \"progress\" : 100\n}\n"},
      {"capture progress", (BuildProgressJson(EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF, "", out), out),
       "{\n   \"devid\" : \"\",\n   \"eventid\" : \"EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF\",\n"
       "   \"progress\" : 100\n}\n"},
      {"capture start refused", (BuildReasonCodeJson(EV_PACKETCAPTURE_START_NACK, 3, out), out),
       "{\n   \"eventid\" : \"EV_PACKETCAPTURE_START_NACK\",\n   \"reasoncode\" : 3\n}\n"},
      {"capture stop refused", (BuildReasonCodeJson(EV_PACKETCAPTURE_STOP_NACK, 0, out), out),
       "{\n   \"eventid\" : \"EV_PACKETCAPTURE_STOP_NACK\",\n   \"reasoncode\" : 0\n}\n"},
      {"video format result as a flag", (BuildCfgResultJson(EV_CONFIG_1ST_VIDEO_FORMAT_NTF, result, out), out),
       "{\n   \"devid\" : \"d1\",\n   \"devtype\" : \"t1\",\n   \"eventid\" : \"EV_CONFIG_1ST_VIDEO_FORMAT_NTF\",\n"
       "   \"result\" : 1\n}\n"},
      {"registration address result", (BuildCfgResultJson(EV_CONFIG_REG_ADDR_NTF, failed, out), out),
       "{\n   \"devid\" : \"d1\",\n   \"devtype\" : \"t1\",\n   \"eventid\" : \"EV_CONFIG_REG_ADDR_NTF\",\n"
       "   \"result\" : 0\n}\n"},
      {"network result", (BuildCfgResultJson(EV_CONFIG_NETWORK_NTF, result, out), out),
       "{\n   \"devid\" : \"d1\",\n   \"devtype\" : \"t1\",\n   \"eventid\" : \"EV_CONFIG_NETWORK_NTF\",\n"
       "   \"result\" : 1\n}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.out, row.text);
  }
}

}  // namespace nms_codec_cmd_test
