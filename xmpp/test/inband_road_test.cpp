// End to end: the in-band file transfer between our client and xmpp_peer
// (our client in another process) through prosody: each side holds the
// transfer as after a dropped peer-to-peer session, the sender's blocks go
// as "fileshare" iqs through the server, each answered before the next, and
// the item lands in the receiver's save folder.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "road_harness.h"
#include "talk/xmpp/xmppApp.h"
#include "xmpptest/inband_transfer.h"
#include "zurtest/temp_dir.h"

namespace road {
namespace inband_road_test {

namespace fs = std::filesystem;

// Moves a file or folder between a client in this process and one in a peer process through a real
// XMPP server, then compares what lies on disk. The tests add the transfer directly under a
// session id, with AddInBandTransfer on this side and an "inband" command on the peer's. Where
// both sides take part, the receiver is added first, because the sender starts sending without a
// further call. This side's outcome comes from Recorder and the peer's from its JSON events, and
// the handle in each ties it to its transfer.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are on disk before another process is told to read the
// file.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // i * 13 alone repeats every 256 bytes, so pieces could change places unseen; i / 509 shifts the
  // pattern slowly. With seed 1, offset 0 gives 1, while offset 512 gives 6656 + 1 + 1 = 6658,
  // which masks to 2.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + seed + i / 509) & 0xff);
  return bytes;
}

std::vector<std::pair<std::string, std::string>> Tree(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // A folder is listed with a trailing slash and no content, so an empty one counts too and
    // can't be mistaken for an empty file.
    out.emplace_back(e.is_directory() ? rel + "/" : rel, e.is_directory() ? "" : ReadAll(e.path().string()));
  }
  // The directory iterator promises no order, so two equal trees compare equal only after sorting.
  std::sort(out.begin(), out.end());
  return out;
}

// Describes a transfer of one item; the tests pass kind 0 for a file and 2 for a folder, whose
// size is the sum of its files.
TFileShareManifest Manifest(uint32_t kind, const std::string& name, uint64_t size) {
  TFileShareManifest m = {};
  m.entry.dwKind = kind;
  Copy(m.entry.szName, sizeof m.entry.szName, name);
  m.entry.dwSize = size;
  m.dwCount = 1;
  return m;
}

class InBandRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("alice", "secret");
    server_->AddUser("carol", "carolpw");
    for (const char* d : {"alice_save", "alice_tmp", "carol_save", "carol_tmp", "src"}) {
      ASSERT_TRUE(fs::create_directory(dir_.path() + "/" + d));
    }
    ASSERT_TRUE(client_.Init());
    TLoginSettings settings = Client::Settings("alice", "secret", server_->Port(), "desk");
    settings.bFileShare = 1;
    ASSERT_TRUE(client_.SignIn(settings));
    // Takes no client handle, so the setting holds for the whole process and not only for this
    // client.
    LibJingleEx::SetTempPath((dir_.path() + "/alice_tmp").c_str());
    ASSERT_EQ(LibJingleEx::SetFileSavePath(client_.handle(), (dir_.path() + "/alice_save").c_str()), JINGLE_OK);

    ASSERT_TRUE(carol_.StartXmppPeer());
    ASSERT_EQ(carol_.Call(Cmd("init"))["result"].asUInt(), 0u);
    Json::Value login = Cmd("login");
    login["user"] = "carol";
    login["password"] = "carolpw";
    login["port"] = server_->Port();
    login["resource"] = "lap";
    login["file_share"] = 1;
    login["pic_path"] = dir_.path() + "/carol_tmp";
    ASSERT_EQ(carol_.Call(login)["result"].asUInt(), 0u);
    // Signing in goes on after the login call has returned; the peer's further commands wait for
    // the state event.
    auto open = carol_.WaitEvent("ON_XMPP_STATE");
    ASSERT_TRUE(open);
    ASSERT_EQ((*open)["state"].asUInt(), 3u);
    Json::Value serve = Cmd("set_state");
    serve["state"] = 3;
    carol_.Call(serve);
    carol_.Call(Cmd("ready"));
    Json::Value save = Cmd("save_path");
    save["path"] = dir_.path() + "/carol_save";
    ASSERT_EQ(carol_.Call(save)["result"].asUInt(), 0u);
    Json::Value temp = Cmd("temp_path");
    temp["path"] = dir_.path() + "/carol_tmp";
    carol_.Call(temp);
  }
  void TearDown() override {
    carol_.Call(Cmd("quit"));
    // Waits until the peer has gone, so that it no longer works in the temporary folder when that
    // is removed.
    carol_.WaitEvent("EXIT");
    LibJingleEx::SetTempPath("");
  }

  xmpptest::Prosody* server_ = nullptr;
  zurtest::TempDir dir_{"inband_road"};
  Client client_;
  JsonPeer carol_;
};

TEST_F(InBandRoadTest, FileFromXmppPeerArrivesInThreeBlocks) {
  const std::string bytes = Pattern(40000, 1);
  const std::string path = dir_.path() + "/src/report.bin";
  WriteAll(path, bytes);
  // Added before the peer is told to send, so the first block finds a transfer under "road1". The
  // last argument, false, makes this side the receiver, and the save folder from SetUp decides
  // where the file goes.
  void* ours = xmpptest::AddInBandTransfer("carol@localhost/lap", "road1", Manifest(0, "report.bin", bytes.size()),
                                           nullptr, false);
  ASSERT_NE(ours, nullptr);
  Json::Value send = Cmd("inband");
  send["peer"] = "alice@localhost/desk";
  send["session_id"] = "road1";
  send["kind"] = 0;
  send["path"] = path;
  send["sender"] = true;
  const Json::Value sent = carol_.Call(send);
  ASSERT_EQ(sent["result"].asUInt(), 0u);
  ASSERT_NE(sent["handle"].asUInt64(), 0u);

  auto complete = Recorder::Get().NextId(ON_FILE_COMPLETE);
  ASSERT_TRUE(complete);
  uint64_t handle = 0;
  // The event data holds the handle in its first 8 bytes and the path as a C string from byte 8
  // on. Copying avoids any demand on the buffer's alignment.
  std::memcpy(&handle, complete->data.data(), sizeof handle);
  EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(ours));
  const std::string target = dir_.path() + "/alice_save/report.bin";
  EXPECT_STREQ(reinterpret_cast<const char*>(complete->data.data() + 8), target.c_str());
  EXPECT_EQ(ReadAll(target), bytes);
  // The sender's completion, with its own handle and no path.
  auto done = carol_.WaitEvent("ON_FILE_COMPLETE");
  ASSERT_TRUE(done);
  // The handle belongs to the other process, so it is compared with the one from its own reply and
  // not with ours.
  EXPECT_EQ((*done)["handle"].asUInt64(), sent["handle"].asUInt64());
  EXPECT_EQ((*done)["path"].asString(), "");
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_CANCEL) + Recorder::Get().Count(ON_FILE_FAILURE), 0u);
}

TEST_F(InBandRoadTest, FolderToXmppPeerArrivesByteIdentical) {
  const std::string src = dir_.path() + "/src/album";
  fs::create_directories(src + "/one/two");
  // An empty folder carries no data, so it arrives only if the folders themselves are sent.
  fs::create_directories(src + "/empty");
  WriteAll(src + "/a.bin", Pattern(30000, 2));
  WriteAll(src + "/one/b.txt", "second");
  WriteAll(src + "/one/two/c.bin", Pattern(17000, 3));
  Json::Value receive = Cmd("inband");
  receive["peer"] = "alice@localhost/desk";
  receive["session_id"] = "road2";
  receive["kind"] = 2;
  receive["path"] = "album";
  // 47006, the bytes of the three files; folders add nothing.
  receive["size"] = 30000 + 6 + 17000;
  ASSERT_EQ(carol_.Call(receive)["result"].asUInt(), 0u);
  // This side sends, so it comes second. It is given the parent folder, and the manifest's name
  // "album" picks the item in it.
  void* ours = xmpptest::AddInBandTransfer("carol@localhost/lap", "road2", Manifest(2, "album", 30000 + 6 + 17000),
                                           (dir_.path() + "/src").c_str(), true);
  ASSERT_NE(ours, nullptr);

  auto done = carol_.WaitEvent("ON_FILE_COMPLETE");
  ASSERT_TRUE(done);
  EXPECT_EQ((*done)["path"].asString(), dir_.path() + "/carol_save/album");
  EXPECT_EQ(Tree(dir_.path() + "/carol_save/album"), Tree(src));
  auto complete = Recorder::Get().NextId(ON_FILE_COMPLETE);
  ASSERT_TRUE(complete);
  uint64_t handle = 0;
  std::memcpy(&handle, complete->data.data(), sizeof handle);
  EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(ours));
  // Nothing of the transfer is left in the receiver's private folder.
  const std::string private_folder = dir_.path() + "/carol_tmp/mtstack-fileshare-" + std::to_string(geteuid());
  // The private folder itself may stay; only its contents have to be gone. Its name ends in the
  // user id, and the check relies on the peer running as the same user.
  EXPECT_TRUE(fs::is_directory(private_folder));
  EXPECT_TRUE(fs::is_empty(private_folder));
}

// The server cannot deliver a step to a resource that is gone: its error
// (which holds no fileshare element) ends the transfer at once.
TEST_F(InBandRoadTest, StepToAGoneResourceFailsAtOnce) {
  WriteAll(dir_.path() + "/src/lost.bin", "lost");
  // The account exists and is signed in, but as "lap"; nobody has the resource "gone", so the very
  // first step can't be delivered.
  void* ours = xmpptest::AddInBandTransfer("carol@localhost/gone", "road3", Manifest(0, "lost.bin", 4),
                                           (dir_.path() + "/src").c_str(), true);
  ASSERT_NE(ours, nullptr);
  auto failure = Recorder::Get().NextId(ON_FILE_FAILURE);
  ASSERT_TRUE(failure);
  // 12 bytes: the 8-byte handle followed by the 4-byte reason.
  ASSERT_EQ(failure->data.size(), 12u);
  uint64_t handle = 0;
  uint32_t reason = 0;
  std::memcpy(&handle, failure->data.data(), sizeof handle);
  std::memcpy(&reason, failure->data.data() + 8, sizeof reason);
  EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(ours));
  EXPECT_EQ(reason, 2u);
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_COMPLETE), 0u);
}

}  // namespace inband_road_test
}  // namespace road
