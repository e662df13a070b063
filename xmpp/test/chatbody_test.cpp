// The chat body and the custom body: round trips, versions, bounds, the
// secure path (refused when it cannot encipher, bounded when deciphering),
// the room stanzas and the persistent-room list, the one-entry manifest.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "zurtest/scoped_env.h"

namespace {

// Builds the message the plain and secure tests send. The whole struct is zeroed first, padding
// and the tail of each text field included, so a later byte comparison depends only on the values
// set here.
std::unique_ptr<TChatMessage> SampleMessage() {
  auto msg = std::make_unique<TChatMessage>();
  std::memset(msg.get(), 0, sizeof(*msg));
  msg->font.lfHeight = -12;
  msg->font.lfWidth = 7;
  msg->font.lfEscapement = 1;
  msg->font.lfOrientation = 2;
  msg->font.lfWeight = 700;
  msg->font.lfItalic = 1;
  msg->font.lfUnderline = 0;
  msg->font.lfStrikeOut = 1;
  msg->font.lfCharSet = 134;
  msg->font.lfOutPrecision = 3;
  msg->font.lfClipPrecision = 2;
  msg->font.lfQuality = 1;
  msg->font.lfPitchAndFamily = 34;
  std::strcpy(msg->font.lfFaceName, "宋体");
  msg->dwColor = 0xFF00AA;
  std::strcpy(msg->szHeader, "hdr");
  std::strcpy(msg->szContent, "hello <world> & 你好");
  msg->dwChatType = 3;
  msg->dwPicCount = 2;
  msg->pics[0].dwIndex = 11;
  std::strcpy(msg->pics[0].szPath, "/p/one.png");
  msg->pics[1].dwIndex = 12;
  std::strcpy(msg->pics[1].szPath, "/p/two.png");
  msg->dwContext = 99;
  return msg;
}

// Takes ownership of the raw element from ForStr. In calls such as Read(Parse(text).get()) the
// temporary lives until the end of the full expression, so the tree outlasts the parse and is
// freed right after it.
std::unique_ptr<buzz::XmlElement> Parse(const std::string& text) {
  return std::unique_ptr<buzz::XmlElement>(buzz::XmlElement::ForStr(text));
}

// The message is zeroed before parsing, so a field the parser leaves alone reads as 0 or as an
// empty text. Tests that must tell "untouched" from "set to zero" cannot use this helper; see the
// end of KeyIdsAndLengthsTable.
std::unique_ptr<TChatMessage> Read(const buzz::XmlElement* body) {
  auto msg = std::make_unique<TChatMessage>();
  std::memset(msg.get(), 0, sizeof(*msg));
  ParseChatMessage(body, msg.get());
  return msg;
}

TEST(ChatBody, RoundTrip) {
  auto msg = SampleMessage();
  const int64_t time = 1683942762;
  int32_t error = 0;
  // The last argument selects the path: 0 builds plain content, while the secure tests pass 1 to
  // have it enciphered.
  std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), &time, &error, 0));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(body->Name(), buzz::QName(NS_PLEXA_XCHAT, "xbody"));
  EXPECT_EQ(body->Attr(buzz::QName("", "ver")), "1.1");
  // Through the wire form and back.
  auto wire = Parse(body->Str());
  ASSERT_NE(wire, nullptr);
  auto back = Read(wire.get());
  // Compares raw bytes, so it holds only because both structs were zeroed before being filled: the
  // bytes after the face name's terminator count too.
  EXPECT_EQ(std::memcmp(&back->font, &msg->font, sizeof(msg->font)), 0);
  EXPECT_EQ(back->dwColor, msg->dwColor);
  EXPECT_EQ(back->tTime, time);
  EXPECT_STREQ(back->szHeader, "hdr");
  EXPECT_STREQ(back->szContent, msg->szContent);
  EXPECT_EQ(back->dwChatType, 3u);
  EXPECT_EQ(back->dwPicCount, 2u);
  EXPECT_EQ(back->pics[1].dwIndex, 12u);
  EXPECT_STREQ(back->pics[1].szPath, "/p/two.png");
  EXPECT_EQ(back->dwContext, 99u);
  EXPECT_EQ(back->dwSecurity, 0u);
}

TEST(ChatBody, GbTextArrivesAsUtf8) {
  auto msg = SampleMessage();
  std::strcpy(msg->szContent, "\xC4\xE3\xBA\xC3");  // GB2312
  // The time and error pointers are optional; both are null here and the body is still built.
  std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), nullptr, nullptr, 0));
  auto back = Read(Parse(body->Str()).get());
  EXPECT_STREQ(back->szContent, "\xE4\xBD\xA0\xE5\xA5\xBD");
}

// time_1 is the UTC wall-clock time of the message both ways, whatever the
// local zone and whatever offset it had then (Moscow kept +04:00 in 2012,
// today's is +03:00; Berlin is in summer time in July).
TEST(ChatBody, TimeTextIsTheUtcWallClock) {
  // Declared before env, so it is destroyed after it. The zone is therefore read again only once
  // env is gone; swapping the two declarations would leave the C library and g_cJingleData on the
  // zone of the last case.
  struct ZoneBack {
    ~ZoneBack() {
      tzset();
      g_cJingleData.ModifyTimeZone();
    }
  } zone_back;
  zurtest::ScopedEnv env({{"TZ", "UTC"}});
  struct Case {
    const char* zone;
    int64_t time;
    const char* text;
  };
  // Four rows share the text 11:24:16 although the local clocks differ: Berlin shows 13:24:16 in
  // July and 12:24:16 in January, Moscow 15:24:16 in 2012 and 14:24:16 in 2023. A conversion that
  // used local time, or today's offset for an old date, would miss at least one row.
  const Case cases[] = {
      {"UTC", 1683942762, "2023-05-13 01:52:42"},
      {"Europe/Berlin", 1689161056, "2023-07-12 11:24:16"},
      {"Europe/Berlin", 1673522656, "2023-01-12 11:24:16"},
      {"Europe/Moscow", 1342092256, "2012-07-12 11:24:16"},
      {"Europe/Moscow", 1689161056, "2023-07-12 11:24:16"},
  };
  for (const Case& c : cases) {
    env.Set("TZ", c.zone);
    // The order matters: the C library picks up the new TZ in tzset, and ModifyTimeZone has to run
    // after that, before the body is built or read.
    tzset();
    g_cJingleData.ModifyTimeZone();
    auto msg = SampleMessage();
    std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), &c.time, nullptr, 0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "time_1")), c.text) << c.zone;
    EXPECT_EQ(Read(Parse(body->Str()).get())->tTime, c.time) << c.zone << " " << c.text;
    // A peer's text alone.
    const std::string peer = std::string("<xbody xmlns='plexa:xchat' ver='1.1'><time_1>") + c.text +
                             "</time_1><content>c</content></xbody>";
    // The built body was read above; this one carries no time element other than time_1, which
    // shows that the text alone is enough to recover the time.
    EXPECT_EQ(Read(Parse(peer).get())->tTime, c.time) << c.zone << " " << c.text;
  }
  // A day, a month and an hour out of range, a date without a time, and an empty text all have to
  // give 0 rather than be normalised, as February 30 would be into March 2. The zone is still that
  // of the last case.
  const char* refused[] = {"2023-02-30 11:24:16", "2023-13-01 00:00:00", "2023-05-13 24:00:00", "2023-05-13", ""};
  for (const char* text : refused) {
    const std::string peer =
        std::string("<xbody xmlns='plexa:xchat' ver='1.1'><time_1>") + text + "</time_1><content>c</content></xbody>";
    EXPECT_EQ(Read(Parse(peer).get())->tTime, 0) << text;
  }
}

// One body carries both the old binary elements and the new textual ones with different values, so
// the result shows which set the ver attribute selected.
TEST(ChatBody, VersionsChooseTheirElements) {
  // font block of 64 bytes with height 5; time 77 (little-endian)
  uint8_t font[64] = {};
  // Only the lowest byte of the height is set, which makes 5 on a little-endian host. All the
  // other font fields stay 0, underline included.
  font[0] = 5;
  char font_b64[100];
  // size holds the buffer's capacity going in, so it is set again before the second call. 64 bytes
  // become 88 base64 characters and 8 bytes become 12, so both texts fit with their terminators.
  uint32_t size = sizeof(font_b64);
  ASSERT_EQ(LibJingleEx::EncodeBase64(font_b64, &size, font, sizeof(font)), 0u);
  const int64_t t = 77;
  char time_b64[20];
  size = sizeof(time_b64);
  ASSERT_EQ(LibJingleEx::EncodeBase64(time_b64, &size, reinterpret_cast<const uint8_t*>(&t), 8), 0u);
  auto body_of = [&](const char* ver) {
    std::string v = ver != nullptr ? std::string(" ver='") + ver + "'" : "";
    return "<xbody xmlns='plexa:xchat'" + v + "><font>" + font_b64 + "</font><font_1><height>9</height>"
           "<italic>True</italic><underline>true</underline></font_1><time>" + time_b64 +
           "</time><time_1>2023-05-13 01:52:42</time_1><color>4</color><content>c</content></xbody>";
  };
  struct Case {
    const char* ver;
    int64_t height;
    // A negative value marks a row where the time only has to be non-zero; the exact conversion of
    // time_1 is checked in TimeTextIsTheUtcWallClock.
    int64_t time;
    uint8_t underline;
  };
  g_cJingleData.ModifyTimeZone();
  // Version 1.0 takes font and time, so height 5 and time 77; version 1.1 takes font_1 and time_1,
  // so height 9 and underline 1. Without a version neither set is read, yet color and content
  // still arrive in all three rows.
  const Case cases[] = {{"1.0", 5, 77, 0}, {"1.1", 9, -1, 1}, {nullptr, 0, 0, 0}};
  for (const Case& c : cases) {
    auto body = Parse(body_of(c.ver));
    ASSERT_NE(body, nullptr);
    auto msg = Read(body.get());
    EXPECT_EQ(msg->font.lfHeight, c.height) << (c.ver ? c.ver : "none");
    EXPECT_EQ(msg->font.lfItalic, 0);  // "True" is not "true"
    EXPECT_EQ(msg->font.lfUnderline, c.underline);
    if (c.time >= 0) {
      EXPECT_EQ(msg->tTime, c.time);
    } else {
      EXPECT_NE(msg->tTime, 0);
    }
    EXPECT_EQ(msg->dwColor, 4u);
    EXPECT_STREQ(msg->szContent, "c");
  }
}

TEST(ChatBody, PicturesAreBoundedToFour) {
  auto msg = SampleMessage();
  // The count claims more pictures than the four slots, so a builder that trusted it would read
  // past the array.
  msg->dwPicCount = 6;
  for (int i = 0; i < 4; ++i) std::snprintf(msg->pics[i].szPath, sizeof(msg->pics[i].szPath), "/p/%d", i);
  std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), nullptr, nullptr, 0));
  int pics = 0;
  for (const buzz::XmlElement* e = body->FirstNamed(buzz::QName(NS_PLEXA_XCHAT, "pic")); e != nullptr;
       e = e->NextNamed(buzz::QName(NS_PLEXA_XCHAT, "pic"))) {
    ++pics;
  }
  EXPECT_EQ(pics, 4);

  // Five pictures and a count of 5 against four slots. The children are called a and b, so index
  // and path have to be found by position and not by name. Slot 3 comes from i = 3, hence index 13
  // and path /q/3.
  std::string five = "<xbody xmlns='plexa:xchat' ver='1.1'><pic_count>5</pic_count>";
  for (int i = 0; i < 5; ++i) {
    five += "<pic id='" + std::to_string(i) + "'><a>" + std::to_string(10 + i) + "</a><b>/q/" + std::to_string(i) +
            "</b></pic>";
  }
  // A pic with a single child has no path to offer; it must be tolerated as well.
  five += "<pic><only>1</only></pic></xbody>";
  auto back = Read(Parse(five).get());
  EXPECT_EQ(back->dwPicCount, 4u);  // a peer's count is bounded by the slots
  EXPECT_EQ(back->pics[3].dwIndex, 13u);
  EXPECT_STREQ(back->pics[3].szPath, "/q/3");
  EXPECT_EQ(back->dwContext, 0u);  // the field after the four slots is untouched
}

// The count is bounded on its own, as these bodies hold no pic element at all. The two largest
// values are 2^32-1 and 2^64-1, which would turn into -1 if they were narrowed to, or compared as,
// a signed number of that width.
TEST(ChatBody, PeerPictureCountIsBounded) {
  struct Case {
    const char* count;
    uint64_t expected;
  } cases[] = {{"0", 0}, {"2", 2}, {"4", 4}, {"5", 4}, {"4294967295", 4}, {"18446744073709551615", 4}};
  for (const Case& c : cases) {
    auto back = Read(Parse(std::string("<xbody xmlns='plexa:xchat' ver='1.1'><pic_count>") + c.count +
                           "</pic_count></xbody>")
                         .get());
    EXPECT_EQ(back->dwPicCount, c.expected) << c.count;
  }
}

TEST(ChatBody, OverLongTextsAreCut) {
  std::string header(200, 'h'), content(5000, 'c'), face(100, 'f'), path(400, 'p');
  std::string text = "<xbody xmlns='plexa:xchat' ver='1.1'><font_1><face_name>" + face + "</face_name></font_1><header>" +
                     header + "</header><content>" + content + "</content><pic><i>1</i><p>" + path +
                     "</p></pic></xbody>";
  // Each text is longer than its field: 100 characters are cut to 31, 200 to 67, 5000 to 2051 and
  // 400 to 255. A terminator must remain for strlen to give these lengths.
  auto back = Read(Parse(text).get());
  EXPECT_EQ(std::strlen(back->font.lfFaceName), 31u);
  EXPECT_EQ(std::strlen(back->szHeader), 67u);
  EXPECT_EQ(std::strlen(back->szContent), 2051u);
  EXPECT_EQ(std::strlen(back->pics[0].szPath), 255u);

  auto msg = SampleMessage();
  std::memset(msg->szContent, 'x', sizeof(msg->szContent));  // no terminator in the field
  std::memset(msg->szHeader, 'y', sizeof(msg->szHeader));
  std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), nullptr, nullptr, 0));
  // With no terminator in the field, the builder has to stop at the field's size. A longer result
  // would mean it ran on into the neighbouring bytes.
  EXPECT_EQ(body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "content")).size(), sizeof(msg->szContent));
}

TEST(ChatBody, KeyIdsAndLengthsTable) {
  const std::string id64(64, 'a');
  struct Case {
    std::string children;
    uint64_t security;
    const char* content;
  };
  // A key id counts only at exactly 64 characters, the hex form of 32 bytes. With 63 or 65 the
  // message is treated as plain and dwSecurity is 0; with 64 and encryption off it is 2011 and the
  // content is passed on unchanged.
  const Case cases[] = {
      {"<sec_key_id>" + std::string(63, 'a') + "</sec_key_id><content>abc</content>", 0, "abc"},
      {"<sec_key_id>" + std::string(65, 'a') + "</sec_key_id><content>abc</content>", 0, "abc"},
      // A key id while chat encryption is off: the text as it is.
      {"<sec_data_len>6</sec_data_len><sec_key_id>" + id64 + "</sec_key_id><content>abcdef</content>", 2011,
       "abcdef"},
  };
  // The switch is global state, so it is set here rather than assumed from whatever test ran
  // before.
  g_cJingleData.SetEncryptEnable(nullptr);
  for (const Case& c : cases) {
    auto back = Read(Parse("<xbody xmlns='plexa:xchat' ver='1.1'>" + c.children + "</xbody>").get());
    EXPECT_EQ(back->dwSecurity, c.security) << c.children;
    EXPECT_STREQ(back->szContent, c.content);
  }
  // Filled by hand instead of through Read, because the old values matter: an empty body must
  // reset dwSecurity from 2020 to 0 but leave the existing content alone.
  auto empty = std::make_unique<TChatMessage>();
  empty->dwSecurity = 2020;
  std::strcpy(empty->szContent, "kept");
  ParseChatMessage(Parse("<xbody xmlns='plexa:xchat' ver='1.1'/>").get(), empty.get());
  EXPECT_EQ(empty->dwSecurity, 0u);
  EXPECT_STREQ(empty->szContent, "kept");
}

// ---------------------------------------------------------------- the secure path

uint8_t g_key[32];
// The adapters are plain functions without a context argument, so key and id are kept in globals.
// SetUp rewrites both, which lets a test alter them freely.
uint8_t g_key_id[32];
// Sending side: hands out the current key together with the id that travels in sec_key_id.
bool ApplyKey(uint8_t key[32], uint8_t key_id[32]) {
  std::memcpy(key, g_key, 32);
  std::memcpy(key_id, g_key_id, 32);
  return true;
}
// Receiving side: looks the key up by the id from the message. For another id it returns false and
// leaves the output buffer unwritten.
bool GetKey(const uint8_t key_id[32], uint8_t key[32]) {
  if (std::memcmp(key_id, g_key_id, 32) != 0) return false;
  std::memcpy(key, g_key, 32);
  return true;
}
// Stands for a key source that is installed but has no key to give.
bool RefuseApply(uint8_t*, uint8_t*) { return false; }

// Turns chat encryption on for each secure test and undoes it afterwards. The switch and the
// adapters are global, so leaving them set would change the outcome of plain tests run later in
// the same process.
class SecureChatBody : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 32; ++i) {
      // The 32 bytes are all different and fit without wrapping: the key runs from 1 to 218, the
      // id from 0xA0 to 0xBF.
      g_key[i] = static_cast<uint8_t>(i * 7 + 1);
      g_key_id[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // Only a non-null pointer is needed to switch encryption on. The variable is static so that
    // the address stays valid after SetUp returns.
    static int marker = 0;
    g_cJingleData.SetEncryptEnable(&marker);
  }
  void TearDown() override {
    SetChatKeyAdapter(nullptr, nullptr);
    g_cJingleData.SetEncryptEnable(nullptr);
  }
};

TEST_F(SecureChatBody, WithoutAKeySourceNothingIsBuilt) {
  auto msg = SampleMessage();
  // Two ways to be without a key: no adapter installed, and an adapter that returns false. Both
  // must end in a null body and error 2014.
  const PfnApplyChatKey adapters[] = {nullptr, &RefuseApply};
  for (PfnApplyChatKey apply : adapters) {
    SetChatKeyAdapter(apply, nullptr);
    int32_t error = 0;
    std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), nullptr, &error, 1));
    EXPECT_EQ(body, nullptr);  // never the plain content
    EXPECT_EQ(error, 2014);
  }
}

TEST_F(SecureChatBody, EncipheredRoundTrip) {
  SetChatKeyAdapter(&ApplyKey, &GetKey);
  auto msg = SampleMessage();
  int32_t error = 0;
  std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), nullptr, &error, 1));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(error, 0);
  const std::string content = body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "content"));
  EXPECT_EQ(content.find("hello"), std::string::npos);
  // The content is hex text: one 16-byte cipher block takes 32 digits. sec_data_len counts these
  // digits, not the bytes they stand for.
  EXPECT_EQ(content.size() % 32, 0u);
  EXPECT_EQ(body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "sec_data_len")), std::to_string(content.size()));
  // The id starts with the bytes 0xA0 and 0xA1, written as lower-case hex.
  EXPECT_EQ(body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "sec_key_id")).substr(0, 4), "a0a1");
  auto back = Read(Parse(body->Str()).get());
  EXPECT_EQ(back->dwSecurity, 2020u);
  EXPECT_STREQ(back->szContent, msg->szContent);

  // An unknown key id: deciphering fails, the text stays as received.
  g_key_id[0] ^= 1;
  back = Read(Parse(body->Str()).get());
  EXPECT_EQ(back->dwSecurity, 2015u);
  EXPECT_EQ(back->szContent, content);
}

TEST_F(SecureChatBody, AnnouncedLengthIsBoundedByTheContent) {
  SetChatKeyAdapter(&ApplyKey, &GetKey);
  auto msg = SampleMessage();
  std::strcpy(msg->szContent, "short");
  std::unique_ptr<buzz::XmlElement> body(ConstructChatBody(msg.get(), nullptr, nullptr, 1));
  ASSERT_NE(body, nullptr);
  const std::string key_id = body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "sec_key_id"));
  const std::string cipher = body->TextNamed(buzz::QName(NS_PLEXA_XCHAT, "content"));
  struct Case {
    std::string len;
    std::string content;
    uint64_t security;
  };
  // The announced length is a peer's claim and may not lead the reader beyond the content or its
  // own buffer. 4168 hex digits are 2084 bytes, or 130 blocks with 4 bytes left over, so the
  // 6000-digit row fails on the block size.
  const Case cases[] = {
      {"4000000", cipher, 2020},                      // longer than the content: the content's digits
      {std::to_string(cipher.size()), cipher, 2020},  // exact
      {"1000000", std::string(6000, 'f'), 2015},      // beyond 4168 digits: bounded, not a multiple of 16
      {"32", "zz" + cipher.substr(2), 2015},          // not hex
      {"0", cipher, 2015},
  };
  for (const Case& c : cases) {
    std::string text = "<xbody xmlns='plexa:xchat' ver='1.1'><sec_data_len>" + c.len + "</sec_data_len><sec_key_id>" +
                       key_id + "</sec_key_id><content>" + c.content + "</content></xbody>";
    auto back = Read(Parse(text).get());
    EXPECT_EQ(back->dwSecurity, c.security) << c.len;
    if (c.security == 2020) EXPECT_STREQ(back->szContent, "short");
  }
  // sec_data_len counts only before the content.
  std::string late = "<xbody xmlns='plexa:xchat' ver='1.1'><sec_key_id>" + key_id + "</sec_key_id><content>" + cipher +
                     "</content><sec_data_len>" + std::to_string(cipher.size()) + "</sec_data_len></xbody>";
  EXPECT_EQ(Read(Parse(late).get())->dwSecurity, 2015u);
}

// A round trip would still pass if both directions shared the same mistake; comparing with a fixed
// cipher block ties the result to the algorithm itself.
TEST_F(SecureChatBody, CipherKnownAnswer) {
  // AES-256-CBC, zero IV, no padding: one block of zeros under the zero key.
  uint8_t key[32] = {};
  uint8_t in[16] = {}, out[32] = {};
  size_t len = 0;
  ASSERT_EQ(CipherMessage(key, true, in, 16, out, &len), 1);
  ASSERT_EQ(len, 16u);
  const uint8_t expect[16] = {0xdc, 0x95, 0xc0, 0x78, 0xa2, 0x40, 0x89, 0x89,
                              0xad, 0x48, 0xa2, 0x14, 0x92, 0x84, 0x20, 0x87};
  EXPECT_EQ(std::memcmp(out, expect, 16), 0);
  // Without padding the input has to be whole blocks, so 15 bytes are refused with 0.
  EXPECT_EQ(CipherMessage(key, true, in, 15, out, &len), 0);
}

// ---------------------------------------------------------------- custom body

TEST(CustomBody, RoundTripAndBounds) {
  auto msg = std::make_unique<TCustomMessage>();
  std::memset(msg.get(), 0, sizeof(*msg));
  msg->nType = 1;
  msg->nParam[1] = 7;
  // A negative value shows that the sign survives the text form.
  msg->nParam[3] = -2;
  std::strcpy(msg->szText, "splash");
  std::unique_ptr<buzz::XmlElement> body(BuildCustomBody(msg.get()));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->Name(), buzz::QName(NS_PLEXA_CUSTOM, "custombody"));
  auto back = std::make_unique<TCustomMessage>();
  std::memset(back.get(), 0, sizeof(*back));
  ParseCustomBody(Parse(body->Str()).get(), back.get());
  EXPECT_EQ(back->nType, 1);
  EXPECT_EQ(back->nParam[1], 7);
  EXPECT_EQ(back->nParam[3], -2);
  EXPECT_STREQ(back->szText, "splash");

  // param4 and param10 surround a usable param2, to show that a strange index neither stops the
  // parse nor spoils its neighbours. The type element belongs to another namespace, so nType has
  // to stay 0.
  std::string text = "<custombody xmlns='plexa:custom'><param4>9</param4><param10>9</param10><param2>5</param2>"
                     "<type xmlns='other'>8</type><buffer>" + std::string(5000, 'b') + "</buffer></custombody>";
  auto other = std::make_unique<TCustomMessage>();
  std::memset(other.get(), 0, sizeof(*other));
  ParseCustomBody(Parse(text).get(), other.get());
  EXPECT_EQ(other->nType, 0);
  EXPECT_EQ(other->nParam[2], 5);
  // 5000 characters are cut to 4095, with a terminator after them.
  EXPECT_EQ(std::strlen(other->szText), 4095u);
}

// ---------------------------------------------------------------- room stanzas and storage

class RoomStanzas : public ::testing::Test {
 protected:
  // The lists live in the global g_cJingleData, so they are emptied before the test as well as
  // after it.
  void SetUp() override { g_cJingleData.ClearLists(); }
  void TearDown() override {
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    // Detaches CaptureLog, so that later tests do not write into g_log.
    XmppSetOutputs(nullptr, nullptr);
  }
};

TEST_F(RoomStanzas, RoomPresenceShowsTheOwnPresence) {
  TRoomRecord room;
  std::strcpy(room.roomJid.node, "r1");
  std::strcpy(room.roomJid.domain, "conf.localhost");
  room.dwState = 5;
  struct Case {
    uint32_t own;
    const char* show;  // null: none
  };
  // Presence 1 and 5 are expressed by leaving the show element out; the other values each map to a
  // show text.
  const Case cases[] = {{5, nullptr}, {1, nullptr}, {4, "dnd"}, {6, "chat"}, {2, "xa"}};
  for (const Case& c : cases) {
    g_cJingleData.m_dwPresence = c.own;
    std::unique_ptr<buzz::XmlElement> p(BuildRoomPresence(&room, "alice@localhost/desk"));
    ASSERT_NE(p, nullptr);
    const buzz::XmlElement* show = p->FirstNamed(buzz::QN_SHOW);
    if (c.show == nullptr) {
      EXPECT_EQ(show, nullptr) << c.own;
    } else {
      ASSERT_NE(show, nullptr);
      EXPECT_EQ(show->BodyText(), c.show);
    }
    // The user's full JID becomes the resource of the room address. Only the first slash separates
    // the resource, so the second one is part of it.
    EXPECT_EQ(p->Attr(buzz::QN_TO), "r1@conf.localhost/alice@localhost/desk");
    EXPECT_EQ(p->TextNamed(buzz::QN_PRIORITY), "1");
    const buzz::XmlElement* caps = p->FirstNamed(buzz::QName("http://jabber.org/protocol/caps", "c"));
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->Attr(buzz::QName("", "ver")), "2.5.2.0");
    EXPECT_NE(p->FirstNamed(buzz::QName("http://jabber.org/protocol/muc", "x")), nullptr);
  }
  // This equals m_dwPresence, which the last row of the loop left at 2. If the rows are reordered,
  // this value has to follow.
  room.dwPresenceSent = 2;  // the room reflects it already
  EXPECT_EQ(BuildRoomPresence(&room, "a@b/c"), nullptr);
  // Cleared again so that the room state alone is the reason for the null result below.
  room.dwPresenceSent = 0;
  room.dwState = 4;
  EXPECT_EQ(BuildRoomPresence(&room, "a@b/c"), nullptr);
  SendRoomPresence(&room);  // no client: nothing
}

TEST_F(RoomStanzas, AffiliationQueriesRememberTheOwnerQuery) {
  TRoomRecord room;
  // Gives the list something to lose: the query must empty it even though no client is passed.
  room.members.push_back(new TRoomMemberItem());
  QueryRoomAffiliations(nullptr, &room);
  // The recorded id is "green" followed by 8 more characters, 13 in all.
  EXPECT_EQ(std::strlen(room.szMemberQueryId), 13u);
  EXPECT_EQ(std::string(room.szMemberQueryId).substr(0, 5), "green");
  EXPECT_TRUE(room.members.empty());
  TJidRecord member{"bob", "localhost", "x"};
  SendRevokeMembership(&room, &member, nullptr);  // no client: nothing
}

std::mutex g_log_lock;
std::vector<std::string> g_log;
void CaptureLog(const char* text) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  // Stores a copy of the text, so nothing depends on the pointer once the call returns.
  g_log.emplace_back(text);
}

TEST_F(RoomStanzas, PersistentRoomsAreSavedOnlyOnceKnown) {
  XmppInitLogLevels();
  XmppSetOutputs(nullptr, &CaptureLog);
  // g_log is shared by the whole process; it is emptied so that the count of exactly one line
  // below refers to this save.
  g_log.clear();
  // A change is pending but the stored list has not been loaded. Saving must be declined, and the
  // changed flag must stay set so that the change is not forgotten.
  g_cJingleData.m_bPersistentRoomsLoaded = 0;
  g_cJingleData.m_bPersistentRoomsChanged = 1;
  SavePersistentRoom(nullptr);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], "[LJ2][JINGLE]======[SavePersistentRoom]: no need to save the private chatroom data. \n");
  EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, 1u);

  TPersistentRoom a{}, b{};
  std::strcpy(a.szRoomId, "r1");
  std::strcpy(a.szService, "conf");
  std::strcpy(b.szRoomId, "r2");
  std::strcpy(b.szService, "conf");
  b.bUnavailable = 1;
  g_cJingleData.m_vPersistentRooms = {a, b};
  EXPECT_EQ(CountUnavailableRooms(g_cJingleData.m_vPersistentRooms), 1u);
  // Built straight from the global list; the loaded flag is still 0 and plays no part here.
  std::unique_ptr<buzz::XmlElement> iq(BuildPersistentRoomIq());
  EXPECT_EQ(iq->Attr(buzz::QN_TYPE), "set");
  const buzz::XmlElement* query = iq->FirstNamed(buzz::QName("jabber:iq:private", "query"));
  ASSERT_NE(query, nullptr);
  const buzz::XmlElement* rooms = query->FirstNamed(buzz::QName(NS_QUORVAN_CHATROOM, "room"));
  ASSERT_NE(rooms, nullptr);
  const buzz::XmlElement* item = rooms->FirstElement();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Attr(buzz::QName("", "id")), "r1");
  EXPECT_EQ(item->Attr(buzz::QName("", "mucid")), "conf");
  // Both rooms are written, the unavailable one too: there is a second item and no third.
  ASSERT_NE(item->NextElement(), nullptr);
  EXPECT_EQ(item->NextElement()->NextElement(), nullptr);
}

TEST(Manifest, OneEntryOnly) {
  // The manifest must start zeroed, since it holds a single entry: the first add takes it, and
  // later ones return false and leave it as it is.
  TFileShareManifest manifest{};
  EXPECT_TRUE(ManifestAddFile(&manifest, "a.txt", 10));
  EXPECT_FALSE(ManifestAddImage(&manifest, "b.png", 20, 1, 2));
  EXPECT_STREQ(manifest.entry.szName, "a.txt");

  TKitManifest kit;
  kit.AddFile("f.txt", 5);
  kit.AddImage("i.png", 6, 640, 480);
  kit.local = true;
  TFileShareManifest from{};
  // The kit holds two items, but only the first fits: the file with kind 0. The image is dropped,
  // while the local flag is carried over as 1.
  ManifestFromKit(&from, &kit);
  EXPECT_EQ(from.dwCount, 1u);
  EXPECT_EQ(from.entry.dwKind, 0u);
  EXPECT_STREQ(from.entry.szName, "f.txt");
  EXPECT_EQ(from.dwLocal, 1u);

  TFileShareManifest image{};
  std::string long_name(300, 'n');
  ASSERT_TRUE(ManifestAddImage(&image, long_name.c_str(), 6, 640, 480));
  // The name of 300 characters is cut to 256.
  EXPECT_EQ(std::strlen(image.entry.szName), 256u);
  TKitManifest out;
  ManifestToKit(&out, &image);
  ASSERT_EQ(out.items.size(), 1u);
  EXPECT_EQ(out.items[0].dwKind, 1u);
  EXPECT_EQ(out.items[0].dwWidth, 640u);
  // The image manifest was zeroed and never marked local, so the kit must not be either.
  EXPECT_FALSE(out.local);
  TFileShareManifest folder{};
  ASSERT_TRUE(ManifestAddFolder(&folder, "dir", 0));
  TKitManifest dir;
  ManifestToKit(&dir, &folder);
  // Completes the kinds that cross between the two forms: 0 for a file, 1 for an image, 2 for a
  // folder.
  EXPECT_EQ(dir.items[0].dwKind, 2u);
}

}  // namespace
