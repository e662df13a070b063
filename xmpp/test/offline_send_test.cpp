// The worker's offline-file send on the platform clock: the real worker runs
// on its thread, the stanzas it sends are caught with the pump's send hook,
// and each receipt is handed to SendOfflineFileStep as the message task
// does. Files are real files in a temporary folder.

#include <gtest/gtest.h>

#include "worker_fixture.h"

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace offline_send_test {

using worker_fixture::Note;
using worker_fixture::Parse;

const buzz::QName kId("", "id");
const buzz::QName kTo("", "to");
const buzz::QName kType("", "type");
const buzz::QName kSid("", "sid");
const buzz::QName kSeq("", "seq");
constexpr const char* kNsReceipts = "urn:xmpp:receipts";

std::vector<uint8_t> Decode(const std::string& text) {
  std::vector<uint8_t> out(text.size() + 4);
  uint32_t size = static_cast<uint32_t>(out.size());
  if (LibJingleEx::DecodeBase64(out.data(), &size, text.c_str()) != 0) return {};
  out.resize(size);
  return out;
}

template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::string TextAt(const std::vector<uint8_t>& bytes, size_t offset) {
  if (offset >= bytes.size()) return "<none>";
  const char* p = reinterpret_cast<const char*>(bytes.data() + offset);
  return std::string(p, strnlen(p, bytes.size() - offset));
}

// One step as sent: the message's id and peer, its IBB element.
struct Step {
  std::string kind;  // open, data, close, or what went wrong
  std::string id;
  std::unique_ptr<buzz::XmlElement> message;
  const buzz::XmlElement* ibb = nullptr;
};

class OfflineSendTest : public worker_fixture::WorkerStage<> {
 protected:
  void SetUp() override {
    HookNotes();
    XmppInitLogLevels();
    XmppSetOutputs(nullptr, &worker_fixture::OnLog);
    g_cJingleData.SetSelfJid(worker_fixture::Jid("alice", "localhost", "desk"));
    clock_ = std::make_unique<ZurManualClock>();
    NewWorker();
    ASSERT_TRUE(app_->Start("XmppApp"));
  }
  void TearDown() override {
    app_->Stop();
    worker_.reset();
    app_.reset();
    clock_.reset();
    XmppSetOutputs(nullptr, nullptr);
    UnhookNotes();
    JAutoLock lock;
    g_cJingleData.ClearLists();
  }
  std::string WriteFile(const char* name, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + 7) % 251);
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files_[path] = bytes;
    return path;
  }
  // The API's request (its address is the handle); the worker takes it.
  uint64_t Request(const std::string& peer, const std::string& path, uint64_t size = 0) {
    auto* msg = new SendOfflineFileMsg();
    CopyXmppText(peer.c_str(), msg->szPeer, sizeof msg->szPeer);
    CopyXmppText(path.c_str(), msg->szPath, sizeof msg->szPath);
    msg->dwSize = size != 0 ? size : files_[path].size();
    GenerateRandomId(msg->szSessionId, sizeof msg->szSessionId, "sid");
    const uint64_t handle = reinterpret_cast<uintptr_t>(msg);
    app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_OFFLINEFILE_CMD, msg);
    return handle;
  }
  std::vector<std::string> Drain() {
    worker_->Run([] {});
    std::vector<std::string> out = recorder_.Sent();
    std::lock_guard<std::mutex> lock(recorder_.m);
    recorder_.sent.clear();
    return out;
  }
  // The one stanza sent since the last call.
  Step OneStep(const std::string& peer = "bob@localhost") {
    Step step;
    const auto sent = Drain();
    if (sent.size() != 1) {
      step.kind = "sent " + std::to_string(sent.size());
      return step;
    }
    step.message = Parse(sent[0]);
    if (step.message == nullptr) {
      step.kind = "unparsed";
      return step;
    }
    EXPECT_EQ(step.message->Attr(kType), "chat");
    EXPECT_EQ(step.message->Attr(kTo), peer);
    // Every step asks for a receipt, after its payload.
    const buzz::XmlElement* last = step.message->FirstElement();
    while (last != nullptr && last->NextElement() != nullptr) last = last->NextElement();
    EXPECT_TRUE(last != nullptr && last->Name() == buzz::QName(kNsReceipts, "request")) << sent[0];
    step.ibb = step.message->FirstWithNamespace(NS_IBB);
    step.kind = step.ibb != nullptr ? step.ibb->Name().LocalPart() : "none";
    step.id = step.message->Attr(kId);
    return step;
  }
  void Receipt(const std::string& id) {
    worker_->Run([&] { app_->SendOfflineFileStep(id.c_str()); });
  }
  size_t Queued() {
    size_t n = 0;
    worker_->Run([&] { n = app_->m_vSendOfflineFileParams.size(); });
    return n;
  }
  std::string ClientDataId() {
    JAutoLock lock;
    return g_cJingleData.m_szLastOfflineFileId;
  }
  // Sends every step of the front file, receipt after receipt: the bytes of
  // its data blocks in order, their sizes into `sizes`.
  std::vector<uint8_t> SendAll(const Step& open, std::vector<size_t>* sizes, std::string* close_id = nullptr) {
    std::vector<uint8_t> got;
    std::string id = open.id;
    for (int guard = 0; guard < 40; ++guard) {
      Receipt(id);
      Step step = OneStep();
      if (step.kind == "close") {
        EXPECT_EQ(step.message->Attr(buzz::QName("", "action")), "IBB_CLOSE");
        EXPECT_EQ(step.id, open.id);
        if (close_id != nullptr) *close_id = step.id;
        return got;
      }
      if (step.kind != "data") {
        ADD_FAILURE() << step.kind;
        return got;
      }
      EXPECT_EQ(step.id, open.id);  // every later step carries the open's id
      EXPECT_EQ(step.ibb->Attr(kSeq), std::to_string(sizes->size()));
      const auto block = Decode(step.ibb->BodyText());
      sizes->push_back(block.size());
      got.insert(got.end(), block.begin(), block.end());
      id = step.id;
    }
    ADD_FAILURE() << "no close";
    return got;
  }

  zurtest::TempDir dir_{"offline_send"};
  std::map<std::string, std::vector<uint8_t>> files_;
  std::unique_ptr<ZurManualClock> clock_;
};

TEST_F(OfflineSendTest, AFileOfOneFullBlockIsOpenOneDataAndCloseWithItsNotifications) {
  const std::string path = WriteFile("report.pdf", 196608);
  const uint64_t handle = Request("bob@localhost", path);
  Step open = OneStep();
  ASSERT_EQ(open.kind, "open");
  EXPECT_EQ(open.id.size(), 8u);  // a new id without prefix
  EXPECT_EQ(open.ibb->Attr(buzz::QName("", "block-size")), "196608");
  EXPECT_EQ(open.ibb->Attr(buzz::QName("", "name")), "report.pdf");
  EXPECT_EQ(open.ibb->Attr(kSid).rfind("sid", 0), 0u);
  EXPECT_EQ(ClientDataId(), open.id);

  const auto offers = recorder_.NotesOf(ON_FILE_OFFER);
  ASSERT_EQ(offers.size(), 1u);
  const std::vector<uint8_t>& offer = offers[0].data;
  ASSERT_EQ(offer.size(), 508u);
  EXPECT_EQ(At<uint64_t>(offer, 0), handle);
  EXPECT_EQ(TextAt(offer, 8), "bob");
  EXPECT_EQ(TextAt(offer, 8 + 64), "localhost");
  EXPECT_EQ(At<uint32_t>(offer, 200), 1u);  // an image entry
  EXPECT_EQ(TextAt(offer, 204), path);
  EXPECT_EQ(At<uint64_t>(offer, 200 + 264), 196608u);
  EXPECT_EQ(At<uint32_t>(offer, 504), 1u);  // this side sends

  std::vector<size_t> sizes;
  std::string close_id;
  EXPECT_EQ(SendAll(open, &sizes, &close_id), files_[path]);
  EXPECT_EQ(sizes, std::vector<size_t>{196608});
  const auto progress = recorder_.NotesOf(ON_FILE_PROGRESS);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].data.size(), 28 + path.size() + 1);
  EXPECT_EQ(At<uint64_t>(progress[0].data, 0), handle);
  EXPECT_EQ(At<uint32_t>(progress[0].data, 8), 100u);
  EXPECT_EQ(At<uint64_t>(progress[0].data, 12), 196608u);
  EXPECT_EQ(TextAt(progress[0].data, 28), path);
  const auto closed = recorder_.NotesOf(ON_P2P_OFFLINE_FILE_CLOSE);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].data.size(), 8 + path.size() + 1);
  EXPECT_EQ(At<uint64_t>(closed[0].data, 0), handle);
  EXPECT_EQ(TextAt(closed[0].data, 8), path);
  EXPECT_EQ(Queued(), 0u);
  // The close's receipt finds nothing more to send.
  Receipt(close_id);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(OfflineSendTest, BlocksSplitAtTheBlockSizeAndProgressIsTruncated) {
  struct Case {
    size_t size;
    size_t full_blocks;
    size_t last_block;
    uint32_t first_percent;
  };
  const Case cases[] = {
      {196609, 1, 1, 99},       // 99.99949 truncated
      {4194304, 21, 65536, 4},  // 4.6875 truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    recorder_.Clear();
    std::vector<size_t> blocks(c.full_blocks, 196608);
    blocks.push_back(c.last_block);
    const std::string path = WriteFile(("f" + std::to_string(c.size)).c_str(), c.size);
    Request("bob@localhost", path);
    Step open = OneStep();
    ASSERT_EQ(open.kind, "open");
    std::vector<size_t> sizes;
    EXPECT_EQ(SendAll(open, &sizes), files_[path]);
    EXPECT_EQ(sizes, blocks);
    const auto progress = recorder_.NotesOf(ON_FILE_PROGRESS);
    ASSERT_EQ(progress.size(), blocks.size());
    EXPECT_EQ(At<uint32_t>(progress[0].data, 8), c.first_percent);
    EXPECT_EQ(At<uint32_t>(progress.back().data, 8), 100u);
  }
}

TEST_F(OfflineSendTest, AReceiptOfAnotherIdDoesNotMoveTheSend) {
  const std::string path = WriteFile("a.bin", 1000);
  Request("bob@localhost", path);
  Step open = OneStep();
  ASSERT_EQ(open.kind, "open");
  Receipt("otherid1");
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(recorder_.LogsWith("消息id不匹配 szMessageId[otherid1] m_szLastSendOfflineFileId[" + open.id + "]"), 1u);
  Receipt(open.id);
  EXPECT_EQ(OneStep().kind, "data");
}

TEST_F(OfflineSendTest, FilesForTwoPeersGoInOrderTheSecondOpensOnTheFirstsCloseReceipt) {
  const std::string first = WriteFile("one.txt", 10);
  const std::string second = WriteFile("two.txt", 20);
  const uint64_t h1 = Request("bob@localhost", first);
  Step open1 = OneStep();
  ASSERT_EQ(open1.kind, "open");
  // Queued meanwhile: the call without an id sends the front's next block
  // at once (its last step is fresh).
  const uint64_t h2 = Request("carol@localhost", second);
  Step data1 = OneStep();
  ASSERT_EQ(data1.kind, "data");
  EXPECT_EQ(Queued(), 2u);
  Receipt(data1.id);
  Step close1 = OneStep();
  ASSERT_EQ(close1.kind, "close");
  Receipt(close1.id);
  Step open2 = OneStep("carol@localhost");
  ASSERT_EQ(open2.kind, "open");
  EXPECT_NE(open2.id, open1.id);
  EXPECT_EQ(open2.ibb->Attr(buzz::QName("", "name")), "two.txt");
  const auto offers = recorder_.NotesOf(ON_FILE_OFFER);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(At<uint64_t>(offers[0].data, 0), h1);
  EXPECT_EQ(At<uint64_t>(offers[1].data, 0), h2);
  EXPECT_NE(h1, h2);
}

TEST_F(OfflineSendTest, NoReceiptFor40SecondsDropsTheSendAndTheNextStarts) {
  const std::string first = WriteFile("slow.bin", 500000);
  const std::string second = WriteFile("next.bin", 30);
  Request("bob@localhost", first);
  Step open = OneStep();
  ASSERT_EQ(open.kind, "open");
  Receipt(open.id);
  Step data = OneStep();
  ASSERT_EQ(data.kind, "data");
  // 39999 ms later a receipt still moves it on.
  clock_->Advance(39999);
  Receipt(data.id);
  data = OneStep();
  ASSERT_EQ(data.kind, "data");
  // A receipt 40000 ms after that step drops the send.
  clock_->Advance(40000);
  Receipt(data.id);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(recorder_.LogsWith("[SendOfflineFileStep] timeout] \n"), 1u);
  EXPECT_EQ(ClientDataId(), "");

  // With nothing arriving at all, the second timer drops a stalled send and
  // opens the next file.
  recorder_.Clear();
  Request("bob@localhost", first);
  ASSERT_EQ(OneStep().kind, "open");
  Request("carol@localhost", second);
  ASSERT_EQ(OneStep().kind, "data");  // the request's step of the fresh front
  clock_->Advance(39000);
  app_->Post(app_.get(), XMPP_MSG_SECOND_TIMER);
  EXPECT_TRUE(Drain().empty());
  // Its next round, 40000 ms after the last step.
  clock_->Advance(1000);
  ASSERT_TRUE(worker_->Settled([&] { return clock_->NowMs(); }));
  Step next = OneStep("carol@localhost");
  ASSERT_EQ(next.kind, "open");
  EXPECT_EQ(next.ibb->Attr(buzz::QName("", "name")), "next.bin");
  EXPECT_TRUE(recorder_.NotesOf(ON_OFFLINE_FILE_MSG_OVERFLOW).empty());
}

TEST_F(OfflineSendTest, AFileThatCannotBeOpenedIsDroppedWithoutNotice) {
  const std::string good = WriteFile("good.txt", 5);
  Request("bob@localhost", dir_.path() + "/missing.txt", 10);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(recorder_.LogsWith("[CXmppApp::SendOfflineFileStep open file error] \n"), 1u);
  // A folder is no file either.
  Request("bob@localhost", dir_.path(), 10);
  EXPECT_TRUE(Drain().empty());
  Request("bob@localhost", good);
  EXPECT_EQ(OneStep().kind, "open");
  EXPECT_EQ(recorder_.NotesOf(ON_FILE_OFFER).size(), 1u);
}

TEST_F(OfflineSendTest, AFileLongerThanAnnouncedEndsAtItsAnnouncedSize) {
  const std::string path = WriteFile("grown.log", 300000);
  Request("bob@localhost", path, 200000);
  Step open = OneStep();
  ASSERT_EQ(open.kind, "open");
  EXPECT_EQ(open.ibb->Attr(buzz::QName("", "block-size")), "200000");
  std::vector<size_t> sizes;
  const auto got = SendAll(open, &sizes);
  EXPECT_EQ(sizes, (std::vector<size_t>{196608, 200000 - 196608}));
  EXPECT_EQ(got, std::vector<uint8_t>(files_[path].begin(), files_[path].begin() + 200000));
}

TEST_F(OfflineSendTest, TheServersRefusalEndsThePeersFilesAndReportsEach) {
  // An empty queue: nothing for a refused open or data; a refused close
  // reports the last finished file of that peer.
  uint32_t rc = 9;
  worker_->Run([&] { rc = app_->DeleteOfflineTask("bob@localhost", 0); });
  EXPECT_EQ(rc, 0u);
  EXPECT_TRUE(recorder_.NotesOf(ON_OFFLINE_FILE_MSG_OVERFLOW).empty());

  const std::string done = WriteFile("done.txt", 3);
  const uint64_t h_done = Request("bob@localhost", done);
  Step open = OneStep();
  std::vector<size_t> sizes;
  SendAll(open, &sizes);
  worker_->Run([&] { rc = app_->DeleteOfflineTask("carol@localhost", 2); });
  EXPECT_EQ(rc, 1u);
  EXPECT_TRUE(recorder_.NotesOf(ON_OFFLINE_FILE_MSG_OVERFLOW).empty());  // another peer's
  worker_->Run([&] { rc = app_->DeleteOfflineTask("bob@localhost", 2); });
  EXPECT_EQ(rc, 1u);
  auto overflow = recorder_.NotesOf(ON_OFFLINE_FILE_MSG_OVERFLOW);
  ASSERT_EQ(overflow.size(), 1u);
  EXPECT_EQ(overflow[0].data.size(), 8 + 192 + done.size() + 1);
  EXPECT_EQ(At<uint64_t>(overflow[0].data, 0), h_done);
  EXPECT_EQ(TextAt(overflow[0].data, 8), "bob");
  EXPECT_EQ(TextAt(overflow[0].data, 200), done);

  // Queued files: each of the peer's goes with a notice; another peer's
  // file then starts at once.
  recorder_.Clear();
  const std::string a = WriteFile("a.txt", 10);
  const std::string b = WriteFile("b.txt", 10);
  const std::string c = WriteFile("c.txt", 10);
  const uint64_t ha = Request("bob@localhost", a);
  ASSERT_EQ(OneStep().kind, "open");
  const uint64_t hb = Request("bob@localhost", b);
  ASSERT_EQ(OneStep().kind, "data");
  Request("carol@localhost", c);
  ASSERT_EQ(OneStep().kind, "close");
  // (the third request's step closed a's send; b is the front, not started)
  worker_->Run([&] { rc = app_->DeleteOfflineTask("Bob@localhost", 0); });
  EXPECT_EQ(rc, 1u);
  overflow = recorder_.NotesOf(ON_OFFLINE_FILE_MSG_OVERFLOW);
  ASSERT_EQ(overflow.size(), 1u);
  EXPECT_EQ(At<uint64_t>(overflow[0].data, 0), hb);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(TextAt(overflow[0].data, 200), b);
  Step next = OneStep("carol@localhost");
  EXPECT_EQ(next.kind, "open");
  EXPECT_EQ(Queued(), 1u);
}

}  // namespace offline_send_test
