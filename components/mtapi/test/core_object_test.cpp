// The object model's shared parts: the session part (addressing, key, posts
// to the bus and to the observer), reference counts, function sets and
// packages.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"
#include "zur/app.h"

namespace coretest {
namespace {

// A plain object of the model: answers its own id (IID_IMtUser) and the
// root; counts the messages it was handed.
class CoreObj : public IMtApiIF {
 public:
  // own is the single id the object answers besides the root. deleted, when given, is counted up
  // by the destructor, so a test can see the deletion without touching the freed object.
  explicit CoreObj(const TMtApiGuid& own = IID_IMtUser, int* deleted = nullptr) : own_(own), deleted_(deleted) {}
  ~CoreObj() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  // Not run by the constructor: a test that needs the set-up of InitFunctionObject calls it
  // itself.
  uint32_t Init(void*) override {
    InitFunctionObject();
    return 0;
  }
  uint32_t Exit() override { return 0; }
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) override {
    return QueryOwnInterface(own_, iid, out);
  }
  // Counts first, then runs the hook, then the base handling. The hook may change the set's member
  // list, but it must not drop the last reference to this object, which is still used after it.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    ++handled;
    if (onHandle) onHandle();
    return IMtApiIF::HandleMsg(msg, srcId, srcNode);
  }
  int handled = 0;
  std::function<void()> onHandle;

 private:
  TMtApiGuid own_;
  int* deleted_;
};

// Opens the protected parts of a function set to the tests. order is a shared counter: whoever is
// called draws the next number, so 1 for the set and 2 for a member proves that the set came
// first.
class CoreSet : public IMtFSet {
 public:
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  uint32_t SubscribeMsg() override { return 0; }
  // Writes straight into the set's list, with no reference taken on the way. A member put here
  // must already carry one reference for the set, which releases it at its end.
  std::vector<Member>& Members() { return m_vecMembers; }
  // The set's own map: one name.
  uint32_t OnOwn(CMtMsg*, uint32_t, uint32_t) {
    ownOrder = ++order;
    return 1;
  }
  int order = 0;
  int ownOrder = 0;
};

// All bytes differ, so a shifted copy cannot compare equal.
const uint8_t kCoreKey32[32] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b,
                                0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x20};

// ---- session information and the key -----------------------------------

struct CoreKeyRow {
  const char* name;
  bool withKey;       // a key pointer is passed
  uint16_t keyLen;    // the length given
  uint32_t keyType;
  uint16_t stored;    // the key length kept
  bool hasKey;        // HasSessionKey afterwards
};

TEST(CoreSessionPart, SetSessionInfoKeepsTheKeyAsGiven) {
  const CoreKeyRow rows[] = {
      {"32-byte SM4 key", true, 32, 4, 32, true},
      {"length 0 clears the key", true, 0, 4, 0, false},
      {"no key pointer clears it", false, 32, 4, 0, false},
      {"key type 0: stored, yet no session key", true, 32, 0, 32, false},
      {"AES key", true, 32, 2, 32, true},
      {"longer than the 65 bytes kept", true, 80, 4, 65, true},
  };
  uint8_t big[80];
  // Filled with 1 to 80, so the byte at each position is known and a wrong offset shows.
  for (size_t i = 0; i < sizeof big; ++i) big[i] = uint8_t(i + 1);
  for (const CoreKeyRow& r : rows) {
    SCOPED_TRACE(r.name);
    CoreObj o;
    // A key from before: every row replaces it.
    const uint16_t oldLen = 32;
    o.SetSessionInfo(9, 1, 1, 1, kCoreKey32, &oldLen, 4);
    // Only the 80-byte row reads from big. kCoreKey32 ends after 32 bytes, and a longer length
    // would read past it.
    const uint8_t* key = r.keyLen > 32 ? big : kCoreKey32;
    o.SetSessionInfo(7, 0x6E0003, 12, 0x6A0001, r.withKey ? key : nullptr, &r.keyLen, r.keyType);
    EXPECT_EQ(o.GetSessionTag(), 7u);
    EXPECT_EQ(o.GetSrcIID(), 0x6E0003u);
    EXPECT_EQ(o.GetDstNode(), 12u);
    EXPECT_EQ(o.GetDstIID(), 0x6A0001u);
    // The session id is the low half of the source instance id: 0x6E0003 gives 3.
    EXPECT_EQ(o.SessionId(), 3);
    EXPECT_EQ(o.HasSessionKey(), r.hasKey);
    uint8_t out[100];
    std::memset(out, 0xEE, sizeof out);
    // Goes in as the size of the buffer, 100, and comes back as the length of the stored key.
    uint16_t size = sizeof out;
    uint32_t type = 99;
    EXPECT_EQ(o.GetSessionKey(out, &size, &type), r.keyType);
    EXPECT_EQ(size, r.stored);
    EXPECT_EQ(type, r.keyType);
    // For the rows that clear the key this compares zero bytes. The marker check below then looks
    // at out[0] and shows that nothing was written.
    EXPECT_EQ(std::memcmp(out, key, r.stored), 0);
    EXPECT_EQ(out[r.stored], 0xEE) << "copied past the key";
  }
}

TEST(CoreSessionPart, GetSessionKeyCopiesWhatTheBufferHoldsAndReportsTheWholeLength) {
  CoreObj o;
  const uint16_t len = 32;
  o.SetSessionInfo(0, 0x6E0001, 0, 0x6A0001, kCoreKey32, &len, 4);
  uint8_t out[32];
  std::memset(out, 0xEE, sizeof out);
  // The buffer is declared as 16 bytes although 32 are there, so a copy that ignores the limit
  // would overwrite the marker at out[16].
  uint16_t size = 16;
  uint32_t type = 0;
  EXPECT_EQ(o.GetSessionKey(out, &size, &type), 4u);
  // The full length comes back even though 16 bytes were copied, so a caller can tell that its
  // buffer was too small.
  EXPECT_EQ(size, 32);
  EXPECT_EQ(std::memcmp(out, kCoreKey32, 16), 0);
  EXPECT_EQ(out[16], 0xEE);
  // No buffer: nothing copied, the length still reported.
  size = 0;
  EXPECT_EQ(o.GetSessionKey(nullptr, &size, &type), 4u);
  EXPECT_EQ(size, 32);
}

TEST(CoreSessionPart, ErrorCodesCarryTheObjectsModule) {
  // The code is 10,000,000 + module * 100,000 + number: module 5 with number 10 gives 10,500,010.
  // Module 0 stands for none and gives a bare 1 in place of the number.
  struct Row {
    uint8_t module;
    uint32_t number;
    uint32_t code;
  } rows[] = {{1, 10, 10100010}, {0, 10, 1}, {1, 3, 10100003}, {1, 11, 10100011}, {5, 10, 10500010}};
  for (const Row& r : rows) {
    CoreObj o;
    o.SetErrModule(r.module);
    EXPECT_EQ(o.GetErrCode(r.number), r.code) << int(r.module) << "/" << r.number;
  }
}

TEST(CoreSessionPart, ObserverGetsTheSessionIdAndAnswersItsResult) {
  CoreObserver::Clear();
  CoreObj o;
  o.SetSrcIID(0x6E0007);
  EXPECT_EQ(o.PostMsgToObserver(1025, nullptr, nullptr, 0, 0), 1u) << "no observer";
  EXPECT_TRUE(CoreObserver::Events().empty());

  o.SetNotifyCallback(&CoreObserver::Callback);
  EXPECT_EQ(o.GetNotifyCallback(), &CoreObserver::Callback);
  // A value other than 0 and 1 shows that the observer's own answer is passed back.
  CoreObserver::result = 5;
  const uint32_t v = 1400;
  EXPECT_EQ(o.PostMsgToObserver(1061, &v, nullptr, sizeof v, 0), 5u);
  // The buffer form: its own length, null data when it is empty.
  TMtApiMsgBuf buf{};
  buf.wLen = 0;
  EXPECT_EQ(o.PostMsgToObserver(1034, buf), 5u);
  buf.wLen = 200;
  EXPECT_EQ(o.PostMsgToObserver(1034, buf), 5u);
  // result is static and this test does not use the fixture that resets it, so it is put back for
  // the tests that follow.
  CoreObserver::result = 0;
  const std::vector<CoreEvent> ev = CoreObserver::Events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].eventId, 1061u);
  // The object was given only the source instance id 0x6E0007. The 7 is taken from its low half.
  EXPECT_EQ(ev[0].sessionId, 7);
  EXPECT_EQ(ev[0].len1, 4u);
  EXPECT_EQ(ev[1].len1, 0u);
  EXPECT_EQ(ev[2].len1, 200u);
  EXPECT_EQ(ev[2].len2, 0u);
}

TEST(CoreSessionPart, DecryptMsgUndoesTheKeyTypesCipher) {
  // sizeof counts the closing zero, giving 50 bytes. Padding to whole 16-byte blocks makes that
  // 64, which fits the 128-byte buffers.
  const uint8_t plain[] = "an envelope of some forty-odd bytes, give or take";
  for (uint32_t type : {2u, 4u}) {
    CoreObj o;
    const uint16_t len = 32;
    o.SetSessionInfo(0, 0x6E0001, 0, 0x6A0001, kCoreKey32, &len, type);
    uint8_t sealed[128];
    // Holds the room in the buffer before the call and the sealed length after it, which is what
    // DecryptMsg is then given.
    uint32_t sealedLen = sizeof sealed;
    // Seals with the bare cipher functions, where a last argument of 1 encrypts and 0 decrypts.
    // DecryptMsg is so checked against the cipher and not against a partner in the same class.
    const int ok = type == 2 ? mtAesCbcCode(kCoreKey32, plain, sizeof plain, sealed, &sealedLen, 1)
                             : encrypt::mtGenSM4Code(kCoreKey32, plain, sizeof plain, sealed, &sealedLen, 1);
    ASSERT_EQ(ok, 1);
    uint8_t out[128];
    uint32_t outLen = sizeof out;
    ASSERT_EQ(o.DecryptMsg(sealed, sealedLen, out, &outLen), 1) << type;
    ASSERT_EQ(outLen, sizeof plain);
    EXPECT_EQ(std::memcmp(out, plain, sizeof plain), 0);
  }
}

// ---- posts to the bus -------------------------------------------------------

class CorePostTest : public CoreApiTest {};

struct CorePostRow {
  const char* name;
  uint32_t srcIID;
  uint32_t dstIID;
  uint32_t keyType;
  uint16_t keyLen;
  uint32_t result;
  uint16_t event;  // 0: nothing arrives
};

TEST_F(CorePostTest, PostMsgToDispatchChecksTheAddressingAndProtectsWithTheKey) {
  const uint32_t capture = ZurMakeIID(kCoreCaptureApp, 1);
  // kCoreKey32 is passed in every row, so a key length of 0 is what makes a row keyless. A plain
  // envelope arrives as event 29302, a sealed one as 29305.
  const CorePostRow rows[] = {
      {"SrcIID 0", 0, capture, 0, 0, 1, 0},
      {"SrcIID 0xFFFB", 0xFFFB, capture, 0, 0, 1, 0},
      {"DstIID 0xFFFB", 0x6E0001, 0xFFFB, 0, 0, 1, 0},
      {"no key", 0x6E0001, capture, 0, 0, 0, 29302},
      {"key bytes of type 0", 0x6E0001, capture, 0, 32, 0, 29302},
      {"SM4", 0x6E0002, capture, 4, 32, 0, 29305},
      {"AES-256-CBC", 0x6E0002, capture, 2, 32, 0, 29305},
      {"a key type without a cipher", 0x6E0002, capture, 3, 32, 1, 0},
  };
  for (const CorePostRow& r : rows) {
    SCOPED_TRACE(r.name);
    CoreObj o;
    // Init comes before the addressing is set. The refused rows still expect a bare 1 and not a
    // code with the module in it.
    o.Init(nullptr);
    o.SetSessionInfo(0, r.srcIID, 0, r.dstIID, kCoreKey32, &r.keyLen, r.keyType);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Cmd);
    mt::TU32 v;
    v.set_value(1400);
    msg.AddBody(v);
    EXPECT_EQ(o.PostMsgToDispatch(msg), r.result);
    // The post's result is known at once, but the capture sees the message only when the bus runs.
    bus_.RunUntilIdle();
    const std::vector<CoreCaptured> got = CoreCaptureTake();
    if (r.event == 0) {
      // Matters most for the key type without a cipher: the message must not go out unprotected
      // instead.
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, r.event);
    EXPECT_EQ(got[0].srcId, r.srcIID);
    // A plain envelope was already decoded on its way in, so its name is enough. A sealed one is
    // opened by hand below.
    if (r.event == 29302) {
      EXPECT_EQ(got[0].msgId, ev::Ev_MT_BLL_CoreProbe_Cmd);
      continue;
    }
    uint8_t out[256];
    uint32_t outLen = sizeof out;
    const int ok =
        r.keyType == 2
            ? mtAesCbcCode(kCoreKey32, got[0].content.data(), uint32_t(got[0].content.size()), out, &outLen, 0)
            : encrypt::mtGenSM4Code(kCoreKey32, got[0].content.data(), uint32_t(got[0].content.size()), out,
                                    &outLen, 0);
    ASSERT_EQ(ok, 1);
    CMtMsg back;
    // Decoding the opened bytes and reading 1400 back shows that the whole envelope was sealed,
    // name and body.
    ASSERT_TRUE(back.Decode(out, uint16_t(outLen)));
    EXPECT_EQ(back.GetMsgId(), ev::Ev_MT_BLL_CoreProbe_Cmd);
    const auto* body = back.GetBody<mt::TU32>(0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->value(), 1400u);
  }
}

TEST_F(CorePostTest, AnEnvelopeThatPaddingTakesPastTheLimitIsRefusedWhole) {
  // A plain envelope a few bytes under 65,535: its padded form is over.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Cmd);
  mt::TBytes b;
  // First guess for the body, corrected by the loop until the envelope is about 65,525 bytes long.
  // If 65,500 encoded to 65,560, the next body would be 65,500 + 65,525 - 65,560 = 65,465.
  // Repeating allows for length fields that change size with the body.
  size_t body = 65500;
  for (int i = 0; i < 3; ++i) {
    b.set_value(std::string(body, 'x'));
    msg.Clear();
    msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Cmd);
    msg.AddBody(b);
    body = body + 65525 - msg.EncodedSize();
  }
  const size_t size = msg.EncodedSize();
  // Padding adds 1 to 16 bytes: 65,521 becomes 65,536, one more than a 16-bit length can hold,
  // while the plain envelope still fits.
  ASSERT_GT(size, 65520u);
  ASSERT_LE(size, 65535u);
  const uint32_t capture = ZurMakeIID(kCoreCaptureApp, 1);
  CoreObj o;
  o.Init(nullptr);
  const uint16_t len = 32;
  o.SetSessionInfo(0, 0x6E0001, 0, capture, kCoreKey32, &len, 4);
  // Refused before anything is sent, so the empty capture below is checked after the bus has run.
  EXPECT_EQ(o.PostMsgToDispatch(msg), 1u);
  bus_.RunUntilIdle();
  EXPECT_TRUE(CoreCaptureTake().empty()) << "never cut";
  // Without a key it goes as it is.
  o.SetSessionInfo(0, 0x6E0001, 0, capture, nullptr, nullptr, 0);
  // Same message and same size: only the key was taken away, so the refusal above came from the
  // padding.
  EXPECT_EQ(o.PostMsgToDispatch(msg), 0u);
  bus_.RunUntilIdle();
  EXPECT_EQ(CoreCaptureTake().size(), 1u);
}

// Small envelopes are encoded on the stack, larger ones in a buffer of their
// size: on both sides of the boundary the bytes posted are the envelope's.
TEST_F(CorePostTest, EnvelopesOnBothSidesOfTheStackBufferArriveWhole) {
  const uint32_t capture = ZurMakeIID(kCoreCaptureApp, 1);
  // One byte below 512, exactly 512, one above, and a size far beyond it.
  for (const size_t want : {size_t{511}, size_t{512}, size_t{513}, size_t{4000}}) {
    SCOPED_TRACE(want);
    CMtMsg msg;
    mt::TBytes b;
    // Starts too large by the envelope's own overhead and is corrected by the difference. If 512
    // encoded to 560, the next body would be 464. Further rounds settle the length fields.
    size_t body = want;
    for (int i = 0; i < 3; ++i) {
      b.set_value(std::string(body, 'y'));
      msg.Clear();
      msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Cmd);
      msg.AddBody(b);
      body = body + want - msg.EncodedSize();
    }
    // The exact size matters here: one byte off would test the wrong side of the boundary.
    ASSERT_EQ(msg.EncodedSize(), want);
    std::string expected;
    ASSERT_TRUE(msg.Encode(expected));
    // Sent sealed, so that the capture keeps the bytes as they came.
    CoreObj o;
    o.Init(nullptr);
    const uint16_t keyLen = 32;
    o.SetSessionInfo(0, 0x6E0002, 0, capture, kCoreKey32, &keyLen, 4);
    EXPECT_EQ(o.PostMsgToDispatch(msg), 0u);
    bus_.RunUntilIdle();
    const std::vector<CoreCaptured> got = CoreCaptureTake();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, 29305);
    // Has room for the padded length, which exceeds the envelope by at most 16 bytes.
    std::vector<uint8_t> out(want + 32);
    uint32_t outLen = uint32_t(out.size());
    ASSERT_EQ(encrypt::mtGenSM4Code(kCoreKey32, got[0].content.data(), uint32_t(got[0].content.size()), out.data(),
                                    &outLen, 0),
              1);
    // Only outLen bytes count. The vector is larger than the opened envelope.
    EXPECT_EQ(std::string(out.begin(), out.begin() + outLen), expected);
  }
}

// The refusal's line gives the encoded length and the protected one, which
// reads 65535 for an envelope that went plain.
TEST_F(CorePostTest, ARefusedPostGivesTheModulesCode) {
  CoreObj o;
  o.Init(nullptr);
  // No instance 1 of application 3999 to take it.
  o.SetSessionInfo(0, 0x6E0001, 0, ZurMakeIID(3999, 1), nullptr, nullptr, 0);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Cmd);
  // The comma and space at the end keep a longer number from matching, and join this field to the
  // next one in the search below.
  const std::string encoded = "wMsgLen=" + std::to_string(msg.EncodedSize()) + ", ";
  // A full block is added even when the length already fits: 40 bytes become 48, and 48 become 64.
  const size_t sealed = (msg.EncodedSize() / 16 + 1) * 16;  // padded to whole blocks
  const uint16_t keyLen = 32;
  struct Case {
    const char* name;
    const uint8_t* key;
    const uint16_t* keyLen;
    uint32_t keyType;
    std::string protectedLength;
  } cases[] = {{"plain", nullptr, nullptr, 0, "65535"},
               {"sealed", kCoreKey32, &keyLen, 4, std::to_string(sealed)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o.SetSessionInfo(0, 0x6E0001, 0, ZurMakeIID(3999, 1), c.key, c.keyLen, c.keyType);
    // A new capture for each case, so that a line logged by the first cannot satisfy the second.
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/core_post_refused.log", {{"MDL_MTAPI_BS", "mtapi"}});
    EXPECT_EQ(o.PostMsgToDispatch(msg), 10100010u);
    // Stopped before the errors are read, so the text covers this one post.
    log.Stop();
    const std::string errors = log.Errors();
    EXPECT_NE(errors.find("PostMsgToDispatch() Send msg Failed , MsgID=Ev_MT_BLL_CoreProbe_Cmd"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(encoded + "wEncMsgLen=" + c.protectedLength), std::string::npos) << errors;
  }
  o.SetSessionInfo(0, 0x6E0001, 0, ZurMakeIID(3999, 1), nullptr, nullptr, 0);
  // Same failed send, but without a module the code falls back to 1.
  o.SetErrModule(0);
  EXPECT_EQ(o.PostMsgToDispatch(msg), 1u);
}

// ---- reference counts ---------------------------------------------------------

TEST(CoreRoot, ReleaseDeletesAtZeroAndQueriesCountOnce) {
  int deleted = 0;
  // An object made with new starts at count 0, unlike one from the factory, so the first query
  // makes it 1.
  auto* o = new CoreObj(IID_IMtUser, &deleted);
  void* p = nullptr;
  ASSERT_EQ(o->QueryInterface(IID_IMtUser, &p, 0), 0u);  // count 1
  EXPECT_EQ(p, static_cast<IMtApiIF*>(o));
  ASSERT_EQ(o->QueryInterface(IID_IMtApiIF, &p, 0), 0u);  // 2
  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(o->QueryInterface(IID_IMtEntity, &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(o->AddRef(), 0) << "the result carries no count";  // 3
  EXPECT_EQ(o->Release(), 2);
  EXPECT_EQ(o->Release(), 1);
  EXPECT_EQ(deleted, 0);
  // The object is gone after this call. Only the counter, which lives in the test, may be read.
  EXPECT_EQ(o->Release(), 0);
  EXPECT_EQ(deleted, 1);
}

// ---- function sets ------------------------------------------------------------

TEST(CoreFSet, QueryFindsMembersByIdOrThroughTheirOwnAnswer) {
  auto* set = new CoreSet;
  // A new set has no reference yet. This one belongs to the test and is given back by the last
  // Release.
  set->AddRef();
  auto* user = new CoreObj(IID_IMtUser);
  auto* common = new CoreObj(IID_IMtCommon);
  for (CoreObj* o : {user, common}) {
    o->AddRef();  // the set's
    o->AddRef();  // the test's
  }
  // The middle row has a null object and the last one an object that answers another id than its
  // row. The lookup must cope with both.
  set->Members() = {{CLSID_CMtUser, IID_IMtUser, user},
                    {CLSID_CMtAgent, IID_IMtAgent, nullptr},  // a member whose creation failed
                    {CLSID_CMtEntity, IID_IMtEntity, common}};  // answers IMtCommon, not its row's id
  struct Row {
    const char* name;
    const TMtApiGuid* iid;
    IMtApiIF* expect;  // null: 1 and null
  } rows[] = {
      {"a member's id", &IID_IMtUser, user},
      {"a row without an object stops the walk", &IID_IMtAgent, nullptr},
      {"the row's id, not the object's", &IID_IMtEntity, common},
      {"an id only the object answers", &IID_IMtCommon, common},
      {"the root: the first member", &IID_IMtApiIF, user},
      {"the set's own id", &IID_IMtFSet, set},
      {"nobody's", &IID_IMtNetwork, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    void* p = reinterpret_cast<void*>(1);
    const uint32_t ret = set->QueryInterface(*r.iid, &p, 0);
    EXPECT_EQ(ret, r.expect != nullptr ? 0u : 1u);
    EXPECT_EQ(p, static_cast<void*>(r.expect));
    // A successful query adds a reference to the object it returns, which may be the set itself.
    // Without this the counts checked below would be too high.
    if (r.expect != nullptr) r.expect->Release();
  }
  EXPECT_EQ(user->Release(), 1) << "one reference left: the set's";
  EXPECT_EQ(common->Release(), 1);
  // user and common are deleted with the set and must not be used after this line.
  set->Release();  // releases both members
}

TEST(CoreFSet, MessagesReachTheSetFirstThenEveryMemberAndTheWalkSurvivesAShorterList) {
  auto* set = new CoreSet;
  set->AddRef();
  ASSERT_EQ(set->RegMsgHandler(ev::Ev_MT_BLL_CoreProbe_Ntf, &CoreSet::OnOwn), 1);
  auto* a = new CoreObj;
  auto* b = new CoreObj;
  auto* c = new CoreObj;
  // The single reference of each object is handed to the set. The test keeps none, so the pointers
  // are good only while the set holds them.
  for (CoreObj* o : {a, b, c}) o->AddRef();
  set->Members() = {{CLSID_CMtUser, IID_IMtUser, a}, {CLSID_CMtUser, IID_IMtUser, b},
                    {CLSID_CMtUser, IID_IMtUser, c}};
  int aOrder = 0;
  // Draws from the set's counter, so the two positions can be compared.
  a->onHandle = [&] { aOrder = ++set->order; };
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Ntf);
  EXPECT_EQ(set->HandleMsg(&msg, 0, 0), 1u) << "the set's own result";
  EXPECT_EQ(set->ownOrder, 1);
  EXPECT_EQ(aOrder, 2);
  EXPECT_EQ(b->handled, 1);
  EXPECT_EQ(c->handled, 1);

  // A member that drops the members after it: the walk stops at the end.
  b->onHandle = [&] {
    // Removing a row does not release its object, so the reference is given up first. Then the
    // list shrinks from three to two while the walk stands at b, index 1, and index 2 must not be
    // read any more.
    c->Release();
    set->Members().resize(2);
  };
  EXPECT_EQ(set->HandleMsg(&msg, 0, 0), 1u);
  // c is already deleted here, so only b is looked at.
  EXPECT_EQ(b->handled, 2);
  set->Release();
}

TEST(CoreFSet, SessionInfoAndObserverReachEveryMember) {
  auto* set = new CoreSet;
  set->AddRef();
  auto* a = new CoreObj;
  auto* b = new CoreObj;
  a->AddRef();
  b->AddRef();
  // The row without an object stands between the two others on purpose: the walk has to step over
  // it and still reach b.
  set->Members() = {{CLSID_CMtUser, IID_IMtUser, a}, {CLSID_CMtAgent, IID_IMtAgent, nullptr},
                    {CLSID_CMtEntity, IID_IMtEntity, b}};
  set->SetFSetSessionInfo(0, 0x6E0002, 5, 0x6A0001, kCoreKey32, 32, 4);
  set->SetNotifyCallback(&CoreObserver::Callback);
  // Set and members are looked at through their session part, as the set must take the values for
  // itself too and not only hand them on.
  for (IMtObject* o : {static_cast<IMtObject*>(set), static_cast<IMtObject*>(a), static_cast<IMtObject*>(b)}) {
    EXPECT_EQ(o->GetSrcIID(), 0x6E0002u);
    EXPECT_EQ(o->GetDstNode(), 5u);
    EXPECT_TRUE(o->HasSessionKey());
    EXPECT_EQ(o->GetNotifyCallback(), &CoreObserver::Callback);
  }
  // The session part's own slot of the set leads to the same walk.
  static_cast<IMtObject*>(set)->SetNotifyCallback(nullptr);
  // The call went through the base class pointer, so a null here shows that it too reaches the
  // members and not just the set.
  EXPECT_EQ(a->GetNotifyCallback(), nullptr);
  set->Release();
}

// ---- packages -------------------------------------------------------------------

class CorePackage : public IMtApi {
 public:
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  // Writes into the package's map without taking a reference: the caller hands over one it already
  // holds.
  void Add(uint32_t sessionId, IMtFSet* set) { m_mapFSet[sessionId] = set; }
};

TEST(CorePackageApi, SessionsAreFoundByIdAndReleasedWithThePackage) {
  auto* pkg = new CorePackage;
  pkg->AddRef();
  EXPECT_EQ(pkg->DestroyAllSessions(), 1u) << "none held";
  auto* set = new CoreSet;
  set->AddRef();
  // Two references: one goes to the package with Add, the other keeps the set alive after the
  // package has dropped its own.
  set->AddRef();  // the test's own
  pkg->Add(1, set);
  // A known session whose set is null. It has to be answered like an unknown one, without using
  // the pointer.
  pkg->Add(2, nullptr);

  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(pkg->QueryInterface(IID_IMtFSet, &p, 2), 1u) << "a session without a set";
  EXPECT_EQ(p, reinterpret_cast<void*>(1)) << "left as it was";
  EXPECT_EQ(pkg->QueryInterface(IID_IMtFSet, &p, 3), 1u);
  EXPECT_EQ(pkg->QueryInterface(IID_IMtFSet, &p, 1), 0u);
  EXPECT_EQ(p, static_cast<void*>(set));
  // Gives back the reference the query added, so that the final count comes out right.
  set->Release();
  EXPECT_EQ(pkg->QueryInterface(IID_IMtApi, &p, 0), 0u);
  pkg->Release();
  EXPECT_EQ(pkg->QueryInterface(IID_IMtUser, &p, 0), 1u);
  // An unknown id writes null, whereas a missing session left the pointer as it was.
  EXPECT_EQ(p, nullptr);

  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CoreProbe_Ntf);
  EXPECT_EQ(pkg->DispatchMsg(nullptr, 0, 0, 1), 1u);
  // A session without a set gives 1, the same as a null message. Only session 1 has somewhere to
  // deliver and gives 0.
  EXPECT_EQ(pkg->DispatchMsg(&msg, 0, 0, 2), 1u);
  EXPECT_EQ(pkg->DispatchMsg(&msg, 0, 0, 1), 0u);
  // The results run the other way round from DispatchMsg: 1 means the session's set took the
  // values, 0 that there was no set.
  EXPECT_EQ(pkg->SetFSetSessionInfo(1, 0, 0x6E0001, 0, 0x6A0001, nullptr, 0, 0), 1u);
  EXPECT_EQ(pkg->SetFSetSessionInfo(2, 0, 0x6E0002, 0, 0x6A0001, nullptr, 0, 0), 0u);
  EXPECT_EQ(set->GetSrcIID(), 0x6E0001u);

  // Has to pass over the null set of session 2 while it releases that of session 1. The result is
  // 0 now that sessions were held.
  EXPECT_EQ(pkg->DestroyAllSessions(), 0u);
  EXPECT_EQ(set->Release(), 0) << "the package's reference went with it";
  pkg->Release();
}

}  // namespace
}  // namespace coretest
