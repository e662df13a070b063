// Enumerations that travel as strings: both directions, out-of-range texts
// and the defaults of unknown texts.

#include <gtest/gtest.h>

#include <string>

#include "wire_enum.h"
#include "wire_json.h"

namespace {

// Pins the text of each listed enum value on the wire and the value read back from a text, with
// tables of cases run through RtcEnumValueToText and RtcEnumTextToValue. Writing and reading have
// separate case lists because they aren't mirror images: several values may share a text, and
// several texts may share a value. A sweep over the tables then ties both directions together, and
// the last tests cover the typed helpers, the JSON accessors and the header extension names.
struct EnumCase {
  ERtcEnumTable table;
  int32_t value;
  const char* written;
};

TEST(WireEnumTest, ValuesWriteTheirTableTextOrTheOutOfRangeText) {
  // Values outside a table fall back to a text chosen per table, which may equal a real row:
  // MeetingType 5 writes "Speaking", just as 0 does. CallReason is checked on both sides of its
  // upper block: 114 and 120 give "Unknown", while 115 and 119 have names of their own.
  const EnumCase cases[] = {
      {ERtcEnumTable::AuthResult, 103, "Auth Failed"},
      {ERtcEnumTable::AuthResult, 7, "Unkonwn"},
      {ERtcEnumTable::AuthScheme, 1, "digest"},
      {ERtcEnumTable::AuthScheme, 9, ""},
      {ERtcEnumTable::ApplyResult, 2, "denied"},
      {ERtcEnumTable::ApplyResult, 0, "error"},
      {ERtcEnumTable::ServerResult, 8, "ras exception"},
      {ERtcEnumTable::ServerResult, 0, "success"},
      {ERtcEnumTable::ScreenPos, 0, "none"},
      {ERtcEnumTable::VideoProfile, 100, "h264hp"},
      {ERtcEnumTable::VideoProfile, 3, "h265msp"},
      {ERtcEnumTable::MediaType, 7, "confvmp"},
      {ERtcEnumTable::MemberStatus, 0, "unknown"},
      {ERtcEnumTable::HashAlg, 5, "sha-1"},
      {ERtcEnumTable::HashAlg, 10, "none"},
      {ERtcEnumTable::RedirectResult, 0, "emNone"},
      {ERtcEnumTable::RedirectResult, 9, "emNone"},
      {ERtcEnumTable::Direction, 4, "inactive"},
      {ERtcEnumTable::TransportError, 5, "unknown"},
      {ERtcEnumTable::TransportError, 18, "invalid_resolution"},
      {ERtcEnumTable::StreamPriority, 0, "low"},
      {ERtcEnumTable::StreamPriority, 7, "low"},
      {ERtcEnumTable::StreamPriority, 2, "high"},
      {ERtcEnumTable::SubscribeType, 0, "null"},
      {ERtcEnumTable::MeetingType, 1, "Audience"},
      {ERtcEnumTable::MeetingType, 0, "Speaking"},
      {ERtcEnumTable::MeetingType, 5, "Speaking"},
      {ERtcEnumTable::SetupRole, 3, "actpass"},
      {ERtcEnumTable::CandidateType, 4, "relay"},
      {ERtcEnumTable::TransportProto, 2, "udp"},
      {ERtcEnumTable::RtpHdrExt, 1, "urn:ietf:params:rtp-hdrext:sdes:mid"},
      {ERtcEnumTable::RtpHdrExt, 11, "none"},
      {ERtcEnumTable::Vendor, 2, "Quor"},
      {ERtcEnumTable::Vendor, 21, "Unkonwn"},
      {ERtcEnumTable::TerminalType, 159, "unknown"},
      {ERtcEnumTable::CallReason, 0, "Unknown"},
      {ERtcEnumTable::CallReason, 50, "Unknown"},
      {ERtcEnumTable::CallReason, 114, "Unknown"},
      {ERtcEnumTable::CallReason, 115, "Password Error"},
      {ERtcEnumTable::CallReason, 116, "NetworkConnectedFailed"},
      {ERtcEnumTable::CallReason, 119, "AlreadyInThisConf"},
      {ERtcEnumTable::CallReason, 120, "Unknown"},
  };
  for (const EnumCase& c : cases) {
    // The trace shows table number and value, since texts such as "unknown" occur in several rows
    // and wouldn't identify the failing one.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.table)) + "/" + std::to_string(c.value));
    EXPECT_STREQ(RtcEnumValueToText(c.table, c.value), c.written);
  }
}

// One text and the value it must read as; for a text the table doesn't know, that value is the
// table's default.
struct ReadCase {
  ERtcEnumTable table;
  const char* text;
  int32_t value;
};

TEST(WireEnumTest, TextsReadTheirValueOrTheTableDefault) {
  // The default differs per table, so it can't be assumed to be 0: an unknown text reads as 2 for
  // AuthScheme, 1 for ServerResult and 6 for CallReason. Matching is case sensitive, which is why
  // "Digest" gets the default 2 while "digest" reads 1. Direction accepts two spellings for one
  // value: "send" and "sendonly" both read 1.
  const ReadCase cases[] = {
      {ERtcEnumTable::AuthResult, "Need Auth", 101},
      {ERtcEnumTable::AuthResult, "Unkonwn", 0},
      {ERtcEnumTable::AuthScheme, "digest", 1},
      {ERtcEnumTable::AuthScheme, "", 2},
      {ERtcEnumTable::AuthScheme, "Digest", 2},
      {ERtcEnumTable::ApplyResult, "error", 0},
      {ERtcEnumTable::ServerResult, "whatever", 1},
      {ERtcEnumTable::ServerResult, "timeout", 6},
      {ERtcEnumTable::Direction, "send", 1},
      {ERtcEnumTable::Direction, "sendonly", 1},
      {ERtcEnumTable::Direction, "recv", 2},
      {ERtcEnumTable::Direction, "both", 0},
      {ERtcEnumTable::StreamPriority, "low", 0},
      {ERtcEnumTable::StreamPriority, "middle", 1},
      {ERtcEnumTable::MeetingType, "Audience", 1},
      {ERtcEnumTable::MeetingType, "Speaking", 0},
      {ERtcEnumTable::Vendor, "Quor", 2},
      {ERtcEnumTable::Vendor, "Other", 21},
      {ERtcEnumTable::CallReason, "Unknown", 6},
      {ERtcEnumTable::CallReason, "AlreadyInThisConf", 119},
      {ERtcEnumTable::CallReason, "Password Error", 115},
      {ERtcEnumTable::CallReason, "nonsense", 6},
      {ERtcEnumTable::RedirectResult, "Facility_ForSetup", 4},
      {ERtcEnumTable::TransportError, "unknown", 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RtcEnumTextToValue(c.table, c.text), c.value);
  }
}

TEST(WireEnumTest, EveryTableRowReadsBackToItsValue) {
  for (int t = 0; t < static_cast<int>(ERtcEnumTable::Count); ++t) {
    // The loop runs over the numbers below Count, so a table added before Count is swept without a
    // change here.
    const auto table = static_cast<ERtcEnumTable>(t);
    // The one exception: an unknown scheme writes "", which reads as token.
    if (table == ERtcEnumTable::AuthScheme) continue;
    // The sweep starts below zero and runs through gaps in the tables. For example, CallReason 50
    // writes "Unknown", which reads back as 6; the check then requires 6 to write "Unknown" as
    // well.
    for (int32_t v = -1; v <= 200; ++v) {
      const char* text = RtcEnumValueToText(table, v);
      const int32_t back = RtcEnumTextToValue(table, text);
      // A value in the table comes back; one outside gives the same text as its
      // default (the reserved "Unknown" of the call reasons reads as 6).
      if (back != v) {
        EXPECT_STREQ(RtcEnumValueToText(table, back), text) << t << "/" << v;
      }
    }
  }
}

TEST(WireEnumTest, TypedHelpersAndMembers) {
  // No table is passed here: the helpers find it from the enum type, given by the argument or by
  // the template parameter.
  EXPECT_STREQ(RtcEnumToText(emRtcReasonNetworkConnectedFailed), "NetworkConnectedFailed");
  EXPECT_EQ(RtcTextToEnum<EmRtcHashAlg>("sm3"), emRtcHashSm3);

  Json::Value obj(Json::objectValue);
  obj["scheme"] = 5;  // not a string: read as the empty text
  // Starts at a value other than the default, so the change to token shows that the reader really
  // wrote it.
  EmRtcAuthScheme scheme = emRtcAuthSchemeDigest;
  RtcJsonGetEnum(obj, "scheme", scheme);
  EXPECT_EQ(scheme, emRtcAuthSchemeToken);
  RtcJsonGetEnum(obj, "missing", scheme);
  EXPECT_EQ(scheme, emRtcAuthSchemeToken);
  EXPECT_EQ(RtcJsonEnum(emRtcAuthSchemeDigest), Json::Value("digest"));
}

// These names have their own pair of functions outside the tables; an empty or unlisted name reads
// as 0.
TEST(WireEnumTest, HeaderExtensionNames) {
  EXPECT_STREQ(ExtType2Str(emRtcHdrExtTransportCc),
               "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01");
  EXPECT_EQ(ExtType2Enum("urn:3gpp:video-orientation"), emRtcHdrExtVideoOrientation);
  EXPECT_EQ(ExtType2Enum("urn:ietf:params:rtp-hdrext:toffset"), emRtcHdrExtTimeOffset);
  EXPECT_EQ(ExtType2Enum(""), 0);
  EXPECT_EQ(ExtType2Enum("urn:unknown"), 0);
}

}  // namespace
