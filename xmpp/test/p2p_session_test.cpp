// The peer-to-peer session layer between two session managers on one worker
// (this test's thread), whose stanzas reach each other through a relay that
// stamps `from` as a server does; the channels run over real libnice on
// 127.0.0.1. Covered: initiate and accept, info both ways, 4 MiB each way
// over a channel of each side, the close of a stream, reject, terminate with
// and without an answer, the reasons, unknown sessions and strangers, the
// time-out on the manual clock, and a session destroyed under open streams.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/channel_frames.h"
#include "talk/p2p/pseudotcpchannel.h"
#include "talk/p2p/session.h"
#include "talk/p2p/transport.h"
#include "xmppengine/constants.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"

namespace p2p_session_test {

using cricket::PortAllocatorSettings;
using cricket::Session;
using cricket::SessionManager;
using talk_base::StreamInterface;

// OnOutgoing compares a stanza's `to` with these exact strings to choose the receiving manager, so
// a session created or initiated under another spelling would have its stanzas end in
// `elsewhere_`.
const char* const kAlice = "alice@example.test/a";
const char* const kBob = "bob@example.test/b";
const buzz::QName QN_SESSION(NS_QUORVAN_P2P_SESSION, "session");
const buzz::QName QN_DESCRIPTION(NS_QUORVAN_SHARE_SESSION, "description");
const buzz::QName QN_CHANNEL(NS_QUORVAN_SHARE_SESSION, "channel");

// One plain string, so that a test can tell after the trip through XML that the offer or answer
// arrived unchanged.
struct TextDescription : cricket::SessionDescription {
  explicit TextDescription(std::string t) : text(std::move(t)) {}
  std::string text;
};

// The session client of the share type: keeps what the manager tells it.
struct Client : cricket::SessionClient, sigslot::has_slots<> {
  // The signals are connected here, at creation, so that no later state, reason or info message of
  // the session is missed. `created` and `created_received` grow together and share their indexes.
  void OnSessionCreate(Session* s, bool received) override {
    created.push_back(s);
    created_received.push_back(received);
    s->SignalState.connect(this, &Client::OnState);
    s->SignalReceivedTerminateReason.connect(this, &Client::OnReason);
    s->SignalInfoMessage.connect(this, &Client::OnInfo);
  }
  // The pointer is kept only to be counted or compared, never to be followed. "destroy" goes into
  // the same list as the states, which lets a test check that it comes last.
  void OnSessionDestroy(Session* s) override {
    destroyed.push_back(s);
    events.push_back("destroy");
  }
  cricket::SessionDescription* CreateSessionDescription(const buzz::XmlElement* e) override {
    return new TextDescription(e->BodyText());
  }
  buzz::XmlElement* TranslateSessionDescription(const cricket::SessionDescription* d) override {
    auto* e = new buzz::XmlElement(QN_DESCRIPTION);
    // The cast relies on this client seeing only descriptions of its own type, which holds because
    // CreateSessionDescription and the tests make nothing but TextDescription.
    e->SetBodyText(static_cast<const TextDescription*>(d)->text);
    return e;
  }
  void OnState(Session* s, Session::State state) {
    // The state is stored as its number, for example "state 13", and the tests compare these
    // strings, so renumbering Session::State would break them.
    events.push_back("state " + std::to_string(state));
    if (state == Session::STATE_RECEIVEDTERMINATE || state == Session::STATE_SENTTERMINATE) {
      // Copied while the session still exists: the time-out test checks `ca_.error` and
      // `cb_.remote_timed_out` after both sessions were destroyed.
      remote_timed_out = s->remote_timed_out();
      error = s->error();
    }
  }
  void OnReason(Session*, const std::string& reason) { reasons.push_back(reason); }
  void OnInfo(Session* s, const std::vector<const buzz::XmlElement*>& elements) {
    for (const buzz::XmlElement* e : elements) {
      // Gives entries such as "channel:private-1". An element without a name attribute leaves
      // nothing after the colon.
      info.push_back(e->Name().LocalPart() + ":" + e->Attr(buzz::QName("", "name")));
      // The hook runs inside the signal, so it may open a channel on the session while the info
      // message is still being handled.
      if (on_info) on_info(s, e);
    }
  }
  std::vector<Session*> created;
  std::vector<bool> created_received;
  std::vector<Session*> destroyed;
  std::vector<std::string> events;
  std::vector<std::string> reasons;
  std::vector<std::string> info;
  std::function<void(Session*, const buzz::XmlElement*)> on_info;
  // Read as the session ended (it is gone soon after).
  bool remote_timed_out = false;
  Session::Error error = Session::ERROR_NONE;
};

// One end of a stream: writes `total` bytes of its pattern, reads and checks
// the peer's, all driven by the stream's events.
struct Endpoint : sigslot::has_slots<> {
  // One total serves both directions; a one-way test changes `to_read` afterwards. The constructor
  // writes nothing: bytes move at the first event or at a direct call of WriteMore. The stream is
  // not owned and must outlive each later read or write made through this object.
  Endpoint(StreamInterface* s, size_t total, uint8_t mine, uint8_t theirs)
      : stream(s), to_write(total), to_read(total), seed_out(mine), seed_in(theirs) {
    stream->SignalEvent.connect(this, &Endpoint::OnEvent);
  }
  // The byte depends on its position and on the seed, so shifted or repeated data and bytes from
  // another stream show up as a mismatch. Position 0 gives the seed itself; position 1 gives
  // 2654435761 >> 13 = 324027, whose low byte is 187, and with seed 1 that becomes 186.
  static uint8_t Byte(size_t i, uint8_t seed) { return static_cast<uint8_t>(((i * 2654435761u) >> 13) ^ seed); }
  void OnEvent(StreamInterface*, int events, int error) {
    // A paused end drops the whole event, open and close flags included, and nothing replays it.
    // Whoever clears `paused` has to call ReadMore to pick up what arrived meanwhile.
    if (paused) return;
    if (events & talk_base::SE_OPEN) opened = true;
    if (events & talk_base::SE_CLOSE) {
      closed_events++;
      close_error = error;
    }
    // Opening counts as room to write too, because an end that has written nothing yet has no
    // blocked write to be woken from.
    if (events & (talk_base::SE_OPEN | talk_base::SE_WRITE)) WriteMore();
    // A close also triggers a read, so that bytes still waiting are taken and `last_read` ends up
    // showing how the stream finished.
    if (events & (talk_base::SE_READ | talk_base::SE_CLOSE)) ReadMore();
  }
  void WriteMore() {
    char chunk[32768];
    while (written < to_write) {
      const size_t n = std::min(sizeof(chunk), to_write - written);
      // The pattern is computed from the absolute position, so a partial write resumes correctly:
      // if 10000 of 32768 bytes are taken, the next chunk starts again at byte 10000.
      for (size_t i = 0; i < n; ++i) chunk[i] = static_cast<char>(Byte(written + i, seed_out));
      size_t done = 0;
      int error = 0;
      const talk_base::StreamResult r = stream->Write(chunk, n, &done, &error);
      if (r != talk_base::SR_SUCCESS) {
        // A blocked write is normal flow control and is only counted. Any other result but success
        // marks the stream as failed. Either way the loop stops, so one call adds at most 1 to
        // `blocked`.
        if (r == talk_base::SR_BLOCK) ++blocked;  // SE_WRITE follows
        if (r != talk_base::SR_BLOCK) write_failed = true;
        return;
      }
      written += done;
    }
  }
  void ReadMore() {
    char chunk[32768];
    for (;;) {
      size_t n = 0;
      int error = 0;
      // The loop reads until the stream returns something other than success, and `last_read`
      // keeps that result: SR_BLOCK when the data has run out for now, SR_EOS after an orderly
      // end.
      last_read = stream->Read(chunk, sizeof(chunk), &n, &error);
      if (last_read != talk_base::SR_SUCCESS) return;
      for (size_t i = 0; i < n; ++i) {
        // `read` is advanced only after the whole chunk is checked, so `read + i` is the byte's
        // position in the stream.
        if (static_cast<uint8_t>(chunk[i]) != Byte(read + i, seed_in)) mismatch = true;
      }
      read += n;
    }
  }
  // Exact equality on purpose of the check: a surplus byte makes `read` pass `to_read`, and the
  // end then never counts as done.
  bool done() const { return written == to_write && read == to_read; }
  StreamInterface* stream;
  size_t to_write, to_read, written = 0, read = 0;
  uint8_t seed_out, seed_in;
  bool opened = false, mismatch = false, write_failed = false, paused = false;
  // `close_error` starts at -1 so that an orderly close, which reports 0, can be told from no
  // close at all.
  int closed_events = 0, close_error = -1, blocked = 0;
  talk_base::StreamResult last_read = talk_base::SR_BLOCK;
};

// Holds both managers and the relay between them. Outgoing stanzas are only queued by OnOutgoing
// and reach the other side when Pump runs, so a test can look at the state between sending and
// delivery. Everything here runs on the test's thread.
class P2pSessionTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  void Make(const PortAllocatorSettings& sa, const PortAllocatorSettings& sb) {
    a_ = std::make_unique<SessionManager>(&worker_, sa);
    b_ = std::make_unique<SessionManager>(&worker_, sb);
    // Each manager gets its own client, so what Alice's side was told can be checked apart from
    // Bob's.
    a_->AddClient(NS_QUORVAN_SHARE_SESSION, &ca_);
    b_->AddClient(NS_QUORVAN_SHARE_SESSION, &cb_);
    a_->SignalOutgoingMessage.connect(this, &P2pSessionTest::OnOutgoing);
    b_->SignalOutgoingMessage.connect(this, &P2pSessionTest::OnOutgoing);
  }
  void MakeLoopback() {
    PortAllocatorSettings s;
    s.local_addresses = "127.0.0.1";
    Make(s, s);
    // These tests are about bytes, not the time-out: loopback ICE under a
    // sanitizer may take more than 3 s.
    a_->set_session_timeout_ms(60000);
    b_->set_session_timeout_ms(60000);
  }
  // The managers go first, while the clients and the worker they point to still exist; the last
  // call then runs what their destruction posted. A test may have reset a manager already, which
  // makes the reset here a no-op.
  void TearDown() override {
    a_.reset();
    b_.reset();
    worker_.ProcessMessages(0);
  }

  // The relay: a copy of every stanza, stamped with its sender, queued for the
  // addressee (anyone else's stanzas are kept in `elsewhere_`).
  void OnOutgoing(SessionManager* from, const buzz::XmlElement* stanza) {
    // The stanza belongs to the manager that signals it, so the relay works on its own copy.
    // `log_` gets a second one, which stays readable after the queued copy was delivered and
    // freed.
    auto copy = std::make_unique<buzz::XmlElement>(*stanza);
    copy->SetAttr(buzz::QN_FROM, from == a_.get() ? kAlice : kBob);
    log_.push_back(std::make_unique<buzz::XmlElement>(*copy));
    const std::string& to = copy->Attr(buzz::QN_TO);
    // A manager that was already reset yields null here, so stanzas for it are kept in
    // `elsewhere_` like those for a stranger.
    SessionManager* target = to == kAlice ? a_.get() : to == kBob ? b_.get() : nullptr;
    if (target == nullptr) {
      elsewhere_.push_back(std::move(copy));
    } else if (hold_answers_of_ == from && !SessionManager::IsSessionMessage(copy.get())) {
      // Only answers are held back, never session messages, and Pump does not touch this queue:
      // the test delivers the held stanza itself.
      held_.push_back({target, std::move(copy)});
    } else {
      queue_.push_back({target, std::move(copy)});
    }
  }
  // Requests and answers have separate entry points in the manager; IsSessionMessage decides
  // between them, just as it does for holding answers in OnOutgoing.
  static void Deliver(SessionManager* to, const buzz::XmlElement* stanza) {
    if (SessionManager::IsSessionMessage(stanza)) {
      to->OnIncomingMessage(stanza);
    } else {
      to->OnIncomingResponse(stanza);
    }
  }
  void Pump() {
    // Posted work can send stanzas and a delivered stanza can post work, so the two alternate
    // until the worker has run and left the queue empty. The limit of 1000 rounds keeps two sides
    // that go on answering each other from hanging the test.
    for (int round = 0; round < 1000; ++round) {
      worker_.ProcessMessages(0);
      if (queue_.empty()) return;
      while (!queue_.empty()) {
        // The item leaves the queue before it is delivered, because handling it may push new
        // stanzas onto `queue_` through OnOutgoing.
        auto item = std::move(queue_.front());
        queue_.pop_front();
        Deliver(item.first, item.second.get());
      }
    }
  }
  // Real network events: bounded polling that ends as soon as `done` holds.
  bool PumpUntil(const std::function<bool()>& done, int real_ms = 30000) {
    // The deadline uses real time and does not depend on a manual clock set by a test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    for (;;) {
      Pump();
      // The condition is tested before the deadline, so a result that arrives in the last round
      // still counts as success.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      worker_.ProcessMessages(5);  // returns at the next post from the ICE thread
    }
  }
  // Initiate from Alice, accept at Bob.
  void Connect() {
    sa_ = a_->CreateSession(kAlice, NS_QUORVAN_SHARE_SESSION);
    ASSERT_NE(sa_, nullptr);
    ASSERT_TRUE(sa_->Initiate(kBob, new TextDescription("offer")));
    // Nothing was delivered yet; the initiate sits in `queue_` until the Pump below.
    EXPECT_EQ(sa_->state(), Session::STATE_SENTINITIATE);
    Pump();
    // Exactly one created session is expected, so Connect can be used once per test. It leaves
    // Alice in STATE_RECEIVEDACCEPT with `sa_` and `sb_` set, and no channel is opened yet.
    ASSERT_EQ(cb_.created.size(), 1u);
    sb_ = cb_.created[0];
    EXPECT_TRUE(cb_.created_received[0]);
    EXPECT_EQ(sb_->state(), Session::STATE_RECEIVEDINITIATE);
    EXPECT_EQ(sb_->remote_name(), kAlice);
    EXPECT_EQ(sb_->local_name(), kBob);
    EXPECT_EQ(sb_->id(), sa_->id());
    EXPECT_FALSE(sb_->initiator());
    ASSERT_NE(sb_->remote_description(), nullptr);
    EXPECT_EQ(static_cast<const TextDescription*>(sb_->remote_description())->text, "offer");
    ASSERT_TRUE(sb_->Accept(new TextDescription("answer")));
    Pump();
    EXPECT_EQ(sa_->state(), Session::STATE_RECEIVEDACCEPT);
    ASSERT_NE(sa_->remote_description(), nullptr);
    EXPECT_EQ(static_cast<const TextDescription*>(sa_->remote_description())->text, "answer");
  }
  // The session messages of one type that went out, in order.
  std::vector<const buzz::XmlElement*> Sent(const char* type) const {
    // The returned pointers refer to stanzas owned by `log_`. They stay valid while the log grows,
    // since it stores pointers and never drops an entry during a test. Stanzas without a session
    // element, such as plain answers, are skipped.
    std::vector<const buzz::XmlElement*> out;
    for (const auto& s : log_) {
      const buzz::XmlElement* body = s->FirstNamed(QN_SESSION);
      if (body != nullptr && body->Attr(buzz::QName("", "type")) == type) out.push_back(s.get());
    }
    return out;
  }
  StreamInterface* Open(Session* s, const std::string& name) {
    auto* channel = new cricket::PseudoTcpChannel(&worker_, s);
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. The stream returned below belongs to the caller, and the tests put it into a
    // unique_ptr.
    EXPECT_TRUE(channel->Connect(name));
    return channel->GetStream();
  }

  // Members are destroyed in reverse order, so the worker and the clients, declared before the
  // managers that hold pointers to them, outlive them even without TearDown.
  talk_base::Thread worker_;
  Client ca_, cb_;
  std::unique_ptr<SessionManager> a_, b_;
  Session* sa_ = nullptr;
  Session* sb_ = nullptr;
  // Each entry pairs a stanza with the manager it is meant for, chosen when it was sent. The
  // manager pointer is not owned.
  std::deque<std::pair<SessionManager*, std::unique_ptr<buzz::XmlElement>>> queue_, held_;
  std::vector<std::unique_ptr<buzz::XmlElement>> log_, elsewhere_;
  // Null holds nothing back. Otherwise the answers sent by this manager go to `held_`.
  SessionManager* hold_answers_of_ = nullptr;
};

TEST_F(P2pSessionTest, ChannelsEachWayCarryFourMebibytesBothDirections) {
  MakeLoopback();
  Connect();
  // Info messages both ways; Bob opens the channel Alice announces, as the
  // file share does.
  std::vector<std::unique_ptr<StreamInterface>> streams;
  // Both hooks capture `streams` by reference and append to it, so the order of sending, opening
  // and pumping below fixes which end gets which index.
  cb_.on_info = [&](Session* s, const buzz::XmlElement* e) {
    if (e->Name() == QN_CHANNEL) streams.emplace_back(Open(s, e->Attr(buzz::QName("", "name"))));
  };
  ca_.on_info = [&](Session* s, const buzz::XmlElement* e) {
    if (e->Name() == QN_CHANNEL) streams.emplace_back(Open(s, e->Attr(buzz::QName("", "name"))));
  };
  auto channel_info = [](const char* name) {
    auto* e = new buzz::XmlElement(QN_CHANNEL);
    e->SetAttr(buzz::QName("", "name"), name);
    return e;
  };
  // 4 << 20 is 4194304 bytes, or 128 full chunks of WriteMore.
  constexpr size_t kTotal = 4u << 20;
  // The announcement is only queued here and handled at the next Pump. The end opened directly on
  // the following line therefore enters `streams` before the one the peer opens, and the second
  // pair is built the same way.
  ASSERT_TRUE(sa_->SendInfoMessage({channel_info("private-1")}));
  streams.emplace_back(Open(sa_, "private-1"));  // [1] is Bob's end
  // Alice writes before the channel is open: its buffer fills and the
  // write blocks until the channel opens and takes the bytes (SE_WRITE).
  EXPECT_EQ(streams[0]->GetState(), talk_base::SS_OPENING);
  Endpoint a1(streams[0].get(), kTotal, 1, 2);
  // Called by hand, since no event has come from the stream yet.
  a1.WriteMore();
  EXPECT_EQ(a1.blocked, 1);
  EXPECT_GT(a1.written, 0u);
  EXPECT_LT(a1.written, kTotal);
  Pump();
  ASSERT_TRUE(sb_->SendInfoMessage({channel_info("private-2")}));
  streams.emplace_back(Open(sb_, "private-2"));  // [2] Alice's end, [3] Bob's
  Pump();
  ASSERT_EQ(streams.size(), 4u);
  EXPECT_EQ(cb_.info, std::vector<std::string>{"channel:private-1"});
  EXPECT_EQ(ca_.info, std::vector<std::string>{"channel:private-2"});

  Endpoint b1(streams[1].get(), kTotal, 2, 1);
  // The second channel uses other seeds than the first, so bytes that crossed over between the two
  // channels would not match.
  Endpoint a2(streams[2].get(), kTotal, 3, 4), b2(streams[3].get(), kTotal, 4, 3);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return a1.done() && b1.done() && a2.done() && b2.done(); }, 120000))
      << a1.written << " " << a1.read << " " << b1.written << " " << b1.read << " " << a2.written << " "
      << a2.read << " " << b2.written << " " << b2.read;
  // Four ends write 4 MiB each, 16 MiB in all, so a run of 2 seconds prints 8.0 MiB/s.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[p2p] 4 x 4 MiB over two channels on loopback in %.2f s (%.1f MiB/s in all)\n", seconds,
              16.0 / seconds);
  EXPECT_FALSE(a1.mismatch || b1.mismatch || a2.mismatch || b2.mismatch);
  EXPECT_FALSE(a1.write_failed || b1.write_failed || a2.write_failed || b2.write_failed);
  EXPECT_TRUE(a1.opened && b1.opened && a2.opened && b2.opened);
  // The readers took everything and were told to wait for more.
  EXPECT_EQ(b1.last_read, talk_base::SR_BLOCK);
  // Connect had left Alice in STATE_RECEIVEDACCEPT; with the channels working, both sessions have
  // moved on.
  EXPECT_EQ(sa_->state(), Session::STATE_INPROGRESS);
  EXPECT_EQ(sb_->state(), Session::STATE_INPROGRESS);
  EXPECT_EQ(streams[0]->GetState(), talk_base::SS_OPEN);

  // Alice's end of private-1 goes: Bob's end closes, orderly, and reads EOS.
  streams[0].reset();
  // `a1` still points to the stream just deleted, so from here on only its counters may be used,
  // not WriteMore or ReadMore.
  ASSERT_TRUE(PumpUntil([&] { return b1.closed_events > 0; }));
  EXPECT_EQ(b1.close_error, 0);
  EXPECT_EQ(b1.last_read, talk_base::SR_EOS);
  EXPECT_EQ(streams[1]->GetState(), talk_base::SS_CLOSED);
  size_t n = 0;
  int error = 0;
  EXPECT_EQ(streams[1]->Write("x", 1, &n, &error), talk_base::SR_ERROR);
  // Checks only that the session and its transport give the same result for this name, whether or
  // not that is null.
  EXPECT_EQ(sb_->GetChannel("private-1"), sb_->transport()->GetChannel("private-1"));
  // The other channel is still whole.
  EXPECT_EQ(streams[3]->GetState(), talk_base::SS_OPEN);
  // The remaining streams are deleted while both sessions are alive, and Pump then runs what this
  // posted.
  streams.clear();
  Pump();
}

TEST_F(P2pSessionTest, DestroyingASessionUnderOpenStreamsClosesThem) {
  MakeLoopback();
  Connect();
  std::unique_ptr<StreamInterface> alice(Open(sa_, "private-1"));
  std::unique_ptr<StreamInterface> bob;
  // No info message is sent in this test: Bob's session learns the channel's name from Alice's
  // transport messages, so the test waits for it before opening his end.
  ASSERT_TRUE(PumpUntil([&] { return sb_->GetChannel("private-1") != nullptr; }));
  bob.reset(Open(sb_, "private-1"));
  Endpoint ea(alice.get(), 1000, 1, 2), eb(bob.get(), 1000, 2, 1);
  // Written before the channel is open: the bytes wait in its buffer.
  EXPECT_EQ(alice->GetState(), talk_base::SS_OPENING);
  ea.WriteMore();
  // Unlike the 4 MiB of the test above, 1000 bytes fit into the buffer whole, so the write
  // finishes at once without blocking.
  EXPECT_EQ(ea.written, 1000u);
  ASSERT_TRUE(PumpUntil([&] { return ea.done() && eb.done(); }));

  a_->DestroySession(sa_);
  a_->DestroySession(sa_);  // once only
  EXPECT_EQ(alice->GetState(), talk_base::SS_OPEN);  // later, on the worker
  Pump();
  // `sa_` dangles by now; it is compared as a value and must not be followed. The list holding it
  // once proves that the second DestroySession added nothing.
  ASSERT_EQ(ca_.destroyed, std::vector<Session*>{sa_});
  EXPECT_EQ(ca_.events.back(), "destroy");
  EXPECT_EQ(ca_.events[ca_.events.size() - 2], "state 13");
  EXPECT_EQ(ea.closed_events, 1);
  EXPECT_EQ(alice->GetState(), talk_base::SS_CLOSED);
  char buffer[16];
  size_t n = 0;
  int error = 0;
  // After its session is gone the stream object still answers: reads report the end and writes
  // fail.
  EXPECT_EQ(alice->Read(buffer, sizeof(buffer), &n, &error), talk_base::SR_EOS);
  EXPECT_EQ(alice->Write("x", 1, &n, &error), talk_base::SR_ERROR);
  alice.reset();  // after its session: nothing left to call

  // Bob's manager goes with the session and a stream still open on it.
  b_.reset();
  // There is no Pump between the reset and this check: the close has to reach the stream before
  // the manager's destructor returns.
  EXPECT_EQ(eb.closed_events, 1);
  EXPECT_EQ(bob->GetState(), talk_base::SS_CLOSED);
  // Ownership passes from `bob` to DisposeLater, so the unique_ptr must not delete the stream as
  // well; the Pump below runs the worker that was handed it.
  cricket::DisposeLater(&worker_, bob.release());
  Pump();
}

TEST_F(P2pSessionTest, AReaderThatDoesNotReadHoldsTheWriterAtOneWindow) {
  MakeLoopback();
  Connect();
  std::unique_ptr<StreamInterface> alice(Open(sa_, "private-1"));
  ASSERT_TRUE(PumpUntil([&] { return sb_->GetChannel("private-1") != nullptr; }));
  std::unique_ptr<StreamInterface> bob(Open(sb_, "private-1"));
  // Three windows, so the writer cannot finish while the reader stands still.
  constexpr size_t kTotal = 3 * cricket::kFrameWindow;
  Endpoint ea(alice.get(), kTotal, 1, 2), eb(bob.get(), 0, 2, 1);
  // With these targets done() depends on one direction for each end: Alice must write everything,
  // Bob, who has nothing to write, must read everything.
  ea.to_read = 0;  // one way only
  eb.to_read = kTotal;
  // Set before anything is pumped; otherwise Bob would start reading at the first event and the
  // window would never fill.
  eb.paused = true;
  cricket::TransportChannel* channel = sb_->GetChannel("private-1");
  // Bob holds a whole window unread: Alice can write no more.
  ASSERT_TRUE(PumpUntil([&] { return channel->Readable() == cricket::kFrameWindow; }));
  // Of the three windows offered, the stream accepted exactly one.
  EXPECT_EQ(ea.written, cricket::kFrameWindow);
  EXPECT_FALSE(ea.write_failed);
  // Bob reads: the acknowledgements give Alice her room back.
  eb.paused = false;
  // Started by hand, because the read events that came during the pause were dropped.
  eb.ReadMore();
  ASSERT_TRUE(PumpUntil([&] { return ea.done() && eb.done(); })) << ea.written << " " << eb.read;
  EXPECT_FALSE(eb.mismatch);
}

// `with_id` and `received` are passed to Terminate in this order. The first makes the sender wait
// for an answer; the second selects the reason, "Received" if true and "Common" if false. `reason`
// is the element name the peer must see.
struct TerminateCase {
  bool with_id;
  bool received;
  const char* reason;
};

class P2pTerminateTest : public P2pSessionTest, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(P2pTerminateTest, ReasonAndStateOrder) {
  const TerminateCase& c = GetParam();
  Make({}, {});
  Connect();
  // Set after Connect, so that the answers exchanged during the set-up still get through.
  hold_answers_of_ = b_.get();
  ASSERT_TRUE(sa_->Terminate(c.with_id, c.received));
  EXPECT_FALSE(sa_->Terminate(c.with_id, c.received));  // already under way
  // With an id nothing changes until the answer comes.
  EXPECT_EQ(sa_->state(), c.with_id ? Session::STATE_RECEIVEDACCEPT : Session::STATE_SENTTERMINATE);
  EXPECT_TRUE(ca_.destroyed.empty());  // later, on the worker
  Pump();
  EXPECT_EQ(cb_.reasons, std::vector<std::string>{c.reason});
  // Two more events follow this one. With fewer than three events the unsigned subtraction would
  // wrap to a huge index, and at() throws on that instead of reading outside the list.
  EXPECT_EQ(cb_.events.at(cb_.events.size() - 3), "state 11");
  EXPECT_FALSE(cb_.remote_timed_out);
  const auto sent = Sent("terminate");
  ASSERT_EQ(sent.size(), 1u);
  // FirstNamed cannot be null here, because Sent returns only stanzas that have a session element.
  const buzz::XmlElement* reason = sent[0]->FirstNamed(QN_SESSION)->FirstElement();
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->Name(), buzz::QName("", c.reason));
  EXPECT_EQ(reason->NextElement(), nullptr);
  if (c.with_id) {
    const std::string& id = sent[0]->Attr(buzz::QN_ID);
    EXPECT_EQ(id.compare(0, 5, "green"), 0) << id;
    // Five characters of "green" and eight more.
    EXPECT_EQ(id.size(), 13u);
    // Bob has already received the terminate and reported its reason, yet Alice's session has not
    // moved, as his answer is still in `held_`.
    EXPECT_EQ(sa_->state(), Session::STATE_RECEIVEDACCEPT);
    EXPECT_TRUE(ca_.destroyed.empty());
    ASSERT_EQ(held_.size(), 1u);
    EXPECT_EQ(held_[0].second->Attr(buzz::QN_ID), id);
    // The answer changes the state at once, inside this call, while the destruction waits for the
    // worker in the Pump below.
    Deliver(held_[0].first, held_[0].second.get());
    EXPECT_EQ(sa_->state(), Session::STATE_SENTTERMINATE);
    EXPECT_FALSE(sa_->Terminate());
    EXPECT_TRUE(ca_.destroyed.empty());
    Pump();
  }
  // The same three last events are expected in all four cases, so waiting for an answer delays the
  // end but does not change its order.
  const std::vector<std::string> tail(ca_.events.end() - 3, ca_.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"state 10", "state 13", "destroy"}));
  EXPECT_EQ(cb_.destroyed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, P2pTerminateTest,
                         ::testing::Values(TerminateCase{false, false, "Common"}, TerminateCase{false, true, "Received"},
                                           TerminateCase{true, true, "Received"},
                                           TerminateCase{true, false, "Common"}));

TEST_F(P2pSessionTest, TerminateWithIdEndsOnAnErrorAnswerToo) {
  Make({}, {});
  Connect();
  hold_answers_of_ = b_.get();
  ASSERT_TRUE(sa_->Terminate(true, false));
  // Nothing is pumped in this test, so Bob never sees the terminate, and the only answers Alice
  // gets are the ones built below.
  const std::string id = Sent("terminate").at(0)->Attr(buzz::QN_ID);
  // An error with that id from someone else is not the answer.
  buzz::XmlElement error(buzz::QN_IQ);
  error.SetAttr(buzz::QN_TYPE, "error");
  error.SetAttr(buzz::QN_ID, id);
  error.SetAttr(buzz::QN_FROM, "mallory@example.test/m");
  EXPECT_FALSE(a_->OnIncomingResponse(&error));
  EXPECT_EQ(sa_->state(), Session::STATE_RECEIVEDACCEPT);
  error.SetAttr(buzz::QN_FROM, kBob);
  // An error ends the wait as a result would: the id and the sender have to match, not the kind of
  // answer.
  EXPECT_TRUE(a_->OnIncomingResponse(&error));
  EXPECT_EQ(sa_->state(), Session::STATE_SENTTERMINATE);
  EXPECT_FALSE(a_->OnIncomingResponse(&error));  // consumed once
}

TEST_F(P2pSessionTest, RejectEndsBothAndTheLaterTerminateSendsNothing) {
  Make({}, {});
  sa_ = a_->CreateSession(kAlice, NS_QUORVAN_SHARE_SESSION);
  ASSERT_TRUE(sa_->Initiate(kBob, new TextDescription("offer")));
  Pump();
  sb_ = cb_.created.at(0);
  EXPECT_FALSE(sa_->Accept(new TextDescription("x")));  // the initiator cannot accept
  ASSERT_TRUE(sb_->Reject());
  EXPECT_EQ(sb_->state(), Session::STATE_SENTREJECT);
  Pump();
  EXPECT_EQ(sa_->state(), Session::STATE_RECEIVEDREJECT);
  // OnOutgoing logs each stanza before sorting it, so an unchanged size proves that neither
  // manager sent anything.
  const size_t before = log_.size();
  // Succeeds although an id was asked for: after a reject no terminate goes out, so there is no
  // answer to wait for, and the session is destroyed in the Pump below.
  ASSERT_TRUE(sa_->Terminate(true, false));
  ASSERT_TRUE(sb_->Terminate());
  EXPECT_EQ(log_.size(), before);
  Pump();
  EXPECT_EQ(ca_.destroyed.size(), 1u);
  EXPECT_EQ(cb_.destroyed.size(), 1u);
}

TEST_F(P2pSessionTest, UnknownSessionsAndStrangersGetAnErrorAndChangeNothing) {
  Make({}, {});
  Connect();
  // The first case has the right sender but an id Bob does not know, the second a valid id but a
  // sender who is not the peer. Both must get the same item-not-found.
  struct Case {
    const char* from;
    bool known_id;
  } cases[] = {{kAlice, false}, {"mallory@example.test/m", true}};
  for (const Case& c : cases) {
    buzz::XmlElement iq(buzz::QN_IQ);
    iq.SetAttr(buzz::QN_TYPE, "set");
    iq.SetAttr(buzz::QN_ID, "x1");
    iq.SetAttr(buzz::QN_FROM, c.from);
    iq.SetAttr(buzz::QN_TO, kBob);
    auto* body = new buzz::XmlElement(QN_SESSION);
    body->SetAttr(buzz::QName("", "type"), "terminate");
    body->SetAttr(buzz::QName("", "id"), c.known_id ? sb_->id() : "nosuchsession");
    body->SetAttr(buzz::QName("", "initiator"), kAlice);
    body->AddElement(new buzz::XmlElement(buzz::QName("", "Common")));
    iq.AddElement(body);
    const size_t before = log_.size();
    // Handed straight to Bob's manager, because the relay would stamp Alice's or Bob's name over
    // the `from` under test.
    b_->OnIncomingMessage(&iq);
    // The error goes out within the call, without any pumping, and is the only stanza sent.
    ASSERT_EQ(log_.size(), before + 1) << c.from;
    const buzz::XmlElement& answer = *log_.back();
    EXPECT_EQ(answer.Attr(buzz::QN_TYPE), "error");
    EXPECT_EQ(answer.Attr(buzz::QN_ID), "x1");
    EXPECT_EQ(answer.Attr(buzz::QN_TO), c.from);
    const buzz::XmlElement* error = answer.FirstNamed(buzz::QN_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->FirstNamed(buzz::QName(buzz::NS_STANZA, "item-not-found")), nullptr);
    EXPECT_EQ(sb_->state(), Session::STATE_SENTACCEPT);
    EXPECT_TRUE(cb_.reasons.empty());
  }
  // Drops the error answers from the loop, one addressed to Alice and one to the stranger, so that
  // they are never delivered.
  queue_.clear();
  elsewhere_.clear();
  // An initiate of a type nobody registered.
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, "set");
  iq.SetAttr(buzz::QN_FROM, kAlice);
  auto* body = new buzz::XmlElement(QN_SESSION);
  body->SetAttr(buzz::QName("", "type"), "initiate");
  body->SetAttr(buzz::QName("", "id"), "s2");
  body->SetAttr(buzz::QName("", "initiator"), kAlice);
  body->AddElement(new buzz::XmlElement(buzz::QName("urn:other", "description")));
  iq.AddElement(body);
  b_->OnIncomingMessage(&iq);
  EXPECT_EQ(log_.back()->Attr(buzz::QN_TYPE), "error");
  // Still only the session made by Connect.
  EXPECT_EQ(cb_.created.size(), 1u);
}

// Guards `g_lines`, which CaptureLine fills and Logged reads. The list is global because the log
// output is a plain function pointer and cannot carry a pointer to the test.
std::mutex g_lines_mu;
std::vector<std::string> g_lines;
void CaptureLine(const char* text) {
  std::lock_guard<std::mutex> lock(g_lines_mu);
  g_lines.emplace_back(text);
}
bool Logged(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_lines_mu);
  for (const std::string& l : g_lines) {
    // Compares only the end of a line, so whatever the logger puts in front does not matter. The
    // size test comes first to keep the subtraction from wrapping when the line is shorter than
    // the text.
    if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0) return true;
  }
  return false;
}

TEST_F(P2pSessionTest, UnwritableTransportTimesOutOnThePlatformClock) {
  // Created before the managers and sessions, so that the time-out timer runs on this clock from
  // its start and moves only through Advance.
  ZurManualClock clock;
  // The output is global to the process, so the previous one is kept and put back at the end.
  const PfnXmppPrintOutput saved = XmppPrintOutput();
  XmppSetOutputs(XmppLogOutput(), &CaptureLine);
  XmppSetLogLevel(XLOG_P2P, 254);
  PortAllocatorSettings none;
  none.local_addresses = "none";
  Make(none, none);
  b_->set_session_timeout_ms(600000);  // only Alice's side runs out here
  Connect();
  std::unique_ptr<StreamInterface> stream(Open(sa_, "private-1"));
  // With a total of 0 it moves no data and serves only to count the close event.
  Endpoint ea(stream.get(), 0, 0, 0);
  Pump();
  EXPECT_TRUE(Logged("Session::OnTransportWritable ...... \n"));
  EXPECT_TRUE(Logged("Session::OnTransportWritable start session_timeout timer \n"));
  ASSERT_NE(sb_->GetChannel("private-1"), nullptr);  // Bob learnt the channel
  // Together with the single millisecond added below this makes 3000: at 2999 nothing may have
  // happened yet, and at 3000 the time-out must fire.
  clock.Advance(2999);
  Pump();
  EXPECT_TRUE(Sent("timeout").empty());
  EXPECT_EQ(sa_->error(), Session::ERROR_NONE);
  clock.Advance(1);
  Pump();
  const auto sent = Sent("timeout");
  ASSERT_EQ(sent.size(), 1u);
  // Unlike a terminate, the timeout message carries no reason element, which is why Bob's
  // `reasons` stays empty further down.
  EXPECT_EQ(sent[0]->FirstNamed(QN_SESSION)->FirstElement(), nullptr);
  EXPECT_TRUE(Logged("Session::SetError(), error = 1 \n"));
  EXPECT_TRUE(Logged("Session::OnMessage(), case MSG_ERROR \n"));
  EXPECT_EQ(ca_.error, Session::ERROR_TIME);
  // The two sides see the same end differently: Alice, whose timer ran out, has the error, while
  // Bob only learns that his peer timed out.
  EXPECT_TRUE(cb_.remote_timed_out);
  EXPECT_FALSE(ca_.remote_timed_out);
  EXPECT_EQ(cb_.events.at(cb_.events.size() - 3), "state 11");
  EXPECT_TRUE(cb_.reasons.empty());
  EXPECT_EQ(ca_.destroyed.size(), 1u);
  EXPECT_EQ(cb_.destroyed.size(), 1u);
  EXPECT_EQ(ea.closed_events, 1);
  stream.reset();
  XmppSetOutputs(XmppLogOutput(), saved);
}

}  // namespace p2p_session_test

namespace p2p_session_test {

// A transport-info from Alice with one `transport` element.
std::unique_ptr<buzz::XmlElement> TransportInfo(const std::string& sid, const std::string& transport_xml) {
  // Sender and initiator are fixed to Alice, so the message passes as coming from the session's
  // peer and only the transport part is on trial. The arguments are joined in without escaping and
  // must be well-formed XML; the caller checks the result for null.
  std::unique_ptr<buzz::XmlElement> iq(buzz::XmlElement::ForStr(
      "<iq xmlns='jabber:client' type='set' id='t1' from='alice@example.test/a' to='bob@example.test/b'>"
      "<session xmlns='http://mtstack.invalid/p2p/session' type='transport-info' id='" +
      sid + "' initiator='alice@example.test/a'>" + transport_xml + "</session></iq>"));
  return iq;
}

std::string Transport(const std::string& name, const std::string& candidates,
                      const std::string& ufrag = "Ab3d", const std::string& pwd = "abcdefghijklmnopqrstuvwx") {
  // The default ufrag of 4 characters and password of 24 are accepted; the cases below replace
  // them with 3 and 5 characters to get a refusal.
  return "<transport xmlns='http://mtstack.invalid/p2p/transport' name='" + name + "' ufrag='" + ufrag +
         "' pwd='" + pwd + "'>" + candidates + "</transport>";
}

std::string Candidate(const std::string& priority, const std::string& ip, const std::string& port,
                      const std::string& type = "host", const std::string& foundation = "1") {
  // Numbers are taken as text, so that a case can pass values no integer type would keep as
  // written, such as "+80" or "4294967296".
  return "<candidate foundation='" + foundation + "' priority='" + priority + "' ip='" + ip + "' port='" + port +
         "' type='" + type + "'/>";
}

TEST_F(P2pSessionTest, TransportInfoIsReadDefensively) {
  PortAllocatorSettings none;
  none.local_addresses = "none";
  Make(none, none);
  Connect();
  const std::string good = Candidate("2013266431", "127.0.0.1", "40000");
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += good;
  // Each refused case spoils one detail of an otherwise acceptable transport, several of them by
  // just one step: port 65536 is one past the 16-bit maximum, and priority 4294967296 is 2^32, one
  // past the 32-bit maximum.
  struct Case {
    const char* what;
    std::string transport;
    bool accepted;
  } cases[] = {
      {"a good one", Transport("private-1", good + Candidate("1", "::1", "1", "srflx")), true},
      {"no name", Transport("", good), false},
      {"a name with a slash", Transport("a/b", good), false},
      {"a name too long", Transport(std::string(65, 'n'), good), false},
      {"a short ufrag", Transport("private-2", good, "abc"), false},
      {"a short password", Transport("private-2", good, "Ab3d", "short"), false},
      {"a port past 65535", Transport("private-2", Candidate("1", "127.0.0.1", "65536")), false},
      {"port 0", Transport("private-2", Candidate("1", "127.0.0.1", "0")), false},
      {"a signed port", Transport("private-2", Candidate("1", "127.0.0.1", "+80")), false},
      {"a priority past 32 bits", Transport("private-2", Candidate("4294967296", "127.0.0.1", "80")), false},
      {"no address", Transport("private-2", Candidate("1", "localhost", "80")), false},
      {"an unknown type", Transport("private-2", Candidate("1", "127.0.0.1", "80", "tcp")), false},
      {"a long foundation", Transport("private-2", Candidate("1", "127.0.0.1", "80", "host", std::string(33, 'f'))),
       false},
      {"seventeen candidates", Transport("private-2", seventeen), false},
  };
  for (const Case& c : cases) {
    auto iq = TransportInfo(sb_->id(), c.transport);
    ASSERT_NE(iq, nullptr) << c.what;
    const size_t before = log_.size();
    b_->OnIncomingMessage(iq.get());
    Pump();
    ASSERT_GT(log_.size(), before) << c.what;
    // The answer is looked up at `before`, the first stanza sent after the message, and not at the
    // end of the log, since pumping may add more behind it.
    EXPECT_EQ(log_[before]->Attr(buzz::QN_TYPE), c.accepted ? "result" : "error") << c.what;
  }
  EXPECT_NE(sb_->GetChannel("private-1"), nullptr);
  // The refused cases used this name, so a refusal must not leave a channel behind.
  EXPECT_EQ(sb_->GetChannel("private-2"), nullptr);

  // At most eight channels in a session: the ninth the peer names is refused.
  for (int i = 2; i <= 8; ++i) {
    // Adds private-2 to private-8, seven channels; with private-1 from the table that makes eight.
    auto iq = TransportInfo(sb_->id(), Transport("private-" + std::to_string(i), good));
    b_->OnIncomingMessage(iq.get());
  }
  Pump();
  EXPECT_NE(sb_->GetChannel("private-8"), nullptr);
  // Taken after the Pump, when earlier stanzas have all gone out, so the next log entry is the
  // answer to the ninth channel.
  const size_t before = log_.size();
  auto ninth = TransportInfo(sb_->id(), Transport("private-9", good));
  b_->OnIncomingMessage(ninth.get());
  ASSERT_GT(log_.size(), before);
  EXPECT_EQ(log_[before]->Attr(buzz::QN_TYPE), "error");
  EXPECT_EQ(sb_->GetChannel("private-9"), nullptr);
}

}  // namespace p2p_session_test
