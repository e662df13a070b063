// The strong-authentication messages: the exact text of each type, round
// trips, and what building and reading refuse.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <vector>

#include "sec_authmsg.h"
#include "zrtsecbiz/zrtsecbiz.h"

namespace {

// ---- the five types ------------------------------------------------------------------

constexpr const char* kAuthMsgGoldenCmd = R"(<HXM_TMessageWrap>
    <eventid>1500</eventid>
    <body>
        <HXM_terAuthMsg>
            <IsAuthForCall role="isForCall">1</IsAuthForCall>
            <CallId role="callid">call-7f3a@10.0.0.5</CallId>
            <HXM_EmAuthMsgType role="msg_type">1</HXM_EmAuthMsgType>
            <HXM_terAuthCmd>
                <AutherName role="auther_name"><![CDATA[alice]]></AutherName>
                <AutheeName role="authee_name"><![CDATA[bob]]></AutheeName>
            </HXM_terAuthCmd>
        </HXM_terAuthMsg>
    </body>
</HXM_TMessageWrap>
)";

constexpr const char* kAuthMsgGoldenRequest = R"(<HXM_TMessageWrap>
    <eventid>1500</eventid>
    <body>
        <HXM_terAuthMsg>
            <IsAuthForCall role="isForCall">1</IsAuthForCall>
            <CallId role="callid">call-7f3a@10.0.0.5</CallId>
            <HXM_EmAuthMsgType role="msg_type">2</HXM_EmAuthMsgType>
            <HXM_terAuthRequest>
                <HXM_EmAuthType role="auth_type">2</HXM_EmAuthType>
                <UserName role="user_name"><![CDATA[alice]]></UserName>
                <Password role="pwd"><![CDATA[s3cr<e>t&]]></Password>
            </HXM_terAuthRequest>
        </HXM_terAuthMsg>
    </body>
</HXM_TMessageWrap>
)";

constexpr const char* kAuthMsgGoldenResult = R"(<HXM_TMessageWrap>
    <eventid>1500</eventid>
    <body>
        <HXM_terAuthMsg>
            <IsAuthForCall role="isForCall">0</IsAuthForCall>
            <CallId role="callid">call-7f3a@10.0.0.5</CallId>
            <HXM_EmAuthMsgType role="msg_type">3</HXM_EmAuthMsgType>
            <HXM_terAuthResult>
                <UserName role="user_name"><![CDATA[bob]]></UserName>
                <AuthResult role="isSuccess">1</AuthResult>
                <HXM_EmAuthResultInfo role="Info">7</HXM_EmAuthResultInfo>
            </HXM_terAuthResult>
        </HXM_terAuthMsg>
    </body>
</HXM_TMessageWrap>
)";

constexpr const char* kAuthMsgGoldenResponse = R"(<HXM_TMessageWrap>
    <eventid>1500</eventid>
    <body>
        <HXM_terAuthMsg>
            <IsAuthForCall role="isForCall">1</IsAuthForCall>
            <CallId role="callid">call-7f3a@10.0.0.5</CallId>
            <HXM_EmAuthMsgType role="msg_type">4</HXM_EmAuthMsgType>
            <HXM_terAuthResponse>
                <UserName role="user_name"><![CDATA[bob]]></UserName>
                <AuthResult role="isSuccess">0</AuthResult>
                <HXM_EmAuthResultInfo role="Info">-2</HXM_EmAuthResultInfo>
            </HXM_terAuthResponse>
        </HXM_terAuthMsg>
    </body>
</HXM_TMessageWrap>
)";

constexpr const char* kAuthMsgGoldenCancel = R"(<HXM_TMessageWrap>
    <eventid>1500</eventid>
    <body>
        <HXM_terAuthMsg>
            <IsAuthForCall role="isForCall">1</IsAuthForCall>
            <CallId role="callid">call-7f3a@10.0.0.5</CallId>
            <HXM_EmAuthMsgType role="msg_type">5</HXM_EmAuthMsgType>
            <HXM_terAuthCancel>
                <HXM_EmAuthCancelReason role="reason">3</HXM_EmAuthCancelReason>
                <AutherName role="auther_name"><![CDATA[alice]]></AutherName>
                <AutheeName role="authee_name"><![CDATA[bob]]></AutheeName>
            </HXM_terAuthCancel>
        </HXM_terAuthMsg>
    </body>
</HXM_TMessageWrap>
)";

// A record as the service zeroes and fills it.
TSecAuthMsg AuthMsgRecord(int32_t type) {
  TSecAuthMsg m;
  std::memset(&m, 0, sizeof m);
  m.isAuthForCall = 1;
  std::strcpy(m.callId, "call-7f3a@10.0.0.5");
  m.msgType = type;
  switch (type) {
    case 1:
      std::strcpy(m.body.cmd.autherName, "alice");
      std::strcpy(m.body.cmd.autheeName, "bob");
      break;
    case 2:
      std::strcpy(m.body.request.userName, "alice");
      std::strcpy(m.body.request.password, "s3cr<e>t&");
      m.body.request.authType = 2;
      break;
    case 3:
      m.isAuthForCall = 0;
      std::strcpy(m.body.result.userName, "bob");
      m.body.result.authResult = 1;
      m.body.result.resultInfo = 7;
      break;
    case 4:
      std::strcpy(m.body.result.userName, "bob");
      m.body.result.authResult = 0;
      m.body.result.resultInfo = -2;
      break;
    case 5:
      m.body.cancel.cancelReason = 3;
      std::strcpy(m.body.cancel.autherName, "alice");
      std::strcpy(m.body.cancel.autheeName, "bob");
      break;
    default:
      break;
  }
  return m;
}

struct AuthMsgGoldenRow {
  int32_t type;
  const char* text;
};
const AuthMsgGoldenRow kAuthMsgGoldens[] = {
    {1, kAuthMsgGoldenCmd},    {2, kAuthMsgGoldenRequest}, {3, kAuthMsgGoldenResult},
    {4, kAuthMsgGoldenResponse}, {5, kAuthMsgGoldenCancel},
};

const char* AuthMsgGolden(int32_t type) { return kAuthMsgGoldens[type - 1].text; }

// A record full of a marker byte: what a parse leaves alone stays so.
TSecAuthMsg AuthMsgMarked() {
  TSecAuthMsg m;
  std::memset(&m, 0x5A, sizeof m);
  return m;
}

bool AuthMsgBytesMarked(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != 0x5A) return false;
  }
  return true;
}

std::string AuthMsgReplace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SecAuthMsg, BuildsTheTextOfEachType) {
  for (const AuthMsgGoldenRow& row : kAuthMsgGoldens) {
    SCOPED_TRACE(row.type);
    const TSecAuthMsg m = AuthMsgRecord(row.type);
    char out[1025];
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(ZrtSecBuildAuthMsgXml(&m, out, sizeof out), 0);
    EXPECT_EQ(std::string(out), row.text);
    const size_t length = std::strlen(row.text);
    for (size_t i = length; i < sizeof out; ++i) ASSERT_EQ(out[i], '\0') << i;
  }
}

TEST(SecAuthMsg, ParsesEachTypeBackIntoTheSameRecord) {
  for (const AuthMsgGoldenRow& row : kAuthMsgGoldens) {
    SCOPED_TRACE(row.type);
    TSecAuthMsg got;
    std::memset(&got, 0, sizeof got);
    ASSERT_EQ(ZrtSecParseAuthMsgXml(row.text, &got), 0);
    const TSecAuthMsg want = AuthMsgRecord(row.type);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    EXPECT_EQ(got.msgType, row.type);
  }
}

// Names and passwords at their longest, and empty texts (the call id too):
// built and read back unchanged.
TEST(SecAuthMsg, RoundTripsLongestAndEmptyTexts) {
  const std::string name31(31, 'n');
  const std::string id47(47, 'c');
  for (int32_t type = 1; type <= 5; ++type) {
    for (const bool longest : {true, false}) {
      SCOPED_TRACE(testing::Message() << type << (longest ? " longest" : " empty"));
      TSecAuthMsg m;
      std::memset(&m, 0, sizeof m);
      m.msgType = type;
      m.isAuthForCall = longest ? 1 : 0;
      const char* name = longest ? name31.c_str() : "";
      std::strcpy(m.callId, longest ? id47.c_str() : "");
      switch (type) {
        case 1:
          std::strcpy(m.body.cmd.autherName, name);
          std::strcpy(m.body.cmd.autheeName, name);
          break;
        case 2:
          std::strcpy(m.body.request.userName, name);
          std::strcpy(m.body.request.password, name);
          break;
        case 3:
        case 4:
          std::strcpy(m.body.result.userName, name);
          break;
        default:
          std::strcpy(m.body.cancel.autherName, name);
          std::strcpy(m.body.cancel.autheeName, name);
          break;
      }
      char out[1025];
      ASSERT_EQ(ZrtSecBuildAuthMsgXml(&m, out, sizeof out), 0);
      TSecAuthMsg got;
      std::memset(&got, 0, sizeof got);
      ASSERT_EQ(ZrtSecParseAuthMsgXml(out, &got), 0) << out;
      EXPECT_EQ(std::memcmp(&got, &m, sizeof got), 0);
    }
  }
}

// Our own message with an empty call id: the element has no text at all.
TEST(SecAuthMsg, EmptyCallIdIsAnEmptyElementThatReadsBack) {
  TSecAuthMsg m = AuthMsgRecord(1);
  m.callId[0] = '\0';
  char out[1025];
  ASSERT_EQ(ZrtSecBuildAuthMsgXml(&m, out, sizeof out), 0);
  EXPECT_NE(std::string(out).find("<CallId role=\"callid\"/>"), std::string::npos) << out;
  TSecAuthMsg got = AuthMsgMarked();
  ASSERT_EQ(ZrtSecParseAuthMsgXml(out, &got), 0);
  EXPECT_EQ(got.msgType, 1);
  EXPECT_STREQ(got.callId, "");
  EXPECT_STREQ(got.body.cmd.autherName, "alice");
  EXPECT_STREQ(got.body.cmd.autheeName, "bob");
}

// ---- building: refusals --------------------------------------------------------------

TEST(SecAuthMsg, BuildRefusals) {
  struct Row {
    const char* name;
    void (*change)(TSecAuthMsg&);
    int32_t code;
  };
  const Row rows[] = {
      {"type 6", [](TSecAuthMsg& m) { m.msgType = 6; }, SEC_AUTHN_BODY_BUILD_PARAM},
      {"type 0", [](TSecAuthMsg& m) { m.msgType = 0; }, SEC_AUTHN_BODY_BUILD_PARAM},
      {"user name 32", [](TSecAuthMsg& m) { std::memset(m.body.request.userName, 'u', 32); },
       SEC_AUTHN_BODY_BUILD_LENGTH},
      {"password 32", [](TSecAuthMsg& m) { std::memset(m.body.request.password, 'p', 32); },
       SEC_AUTHN_BODY_BUILD_LENGTH},
      {"call id 48", [](TSecAuthMsg& m) { std::memset(m.callId, 'c', 48); }, SEC_AUTHN_BODY_BUILD_LENGTH},
      {"command name 32",
       [](TSecAuthMsg& m) {
         m.msgType = 1;
         std::memset(m.body.cmd.autheeName, 'n', 32);
       },
       SEC_AUTHN_BODY_BUILD_LENGTH},
      {"cancel name 32",
       [](TSecAuthMsg& m) {
         m.msgType = 5;
         m.body.cancel.cancelReason = 1;
         std::memset(m.body.cancel.autheeName, 'n', 32);
       },
       SEC_AUTHN_BODY_BUILD_LENGTH},
      {"result name 32",
       [](TSecAuthMsg& m) {
         m.msgType = 4;
         std::memset(m.body.result.userName, 'n', 32);
       },
       SEC_AUTHN_BODY_BUILD_LENGTH},
      {"CDATA end in a name", [](TSecAuthMsg& m) { std::strcpy(m.body.request.userName, "a]]>b"); },
       SEC_AUTHN_BODY_BUILD_PARAM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSecAuthMsg m = AuthMsgRecord(2);
    row.change(m);
    char out[1025];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(ZrtSecBuildAuthMsgXml(&m, out, sizeof out), row.code);
    EXPECT_TRUE(AuthMsgBytesMarked(out, sizeof out));
  }
  char out[16];
  EXPECT_EQ(ZrtSecBuildAuthMsgXml(nullptr, out, sizeof out), SEC_AUTHN_BODY_BUILD_PARAM);
}

TEST(SecAuthMsg, BuildNeedsRoomForTheTerminator) {
  const TSecAuthMsg m = AuthMsgRecord(1);
  const int32_t length = static_cast<int32_t>(std::strlen(kAuthMsgGoldenCmd));
  std::vector<char> out(static_cast<size_t>(length) + 1, 0x5A);
  EXPECT_EQ(ZrtSecBuildAuthMsgXml(&m, out.data(), length), SEC_AUTHN_BODY_MEMORY);
  EXPECT_TRUE(AuthMsgBytesMarked(out.data(), out.size()));
  ASSERT_EQ(ZrtSecBuildAuthMsgXml(&m, out.data(), length + 1), 0);
  EXPECT_EQ(std::string(out.data()), kAuthMsgGoldenCmd);
}

// ---- reading: the edge cases ---------------------------------------------------------

// What a parse wrote: nothing, the header only, or the whole record.
enum class AuthMsgWritten { kNothing, kHeader, kAll };

struct AuthMsgParseRow {
  const char* name;
  int32_t baseType;  // golden the text starts from
  const char* from;  // replaced once in it
  const char* to;
  int32_t code;
  AuthMsgWritten written;
  int32_t msgType;   // with kHeader/kAll
  int32_t forCall;
};

const AuthMsgParseRow kAuthMsgParseRows[] = {
    {"eventid 1501", 1, "<eventid>1500<", "<eventid>1501<", SEC_AUTHN_BODY_EVENT, AuthMsgWritten::kNothing, 0, 0},
    {"other role value", 2, "role=\"user_name\"", "role=\"user\"", SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 2,
     1},
    {"extra attribute", 2, "<UserName role=\"user_name\"", "<UserName role=\"user_name\" x=\"1\"",
     SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 2, 1},
    {"missing attribute", 1, "<IsAuthForCall role=\"isForCall\">", "<IsAuthForCall>", SEC_AUTHN_BODY_NODE,
     AuthMsgWritten::kNothing, 0, 0},
    {"attribute on the wrap", 1, "<HXM_TMessageWrap>", "<HXM_TMessageWrap role=\"w\">", SEC_AUTHN_BODY_NODE,
     AuthMsgWritten::kNothing, 0, 0},
    {"children reordered", 2,
     "<UserName role=\"user_name\"><![CDATA[alice]]></UserName>\n                <Password "
     "role=\"pwd\"><![CDATA[s3cr<e>t&]]></Password>",
     "<Password role=\"pwd\"><![CDATA[s3cr<e>t&]]></Password>\n                <UserName "
     "role=\"user_name\"><![CDATA[alice]]></UserName>",
     SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 2, 1},
    {"header reordered", 1,
     "<IsAuthForCall role=\"isForCall\">1</IsAuthForCall>\n            <CallId "
     "role=\"callid\">call-7f3a@10.0.0.5</CallId>",
     "<CallId role=\"callid\">call-7f3a@10.0.0.5</CallId>\n            <IsAuthForCall "
     "role=\"isForCall\">1</IsAuthForCall>",
     SEC_AUTHN_BODY_NODE, AuthMsgWritten::kNothing, 0, 0},
    {"extra child in the wrap", 1, "</body>", "</body><more/>", SEC_AUTHN_BODY_NODE, AuthMsgWritten::kNothing, 0,
     0},
    {"missing eventid", 1, "<eventid>1500</eventid>", "", SEC_AUTHN_BODY_NODE, AuthMsgWritten::kNothing, 0, 0},
    {"extra child in the inner message", 5, "</HXM_terAuthCancel>", "<x/></HXM_terAuthCancel>",
     SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 5, 1},
    {"inner message of another type", 1, "<HXM_EmAuthMsgType role=\"msg_type\">1<",
     "<HXM_EmAuthMsgType role=\"msg_type\">3<", SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 3, 1},
    {"two text nodes", 1, "<![CDATA[alice]]>", "<![CDATA[al]]>ice", SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 1,
     1},
    {"empty CDATA element", 1, "<![CDATA[alice]]>", "", SEC_AUTHN_BODY_NODE, AuthMsgWritten::kHeader, 1, 1},
    {"flag holds true", 1, ">1</IsAuthForCall>", ">true</IsAuthForCall>", 0, AuthMsgWritten::kAll, 1, 0},
    {"type blank, 3, letter", 3, ">3</HXM_EmAuthMsgType>", "> 3x</HXM_EmAuthMsgType>", 0, AuthMsgWritten::kAll, 3,
     0},
    {"type 6", 1, ">1</HXM_EmAuthMsgType>", ">6</HXM_EmAuthMsgType>", SEC_AUTHN_BODY_BUILD_PARAM,
     AuthMsgWritten::kHeader, 6, 1},
    {"type not a number", 1, ">1</HXM_EmAuthMsgType>", ">x</HXM_EmAuthMsgType>", SEC_AUTHN_BODY_BUILD_PARAM,
     AuthMsgWritten::kHeader, 0, 1},
    {"user name of 32", 3, "<![CDATA[bob]]>", "<![CDATA[bobbobbobbobbobbobbobbobbobbobbo]]>", SEC_AUTHN_BODY_NODE,
     AuthMsgWritten::kHeader, 3, 0},
    {"call id of 48", 1, "call-7f3a@10.0.0.5", "call-7f3a@10.0.0.5-call-7f3a@10.0.0.5-0123456789",
     SEC_AUTHN_BODY_NODE, AuthMsgWritten::kNothing, 0, 0},
    {"not a wrap", 1, "HXM_TMessageWrap>\n    <eventid>", "Wrap>\n    <eventid>", SEC_AUTHN_BODY_XML,
     AuthMsgWritten::kNothing, 0, 0},
};

TEST(SecAuthMsg, ParseEdgeCases) {
  for (const AuthMsgParseRow& row : kAuthMsgParseRows) {
    SCOPED_TRACE(row.name);
    const std::string text = AuthMsgReplace(AuthMsgGolden(row.baseType), row.from, row.to);
    // A complete read is compared with a zeroed record (the variants differ in size).
    TSecAuthMsg got = AuthMsgMarked();
    if (row.written == AuthMsgWritten::kAll) std::memset(&got, 0, sizeof got);
    EXPECT_EQ(ZrtSecParseAuthMsgXml(text.c_str(), &got), row.code) << text;
    const TSecAuthMsg want = AuthMsgRecord(row.baseType);
    switch (row.written) {
      case AuthMsgWritten::kNothing:
        EXPECT_TRUE(AuthMsgBytesMarked(&got, sizeof got));
        break;
      case AuthMsgWritten::kHeader:
        EXPECT_EQ(got.isAuthForCall, row.forCall);
        EXPECT_STREQ(got.callId, want.callId);
        EXPECT_EQ(got.msgType, row.msgType);
        EXPECT_TRUE(AuthMsgBytesMarked(&got.body, sizeof got.body));
        break;
      case AuthMsgWritten::kAll:
        EXPECT_EQ(got.isAuthForCall, row.forCall);
        EXPECT_EQ(got.msgType, row.msgType);
        EXPECT_EQ(std::memcmp(&got.body, &want.body, sizeof got.body), 0);
        break;
    }
  }
}

TEST(SecAuthMsg, EntitiesInTheCallIdAreDecoded) {
  const std::string text = AuthMsgReplace(kAuthMsgGoldenCmd, "call-7f3a@10.0.0.5", "a&lt;b&amp;c");
  TSecAuthMsg got{};
  ASSERT_EQ(ZrtSecParseAuthMsgXml(text.c_str(), &got), 0);
  EXPECT_STREQ(got.callId, "a<b&c");
}

// Texts that are not the message at all.
TEST(SecAuthMsg, ParseRefusesWhatIsNotTheMessage) {
  const std::string tooLong = std::string(kAuthMsgGoldenCmd) + "<!--" + std::string(64 * 1024, 'x') + "-->";
  std::string deep = "<HXM_TMessageWrap><eventid>1500</eventid><body><HXM_terAuthMsg>";
  for (int i = 0; i < 14; ++i) deep += "<d>";
  for (int i = 0; i < 14; ++i) deep += "</d>";
  deep += "</HXM_terAuthMsg></body></HXM_TMessageWrap>";
  struct Row {
    const char* name;
    std::string text;
    int32_t code;
  };
  const Row rows[] = {
      {"empty", "", SEC_AUTHN_BODY_XML},
      {"plain words", "hello there", SEC_AUTHN_BODY_XML},
      {"unclosed", "<HXM_TMessageWrap><eventid>1500</eventid>", SEC_AUTHN_BODY_XML},
      {"over 64 KiB", tooLong, SEC_AUTHN_BODY_XML},
      {"depth 17", deep, SEC_AUTHN_BODY_XML},
      {"comment only", "<!-- nothing -->", SEC_AUTHN_BODY_NODE},
      {"another element", "<foo/>", SEC_AUTHN_BODY_NODE},
      {"wrap without children", "<HXM_TMessageWrap/>", SEC_AUTHN_BODY_NODE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSecAuthMsg got = AuthMsgMarked();
    EXPECT_EQ(ZrtSecParseAuthMsgXml(row.text.c_str(), &got), row.code);
    EXPECT_TRUE(AuthMsgBytesMarked(&got, sizeof got));
  }
  TSecAuthMsg got{};
  EXPECT_EQ(ZrtSecParseAuthMsgXml(nullptr, &got), SEC_AUTHN_BODY_PARAM);
  EXPECT_EQ(ZrtSecParseAuthMsgXml(kAuthMsgGoldenCmd, nullptr), SEC_AUTHN_BODY_PARAM);
}

// 16 levels are still read (to the mismatch of the unknown element).
TEST(SecAuthMsg, DepthSixteenIsParsed) {
  std::string deep = "<HXM_TMessageWrap><eventid>1500</eventid><body><HXM_terAuthMsg>";
  for (int i = 0; i < 13; ++i) deep += "<d>";
  for (int i = 0; i < 13; ++i) deep += "</d>";
  deep += "</HXM_terAuthMsg></body></HXM_TMessageWrap>";
  TSecAuthMsg got{};
  EXPECT_EQ(ZrtSecParseAuthMsgXml(deep.c_str(), &got), SEC_AUTHN_BODY_NODE);
}

// ---- the framework -------------------------------------------------------------------

TEST(SecAuthMsgFramework, IntegerAndFlagValues) {
  struct Row {
    const char* text;
    int value;
    bool flag;
  };
  const Row rows[] = {
      {"1", 1, true},  {" 3x", 3, false}, {"-5", -5, false}, {"abc", 0, false},
      {"", 0, false},  {"01", 1, false},  {"true", 0, false}, {"1 ", 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    zrtsec::xml::xInt i("i", row.text);
    zrtsec::xml::xBool b("b", row.text);
    EXPECT_EQ(i.GetValue(), row.value);
    EXPECT_EQ(b.GetValue(), row.flag);
  }
  zrtsec::xml::xInt i("i");
  i.SetValue(-42);
  EXPECT_EQ(i.Value(), "-42");
  zrtsec::xml::xEnum<zrtsec::EHXM_EmAuthCancelReason> e("e");
  e.SetValue(static_cast<zrtsec::EHXM_EmAuthCancelReason>(3));
  EXPECT_EQ(e.Value(), "3");
  zrtsec::xml::xBool b("b");
  b.SetValue(false);
  EXPECT_EQ(b.Value(), "0");
}

struct AuthMsgContentHolder : zrtsec::xml::MemberComposite {
  AuthMsgContentHolder() : MemberComposite("holder") { AddChild(content); }
  zrtsec::xml::xContent content{"inner"};
};

TEST(SecAuthMsgFramework, ContentWithTwoTopLevelElementsIsWrittenEmpty) {
  AuthMsgContentHolder holder;
  holder.content.SetText("<a>1</a><b>2</b>");
  EXPECT_EQ(zrtsec::xml::CompositeToText(holder), "<holder>\n    <inner/>\n</holder>\n");
  holder.content.SetText("not xml <");
  EXPECT_EQ(zrtsec::xml::CompositeToText(holder), "<holder>\n    <inner/>\n</holder>\n");
  holder.content.SetText("<a x=\"1\"><b>2</b>t</a>");
  EXPECT_EQ(zrtsec::xml::CompositeToText(holder), "<holder>\n    <inner>\n        <b>2</b>t</inner>\n</holder>\n");
}

TEST(SecAuthMsgFramework, ContentReadsAnyElementAsPrinted) {
  AuthMsgContentHolder holder;
  ASSERT_TRUE(zrtsec::xml::TextToMember("<holder><whatever><c k=\"v\"/></whatever></holder>", holder));
  EXPECT_EQ(holder.content.Value(), "<whatever>\n    <c k=\"v\"/>\n</whatever>\n");
  // The content member has no attributes, so its element may have none.
  EXPECT_FALSE(zrtsec::xml::TextToMember("<holder><whatever k=\"v\"/></holder>", holder));
  EXPECT_FALSE(zrtsec::xml::TextToMember("<holder/>", holder));
  EXPECT_FALSE(zrtsec::xml::TextToMember("<other><x/></other>", holder));
  EXPECT_FALSE(zrtsec::xml::TextToMember("<<", holder));
}

TEST(SecAuthMsgFramework, SetFromTakesTheCompositeNameAndText) {
  zrtsec::HXM_terAuthCmd cmd;
  cmd.AutherName.SetText("a");
  zrtsec::xml::xContent content("HXM_terAuthMsgContent");
  content.SetFrom(cmd);
  EXPECT_EQ(content.Name(), "HXM_terAuthCmd");
  EXPECT_EQ(content.Value(),
            "<HXM_terAuthCmd>\n    <AutherName role=\"auther_name\"><![CDATA[a]]></AutherName>\n    <AutheeName "
            "role=\"authee_name\"><![CDATA[]]></AutheeName>\n</HXM_terAuthCmd>\n");
  zrtsec::HXM_terAuthMsg header;
  EXPECT_EQ(header.MsgType.Value(), "2");
  zrtsec::HXM_TMessageWrap wrap;
  EXPECT_EQ(wrap.EventId.Value(), "1500");
}

}  // namespace
