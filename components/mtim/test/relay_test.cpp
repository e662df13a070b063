// The relay's converters fed with the XMPP client's notifications as the
// client raises them (its payload records, byte for byte), on the real bus:
// a fake "im" (application 123) receives what the relay posts to im itself,
// a fake terminal service the messages it subscribed, a fake requester the
// answers that travel back along a saved route.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_relay.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "zurtest/temp_dir.h"
#include "mtpbtest/records.h"

namespace relay_test {

using mtbustest::BusHarness;
using mtbustest::FakePeer;

// A client handle above 4 GiB: the bus carries its low 32 bits.
void* const kApp = reinterpret_cast<void*>(uintptr_t{0x00005A5A12345678});
// The truncated kApp: 0x00005A5A12345678 & 0xFFFFFFFF is 0x12345678. The non-zero upper half
// 0x5A5A makes a handle posted at full width differ from this value. Change both constants
// together.
constexpr uint32_t kAppLow = 0x12345678;

using mtpbtest::U32;

// The buffer is zeroed first and at most size - 1 bytes are copied, so the last byte stays a
// terminator and longer text is cut. size must be at least 1, because size - 1 would wrap at 0.
void Copy(char* dst, size_t size, const std::string& text) {
  std::memset(dst, 0, size);
  std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// Leaving out the resource gives a bare JID, whose third part is an empty string.
TJidRecord Jid(const std::string& node, const std::string& domain, const std::string& resource = "") {
  TJidRecord j = {};
  Copy(j.node, sizeof j.node, node);
  Copy(j.domain, sizeof j.domain, domain);
  Copy(j.resource, sizeof j.resource, resource);
  return j;
}

// A payload laid end to end, as the client writes the records it has no
// struct for in its API header.
class Bytes {
 public:
  // Appends the object's memory as it stands, so T must be trivially copyable and the argument's
  // type sets the width: uint64_t{0x77} adds 8 bytes, 0u adds 4.
  template <class T>
  Bytes& Add(const T& v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    bytes_.append(p, sizeof v);
    return *this;
  }
  // A fixed-width text field: zero-filled, with the text cut to width - 1 so that a terminator
  // remains. The width must be at least 1.
  Bytes& Text(const std::string& text, size_t width) {
    std::string field(width, '\0');
    std::memcpy(field.data(), text.data(), std::min(text.size(), width - 1));
    bytes_ += field;
    return *this;
  }
  // Appends by length, without padding or terminator, so embedded zero bytes survive.
  Bytes& Raw(const std::string& raw) {
    bytes_ += raw;
    return *this;
  }
  // A reference into the builder. A chain on a temporary must copy it within the same statement,
  // as the payload helpers do by returning std::string by value.
  const std::string& Str() const { return bytes_; }

 private:
  std::string bytes_;
};

// Own and best presence start out equal; a test that must tell them apart overwrites
// nBestPresence. bChanged has to be set, since a record without it leaves the presence cache as it
// is.
TFriendPresenceInfo Presence(const TJidRecord& jid, int32_t show) {
  TFriendPresenceInfo p = {};
  p.jid = jid;
  p.nPresence = show;
  p.nBestPresence = show;
  p.bChanged = 1;  // valid
  return p;
}

// The client's vCard payload (4348 bytes): owner, card, self flag.
std::string VCardPayload(const TJidRecord& owner, const TVCard& card, uint32_t self) {
  // The self flag comes last and takes 4 bytes, so cutting 4 bytes off the end gives a payload
  // without the flag.
  return Bytes().Add(owner).Add(card).Add(self).Str();
}

// The friend-conference payload: peer, room node, domain, name, request
// record (32 bytes, then the route snapshot).
std::string ConferencePayload(const TJidRecord& peer, const TImRoute& route) {
  // The route goes in by value as the last field. The converter has nothing but this payload to
  // learn where the answer goes, so an all-zero route stands for a request without a requester.
  return Bytes()
      .Add(peer)
      .Text("8001234", JID_PART_LEN)
      .Text("conference.example.com", JID_PART_LEN)
      .Text("weekly", ROOM_NAME_LEN)
      .Raw(std::string(32, '\0'))
      .Add(route)
      .Str();
}

// The room acknowledgement as the message task raises it.
std::string RoomAck(uint64_t serial, uint32_t result, std::optional<uint32_t> error) {
  // The error code is present or absent, not merely zero: std::nullopt makes the payload 4 bytes
  // shorter, while 0u appends a zero code. The room tests use both forms.
  Bytes b;
  b.Add(uint64_t{0x77}).Add(serial).Add(result).Text("room1", JID_PART_LEN).Text("conference.example.com", JID_PART_LEN);
  if (error) b.Add(*error);
  return b.Str();
}

// Each test raises a notification through OnXmppNotify, lets the bus run dry and then reads what
// reached the three fake peers. The sent-message and presence caches are global to the process, so
// the fixture clears them before and after each test.
class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.emplace(logDir_.path() + "/mtlog.txt");
    ASSERT_TRUE(log_->started());
    mtLogRegModule(kImModule, "im", 0);
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    // Needs the port that InitDSS has just written, so the data service must start before its
    // client.
    InitMtDsc(port);
    ResetCaches();
    // Takes im's own application number, so messages addressed to im directly arrive at this peer
    // without a subscription.
    self_ = bus_.Fake("im", kImAppId);
    bll_ = bus_.Fake("mtservice");
    asker_ = bus_.Fake("relay_asker");
    // The two inner notices are in this list too: if one went out through the subscription, it
    // would land here and fail the ExpectNothingElse checks of the login tests.
    bll_.Subscribe({ev::Ev_MT_ImLogin_Rsp, ev::Ev_MT_ImInnerLogin_Ntf, ev::Ev_MT_ImInnerDisconnected_Ntf,
                    ev::Ev_MT_ImPushMemberStatus_Ntf, ev::Ev_MT_ImSendP2PMessage_Ntf, ev::Ev_MT_ImQuerySubscribe_Ntf,
                    ev::Ev_MT_ImQuerySelfDefInfo_Rsp, ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp,
                    ev::Ev_MT_ImCharState_Ntf, ev::Ev_MT_ImSendSplash_Ntf, ev::Ev_MT_ImGetFriendConference_Rsp});
    // im takes the chat requests; the relay's answers find the asker by route.
    self_.Subscribe({ev::Ev_MT_ImSendP2PMessage_Req, ev::Ev_MT_ImSendMulitSMS_Req,
                     ev::Ev_MT_ImGetFriendConference_Req});
    // Lets the subscriptions be handled before the first notification, so that no test races with
    // its own set-up.
    bus_.RunUntilIdle();
  }
  // Undoes SetUp in reverse: the data client stops before the service it talks to, and the log is
  // read last so that errors logged during shutdown count as well.
  void TearDown() override {
    ResetCaches();
    mtDscQuit();
    QuitDSS();
    // taken_ holds the lines a test fetched with NewErrors. A test that provokes an error must
    // fetch it, or the log's text is longer than taken_ and this check fails.
    EXPECT_EQ(log_->Text(), taken_);  // no ERROR the test did not provoke
    log_.reset();
  }
  // Takes the two locks one after the other, never nested. Assigning a fresh TImSentMsgCache
  // resets the places and also the group-send fields dwGroupSending, bGroupEchoed and
  // dwGroupEchoError.
  static void ResetCaches() {
    ImLockSentMsgCache();
    ImSentMsgCacheUnlocked() = TImSentMsgCache{};
    ImUnlockSentMsgCache();
    ImLockMemberStatus();
    ImPresenceCacheUnlocked().Clear();
    ImUnlockMemberStatus();
  }

  // Runs the bus until idle before returning, so an Expect or ExpectNothingElse that follows sees
  // the finished result.
  void Notify(uint32_t id, const std::string& payload) {
    OnXmppNotify(id, kApp, 0, payload.data(), static_cast<uint32_t>(payload.size()));
    bus_.RunUntilIdle();
  }
  // A len below sizeof(T) plays a client that sends a shorter record. It must not exceed
  // sizeof(T), because the converter is given the address of the record itself.
  template <class T>
  void NotifyRecord(uint32_t id, const T& record, uint32_t len = sizeof(T)) {
    OnXmppNotify(id, kApp, 0, &record, len);
    bus_.RunUntilIdle();
  }

  // A request of the asker as im received it, with its route saved.
  TImRoute AskAndSave(std::string_view name) {
    // The request makes a real trip over the bus, so the saved route is the one that im would hold
    // for this asker, and an answer sent along it comes back to asker_.
    asker_.Send(name, U32(kAppLow));
    auto got = self_.Expect(name);
    TImRoute route;
    // If the request never arrives, the caller gets this zeroed route with wCount 0 instead of
    // stale memory.
    std::memset(&route, 0, sizeof route);
    if (!got.Found()) return route;
    CMtMsg copy;
    std::string bytes;
    // Encoding and decoding yields a message object of the test's own for ImSaveRoute. Decode
    // takes a 16-bit length, which is ample here because the request carries one 4-byte handle.
    got.Msg().Encode(bytes);
    copy.Decode(bytes.data(), static_cast<uint16_t>(bytes.size()));
    EXPECT_EQ(ImSaveRoute(copy, &route), 1);
    return route;
  }
  // Puts a place into the state of a message sent and waiting for its receipt. The serial is what
  // the acknowledgement is matched by, and the session bytes are the route its answer will take.
  void FillP2PPlace(int index, uint32_t serial, const TImRoute& route, const mt::TImP2PChatMessage& data) {
    ImLockSentMsgCache();
    mt::TCacheP2PMsg& p = ImSentMsgCacheUnlocked().atP2P[index];
    p.set_used(true);
    p.set_contextid(serial);
    p.set_handle(kAppLow);
    *p.mutable_data() = data;
    // Bytes and count must come from the same route, since the answer is sent by reading them
    // together.
    p.set_session(ImRouteBytes(route));
    p.set_session_cnt(route.wCount);
    ImUnlockSentMsgCache();
  }
  void FillGroupPlace(int index, uint32_t serial, const TImRoute& route) {
    ImLockSentMsgCache();
    mt::TCacheGroupChatMsg& p = ImSentMsgCacheUnlocked().atGroup[index];
    p.set_used(true);
    p.set_contextid(serial);
    p.set_handle(kAppLow);
    p.mutable_data()->set_srcno("alice@example.com");
    p.set_session(ImRouteBytes(route));
    p.set_session_cnt(route.wCount);
    ImUnlockSentMsgCache();
  }
  // Copies the flag out under the lock, so the caller's assertion runs with the lock released.
  static bool P2PUsed(int index) {
    ImLockSentMsgCache();
    const bool used = ImSentMsgCacheUnlocked().atP2P[index].used();
    ImUnlockSentMsgCache();
    return used;
  }
  static int PresenceItems() {
    ImLockMemberStatus();
    const int n = ImPresenceCacheUnlocked().array_size();
    ImUnlockMemberStatus();
    return n;
  }
  // The cache's items as the 2 s flush posts them.
  mt::TDeviceOnlineStateCacheList Flushed() {
    // Flushing also empties the cache, so a test can call this repeatedly and see only what was
    // added since the last call.
    ImFlushPresenceCache(1);
    bus_.RunUntilIdle();
    auto got = bll_.Expect(ev::Ev_MT_ImPushMemberStatus_Ntf);
    const auto* list = got.Found() ? got.Msg().GetBody<mt::TDeviceOnlineStateCacheList>(0) : nullptr;
    // The list is copied because the received message ends with this function. If nothing came,
    // the empty list lets the caller's size check fail instead of a null pointer being read.
    return list != nullptr ? *list : mt::TDeviceOnlineStateCacheList();
  }

  // The ERROR records of im since the last look (kept as provoked).
  std::string NewErrors() {
    // Fetching the lines also books them as expected for the comparison in TearDown. A second call
    // returns only what was logged after the first.
    const std::string lines = log_->NewLines(kImModule);
    taken_ += lines;
    return lines;
  }

  // Declared before log_, and members are destroyed in reverse order, so the directory outlives
  // the capture that writes into it.
  zurtest::TempDir logDir_{"mtim_relay_test"};
  std::string taken_;
  std::optional<mtlogtest::ErrorLogCapture> log_;
  // Declared before the peers, so it is destroyed after them.
  BusHarness bus_;
  FakePeer self_;
  FakePeer bll_;
  FakePeer asker_;
};

// ---------------------------------------------------------------- dispatch

TEST_F(RelayTest, IgnoredAndUnknownIdsPostNothing) {
  // Long and non-zero, so a converter that did pick up one of these ids would have something to
  // convert.
  const std::string payload(512, '\x01');
  // The peers are checked once after the loop, so a failure shows that some id posted but not
  // which one.
  for (uint32_t id : {0u, 2u, 3u, 4u, 5u, 13u, 26u, 31u, 32u, 33u, 34u, 61u, 64u, 66u, 1000u}) {
    Notify(id, payload);
  }
  bll_.ExpectNothingElse();
  self_.ExpectNothingElse();
  asker_.ExpectNothingElse();
}

// ---------------------------------------------------------------- login state

TEST_F(RelayTest, StreamOpenAnswersTheLoginAndTellsImItself) {
  NotifyRecord(ON_XMPP_STATE, TXmppStateInfo{3, 0});
  // The first body is the result code, zero for success, and the second the shortened client
  // handle.
  bll_.Expect(ev::Ev_MT_ImLogin_Rsp).With(U32(0)).With(U32(kAppLow)).WithBodyCount(2);
  // The inner notice goes straight to im, never through the subscription.
  self_.Expect(ev::Ev_MT_ImInnerLogin_Ntf).WithBodyCount(0).From(kImInsId);
  bll_.ExpectNothingElse();
  self_.ExpectNothingElse();
}

TEST_F(RelayTest, StreamClosedMarksTheLoginAndRoomsGone) {
  mt::TBOOL32 yes;
  // Starts from true, so reading false afterwards proves that the notification changed the stored
  // value.
  yes.set_value(true);
  ASSERT_EQ(mtDscSetData("emHD_Rt_ImChatroomAvailable", &yes), 0);
  // Likewise starts from the logged-in value 3, so that the 2 expected below must come from the
  // converter.
  g_byCurState.store(3);
  NotifyRecord(ON_XMPP_STATE, TXmppStateInfo{4, STATE_SUBCODE_UNAUTHORIZED});
  self_.Expect(ev::Ev_MT_ImInnerDisconnected_Ntf).With(U32(kAppLow)).With(U32(1)).From(kImInsId);
  EXPECT_EQ(g_byCurState.load(), 2);
  mt::TBOOL32 now;
  ASSERT_EQ(mtDscGetData("emHD_Rt_ImChatroomAvailable", &now), 0);
  EXPECT_FALSE(now.value());
  bll_.ExpectNothingElse();
  self_.ExpectNothingElse();
  // This global is not covered by ResetCaches, so the test puts it back itself for the tests that
  // follow.
  g_byCurState.store(0);
}

TEST_F(RelayTest, OtherStatesAndShortPayloadsPostNothing) {
  NotifyRecord(ON_XMPP_STATE, TXmppStateInfo{2, 0});
  NotifyRecord(ON_XMPP_STATE, TXmppStateInfo{1, 0});
  // A length without a pointer must not be read, whatever the length says.
  OnXmppNotify(ON_XMPP_STATE, kApp, 0, nullptr, 8);  // no payload: state 0
  const TXmppStateInfo open{3, 0};
  // The opposite case: the record says state 3, but a length of 0 means none of it counts. It
  // reads as state 0, and no login answer goes out.
  OnXmppNotify(ON_XMPP_STATE, kApp, 0, &open, 0);
  bus_.RunUntilIdle();
  bll_.ExpectNothingElse();
  self_.ExpectNothingElse();
}

// ---------------------------------------------------------------- presence

TEST_F(RelayTest, TenContactsMakeOneBatchAndEmptyTheCache) {
  // Nine different contacts stay one below the batch size of ten, so they are held in the cache
  // and nothing is posted.
  for (int i = 0; i < 9; ++i) {
    NotifyRecord(ON_FRIEND_PRESENCE, Presence(Jid("user" + std::to_string(i), "example.com", "lk"), 5));
  }
  bll_.ExpectNone(ev::Ev_MT_ImPushMemberStatus_Ntf);
  EXPECT_EQ(PresenceItems(), 9);
  NotifyRecord(ON_FRIEND_PRESENCE, Presence(Jid("user9", "example.com", "lk"), 5));
  auto got = bll_.Expect(ev::Ev_MT_ImPushMemberStatus_Ntf).WithBodyCount(1);
  ASSERT_TRUE(got.Found());
  const auto* list = got.Msg().GetBody<mt::TDeviceOnlineStateCacheList>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->array_size(), 10);
  // The last entry is the tenth contact, so the batch keeps the order of arrival. Its number is
  // the bare JID, without the "lk" resource.
  EXPECT_EQ(list->array(9).app(), kAppLow);
  EXPECT_EQ(list->array(9).status().no(), "user9@example.com");
  EXPECT_EQ(PresenceItems(), 0);
  bll_.ExpectNothingElse();
}

// Items are keyed by bare JID and terminal type. Three notifications, bob/lk twice and bob/np
// once, therefore leave two items, and the repeated key updates its item in place.
TEST_F(RelayTest, OneItemPerContactAndTerminalWithAStickyFirstMark) {
  TFriendPresenceInfo first = Presence(Jid("bob", "example.com", "lk"), 5);
  // Set on the first notification only. The second one for the same key carries bNew 0 and must
  // not clear the mark.
  first.bNew = 1;
  NotifyRecord(ON_FRIEND_PRESENCE, first);
  NotifyRecord(ON_FRIEND_PRESENCE, Presence(Jid("bob", "example.com", "lk"), 3));
  NotifyRecord(ON_FRIEND_PRESENCE, Presence(Jid("bob", "example.com", "np"), 4));
  const auto list = Flushed();
  ASSERT_EQ(list.array_size(), 2);
  EXPECT_EQ(list.array(0).status().devicetype(), mt::im_mt_type_luma_link);
  EXPECT_EQ(list.array(0).status().state(), mt::em_state_leave);  // the second status
  EXPECT_TRUE(list.array(0).status().first());                    // kept from the first
  EXPECT_EQ(list.array(1).status().devicetype(), mt::im_mt_type_nova_desk_phone);
  EXPECT_EQ(list.array(1).status().state(), mt::em_state_no_disturb);
  EXPECT_FALSE(list.array(1).status().first());
}

TEST_F(RelayTest, PresenceFieldsAsTheClientGivesThem) {
  struct Row {
    int32_t show;
    mt::EmMtOnlineState state;
  };
  // -1 and 7 lie just outside the known values 0 to 6 and read as offline instead of being passed
  // on as unknown states.
  for (const Row& row : {Row{6, mt::em_state_conference}, Row{0, mt::em_state_offline}, Row{2, mt::em_state_leave},
                         Row{-1, mt::em_state_offline}, Row{7, mt::em_state_offline}}) {
    NotifyRecord(ON_FRIEND_PRESENCE, Presence(Jid("carol", "example.com", "tv"), row.show));
    // Empties the cache in each round. Otherwise the next status of carol/tv would update the same
    // item instead of starting a new one.
    const auto list = Flushed();
    ASSERT_EQ(list.array_size(), 1) << row.show;
    EXPECT_EQ(list.array(0).status().state(), row.state) << row.show;
  }

  TFriendPresenceInfo p = Presence(Jid("dave", "example.com", "wb"), 5);
  // Differs from the own presence 5, so taking the wrong field would show up in maxstate.
  p.nBestPresence = 6;
  p.bAnyAudio = 1;
  p.bAnyVideo = 0;
  p.bShare = 1;
  p.bCall = 1;
  p.bSelf = 1;
  p.bNew = 1;
  p.bDelayedNew = 1;
  NotifyRecord(ON_FRIEND_PRESENCE, p);
  auto list = Flushed();
  ASSERT_EQ(list.array_size(), 1);
  const mt::TDeviceOnlineState& s = list.array(0).status();
  EXPECT_EQ(s.no(), "dave@example.com");
  EXPECT_EQ(s.devicetype(), mt::im_mt_type_web);
  EXPECT_EQ(s.maxstate(), mt::em_state_conference);
  EXPECT_TRUE(s.maxaudio());
  EXPECT_FALSE(s.maxvideo());
  // The client's 0 is written as an explicit false, which a receiver can tell from a field left
  // unset.
  EXPECT_TRUE(s.has_maxvideo());
  EXPECT_TRUE(s.fileshare());
  EXPECT_TRUE(s.gkconnected());
  EXPECT_FALSE(s.audiocapability());
  EXPECT_TRUE(s.self());
  EXPECT_TRUE(s.loginbeforeme());

  // Logged in before me only together with the first mark; unset otherwise.
  p.bNew = 0;
  NotifyRecord(ON_FRIEND_PRESENCE, p);
  list = Flushed();
  ASSERT_EQ(list.array_size(), 1);
  // Checks presence, not value: an unset field also reads as false, so only has_loginbeforeme
  // shows that it was left out.
  EXPECT_FALSE(list.array(0).status().has_loginbeforeme());

  // Not valid: the cache stays as it is.
  p.bChanged = 0;
  NotifyRecord(ON_FRIEND_PRESENCE, p);
  // The flush before this one emptied the cache, so a count of 0 means the record marked unchanged
  // added nothing.
  EXPECT_EQ(PresenceItems(), 0);
  bll_.ExpectNothingElse();
}

// ---------------------------------------------------------------- chat message

TEST_F(RelayTest, ChatMessageCarriesTheBareSenderTypeAndWholeBody) {
  auto info = std::make_unique<TP2PChatMessageInfo>();
  // Clears the padding as well, since the record is handed over as raw bytes.
  std::memset(info.get(), 0, sizeof *info);
  info->sender = Jid("bob", "example.com", "tv");
  info->bDelayed = 1;
  Copy(info->szMessageId, sizeof info->szMessageId, "bob-msg-1");
  Copy(info->msg.szContent, sizeof info->msg.szContent, "hello alice");
  Copy(info->msg.szHeader, sizeof info->msg.szHeader, "Bob");
  info->msg.tTime = 1700000000;
  // The security value decides the first body of the notification, expected as 2020 below. A
  // record that leaves it zero gives 0 there.
  info->msg.dwSecurity = CHAT_SECURITY_DECIPHERED;
  NotifyRecord(ON_CHAT_MESSAGE, *info);

  mt::TImP2PChatMessage want;
  want.set_mttype(mt::im_mt_type_luma_link_tv);
  want.set_srcno("bob@example.com");
  // The content is a block of fixed size, so the length is 2520 although the text "hello alice"
  // has 11 characters.
  want.mutable_messagebuf()->set_msglen(2520);
  // Built with the relay's own conversion function, so this comparison shows that the block
  // arrives unchanged and says nothing about the layout inside it.
  want.mutable_messagebuf()->set_mgsbody(ImXmppMsgToChatContent(info->msg));
  want.set_msgid("bob-msg-1");
  auto got = bll_.Expect(ev::Ev_MT_ImSendP2PMessage_Ntf).With(U32(2020)).With(U32(kAppLow)).With(want);
  ASSERT_TRUE(got.Found());
  const auto* out = got.Msg().GetBody<mt::TImP2PChatMessage>(2);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->messagebuf().mgsbody().size(), 2520u);
  EXPECT_FALSE(out->has_dstno());
  EXPECT_FALSE(out->has_contextid());
}

TEST_F(RelayTest, JidTextsGoIntoTheRecordsWhole) {
  // Node and domain together far over 62 characters.
  const std::string node(60, 'n');
  // 50 + 12 = 62 characters, which still fits a JID field with its terminator. Together with the
  // 60 of the node and the "@" the bare JID has 123.
  const std::string domain = std::string(50, 'd') + ".example.com";
  auto info = std::make_unique<TP2PChatMessageInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->sender = Jid(node, domain, "lk");
  NotifyRecord(ON_CHAT_MESSAGE, *info);
  auto got = bll_.Expect(ev::Ev_MT_ImSendP2PMessage_Ntf);
  ASSERT_TRUE(got.Found());
  EXPECT_EQ(got.Msg().GetBody<mt::TImP2PChatMessage>(2)->srcno(), node + "@" + domain);

  NotifyRecord(ON_FRIEND_PRESENCE, Presence(Jid(node, domain, "np"), 5));
  const auto list = Flushed();
  ASSERT_EQ(list.array_size(), 1);
  EXPECT_EQ(list.array(0).status().no(), node + "@" + domain);

  // The full form adds "/" and 63 more characters, 187 in all, and must not be cut either.
  const TJidRecord asking = Jid(node, domain, std::string(63, 'r'));
  NotifyRecord(ON_SUBSCRIBE_REQUEST, asking);
  mt::TImNO want;
  want.set_no(node + "@" + domain + "/" + std::string(63, 'r'));
  bll_.Expect(ev::Ev_MT_ImQuerySubscribe_Ntf).With(U32(kAppLow)).With(want);
}

TEST_F(RelayTest, PayloadsOverTheLimitOrEmptyReadAsEmpty) {
  auto info = std::make_unique<TP2PChatMessageInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->sender = Jid("bob", "example.com", "tv");
  Copy(info->msg.szContent, sizeof info->msg.szContent, "not read");
  // One byte over the limit with a valid record at its start: an empty result proves that the
  // payload was dropped as a whole and not cut to the limit.
  std::string big(kImMaxPayload + 1, '\0');
  std::memcpy(big.data(), info.get(), sizeof *info);
  for (const std::string& payload : {big, std::string()}) {
    Notify(ON_CHAT_MESSAGE, payload);
    // The notification is still posted, with code 0 and empty fields, so the receiver hears of a
    // message even though its payload was not used.
    auto got = bll_.Expect(ev::Ev_MT_ImSendP2PMessage_Ntf).With(U32(0)).With(U32(kAppLow));
    ASSERT_TRUE(got.Found());
    const auto* out = got.Msg().GetBody<mt::TImP2PChatMessage>(2);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->srcno(), "");
    EXPECT_EQ(out->mttype(), mt::im_mt_type_unknown);
    // Even an empty message carries the full 2520-byte block, all zeros, so a receiver can rely on
    // its size.
    EXPECT_EQ(out->messagebuf().mgsbody(), std::string(2520, '\0'));
  }
  // Exactly at the limit the payload is read.
  std::string edge(kImMaxPayload, '\0');
  // The rest of the payload after the record stays zero; extra bytes do not hinder the reading of
  // the record.
  std::memcpy(edge.data(), info.get(), sizeof *info);
  Notify(ON_CHAT_MESSAGE, edge);
  auto got = bll_.Expect(ev::Ev_MT_ImSendP2PMessage_Ntf);
  ASSERT_TRUE(got.Found());
  EXPECT_EQ(got.Msg().GetBody<mt::TImP2PChatMessage>(2)->srcno(), "bob@example.com");
}

// ---------------------------------------------------------------- subscription, chat state, splash

TEST_F(RelayTest, SubscriptionRequestCarriesTheFullJid) {
  NotifyRecord(ON_SUBSCRIBE_REQUEST, Jid("erin", "example.com", "np"));
  mt::TImNO want;
  want.set_no("erin@example.com/np");
  bll_.Expect(ev::Ev_MT_ImQuerySubscribe_Ntf).With(U32(kAppLow)).With(want).WithBodyCount(2);
  // A short record: the missing bytes are zero.
  const TJidRecord part = Jid("frank", "example.com", "lk");
  // The 64 bytes of the node field plus 7 of the domain: "example.com" is reduced to "example".
  // The resource is missing altogether, so no "/" is appended.
  NotifyRecord(ON_SUBSCRIBE_REQUEST, part, 64 + 7);
  want.set_no("frank@example");
  bll_.Expect(ev::Ev_MT_ImQuerySubscribe_Ntf).With(U32(kAppLow)).With(want);
  bll_.ExpectNothingElse();
}

TEST_F(RelayTest, ChatStatesInRangeOnly) {
  for (uint32_t state : {0u, 1u, 2u}) {
    NotifyRecord(ON_CHAR_STATE, TCharStateInfo{Jid("bob", "example.com", "nk"), state});
    mt::TImCharState want;
    want.set_peerno("bob@example.com");
    want.set_mttype(mt::im_mt_type_nova_desk_pad);
    want.set_charstate(static_cast<mt::EImCharState>(state));
    bll_.Expect(ev::Ev_MT_ImCharState_Ntf).With(U32(kAppLow)).With(want);
  }
  // One past the last known state: the notification is dropped rather than passed on with an
  // invalid enum value.
  NotifyRecord(ON_CHAR_STATE, TCharStateInfo{Jid("bob", "example.com", "nk"), 3});
  bll_.ExpectNothingElse();
}

TEST_F(RelayTest, SplashOfTypeOneCarriesItsSplashType) {
  auto info = std::make_unique<TSplashInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->jid = Jid("bob", "example.com", "npi");
  info->body.nType = 1;
  // The splash type is read from the second parameter, so the zero in nParam[0] must not turn up
  // in the result.
  info->body.nParam[1] = 2;  // where the sender puts the splash type
  NotifyRecord(ON_SPLASH, *info);
  mt::TImSplash want;
  want.set_peerno("bob@example.com");
  want.set_mttype(mt::im_mt_type_nova_desk_phone_ios);
  want.set_splashtype(2);
  bll_.Expect(ev::Ev_MT_ImSendSplash_Ntf).With(U32(kAppLow)).With(want);

  // nParam[1] still holds 2, so only the changed type keeps this splash from being posted.
  info->body.nType = 2;
  NotifyRecord(ON_SPLASH, *info);
  // Without the whole custom body there is no splash.
  info->body.nType = 1;
  // The whole JID and 100 bytes of the body. Unlike a short subscription request, a short splash
  // is not filled up with zeros but dropped.
  NotifyRecord(ON_SPLASH, *info, sizeof(TJidRecord) + 100);
  bll_.ExpectNothingElse();
}

// ---------------------------------------------------------------- vCard

TEST_F(RelayTest, OwnCardAnswersTheOwnQueryWithoutNo) {
  auto card = std::make_unique<TVCard>();
  std::memset(card.get(), 0, sizeof *card);
  Copy(card->szName, sizeof card->szName, "Alice A.");
  card->bCustomPortrait = 1;
  card->nPortraitIndex = 7;
  std::string image(300, '\0');
  // Every fifth byte is zero, starting with the first (0, 1, 2, 3, 4, 0, 6, ...). An image handled
  // as a C string would come out empty, so the copy has to go by dwImageLen.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i % 5 == 0 ? 0 : i);
  std::memcpy(card->abyImage, image.data(), image.size());
  card->dwImageLen = image.size();
  // The owner is given, but the self flag decides: the answer is the one for the own card, and the
  // expected record has no number set.
  Notify(ON_VCARD, VCardPayload(Jid("alice", "example.com"), *card, 1));

  mt::TImSelfDefInfo info;
  info.set_nickname("Alice A.");
  info.set_pictureindex(7);
  info.set_customepic(true);
  mt::TImSelfDefPic pic;
  pic.set_custompicsize(300);
  pic.set_custompicdata(image);
  bll_.Expect(ev::Ev_MT_ImQuerySelfDefInfo_Rsp).With(U32(0)).With(U32(kAppLow)).With(info).With(pic);
  // The server answers the own card without a sender: no owner, the own card.
  Notify(ON_VCARD, VCardPayload(TJidRecord{}, *card, 0));
  bll_.Expect(ev::Ev_MT_ImQuerySelfDefInfo_Rsp).With(U32(0)).With(U32(kAppLow)).With(info).With(pic);
  bll_.ExpectNothingElse();
}

TEST_F(RelayTest, AnotherUsersCardCarriesItsOwner) {
  auto card = std::make_unique<TVCard>();
  std::memset(card.get(), 0, sizeof *card);
  Copy(card->szName, sizeof card->szName, "Bob");
  std::memset(card->abyImage, 'x', sizeof card->abyImage);
  card->dwImageLen = 5000;  // longer than the bus carries
  Notify(ON_VCARD, VCardPayload(Jid("bob", "example.com", "pc"), *card, 0));
  mt::TImSelfDefInfo info;
  info.set_no("bob@example.com/pc");
  info.set_nickname("Bob");
  info.set_pictureindex(0);
  info.set_customepic(false);
  mt::TImSelfDefPic pic;
  // The size keeps the client's 5000 while the data stops at 4096 bytes, so the two differ for a
  // large image and a reader must go by the length of the data.
  pic.set_custompicsize(5000);
  pic.set_custompicdata(std::string(4096, 'x'));
  bll_.Expect(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp).With(U32(0)).With(U32(kAppLow)).With(info).With(pic);

  // Without the self flag it is another user's card too.
  const std::string payload = VCardPayload(Jid("bob", "example.com", "pc"), *card, 1);
  Notify(ON_VCARD, payload.substr(0, payload.size() - 4));
  bll_.Expect(ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp);
  bll_.ExpectNothingElse();
}

// ---------------------------------------------------------------- acknowledgements

TEST_F(RelayTest, ReceiptAnswersTheSenderAlongItsRouteAndFreesThePlace) {
  const TImRoute route = AskAndSave(ev::Ev_MT_ImSendP2PMessage_Req);
  ASSERT_GE(route.wCount, 1);
  mt::TImP2PChatMessage data;
  data.set_dstno("bob@example.com");
  // The requester's own number, unlike the serial 17 that the receipt is matched by. Mixing up the
  // two would lose the place or return the wrong data.
  data.set_contextid(99);
  FillP2PPlace(3, 17, route, data);
  // 12 bytes are the 8-byte serial and the 4-byte result, so the record ends before the error
  // code.
  NotifyRecord(ON_P2P_CHAT_ACK, TP2PChatAckInfo{17, 1, 0}, 12);
  asker_.Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).With(U32(0)).With(U32(kAppLow)).With(data).WithBodyCount(3);
  EXPECT_FALSE(P2PUsed(3));
  asker_.ExpectNothingElse();
  bll_.ExpectNothingElse();
}

TEST_F(RelayTest, NoReceiptInTimeIsAnsweredAsAFailure) {
  struct Row {
    std::string what;
    TP2PChatAckInfo ack;
    uint32_t len;
    uint32_t code;
  };
  // A non-zero result means success and overrides any code, so 77 becomes 0. With a zero result a
  // non-zero code is passed on, and a zero or missing code becomes kImErrNoReceipt.
  const std::vector<Row> rows = {
      {"time-out without a code", {21, 0, 0}, 12, kImErrNoReceipt},
      {"time-out with a zero code", {22, 0, 0}, 16, kImErrNoReceipt},
      {"content not enciphered", {23, 0, CHAT_SECURITY_ENCIPHER_FAILED}, 16, CHAT_SECURITY_ENCIPHER_FAILED},
      {"receipt with a stray code", {24, 1, 77}, 16, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TImRoute route = AskAndSave(ev::Ev_MT_ImSendP2PMessage_Req);
    mt::TImP2PChatMessage data;
    data.set_dstno("bob@example.com");
    FillP2PPlace(0, static_cast<uint32_t>(row.ack.dwSerial), route, data);
    NotifyRecord(ON_P2P_CHAT_ACK, row.ack, row.len);
    asker_.Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).With(U32(row.code)).With(U32(kAppLow)).With(data);
    EXPECT_FALSE(P2PUsed(0));
  }
  asker_.ExpectNothingElse();
}

TEST_F(RelayTest, SecondAcknowledgementFindsNoPlaceAndOnlyLogs) {
  const TImRoute route = AskAndSave(ev::Ev_MT_ImSendP2PMessage_Req);
  FillP2PPlace(5, 31, route, mt::TImP2PChatMessage());
  FillP2PPlace(6, 32, route, mt::TImP2PChatMessage());
  NotifyRecord(ON_P2P_CHAT_ACK, TP2PChatAckInfo{31, 1, 0}, 12);
  asker_.Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).With(U32(0));
  // The first receipt freed place 5, so the same serial matches nothing now and the asker must not
  // get a second answer.
  NotifyRecord(ON_P2P_CHAT_ACK, TP2PChatAckInfo{31, 1, 0}, 12);
  // Compares the entire new log text, so any further error line would fail here as well.
  EXPECT_EQ(NewErrors(), "MDL_IM [OnP2pChatAck] find cached p2p item  error \n");
  EXPECT_TRUE(P2PUsed(6));  // another send's place is left alone
  asker_.ExpectNothingElse();
  bll_.ExpectNothingElse();
}

TEST_F(RelayTest, RoomAcknowledgements) {
  // No place: nothing posted, nothing logged.
  Notify(ON_GROUPCHAT_ACK, RoomAck(40, 1, std::nullopt));
  EXPECT_EQ(NewErrors(), "");

  TImRoute route = AskAndSave(ev::Ev_MT_ImSendMulitSMS_Req);
  FillGroupPlace(2, 41, route);
  Notify(ON_GROUPCHAT_ACK, RoomAck(41, 1, std::nullopt));
  mt::TImMultiChatMessage data;
  data.set_srcno("alice@example.com");
  asker_.Expect(ev::Ev_MT_ImSendMulitSMS_Rsp).With(U32(0)).With(U32(kAppLow)).With(data);

  // No echo in time (the client gives a zero code): a failure.
  route = AskAndSave(ev::Ev_MT_ImSendMulitSMS_Req);
  FillGroupPlace(2, 42, route);
  // Here the zero code is present in the payload, in contrast to the std::nullopt calls above.
  // With a zero result it is still reported as a failure.
  Notify(ON_GROUPCHAT_ACK, RoomAck(42, 0, 0u));
  asker_.Expect(ev::Ev_MT_ImSendMulitSMS_Rsp).With(U32(kImErrNoReceipt)).With(U32(kAppLow)).With(data);
  EXPECT_EQ(NewErrors(),
            "MDL_IM [CMtImMsgGroupHandler::OnGroupChatNtf]: Send Failed. dwErrorID[2010]\n");
  ImLockSentMsgCache();
  // EXPECT rather than ASSERT, because a fatal assertion would return from the test with the cache
  // still locked.
  EXPECT_FALSE(ImSentMsgCacheUnlocked().atGroup[2].used());
  ImUnlockSentMsgCache();
  asker_.ExpectNothingElse();

  // The echo of a send that has not given its instant answer yet waits for
  // that send: nothing is posted, the place stays, the echo is kept.
  route = AskAndSave(ev::Ev_MT_ImSendMulitSMS_Req);
  FillGroupPlace(2, 43, route);
  // Marks serial 43, the one in place 2, as a send still in progress. This is what makes the echo
  // wait instead of being answered at once.
  ImWithSentMsgCache([](TImSentMsgCache& c) { c.dwGroupSending = 43; });
  Notify(ON_GROUPCHAT_ACK, RoomAck(43, 0, 2011u));
  asker_.ExpectNothingElse();
  (void)NewErrors();  // the failed send's line
  // Checks the kept echo and its code 2011, then clears the place and the group-send fields so
  // that no half-finished send remains.
  ImWithSentMsgCache([](TImSentMsgCache& c) {
    EXPECT_TRUE(c.atGroup[2].used());
    EXPECT_TRUE(c.bGroupEchoed);
    EXPECT_EQ(c.dwGroupEchoError, 2011u);
    c.atGroup[2].Clear();
    c.dwGroupSending = 0;
    c.bGroupEchoed = false;
  });
}

// ---------------------------------------------------------------- friend conference

TEST_F(RelayTest, FriendConferenceGoesBackAlongTheRouteItCarries) {
  const TImRoute route = AskAndSave(ev::Ev_MT_ImGetFriendConference_Req);
  Notify(ON_FRIEND_CONFERENCE, ConferencePayload(Jid("bob", "example.com", "ls"), route));
  mt::TFriendConferenceInfo want;
  want.set_peerid("bob@example.com");
  want.set_peertype(mt::im_mt_type_luma_sens);
  // The room node serves twice: alone as the conference number and joined with the domain as the
  // room id.
  want.set_confe164("8001234");
  want.set_roomid("8001234@conference.example.com");
  want.set_chatname("weekly");
  auto routed = asker_.Expect(ev::Ev_MT_ImGetFriendConference_Rsp).With(U32(0)).With(U32(kAppLow)).With(want);
  ASSERT_TRUE(routed.Found());
  // (The bus also hands every message to the subscribers of its name.)
  bll_.Expect(ev::Ev_MT_ImGetFriendConference_Rsp);
  bll_.ExpectNothingElse();

  // A zero request record: only the subscribers get it.
  TImRoute none;
  // With wCount 0 the route names nobody, so the answer reaches bll_ by subscription and the asker
  // gets nothing.
  std::memset(&none, 0, sizeof none);
  Notify(ON_FRIEND_CONFERENCE, ConferencePayload(Jid("bob", "example.com", "ls"), none));
  bll_.Expect(ev::Ev_MT_ImGetFriendConference_Rsp).With(U32(0)).With(U32(kAppLow)).With(want);
  asker_.ExpectNothingElse();
}

// ---------------------------------------------------------------- threads

TEST_F(RelayTest, TheClientsTwoThreadsAtOnce) {
  // The worker and the client application report at the same time: receipts
  // on one, presences and receipts on the other.
  const TImRoute route = AskAndSave(ev::Ev_MT_ImSendP2PMessage_Req);
  // Serials 200 to 219 in places 0 to 19, all with the same route, so the twenty answers end up at
  // the one asker.
  for (int i = 0; i < 20; ++i) FillP2PPlace(i, 200 + i, route, mt::TImP2PChatMessage());
  std::thread worker([] {
    // Takes serials 200 to 209 while the other thread takes 210 to 219. No serial is acknowledged
    // twice, so no error line is expected from either thread.
    for (uint64_t serial = 200; serial < 210; ++serial) {
      const TP2PChatAckInfo ack{serial, 1, 0};
      // Calls OnXmppNotify directly because Notify and NotifyRecord also run the bus, which this
      // test does only after both threads have been joined.
      OnXmppNotify(ON_P2P_CHAT_ACK, kApp, 0, &ack, 12);
    }
  });
  std::thread app([] {
    for (int i = 0; i < 20; ++i) {
      const TFriendPresenceInfo p = Presence(Jid("peer" + std::to_string(i), "example.com", "lk"), 5);
      OnXmppNotify(ON_FRIEND_PRESENCE, kApp, 0, &p, sizeof p);
      if (i < 10) {
        const TP2PChatAckInfo ack{static_cast<uint64_t>(210 + i), 1, 0};
        OnXmppNotify(ON_P2P_CHAT_ACK, kApp, 0, &ack, 12);
      }
    }
  });
  worker.join();
  app.join();
  bus_.RunUntilIdle();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(asker_.Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).With(U32(0)).Found()) << i;
    EXPECT_FALSE(P2PUsed(i));
  }
  // Counts what is still cached and adds what was posted below. Only the sum of 20 is fixed, so
  // the check holds however the presences were split into batches, and a lost or doubled one would
  // change it.
  int items = PresenceItems();
  while (bll_.Pending() > 0) {
    auto batch = bll_.Expect(ev::Ev_MT_ImPushMemberStatus_Ntf);
    ASSERT_TRUE(batch.Found());
    items += batch.Msg().GetBody<mt::TDeviceOnlineStateCacheList>(0)->array_size();
  }
  EXPECT_EQ(items, 20);
  asker_.ExpectNothingElse();
}

}  // namespace relay_test
