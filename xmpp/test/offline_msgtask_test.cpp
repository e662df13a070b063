// The message task's offline files on a client that is not connected:
// stanzas written as prosody relays them are handed to HandleStanza; the
// notifications are caught by the callback, what the worker (not started)
// sends by its pump's hook. Files go to real folders of a temporary folder.
// (Names with control characters cannot come through prosody, which writes
// them as literal characters that a parser reads as spaces; here they
// arrive as a server could send them, as character references.)

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpptasks.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace offline_msgtask_test {

namespace fs = std::filesystem;

// Drives the message task without a network by handing parsed stanzas straight to HandleStanza on
// the test's own thread. Results are caught in two places under g_mutex: notifications in g_noted
// through OnNoted, and outgoing stanzas in g_sent through the pump's send hook. Both lists grow
// during a test and are cleared in SetUp, so the tests compare counts from before and after a
// step. Payloads are kept as raw bytes and read at fixed offsets, with the transfer's handle in
// the first eight bytes of the file notices.
struct Noted {
  uint32_t id;
  std::vector<uint8_t> data;
};
std::mutex g_mutex;
std::vector<Noted> g_noted;
std::vector<std::string> g_sent;

// Copies the payload during the call, so a test can read it later whatever happens to the caller's
// buffer.
void OnNoted(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto* p = static_cast<const uint8_t*>(data);
  g_noted.push_back({id, std::vector<uint8_t>(p, p + len)});
}
void DropStanza(const buzz::XmlElement*) {}

class OfflineRunner : public talk_base::TaskRunner {
 public:
  // Nothing needs waking, because the tests call the task directly instead of letting a runner
  // schedule it.
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

// Stops at the terminator, the field width or the end of the payload, whichever comes first. An
// offset past the end gives a marker text, which tells a missing field from an empty one.
std::string TextAt(const Noted& n, size_t offset, size_t width = 4096) {
  if (offset >= n.data.size()) return "<none>";
  const char* p = reinterpret_cast<const char*>(n.data.data() + offset);
  return std::string(p, strnlen(p, std::min(width, n.data.size() - offset)));
}
// Needs a payload of at least eight bytes. The copy avoids reading a 64-bit value through a byte
// pointer.
uint64_t HandleOf(const Noted& n) {
  uint64_t h = 0;
  std::memcpy(&h, n.data.data(), sizeof h);
  return h;
}

constexpr const char* kIbb = " xmlns='http://jabber.org/protocol/ibb'";

class OfflineMsgTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZurClockSetManual(true);
    // Session, lists, callback and stanza sink are process-wide, so they are set to a known state
    // here and put back in TearDown. Otherwise one test's transfers or hooks would reach the next.
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_noted.clear();
      g_sent.clear();
    }
    TLoginSettings login = {};
    CopyXmppText("alice", login.szUserName, sizeof login.szUserName);
    CopyXmppText("localhost", login.szDomain, sizeof login.szDomain);
    // Completed files are expected in this folder; the tests compare the reported paths with it.
    CopyXmppText(save_.c_str(), login.szDefaultSavePath, sizeof login.szDefaultSavePath);
    CopyXmppText(pics_.c_str(), login.szGroupChatPicPath, sizeof login.szGroupChatPicPath);
    g_cJingleData.SetLoginInfo(login);
    g_cJingleData.SetTempPath(tmp_.c_str());
    TJidRecord self = {};
    Str2Jid("alice@localhost/desk", &self);
    g_cJingleData.SetSelfJid(self);
    buzz::SetTaskStanzaSinkForTesting(DropStanza);
    saved_ = g_pfnOnMessage;
    g_pfnOnMessage = OnNoted;
    app_ = std::make_unique<CXmppApp>();  // not started
    // The worker is not running, so this hook is where the steps of an own send become visible and
    // can be counted with Sent.
    app_->GetPump()->SetSendHook([](const std::string& text) {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_sent.push_back(text);
    });
    client_ = new buzz::XmppClient(&runner_);
    client_->SetXmppApp(app_.get());
    task_ = new buzz::XmppMsgTask(client_);  // owned by the client
  }
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_;
    g_cJingleData.ClearLists();
    g_cJingleData.ResetSession();
    g_cJingleData.SetTempPath("");
    app_.reset();
    ZurClockSetManual(false);
  }
  // Returns whether the task took the stanza, which says nothing about acceptance: an open with a
  // refused name returns true as well. The arguments are pasted in unescaped, so callers write
  // special characters as references.
  bool Chat(const std::string& from, const std::string& inner, const std::string& id = "m1") {
    std::unique_ptr<buzz::XmlElement> stanza(buzz::XmlElement::ForStr(
        "<message xmlns='jabber:client' from='" + from + "' to='alice@localhost/desk' type='chat' id='" + id + "'>" +
        inner + "</message>"));
    // EXPECT rather than ASSERT, since the latter returns without a value and this function
    // returns a bool.
    EXPECT_NE(stanza, nullptr) << inner;
    return stanza != nullptr && task_->HandleStanza(stanza.get());
  }
  // Returns copies, so a result stays valid while later stanzas add to g_noted.
  static std::vector<Noted> Of(uint32_t id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Noted> out;
    for (const Noted& n : g_noted) {
      if (n.id == id) out.push_back(n);
    }
    return out;
  }
  static size_t Sent() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sent.size();
  }

  // Declared before the three paths because their initializers use it, and members are initialized
  // in order of declaration.
  zurtest::TempDir dir_{"offline_msgtask"};
  const std::string tmp_ = dir_.path() + "/tmp";
  const std::string pics_ = dir_.path() + "/pics";
  const std::string save_ = dir_.path() + "/save";
  PfnOnMessage saved_ = nullptr;
  OfflineRunner runner_;
  std::unique_ptr<CXmppApp> app_;
  buzz::XmppClient* client_ = nullptr;
  buzz::XmppMsgTask* task_ = nullptr;
};

TEST_F(OfflineMsgTaskTest, AnOpensNameKeepsItsLastComponentAndNamesThatAreNoPlainNameAreRefused) {
  struct Case {
    std::string announced;  // as written in the attribute
    std::string offered;    // empty: refused
  };
  const std::string long_name(300, 'n');
  // What follows the last slash is the name, so "dir/" leaves nothing and is refused. The
  // references for tab, line feed and 127 become control characters and refuse the name, while
  // x4E2D is kept as its three UTF-8 bytes. The 300-letter name is cut to 255.
  const Case cases[] = {
      {"../../etc/passwd", "passwd"}, {"a/b/c.txt", "c.txt"},     {long_name, std::string(255, 'n')},
      {"", ""},                       {".", ""},                   {"..", ""},
      {"/", ""},                      {"dir/", ""},                {"a&#9;b", ""},
      {"a&#10;b", ""},                {"x&#127;y", ""},            {"ok&#x4E2D;.txt", "ok\xE4\xB8\xAD.txt"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    const size_t before = Of(ON_FILE_OFFER).size();
    // A sid of its own for each case, so that the transfers still open from earlier cases have no
    // part in this one.
    const std::string sid = "n" + std::to_string(++n);
    ASSERT_TRUE(Chat("eve@localhost/pc", "<open" + std::string(kIbb) + " sid='" + sid + "' block-size='1' name='" +
                                              c.announced + "'/>"));
    const auto offers = Of(ON_FILE_OFFER);
    if (c.offered.empty()) {
      EXPECT_EQ(offers.size(), before);
    } else {
      ASSERT_EQ(offers.size(), before + 1);
      EXPECT_EQ(TextAt(offers.back(), 204, 256), c.offered);
    }
  }
}

TEST_F(OfflineMsgTaskTest, BlocksGiveRisingProgressAnUnannouncedSizeNoneAndBothComplete) {
  struct Case {
    const char* name;
    const char* announced;  // the open's size
    std::vector<uint32_t> percents;  // one progress per block, none without a size
  };
  // The percentage is rounded down: 3 of 9 bytes is 33, 6 of 9 is 66. With size 0 there is nothing
  // to divide by, and no progress is reported, yet the file still completes.
  const Case cases[] = {
      {"nine.txt", "9", {33, 66, 100}},
      {"unsized.txt", "0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t offers = Of(ON_FILE_OFFER).size(), progress = Of(ON_FILE_PROGRESS).size();
    const size_t done = Of(ON_FILE_COMPLETE).size();
    const std::string sid = std::string("s-") + c.announced;
    // The block-size attribute carries the size of the whole file here: 9 for three blocks of
    // three bytes each.
    ASSERT_TRUE(Chat("bob@localhost/pc", "<open" + std::string(kIbb) + " sid='" + sid + "' block-size='" +
                                             c.announced + "' name='" + c.name + "'/>"));
    ASSERT_EQ(Of(ON_FILE_OFFER).size(), offers + 1);
    int seq = 0;
    for (const char* block : {"YWJj", "ZGVm", "Z2hp"}) {  // abc def ghi
      ASSERT_TRUE(Chat("bob@localhost/pc", "<data" + std::string(kIbb) + " sid='" + sid + "' seq='" +
                                               std::to_string(seq++) + "'>" + block + "</data>"));
    }
    const auto steps = Of(ON_FILE_PROGRESS);
    // Asserted before the loop, which indexes steps by the expected count.
    ASSERT_EQ(steps.size(), progress + c.percents.size());
    for (size_t i = 0; i < c.percents.size(); ++i) {
      const Noted& n = steps[progress + i];
      uint32_t percent = 0;
      uint64_t bytes = 0;
      // Handle in bytes 0 to 7, percentage at 8, bytes received so far at 12, which makes 20 bytes
      // at least. The received count runs 3, 6, 9.
      ASSERT_GE(n.data.size(), 20u);
      std::memcpy(&percent, n.data.data() + 8, sizeof percent);
      std::memcpy(&bytes, n.data.data() + 12, sizeof bytes);
      EXPECT_EQ(percent, c.percents[i]) << "block " << i;
      EXPECT_EQ(bytes, 3 * (i + 1)) << "block " << i;
    }
    ASSERT_TRUE(Chat("bob@localhost/pc", "<close" + std::string(kIbb) + " sid='" + sid + "'/>"));
    const auto completed = Of(ON_FILE_COMPLETE);
    ASSERT_EQ(completed.size(), done + 1);
    EXPECT_EQ(TextAt(completed.back(), 8), save_ + "/" + c.name);
    std::ifstream in(save_ + "/" + c.name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcdefghi");
  }
  EXPECT_TRUE(Of(ON_FILE_FAILURE).empty());
}

// Only the user part of the address differs, so a transfer looked up by sid, or by sid and
// resource, would mix the two files.
TEST_F(OfflineMsgTaskTest, TwoSendersWithTheSameSidAndResourceKeepTheirOwnFiles) {
  for (const char* from : {"bob@localhost/pc", "carol@localhost/pc"}) {
    ASSERT_TRUE(Chat(from, "<open" + std::string(kIbb) + " sid='same' block-size='3' name='" +
                               std::string(from).substr(0, 3) + ".txt'/>"));
  }
  // Carol opened second but sends first, so neither the oldest nor the latest open is the right
  // answer for both blocks.
  ASSERT_TRUE(Chat("carol@localhost/pc", "<data" + std::string(kIbb) + " sid='same' seq='0'>Y2Fy</data>"));  // car
  ASSERT_TRUE(Chat("bob@localhost/pc", "<data" + std::string(kIbb) + " sid='same' seq='0'>Ym9i</data>"));    // bob
  for (const char* from : {"bob@localhost/pc", "carol@localhost/pc"}) {
    ASSERT_TRUE(Chat(from, "<close" + std::string(kIbb) + " sid='same'/>"));
  }
  const auto done = Of(ON_FILE_COMPLETE);
  ASSERT_EQ(done.size(), 2u);
  // Completions come in the order of the closes, bob first.
  EXPECT_EQ(TextAt(done[0], 8), save_ + "/bob.txt");
  EXPECT_EQ(TextAt(done[1], 8), save_ + "/car.txt");
  std::ifstream bob(save_ + "/bob.txt");
  std::ifstream car(save_ + "/car.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bob), {}), "bob");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(car), {}), "car");
  EXPECT_TRUE(Of(ON_FILE_FAILURE).empty());
}

TEST_F(OfflineMsgTaskTest, OnlyTheFilesPeerOrTheServerMovesTheOwnSendAndABlockWithoutOpenNothing) {
  const std::string path = dir_.path() + "/out.bin";
  // The temporary stream closes at the end of the statement, so the ten bytes are on disk before
  // the send is queued.
  std::ofstream(path, std::ios::binary) << std::string(10, 'o');
  auto* request = new SendOfflineFileMsg();
  CopyXmppText("bob@localhost", request->szPeer, sizeof request->szPeer);
  CopyXmppText(path.c_str(), request->szPath, sizeof request->szPath);
  request->dwSize = 10;
  CopyXmppText("sidout", request->szSessionId, sizeof request->szSessionId);
  app_->OnSendOfflineFile(request);
  ASSERT_EQ(Sent(), 1u);  // the open
  // A copy that serves both later receipts, so the test relies on the id staying the same from the
  // open to the block of one file.
  const std::string id = g_cJingleData.m_szLastOfflineFileId;
  ASSERT_EQ(id.size(), 8u);
  // HandleStanza takes a receipt even when its sender is ignored, so the checks that count are
  // those on Sent.
  auto receipt = [&](const std::string& from) {
    std::unique_ptr<buzz::XmlElement> stanza(buzz::XmlElement::ForStr(
        "<message xmlns='jabber:client'" + (from.empty() ? std::string() : " from='" + from + "'") +
        " to='alice@localhost/desk'><received xmlns='urn:xmpp:receipts' id='" + id + "'/></message>"));
    ASSERT_NE(stanza, nullptr);
    EXPECT_TRUE(task_->HandleStanza(stanza.get()));
  };
  // A block for a sid that was never opened, with the step's id: nothing.
  ASSERT_TRUE(Chat("bob@localhost/pc", "<data" + std::string(kIbb) + " sid='nope' seq='0'>AAAA</data>", id));
  EXPECT_EQ(Sent(), 1u);
  // A stranger, a host below the server's domain and another resource of the own account all know
  // the right id, and still none of them moves the send.
  receipt("eve@localhost/pc");
  receipt("conference.localhost");
  receipt("alice@localhost/phone");
  EXPECT_EQ(Sent(), 1u);
  receipt("bob@localhost/other");  // any resource of the peer
  // All ten bytes fit one block, so the second stanza is that block and the next receipt leads to
  // the close.
  EXPECT_EQ(Sent(), 2u);
  receipt("localhost");  // the server
  EXPECT_EQ(Sent(), 3u);  // the close
  EXPECT_EQ(Of(ON_P2P_OFFLINE_FILE_CLOSE).size(), 1u);
}

TEST_F(OfflineMsgTaskTest, BouncesEndThePeersSendAChatBounceWithPicturesIsNotReportedAndALateCloseReportsTheLastFile) {
  const std::string path = dir_.path() + "/out.bin";
  std::ofstream(path, std::ios::binary) << "xyz";
  // The handle is the request's address, taken before the request is passed on, since it is not to
  // be touched after that.
  auto queue = [&](const char* sid) {
    auto* request = new SendOfflineFileMsg();
    CopyXmppText("bob@localhost", request->szPeer, sizeof request->szPeer);
    CopyXmppText(path.c_str(), request->szPath, sizeof request->szPath);
    request->dwSize = 3;
    CopyXmppText(sid, request->szSessionId, sizeof request->szSessionId);
    const uint64_t handle = reinterpret_cast<uintptr_t>(request);
    app_->OnSendOfflineFile(request);
    return handle;
  };
  // The stanza id is "x" and not that of the waiting step, so the send is found through the peer's
  // address.
  auto bounce = [&](const std::string& inner) {
    std::unique_ptr<buzz::XmlElement> stanza(buzz::XmlElement::ForStr(
        "<message xmlns='jabber:client' from='bob@localhost' to='alice@localhost/desk' type='error' id='x'>" + inner +
        "<error code='500' type='wait'/></message>"));
    ASSERT_NE(stanza, nullptr);
    EXPECT_TRUE(task_->HandleStanza(stanza.get()));
  };
  const uint64_t first = queue("sid1");
  // A refused chat message with a picture: the send ends, the message is
  // not reported.
  bounce("<xbody xmlns='plexa:xchat' ver='1.1'><content>hi</content><pic_count>1</pic_count><pic><pic_index>0</pic_index>"
         "<pic_path>a.png</pic_path></pic><context>9</context></xbody>");
  auto overflow = Of(ON_OFFLINE_FILE_MSG_OVERFLOW);
  ASSERT_EQ(overflow.size(), 1u);
  EXPECT_EQ(HandleOf(overflow[0]), first);
  // The path follows the 8-byte handle and the 192-byte peer record.
  EXPECT_EQ(TextAt(overflow[0], 200), path);
  EXPECT_TRUE(Of(ON_OFFLINE_MSG_OVERFLOW).empty());
  // An empty id means that no step waits for a receipt any more, so the next file can be queued.
  EXPECT_EQ(g_cJingleData.m_szLastOfflineFileId[0], '\0');

  // A file sent whole; the server then refuses its close: the last file is
  // reported.
  const uint64_t second = queue("sid2");
  // Two receipts, one for the open and one for the single block of three bytes. The id is read
  // anew each round because it is only set once the step has been sent.
  for (int i = 0; i < 2; ++i) {
    const std::string id = g_cJingleData.m_szLastOfflineFileId;
    std::unique_ptr<buzz::XmlElement> receipt(buzz::XmlElement::ForStr(
        "<message xmlns='jabber:client' from='bob@localhost' to='alice@localhost/desk'><received "
        "xmlns='urn:xmpp:receipts' id='" + id + "'/></message>"));
    task_->HandleStanza(receipt.get());
  }
  ASSERT_EQ(Of(ON_P2P_OFFLINE_FILE_CLOSE).size(), 1u);
  // The transfer is over on this side, but the refusal of its close still brings a notice with the
  // finished file's handle.
  bounce("<close xmlns='http://jabber.org/protocol/ibb' sid='sid2'/>");
  overflow = Of(ON_OFFLINE_FILE_MSG_OVERFLOW);
  ASSERT_EQ(overflow.size(), 2u);
  EXPECT_EQ(HandleOf(overflow[1]), second);
}

}  // namespace offline_msgtask_test
