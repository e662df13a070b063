// The pump's in-band sender against a table of the peer's answers: the
// stanzas it sends (captured at the pump's send hook) and the notifications
// it raises, for files of 16384 and 0 bytes, a folder, error answers, a peer
// going offline and late or unknown answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace pump_fileshare_test {

// One captured notification. The payload is copied, so a test can read it after the sender's
// buffer is gone.
struct Note {
  uint32_t id;
  std::vector<uint8_t> data;
};

// Guards g_notes. Capture appends under this lock, and the tests clear and copy the list under it.
std::mutex g_notes_mutex;
std::vector<Note> g_notes;

// Stands in for g_pfnOnMessage during a test. A null payload is stored as an empty vector, so
// check the size before HandleOf, which reads 8 bytes, or ValueOf, which reads up to byte 12.
void Capture(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  std::lock_guard<std::mutex> lock(g_notes_mutex);
  const auto* p = static_cast<const uint8_t*>(data);
  g_notes.push_back({id, p != nullptr ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>()});
}

// A full JID, resource included. AddClient and Answer both use it, and the client lookup needs an
// exact match: the same user at another resource is not found.
constexpr const char* kPeer = "bob@localhost/desk";

class PumpFileShareTest : public ::testing::Test {
 protected:
  // Capture is put in place before the application exists, so notifications raised while it is
  // built are recorded too. The previous handler is kept for TearDown.
  void SetUp() override {
    saved_ = g_pfnOnMessage;
    g_pfnOnMessage = &Capture;
    {
      std::lock_guard<std::mutex> lock(g_notes_mutex);
      g_notes.clear();
    }
    // g_cJingleData outlives a test. A clear flag left set by an earlier test would make the pump
    // skip its termination, and a leftover transfer count would spoil the checks for 0.
    g_cJingleData.m_bClearAllFileShareSessions = 0;
    g_cJingleData.m_dwActiveTransfers = 0;
    app_ = std::make_unique<CXmppApp>();
    pump_ = app_->GetPump();
    pump_->SetSendHook([this](const std::string& text) { sent_.push_back(text); });
  }
  // The application goes first, while Capture is still installed. The explicit reset matters as
  // well: members die in reverse order, so sent_ would otherwise be gone before app_, whose send
  // hook writes to it.
  void TearDown() override {
    app_.reset();
    g_pfnOnMessage = saved_;
    g_cJingleData.m_bClearAllFileShareSessions = 0;
  }

  // A sending client of `name` (kind 0 file, 2 folder) in the temporary folder.
  FileShareClient* AddClient(const std::string& name, uint32_t kind, uint64_t size) {
    // The client is handed to the pump's list and the tests never delete it. Once the pump has
    // dropped it, they use the pointer just as a value to compare with the handle in a
    // notification.
    auto* client = new FileShareClient();
    Str2Jid(kPeer, &client->m_tPeerJid);
    // With size - 1, strncpy leaves the last byte untouched, so the terminator of a name that
    // fills the field has to come from the object's initialization.
    std::strncpy(client->m_szLocalFolder, dir_.path().c_str(), sizeof client->m_szLocalFolder - 1);
    std::strncpy(client->m_szSessionId, "sid42", sizeof client->m_szSessionId - 1);
    client->m_Manifest.dwCount = 1;
    client->m_Manifest.entry.dwKind = kind;
    client->m_Manifest.entry.dwSize = size;
    std::strncpy(client->m_Manifest.entry.szName, name.c_str(), sizeof client->m_Manifest.entry.szName - 1);
    pump_->AddFileShareClient(client);
    // Counted by hand here, and taken back by the pump when the transfer ends: after one client
    // the tests expect 0 again.
    ++g_cJingleData.m_dwActiveTransfers;
    return client;
  }
  // The name may hold a subfolder, which must exist already. The stream closes on return, so the
  // bytes are on disk before the pump reads them.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_.path() + "/" + name, std::ios::binary);
    out << bytes;
  }
  // The peer's answer to the last step sent (its iq id), or to the step
  // of `id`.
  void Answer(int type, int code = 0, const std::string* id = nullptr) {
    // Answer types as the tests use them: 0 accepts the start, 4 confirms a block, 1 confirms the
    // end, 2 answers a cancel, and 3 is an error that carries the code.
    TFileShareResult result;
    result.nType = type;
    std::strncpy(result.szPeerJid, kPeer, sizeof result.szPeerJid - 1);
    std::strncpy(result.szSessionId, "sid42", sizeof result.szSessionId - 1);
    result.nErrorCode = code;
    const std::string step = id != nullptr ? *id : LastStepId();
    std::strncpy(result.szStepId, step.c_str(), sizeof result.szStepId - 1);
    pump_->OnFileShareResult(result);
  }
  std::string LastStepId() {
    // Yields an empty id when nothing was sent or the last stanza does not parse, so Answer then
    // goes out with an empty step id.
    if (sent_.empty()) return std::string();
    std::unique_ptr<buzz::XmlElement> iq(buzz::XmlElement::ForStr(sent_.back()));
    return iq != nullptr ? iq->Attr(buzz::QName("", "id")) : std::string();
  }
  // The fileshare element of the last stanza sent.
  std::unique_ptr<buzz::XmlElement> LastShare() {
    if (sent_.empty()) return nullptr;
    std::unique_ptr<buzz::XmlElement> iq(buzz::XmlElement::ForStr(sent_.back()));
    if (iq == nullptr) return nullptr;
    EXPECT_EQ(iq->Attr(buzz::QName("", "type")), "set");
    EXPECT_EQ(iq->Attr(buzz::QName("", "to")), kPeer);
    // rfind with position 0 can match just at the start, so this is a prefix test: the rest of the
    // id is left open.
    EXPECT_EQ(iq->Attr(buzz::QName("", "id")).rfind("green", 0), 0u);
    buzz::XmlElement* share = iq->FirstNamed(buzz::QName(NS_QUORVAN_FILESHARE, "fileshare"));
    // The element found belongs to iq, which is freed on return, so the caller gets a copy of its
    // own.
    return share != nullptr ? std::make_unique<buzz::XmlElement>(*share) : nullptr;
  }
  std::string Subtype(const buzz::XmlElement* share) { return share->Attr(buzz::QName("", "subtype")); }
  // Returns a copy, so callers can walk the list without holding the lock that Capture needs.
  std::vector<Note> Notes() {
    std::lock_guard<std::mutex> lock(g_notes_mutex);
    return g_notes;
  }
  std::vector<Note> NotesOf(uint32_t id) {
    std::vector<Note> out;
    for (const Note& n : Notes()) {
      if (n.id == id) out.push_back(n);
    }
    return out;
  }
  // The first 8 bytes of a payload are the client's address. memcpy reads them without any demand
  // on the alignment of the byte buffer.
  static uint64_t HandleOf(const Note& n) {
    uint64_t h = 0;
    std::memcpy(&h, n.data.data(), sizeof h);
    return h;
  }
  // The 32-bit value that follows the handle: the reason in failure and cancel notifications, the
  // percentage in progress ones.
  static uint32_t ValueOf(const Note& n) {
    uint32_t v = 0;
    std::memcpy(&v, n.data.data() + 8, sizeof v);
    return v;
  }
  static std::string Decode(const std::string& text) {
    std::vector<uint8_t> out(text.size() + 4);
    // Goes in as the capacity and comes back as the decoded length. Base64 turns 4 characters into
    // at most 3 bytes, so a buffer of the text's length plus 4 has room to spare.
    uint32_t size = static_cast<uint32_t>(out.size());
    EXPECT_EQ(LibJingleEx::DecodeBase64(out.data(), &size, text.c_str()), 0u);
    return std::string(reinterpret_cast<char*>(out.data()), size);
  }

  zurtest::TempDir dir_{"pump_fileshare"};
  PfnOnMessage saved_ = nullptr;
  std::unique_ptr<CXmppApp> app_;
  XmppPump* pump_ = nullptr;
  std::vector<std::string> sent_;
};

// The file fills one block exactly, so a full read does not yet show that the file is over. The
// sender learns it from the next read, and must then send the end and not an empty transfer.
TEST_F(PumpFileShareTest, FileOfOneBlockSendsStartTransferEnd) {
  const std::string bytes(FILESHARE_BLOCK_SIZE, 'a');
  WriteFile("one.bin", bytes);
  FileShareClient* client = AddClient("one.bin", 0, bytes.size());
  pump_->BeginFileShare(client);
  auto share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Subtype(share.get()), "start");
  EXPECT_EQ(share->Attr(buzz::QName("", "session_id")), "sid42");
  EXPECT_EQ(share->Attr(buzz::QName("", "name")), "one.bin");
  EXPECT_EQ(share->Attr(buzz::QName("", "mode")), "file");

  Answer(0);
  share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Subtype(share.get()), "transfer");
  EXPECT_EQ(Decode(share->BodyText()), bytes);

  Answer(4);  // the next read meets the end of the file
  share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Subtype(share.get()), "end");
  EXPECT_EQ(sent_.size(), 3u);

  Answer(1);
  const auto complete = NotesOf(ON_FILE_COMPLETE);
  ASSERT_EQ(complete.size(), 1u);
  // 8 bytes of handle and one zero byte: the path that follows the handle is an empty string on
  // the sending side. On the receiving side it holds the saved file's path.
  EXPECT_EQ(complete[0].data.size(), 9u);
  EXPECT_EQ(HandleOf(complete[0]), reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(complete[0].data[8], 0);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
}

// The first read already meets the end of the file, so accepting the start leads straight to the
// end: two stanzas in all.
TEST_F(PumpFileShareTest, EmptyFileSendsEndWithoutTransfer) {
  WriteFile("empty.txt", "");
  FileShareClient* client = AddClient("empty.txt", 0, 0);
  pump_->BeginFileShare(client);
  Answer(0);
  auto share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Subtype(share.get()), "end");
  EXPECT_EQ(sent_.size(), 2u);
  Answer(1);
  EXPECT_EQ(NotesOf(ON_FILE_COMPLETE).size(), 1u);
}

// The peer's code selects both the notification and the value behind the handle. Code 0 is
// reported as a cancel, the others here as failures: 9 gives value 1, 2 gives 2 and 5 gives 0.
TEST_F(PumpFileShareTest, ErrorAnswersEndTheTransfer) {
  struct Case {
    int code;
    uint32_t id;
    uint32_t value;
  };
  const Case cases[] = {{9, ON_FILE_FAILURE, 1}, {2, ON_FILE_FAILURE, 2}, {5, ON_FILE_FAILURE, 0},
                        {0, ON_FILE_CANCEL, 0}};
  WriteFile("f.txt", "hello");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    {
      std::lock_guard<std::mutex> lock(g_notes_mutex);
      g_notes.clear();
    }
    // One fixture serves the whole table, so stanzas and notes are cleared per case. The checks
    // below count from zero: the start and one transfer make 2 stanzas.
    sent_.clear();
    FileShareClient* client = AddClient("f.txt", 0, 5);
    pump_->BeginFileShare(client);
    Answer(0);
    Answer(3, c.code);
    const auto notes = Notes();
    // Exactly one note: the error arrives before the block is confirmed, so no progress report
    // comes ahead of it.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].id, c.id);
    EXPECT_EQ(notes[0].data.size(), 12u);
    EXPECT_EQ(HandleOf(notes[0]), reinterpret_cast<uintptr_t>(client));
    EXPECT_EQ(ValueOf(notes[0]), c.value);
    EXPECT_FALSE(pump_->HasFileShareClient(client));
    // No cancel goes to a peer that reported the error.
    EXPECT_EQ(sent_.size(), 2u);
  }
}

// A source that fails to open is reported as ON_FILE_CANCEL with value 1, the same pair a cancel
// by the user gives, and the peer is told with a cancel stanza.
TEST_F(PumpFileShareTest, SourceThatCannotBeOpenedSendsCancel) {
  FileShareClient* client = AddClient("missing.txt", 0, 5);
  pump_->BeginFileShare(client);
  Answer(0);
  auto share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Subtype(share.get()), "cancel");
  const auto failure = NotesOf(ON_FILE_CANCEL);
  ASSERT_EQ(failure.size(), 1u);
  EXPECT_EQ(ValueOf(failure[0]), 1u);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
}

TEST_F(PumpFileShareTest, PeerGoingOfflineFailsTheTransfer) {
  WriteFile("f.txt", "hello");
  FileShareClient* client = AddClient("f.txt", 0, 5);
  pump_->BeginFileShare(client);
  Answer(0);
  // The peer is brought online first, so the second status is a change from present to gone.
  buzz::Status online;
  online.jid = buzz::Jid(kPeer);
  online.show = PRESENCE_ONLINE;
  app_->OnStatusUpdate(online, 0);
  buzz::Status offline;
  offline.jid = buzz::Jid(kPeer);
  offline.show = PRESENCE_NONE;
  app_->OnStatusUpdate(offline, 0);
  const auto failure = NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(failure.size(), 1u);
  // Four bytes longer than the failure raised by an error answer. ValueOf reads bytes 8 to 11, and
  // the last four are not checked.
  EXPECT_EQ(failure[0].data.size(), 16u);
  EXPECT_EQ(HandleOf(failure[0]), reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(ValueOf(failure[0]), 2u);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
  // The status updates left resource entries in the global member groups, which outlive this
  // test's application. They are deleted and the lists cleared, so a later test finds neither the
  // peer nor a dangling pointer.
  JAutoLock lock;
  for (TMemberGroup* group : g_cJingleData.m_vMemberGroups) {
    for (TResourceEntry* e : group->resources) delete e;
    group->resources.clear();
  }
}

// 20000 bytes do not fit a 16384-byte block, so the archive must span several. Two 512-byte
// headers, 20000 padded to 20480 and 6 padded to 512 already make 22016 bytes.
TEST_F(PumpFileShareTest, FolderGoesAsATarStream) {
  ASSERT_TRUE(talk_base::Filesystem::CreateFolder(dir_.path() + "/album"));
  WriteFile("album/a.txt", std::string(20000, 'x'));
  WriteFile("album/b.txt", "second");
  FileShareClient* client = AddClient("album", 2, 20006);
  pump_->BeginFileShare(client);
  auto share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->Attr(buzz::QName("", "mode")), "folder");
  Answer(0);
  std::string archive;
  // The bound turns a sender that never finishes into a failed check after the loop instead of an
  // endless run. Each confirmation brings the next block or the end.
  for (int blocks = 0; blocks < 100; ++blocks) {
    share = LastShare();
    ASSERT_NE(share, nullptr);
    if (Subtype(share.get()) == "end") break;
    ASSERT_EQ(Subtype(share.get()), "transfer");
    const std::string block = Decode(share->BodyText());
    EXPECT_LE(block.size(), FILESHARE_BLOCK_SIZE);
    archive += block;
    Answer(4);
  }
  ASSERT_EQ(Subtype(LastShare().get()), "end");
  // A ustar archive holding both files under the folder's name.
  ASSERT_GT(archive.size(), 512u);
  // The format's magic sits at byte 257 of the first 512-byte header. Tar stores names and
  // contents uncompressed, which is why plain searches find them below.
  EXPECT_EQ(archive.substr(257, 5), "ustar");
  EXPECT_NE(archive.find("album/a.txt"), std::string::npos);
  EXPECT_NE(archive.find("album/b.txt"), std::string::npos);
  EXPECT_NE(archive.find("second"), std::string::npos);
}

TEST_F(PumpFileShareTest, LateAndUnknownAnswersReadAndSendNothing) {
  WriteFile("f.txt", "hello");
  FileShareClient* client = AddClient("f.txt", 0, 5);
  pump_->BeginFileShare(client);
  // The step id is the start's own, so it is the type that does not fit: a block confirmation
  // while no block is out must not trigger a read.
  Answer(4);  // before the start was answered: no stream
  EXPECT_EQ(sent_.size(), 1u);
  Answer(0);
  Answer(4);  // the end is sent
  ASSERT_EQ(Subtype(LastShare().get()), "end");
  // Start, transfer and end are out by now. The answers below must leave both counts alone.
  const size_t count = sent_.size();
  const size_t notes = Notes().size();  // the progress of the one block
  Answer(4);   // done already
  Answer(7);   // not a subtype
  Answer(-1);  // not a subtype
  Answer(2);   // cancel answered: nothing
  EXPECT_EQ(sent_.size(), count);
  EXPECT_EQ(Notes().size(), notes);
  // The end is still unconfirmed, and stray answers must not drop the client: answer 1 is what
  // completes it.
  EXPECT_TRUE(pump_->HasFileShareClient(client));
}

TEST_F(PumpFileShareTest, ProgressAtMostOncePerSecond) {
  // Holds the platform clock still, so the one-second limit depends on Advance and not on how fast
  // the test runs.
  ZurManualClock clock;
  WriteFile("big.bin", std::string(FILESHARE_BLOCK_SIZE * 3, 'z'));
  FileShareClient* client = AddClient("big.bin", 0, FILESHARE_BLOCK_SIZE * 3);
  pump_->BeginFileShare(client);
  Answer(0);
  Answer(4);
  Answer(4);  // the same second: no second report
  ASSERT_EQ(NotesOf(ON_FILE_PROGRESS).size(), 1u);
  clock.Advance(1000);
  // The first confirmation reported, the second fell in the same instant and was dropped. This one
  // comes exactly 1000 ms after the first report, which is enough, and covers 49152 of 49152
  // bytes: 100 percent.
  Answer(4);
  const auto progress = NotesOf(ON_FILE_PROGRESS);
  ASSERT_EQ(progress.size(), 2u);
  // Handle, percent, bytes, rate, the entry name and its terminator.
  const Note& last = progress[1];
  // 28 bytes of fixed fields, then the 7 letters of the name and its terminator: 36 in all. The
  // name is therefore read at offset 28.
  ASSERT_EQ(last.data.size(), 8u + 4u + 8u + 8u + std::strlen("big.bin") + 1u);
  uint32_t percent = 0;
  std::memcpy(&percent, last.data.data() + 8, sizeof percent);
  EXPECT_EQ(percent, 100u);
  EXPECT_STREQ(reinterpret_cast<const char*>(last.data.data() + 28), "big.bin");
}

// The transfer is never begun: being in the pump's list is enough for a closed state to cancel it.
// The second closed state must raise neither a cancel nor an event.
TEST_F(PumpFileShareTest, TwoClosedStatesEndTheTransfersOnce) {
  WriteFile("f.txt", "hello");
  FileShareClient* client = AddClient("f.txt", 0, 5);
  struct Counter {
    int events = 0;
  } counter;
  // The hook takes a plain function and a context pointer, so the lambda captures nothing and
  // reaches the counter through its first argument.
  app_->SetEventHook([](void* c, uint16_t, const void*, uint32_t) { ++static_cast<Counter*>(c)->events; },
                     &counter);
  pump_->OnStateChange(4, 0, 0);
  pump_->OnStateChange(4, 0, 0);
  const auto cancels = NotesOf(ON_FILE_CANCEL);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(HandleOf(cancels[0]), reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(ValueOf(cancels[0]), 1u);
  EXPECT_EQ(counter.events, 1);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  // The flag keeps a later termination from running again.
  pump_->TerminateAllFileShareSessions();
  EXPECT_EQ(NotesOf(ON_FILE_CANCEL).size(), 1u);
}

TEST_F(PumpFileShareTest, CancelByUserSendsCancelAndListLookups) {
  WriteFile("f.txt", "hello");
  FileShareClient* client = AddClient("f.txt", 0, 5);
  // Both lookups work as soon as the client is added, before any start is sent. Address and
  // session id must both match.
  EXPECT_EQ(pump_->FindInBandClient(kPeer, "sid42"), client);
  EXPECT_EQ(pump_->FindFileShareClient(kPeer, "sid42"), client);
  EXPECT_EQ(pump_->FindInBandClient("bob@localhost/other", "sid42"), nullptr);
  EXPECT_EQ(pump_->FindInBandClient(kPeer, "sid43"), nullptr);
  pump_->CancelFileShare(nullptr, true, true, 0);  // logged, nothing else
  // A cancel stanza goes out although no start did. The single note counted below also shows that
  // the null call before this one raised none.
  pump_->CancelFileShare(client, true, true, 0);
  auto share = LastShare();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(Subtype(share.get()), "cancel");
  const auto cancels = NotesOf(ON_FILE_CANCEL);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(ValueOf(cancels[0]), 1u);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
}

// The receiving side: the name the peer gave (save-as or item name) is one
// plain name inside the save folder; nothing outside it is moved, replaced
// or deleted.
TEST_F(PumpFileShareTest, ReceivedItemStaysInTheSaveFolder) {
  const std::string save = dir_.path() + "/save";
  ASSERT_TRUE(std::filesystem::create_directory(save));
  const std::string saved_folder = g_cJingleData.GetFileSavePath();
  g_cJingleData.SetFileSavePath(save.c_str());
  // Lies in the parent of the save folder, exactly where "../victim.txt" leads from there, so a
  // name that escaped would overwrite it.
  WriteFile("victim.txt", "keep me");
  // The second row pairs a good item name with a bad save-as name, so both need the check. "." and
  // the empty name would mean the save folder itself, ".." its parent.
  const struct {
    const char* item;
    const char* save_as;
    uint32_t kind;
  } refused[] = {
      {"../victim.txt", "", 1}, {"report.txt", "../victim.txt", 1}, {"..", "", 2}, {".", "", 1},
      {"", "", 1},              {"sub/evil.txt", "", 1},            {"/tmp/evil.txt", "", 1},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.item) + "|" + c.save_as);
    WriteFile("incoming.bin", "payload");
    FileShareClient* client = AddClient(c.item, c.kind, 7);
    std::strncpy(client->m_szSaveAsName, c.save_as, sizeof client->m_szSaveAsName - 1);
    // Starts as true, so the false seen afterwards must have been written by the call. The
    // accepted case below starts from false for the same reason.
    bool done = true;
    EXPECT_FALSE(pump_->OnFileShareComplete(kPeer, "sid42", (dir_.path() + "/incoming.bin").c_str(), &done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/incoming.bin"));
    std::ifstream victim(dir_.path() + "/victim.txt");
    std::string text((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");
    EXPECT_TRUE(NotesOf(ON_FILE_COMPLETE).empty());
    // The next round uses the same peer and session id, so a client left in the list could be
    // found in place of the new one.
    pump_->RemoveFileShareClient(client);
  }
  // A plain name arrives in the save folder.
  WriteFile("incoming.bin", "payload");
  FileShareClient* client = AddClient("report.txt", 1, 7);
  bool done = false;
  EXPECT_TRUE(pump_->OnFileShareComplete(kPeer, "sid42", (dir_.path() + "/incoming.bin").c_str(), &done));
  EXPECT_TRUE(done);
  EXPECT_TRUE(std::filesystem::exists(save + "/report.txt"));
  const auto complete = NotesOf(ON_FILE_COMPLETE);
  // Notes are not cleared between rounds, so a count of one also covers the refused names.
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(HandleOf(complete[0]), reinterpret_cast<uintptr_t>(client));
  EXPECT_STREQ(reinterpret_cast<const char*>(complete[0].data.data() + 8), (save + "/report.txt").c_str());
  g_cJingleData.SetFileSavePath(saved_folder.c_str());
}

}  // namespace pump_fileshare_test
