// File sharing end to end in one process: two share session clients on two
// session managers (Alice sends, Bob receives), their stanzas relayed to each
// other with `from` stamped as a server does, the channels over real libnice
// on 127.0.0.1, real files in temporary folders, and the pump's file-share
// clients turning it all into the notifications the API callback gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "fileshare/fileShareSession.h"
#include "fileshare/fileShareSessionClient.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/pseudotcpchannel.h"
#include "talk/p2p/session.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/constants.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace fileshare_session_test {

using cricket::FileShareSession;
using cricket::Session;
using cricket::SessionManager;
namespace fs = std::filesystem;

// OnOutgoing picks the receiving manager by comparing a stanza's `to` with these strings exactly,
// and the offer test expects their parts, "alice" and "a", in the peer record of a note.
const char* const kAlice = "alice@example.test/a";
const char* const kBob = "bob@example.test/b";
const buzz::QName QN_SESSION(NS_QUORVAN_P2P_SESSION, "session");

// One call of the API callback. The payload is copied, so a test can read it long after the
// callback has returned.
struct Note {
  uint32_t id;
  std::vector<uint8_t> data;
};
// The callback is a plain function pointer with no way to reach the fixture, so it records into
// globals. Any access to g_notes has to hold this mutex.
std::mutex g_mutex;
std::vector<Note> g_notes;

// A null payload is stored as an empty one, whatever `len` says, so the size checks in the tests
// see 0 bytes.
void Capture(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto* p = static_cast<const uint8_t*>(data);
  g_notes.push_back({id, p != nullptr ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>()});
}

// Reads a field by memcpy because the payload is packed: the 8-byte counters of a progress note
// sit at offsets 12 and 20. A payload too short for the field gives a zero value and no error, so
// tests that depend on a field being there check data.size() as well.
template <class T>
T At(const Note& n, size_t offset) {
  T v{};
  if (n.data.size() >= offset + sizeof v) std::memcpy(&v, n.data.data() + offset, sizeof v);
  return v;
}

// Copies up to the first NUL, so the payload must hold one at or after `offset`. An offset at or
// past the end gives an empty string.
std::string Text(const Note& n, size_t offset) {
  if (n.data.size() <= offset) return std::string();
  return std::string(reinterpret_cast<const char*>(n.data.data() + offset));
}

// The same seed gives the same bytes on every run, so a failing transfer can be repeated exactly.
// Each generator output is cut to its low byte.
std::string Random(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// Creates missing parent folders, so a test can write "/sub/deeper/c.bin" in one call. The stream
// is a temporary that closes at the end of its statement, so the bytes are in the file before an
// offer is made.
void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string; a comparison with non-empty contents
// therefore also proves that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under `root`: relative name, and the contents of files ("/"
// for folders).
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    // Folders get an entry of their own, so an empty folder lost on the way makes two trees
    // differ.
    out[name] = e.is_directory() ? "/" : ReadFile(e.path().string());
  }
  return out;
}

// Fixture for both ends of a transfer. One app and one pump serve Alice and Bob alike, so the
// notes and the active-transfer count of a test cover both sides: one running transfer counts as
// 2. Deriving from has_slots lets the managers' signals reach OnOutgoing.
class FileShareSessionTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  void SetUp() override {
    saved_ = g_pfnOnMessage;
    g_pfnOnMessage = &Capture;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_notes.clear();
    }
    // These values are process-wide and outlive a test, so they are set here and put back in
    // TearDown. The save path is where an item goes when it is accepted with a null path.
    g_cJingleData.m_bClearAllFileShareSessions = 0;
    g_cJingleData.m_dwActiveTransfers = 0;
    g_cJingleData.SetFileSavePath(save_.path().c_str());
    app_ = std::make_unique<CXmppApp>();
    pump_ = app_->GetPump();
    // Stanzas the pump sends by itself land in sent_, apart from those of the session managers,
    // which go through OnOutgoing into log_. The in-band test relies on that split.
    pump_->SetSendHook([this](const std::string& text) { sent_.push_back(text); });
  }
  void TearDown() override {
    // The logout's end of every transfer, then the layer.
    pump_->TerminateAllFileShareSessions();
    // Relays the terminations just sent while both managers still exist to receive them.
    Pump();
    // The managers were given raw pointers to the session clients, so each client is taken out of
    // its manager before it is destroyed. The null checks cover a test that ended before Make.
    if (a_ != nullptr) a_->RemoveClient(NS_QUORVAN_SHARE_SESSION);
    if (b_ != nullptr) b_->RemoveClient(NS_QUORVAN_SHARE_SESSION);
    ca_.reset();
    cb_.reset();
    a_.reset();
    b_.reset();
    // Gives messages posted during the teardown a last turn while the app they were posted to is
    // still alive.
    app_->ProcessMessages(0);
    app_.reset();
    g_pfnOnMessage = saved_;
    g_cJingleData.m_bClearAllFileShareSessions = 0;
    g_cJingleData.m_dwActiveTransfers = 0;
    g_cJingleData.SetFileSavePath("");
  }

  // Both sides on `addresses` ("127.0.0.1", or "none": never writable).
  void Make(const char* addresses, int timeout_ms = 60000) {
    cricket::PortAllocatorSettings settings;
    settings.local_addresses = addresses;
    // Both managers run on the one app, so their messages are handled on the test's own thread
    // whenever it calls ProcessMessages.
    a_ = std::make_unique<SessionManager>(app_.get(), settings);
    b_ = std::make_unique<SessionManager>(app_.get(), settings);
    a_->set_session_timeout_ms(timeout_ms);
    b_->set_session_timeout_ms(timeout_ms);
    ca_ = std::make_unique<cricket::FileShareSessionClient>(a_.get(), kAlice, "pcp");
    cb_ = std::make_unique<cricket::FileShareSessionClient>(b_.get(), kBob, "pcp");
    a_->AddClient(NS_QUORVAN_SHARE_SESSION, ca_.get());
    b_->AddClient(NS_QUORVAN_SHARE_SESSION, cb_.get());
    // Both clients report new sessions to the same pump, which is why a single offer produces a
    // note for each side.
    ca_->SignalFileShareSessionCreate.connect(pump_, &XmppPump::OnFileShareSessionCreate);
    cb_->SignalFileShareSessionCreate.connect(pump_, &XmppPump::OnFileShareSessionCreate);
    a_->SignalOutgoingMessage.connect(this, &FileShareSessionTest::OnOutgoing);
    b_->SignalOutgoingMessage.connect(this, &FileShareSessionTest::OnOutgoing);
  }

  // Stands in for the server between the two managers. The stanza is const and belongs to the
  // sending manager, so a copy is stamped and kept. It is queued instead of delivered at once, so
  // the receiving manager doesn't run inside the sender's call. Stanzas to an address other than
  // the two are logged and dropped.
  void OnOutgoing(SessionManager* from, const buzz::XmlElement* stanza) {
    auto copy = std::make_unique<buzz::XmlElement>(*stanza);
    copy->SetAttr(buzz::QN_FROM, from == a_.get() ? kAlice : kBob);
    log_.push_back(copy->Str());
    const std::string& to = copy->Attr(buzz::QN_TO);
    SessionManager* target = to == kAlice ? a_.get() : to == kBob ? b_.get() : nullptr;
    if (target != nullptr) queue_.push_back({target, std::move(copy)});
  }
  // Alternates between handling posted messages and delivering queued stanzas until a round leaves
  // the queue empty. Delivery may post messages and handling them may send stanzas, so one pass is
  // not enough. The cap of 1000 rounds keeps two sides that answer each other endlessly from
  // hanging the test.
  void Pump() {
    for (int round = 0; round < 1000; ++round) {
      app_->ProcessMessages(0);
      if (queue_.empty()) return;
      while (!queue_.empty()) {
        // Taken off the queue before delivery, because handling it can append further stanzas to
        // the same queue.
        auto item = std::move(queue_.front());
        queue_.pop_front();
        // Replies and errors to earlier stanzas take the other path, where the manager matches
        // them to what it sent.
        if (SessionManager::IsSessionMessage(item.second.get())) {
          item.first->OnIncomingMessage(item.second.get());
        } else {
          item.first->OnIncomingResponse(item.second.get());
        }
      }
    }
  }
  // Real network events: bounded polling that ends as soon as `done` holds.
  bool PumpUntil(const std::function<bool()>& done, int real_ms = 60000) {
    // The deadline runs on the real steady clock, since network events don't follow a manual
    // clock. `done` is tested before the deadline, so a condition met in the last round still
    // counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      app_->ProcessMessages(5);  // returns at the next post from the ICE thread
    }
  }

  // The first 8 bytes of a file-share note hold the client's address as its handle, and that is
  // what the filter compares. A null client takes the notes of both sides.
  std::vector<Note> NotesOf(uint32_t id, const FileShareClient* client = nullptr) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Note> out;
    for (const Note& n : g_notes) {
      if (n.id == id && (client == nullptr || At<uint64_t>(n, 0) == reinterpret_cast<uintptr_t>(client))) {
        out.push_back(n);
      }
    }
    return out;
  }
  // The end notification of a transfer: "<id>:<reason>" (ON_FILE_COMPLETE
  // "18"), or "" while none came.
  std::string EndOf(const FileShareClient* client) {
    for (uint32_t id : {ON_FILE_COMPLETE, ON_FILE_CANCEL, ON_FILE_FAILURE}) {
      const auto notes = NotesOf(id, client);
      if (notes.empty()) continue;
      // A transfer ends once: a second note of the same kind for this client fails the test. The
      // reason is the 4-byte value right after the handle, so a note with id 19 and reason 1 reads
      // "19:1".
      EXPECT_EQ(notes.size(), 1u);
      return id == ON_FILE_COMPLETE ? "18" : std::to_string(id) + ":" + std::to_string(At<uint32_t>(notes[0], 8));
    }
    return "";
  }
  // The pointer may belong to a client that is already gone; tests ask exactly that to see that
  // the pump has let go of it.
  bool Listed(const FileShareClient* client) { return pump_->HasFileShareClient(client); }

  // Alice offers one item of `folder`.
  FileShareClient* Offer(uint32_t kind, const std::string& name, uint64_t size, const std::string& folder,
                         uint64_t width = 0, uint64_t height = 0) {
    // No test deletes this client. It is handed to the pump, which drops it when the transfer
    // ends, so the returned pointer must not be dereferenced after that.
    auto* client = new FileShareClient();
    TJidRecord bob = {};
    Str2Jid(kBob, &bob);
    TFileShareManifest manifest = {};
    // Kind 0 is a file, 1 an image, 2 a folder. Width and height matter for images alone. The size
    // is announced as given and not measured here, which lets a test offer less than it sends.
    if (kind == 0) ManifestAddFile(&manifest, name.c_str(), size);
    if (kind == 1) ManifestAddImage(&manifest, name.c_str(), size, width, height);
    if (kind == 2) ManifestAddFolder(&manifest, name.c_str(), size);
    EXPECT_TRUE(pump_->CreateFileShare(client, bob, manifest, folder.c_str(), ca_.get()));
    // Carries the offer to Bob, so Receiver() can find his client as soon as this returns.
    Pump();
    return client;
  }
  // Bob's client of the last offer that reached him.
  FileShareClient* Receiver() {
    // Searches from the newest note back. The flag at offset 504 is 1 in the sender's note and 0
    // in the receiver's, and the handle at offset 0 is the client itself. The result is null when
    // no offer got through.
    const auto offers = NotesOf(ON_FILE_OFFER);
    for (auto it = offers.rbegin(); it != offers.rend(); ++it) {
      if (At<uint32_t>(*it, 504) == 0) return reinterpret_cast<FileShareClient*>(At<uint64_t>(*it, 0));
    }
    return nullptr;
  }
  void ClearNotes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notes.clear();
  }
  void Accept(FileShareClient* receiver, const char* path) {
    // The API names the session, not the client, so its address is read from the client. That
    // happens under the lock, in a scope of its own, so the lock is released before the pump is
    // called.
    uint64_t session = 0;
    {
      JAutoLock lock;
      session = reinterpret_cast<uintptr_t>(receiver->m_pSession);
    }
    EXPECT_TRUE(pump_->AcceptFileShare(session, path));
  }
  // Both ends reported and both clients gone.
  bool Ended(const FileShareClient* sender, const FileShareClient* receiver) {
    // An end note alone is not enough: the pump may still hold the client at that moment. The
    // pointers are compared and not followed, so this can be asked after the clients are gone.
    return !EndOf(sender).empty() && !EndOf(receiver).empty() && !Listed(sender) && !Listed(receiver);
  }
  size_t Logged(const std::string& what) const {
    // Counts stanzas that contain the text, not occurrences: two matches in one stanza count once.
    // The log covers the whole test, including the earlier rows of a table.
    return static_cast<size_t>(
        std::count_if(log_.begin(), log_.end(), [&](const std::string& s) { return s.find(what) != std::string::npos; }));
  }

  zurtest::TempDir send_{"fs_send"};
  zurtest::TempDir save_{"fs_save"};
  PfnOnMessage saved_ = nullptr;
  std::unique_ptr<CXmppApp> app_;
  XmppPump* pump_ = nullptr;
  std::unique_ptr<SessionManager> a_, b_;
  std::unique_ptr<cricket::FileShareSessionClient> ca_, cb_;
  // Stanzas under way, each with the manager that is to receive it, in sending order.
  std::deque<std::pair<SessionManager*, std::unique_ptr<buzz::XmlElement>>> queue_;
  std::vector<std::string> log_;
  std::vector<std::string> sent_;
};

TEST_F(FileShareSessionTest, FiveMebibyteFileArrivesWhole) {
  Make("127.0.0.1");
  const std::string bytes = Random(5u << 20, 7);
  WriteFile(send_.path() + "/big.bin", bytes);
  FileShareClient* sender = Offer(0, "big.bin", bytes.size(), send_.path());
  FileShareClient* receiver = Receiver();
  ASSERT_NE(receiver, nullptr);
  ASSERT_NE(receiver, sender);

  // Both sides learn the offer: handle, peer, manifest, sender flag.
  const auto offers = NotesOf(ON_FILE_OFFER);
  // One note for each end, since both belong to the same pump.
  ASSERT_EQ(offers.size(), 2u);
  for (const Note& n : offers) {
    // The payload is the handle at 0, the peer at 8, the manifest at 200 and a 4-byte sender flag
    // at 504, which makes 508 bytes.
    ASSERT_EQ(n.data.size(), 508u);
    const bool from_sender = At<uint64_t>(n, 0) == reinterpret_cast<uintptr_t>(sender);
    EXPECT_EQ(At<uint32_t>(n, 504), from_sender ? 1u : 0u);
    const TJidRecord peer = At<TJidRecord>(n, 8);
    // Each side is told about the other one, so the sender's note names Bob.
    EXPECT_STREQ(peer.node, from_sender ? "bob" : "alice");
    EXPECT_STREQ(peer.resource, from_sender ? "b" : "a");
    const TFileShareManifest m = At<TFileShareManifest>(n, 200);
    EXPECT_EQ(m.dwCount, 1u);
    EXPECT_EQ(m.entry.dwKind, 0u);
    EXPECT_STREQ(m.entry.szName, "big.bin");
    EXPECT_EQ(m.entry.dwSize, bytes.size());
  }
  EXPECT_EQ(std::string(receiver->m_szSessionId, 16), std::string(sender->m_szSessionId, 16));

  Accept(receiver, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Ended(sender, receiver); })) << EndOf(sender) << " " << EndOf(receiver);
  EXPECT_EQ(EndOf(sender), "18");
  EXPECT_EQ(EndOf(receiver), "18");
  for (const FileShareClient* c : {sender, receiver}) {
    const auto transfer = NotesOf(ON_FILE_TRANSFER, c);
    ASSERT_EQ(transfer.size(), 1u);
    EXPECT_EQ(transfer[0].data.size(), 8u);
  }
  // The sender's completion carries an empty path, the receiver's the item.
  EXPECT_EQ(NotesOf(ON_FILE_COMPLETE, sender)[0].data.size(), 9u);
  const Note done = NotesOf(ON_FILE_COMPLETE, receiver)[0];
  const std::string final_path = save_.path() + "/big.bin";
  EXPECT_EQ(Text(done, 8), final_path);
  // Handle, path and the closing NUL. The sender's 9 bytes are the same layout with an empty path:
  // 8 + 0 + 1.
  EXPECT_EQ(done.data.size(), 8 + final_path.size() + 1);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two strings of 5 MiB.
  EXPECT_TRUE(ReadFile(final_path) == bytes);
  EXPECT_FALSE(fs::exists(final_path + ".lk"));
  // The mask keeps the permission bits alone; what remains must be 0600, readable and writable by
  // the owner and nobody else.
  EXPECT_EQ(fs::status(final_path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
  // The receiver's channel and its last word.
  EXPECT_EQ(Logged("<channel"), 1u);
  // A single file needs a single channel, so a second numbered name must not turn up.
  EXPECT_GE(Logged("\"private-1\""), 1u);
  EXPECT_EQ(Logged("private-2"), 0u);
  EXPECT_EQ(Logged("<complete"), 1u);
}

TEST_F(FileShareSessionTest, FolderWithSubFoldersArrivesWhole) {
  Make("127.0.0.1");
  const std::string root = send_.path() + "/photos";
  WriteFile(root + "/a.jpg", Random(70000, 1));
  WriteFile(root + "/sub/b.txt", "bee");
  WriteFile(root + "/sub/deeper/c.bin", Random(300000, 2));
  // Holds no file, so it reaches the other side only if folders are sent as entries of their own.
  fs::create_directories(root + "/empty");
  // The announced size of a folder is the sum of its files, here 370003 bytes; the empty folder
  // adds nothing.
  FileShareClient* sender = Offer(2, "photos", 70000 + 3 + 300000, send_.path());
  FileShareClient* receiver = Receiver();
  ASSERT_NE(receiver, nullptr);
  Accept(receiver, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Ended(sender, receiver); })) << EndOf(sender) << " " << EndOf(receiver);
  EXPECT_EQ(EndOf(sender), "18");
  EXPECT_EQ(EndOf(receiver), "18");
  EXPECT_EQ(Text(NotesOf(ON_FILE_COMPLETE, receiver)[0], 8), save_.path() + "/photos");
  // Compares names and contents in both directions, so an extra entry fails the test as much as a
  // missing one.
  EXPECT_TRUE(Tree(save_.path() + "/photos") == Tree(root));
  EXPECT_FALSE(fs::exists(save_.path() + "/photos.lk"));
}

// One transfer per row: what the save folder held, the accept path, and
// where the item ends (numbered names, images replacing, a full path).
TEST_F(FileShareSessionTest, FinalPlaces) {
  Make("127.0.0.1");
  zurtest::TempDir other("fs_other");
  // The rows share one save folder and depend on their order. With report.pdf taken, the first
  // ends as report-1.pdf; the second then finds both names taken and ends as report-2.pdf.
  struct Row {
    const char* what;
    uint32_t kind;
    const char* name;
    std::string accept;  // "" for the save folder
    std::string final_path;
  } rows[] = {
      {"name taken", 0, "report.pdf", "", save_.path() + "/report-1.pdf"},
      {"both taken", 0, "report.pdf", "", save_.path() + "/report-2.pdf"},
      {"image replaces", 1, "pic.png", "", save_.path() + "/pic.png"},
      {"an image never replaces a folder", 1, "album", "", save_.path() + "/album-1"},
      {"full path", 0, "report.pdf", other.path() + "/x.txt", other.path() + "/x.txt"},
      {"name alone", 0, "notes.txt", "renamed.txt", save_.path() + "/renamed.txt"},
  };
  WriteFile(save_.path() + "/report.pdf", "old report");
  WriteFile(save_.path() + "/pic.png", "old picture");
  WriteFile(save_.path() + "/album/inside.txt", "kept");
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearNotes();  // a later client may take an earlier one's address
    // Each row has its own text, so reading it back proves that this row's item landed there and
    // not a leftover of an earlier one.
    const std::string bytes = "content of row " + std::to_string(n++);
    WriteFile(send_.path() + "/" + row.name, bytes);
    FileShareClient* sender = Offer(row.kind, row.name, bytes.size(), send_.path(), 640, 480);
    FileShareClient* receiver = Receiver();
    ASSERT_NE(receiver, nullptr);
    Accept(receiver, row.accept.empty() ? nullptr : row.accept.c_str());
    ASSERT_TRUE(PumpUntil([&] { return Ended(sender, receiver); })) << EndOf(sender) << " " << EndOf(receiver);
    ASSERT_EQ(EndOf(receiver), "18");
    EXPECT_EQ(Text(NotesOf(ON_FILE_COMPLETE, receiver)[0], 8), row.final_path);
    EXPECT_EQ(ReadFile(row.final_path), bytes);
    EXPECT_FALSE(fs::exists(row.final_path + ".lk"));
  }
  EXPECT_EQ(ReadFile(save_.path() + "/report.pdf"), "old report");
  // The image took the place of the old one, so no numbered copy may exist beside it.
  EXPECT_FALSE(fs::exists(save_.path() + "/pic-1.png"));
  // A full accept path is used as it stands; its last part must not also appear in the save
  // folder.
  EXPECT_FALSE(fs::exists(save_.path() + "/x.txt"));
  EXPECT_EQ(ReadFile(save_.path() + "/album/inside.txt"), "kept");
}

// Ends before any byte moved (no channel is opened): what each side reports.
TEST_F(FileShareSessionTest, DeclineCancelAndTheirReasons) {
  // Offers, declines and cancels travel as stanzas, so these cases need no working channel.
  Make("none");
  struct Row {
    const char* what;
    std::function<void(FileShareClient* sender, FileShareClient* receiver)> act;
    // The ends are written as EndOf returns them. Where one side cancels, that side reports "19:1"
    // and its peer "19:0".
    const char* sender_end;
    const char* receiver_end;
  } rows[] = {
      {"receiver declines", [&](FileShareClient*, FileShareClient* r) { EXPECT_TRUE(pump_->DeclineFileShare(r)); },
       "19:0", "19:1"},
      {"receiver took it on another device",
       [&](FileShareClient*, FileShareClient* r) {
         // Set before the cancel, it changes what the sender is told: "20:5", where a plain
         // decline gives "19:0". The receiver's own end is "19:1" either way.
         r->m_bHasReceived = 1;
         pump_->CancelFileShare(r, true, true, 0);
       },
       "20:5", "19:1"},
      {"sender cancels", [&](FileShareClient* s, FileShareClient*) { pump_->CancelFileShare(s, true, true, 0); },
       "19:1", "19:0"},
      {"save-as name is no plain name",
       [&](FileShareClient*, FileShareClient* r) { Accept(r, (save_.path() + "/..").c_str()); }, "19:0", "20:2"},
      {"receiver goes offline",
       [&](FileShareClient*, FileShareClient*) {
         TJidRecord bob = {};
         Str2Jid(kBob, &bob);
         pump_->OnFriendOffline(bob);
       },
       "20:2", "19:0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearNotes();  // a later client may take an earlier one's address
    WriteFile(send_.path() + "/f.txt", "f");
    FileShareClient* sender = Offer(0, "f.txt", 1, send_.path());
    FileShareClient* receiver = Receiver();
    ASSERT_NE(receiver, nullptr);
    row.act(sender, receiver);
    Pump();
    EXPECT_EQ(EndOf(sender), row.sender_end);
    EXPECT_EQ(EndOf(receiver), row.receiver_end);
    EXPECT_FALSE(Listed(sender));
    EXPECT_FALSE(Listed(receiver));
    // The 8-byte handle and the 4-byte reason, for cancels and failures alike.
    for (const Note& n : NotesOf(ON_FILE_CANCEL)) EXPECT_EQ(n.data.size(), 12u);
    for (const Note& n : NotesOf(ON_FILE_FAILURE)) EXPECT_EQ(n.data.size(), 12u);
  }
  // The log spans all five rows, and just the one in which another device took the item sends this
  // element.
  EXPECT_EQ(Logged("<Received"), 1u);
  EXPECT_FALSE(fs::exists(save_.path() + "/f.txt"));
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
}

// The sender cancels while the item is on its way: it ends by its own hand,
// the receiver by the peer's, and nothing reaches the save folder.
TEST_F(FileShareSessionTest, SenderCancelMidTransferIsThePeersCancelForTheReceiver) {
  Make("127.0.0.1");
  g_cJingleData.SetFileShareStreamBitRate(800);  // 100 kB/s: still under way when cancelled
  // 2 MiB at 100 kB/s take about 21 seconds, so the cancel that follows the first received bytes
  // falls well inside the transfer.
  const std::string bytes = Random(2u << 20, 3);
  WriteFile(send_.path() + "/slow.bin", bytes);
  FileShareClient* sender = Offer(0, "slow.bin", bytes.size(), send_.path());
  FileShareClient* receiver = Receiver();
  ASSERT_NE(receiver, nullptr);
  Accept(receiver, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    // The byte count is read under the lock because the transfer is running meanwhile. Waiting for
    // a value above 0 makes sure that the cancel hits a transfer with data already moved.
    JAutoLock lock;
    return receiver->m_dwBytes > 0;
  }));
  pump_->CancelFileShare(sender, true, true, 0);
  ASSERT_TRUE(PumpUntil([&] { return Ended(sender, receiver); })) << EndOf(sender) << " " << EndOf(receiver);
  EXPECT_EQ(EndOf(sender), "19:1");
  EXPECT_EQ(EndOf(receiver), "19:0");
  EXPECT_FALSE(fs::exists(save_.path() + "/slow.bin"));
  EXPECT_FALSE(fs::exists(save_.path() + "/slow.bin.lk"));
  // The rate is global and neither SetUp nor TearDown of this fixture touches it, so the slow
  // setting must not be left to the next test.
  g_cJingleData.SetFileShareStreamBitRate(0);
}

// The channel never becomes writable: after the 3 s time-out both sides drop
// the session without a word to the user, and the sender goes on in-band.
TEST_F(FileShareSessionTest, TimeOutBeforeAnyByteGoesInBand) {
  // In place before the sessions exist, so their time-out is measured on this clock and passes
  // only when the test advances it.
  ZurManualClock clock;
  Make("none", 3000);
  WriteFile(send_.path() + "/f.txt", "in band");
  FileShareClient* sender = Offer(0, "f.txt", 7, send_.path());
  FileShareClient* receiver = Receiver();
  ASSERT_NE(receiver, nullptr);
  Accept(receiver, nullptr);
  Pump();
  EXPECT_EQ(Logged("<channel"), 1u);
  // Accepting made both ends active, and each of them counts as one.
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 2u);
  // Checks the exact edge: nothing may happen at 2999 ms, and the next millisecond brings the
  // time-out.
  clock.Advance(2999);
  Pump();
  EXPECT_EQ(Logged("type=\"timeout\""), 0u);
  clock.Advance(1);
  Pump();
  EXPECT_GE(Logged("type=\"timeout\""), 1u);
  EXPECT_EQ(EndOf(sender), "");
  EXPECT_EQ(EndOf(receiver), "");
  ASSERT_TRUE(Listed(sender));
  ASSERT_TRUE(Listed(receiver));
  EXPECT_EQ(sender->m_pSession, nullptr);
  EXPECT_EQ(receiver->m_pSession, nullptr);
  // Still 2: losing the session didn't end the transfer for either side, it goes on by another
  // way.
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 2u);
  // The in-band start, under the session's id.
  ASSERT_EQ(sent_.size(), 1u);
  // Found in sent_ because the pump sends it itself and not through a session manager.
  std::unique_ptr<buzz::XmlElement> iq(buzz::XmlElement::ForStr(sent_[0]));
  ASSERT_NE(iq, nullptr);
  const buzz::XmlElement* share = iq->FirstNamed(buzz::QName(NS_QUORVAN_FILESHARE, "fileshare"));
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(iq->Attr(buzz::QN_TO), kBob);
  EXPECT_EQ(share->Attr(buzz::QName("", "subtype")), "start");
  EXPECT_EQ(share->Attr(buzz::QName("", "name")), "f.txt");
  EXPECT_EQ(share->Attr(buzz::QName("", "session_id")),
            std::string(sender->m_szSessionId, strnlen(sender->m_szSessionId, sizeof sender->m_szSessionId)));
  // Without this the comparison above would also hold for two empty ids.
  EXPECT_NE(sender->m_szSessionId[0], '\0');
}

// A peer that sends more than it announced: the receiver fails the item and
// keeps nothing of it.
TEST_F(FileShareSessionTest, BodyBeyondTheAnnouncedSizeFailsTheItem) {
  Make("127.0.0.1");
  struct Row {
    const char* what;
    uint32_t kind;
    const char* name;
    uint64_t announced;
  } rows[] = {
      {"file", 0, "long.bin", 1000},
      {"folder", 2, "tree", 10},
  };
  // Both sources are 5000 bytes, against the 1000 and 10 announced in the rows.
  WriteFile(send_.path() + "/long.bin", Random(5000, 3));
  WriteFile(send_.path() + "/tree/inner/a.bin", Random(5000, 4));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearNotes();  // a later client may take an earlier one's address
    FileShareClient* sender = Offer(row.kind, row.name, row.announced, send_.path());
    FileShareClient* receiver = Receiver();
    ASSERT_NE(receiver, nullptr);
    Accept(receiver, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ended(sender, receiver); })) << EndOf(sender) << " " << EndOf(receiver);
    EXPECT_EQ(EndOf(receiver), "20:2");
    // The sender may have put every byte out before the end came.
    const std::string sender_end = EndOf(sender);
    // Which one it is depends on timing: "18" if the sender had finished before the receiver's end
    // arrived, "19:0" if that end came first.
    EXPECT_TRUE(sender_end == "19:0" || sender_end == "18") << sender_end;
    // Looks at the whole save folder, so partial data under any name fails the row, and the next
    // row starts from an empty folder.
    EXPECT_TRUE(fs::is_empty(save_.path())) << row.what;
  }
}

// The raw stanzas of a stranger's offer: names that are no plain names.
TEST_F(FileShareSessionTest, HostileOfferKeepsPlainNamesOnly) {
  Make("none");
  const std::string ns = NS_QUORVAN_SHARE_SESSION;
  // Built by hand, since an offer made through the pump would go out with its own manifest. `from`
  // is written into the text because this stanza doesn't pass through OnOutgoing.
  std::unique_ptr<buzz::XmlElement> iq(buzz::XmlElement::ForStr(
      "<iq xmlns='jabber:client' type='set' id='h1' from='" + std::string(kAlice) + "' to='" + kBob +
      "'><session xmlns='" + NS_QUORVAN_P2P_SESSION + "' type='initiate' id='sid77' initiator='" + kAlice +
      "'><description xmlns='" + ns +
      "'><manifest><file size='1'><name>..</name></file><file size='2'><name>../x</name></file>"
      "<file size='3'><name>/etc/y</name></file><folder size='4'><name>a/b</name></folder>"
      "<file size='5'><name>a&#9;b</name></file></manifest><protocol><http>"
      "<url name='source-path'>/temporary/s/</url></http></protocol></description></session></iq>"));
  ASSERT_NE(iq, nullptr);
  b_->OnIncomingMessage(iq.get());
  Pump();
  FileShareClient* receiver = Receiver();
  ASSERT_NE(receiver, nullptr);
  EXPECT_STREQ(receiver->m_Manifest.entry.szName, "x");
  const cricket::ShareManifest* manifest = receiver->m_pSession->manifest();
  ASSERT_NE(manifest, nullptr);
  // Five names go in and three remain. ".." and the name with a tab are dropped, while the others
  // are cut to their last part: "../x" to "x", "/etc/y" to "y" and "a/b" to "b".
  ASSERT_EQ(manifest->size(), 3u);
  EXPECT_EQ(manifest->item(0).name, "x");
  EXPECT_EQ(manifest->item(1).name, "y");
  EXPECT_EQ(manifest->item(2).name, "b");
  EXPECT_TRUE(pump_->DeclineFileShare(receiver));
  Pump();
  EXPECT_EQ(EndOf(receiver), "19:1");
}

// The sender's server, asked over channels of Bob's own: a preview is 404
// (and the session's error then 404); every other request of the session
// gets the offered item, whatever name it asks for and as often, counted
// when its folder is the source prefix.
TEST_F(FileShareSessionTest, ServesTheOfferedItemToEveryRequest) {
  Make("127.0.0.1");
  // With the pump disconnected no FileShareClient is made for Bob. The test keeps his session
  // itself and sends the requests by hand.
  cb_->SignalFileShareSessionCreate.disconnect(pump_);
  std::vector<std::unique_ptr<FileShareSession>> bobs;
  struct Keeper : sigslot::has_slots<> {
    std::vector<std::unique_ptr<FileShareSession>>* out;
    void Keep(FileShareSession* s) { out->emplace_back(s); }
  } keeper;
  // Has to be set before the connect below, as Keep writes through this pointer. The vector is
  // declared before the keeper and so outlives it.
  keeper.out = &bobs;
  cb_->SignalFileShareSessionCreate.connect(&keeper, &Keeper::Keep);

  struct Row {
    const char* what;
    std::vector<std::pair<std::string, int>> requests;  // path after the prefix (or absolute), status
    const char* sender_end;
  } rows[] = {
      {"a preview, then the peer ends it", {{"preview:a.txt", 404}}, "20:3"},
      {"every request the item, an off-prefix folder uncounted",
       {{"/elsewhere/a%20b.txt", 200}, {"source:other.txt", 200}, {"source:A%20b.txt", 200},
        {"source:a%20b.txt?x=1", 200}},
       "18"},
  };
  const std::string bytes = Random(40000, 9);
  WriteFile(send_.path() + "/a b.txt", bytes);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearNotes();  // a later client may take an earlier one's address
    FileShareClient* sender = Offer(0, "a b.txt", bytes.size(), send_.path());
    ASSERT_FALSE(bobs.empty());
    // Sessions of earlier rows stay in the vector until the test ends, so the newest is this
    // row's.
    FileShareSession* bob = bobs.back().get();
    Session* session = bob->session();
    ASSERT_NE(session, nullptr);
    const auto* offer = dynamic_cast<const FileShareSession::FileShareDescription*>(session->remote_description());
    ASSERT_NE(offer, nullptr);
    auto* answer = new FileShareSession::FileShareDescription();
    answer->supports_http = true;
    ASSERT_TRUE(session->Accept(answer));
    Pump();
    // Numbers from 100 keep these names clear of "private-1", the name used when the pump drives
    // the receiver.
    int channel = 100;
    for (const auto& [target, status] : row.requests) {
      std::string path = target;
      // The marker is cut off and the rest appended to the offered path: "preview:" has 8
      // characters, so "preview:a.txt" leaves "a.txt". "source:" has 7.
      if (path.rfind("preview:", 0) == 0) path = offer->preview_path + path.substr(8);
      if (path.rfind("source:", 0) == 0) path = offer->source_path + path.substr(7);
      const std::string name = "private-" + std::to_string(channel++);
      auto* element = new buzz::XmlElement(buzz::QName(NS_QUORVAN_SHARE_SESSION, "channel"));
      element->SetAttr(buzz::QName("", "name"), name);
      // Tells Alice's side the channel name; Connect then uses the same name on Bob's side, so
      // that the two ends meet.
      ASSERT_TRUE(session->SendInfoMessage({element}));
      auto* pseudo = new cricket::PseudoTcpChannel(app_.get(), session);
      ASSERT_TRUE(pseudo->Connect(name));
      std::unique_ptr<talk_base::StreamInterface> stream(pseudo->GetStream());
      const std::string request = "GET " + path + " HTTP/1.1\r\nHost: a\r\nUser-Agent: pcp\r\n\r\n";
      size_t written = 0;
      std::string response;
      auto head_end = std::string::npos;
      size_t body_len = 0;
      ASSERT_TRUE(PumpUntil([&] {
        // The stream may not be writable yet or may take just a part, so each poll sends what is
        // left from `written` on.
        if (written < request.size()) {
          size_t n = 0;
          int error = 0;
          if (stream->Write(request.data() + written, request.size() - written, &n, &error) == talk_base::SR_SUCCESS) {
            written += n;
          }
        }
        char buffer[16384];
        size_t n = 0;
        int error = 0;
        while (stream->Read(buffer, sizeof buffer, &n, &error) == talk_base::SR_SUCCESS && n > 0) {
          response.append(buffer, n);
        }
        if (head_end == std::string::npos) {
          head_end = response.find("\r\n\r\n");
          if (head_end == std::string::npos) return false;
          // The header counts only if it stands before the blank line, as the body could contain
          // the same text. Its name, colon and space are 16 characters, hence the substr. Without
          // the header the body length stays 0.
          const size_t at = response.find("Content-Length: ");
          if (at != std::string::npos && at < head_end) body_len = std::stoul(response.substr(at + 16));
        }
        // Complete once head, the 4 bytes of the blank line and the announced body are there. For
        // the file that is head_end + 4 + 40000.
        return response.size() >= head_end + 4 + body_len;
      })) << path;
      EXPECT_EQ(response.rfind("HTTP/1.1 " + std::to_string(status), 0), 0u) << path << ": " << response.substr(0, 40);
      if (status == 200) {
        EXPECT_TRUE(response.substr(head_end + 4) == bytes);
      }
      Pump();
    }
    // Both rows end in the same way; what differs is what was served before. With no counted
    // request the sender fails with "20:3", and with at least one it reports completion.
    bob->TerminateSession(false);
    ASSERT_TRUE(PumpUntil([&] { return !EndOf(sender).empty() && !Listed(sender); }));
    EXPECT_EQ(EndOf(sender), row.sender_end);
  }
}

// ---------------------------------------------------------------- the client alone

class FileShareClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_pfnOnMessage;
    g_pfnOnMessage = &Capture;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notes.clear();
    // No app or manager is made here; each test builds what it needs. Clearing the count lets a
    // test expect exact values.
    g_cJingleData.m_dwActiveTransfers = 0;
  }
  void TearDown() override {
    g_pfnOnMessage = saved_;
    g_cJingleData.m_dwActiveTransfers = 0;
    g_cJingleData.SetFileShareStreamBitRate(0);
  }
  // Needs no client filter, unlike NotesOf, since these tests have one client each.
  std::vector<Note> Notes(uint32_t id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Note> out;
    for (const Note& n : g_notes) {
      if (n.id == id) out.push_back(n);
    }
    return out;
  }
  PfnOnMessage saved_ = nullptr;
};

TEST_F(FileShareClientTest, ProgressAboutOnceASecondOnThePlatformClock) {
  ZurManualClock clock;
  FileShareClient client;
  client.OnSessionState(cricket::FS_TRANSFER);
  ASSERT_EQ(Notes(ON_FILE_TRANSFER).size(), 1u);
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 1u);
  // A report is due once 1000 ms have passed since the last one, and the rate covers that span.
  // 400 ms is too early; 600 more make 1000, so 150 bytes give 15 % and 150 B/s. 999 ms is too
  // early again, and 1 more gives (650 - 150) / 1 s = 500. After 2500 ms it is (1000 - 650) / 2.5
  // s = 140.
  struct Step {
    uint64_t advance_ms;
    uint64_t bytes;
    bool reported;
    uint32_t percent;
    uint64_t rate;
  } steps[] = {
      {400, 100, false, 0, 0},  {600, 150, true, 15, 150},   {999, 600, false, 0, 0},
      {1, 650, true, 65, 500},  {2500, 1000, true, 100, 140},
  };
  size_t reports = 0;
  for (const Step& s : steps) {
    clock.Advance(s.advance_ms);
    client.m_dwBytes = s.bytes;
    client.OnUpdateProgress(1000, "entry.txt");
    const auto notes = Notes(ON_FILE_PROGRESS);
    ASSERT_EQ(notes.size(), reports + (s.reported ? 1 : 0)) << s.advance_ms;
    if (!s.reported) continue;
    const Note& n = notes.back();
    ++reports;
    // 8 bytes of handle, 4 of percent, 8 of byte count and 8 of rate make 28; the entry name and
    // its NUL follow.
    ASSERT_EQ(n.data.size(), 28u + std::strlen("entry.txt") + 1);
    EXPECT_EQ(At<uint64_t>(n, 0), reinterpret_cast<uintptr_t>(&client));
    EXPECT_EQ(At<uint32_t>(n, 8), s.percent);
    EXPECT_EQ(At<uint64_t>(n, 12), s.bytes);
    EXPECT_EQ(At<uint64_t>(n, 20), s.rate);
    EXPECT_EQ(Text(n, 28), "entry.txt");
  }
  // A name too long for the payload is left out; a total of 0 is 100 %.
  clock.Advance(1000);
  // With the 28 fixed bytes and the NUL this name would need 20001 bytes. The report still goes
  // out, without even the NUL.
  const std::string long_name(19972, 'n');
  client.OnUpdateProgress(0, long_name.c_str());
  const auto notes = Notes(ON_FILE_PROGRESS);
  ASSERT_EQ(notes.size(), reports + 1);
  EXPECT_EQ(notes.back().data.size(), 28u);
  EXPECT_EQ(At<uint32_t>(notes.back(), 8), 100u);
}

// A received item that never reaches its final place: ten checks, one a
// second, then a failure and the client's removal. Messages for clients the
// pump does not hold change nothing.
TEST_F(FileShareClientTest, ItemNotInPlaceFailsAfterTenChecks) {
  ZurManualClock clock;
  zurtest::TempDir dir("fs_client");
  CXmppApp app;
  XmppPump* pump = app.GetPump();
  auto* client = new FileShareClient();
  // A session without a network session behind it. The folder stays empty, so the item is not
  // found by any of the checks.
  client->m_pSession = new FileShareSession(nullptr, "pcp", 0, dir.path().c_str());
  client->m_pWorker = &app;
  client->m_pPump = pump;
  // On the heap and handed to the pump, which removes the client itself when the checks run out.
  pump->AddFileShareClient(client);
  client->OnSessionState(cricket::FS_TRANSFER);
  client->OnSessionState(cricket::FS_COMPLETE);
  // One second and one round of messages per step, so each pass runs one check. After nine the
  // client must still be held, with neither end reported.
  for (int check = 1; check <= 9; ++check) {
    clock.Advance(1000);
    app.ProcessMessages(0);
    ASSERT_TRUE(pump->HasFileShareClient(client)) << check;
  }
  EXPECT_TRUE(Notes(ON_FILE_FAILURE).empty());
  EXPECT_TRUE(Notes(ON_FILE_COMPLETE).empty());
  clock.Advance(1000);
  app.ProcessMessages(0);
  const auto failures = Notes(ON_FILE_FAILURE);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(At<uint32_t>(failures[0], 8), 2u);
  EXPECT_FALSE(pump->HasFileShareClient(client));
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);

  // Late messages for the removed client and for an unknown one.
  int stranger = 0;
  // The first pointer is stale by now and the second is the address of an int, so the pump has to
  // look a pointer up in its list before using it as a client.
  for (void* gone : {static_cast<void*>(client), static_cast<void*>(&stranger)}) {
    for (uint32_t id : {PUMP_MSG_REMOVE_CLIENT, PUMP_MSG_SESSION_GONE, PUMP_MSG_SESSION_STATE}) {
      app.Post(pump, id, new CommonMsg(gone));
    }
  }
  app.ProcessMessages(0);
  // Still the one failure from before: the late messages reported nothing new.
  EXPECT_EQ(Notes(ON_FILE_FAILURE).size(), 1u);
  EXPECT_TRUE(Notes(ON_FILE_COMPLETE).empty());
}

TEST_F(FileShareClientTest, SendingIsPacedWhileTransfersRun) {
  CXmppApp app;
  XmppPump* pump = app.GetPump();
  // No pause without a running transfer or without a rate limit. The other rows fit 16000 / kbps
  // in whole milliseconds, capped at 500: 64 gives 250, 1024 gives 15 (from 15.6), and 8 would
  // give 2000 but gives 500. The second running transfer in the 1024 row doesn't lengthen the
  // pause.
  struct Row {
    uint64_t active;
    uint32_t kbps;
    uint32_t ms;
  } rows[] = {{0, 64, 0}, {1, 0, 0}, {1, 64, 250}, {2, 1024, 15}, {1, 8, 500}, {1, 1, 500}};
  for (const Row& r : rows) {
    g_cJingleData.m_dwActiveTransfers = r.active;
    g_cJingleData.SetFileShareStreamBitRate(r.kbps);
    EXPECT_EQ(pump->FileSharePacingMs(), r.ms) << r.active << " " << r.kbps;
  }
}

}  // namespace fileshare_session_test
