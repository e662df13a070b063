// The in-band file-share task on the pump of a worker that is not
// connected: the peer's steps are handed to HandleStanza, the task's answers
// are caught by the task sink and the pump's steps by its send hook, the
// notifications by the client's callback. Received items land in a private
// folder under the test's temporary folder and move into a save folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "fileshare/fileShareSession.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppfilesharetask.h"
#include "task/xmpptasks.h"
#include "task_events.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace inband_task_test {

namespace fs = std::filesystem;
using buzz::XmlElement;
using tasktest::Event;

// A full JID, resource included: the task matches a transfer on session id and full JID together,
// so tests vary either half to play a stranger.
constexpr const char* kPeer = "bob@localhost/desk";

// EncodeBase64 takes the room in `size` and hands the written size back through it. 16384 bytes
// need 21848 characters and the buffer holds 21853, so a terminator fits too. Cutting at the first
// NUL gives the same text whether or not the returned size counts that terminator.
std::string Base64(const std::string& bytes) {
  std::vector<char> out(bytes.size() * 4 / 3 + 8);
  uint32_t size = static_cast<uint32_t>(out.size());
  EXPECT_EQ(LibJingleEx::EncodeBase64(out.data(), &size, reinterpret_cast<const uint8_t*>(bytes.data()),
                                      static_cast<uint32_t>(bytes.size())),
            0u);
  return std::string(out.data(), strnlen(out.data(), size));
}

// Repeatable bytes that differ from block to block. The term i * 31 alone repeats every 256 bytes,
// so blocks of 16384 would all look alike; i / 251 shifts them. With seed 1, byte 0 is 7 and byte
// 16384 is 7 + 65 = 72, so a swapped or repeated block shows up in a comparison.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xff);
  return bytes;
}

// A file that can't be opened reads as an empty string. Comparing with non-empty bytes therefore
// proves that the file exists too, while an expected empty file needs its own existence check.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The parent folder must exist already, because a failed open is not
// reported here; the stream's destructor flushes and closes before the caller goes on.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Every entry under `root` (relative path, "/" after folders) with the
// bytes of each file.
std::vector<std::pair<std::string, std::string>> Tree(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> out;
  // The iterator throws when `root` does not exist, so a folder that never arrived fails the test
  // instead of comparing as an empty list.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // Folders get entries of their own, so an empty sub-folder that was lost on the way makes two
    // trees differ.
    if (e.is_directory()) {
      out.emplace_back(rel + "/", "");
    } else {
      out.emplace_back(rel, ReadAll(e.path().string()));
    }
  }
  // The order of a directory walk is unspecified; without the sort, two equal trees could compare
  // as different.
  std::sort(out.begin(), out.end());
  return out;
}

// The archive the sending half makes of `folder` (the engine's packer).
std::string Pack(const std::string& folder) {
  talk_base::TarStream tar;
  EXPECT_TRUE(tar.Open(folder, true));
  std::string archive;
  std::vector<char> block(FILESHARE_BLOCK_SIZE);
  for (;;) {
    size_t got = 0;
    int error = 0;
    const talk_base::StreamResult r = tar.Read(block.data(), block.size(), &got, &error);
    // Any result but success ends the loop, the end of the stream and an error alike, so the
    // folder test checks the size of the archive before using it.
    if (r != talk_base::SR_SUCCESS) break;
    // A read may fill less than the block, so only the `got` bytes are taken and not stale ones
    // behind them.
    archive.append(block.data(), got);
  }
  return archive;
}

// One ustar entry of a regular file, written by hand (any name, as a
// hostile packer would), and the archive's end.
std::string TarEntry(const std::string& name, const std::string& bytes) {
  // A tar header is one 512-byte record of fixed-offset fields. Starting from zeros leaves unused
  // fields empty and terminates the name when it is shorter than its 100 bytes.
  std::string header(512, '\0');
  std::memcpy(&header[0], name.data(), std::min<size_t>(name.size(), 100));
  std::snprintf(&header[100], 8, "%07o", 0644);
  std::snprintf(&header[108], 8, "%07o", 0);
  std::snprintf(&header[116], 8, "%07o", 0);
  // Numbers are octal text: eleven digits and a NUL fill the twelve bytes, so 5 bytes of data are
  // written as 00000000005.
  std::snprintf(&header[124], 12, "%011o", static_cast<unsigned>(bytes.size()));
  std::snprintf(&header[136], 12, "%011o", 0);
  header[156] = '0';
  std::memcpy(&header[257], "ustar", 6);
  std::memcpy(&header[263], "00", 2);
  // The checksum is the sum of the header's bytes with its own field counted as eight spaces, so
  // the spaces must be in place before the loop below adds up.
  std::memset(&header[148], ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  // Six digits and a NUL overwrite seven of the eight spaces; the last space stays, which is the
  // usual layout of this field.
  std::snprintf(&header[148], 8, "%06o", sum);
  std::string data = bytes;
  // Data fills whole 512-byte records: 5 bytes grow to 512, and 0 bytes stay 0 because (0 + 511) /
  // 512 is 0.
  data.resize((bytes.size() + 511) / 512 * 512, '\0');
  return header + data;
}

// A step of the peer, as its client sends it.
struct StepSpec {
  std::string type;  // "set", "get"
  std::string subtype;
  // Pasted directly behind the closing quote of session_id, so a non-empty value has to begin with
  // a space.
  std::string attrs;  // more attributes of fileshare
  // Pasted into the stanza unescaped. Base64 text needs no escaping, and the malformed bodies used
  // here avoid XML's special characters, so it is the task that refuses them and not the parser.
  std::string body;
};

// Fixture around process-wide state: the event list, the notification callback and g_cJingleData
// are shared by all tests in the program, so SetUp resets or saves them and TearDown puts them
// back. Nothing runs the worker, so a test sees the effects of a step as soon as Feed or
// OnSecondTick returns.
class InBandTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      // Events that an earlier test left behind would otherwise be counted by this one.
      tasktest::g_events.clear();
    }
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = tasktest::OnNotify;
    buzz::SetTaskStanzaSinkForTesting(tasktest::OnSend);
    g_cJingleData.m_bClearAllFileShareSessions = 0;
    g_cJingleData.m_dwActiveTransfers = 0;
    saved_save_ = g_cJingleData.GetFileSavePath();
    save_ = temp_.path() + "/save";
    ASSERT_TRUE(fs::create_directory(save_));
    g_cJingleData.SetFileSavePath(save_.c_str());
    g_cJingleData.SetTempPath(temp_.path().c_str());
    // Has to be spelled exactly as FileTransferTempFolder builds it from the temp path and the
    // effective user id; the checks on leftovers look here.
    private_ = temp_.path() + "/mtstack-fileshare-" + std::to_string(geteuid());
    app_ = std::make_unique<CXmppApp>();
    pump_ = app_->GetPump();
    // The hook stores pump steps as "send" events in the list that Events() copies, under the same
    // mutex, so Sent() sees them in the order they were sent.
    pump_->SetSendHook([](const std::string& text) {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      tasktest::g_events.push_back({"send", 0, text, {}});
    });
    // Made by hand instead of through StartTasks, so these tests do not depend on the login
    // settings. It goes away with the pump's client, hence no delete in TearDown.
    task_ = new buzz::XmppFileShareTask(pump_->client());
  }
  void TearDown() override {
    // The application goes first: whatever its end still sends or reports then meets the test's
    // own callback and folders, not the restored ones.
    app_.reset();
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
    g_cJingleData.SetFileSavePath(saved_save_.c_str());
    g_cJingleData.SetTempPath("");
    g_cJingleData.m_bClearAllFileShareSessions = 0;
  }

  // Registers a transfer as if its offer had been accepted. In these tests `kind` 0 is a file, 1
  // an image and 2 a folder. The pump takes the client over; once the transfer has ended, tests
  // use the returned pointer only as a value to compare, never to read through.
  FileShareClient* AddClient(const std::string& session, const std::string& name, uint32_t kind, uint64_t size,
                             const char* peer = kPeer) {
    auto* client = new FileShareClient();
    Str2Jid(peer, &client->m_tPeerJid);
    std::strncpy(client->m_szSessionId, session.c_str(), sizeof client->m_szSessionId);
    client->m_Manifest.dwCount = 1;
    client->m_Manifest.entry.dwKind = kind;
    // For a folder this is the sum of its file contents, not the size of the archive that travels.
    client->m_Manifest.entry.dwSize = size;
    std::strncpy(client->m_Manifest.entry.szName, name.c_str(), sizeof client->m_Manifest.entry.szName - 1);
    // The sending tests put their files directly into the temporary folder, so that the pump finds
    // them by local folder and entry name.
    std::strncpy(client->m_szLocalFolder, temp_.path().c_str(), sizeof client->m_szLocalFolder - 1);
    pump_->AddFileShareClient(client);
    // Counted here by hand; the end of a transfer is expected to take it back, which is why tests
    // look for 0 afterwards.
    ++g_cJingleData.m_dwActiveTransfers;
    return client;
  }

  // Hands a step to the task; true when it consumed it.
  bool Feed(const StepSpec& step, const std::string& session, const std::string& from = kPeer) {
    // Each step gets a fresh id, so ExpectAnswer can't mistake the answer to an earlier step for
    // the answer to this one.
    const std::string id = "green" + std::to_string(++serial_);
    last_id_ = id;
    // Plain concatenation: names with special characters must come already escaped, such as a&#9;b
    // for a tab.
    const std::string text = "<iq xmlns='jabber:client' type='" + step.type + "' from='" + from +
                             "' to='alice@localhost/pc' id='" + id + "'><fileshare xmlns='" +
                             NS_QUORVAN_FILESHARE + "' subtype='" + step.subtype + "' session_id='" + session +
                             "'" + step.attrs + ">" + step.body + "</fileshare></iq>";
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    EXPECT_NE(stanza, nullptr) << text;
    // EXPECT_NE does not stop the function, so a text that failed to parse has to be turned away
    // here.
    if (stanza == nullptr) return false;
    return task_->HandleStanza(stanza.get());
  }

  // Returns a copy made under the lock, so callers can walk it while later steps append to the
  // shared list.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    return tasktest::g_events;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    tasktest::g_events.clear();
  }
  // Parses the stored texts anew on each call. The caller owns the elements, and pointers into
  // them last only as long as the returned vector.
  std::vector<std::unique_ptr<XmlElement>> Sent() {
    std::vector<std::unique_ptr<XmlElement>> out;
    for (const Event& e : Events()) {
      if (e.kind == "send") out.emplace_back(XmlElement::ForStr(e.text));
    }
    return out;
  }
  // The event list mixes stanzas and notifications, so the kind is checked along with the id.
  std::vector<Event> NotesOf(uint32_t id) {
    std::vector<Event> out;
    for (const Event& e : Events()) {
      if (e.kind == "notify" && e.id == id) out.push_back(e);
    }
    return out;
  }
  // The notification data holds an 8-byte handle followed by a 4-byte value. Data that is too
  // short reads as 0, which is also a real value, so the cancel test checks the size of 12 first.
  static uint32_t ValueOf(const Event& e) {
    uint32_t v = 0;
    if (e.data.size() >= 12) std::memcpy(&v, e.data.data() + 8, sizeof v);
    return v;
  }
  // The first 8 bytes carry the client's address, which is how a test tells whose transfer a
  // notice is about. memcpy is used because the byte buffer promises no alignment.
  static uint64_t HandleOf(const Event& e) {
    uint64_t h = 0;
    if (e.data.size() >= 8) std::memcpy(&h, e.data.data(), sizeof h);
    return h;
  }
  // Passes a null stanza through as null, and looks the element up by namespace as well as by
  // name.
  static const XmlElement* Share(const XmlElement* iq) {
    return iq != nullptr ? iq->FirstNamed(buzz::QName(NS_QUORVAN_FILESHARE, "fileshare")) : nullptr;
  }
  static std::string A(const XmlElement* e, const char* name) { return e->Attr(buzz::QName("", name)); }

  // The last stanza sent is the answer to the last step: to the peer, with
  // its id, repeating its subtype and session id; `error` -1 for "result".
  void ExpectAnswer(const std::string& subtype, const std::string& session, int error,
                    const std::string& to = kPeer) {
    // Kept in a local because `iq` and `share` below point into it.
    auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    const XmlElement* iq = sent.back().get();
    ASSERT_NE(iq, nullptr);
    EXPECT_EQ(A(iq, "to"), to);
    EXPECT_EQ(A(iq, "id"), last_id_);
    EXPECT_EQ(A(iq, "type"), error < 0 ? "result" : "error");
    const XmlElement* share = Share(iq);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(A(share, "subtype"), subtype);
    EXPECT_EQ(A(share, "session_id"), session);
    // A "result" must not carry an error attribute at all. Code 0 is a real error, which is why -1
    // stands for none.
    EXPECT_EQ(share->HasAttr(buzz::QName("", "error")), error >= 0);
    if (error >= 0) {
      EXPECT_EQ(A(share, "error"), std::to_string(error));
    }
  }

  // The item sent as the sending half sends it: "start", blocks of 16384
  // bytes, "end"; every step answered "result".
  void SendItem(const std::string& session, const std::string& name, const std::string& mode,
                const std::string& bytes, size_t* blocks = nullptr) {
    // A failed ASSERT leaves only this helper, not the calling test, so the caller's own checks
    // still run afterwards.
    ASSERT_TRUE(Feed({"set", "start", " name='" + name + "' mode='" + mode + "'", ""}, session));
    ExpectAnswer("start", session, -1);
    size_t count = 0;
    // The last substr is shortened to what is left: 40000 bytes start at offsets 0, 16384 and
    // 32768. Empty input skips the loop, leaving "start" and "end" alone.
    for (size_t off = 0; off < bytes.size(); off += FILESHARE_BLOCK_SIZE, ++count) {
      ASSERT_TRUE(Feed({"set", "transfer", "", Base64(bytes.substr(off, FILESHARE_BLOCK_SIZE))}, session));
      ExpectAnswer("transfer", session, -1);
    }
    ASSERT_TRUE(Feed({"set", "end", "", ""}, session));
    ExpectAnswer("end", session, -1);
    if (blocks != nullptr) *blocks = count;
  }

  // A missing folder counts as empty, since a transfer refused early may never have made it.
  bool PrivateFolderEmpty() { return !fs::exists(private_) || fs::is_empty(private_); }

  // Declared first and so destroyed last: the save folder and the private folder both lie inside
  // it.
  zurtest::TempDir temp_{"inband_task"};
  std::string save_;
  std::string saved_save_;
  std::string private_;
  PfnOnMessage saved_notify_ = nullptr;
  std::unique_ptr<CXmppApp> app_;
  XmppPump* pump_ = nullptr;
  buzz::XmppFileShareTask* task_ = nullptr;  // the pump's client owns it
  int serial_ = 0;
  std::string last_id_;
};

// The plain path from start to finish: blocks are joined in the private folder, "end" moves the
// item, one notice is given and the client leaves the pump.
TEST_F(InBandTaskTest, FileArrivesInBlocksAndMovesIntoTheSaveFolder) {
  const std::string bytes = Pattern(40000, 1);
  FileShareClient* client = AddClient("s1", "report.bin", 0, bytes.size());
  size_t blocks = 0;
  SendItem("s1", "report.bin", "file", bytes, &blocks);
  EXPECT_EQ(blocks, 3u);  // 16384, 16384 and 7232 bytes
  EXPECT_EQ(ReadAll(save_ + "/report.bin"), bytes);
  const auto complete = NotesOf(ON_FILE_COMPLETE);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(HandleOf(complete[0]), reinterpret_cast<uintptr_t>(client));
  // In this notification the bytes after the handle are the final path as a terminated string, not
  // a number.
  EXPECT_STREQ(reinterpret_cast<const char*>(complete[0].data.data() + 8), (save_ + "/report.bin").c_str());
  // The trailing 1 is the terminator, so the path's NUL has to be part of the data.
  EXPECT_EQ(complete[0].data.size(), 8 + save_.size() + std::strlen("/report.bin") + 1);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
  // The first block's progress (one report a second at most).
  ASSERT_EQ(NotesOf(ON_FILE_PROGRESS).size(), 1u);
  // The private folder: the user's alone, and nothing left in it.
  struct stat st {};
  // lstat and not stat, so that a link in place of the folder would be seen as a link.
  ASSERT_EQ(lstat(private_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(PrivateFolderEmpty());
}

TEST_F(InBandTaskTest, EmptyFileIsStartThenEnd) {
  FileShareClient* client = AddClient("s2", "empty.txt", 0, 0);
  SendItem("s2", "empty.txt", "file", "");
  // Comparing contents would not do here, because ReadAll returns an empty string for a missing
  // file as well.
  EXPECT_TRUE(fs::is_regular_file(save_ + "/empty.txt"));
  EXPECT_EQ(fs::file_size(save_ + "/empty.txt"), 0u);
  EXPECT_EQ(NotesOf(ON_FILE_COMPLETE).size(), 1u);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
}

TEST_F(InBandTaskTest, FolderWithSubFoldersArrivesByteIdentical) {
  const std::string src = temp_.path() + "/src/album";
  fs::create_directories(src + "/deep/deeper");
  // No file lies in it, so it survives only if the archive carries folders as entries.
  fs::create_directories(src + "/empty");
  WriteAll(src + "/a.bin", Pattern(20000, 2));
  WriteAll(src + "/deep/b.txt", "second");
  WriteAll(src + "/deep/deeper/c.bin", Pattern(33000, 3));
  const std::string archive = Pack(src);
  // The files alone add up to 20000 + 6 + 33000 = 53006 bytes, so an archive cut short by a read
  // error is caught here and not blamed on the receiver.
  ASSERT_GT(archive.size(), 53000u);
  // The announced 53006 bytes leave out tar headers and padding. The archive is larger than that
  // and must still be accepted, so the limit applies to the unpacked contents.
  FileShareClient* client = AddClient("s3", "album", 2, 20000 + 6 + 33000);
  SendItem("s3", "album", "folder", archive);
  EXPECT_EQ(Tree(save_ + "/album"), Tree(src));
  const auto complete = NotesOf(ON_FILE_COMPLETE);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(complete[0].data.data() + 8), (save_ + "/album").c_str());
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  EXPECT_TRUE(PrivateFolderEmpty());
}

// Two transfers from one peer are interleaved, so a block written to the wrong one would spoil
// both files.
TEST_F(InBandTaskTest, TransfersAreToldApartBySessionAndPeer) {
  const std::string one = Pattern(5000, 4);
  const std::string two = Pattern(7000, 5);
  AddClient("s4", "one.bin", 0, one.size());
  AddClient("s5", "two.bin", 0, two.size());
  ASSERT_TRUE(Feed({"set", "start", " name='one.bin' mode='file'", ""}, "s4"));
  ExpectAnswer("start", "s4", -1);
  ASSERT_TRUE(Feed({"set", "start", " name='two.bin' mode='file'", ""}, "s5"));
  ExpectAnswer("start", "s5", -1);
  ASSERT_TRUE(Feed({"set", "transfer", "", Base64(two)}, "s5"));
  ExpectAnswer("transfer", "s5", -1);
  // A known session id from another full JID, and an unknown session id:
  // consumed, not answered, nothing changes.
  const size_t sent = Sent().size();
  // Had these 8 bytes been written, they would stand in front of the 5000 real ones, and the
  // comparison of one.bin further down would fail.
  EXPECT_TRUE(Feed({"set", "transfer", "", Base64("intruder")}, "s4", "bob@localhost/other"));
  EXPECT_TRUE(Feed({"set", "cancel", "", ""}, "s4", "mallory@localhost/desk"));
  EXPECT_TRUE(Feed({"set", "transfer", "", Base64("unknown")}, "s9"));
  // The bare JID, without a resource, is not the transfer's peer either.
  EXPECT_TRUE(Feed({"set", "end", "", ""}, "s4", "bob@localhost"));
  EXPECT_EQ(Sent().size(), sent);
  ASSERT_TRUE(Feed({"set", "transfer", "", Base64(one)}, "s4"));
  ExpectAnswer("transfer", "s4", -1);
  ASSERT_TRUE(Feed({"set", "end", "", ""}, "s4"));
  ASSERT_TRUE(Feed({"set", "end", "", ""}, "s5"));
  EXPECT_EQ(ReadAll(save_ + "/one.bin"), one);
  EXPECT_EQ(ReadAll(save_ + "/two.bin"), two);
  EXPECT_EQ(NotesOf(ON_FILE_COMPLETE).size(), 2u);
  EXPECT_TRUE(NotesOf(ON_FILE_CANCEL).empty());
  // Stanzas of other kinds are left to the other tasks.
  std::unique_ptr<XmlElement> other(XmlElement::ForStr(
      "<iq xmlns='jabber:client' type='set' from='bob@localhost/desk' id='x'><fileshare xmlns='urn:other' "
      "subtype='start' session_id='s4'/></iq>"));
  // Element name, subtype and session id all match a real step; the namespace alone makes the task
  // return false and leave the stanza to others.
  EXPECT_FALSE(task_->HandleStanza(other.get()));
}

TEST_F(InBandTaskTest, TakenNamesAreMadeUnique) {
  // A leftover of the same name in the private folder, and a file of the
  // same name in the save folder, both kept as they are.
  ASSERT_TRUE(fs::create_directory(private_));
  // The mode a new folder gets depends on the umask, and a private folder that others may enter is
  // refused, so it is set explicitly.
  fs::permissions(private_, fs::perms::owner_all, fs::perm_options::replace);
  WriteAll(private_ + "/notes.txt", "leftover");
  WriteAll(save_ + "/notes.txt", "mine");
  FileShareClient* client = AddClient("s6", "notes.txt", 0, 5);
  ASSERT_TRUE(Feed({"set", "start", " name='notes.txt' mode='file'", ""}, "s6"));
  ExpectAnswer("start", "s6", -1);
  // Inside the private folder the number goes behind the whole name, unlike in the save folder,
  // where it goes before the extension. The receive path is read here because the client is still
  // open.
  EXPECT_STREQ(client->m_szRecvPath, (private_ + "/notes.txt-1").c_str());
  EXPECT_STREQ(client->m_szCurFileName, (private_ + "/notes.txt-1").c_str());
  ASSERT_TRUE(Feed({"set", "transfer", "", Base64("hello")}, "s6"));
  ASSERT_TRUE(Feed({"set", "end", "", ""}, "s6"));
  ExpectAnswer("end", "s6", -1);
  EXPECT_EQ(ReadAll(private_ + "/notes.txt"), "leftover");
  EXPECT_EQ(ReadAll(save_ + "/notes.txt"), "mine");
  EXPECT_EQ(ReadAll(save_ + "/notes-1.txt"), "hello") << "numbered on the base name, the extension kept";
  // The number from the private folder must not travel along: the final name is worked out from
  // the offered name again.
  EXPECT_FALSE(fs::exists(save_ + "/notes.txt-1"));
  const auto complete = NotesOf(ON_FILE_COMPLETE);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(complete[0].data.data() + 8), (save_ + "/notes-1.txt").c_str());
  // An image takes the place of one of its name.
  WriteAll(save_ + "/pic.png", "old");
  // Kind 1 selects the replacing behaviour; with kind 0 the same name would have become pic-1.png.
  AddClient("s7", "pic.png", 1, 3);
  SendItem("s7", "pic.png", "file", "new");
  EXPECT_EQ(ReadAll(save_ + "/pic.png"), "new");
  EXPECT_FALSE(fs::exists(save_ + "/pic.png-1"));
}

// The final name of a file whose name is taken: "%s-%u" on the base name,
// counting from 1 to the first free one, the extension (from the last dot)
// kept; a leading dot starts no extension. What was there stays.
TEST_F(InBandTaskTest, TakenFinalNamesAreNumberedBeforeTheExtension) {
  struct Row {
    const char* session;
    const char* name;
    std::vector<std::string> taken;
    const char* final_name;
  } const rows[] = {
      {"s20", "report.pdf", {"report.pdf"}, "report-1.pdf"},
      {"s21", "report.pdf", {"report-1.pdf"}, "report-2.pdf"},
      {"s22", "backup.tar.gz", {"backup.tar.gz"}, "backup.tar-1.gz"},
      {"s23", ".profile", {".profile"}, ".profile-1"},
      {"s24", "archive", {"archive"}, "archive-1"},
  };
  // The rows share one save folder and their order matters. The first leaves report.pdf behind, so
  // in the second both report.pdf and report-1.pdf are taken and the count goes on to 2.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& taken : row.taken) WriteAll(save_ + "/" + taken, "mine " + taken);
    AddClient(row.session, row.name, 0, 3);
    SendItem(row.session, row.name, "file", "new");
    EXPECT_EQ(ReadAll(save_ + "/" + row.final_name), "new");
    for (const std::string& taken : row.taken) EXPECT_EQ(ReadAll(save_ + "/" + taken), "mine " + taken);
  }
}

TEST_F(InBandTaskTest, CancelByThePeer) {
  FileShareClient* client = AddClient("s8", "big.bin", 0, 40000);
  ASSERT_TRUE(Feed({"set", "start", " name='big.bin' mode='file'", ""}, "s8"));
  ASSERT_TRUE(Feed({"set", "transfer", "", Base64(Pattern(100, 6))}, "s8"));
  // Drops the answers to the first two steps, so that the count of sent stanzas below covers the
  // cancel alone.
  ClearEvents();
  ASSERT_TRUE(Feed({"set", "cancel", "", ""}, "s8"));
  ExpectAnswer("cancel", "s8", -1);
  const auto cancels = NotesOf(ON_FILE_CANCEL);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].data.size(), 12u);
  EXPECT_EQ(HandleOf(cancels[0]), reinterpret_cast<uintptr_t>(client));
  // Value 0 marks a cancel that the peer asked for; a refused step gives 1, a step timeout or an
  // undeliverable step 2.
  EXPECT_EQ(ValueOf(cancels[0]), 0u);
  EXPECT_EQ(Sent().size(), 1u);  // no cancel goes back
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  EXPECT_TRUE(PrivateFolderEmpty());
  EXPECT_TRUE(fs::is_empty(save_));
}

// Each case is a fresh transfer in which every step but the last is accepted. The last must be
// answered with its code, give exactly one notice, leave no file anywhere, and detach the client
// from the pump.
TEST_F(InBandTaskTest, HostileStepsEndTheTransfer) {
  const std::string src = temp_.path() + "/src/big";
  fs::create_directories(src);
  WriteAll(src + "/f.bin", Pattern(100, 7));
  const std::string big_folder = Pack(src);
  // Seen from the private folder, big/../../escaped.txt resolves to the test's temporary folder,
  // where the loop looks for it. The 1024 zero bytes are the two empty records that close a tar
  // archive.
  const std::string dotdot = TarEntry("big/../../escaped.txt", "evil!") + std::string(1024, '\0');
  const std::string file_start = " name='f.bin' mode='file'";
  const std::string folder_start = " name='big' mode='folder'";
  struct Case {
    const char* what;
    uint32_t kind;
    uint64_t size;
    std::vector<StepSpec> steps;  // all answered "result" but the last
    int error;                    // the last one's error code
  };
  // Sizes are picked so that one rule alone can refuse. The 16385-byte block stays under the
  // announced 20000 and so breaks only the block limit; 7 + 4 = 11 bytes pass the announced 10.
  // The 600 bytes of x fill a whole 512-byte header that can be judged. The escaping entry has 5
  // bytes of an announced 100, and its refusal comes with "end".
  const Case cases[] = {
      {"empty name", 0, 10, {{"set", "start", " name='' mode='file'", ""}}, 0},
      {"dot", 0, 10, {{"set", "start", " name='.' mode='file'", ""}}, 0},
      {"dot dot", 0, 10, {{"set", "start", " name='..' mode='file'", ""}}, 0},
      {"slash", 0, 10, {{"set", "start", " name='/' mode='file'", ""}}, 0},
      {"ends in dot dot", 0, 10, {{"set", "start", " name='x/..' mode='file'", ""}}, 0},
      {"control character", 0, 10, {{"set", "start", " name='a&#9;b' mode='file'", ""}}, 0},
      {"delete character", 0, 10, {{"set", "start", " name='a&#127;b' mode='file'", ""}}, 0},
      {"mode not the offer's", 0, 10, {{"set", "start", folder_start, ""}}, 0},
      {"transfer before start", 0, 10, {{"set", "transfer", "", Base64("abc")}}, 9},
      {"end before start", 0, 10, {{"set", "end", "", ""}}, 9},
      {"start twice", 0, 10, {{"set", "start", file_start, ""}, {"set", "start", file_start, ""}}, 9},
      {"no Base64", 0, 10, {{"set", "start", file_start, ""}, {"set", "transfer", "", "!!!!"}}, 9},
      {"Base64 not padded", 0, 10, {{"set", "start", file_start, ""}, {"set", "transfer", "", "YWJ"}}, 9},
      {"block too big", 0, 20000,
       {{"set", "start", file_start, ""}, {"set", "transfer", "", Base64(Pattern(16385, 8))}}, 9},
      {"beyond the announced size", 0, 10,
       {{"set", "start", file_start, ""},
        {"set", "transfer", "", Base64("0123456")},
        {"set", "transfer", "", Base64("7890")}},
       9},
      {"subtype fail", 0, 10, {{"set", "start", file_start, ""}, {"set", "fail", "", ""}}, 9},
      {"unknown subtype", 0, 10, {{"set", "bogus", "", ""}}, 9},
      {"iq get", 0, 10, {{"get", "start", file_start, ""}}, 9},
      {"folder beyond the announced size", 2, 50,
       {{"set", "start", folder_start, ""}, {"set", "transfer", "", Base64(big_folder.substr(0, 4096))}}, 9},
      {"folder that is no archive", 2, 50,
       {{"set", "start", folder_start, ""}, {"set", "transfer", "", Base64(std::string(600, 'x'))}}, 9},
      {"archive entry leaving the folder", 2, 100,
       {{"set", "start", folder_start, ""}, {"set", "transfer", "", Base64(dotdot)}, {"set", "end", "", ""}}, 9},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents();
    // A session id of its own for each case, h1, h2 and so on, keeps a late step from matching the
    // next transfer.
    const std::string session = "h" + std::to_string(++n);
    FileShareClient* client = AddClient(session, c.kind == 2 ? "big" : "f.bin", c.kind, c.size);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      ASSERT_TRUE(Feed(c.steps[i], session));
      // Stops the whole test if a step isn't consumed; the answer is the error code at the last
      // index and "result" before it.
      ExpectAnswer(c.steps[i].subtype, session, i + 1 == c.steps.size() ? c.error : -1);
    }
    const auto ends = Events();
    int ended = 0;
    for (const Event& e : ends) {
      if (e.kind != "notify" || (e.id != ON_FILE_CANCEL && e.id != ON_FILE_FAILURE)) continue;
      ++ended;
      // Code 0, a "start" refused for its name or mode, is reported as a cancel; code 9, any other
      // broken step, as a failure. Both carry the value 1.
      EXPECT_EQ(e.id, c.error == 9 ? static_cast<uint32_t>(ON_FILE_FAILURE) : static_cast<uint32_t>(ON_FILE_CANCEL));
      EXPECT_EQ(HandleOf(e), reinterpret_cast<uintptr_t>(client));
      EXPECT_EQ(ValueOf(e), 1u);
    }
    // Counts cancels and failures together, so a transfer that reported one of each would fail
    // here.
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(pump_->HasFileShareClient(client));
    EXPECT_TRUE(PrivateFolderEmpty());
    EXPECT_TRUE(fs::is_empty(save_));
    EXPECT_FALSE(fs::exists(temp_.path() + "/escaped.txt"));
    // A later step of the ended transfer: consumed, unanswered.
    const size_t sent = Sent().size();
    // The session id is no longer known, so the step is treated like a stranger's: taken, but
    // without an answer that would tell the peer anything.
    EXPECT_TRUE(Feed({"set", "transfer", "", Base64("late")}, session));
    EXPECT_EQ(Sent().size(), sent);
  }
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
}

// The peer falls back to the in-band steps as soon as its own session ended,
// so its steps may be read before the worker takes the posted end of ours
// (a session that gave up before any byte went through): the steps meet the
// in-band transfer all the same, refused ones end it with one notice.
TEST_F(InBandTaskTest, StepsBeforeTheGivenUpSessionIsDroppedMeetTheInBandTransfer) {
  // The worker does not run here: the session's posted end stays pending.
  auto giveUp = [&](FileShareClient* client) {
    // Attaches a session to the client and then reports its remote cancel, which leaves the end
    // posted to a worker that never takes it.
    auto* session = new cricket::FileShareSession(nullptr, "pcp", client->m_dwClientId, temp_.path().c_str());
    client->m_pSession = session;
    client->m_pWorker = app_.get();
    client->m_pPump = pump_;
    session->m_dwCancelFlag = 1;
    client->OnSessionState(cricket::FS_REMOTE_CANCEL);
    // Checks the precondition of this test: the session must still be attached when the in-band
    // steps arrive.
    ASSERT_NE(client->m_pSession, nullptr);
  };
  const std::string bytes = Pattern(20000, 3);
  FileShareClient* whole = AddClient("g1", "kept.bin", 0, bytes.size());
  // An ASSERT inside the lambda returns only from the lambda; this wrapper makes such a failure
  // stop the test.
  ASSERT_NO_FATAL_FAILURE(giveUp(whole));
  SendItem("g1", "kept.bin", "file", bytes);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print 20000 binary bytes.
  EXPECT_TRUE(ReadAll(save_ + "/kept.bin") == bytes);
  const auto complete = NotesOf(ON_FILE_COMPLETE);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(HandleOf(complete[0]), reinterpret_cast<uintptr_t>(whole));
  EXPECT_FALSE(pump_->HasFileShareClient(whole));

  ClearEvents();
  FileShareClient* junk = AddClient("g2", "junk.bin", 0, 10);
  ASSERT_NO_FATAL_FAILURE(giveUp(junk));
  ASSERT_TRUE(Feed({"set", "start", " name='junk.bin' mode='file'", ""}, "g2"));
  ExpectAnswer("start", "g2", -1);
  ASSERT_TRUE(Feed({"set", "transfer", "", "%%%%not*base64%%%%"}, "g2"));
  ExpectAnswer("transfer", "g2", 9);
  const auto failed = NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(HandleOf(failed[0]), reinterpret_cast<uintptr_t>(junk));
  // With a dead session and a failed in-band transfer on the same client, only the latter may be
  // reported.
  EXPECT_TRUE(NotesOf(ON_FILE_CANCEL).empty());
  EXPECT_FALSE(pump_->HasFileShareClient(junk));
  EXPECT_EQ(g_cJingleData.m_dwActiveTransfers, 0u);
  EXPECT_TRUE(PrivateFolderEmpty());
  EXPECT_FALSE(fs::exists(save_ + "/junk.bin"));
}

// The part behind the last slash decides: "x/" leaves an empty name and is refused like "x/..",
// while "../../c.txt" becomes c.txt. The name with a NUL is built with an explicit length, since
// the literal alone would end at the NUL.
TEST_F(InBandTaskTest, PeerNamesKeepTheirLastComponent) {
  const struct {
    std::string text;
    const char* name;  // null: refused
  } cases[] = {
      {"a.txt", "a.txt"},      {"dir/b.txt", "b.txt"}, {"../../c.txt", "c.txt"}, {"/etc/passwd", "passwd"},
      {"", nullptr},           {".", nullptr},         {"..", nullptr},          {"/", nullptr},
      {"x/", nullptr},         {"x/..", nullptr},      {std::string("a\0b", 3), nullptr},
      {"line\nfeed", nullptr}, {"esc\x1b", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker value: a refused name must leave the output string untouched.
    std::string name = "unchanged";
    EXPECT_EQ(PeerFileName(c.text, &name), c.name != nullptr);
    EXPECT_EQ(name, c.name != nullptr ? c.name : "unchanged");
  }
  // Accepted through a start: the item is made in the private folder under
  // its last component only.
  FileShareClient* client = AddClient("p1", "b.txt", 0, 1);
  ASSERT_TRUE(Feed({"set", "start", " name='../dir/b.txt' mode='file'", ""}, "p1"));
  ExpectAnswer("start", "p1", -1);
  EXPECT_STREQ(client->m_szRecvPath, (private_ + "/b.txt").c_str());
  // No block has been sent yet, so "start" alone creates the file, and with mode 0600 from the
  // beginning.
  EXPECT_TRUE(fs::is_regular_file(private_ + "/b.txt"));
  EXPECT_EQ(fs::status(private_ + "/b.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InBandTaskTest, PrivateFolderThatIsNotOursIsNotUsed) {
  // A link in its place (to a folder anyone could have made) is refused.
  const std::string elsewhere = temp_.path() + "/elsewhere";
  ASSERT_TRUE(fs::create_directory(elsewhere));
  fs::create_directory_symlink(elsewhere, private_);
  FileShareClient* client = AddClient("t1", "f.bin", 0, 1);
  ASSERT_TRUE(Feed({"set", "start", " name='f.bin' mode='file'", ""}, "t1"));
  // Refused as a bad "start", code 0, because no place for the item could be set up.
  ExpectAnswer("start", "t1", 0);
  // Nothing may have been written through the link into the folder behind it.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  // A folder others may enter is refused too.
  fs::remove(private_);
  // fs::remove took away the link itself, not its target, so the name is free for a real folder.
  ASSERT_TRUE(fs::create_directory(private_));
  // Mode 0701: the single execute bit for others is enough to have the folder refused.
  fs::permissions(private_, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
  std::string folder;
  EXPECT_FALSE(FileTransferTempFolder(&folder));
  fs::permissions(private_, fs::perms::owner_all, fs::perm_options::replace);
  // The same folder passes once that bit is gone, which shows that the mode was the only reason
  // for the refusal.
  EXPECT_TRUE(FileTransferTempFolder(&folder));
  EXPECT_EQ(folder, private_);
}

TEST_F(InBandTaskTest, ReceiverWithoutStepsForAMinuteDropsTheTransfer) {
  // Declared before the client is added, so that the times of its steps are taken from the manual
  // clock.
  ZurManualClock clock;
  FileShareClient* client = AddClient("w1", "slow.bin", 0, 40000);
  ASSERT_TRUE(Feed({"set", "start", " name='slow.bin' mode='file'", ""}, "w1"));
  ASSERT_TRUE(Feed({"set", "transfer", "", Base64(Pattern(100, 9))}, "w1"));
  // Makes sure a partial file exists, as its absence at the end would otherwise prove nothing.
  ASSERT_TRUE(fs::exists(private_ + "/slow.bin"));
  ClearEvents();
  // The clock hasn't moved since the last step, so this is 10 ms short of the limit and the tick
  // must change nothing. The next advance lands exactly on the limit, which already counts as
  // expired.
  clock.Advance(FILESHARE_STEP_TIMEOUT_MS - 10);
  pump_->OnSecondTick();
  EXPECT_TRUE(pump_->HasFileShareClient(client));
  EXPECT_TRUE(Events().empty());
  clock.Advance(10);
  pump_->OnSecondTick();
  const auto failures = NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(HandleOf(failures[0]), reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(ValueOf(failures[0]), 2u);
  EXPECT_FALSE(pump_->HasFileShareClient(client));
  EXPECT_FALSE(fs::exists(private_ + "/slow.bin"));
  // The sender learns of it.
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(A(sent[0].get(), "to"), kPeer);
  EXPECT_EQ(A(Share(sent[0].get()), "subtype"), "cancel");
  EXPECT_EQ(A(Share(sent[0].get()), "session_id"), "w1");
}

// The answers of the peer go through the task to the pump's sending half;
// only the answer to the step outstanding, from the transfer's full JID,
// moves it on.
TEST_F(InBandTaskTest, AnswersDriveTheSendingHalf) {
  ZurManualClock clock;
  WriteAll(temp_.path() + "/out.bin", Pattern(FILESHARE_BLOCK_SIZE + 10, 10));
  // One full block and 10 more bytes, so there is a second block left to be outstanding when the
  // first is answered.
  auto* client = AddClient("o1", "out.bin", 0, FILESHARE_BLOCK_SIZE + 10);
  client->m_bSender = 1;
  // Sends "start" right away; from here on, each step waits for the answer to the one before it.
  pump_->BeginFileShare(client);
  auto answer = [&](const std::string& type, const std::string& subtype, const std::string& from,
                    const std::string& extra = "") {
    auto sent = Sent();
    // Uses the id of the newest stanza, which is the outstanding step, so a call can get the JID
    // or the subtype wrong while the id is right.
    const std::string id = A(sent.back().get(), "id");
    const std::string text = "<iq xmlns='jabber:client' type='" + type + "' from='" + from + "' id='" + id +
                             "'><fileshare xmlns='" + NS_QUORVAN_FILESHARE + "' subtype='" + subtype +
                             "' session_id='o1'" + extra + "/></iq>";
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    // Consumed in each case, even when the answer moves nothing; whether it had an effect shows in
    // the count of sent stanzas.
    EXPECT_TRUE(task_->HandleStanza(stanza.get()));
  };
  // The parsed stanzas live until the end of this expression; returning the attribute as a string
  // keeps the result valid after that.
  auto last_subtype = [&] { return A(Share(Sent().back().get()), "subtype"); };
  ASSERT_EQ(last_subtype(), "start");
  answer("result", "start", "bob@localhost/other");  // another device: nothing
  answer("result", "transfer", kPeer);               // not the step outstanding
  ASSERT_EQ(Sent().size(), 1u);
  answer("result", "start", kPeer);
  ASSERT_EQ(Sent().size(), 2u);
  ASSERT_EQ(last_subtype(), "transfer");
  // The same answer again (the id of the block now outstanding, but its
  // subtype is not "transfer"), then a late answer to the start: nothing.
  answer("result", "start", kPeer);
  EXPECT_EQ(Sent().size(), 2u);
  answer("result", "transfer", kPeer);
  ASSERT_EQ(Sent().size(), 3u);
  // Remembered for the checks below, which need the id of the block that is really outstanding.
  const std::string second_block_id = A(Sent().back().get(), "id");
  {
    // A second answer to the first block: its id is no longer outstanding.
    const std::string text = std::string("<iq xmlns='jabber:client' type='result' from='") + kPeer + "' id='" +
                             A(Sent()[1].get(), "id") + "'><fileshare xmlns='" + NS_QUORVAN_FILESHARE +
                             "' subtype='transfer' session_id='o1'/></iq>";
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    EXPECT_TRUE(task_->HandleStanza(stanza.get()));
    EXPECT_EQ(Sent().size(), 3u);
  }
  EXPECT_EQ(A(Sent().back().get(), "id"), second_block_id);
  // The server's error for another stanza, or from another JID: not ours.
  for (const std::string& text :
       {std::string("<iq xmlns='jabber:client' type='error' from='") + kPeer +
            "' id='other1'><error type='cancel'><service-unavailable "
            "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
        "<iq xmlns='jabber:client' type='error' from='bob@localhost/other' id='" + second_block_id +
            "'><error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"}) {
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    // The first text has the right JID with a foreign id, the second the right id with a foreign
    // JID. Either mismatch leaves the stanza unconsumed, so another task may still handle it.
    EXPECT_FALSE(task_->HandleStanza(stanza.get()));
  }
  EXPECT_TRUE(pump_->HasFileShareClient(client));
  // The peer's error answer "9": ON_FILE_FAILURE with reason 1.
  answer("error", "transfer", kPeer, " error='9'");
  const auto failures = NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(ValueOf(failures[0]), 1u);
  EXPECT_FALSE(pump_->HasFileShareClient(client));

  // A step never answered: after a minute the sender gives up.
  WriteAll(temp_.path() + "/quiet.bin", "quiet");
  auto* quiet = AddClient("o2", "quiet.bin", 0, 5);
  pump_->BeginFileShare(quiet);
  // Forgets the "start" just sent, so the only stanza found after the timeout is the cancel.
  ClearEvents();
  // One millisecond short of the limit keeps the transfer alive; the next millisecond ends it,
  // just as on the receiving side.
  clock.Advance(FILESHARE_STEP_TIMEOUT_MS - 1);
  pump_->OnSecondTick();
  EXPECT_TRUE(pump_->HasFileShareClient(quiet));
  clock.Advance(1);
  pump_->OnSecondTick();
  const auto timeouts = NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_EQ(HandleOf(timeouts[0]), reinterpret_cast<uintptr_t>(quiet));
  EXPECT_EQ(ValueOf(timeouts[0]), 2u);
  EXPECT_FALSE(pump_->HasFileShareClient(quiet));
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(last_subtype(), "cancel");

  // A step the server could not deliver: its error, as the server sends it
  // (the step's id, no fileshare element), ends the transfer at once.
  WriteAll(temp_.path() + "/lost.bin", "lost");
  auto* lost = AddClient("o3", "lost.bin", 0, 4);
  pump_->BeginFileShare(lost);
  ClearEvents();
  // The id is read from the client because ClearEvents has dropped the "start" that carried it.
  // With no fileshare element and so no session id, this id and the sender's JID are what tie the
  // error to the transfer.
  const std::string bounce = std::string("<iq xmlns='jabber:client' type='error' from='") + kPeer +
                             "' to='alice@localhost/pc' id='" + lost->m_szInBandStepId +
                             "'><error type='cancel'><service-unavailable "
                             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>";
  std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(bounce));
  EXPECT_TRUE(task_->HandleStanza(stanza.get()));
  const auto lost_notes = NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(lost_notes.size(), 1u);
  EXPECT_EQ(HandleOf(lost_notes[0]), reinterpret_cast<uintptr_t>(lost));
  EXPECT_EQ(ValueOf(lost_notes[0]), 2u);
  EXPECT_FALSE(pump_->HasFileShareClient(lost));
  // Unlike after a timeout, no cancel is sent to a peer the server just reported as unavailable.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(InBandTaskTest, StartTasksMakesTheTaskWhenFileSharingIsOn) {
  // A copy to put back at the end, since g_cJingleData outlives this test.
  const TLoginSettings saved = g_cJingleData.Login();
  TLoginSettings login = saved;
  login.bFileShare = 0;
  g_cJingleData.SetLoginInfo(login);
  pump_->StartTasks();
  // The task made by hand in SetUp is not the one the pump reports, so null is still the expected
  // result here.
  EXPECT_EQ(pump_->fileshare_task(), nullptr);
  login.bFileShare = 1;
  g_cJingleData.SetLoginInfo(login);
  pump_->StartTasks();
  // EXPECT and not ASSERT, so that the saved settings are restored even when the check fails.
  EXPECT_NE(pump_->fileshare_task(), nullptr);
  g_cJingleData.SetLoginInfo(saved);
}

}  // namespace inband_task_test
