// Header peek (top level only), call key and address split.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "codec_text.h"
#include "wire_json.h"

namespace {

// The text in a heap block of exactly its length (no NUL after it), so that
// a read past the end is caught by the address sanitizer.
std::unique_ptr<char[]> Exact(const std::string& text) {
  // For empty text this is still a non-null pointer, to a block of zero bytes, so the "empty" case
  // passes a valid pointer with length 0.
  auto block = std::make_unique<char[]>(text.size());
  std::memcpy(block.get(), text.data(), text.size());
  return block;
}

// The presets make a field the peek left alone distinguishable from one it wrote: "unchanged" for
// msgid, callid and branch, -7 for tsxver. From, to and cseq are not preset, so for those a test
// sees the header's own defaults.
TMsgHeader Peek(const std::string& text, bool* ok = nullptr) {
  TMsgHeader h;
  h.m_strMsgId = "unchanged";
  h.m_strGuid = "unchanged";
  h.m_strBranch = "unchanged";
  h.m_nTsxVer = -7;
  auto exact = Exact(text);
  const bool result = RtcPeekHeader(exact.get(), text.size(), h);
  if (ok != nullptr) *ok = result;
  return h;
}

TEST(CodecPeekTest, ReadsEveryHeaderKeyOfTheCodecsOwnText) {
  TMsgHeader sent;
  sent.m_strGuid = "c-1";
  sent.m_strMsgId = "connect";
  sent.m_strFrom = "1001@10.0.0.1:7961";
  sent.m_strTo = "1002@[fe80::1]:7961";
  sent.m_strBranch = "B";
  sent.m_nTsxVer = 2;
  sent.m_nCseq = 17;
  std::string text;
  // The body is a real object, so the keys sorted after "data" are found only if the peek steps
  // over {"x":1} and goes on.
  RtcBuildMessage(sent, [](Json::Value& data) { data["x"] = 1; }, text);
  bool ok = false;
  const TMsgHeader got = Peek(text, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(got.m_strGuid, "c-1");
  EXPECT_EQ(got.m_strMsgId, "connect");
  EXPECT_EQ(got.m_strFrom, sent.m_strFrom);
  EXPECT_EQ(got.m_strTo, sent.m_strTo);
  EXPECT_EQ(got.m_strBranch, "B");
  EXPECT_EQ(got.m_nTsxVer, 2);
  EXPECT_EQ(got.m_nCseq, 17);
}

TEST(CodecPeekTest, KeysInsideDataNeverRerouteTheMessage) {
  // "data" sorts before "from", "msgid", "to" and "tsxver": a body that holds
  // those names must not be mistaken for the header.
  const std::string text =
      "{\"callid\":\"real\",\"data\":{\"msgid\":\"register_rsp\",\"callid\":\"evil\",\"to\":\"x\","
      "\"tsxver\":9,\"inner\":{\"branch\":\"evil\"},\"list\":[{\"cseq\":5},\"msgid\"]},"
      "\"from\":\"a@1.2.3.4:5\",\"msgid\":\"keepalive\",\"to\":\"b@1.2.3.4:6\"}\n";
  const TMsgHeader got = Peek(text);
  // The bare "msgid" that ends the list inside data is an element and not a key, so it must not be
  // paired with the text after it.
  EXPECT_EQ(got.m_strMsgId, "keepalive");
  EXPECT_EQ(got.m_strGuid, "real");
  EXPECT_EQ(got.m_strTo, "b@1.2.3.4:6");
  // Branch and tsxver occur only inside data here, so both must keep their presets; cseq, 5 in the
  // nested list, must stay at 0.
  EXPECT_EQ(got.m_strBranch, "unchanged");
  EXPECT_EQ(got.m_nTsxVer, -7);
  EXPECT_EQ(got.m_nCseq, 0);
}

TEST(CodecPeekTest, AHeaderOnlyInsideDataIsNotFound) {
  const TMsgHeader got = Peek("{\"data\":{\"msgid\":\"setup\",\"callid\":\"c\"}}");
  EXPECT_EQ(got.m_strMsgId, "unchanged");
  EXPECT_EQ(got.m_strGuid, "unchanged");
}

// One malformed or unusual text and the two fields it is judged by; "unchanged" and -7 mean that
// the peek must not write the field.
struct PeekCase {
  const char* name;
  std::string text;
  const char* msgid;   // expected msgid
  int32_t tsxver;      // expected tsxver
};

TEST(CodecPeekTest, OddTextKeepsFieldsAndNeverReadsPastTheEnd) {
  // A value counts only once its end has been seen: in "number at the end" the 12 could go on, so
  // tsxver stays -7, while the msgid completed before the cut is kept. Numbers must be integral
  // and fit int32, so 2.0 gives 2, but 2.5 and 99999999999 give nothing. The deep case opens
  // 100000 brackets, which a skip recursing once per level could not be sure to survive on the
  // stack.
  const PeekCase cases[] = {
      {"ends with the branch key", "{\"msgid\":\"bye\",\"branch\"", "bye", -7},
      {"ends after the colon", "{\"msgid\":\"bye\",\"branch\":", "bye", -7},
      {"unterminated value", "{\"msgid\":\"bye\",\"branch\":\"abc", "bye", -7},
      {"unterminated key", "{\"msgid\":\"bye\",\"bra", "bye", -7},
      {"number at the end", "{\"msgid\":\"bye\",\"tsxver\":12", "bye", -7},
      {"escaped quote", "{\"msgid\":\"a\\\"b\",\"tsxver\":3}", "a\"b", 3},
      {"unicode escape", "{\"msgid\":\"\\u0041\\u00e9\",\"tsxver\":1}", "A\xc3\xa9", 1},
      {"braces in strings", "{\"data\":{\"s\":\"}}{\\\"msgid\\\":\\\"x\\\"\"},\"msgid\":\"ok\"}", "ok", -7},
      {"comments and blanks", " /* c */ {\n \"msgid\" : \"ok\" , // x\n \"tsxver\" : 4 }", "ok", 4},
      {"wrong types", "{\"msgid\":5,\"tsxver\":\"3\"}", "unchanged", -7},
      {"fraction integral", "{\"tsxver\":2.0}", "unchanged", 2},
      {"fraction", "{\"tsxver\":2.5}", "unchanged", -7},
      {"out of int32", "{\"tsxver\":99999999999}", "unchanged", -7},
      {"negative", "{\"tsxver\":-3}", "unchanged", -3},
      {"array root", "[\"msgid\",\"setup\"]", "unchanged", -7},
      {"string root", "\"msgid\"", "unchanged", -7},
      {"empty", "", "unchanged", -7},
      {"last duplicate wins", "{\"msgid\":\"a\",\"msgid\":\"b\"}", "b", -7},
      {"deep nesting skipped", "{\"data\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"msgid\":\"deep\"}",
       "deep", -7},
  };
  for (const PeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TMsgHeader got = Peek(c.text);
    EXPECT_EQ(got.m_strMsgId, c.msgid);
    EXPECT_EQ(got.m_nTsxVer, c.tsxver);
    // No row holds a complete branch value, so this must hold for each of them.
    EXPECT_EQ(got.m_strBranch, "unchanged");
  }
}

TEST(CodecPeekTest, SingleKeyPeeksAcceptQuotedOrBareNames) {
  const std::string text = "{\"cseq\":17,\"data\":{\"cseq\":3},\"msgid\":\"bye\"}";
  std::string msgid = "none";
  int32_t cseq = 0;
  EXPECT_TRUE(RtcPeekString(text.data(), text.size(), "\"msgid\"", msgid));
  EXPECT_EQ(msgid, "bye");
  EXPECT_TRUE(RtcPeekInt(text.data(), text.size(), "cseq", cseq));
  // The nested cseq of 3 comes later in the text and must not replace the top-level 17.
  EXPECT_EQ(cseq, 17);
  std::string missing = "kept";
  EXPECT_FALSE(RtcPeekString(text.data(), text.size(), "branch", missing));
  EXPECT_EQ(missing, "kept");
  // The key exists but holds a string: the peek reports failure and leaves the 17 read before in
  // place.
  EXPECT_FALSE(RtcPeekInt(text.data(), text.size(), "msgid", cseq));
  EXPECT_EQ(cseq, 17);
}

TEST(CodecPeekTest, FindInBufMatchesOnlyKeysEndingBeforeTheEnd) {
  const std::string text = "abc\"branch\"";
  EXPECT_EQ(RtcFindInBuf(text.data(), text.size(), "abc"), 0);
  EXPECT_EQ(RtcFindInBuf(text.data(), text.size(), "\"bra"), 3);
  // The text has 11 bytes and this key covers bytes 3 to 10, so nothing follows it and it is not
  // reported; "\"bra" ends at byte 6 and is found at 3.
  EXPECT_EQ(RtcFindInBuf(text.data(), text.size(), "\"branch\""), -1);  // ends exactly at the end
  EXPECT_EQ(RtcFindInBuf(text.data(), text.size(), ""), 0);
  // The given length counts, not the string's own: only "ab" may be looked at.
  EXPECT_EQ(RtcFindInBuf(text.data(), 2, "abc"), -1);
}

// ---------------------------------------------------------------- user part and call key

TEST(CodecCallKeyTest, UserPartIsTheTextBeforeTheFirstAt) {
  std::string user = "kept";
  // An empty address is the one input refused here, and the output keeps its old value.
  EXPECT_FALSE(RtcGetUserPart("", user));
  EXPECT_EQ(user, "kept");
  EXPECT_TRUE(RtcGetUserPart("1001@10.0.0.1:7961", user));
  EXPECT_EQ(user, "1001");
  EXPECT_TRUE(RtcGetUserPart("1001", user));
  EXPECT_EQ(user, "1001");
  // A leading @ is a success with an empty user, unlike the empty address above.
  EXPECT_TRUE(RtcGetUserPart("@10.0.0.1", user));
  EXPECT_EQ(user, "");
  EXPECT_TRUE(RtcGetUserPart("a@b@c", user));
  EXPECT_EQ(user, "a");
}

// For a received message this side is the addressee, so the local user comes from To and the
// remote one from From.
TEST(CodecCallKeyTest, KeyIsCallidLocalFromToAndRemoteFromFrom) {
  TMsgHeader h;
  h.m_strGuid = "c-9";
  h.m_strFrom = "2002@10.0.0.2:7961";
  h.m_strTo = "1001@10.0.0.1:7961";
  TRtcCallKey key;
  RtcGetCallKey(h, key);
  EXPECT_EQ(key, (TRtcCallKey{"c-9", "1001", "2002"}));
  h.m_strTo.clear();
  // A fresh key, so that the 1001 of the first call cannot linger in it; a missing To gives an
  // empty local user and not a failure.
  TRtcCallKey partial;
  RtcGetCallKey(h, partial);
  EXPECT_EQ(partial, (TRtcCallKey{"c-9", "", "2002"}));
}

// ---------------------------------------------------------------- address split

struct SplitCase {
  const char* address;
  const char* user;
  const char* host;
  const char* port;
};

TEST(CodecAddrTest, SplitsUserHostAndPort) {
  // Brackets are stripped from an IPv6 host, and the colons inside them do not start a port. A
  // name that is no numeric address is not taken as a host: "1001@server" comes back whole as the
  // user, @ included.
  const SplitCase cases[] = {
      {"1001@[fe80::1:2]:7961", "1001", "fe80::1:2", "7961"},
      {"1001@[fe80::1]", "1001", "fe80::1", "<none>"},
      {"1001@10.0.0.1:7961", "1001", "10.0.0.1", "7961"},
      {"1001@10.0.0.1", "1001", "10.0.0.1", "<none>"},
      {"10.0.0.1", "<none>", "10.0.0.1", "<none>"},
      {"10.0.0.1:80", "<none>", "10.0.0.1", "80"},
      {"1001@server", "1001@server", "<none>", "<none>"},
      {"plainname", "plainname", "<none>", "<none>"},
      {"", "<none>", "<none>", "<none>"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.address);
    std::string user = "<none>";
    std::string host = "<none>";
    std::string port = "<none>";
    RtcParseAddr(c.address, user, host, port);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

}  // namespace
