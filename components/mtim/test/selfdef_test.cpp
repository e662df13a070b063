// The own details (nickname and portrait in the vCard) through the real
// "im" logged in to prosody: the own card stored and read back, another
// user's card read, and the answers of bad requests (new messages without a
// route for the own card, error answers to the requester for a user's card).

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>

#include <mutex>
#include <string>

#include "im_common.h"
#include "im_env.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpptest/json_peer.h"
#include "mtpbtest/records.h"

namespace selfdef_test {

using namespace std::chrono_literals;

using mtpbtest::U32;

mt::TImNOList Nos(std::initializer_list<std::string> nos) {
  mt::TImNOList list;
  for (const std::string& no : nos) list.add_array()->set_no(no);
  list.set_array_count(static_cast<uint32_t>(list.array_size()));
  return list;
}

// Collects protobuf's own ERROR lines while it lives (they bypass the
// service's log).
class SelfDefProtobufErrors {
 public:
  SelfDefProtobufErrors() {
    Sink() = &lines_;
    previous_ = google::protobuf::SetLogHandler(&SelfDefProtobufErrors::Take);
  }
  ~SelfDefProtobufErrors() {
    google::protobuf::SetLogHandler(previous_);
    Sink() = nullptr;
  }
  std::string Lines() {
    std::lock_guard<std::mutex> lock(Mutex());
    return lines_;
  }

 private:
  static std::string*& Sink() {
    static std::string* sink = nullptr;
    return sink;
  }
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static void Take(google::protobuf::LogLevel level, const char* file, int line, const std::string& text) {
    if (level < google::protobuf::LOGLEVEL_ERROR) return;
    std::lock_guard<std::mutex> lock(Mutex());
    if (Sink() != nullptr) *Sink() += std::string(file) + ":" + std::to_string(line) + " " + text + "\n";
  }
  std::string lines_;
  google::protobuf::LogHandler* previous_ = nullptr;
};

class SelfDefTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    AddUser("alice", "secret");
    handle_ = Login("alice", "secret");
    ASSERT_NE(handle_, 0u);
  }
  void TearDown() override {
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
    }
    imtest::ImServiceTest::TearDown();
  }

  uint32_t handle_ = 0;
};

TEST_F(SelfDefTest, OwnCardErrorsAreNewMessagesWithoutARoute) {
  // The requester does not subscribe: it gets nothing back; a subscriber
  // of the answer name gets the error.
  auto watcher = Bus().Fake("selfdef_watcher");
  watcher.Subscribe({ev::Ev_MT_ImQuerySelfDefInfo_Rsp, ev::Ev_MT_ImModiySelfDefInfo_Rsp});
  Run();
  const mt::TU32 bad = U32(handle_ + 1);
  Send(Request(ev::Ev_MT_ImQuerySelfDefInfo_Req, {&bad}));
  watcher.Expect(ev::Ev_MT_ImQuerySelfDefInfo_Rsp).With(U32(kImErrInvalidHandle)).With(bad).WithBodyCount(2);

  mt::TImSelfDefInfo info;
  info.set_nickname("Alice");
  mt::TImSelfDefPic pic;
  Send(Request(ev::Ev_MT_ImModifySelfDefInfo_Req, {&bad, &info, &pic}));
  auto modify = watcher.Expect(ev::Ev_MT_ImModiySelfDefInfo_Rsp).With(U32(kImErrInvalidHandle)).With(bad);
  ASSERT_TRUE(modify.Found());
  EXPECT_EQ(modify.Msg().GetReqPath().size(), 0u);
  Run();
  Svc().ExpectNothingElse();
  watcher.ExpectNothingElse();
}

TEST_F(SelfDefTest, UserCardQueriesNamingNoSingleUserAreRefused) {
  struct Row {
    const char* what;
    mt::TImNOList list;
    uint32_t handleDelta;
    uint32_t code;
  };
  const Row rows[] = {
      {"invalid handle", Nos({"bob@localhost"}), 1, kImErrInvalidHandle},
      {"empty list", Nos({}), 0, kImErrInvalidParam},
      {"two entries", Nos({"bob@localhost", "carol@localhost"}), 0, kImErrInvalidParam},
      {"no node", Nos({"localhost"}), 0, kImErrInvalidParam},
      {"empty text", Nos({""}), 0, kImErrInvalidParam},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const mt::TU32 h = U32(handle_ + row.handleDelta);
    Send(Request(ev::Ev_MT_ImQueryUserSelfDefInfo_Req, {&h, &row.list}));
    Svc()
        .Expect(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp)
          .WithPath(RequestPath())
        .With(U32(row.code))
        .With(h)
        .With(row.list)
        .WithBodyCount(3);
  }
  // Bodies missing or of another type: dropped.
  const mt::TU32 h = U32(handle_);
  Send(Request(ev::Ev_MT_ImQueryUserSelfDefInfo_Req, {&h}));
  Send(Request(ev::Ev_MT_ImQuerySelfDefInfo_Req, {}));
  Send(Request(ev::Ev_MT_ImModifySelfDefInfo_Req, {&h, &h, &h}));
  Run();
  Svc().ExpectNothingElse();
}

TEST_F(SelfDefTest, ModificationIsAnsweredInPlace) {
  const mt::TU32 h = U32(handle_);
  mt::TImSelfDefInfo info;
  info.set_nickname("Alice in Wonderland");
  info.set_pictureindex(4);
  info.set_customepic(false);
  mt::TImSelfDefPic pic;
  pic.set_custompicsize(0);
  Send(Request(ev::Ev_MT_ImModifySelfDefInfo_Req, {&h, &info, &pic}));
  Svc()
      .Expect(ev::Ev_MT_ImModiySelfDefInfo_Rsp)
      .WithPath(RequestPath())
      .With(U32(0))
      .With(h)
      .With(info)
      .With(pic)
      .WithBodyCount(4);
}

TEST_F(SelfDefTest, OwnCardStoredAndReadBackWithAPortrait) {
  // The schema carries a portrait's bytes in a string field; any bytes
  // travel unchanged (the schema is built without protobuf's debug-only
  // UTF-8 check, so a binary portrait logs nothing).
  const auto* field = mt::TImSelfDefPic::descriptor()->FindFieldByName("custompicdata");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->type(), google::protobuf::FieldDescriptor::TYPE_STRING);
  SelfDefProtobufErrors protobufErrors;

  Svc().Subscribe({ev::Ev_MT_ImQuerySelfDefInfo_Rsp, ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp});
  Run();
  const mt::TU32 h = U32(handle_);
  // 300 bytes with zero bytes among them; then 512 bytes with every value,
  // 0x80-0xFF included (no valid UTF-8).
  std::string low(300, '\0');
  for (size_t i = 0; i < low.size(); ++i) low[i] = static_cast<char>(i % 3 == 0 ? 0 : 1 + i % 120);
  std::string binary(512, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(0xFF - i % 256);
  const struct {
    const char* what;
    std::string image;
  } rows[] = {{"bytes below 0x80", low}, {"bytes up to 0xFF", binary}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    mt::TImSelfDefInfo info;
    info.set_nickname("Alice A.");
    info.set_pictureindex(3);
    info.set_customepic(true);
    mt::TImSelfDefPic pic;
    pic.set_custompicsize(static_cast<uint32_t>(row.image.size()));
    pic.set_custompicdata(row.image);
    Send(Request(ev::Ev_MT_ImModifySelfDefInfo_Req, {&h, &info, &pic}));
    Svc().Expect(ev::Ev_MT_ImModiySelfDefInfo_Rsp).With(U32(0)).With(h).With(info).With(pic);

    Send(Request(ev::Ev_MT_ImQuerySelfDefInfo_Req, {&h}));
    auto card = Svc().Await(ev::Ev_MT_ImQuerySelfDefInfo_Rsp, 20s);
    ASSERT_TRUE(card.Found()) << ::testing::PrintToString(Svc().PendingNames());
    card.With(U32(0)).With(h).With(info).With(pic).WithBodyCount(4);
    // A new message: not along the request's route.
    EXPECT_EQ(card.Msg().GetReqPath().size(), 0u);
  }
  EXPECT_EQ(protobufErrors.Lines(), "");
}

TEST_F(SelfDefTest, AnotherUsersCardIsRead) {
  AddUser("bob", "bobpw");
  xmpptest::JsonPeer bob;
  ASSERT_TRUE(bob.StartSlixmpp());
  ASSERT_TRUE(bob.Call(xmpptest::SlixLogin("bob@localhost/pc", "bobpw", ServerPort())).get("ok", false).asBool());
  const std::string card =
      "<vCard xmlns='vcard-temp'><FN>Bob B.</FN><CATEGORIES><KEYWORD name='custom portrait'>true</KEYWORD>"
      "<KEYWORD name='portrait index'>2</KEYWORD></CATEGORIES><PHOTO><TYPE>image/png</TYPE>"
      "<BINVAL>AAECAw==</BINVAL></PHOTO></vCard>";
  Json::Value iq = xmpptest::Cmd("iq");
  iq["type"] = "set";
  iq["payload"] = card;
  const Json::Value set = bob.Call(iq);
  ASSERT_EQ(set.get("result", "").asString(), "result") << set.toStyledString();

  Svc().Subscribe({ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp});
  Run();
  const mt::TU32 h = U32(handle_);
  const mt::TImNOList who = Nos({"bob@localhost"});
  Send(Request(ev::Ev_MT_ImQueryUserSelfDefInfo_Req, {&h, &who}));
  auto got = Svc().Await(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp, 20s);
  ASSERT_TRUE(got.Found());
  mt::TImSelfDefInfo info;
  info.set_no("bob@localhost");
  info.set_nickname("Bob B.");
  info.set_pictureindex(2);
  info.set_customepic(true);
  mt::TImSelfDefPic pic;
  pic.set_custompicsize(4);
  pic.set_custompicdata(std::string("\0\1\2\3", 4));
  got.With(U32(0)).With(h).With(info).With(pic);
}

}  // namespace selfdef_test
