// End to end: offline files through prosody with mod_test_receipts (the
// platform server's receipts for in-band steps, its refusal with code 500
// for the accounts the test names, and no receipt for others). Our client
// sends a file to peers that are not signed in and receives it when it
// signs in as the peer; a slixmpp stranger sends what a hostile peer could.

#include "road_harness.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "talk/libjingle/jingleData.h"
#include "zurtest/temp_dir.h"

namespace road {
namespace offline_road_test {

namespace fs = std::filesystem;

// Runs complete offline-file transfers between the client library, a local server and scripted
// peers. A test signs the client in, starts a send or lets a peer inject raw stanzas, waits on
// Recorder for the resulting notices and then checks the files on disk. The server is shared by
// the whole suite, while client and folders are set up for each test. File notices are told apart
// by the handle in their first eight bytes and read by offset. Tests of time limits take over the
// clock after signing in and advance it in one-second steps.
std::string OfflineRoadBase64(const std::string& bytes) {
  if (bytes.empty()) return "";
  // Four characters for each three bytes begun, plus one for a terminator: 4 bytes need 8 + 1, a
  // full block of 196608 needs 262144 + 1.
  std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
  // Capacity on the way in, length of the text on the way out.
  uint32_t size = static_cast<uint32_t>(text.size());
  if (LibJingleEx::EncodeBase64(text.data(), &size, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size())) != 0)
    return "";
  return std::string(text.data(), size);
}

std::string OfflineRoadBytes(size_t size, uint32_t seed) {
  // A fixed seed gives the same bytes in each run, so a mismatch can be repeated.
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::string OfflineRoadRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives zero when the payload is too short instead of reading past it. Where zero is also the
// expected value, the caller checks the payload size first.
template <class T>
T OfflineRoadAt(const Notice& n, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= n.data.size()) std::memcpy(&value, n.data.data() + offset, sizeof(T));
  return value;
}

std::string OfflineRoadText(const Notice& n, size_t offset, size_t width = 4096) {
  if (offset >= n.data.size()) return "<none>";
  const char* p = reinterpret_cast<const char*>(n.data.data() + offset);
  return std::string(p, strnlen(p, std::min(width, n.data.size() - offset)));
}

// The files of a folder (none when it is missing).
std::vector<std::string> OfflineRoadListing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code a missing folder yields an empty range instead of an exception. The order
  // of entries is unspecified, hence the sort before any comparison.
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class OfflineRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xmpptest::ProsodyOptions options;
    options.plugin_paths = {xmpptest::kPeersDir};
    options.extra_modules = {"test_receipts"};
    // The platform server takes a block of 196608 bytes (262144 Base64
    // characters) in one stanza.
    options.extra_config = {"c2s_stanza_size_limit = 1048576",
                            "test_receipts_bounce = { \"ofc@localhost\" }",
                            "test_receipts_silent = { \"ofs@localhost\" }"};
    options.users = {{"ofa", "ofapw"}, {"ofb", "ofbpw"}, {"ofc", "ofcpw"}, {"ofd", "ofdpw"},
                     {"ofs", "ofspw"}, {"ofe", "ofepw"}};
    server_ = new xmpptest::Prosody(options);
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    ASSERT_TRUE(client_.Init());
    // Puts the temporary files of transfers below the test's own folder, where leftovers can be
    // counted.
    LibJingleEx::SetTempPath(tmp_.c_str());
  }
  void TearDown() override {
    client_.Teardown();
    LibJingleEx::SetTempPath("");
  }
  // Settings for an account that receives: the save folder is where finished files are expected.
  TLoginSettings Receiving(const std::string& user, const std::string& password) {
    TLoginSettings s = Client::Settings(user, password, server_->Port(), "desk");
    Copy(s.szGroupChatPicPath, sizeof s.szGroupChatPicPath, pics_);
    Copy(s.szDefaultSavePath, sizeof s.szDefaultSavePath, save_);
    return s;
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Returns the handle by which later notices are matched to this send. A refused call is recorded
  // as a failure, but the test goes on.
  uint64_t Send(const std::string& peer, const std::string& path, uint64_t size) {
    void* handle = nullptr;
    EXPECT_EQ(LibJingleEx::SendOfflineFile(peer.c_str(), path.c_str(), size, &handle), JINGLE_OK);
    return reinterpret_cast<uintptr_t>(handle);
  }
  static bool IsOf(const Notice& n, uint32_t id, uint64_t handle) {
    return n.id == id && OfflineRoadAt<uint64_t>(n, 0) == handle;
  }
  // Rebuilds the name of the folder that holds unfinished transfers: one for each effective user
  // id, below the temporary path.
  std::string PrivateTemp() const { return tmp_ + "/mtstack-fileshare-" + std::to_string(::geteuid()); }

  static xmpptest::Prosody* server_;
  Client client_;
  // Gives each raw stanza an id of its own.
  int serial_ = 0;
  zurtest::TempDir dir_{"offline_road"};
  const std::string tmp_ = dir_.path() + "/tmp";
  const std::string pics_ = dir_.path() + "/pics";
  const std::string save_ = dir_.path() + "/save";
};

xmpptest::Prosody* OfflineRoadTest::server_ = nullptr;

TEST_F(OfflineRoadTest, FilesForTwoSignedOutPeersGoInOrderAndOneArrivesByteIdenticalAtItsLogin) {
  fs::create_directories(tmp_);
  ASSERT_TRUE(client_.SignIn(Client::Settings("ofa", "ofapw", server_->Port(), "desk")));
  // 500 KiB: three blocks of 196608, 196608 and 118784 bytes.
  const std::string big = OfflineRoadBytes(512000, 3);
  const std::string big_path = WriteFile("big.bin", big);
  const std::string small_path = WriteFile("small.txt", "for dan");
  const uint64_t h1 = Send("ofb@localhost", big_path, big.size());
  const uint64_t h2 = Send("ofd@localhost", small_path, 7);
  // Files go out one after the other, so once the second has closed, the notices of the first are
  // complete too.
  ASSERT_TRUE(Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_P2P_OFFLINE_FILE_CLOSE, h2); }));

  // In order: the whole first file, then the second.
  std::vector<std::pair<uint32_t, uint64_t>> order;
  std::vector<uint32_t> percents;
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id != ON_FILE_OFFER && n.id != ON_FILE_PROGRESS && n.id != ON_P2P_OFFLINE_FILE_CLOSE) continue;
    const uint64_t handle = OfflineRoadAt<uint64_t>(n, 0);
    // Keeps only the two sends of this test, so the sequence below can be compared exactly.
    if (handle != h1 && handle != h2) continue;
    order.emplace_back(n.id, handle);
    if (n.id == ON_FILE_PROGRESS && handle == h1) percents.push_back(OfflineRoadAt<uint32_t>(n, 8));
    if (n.id == ON_FILE_OFFER) {
      // The direction flag is the last field, at 504 of 508 bytes: 1 on the sending side and 0 on
      // the receiving side further down.
      EXPECT_EQ(n.data.size(), 508u);
      EXPECT_EQ(OfflineRoadAt<uint32_t>(n, 504), 1u);  // this side sends
      EXPECT_EQ(OfflineRoadText(n, 8, 64), handle == h1 ? "ofb" : "ofd");
    }
    if (n.id == ON_P2P_OFFLINE_FILE_CLOSE) EXPECT_EQ(OfflineRoadText(n, 8), handle == h1 ? big_path : small_path);
  }
  const std::vector<std::pair<uint32_t, uint64_t>> want = {
      {ON_FILE_OFFER, h1},    {ON_FILE_PROGRESS, h1}, {ON_FILE_PROGRESS, h1}, {ON_FILE_PROGRESS, h1},
      {ON_P2P_OFFLINE_FILE_CLOSE, h1}, {ON_FILE_OFFER, h2}, {ON_FILE_PROGRESS, h2},
      {ON_P2P_OFFLINE_FILE_CLOSE, h2}};
  EXPECT_EQ(order, want);
  // Rounded down after each block: 196608 of 512000 is 38.4, 393216 is 76.8, then the whole file.
  EXPECT_EQ(percents, (std::vector<uint32_t>{38, 76, 100}));
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  // The same client object signs in as the receiver next, so the first session has to be finished
  // before Init runs again.
  ASSERT_TRUE(client_.WaitIdle());

  // bob signs in: the server hands him the stored steps.
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Receiving("ofb", "ofbpw")));
  auto complete = Recorder::Get().NextId(ON_FILE_COMPLETE);
  ASSERT_TRUE(complete);
  const uint64_t handle = OfflineRoadAt<uint64_t>(*complete, 0);
  const std::string final_path = OfflineRoadText(*complete, 8);
  EXPECT_EQ(final_path, save_ + "/big.bin");
  // Handle, path and terminator with nothing behind them.
  EXPECT_EQ(complete->data.size(), 8 + final_path.size() + 1);
  // A plain comparison keeps half a megabyte of binary data out of the failure text.
  EXPECT_TRUE(OfflineRoadRead(final_path) == big) << "received bytes differ";
  std::vector<uint32_t> got_percents;
  size_t offers = 0;
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id == ON_FILE_OFFER) {
      ++offers;
      ASSERT_EQ(n.data.size(), 508u);
      EXPECT_EQ(OfflineRoadAt<uint64_t>(n, 0), handle);
      TJidRecord sender = {};
      // The sender's address record fills the 192 bytes between the handle and the field at 200.
      std::memcpy(&sender, n.data.data() + 8, sizeof sender);
      EXPECT_EQ(JidText(sender), "ofa@localhost/desk");
      EXPECT_EQ(OfflineRoadAt<uint32_t>(n, 200), 1u);  // an image entry
      EXPECT_EQ(OfflineRoadText(n, 204, 260), "big.bin");
      EXPECT_EQ(OfflineRoadAt<uint64_t>(n, 464), 512000u);
      EXPECT_EQ(OfflineRoadAt<uint32_t>(n, 504), 0u);  // the peer sends
    }
    if (n.id == ON_FILE_PROGRESS && OfflineRoadAt<uint64_t>(n, 0) == handle) {
      got_percents.push_back(OfflineRoadAt<uint32_t>(n, 8));
      EXPECT_EQ(OfflineRoadText(n, 28), "big.bin");
    }
  }
  // For this count to hold, the two offers of the sending half must have left the record.
  EXPECT_EQ(offers, 1u);
  EXPECT_EQ(got_percents, (std::vector<uint32_t>{38, 76, 100}));
  // The temporary file was moved to the save folder and not copied there.
  EXPECT_TRUE(OfflineRoadListing(PrivateTemp()).empty());
}

TEST_F(OfflineRoadTest, TheServersRefusalEndsTheSendAndABouncedChatMessageIsReported) {
  ASSERT_TRUE(client_.SignIn(Client::Settings("ofa", "ofapw", server_->Port(), "desk")));
  const std::string path = WriteFile("refused.txt", "never stored");
  const uint64_t handle = Send("ofc@localhost", path, 12);
  auto overflow = Recorder::Get().NextId(ON_OFFLINE_FILE_MSG_OVERFLOW);
  ASSERT_TRUE(overflow);
  EXPECT_EQ(overflow->data.size(), 8 + 192 + path.size() + 1);
  EXPECT_EQ(OfflineRoadAt<uint64_t>(*overflow, 0), handle);
  // The peer record begins after the handle, with the user in its first 64 bytes and the domain in
  // the next 64.
  EXPECT_EQ(OfflineRoadText(*overflow, 8, 64), "ofc");
  EXPECT_EQ(OfflineRoadText(*overflow, 8 + 64, 64), "localhost");
  EXPECT_EQ(OfflineRoadText(*overflow, 200), path);
  EXPECT_EQ(Recorder::Get().Count(ON_P2P_OFFLINE_FILE_CLOSE), 0u);

  // A refused chat message: its context comes back; one carrying pictures
  // is not reported.
  TJidRecord peer = JidOf("ofc@localhost");
  TChatMessage msg = {};
  Copy(msg.szContent, sizeof msg.szContent, "with a picture");
  // One picture is what sets this message apart. It goes out before the plain one, so by the time
  // the plain one's refusal is reported, its own would have been reported already if it were going
  // to be.
  msg.dwPicCount = 1;
  Copy(msg.pics[0].szPath, sizeof msg.pics[0].szPath, "p.png");
  msg.dwContext = 11;
  uint32_t server_time = 0;
  ASSERT_EQ(LibJingleEx::SendMsg(client_.handle(), &peer, &msg, &server_time, 1), JINGLE_OK);
  TChatMessage plain = {};
  Copy(plain.szContent, sizeof plain.szContent, "plain");
  plain.dwContext = 4242;
  ASSERT_EQ(LibJingleEx::SendMsg(client_.handle(), &peer, &plain, &server_time, 2), JINGLE_OK);
  auto bounced = Recorder::Get().NextId(ON_OFFLINE_MSG_OVERFLOW);
  ASSERT_TRUE(bounced);
  // The peer record comes first in this notice, without a handle before it, and the 8-byte context
  // follows at 192.
  ASSERT_EQ(bounced->data.size(), 200u);
  EXPECT_EQ(OfflineRoadText(*bounced, 0, 64), "ofc");
  EXPECT_EQ(OfflineRoadAt<uint64_t>(*bounced, 192), 4242u);
  EXPECT_EQ(Recorder::Get().Count(ON_OFFLINE_MSG_OVERFLOW), 1u);
}

TEST_F(OfflineRoadTest, AStepWithoutReceiptEndsAfter40SecondsAndOnlyThePeerOrServerMovesASend) {
  ASSERT_TRUE(client_.SignIn(Client::Settings("ofa", "ofapw", server_->Port(), "desk")));
  JsonPeer eve;
  ASSERT_TRUE(eve.StartSlixmpp());
  ASSERT_TRUE(eve.Call(SlixLogin("ofe@localhost/pc", "ofepw", server_->Port()))["ok"].asBool());
  JsonPeer silent;
  ASSERT_TRUE(silent.StartSlixmpp());
  ASSERT_TRUE(silent.Call(SlixLogin("ofs@localhost/tab", "ofspw", server_->Port()))["ok"].asBool());
  // The server gives no receipts for this account, and with the peer's own answers off too, the
  // send moves only when the test says so. The peer is signed in so that it receives the open,
  // whose id the test needs.
  Json::Value quiet = Cmd("receipts");
  quiet["answer"] = false;
  silent.Call(quiet);

  // Taken over only after the sign-ins, which therefore run on normal time.
  ZurManualClock clock;
  // More than one block of 196608 bytes, so the send still has steps ahead of it after its first
  // receipt.
  const std::string first = WriteFile("first.bin", OfflineRoadBytes(200000, 5));
  const uint64_t h1 = Send("ofs@localhost", first, 200000);
  auto opened = silent.Wait([](const Json::Value& v) {
    const std::string xml = v["xml"].asString();
    return v.get("event", "").asString() == "message" && xml.find("protocol/ibb") != std::string::npos &&
           xml.find("open") != std::string::npos;
  });
  ASSERT_TRUE(opened);
  const std::string id = (*opened)["id"].asString();
  ASSERT_FALSE(id.empty());
  // A stranger's receipt of that id does not move the send; the peer's
  // own (another resource) does.
  Json::Value forged = Cmd("receipt");
  forged["to"] = "ofa@localhost/desk";
  forged["id"] = id;
  eve.Call(forged);
  // The log line proves that the forged receipt has been handled. Without this wait, a progress
  // count of zero could just mean that it had not arrived yet.
  ASSERT_TRUE(Recorder::Get().WaitLog("[XmppMsgTask] receipt [" + id + "] of the offline file from [ofe@localhost/pc]"));
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_PROGRESS), 0u);
  Json::Value real = Cmd("receipt");
  real["to"] = "ofa@localhost/desk";
  real["id"] = id;
  silent.Call(real);
  auto progress = Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_PROGRESS, h1); });
  ASSERT_TRUE(progress);

  // Then nothing: 40 s of the platform clock end the send, and the next
  // queued file starts.
  const std::string second = WriteFile("second.txt", "next one");
  const uint64_t h2 = Send("ofb@localhost", second, 8);
  ASSERT_TRUE(Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_PROGRESS, h1); }));
  // The second file is queued but not offered, because the first still holds the line.
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_OFFER), 1u);
  // One second at a time, with the worker settling after each, so the check below sees the state
  // after exactly 39 seconds.
  for (int i = 0; i < 39; ++i) ASSERT_TRUE(AdvanceAndSettle(1000));
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_OFFER), 1u);
  // The second timer's next round sees the 40 s.
  ASSERT_TRUE(AdvanceAndSettle(1000));
  ASSERT_TRUE(AdvanceAndSettle(1000));
  auto next = Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_OFFER, h2); });
  ASSERT_TRUE(next);
  ASSERT_TRUE(Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_P2P_OFFLINE_FILE_CLOSE, h2); }));
  EXPECT_TRUE(Recorder::Get().WaitLog("[SendOfflineFileStep] timeout] \n"));
  // A send that ran out of time gets no close notice, so nothing reports it as delivered.
  for (const Notice& n : Recorder::Get().All()) EXPECT_FALSE(IsOf(n, ON_P2P_OFFLINE_FILE_CLOSE, h1));
}

// What a stranger sends as offline files, and what becomes of it.
TEST_F(OfflineRoadTest, AStrangersHostileFilesAreRefusedOrEndedAndNothingLeavesTheSaveFolder) {
  // The save folder is filled in advance with a file whose name the last row offers again.
  fs::create_directories(save_);
  { std::ofstream(save_ + "/keep.txt") << "mine"; }
  ASSERT_TRUE(client_.SignIn(Receiving("ofa", "ofapw")));
  JsonPeer eve;
  ASSERT_TRUE(eve.StartSlixmpp());
  ASSERT_TRUE(eve.Call(SlixLogin("ofe@localhost/pc", "ofepw", server_->Port()))["ok"].asBool());
  auto raw = [&](const std::string& inner) {
    Json::Value cmd = Cmd("raw");
    cmd["xml"] = "<message to='ofa@localhost/desk' type='chat' id='e" + std::to_string(++serial_) + "'>" + inner +
                 "</message>";
    eve.Call(cmd);
  };
  const std::string ns = " xmlns='http://jabber.org/protocol/ibb'";
  // As in the other tests, block-size states the size of the whole file.
  auto open = [&](const std::string& sid, const std::string& name, const std::string& size) {
    raw("<open" + ns + " sid='" + sid + "' block-size='" + size + "' name='" + name + "'/>");
  };
  // The sequence number is fixed at 0, which is enough because no transfer here sends more than
  // one block.
  auto data = [&](const std::string& sid, const std::string& text) {
    raw("<data" + ns + " sid='" + sid + "' seq='0'>" + text + "</data>");
  };
  auto close = [&](const std::string& sid) { raw("<close" + ns + " sid='" + sid + "'/>"); };

  struct Row {
    std::string sid, name, size;
    std::vector<std::string> blocks;  // Base64 texts
    bool close;
    // "none" no offer, "fail" ON_FILE_FAILURE, else the final file's name.
    std::string outcome;
    std::string content;
  };
  // The length is given explicitly: the text starts with a zero byte and would otherwise be empty.
  const std::string four = std::string("\x00\x01\x02\x03", 4);
  // The numbers sit just past a limit. 4194305 is 4 MiB plus one and gets no offer. The block of
  // 196609 bytes is one over the largest block, while its announced 300000 leaves room for it.
  // Three bytes against an announced 2 are too many, and four of 8 at the close are too few. The
  // last row collides with the existing file and is stored under a new name.
  const std::vector<Row> rows = {
      {"s1", "../../up/evil.txt", "4", {OfflineRoadBase64(four)}, true, "evil.txt", four},
      {"s2", "", "4", {OfflineRoadBase64(four)}, true, "none", ""},
      {"s3", ".", "4", {}, true, "none", ""},
      {"s4", "..", "4", {}, true, "none", ""},
      {"s5", "/", "4", {}, true, "none", ""},
      {"s6", "dir/", "4", {}, true, "none", ""},
      {"s8", "huge.bin", "4194305", {}, true, "none", ""},
      {"s9", "block.bin", "300000", {OfflineRoadBase64(std::string(196609, 'x'))}, true, "fail", ""},
      {"s10", "bad.bin", "4", {"@@@@"}, true, "fail", ""},
      {"s11", "over.bin", "2", {OfflineRoadBase64("abc")}, true, "fail", ""},
      {"s12", "short.bin", "8", {OfflineRoadBase64("abcd")}, true, "fail", ""},
      {"s13", "keep.txt", "5", {OfflineRoadBase64("other")}, true, "keep-1.txt", "other"},
  };
  for (const Row& row : rows) {
    open(row.sid, row.name, row.size);
    // If this open replaced the first, four bytes of 99 would be short and the row would fail at
    // its close.
    if (row.sid == "s1") open("s1", "second.txt", "99");  // a second open leaves the first intact
    for (const std::string& b : row.blocks) data(row.sid, b);
    if (row.close) close(row.sid);
  }
  // Stanzas of one peer are handled in order, so when this file completes, the fate of the rows
  // before it is settled. Only then can the absence of an offer be checked.
  open("end", "marker.txt", "2");
  data("end", OfflineRoadBase64("ok"));
  close("end");
  auto marker = Recorder::Get().Next([&](const Notice& n) {
    return n.id == ON_FILE_COMPLETE && OfflineRoadText(n, 8) == save_ + "/marker.txt";
  });
  ASSERT_TRUE(marker);

  // Two steps lead from a row to its result: the offered name gives the handle, and the handle
  // gives the outcome, since a failure notice carries no name.
  std::map<std::string, uint64_t> handles;  // offered names
  std::map<uint64_t, std::string> outcome;
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id == ON_FILE_OFFER) handles[OfflineRoadText(n, 204, 260)] = OfflineRoadAt<uint64_t>(n, 0);
    if (n.id == ON_FILE_FAILURE) {
      // A failure consists of the handle and one more 8-byte value, which is 1 here.
      EXPECT_EQ(n.data.size(), 16u);
      EXPECT_EQ(OfflineRoadAt<uint64_t>(n, 8), 1u);
      outcome[OfflineRoadAt<uint64_t>(n, 0)] = "fail";
    }
    if (n.id == ON_FILE_COMPLETE) outcome[OfflineRoadAt<uint64_t>(n, 0)] = fs::path(OfflineRoadText(n, 8)).filename();
  }
  EXPECT_EQ(handles.count("second.txt"), 0u);
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_OFFER), 7u);  // s1, s9-s13 and the marker
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sid);
    // An offer carries only the last component, so "../../up/evil.txt" has to be looked up as
    // "evil.txt".
    const std::string offered = fs::path(row.name).filename().string();
    if (row.outcome == "none") {
      // Looks for the name as it was sent; an offer under a changed name would show in the total
      // of seven.
      EXPECT_EQ(handles.count(row.name), 0u);
      continue;
    }
    ASSERT_EQ(handles.count(offered), 1u);
    EXPECT_EQ(outcome[handles[offered]], row.outcome);
    if (row.outcome != "fail") EXPECT_TRUE(OfflineRoadRead(save_ + "/" + row.outcome) == row.content);
  }
  EXPECT_EQ(OfflineRoadRead(save_ + "/keep.txt"), "mine");
  // The listing is sorted by bytes, and "-" comes before ".", so keep-1.txt stands ahead of
  // keep.txt.
  EXPECT_EQ(OfflineRoadListing(save_),
            (std::vector<std::string>{"evil.txt", "keep-1.txt", "keep.txt", "marker.txt"}));
  // Two levels up from the private temporary folder is the test's own folder, so this is where the
  // first row's name would lead if it were used as a path there.
  EXPECT_FALSE(fs::exists(dir_.path() + "/up"));
  // Every temporary file went: moved, or deleted with its failed transfer.
  EXPECT_TRUE(OfflineRoadListing(PrivateTemp()).empty());
  struct stat st {};
  // Looks at the entry itself without following a link. Only the owner may have access.
  ASSERT_EQ(::lstat(PrivateTemp().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OfflineRoadTest, AFileWhoseCloseNeverComesEndsAfter60SecondsWithoutABlock) {
  ASSERT_TRUE(client_.SignIn(Receiving("ofa", "ofapw")));
  JsonPeer eve;
  ASSERT_TRUE(eve.StartSlixmpp());
  ASSERT_TRUE(eve.Call(SlixLogin("ofe@localhost/pc", "ofepw", server_->Port()))["ok"].asBool());
  ZurManualClock clock;
  const std::string ns = " xmlns='http://jabber.org/protocol/ibb'";
  Json::Value open = Cmd("raw");
  open["xml"] = "<message to='ofa@localhost/desk' type='chat' id='st1'><open" + ns +
                " sid='stall' block-size='8' name='stall.bin'/></message>";
  eve.Call(open);
  auto offer = Recorder::Get().NextId(ON_FILE_OFFER);
  ASSERT_TRUE(offer);
  const uint64_t handle = OfflineRoadAt<uint64_t>(*offer, 0);
  // The open alone already creates the temporary file, so a stalled transfer holds disk space
  // until it ends.
  EXPECT_EQ(OfflineRoadListing(PrivateTemp()).size(), 1u);
  // Thirty idle seconds before the block. If the limit counted from the open, the 59 seconds
  // further down would pass it, at 89 in all.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(AdvanceAndSettle(1000));
  Json::Value data = Cmd("raw");
  data["xml"] = "<message to='ofa@localhost/desk' type='chat' id='st2'><data" + ns + " sid='stall' seq='0'>" +
                OfflineRoadBase64("abcd") + "</data></message>";
  eve.Call(data);
  // Waiting for the progress makes sure that the block is counted at second 30, before the clock
  // moves again.
  ASSERT_TRUE(Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_PROGRESS, handle); }));
  // 60 s after the last block, not after the open.
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(AdvanceAndSettle(1000));
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_FAILURE), 0u);
  // The first step reaches 60 seconds, the second makes room for the worker's next round, which is
  // the one that sees it.
  ASSERT_TRUE(AdvanceAndSettle(1000));
  ASSERT_TRUE(AdvanceAndSettle(1000));
  auto failure = Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_FAILURE, handle); });
  ASSERT_TRUE(failure);
  // The partial file is deleted with the transfer.
  EXPECT_TRUE(OfflineRoadListing(PrivateTemp()).empty());
}

// The clock moves on while the worker's second round runs its checks (here:
// right as the round ends the first transfer). The next round still comes a
// second after that round's checks, so the second transfer, a second behind
// the first, ends on the clock as it then stands and not a round later.
TEST_F(OfflineRoadTest, TimeThatPassesWhileTheSecondRoundRunsDoesNotPutOffTheNextStallCheck) {
  ASSERT_TRUE(client_.SignIn(Receiving("ofa", "ofapw")));
  JsonPeer eve;
  ASSERT_TRUE(eve.StartSlixmpp());
  ASSERT_TRUE(eve.Call(SlixLogin("ofe@localhost/pc", "ofepw", server_->Port()))["ok"].asBool());
  ZurManualClock clock;
  const std::string ns = " xmlns='http://jabber.org/protocol/ibb'";
  uint64_t handles[2] = {};
  // Two transfers from one peer, kept apart by their sids; both are open before either gets its
  // block.
  const char* sids[2] = {"lag1", "lag2"};
  for (int i = 0; i < 2; ++i) {
    Json::Value open = Cmd("raw");
    open["xml"] = std::string("<message to='ofa@localhost/desk' type='chat' id='lo") + sids[i] + "'><open" + ns +
                  " sid='" + sids[i] + "' block-size='8' name='" + sids[i] + ".bin'/></message>";
    eve.Call(open);
    auto offer = Recorder::Get().NextId(ON_FILE_OFFER);
    ASSERT_TRUE(offer);
    handles[i] = OfflineRoadAt<uint64_t>(*offer, 0);
  }
  // The blocks: the second one a second after the first.
  for (int i = 0; i < 2; ++i) {
    // This second sets the two limits apart: the first transfer is due 60 seconds after its block,
    // the second one second later.
    if (i == 1) ASSERT_TRUE(AdvanceAndSettle(1000));
    Json::Value data = Cmd("raw");
    data["xml"] = std::string("<message to='ofa@localhost/desk' type='chat' id='ld") + sids[i] + "'><data" + ns +
                  " sid='" + sids[i] + "' seq='0'>" + OfflineRoadBase64("abcd") + "</data></message>";
    eve.Call(data);
    ASSERT_TRUE(Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_PROGRESS, handles[i]); }));
  }
  // The clock has stood still since the second block was handled, so this is that block's time.
  const uint64_t second_block_ms = ZurClockNowMs();
  // The round that ends the first transfer sees the clock move two seconds on
  // while it runs (from the worker's thread, within that round).
  struct KeepAll {
    // The filter is removed on each way out, including the early return of a failed ASSERT.
    ~KeepAll() { Recorder::Get().SetFilter(nullptr); }
  } keep_all;
  const uint64_t first = handles[0];
  // Shared by pointer because the recorder keeps its own copy of the filter. The exchange lets the
  // clock jump once only, even if the filter runs again.
  auto moved = std::make_shared<std::atomic<bool>>(false);
  Recorder::Get().SetFilter([first, moved](uint32_t id, const uint8_t* data, uint32_t len) {
    uint64_t of = 0;
    // A notice too short for a handle leaves this at 0 and matches no transfer.
    if (data != nullptr && len >= sizeof of) std::memcpy(&of, data, sizeof of);
    if (id == ON_FILE_FAILURE && of == first && !moved->exchange(true)) ZurClockAdvance(2000);
    return true;
  });
  // 59 seconds after the second block is 60 after the first, so the first transfer ends here. The
  // filter's jump then puts the clock at 59 + 2 = 61.
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(AdvanceAndSettle(1000));
  auto failure = Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_FAILURE, handles[0]); });
  ASSERT_TRUE(failure);
  // 61 s after the second block now, and no advance comes any more.
  EXPECT_EQ(ZurClockNowMs(), second_block_ms + 61000);
  // The test moves the clock no further, so this notice comes only if the next round is already
  // due at the present time.
  auto second = Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_FILE_FAILURE, handles[1]); });
  ASSERT_TRUE(second);
  // The second transfer must not be ended before its own 60 seconds, merely because the first one
  // was.
  EXPECT_GE(second->at_ms, second_block_ms + 60000);
  EXPECT_TRUE(OfflineRoadListing(PrivateTemp()).empty());
}

TEST_F(OfflineRoadTest, AFileFromXmppPeerToASignedInClientIsRoutedStepByStepAndArrivesWhole) {
  ASSERT_TRUE(client_.SignIn(Receiving("ofa", "ofapw")));
  JsonPeer dan;
  ASSERT_TRUE(dan.StartXmppPeer());
  ASSERT_EQ(dan.Call(Cmd("init"))["result"].asUInt(), 0u);
  Json::Value login = Cmd("login");
  login["user"] = "ofd";
  login["password"] = "ofdpw";
  login["port"] = server_->Port();
  login["resource"] = "lap";
  ASSERT_EQ(dan.Call(login)["result"].asUInt(), 0u);
  // The peer's login call returns before the sign-in is through, so the test waits for the state
  // event before it goes on.
  ASSERT_TRUE(dan.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3;
  }));
  Json::Value serve = Cmd("set_state");
  serve["state"] = STATE_SERVICE;
  dan.Call(serve);
  dan.Call(Cmd("ready"));

  const std::string bytes = OfflineRoadBytes(300000, 9);
  // The space in the name has to survive both the sending and the saving.
  const std::string path = WriteFile("from dan.dat", bytes);
  Json::Value send = Cmd("offline_file");
  send["to"] = "ofa@localhost";
  send["path"] = path;
  send["size"] = static_cast<Json::UInt64>(bytes.size());
  const Json::Value sent = dan.Call(send);
  ASSERT_EQ(sent["result"].asUInt(), 0u);
  auto closed = dan.WaitEvent("ON_P2P_OFFLINE_FILE_CLOSE");
  ASSERT_TRUE(closed);
  // The sender's close notice carries the handle its send call returned, so it speaks of this very
  // file.
  EXPECT_EQ((*closed)["handle"].asUInt64(), sent["handle"].asUInt64());
  auto complete = Recorder::Get().NextId(ON_FILE_COMPLETE);
  ASSERT_TRUE(complete);
  EXPECT_EQ(OfflineRoadText(*complete, 8), save_ + "/from dan.dat");
  EXPECT_TRUE(OfflineRoadRead(save_ + "/from dan.dat") == bytes) << "received bytes differ";
  // 300000 bytes make two blocks, 196608 and 103392, and each is reported once.
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_PROGRESS), 2u);
  EXPECT_EQ(Recorder::Get().Count(ON_FILE_FAILURE), 0u);
}

}  // namespace offline_road_test
}  // namespace road
