// End to end: offline files through prosody with mod_test_receipts (the
// platform server's receipts for in-band steps, its refusal with code 500
// for the accounts the test names, and no receipt for others). Our client
// sends a file to peers that are not signed in and receives it when it
// signs in as the peer; a slixmpp stranger sends what a hostile peer could.

#include "road_harness.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "talk/libjingle/jingleData.h"
#include "zurtest/temp_dir.h"

namespace road {
namespace offline_road_test {

namespace fs = std::filesystem;

std::string OfflineRoadBase64(const std::string& bytes) {
  if (bytes.empty()) return "";
  std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
  uint32_t size = static_cast<uint32_t>(text.size());
  if (LibJingleEx::EncodeBase64(text.data(), &size, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size())) != 0)
    return "";
  return std::string(text.data(), size);
}

std::string OfflineRoadBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::string OfflineRoadRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    LibJingleEx::SetTempPath(tmp_.c_str());
  }
  void TearDown() override {
    client_.Teardown();
    LibJingleEx::SetTempPath("");
  }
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
  uint64_t Send(const std::string& peer, const std::string& path, uint64_t size) {
    void* handle = nullptr;
    EXPECT_EQ(LibJingleEx::SendOfflineFile(peer.c_str(), path.c_str(), size, &handle), JINGLE_OK);
    return reinterpret_cast<uintptr_t>(handle);
  }
  static bool IsOf(const Notice& n, uint32_t id, uint64_t handle) {
    return n.id == id && OfflineRoadAt<uint64_t>(n, 0) == handle;
  }
  std::string PrivateTemp() const { return tmp_ + "/xmpp-ibb-" + std::to_string(::geteuid()); }

  static xmpptest::Prosody* server_;
  Client client_;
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
  ASSERT_TRUE(Recorder::Get().Next([&](const Notice& n) { return IsOf(n, ON_P2P_OFFLINE_FILE_CLOSE, h2); }));

  // In order: the whole first file, then the second.
  std::vector<std::pair<uint32_t, uint64_t>> order;
  std::vector<uint32_t> percents;
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id != ON_FILE_OFFER && n.id != ON_FILE_PROGRESS && n.id != ON_P2P_OFFLINE_FILE_CLOSE) continue;
    const uint64_t handle = OfflineRoadAt<uint64_t>(n, 0);
    if (handle != h1 && handle != h2) continue;
    order.emplace_back(n.id, handle);
    if (n.id == ON_FILE_PROGRESS && handle == h1) percents.push_back(OfflineRoadAt<uint32_t>(n, 8));
    if (n.id == ON_FILE_OFFER) {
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
  EXPECT_EQ(percents, (std::vector<uint32_t>{38, 76, 100}));
  ASSERT_EQ(client_.Logout(), JINGLE_OK);
  ASSERT_TRUE(client_.WaitIdle());

  // bob signs in: the server hands him the stored steps.
  ASSERT_TRUE(client_.Init());
  ASSERT_TRUE(client_.SignIn(Receiving("ofb", "ofbpw")));
  auto complete = Recorder::Get().NextId(ON_FILE_COMPLETE);
  ASSERT_TRUE(complete);
  const uint64_t handle = OfflineRoadAt<uint64_t>(*complete, 0);
  const std::string final_path = OfflineRoadText(*complete, 8);
  EXPECT_EQ(final_path, save_ + "/big.bin");
  EXPECT_EQ(complete->data.size(), 8 + final_path.size() + 1);
  EXPECT_TRUE(OfflineRoadRead(final_path) == big) << "received bytes differ";
  std::vector<uint32_t> got_percents;
  size_t offers = 0;
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id == ON_FILE_OFFER) {
      ++offers;
      ASSERT_EQ(n.data.size(), 508u);
      EXPECT_EQ(OfflineRoadAt<uint64_t>(n, 0), handle);
      TJidRecord sender = {};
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
  EXPECT_EQ(offers, 1u);
  EXPECT_EQ(got_percents, (std::vector<uint32_t>{38, 76, 100}));
  EXPECT_TRUE(OfflineRoadListing(PrivateTemp()).empty());
}

}  // namespace offline_road_test
}  // namespace road
