// The saved-room check of a login, followed across the private-storage
// task (the stored list and its first queries), the discovery task (the
// rooms' answers) and the worker (its repeated rounds on the manual clock,
// then the held rooms entered): a saved room that never answers must not
// keep the check open.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppprivatetask.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"

namespace saved_rooms_check_test {

using namespace std::chrono_literals;
using buzz::XmlElement;

// Guards the three lists below, because stanzas and log lines are recorded on the worker's thread
// while the test body reads on its own. Functions that touch the lists take it themselves, so none
// may be called with it already held.
std::mutex g_mutex;
std::vector<std::string> g_task_sent;    // stanzas of the tasks
std::vector<std::string> g_worker_sent;  // stanzas of the worker
std::vector<std::string> g_logs;

void OnTaskSend(const XmlElement* stanza) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_task_sent.push_back(stanza->Str("jabber:client"));
}

void OnLog(const char* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_logs.emplace_back(text);
}

// Swaps the list out under the lock, so a call returns just what was recorded since the previous
// call. SetUp throws the result away to start each test with empty lists.
std::vector<std::string> Taken(std::vector<std::string>* list) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> out;
  out.swap(*list);
  return out;
}

// Counts matching lines without removing them, so the number covers the whole test since SetUp,
// not the time since the last look.
size_t LogsWith(const std::string& part) {
  std::lock_guard<std::mutex> lock(g_mutex);
  size_t n = 0;
  for (const std::string& line : g_logs) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// Plain text search for the first match, with double quotes expected. The leading space keeps "id"
// from matching the end of "mucid". An attribute that is not there gives an empty string.
std::string SavedAttr(const std::string& text, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return text.substr(start, text.find('"', start) - start);
}

// Puts the stream's namespace right after the tag name: "<iq type='result'>" becomes "<iq
// xmlns='jabber:client' type='result'>". The tag name must therefore be followed directly by a
// space or '>'.
std::unique_ptr<XmlElement> SavedStanza(const std::string& body) {
  const size_t space = body.find_first_of(" >");
  std::unique_ptr<XmlElement> e(
      XmlElement::ForStr(body.substr(0, space) + " xmlns='jabber:client'" + body.substr(space)));
  EXPECT_NE(e, nullptr) << body;
  return e;
}

// What prosody answers for an existing persistent room (features first).
std::string SavedRoomInfo(const std::string& room, const std::string& id) {
  return "<iq type='result' from='" + room + "' to='alice@localhost/desk' id='" + id +
         "'><query xmlns='http://jabber.org/protocol/disco#info'><feature var='http://jabber.org/protocol/muc'/>"
         "<feature var='muc_persistent'/><identity category='conference' name='Room' type='text'/>"
         "</query></iq>";
}

class SavedRunner : public talk_base::TaskRunner {
 public:
  // Nothing to wake: this test never runs the runner's tasks but calls their HandleStanza
  // directly.
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

// Runs functions on the worker's own thread.
class SavedOnWorker : public talk_base::MessageHandler {
 public:
  explicit SavedOnWorker(CXmppApp* app) : app_(app) {}
  // Posts the function and blocks until the worker has run it. Must not be called on the worker's
  // own thread, which would then wait for itself until the 10 s are over.
  void Run(const std::function<void()>& fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    app_->Post(this, 1, new talk_base::TypedMessageData<std::function<void()>>([&] {
      fn();
      std::lock_guard<std::mutex> lock(m);
      done = true;
      // Notified with m still held, so the waiting thread cannot leave Run and destroy cv and m
      // while this call is using them.
      cv.notify_all();
    }));
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return done; }));
  }
  void OnMessage(talk_base::Message* msg) override {
    auto* data = static_cast<talk_base::TypedMessageData<std::function<void()>>*>(msg->pdata);
    data->data()();
    // The data allocated in Run belongs to the handler once delivered. pdata is cleared so that
    // the message keeps no pointer to freed memory.
    delete data;
    msg->pdata = nullptr;
  }

 private:
  CXmppApp* app_;
};

class SavedRoomsCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Taken(&g_task_sent);
    Taken(&g_worker_sent);
    Taken(&g_logs);
    XmppInitLogLevels();
    XmppSetOutputs(nullptr, &OnLog);
    // Task stanzas arrive through this sink and the worker's through the pump's send hook below.
    // The two separate lists let the test tell a first query from a repeated one.
    buzz::SetTaskStanzaSinkForTesting(OnTaskSend);
    g_cJingleData.ClearLists();
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    {
      JAutoLock lock;
      g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
      g_cJingleData.m_bPersistentRoomsLoaded = 0;
      g_cJingleData.m_bPersistentRoomsChanged = 0;
    }
    // Created before the app and the tasks, so that the times they take come from the manual clock
    // from the start.
    clock_ = std::make_unique<ZurManualClock>();
    app_ = std::make_unique<CXmppApp>();
    app_->GetPump()->SetSendHook([](const std::string& text) {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_worker_sent.push_back(text);
    });
    worker_ = std::make_unique<SavedOnWorker>(app_.get());
    client_ = new buzz::XmppClient(&runner_);
    client_->SetXmppApp(app_.get());
    store_ = new buzz::XmppPrivateTask(client_);
    disco_ = new buzz::XmppDiscoTask(client_);
    // Started last, when the send hook, the client and both tasks are in place, so the worker's
    // thread does not run while they are being set up.
    ASSERT_TRUE(app_->Start("XmppApp"));
  }
  void TearDown() override {
    // The worker stops first, because the steps below free room records and clear lists that it
    // uses.
    app_->Stop();
    worker_.reset();
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    XmppSetOutputs(nullptr, nullptr);
    JAutoLock lock;
    for (TRoomRecord* room : g_cJingleData.m_Rooms) delete room;
    g_cJingleData.m_Rooms.clear();
    g_cJingleData.m_vPersistentRooms.clear();
    g_cJingleData.ClearLists();
    g_cJingleData.m_bPersistentRoomsLoaded = 0;
    g_cJingleData.m_bPersistentRoomsChanged = 0;
  }
  // The stored room list, answered to the task's own query.
  void StoredRooms(const std::string& items) {
    worker_->Run([&] {
      // Registers the id as one of the task's own queries before the answer with that id is handed
      // in. The first room queries go out inside this call, so they are complete when StoredRooms
      // returns.
      store_->TrackId("greenrooms000");
      auto answer = SavedStanza(std::string("<iq type='result' id='greenrooms000'><query xmlns='jabber:iq:private'>"
                                            "<room xmlns='") +
                                NS_QUORVAN_CHATROOM + "'>" + items + "</room></query></iq>");
      EXPECT_TRUE(store_->HandleStanza(answer.get()));
    });
  }
  void Disco(const std::string& text) {
    worker_->Run([&] {
      auto stanza = SavedStanza(text);
      EXPECT_TRUE(disco_->HandleStanza(stanza.get()));
    });
  }
  // Every delayed message due on the manual clock has run.
  void Advance(uint64_t ms) {
    clock_->Advance(ms);
    // The limit is real time, since the manual clock stands still during the loop and could never
    // reach a deadline.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < deadline) {
      worker_->Run([&] {
        const uint64_t due = app_->NextDueMs();
        // A due time of 0 counts as nothing waiting. Otherwise the loop goes on until the next
        // message lies after the manual time, which also covers messages posted by the ones just
        // run.
        settled = due == 0 || due > clock_->NowMs();
      });
      if (!settled) std::this_thread::yield();
    }
    ASSERT_TRUE(settled);
  }
  uint32_t Loaded() {
    JAutoLock lock;
    return g_cJingleData.m_bPersistentRoomsLoaded;
  }
  size_t Pending() {
    size_t n = 0;
    // Read on the worker's thread, as this list is the worker's own and is not read under the
    // JAutoLock that Loaded takes.
    worker_->Run([&] { n = app_->m_vQueryPersistentRoomIds.size(); });
    return n;
  }

  SavedRunner runner_;
  // Declared before app_, so it is destroyed after it and the app never outlives its clock.
  std::unique_ptr<ZurManualClock> clock_;
  std::unique_ptr<CXmppApp> app_;
  std::unique_ptr<SavedOnWorker> worker_;
  buzz::XmppClient* client_ = nullptr;      // owned by the runner
  buzz::XmppPrivateTask* store_ = nullptr;  // owned by the client
  buzz::XmppDiscoTask* disco_ = nullptr;    // owned by the client
};

// Time line of the test: five stored entries give three queries at 0 ms, two rooms answer, the
// silent one is asked again at 10000 and 20000 ms, and the check closes at 30000 ms.
TEST_F(SavedRoomsCheckTest, RoomThatNeverAnswersEndsTheCheckAfterTheLastRound) {
  // Two incomplete entries are no rooms: neither is asked about.
  StoredRooms(
      "<item id='alpha' mucid='conference.localhost'/><item id='beta' mucid='conference.localhost'/>"
      "<item id='silent' mucid='conference.localhost'/><item id='nosvc' mucid=''/>"
      "<item id='' mucid='conference.localhost'/>");
  const auto first = Taken(&g_task_sent);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(SavedAttr(first[0], "to"), "alpha@conference.localhost");
  EXPECT_EQ(SavedAttr(first[1], "to"), "beta@conference.localhost");
  EXPECT_EQ(SavedAttr(first[2], "to"), "silent@conference.localhost");
  {
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_vPersistentRooms.size(), 3u);
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsChanged, 1u);  // the incomplete ones dropped
  }
  // An answer is matched by the id of its query, so the id is taken from the stanza sent to that
  // very room.
  Disco(SavedRoomInfo("alpha@conference.localhost", SavedAttr(first[0], "id")));
  Disco(SavedRoomInfo("beta@conference.localhost", SavedAttr(first[1], "id")));
  ASSERT_EQ(Pending(), 1u);

  // Two rounds 10 s apart ask the silent room again, the check still open.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // Stops 1 ms short of the round to show that nothing is sent early. The next step reaches
    // 10000 ms exactly, which is enough to trigger it.
    Advance(9999);
    EXPECT_TRUE(Taken(&g_worker_sent).empty());
    Advance(1);
    const auto sent = Taken(&g_worker_sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(SavedAttr(sent[0], "to"), "silent@conference.localhost");
    EXPECT_EQ(Loaded(), 0u);
  }
  std::string last_id;
  // The id of the second round's query, read now because the list is empty after the third round.
  // It is needed for the log line and for the late answer.
  worker_->Run([&] { last_id = app_->m_vQueryPersistentRoomIds.at(0).szId; });
  // The third only logs the room and ends the check.
  Advance(10000);
  EXPECT_TRUE(Taken(&g_worker_sent).empty());
  EXPECT_EQ(LogsWith("CXmppApp::OnGetPersistentRoom ptQueryId->szIqId:" + last_id +
                     " ptQueryId->m_szRoomId:silent@conference.localhost\n"),
            1u);
  EXPECT_EQ(Loaded(), 1u);
  EXPECT_EQ(Pending(), 0u);
  // The event raised at the end of the check shows up here as a failed post in the log. Counting
  // the line proves that it was raised exactly once.
  EXPECT_EQ(LogsWith("post of event " + std::to_string(EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY) + " failed"), 1u);

  // The end of the check enters the rooms that answered; the silent one's
  // late answer holds nothing.
  Disco(SavedRoomInfo("silent@conference.localhost", last_id));
  // After this step both entries have gone out. Exactly two in the list shows that the late
  // answer, though consumed by the discovery task, added no third room.
  Advance(54464);
  const auto entries = Taken(&g_worker_sent);
  ASSERT_EQ(entries.size(), 2u);
  // The room's address carries the user's own full JID as its resource, so the part after the
  // first slash contains a slash itself.
  EXPECT_EQ(SavedAttr(entries[0], "to"), "alpha@conference.localhost/alice@localhost/desk");
  EXPECT_EQ(SavedAttr(entries[1], "to"), "beta@conference.localhost/alice@localhost/desk");
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 2u);
}

}  // namespace saved_rooms_check_test
