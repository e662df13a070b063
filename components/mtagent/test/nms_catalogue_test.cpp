// The NMS catalogue: both lookups against the event table (names present and
// absent, the logout number's two spellings, exact comparison), the
// eventid-only text and the reading of a received text's "eventid".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "nms/nms_catalogue.h"
#include "nms/nms_events.h"

namespace nms_catalogue_test {

using namespace std::string_view_literals;

// The 29 accepted names and their numbers, as the event table gives them.
struct AcceptedRow {
  const char* name;
  uint32_t event;
};
constexpr AcceptedRow kAccepted[] = {
    {"EV_SETHBTIME_CMD", 29001},
    {"EV_DISCONNECTED_IND", 29002},
    {"EV_REG_REQ", 29003},
    {"EV_REG_ACK", 29004},
    {"EV_REG_NACK", 29005},
    {"EV_LOGOUT_CMD", 29006},
    {"EV_HEARTBEAT_REQ", 29008},
    {"EV_HEARTBEAT_ACK", 29009},
    {"EV_SHOULD_CONNSRV_MSG", 29010},
    {"EV_CONNSRV_DESC_MSG", 29011},
    {"EV_CONNSRV_CONN_MSG", 29012},
    {"EV_ALARM_MSG", 29013},
    {"EV_CONF_INFO", 29014},
    {"EV_PFMINFO_MSG", 29016},
    {"EV_VERSION_MSG", 29017},
    {"EV_EXCEPTION_FILE", 29018},
    {"EV_BANDWIDTH_MSG", 29019},
    {"EV_NETINFO_MSG", 29020},
    {"EV_PFMINFO_REQ", 29021},
    {"EV_GETLOG_REQ", 29023},
    {"EV_PACKETCAPTURE_START_REQ", 29028},
    {"EV_PACKETCAPTURE_STOP_REQ", 29029},
    {"EV_VOLUME_REQ", 29037},
    {"EV_AUDIO_VIDEO_STATUS_REQ", 29040},
    {"EV_CONFIG_1ST_VIDEO_FORMAT_CMD", 29045},
    {"EV_CONFIG_REG_ADDR_CMD", 29047},
    {"EV_CONFIG_NETWORK_CMD", 29049},
    {"EV_CONFIG_RESTART_CMD", 29052},
    {"EV_MEDIA_COLLECT_CONFIG_CMD", 29059},
};

// The numbers without an outbound name.
constexpr uint32_t kUnnamed[] = {29007, 29021, 29022, 29023, 29027, 29028, 29029, 29034, 29036,
                                 29037, 29040, 29045, 29047, 29049, 29052, 29059, 29060};

TEST(NmsCatalogue, EveryAcceptedNameMapsToItsNumber) {
  for (const AcceptedRow& row : kAccepted) {
    SCOPED_TRACE(row.name);
    uint32_t event = 0;
    EXPECT_TRUE(GetNmsEventId(row.name, event));
    EXPECT_EQ(event, row.event);
  }
}

TEST(NmsCatalogue, OutboundNamesOf44NumbersAndNoneOfTheRest) {
  int named = 0;
  for (uint32_t event = 29001; event <= 29061; ++event) {
    SCOPED_TRACE(event);
    std::string name = "kept";
    EXPECT_TRUE(GetNmsEventName(event, name));
    const bool unnamed = std::find(std::begin(kUnnamed), std::end(kUnnamed), event) != std::end(kUnnamed);
    if (unnamed) {
      EXPECT_EQ(name, "kept");
    } else {
      ++named;
      EXPECT_EQ(name.rfind("EV_", 0), 0u) << name;
    }
  }
  EXPECT_EQ(named, 44);
}

TEST(NmsCatalogue, OutboundLookupRows) {
  struct Row {
    uint32_t event;
    const char* name;  // null: the text is left as it was
  };
  const Row rows[] = {
      {29001, "EV_SETHBTIME_CMD"},
      {29006, "EV_LOGOUT_REQ"},
      {29015, "EV_MT_CODEC_STATUS_MSG"},
      {29024, "EV_GETLOG_ACK"},
      {29035, "EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF"},
      {29051, "EV_WEBRTC_STATIS"},
      {29056, "EV_MICROPHONES_ADD"},
      {29061, "EV_MT_OPERATE_INFO"},
      {29007, nullptr},
      {29021, nullptr},
      {29060, nullptr},
      {29062, nullptr},
      {29000, nullptr},
      {29065, nullptr},  // past the table
      {0, nullptr},
      {0xFFFFFFFFu, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.event);
    for (const std::string before : {"", "kept"}) {
      std::string name = before;
      EXPECT_TRUE(GetNmsEventName(row.event, name));
      EXPECT_EQ(name, row.name != nullptr ? std::string(row.name) : before);
    }
  }
}

TEST(NmsCatalogue, InboundLookupIsExactAndLeavesUnknownNamesAlone) {
  struct Row {
    std::string_view name;
    uint32_t event;  // 0: unknown
  };
  const Row rows[] = {
      {"EV_LOGOUT_CMD", 29006},
      {"EV_LOGOUT_REQ", 0},  // the outbound spelling is not accepted
      {"EV_REG_ACK", 29004},
      {"ev_reg_ack", 0},
      {"EV_REG_ACK ", 0},
      {" EV_REG_ACK", 0},
      {"EV_REG_AC", 0},
      {"EV_REG_ACK\0"sv, 0},
      {"EV_MT_CODEC_STATUS_MSG", 0},  // sent only
      {"EV_GETLOG_ACK", 0},
      {"EV_LOGOUT_RESULT_IND", 0},  // internal only
      {"", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    uint32_t event = 0;
    EXPECT_TRUE(GetNmsEventId(row.name, event));
    EXPECT_EQ(event, row.event);
    uint32_t kept = 77;
    EXPECT_TRUE(GetNmsEventId(row.name, kept));
    EXPECT_EQ(kept, row.event != 0 ? row.event : 77u);
  }
}

TEST(NmsCatalogue, EventOnlyTexts) {
  struct Row {
    uint32_t event;
    const char* text;
  };
  const Row rows[] = {
      {EV_HEARTBEAT_REQ, "{\n   \"eventid\" : \"EV_HEARTBEAT_REQ\"\n}\n"},
      {EV_LOGOUT_REQ, "{\n   \"eventid\" : \"EV_LOGOUT_REQ\"\n}\n"},
      {EV_PACKETCAPTURE_START_ACK, "{\n   \"eventid\" : \"EV_PACKETCAPTURE_START_ACK\"\n}\n"},
      {EV_LOGOUT_RESULT_IND, "{\n   \"eventid\" : \"\"\n}\n"},
      {EV_PFMINFO_REQ, "{\n   \"eventid\" : \"\"\n}\n"},
      {29062, "{\n   \"eventid\" : \"\"\n}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.event);
    std::string out = "replaced";
    EXPECT_TRUE(BuildEventOnlyJson(row.event, out));
    EXPECT_EQ(out, row.text);
  }
}

TEST(NmsCatalogue, EventIdOfAReceivedText) {
  struct Row {
    const char* label;
    std::string text;
    bool ok;
    uint32_t event;  // after a call that starts from 0
  };
  const Row rows[] = {
      {"an acknowledgement", R"({"eventid":"EV_REG_ACK"})", true, 29004},
      {"other members beside it", R"({"devid":"d","eventid":"EV_CONFIG_RESTART_CMD","x":[1,2]})", true, 29052},
      {"the logout command", R"({"eventid":"EV_LOGOUT_CMD"})", true, 29006},
      {"an unknown name reads as 0", R"({"eventid":"EV_NOT_KNOWN"})", true, 0},
      {"an outbound-only name reads as 0", R"({"eventid":"EV_GETLOG_ACK"})", true, 0},
      {"comments", "// c\n{ /* d */ \"eventid\" : \"EV_VOLUME_REQ\" }", true, 29037},
      {"eventid a number", R"({"eventid":29004})", false, 0},
      {"eventid null", R"({"eventid":null})", false, 0},
      {"eventid an object", R"({"eventid":{"name":"EV_REG_ACK"}})", false, 0},
      {"no eventid", R"({"devid":"EV_REG_ACK"})", false, 0},
      {"eventid nested only", R"({"x":{"eventid":"EV_REG_ACK"}})", false, 0},
      {"an array at the top", R"([{"eventid":"EV_REG_ACK"}])", false, 0},
      {"a string at the top", R"("EV_REG_ACK")", false, 0},
      {"not JSON", R"({"eventid":"EV_REG_ACK")", false, 0},
      {"empty", "", false, 0},
      {"nested past the limit", "{\"eventid\":\"EV_REG_ACK\",\"x\":" + std::string(200, '[') + std::string(200, ']') + "}",
       false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    uint32_t event = 0;
    EXPECT_EQ(ParseEventIdJson(row.text, event), row.ok);
    EXPECT_EQ(event, row.event);
    uint32_t kept = 77;
    EXPECT_EQ(ParseEventIdJson(row.text, kept), row.ok);
    EXPECT_EQ(kept, row.event != 0 ? row.event : 77u);
  }
}

}  // namespace nms_catalogue_test
