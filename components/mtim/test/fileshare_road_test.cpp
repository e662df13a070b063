// File transfers end to end: the real "im" with the XMPP client in this
// process (alice) and xmpp_peer (our client in another process: bob, and
// more devices of his) over prosody, peer-to-peer on loopback only. What the
// user of the service sees on the bus is checked against what arrives on the
// other side, byte for byte (SHA-256 of files and folder trees).

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "im_common.h"
#include "im_env.h"
#include "im_fileshare_handler.h"
#include "im_login_handler.h"
#include "im_mgr.h"
#include "mtbustest/body_values.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/inband_transfer.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "xmpptest/slix_roster.h"
#include "zur/clock.h"

namespace fileshare_road_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using mtpbtest::U64;
using xmpptest::Cmd;

constexpr uint32_t kRoadFile = 1;
constexpr uint32_t kRoadFolder = 0;
constexpr uint32_t kRoadPicture = 2;

std::string RoadReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RoadWriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Bytes that differ from block to block (a shifted copy would show).
std::string RoadPattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u ^ seed;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x & 0xff);
  }
  return bytes;
}

std::string RoadSha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// Relative path → SHA-256 of every file ("/" after a folder's name, empty
// digest) under root.
std::map<std::string, std::string> RoadTree(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      out[rel + "@"] = "";
    } else if (e.is_directory()) {
      out[rel + "/"] = "";
    } else {
      out[rel] = RoadSha256(RoadReadAll(e.path().string()));
    }
  }
  return out;
}

const char* const kRoadNotices[] = {
    ev::Ev_MT_ImFileShareOffer_Ntf,  ev::Ev_MT_ImFileShareStart_Ntf,   ev::Ev_MT_ImFileShareComplete_Ntf,
    ev::Ev_MT_ImFileShareCancel_Ntf, ev::Ev_MT_ImFileShareFailure_Ntf, ev::Ev_MT_ImFileShareProgress_Ntf,
};

// A bus notice as the test keeps it: name, the handle it came under, its
// third body, the platform time it came at.
struct RoadNotice {
  std::string name;
  uint64_t handle = 0;
  uint32_t code = 0;       // cancel: local flag; failure: reason
  std::string path;        // complete
  uint32_t percent = 0;    // progress
  uint64_t at = 0;
  bool sender = false;     // offer
  std::string fileName;    // offer
};

// ---------------------------------------------------------------- fixture

class FileShareRoadTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    for (const char* user : {"alice", "bob", "carol"}) AddUser(user, std::string(user) + "pw");
    for (const char* d : {"src", "alice_save", "alice_tmp", "alice_pic", "bob_save", "bob_tmp", "bob_pic",
                          "bob2_save", "bob2_tmp", "bob2_pic", "carol_save", "carol_tmp", "carol_pic"}) {
      fs::create_directories(Dir(d));
    }
    LibJingleEx::SetP2PLocalAddresses("127.0.0.1");
    LibJingleEx::SetTempPath(Dir("alice_tmp").c_str());
    for (const char* name : kRoadNotices) Svc().Subscribe({name});
    Svc().Subscribe({ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf, ev::Ev_MT_ImP2POfflineFileOpen_Ntf,
                     ev::Ev_MT_ImChatroomPictureClose_Ntf});
    Run();
  }
  void TearDown() override {
    for (auto* p : peers_) {
      p->Call(Cmd("quit"));
      (void)p->WaitEvent("EXIT");
    }
    peers_.clear();
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
    }
    imtest::ImServiceTest::TearDown();
    LibJingleEx::SetP2PLocalAddresses("");
    LibJingleEx::SetTempPath("");
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  std::string Dir(const std::string& name) const { return (base_ / name).string(); }
  // The server of the test: the program's prosody unless a suite has its own.
  virtual uint16_t Port() { return ServerPort(); }
  CMtImMsgFileShareHandler& Handler() { return *g_pcImFileShareHandler; }

  // a and b in each other's roster with a subscription both ways (their
  // second connections do it; the server keeps it for later logins).
  void Befriend(const std::string& a, const std::string& b) {
    xmpptest::JsonPeer pa;
    xmpptest::JsonPeer pb;
    ASSERT_TRUE(pa.StartSlixmpp());
    ASSERT_TRUE(pb.StartSlixmpp());
    for (auto [peer, user] : {std::pair{&pa, a}, std::pair{&pb, b}}) {
      Json::Value login = xmpptest::SlixLogin(user + "@localhost/setup", user + "pw", Port());
      login["presence"] = false;
      ASSERT_TRUE(peer->Call(login)["ok"].asBool());
    }
    ASSERT_NO_FATAL_FAILURE(xmpptest::SlixBefriend(pa, a + "@localhost", pb, b + "@localhost"));
    pa.Call(Cmd("quit"));
    pb.Call(Cmd("quit"));
  }

  // alice logs in to the service with file sharing on, her folders set.
  void AliceLogin() {
    mt::TImUserLogin login = LoginRecord("alice", "alicepw", "lk");
    login.set_port(Port());
    login.set_fileshareenable(true);
    login.set_defaultsavedir(Dir("alice_save"));
    login.set_picsavedir(Dir("alice_pic"));
    handle_ = Login(login);
    ASSERT_NE(handle_, 0u);
    const mt::TU32 h = U32(handle_);
    // Ready: the client sends its presence (and so hears its contacts').
    Send(Request(ev::Ev_MT_ImSetReady_Req, {&h}));
    ASSERT_TRUE(Svc().Await(ev::Ev_MT_ImSetReady_Rsp, 20s).With(U32(0)).Found());
    const mt::TString folder = Str(Dir("alice_save"));
    Send(Request(ev::Ev_MT_ImSetFileSavePath_Req, {&h, &folder}));
    ASSERT_TRUE(Svc().Await(ev::Ev_MT_ImSetFileSavePath_Rsp, 20s).With(U32(0)).Found());
  }

  // A device of `user` as xmpp_peer: file sharing on, loopback candidates
  // (or `addresses`), its own save and temporary folders.
  void StartDevice(xmpptest::JsonPeer& peer, const std::string& user, const std::string& resource,
                   const std::string& dirs, const std::string& addresses = "127.0.0.1") {
    ASSERT_TRUE(StartXmppPeer(peer));
    peers_.push_back(&peer);
    ASSERT_EQ(peer.Call(Cmd("init"))["result"].asUInt(), 0u);
    Json::Value p2p = Cmd("p2p_addresses");
    p2p["addresses"] = addresses;
    peer.Call(p2p);
    Json::Value temp = Cmd("temp_path");
    temp["path"] = Dir(dirs + "_tmp");
    peer.Call(temp);
    Json::Value login = Cmd("login");
    login["user"] = user;
    login["password"] = user + "pw";
    login["port"] = Port();
    login["resource"] = resource;
    login["file_share"] = 1;
    login["pic_path"] = Dir(dirs + "_pic");
    ASSERT_EQ(peer.Call(login)["result"].asUInt(), 0u);
    auto open = peer.Wait([](const Json::Value& v) {
      return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3;
    });
    ASSERT_TRUE(open);
    Json::Value serve = Cmd("set_state");
    serve["state"] = STATE_SERVICE;
    peer.Call(serve);
    peer.Call(Cmd("ready"));
    Json::Value save = Cmd("save_path");
    save["path"] = Dir(dirs + "_save");
    ASSERT_EQ(peer.Call(save)["result"].asUInt(), 0u);
  }

  // Resources of `user` in alice's friend table with the file-share word.
  std::vector<std::string> SharingDevices(const std::string& user) {
    TJidRecord jid{};
    LibJingleEx::Str2Jid((user + "@localhost").c_str(), &jid);
    std::vector<TFriendResource> table(128);
    uint32_t count = 128;
    std::vector<std::string> out;
    if (LibJingleEx::GetFriendAllInfo(CMtImMsgLoginHandler::ClientOf(handle_), &jid, table.data(), &count) == nullptr)
      return out;
    for (uint32_t i = 0; i < count; ++i) {
      if (table[i].bFileShare != 0) out.emplace_back(table[i].szResource);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  void AwaitDevices(const std::string& user, std::vector<std::string> want) {
    std::sort(want.begin(), want.end());
    // The client sends its presence 1 s of platform time after the stream opened.
    ASSERT_TRUE(AdvanceUntil([&] { return SharingDevices(user) == want; }, 20000)) << user;
  }

  // Advances the platform clock in 100 ms steps until done() holds (each
  // step also waits up to 50 ms of real time for it), at most limitMs.
  bool AdvanceUntil(const std::function<bool()>& done, uint64_t limitMs) {
    const uint64_t start = NowMs();
    while (!RunUntil(done, 50ms)) {
      if (NowMs() - start > limitMs) return false;
      Advance(100);
    }
    return true;
  }

  // Ev_MT_ImSendFile_Req from alice; the answer's code and handle.
  std::pair<uint32_t, uint64_t> SendFile(const std::string& to, uint32_t type, const std::string& path,
                                         uint32_t size) {
    mt::TImFileShareReq req;
    req.set_destno(to);
    req.set_filetype(type);
    req.set_filepath(path);
    req.set_filesize(size);
    req.set_contextid(1);
    const mt::TU32 h = U32(handle_);
    Send(Request(ev::Ev_MT_ImSendFile_Req, {&h, &req}));
    auto rsp = Svc().Await(ev::Ev_MT_ImSendFile_Rsp, 20s).WithPath(RequestPath());
    if (!rsp.Found()) return {0xFFFFFFFFu, 0};
    const uint32_t code = mtbustest::BodyU32(rsp.Msg(), 0);
    return {code, code == 0 ? mtbustest::BodyU64(rsp.Msg(), 2) : 0};
  }
  uint32_t Accept(uint64_t session, bool accept, const std::string& path = "") {
    const mt::TU32 h = U32(handle_);
    const mt::TU64 s = U64(session);
    const mt::TBOOL32 yes = Bool(accept);
    const mt::TBOOL32 usePath = Bool(!path.empty());
    const mt::TString p = Str(path);
    Send(Request(ev::Ev_MT_ImAcceptFile_Req, {&h, &s, &yes, &usePath, &p}));
    auto rsp = Svc().Await(ev::Ev_MT_ImAcceptFile_Rsp, 20s).WithPath(RequestPath());
    return rsp.Found() ? mtbustest::BodyU32(rsp.Msg(), 0) : 0xFFFFFFFFu;
  }
  uint32_t Cancel(uint64_t handle) {
    const mt::TU32 h = U32(handle_);
    const mt::TU64 s = U64(handle);
    Send(Request(ev::Ev_MT_ImCancelFile_Req, {&h, &s}));
    auto rsp = Svc().Await(ev::Ev_MT_ImCancelFile_Rsp, 20s).WithPath(RequestPath());
    return rsp.Found() ? mtbustest::BodyU32(rsp.Msg(), 0) : 0xFFFFFFFFu;
  }

  // Takes every file-share notice that has come, in order.
  void Collect() {
    for (;;) {
      const std::vector<std::string> names = Svc().PendingNames();
      auto it = std::find_if(names.begin(), names.end(), [](const std::string& n) {
        return std::find(std::begin(kRoadNotices), std::end(kRoadNotices), n) != std::end(kRoadNotices);
      });
      if (it == names.end()) return;
      auto got = Svc().Prepone(*it);
      RoadNotice n;
      n.name = *it;
      n.handle = mtbustest::BodyU64(got.Msg(), 1);
      n.at = NowMs();
      if (n.name == ev::Ev_MT_ImFileShareComplete_Ntf) {
        const auto* p = got.Msg().GetBody<mt::TString>(2);
        if (p != nullptr) n.path = p->value();
      } else if (n.name == ev::Ev_MT_ImFileShareCancel_Ntf) {
        const auto* b = got.Msg().GetBody<mt::TBOOL32>(2);
        n.code = b != nullptr && b->value() ? 1 : 0;
      } else if (n.name == ev::Ev_MT_ImFileShareFailure_Ntf) {
        n.code = mtbustest::BodyU32(got.Msg(), 2);
      } else if (n.name == ev::Ev_MT_ImFileShareProgress_Ntf) {
        const auto* p = got.Msg().GetBody<mt::TImFileShareProgress>(2);
        if (p != nullptr) n.percent = p->percent();
      } else if (n.name == ev::Ev_MT_ImFileShareOffer_Ntf) {
        const auto* o = got.Msg().GetBody<mt::TImFileShareOfferInfo>(2);
        if (o != nullptr) {
          n.sender = o->sender();
          n.fileName = o->filename();
        }
      }
      notices_.push_back(n);
    }
  }
  // The platform clock goes with real time here: 100 ms of it after each
  // wait of up to realStepMs_ of real time (the transfer itself runs in real
  // time; a paced send moves one block per step of the clock).
  // The first notice `name` under `handle` (taken out of the kept ones), at
  // most `limitMs` of the platform clock.
  std::optional<RoadNotice> AwaitNotice(const std::string& name, uint64_t handle, uint64_t limitMs = 60000) {
    return AwaitNoticeIf([&](const RoadNotice& n) { return n.name == name && n.handle == handle; }, limitMs);
  }
  std::optional<RoadNotice> AwaitNoticeIf(const std::function<bool(const RoadNotice&)>& match,
                                          uint64_t limitMs = 60000) {
    const uint64_t start = NowMs();
    auto find = [&] {
      Collect();
      return std::find_if(notices_.begin(), notices_.end(), match);
    };
    for (;;) {
      (void)RunUntil([&] { return find() != notices_.end(); }, std::chrono::milliseconds(realStepMs_));
      auto it = find();
      if (it != notices_.end()) {
        RoadNotice n = *it;
        notices_.erase(it);
        return n;
      }
      if (NowMs() - start > limitMs) return std::nullopt;
      // The client's threads take each step before the next wait: what the
      // step makes them raise is posted by then and so collected at the
      // platform time it was raised at.
      const size_t waiting = ZurClockWaiterCount();
      Advance(100);
      (void)ZurClockWaitForWaiters(waiting, 2000);
    }
  }
  // The next event of an xmpp_peer that `match` takes, the platform clock
  // going on meanwhile.
  std::optional<Json::Value> AwaitPeer(xmpptest::JsonPeer& peer, const std::function<bool(const Json::Value&)>& match,
                                       uint64_t limitMs = 60000) {
    const uint64_t start = NowMs();
    for (;;) {
      if (auto v = peer.Wait(match, std::chrono::milliseconds(realStepMs_))) return v;
      if (NowMs() - start > limitMs) return std::nullopt;
      // The client's threads take each step before the next wait: what the
      // step makes them raise is posted by then and so collected at the
      // platform time it was raised at.
      const size_t waiting = ZurClockWaiterCount();
      Advance(100);
      (void)ZurClockWaitForWaiters(waiting, 2000);
    }
  }
  std::optional<Json::Value> AwaitPeerEvent(xmpptest::JsonPeer& peer, const std::string& event,
                                            uint64_t limitMs = 60000) {
    return AwaitPeer(peer, [&](const Json::Value& v) { return v.get("event", "").asString() == event; }, limitMs);
  }
  std::vector<RoadNotice> Kept(const std::string& name, uint64_t handle) {
    Collect();
    std::vector<RoadNotice> out;
    for (const RoadNotice& n : notices_)
      if (n.name == name && n.handle == handle) out.push_back(n);
    return out;
  }

  uint32_t handle_ = 0;
  // Real time waited for each 100 ms step of the platform clock.
  int realStepMs_ = 100;
  fs::path base_ = fs::temp_directory_path() / ("fs_road_" + std::to_string(::getpid()));
  std::vector<xmpptest::JsonPeer*> peers_;
  std::vector<RoadNotice> notices_;
  xmpptest::JsonPeer bob_;
  xmpptest::JsonPeer bob2_;
  xmpptest::JsonPeer carol_;
};

// ---------------------------------------------------------------- one device

class FileShareRoadOneTest : public FileShareRoadTest {
 protected:
  void SetUp() override {
    FileShareRoadTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Befriend("alice", "bob"));
    ASSERT_NO_FATAL_FAILURE(StartDevice(bob_, "bob", "lk", "bob"));
    ASSERT_NO_FATAL_FAILURE(AliceLogin());
    ASSERT_NO_FATAL_FAILURE(AwaitDevices("bob", {"lk"}));
  }
  // bob's next offer, accepted into his save folder; its handle.
  uint64_t BobAccepts(xmpptest::JsonPeer& peer, const std::string& name) {
    auto offered = AwaitPeerEvent(peer, "ON_FILE_OFFER");
    if (!offered) {
      ADD_FAILURE() << "no offer of " << name;
      return 0;
    }
    EXPECT_EQ((*offered)["name"].asString(), name);
    EXPECT_EQ((*offered)["sender"].asUInt(), 0u);
    Json::Value accept = Cmd("accept_file");
    accept["handle"] = (*offered)["handle"];
    EXPECT_EQ(peer.Call(accept)["result"].asUInt(), 0u);
    return (*offered)["handle"].asUInt64();
  }
  // The path bob's client reports the item complete at.
  std::string BobReceived(xmpptest::JsonPeer& peer, uint64_t handle) {
    auto done = AwaitPeer(peer, [&](const Json::Value& v) {
      return v.get("event", "").asString() == "ON_FILE_COMPLETE" && v["handle"].asUInt64() == handle;
    });
    return done ? (*done)["path"].asString() : std::string();
  }
  void SetBitRate(uint32_t kbps) {
    const mt::TU32 rate = U32(kbps);
    Send(Request(ev::Ev_MT_ImSetFileTransferBitRate_Req, {&rate}));
    EXPECT_TRUE(Svc().Await(ev::Ev_MT_ImSetFileTransferBitRate_Rsp, 20s).With(U32(0)).Found());
  }
};

// A 5 MiB file at 8 Mbit/s: offered, started, progress about once a second,
// completed, all under the group handle; byte-identical on bob's side.
TEST_F(FileShareRoadOneTest, AFileArrivesWholeWithProgressUnderTheGroupHandle) {
  SetBitRate(8000);  // paced: a block of the send per step of the platform clock
  const std::string bytes = RoadPattern(5 * 1024 * 1024, 1);
  const std::string src = Dir("src") + "/big.bin";
  RoadWriteAll(src, bytes);
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(group, 0u);
  const uint64_t theirs = BobAccepts(bob_, "big.bin");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareStart_Ntf, group));
  RoadNotice start;
  start.name = ev::Ev_MT_ImFileShareStart_Ntf;
  start.handle = group;
  notices_.push_back(start);
  realStepMs_ = 10;  // the platform clock runs ahead: the paced send takes tens of its seconds
  auto done = AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, group, 120000);
  realStepMs_ = 100;
  ASSERT_TRUE(done) << "no completion";
  const std::string target = BobReceived(bob_, theirs);
  EXPECT_EQ(target, Dir("bob_save") + "/big.bin");
  EXPECT_EQ(RoadSha256(RoadReadAll(target)), RoadSha256(bytes));

  const std::vector<RoadNotice> offers = Kept(ev::Ev_MT_ImFileShareOffer_Ntf, group);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_TRUE(offers[0].sender);
  EXPECT_EQ(offers[0].fileName, "big.bin");
  EXPECT_EQ(Kept(ev::Ev_MT_ImFileShareStart_Ntf, group).size(), 1u);
  const std::vector<RoadNotice> progress = Kept(ev::Ev_MT_ImFileShareProgress_Ntf, group);
  ASSERT_GE(progress.size(), 10u);
  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GE(progress[i].at - progress[i - 1].at, 1000u) << i;
    EXPECT_LE(progress[i].at - progress[i - 1].at, 1200u) << i;
    EXPECT_GE(progress[i].percent, progress[i - 1].percent) << i;
  }
  EXPECT_LE(progress.back().at, done->at);
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareCancel_Ntf, group).empty());
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareFailure_Ntf, group).empty());
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// A folder with sub-folders travels as a tar stream and a picture as an
// image; both arrive byte-identical, the folder as the same tree.
TEST_F(FileShareRoadOneTest, AFolderTreeAndAPictureArriveByteIdentical) {
  const std::string album = Dir("src") + "/album";
  fs::create_directories(album + "/one/two");
  fs::create_directories(album + "/empty");
  RoadWriteAll(album + "/a.bin", RoadPattern(300000, 2));
  RoadWriteAll(album + "/one/b.txt", "second file");
  RoadWriteAll(album + "/one/two/c.bin", RoadPattern(70001, 3));
  const auto [code, group] = SendFile("bob@localhost", kRoadFolder, album, 300000 + 11 + 70001);
  ASSERT_EQ(code, 0u);
  const uint64_t theirs = BobAccepts(bob_, "album");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, group));
  const std::string target = BobReceived(bob_, theirs);
  EXPECT_EQ(target, Dir("bob_save") + "/album");
  EXPECT_EQ(RoadTree(target), RoadTree(album));

  const std::string picture = RoadPattern(200000, 4);
  const std::string shot = Dir("src") + "/shot.png";
  RoadWriteAll(shot, picture);
  const auto [pcode, pgroup] = SendFile("bob@localhost", kRoadPicture, shot, static_cast<uint32_t>(picture.size()));
  ASSERT_EQ(pcode, 0u);
  const uint64_t ptheirs = BobAccepts(bob_, "shot.png");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, pgroup));
  const std::string ptarget = BobReceived(bob_, ptheirs);
  EXPECT_EQ(RoadSha256(RoadReadAll(ptarget)), RoadSha256(picture));
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// A name that exists in bob's folder: the item lands beside it as "-1".
TEST_F(FileShareRoadOneTest, AnExistingNameGetsMinusOne) {
  RoadWriteAll(Dir("bob_save") + "/report.pdf", "bob's own");
  const std::string bytes = RoadPattern(40000, 5);
  const std::string src = Dir("src") + "/report.pdf";
  RoadWriteAll(src, bytes);
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(code, 0u);
  const uint64_t theirs = BobAccepts(bob_, "report.pdf");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, group));
  const std::string target = BobReceived(bob_, theirs);
  EXPECT_EQ(target, Dir("bob_save") + "/report-1.pdf");
  EXPECT_EQ(RoadReadAll(target), bytes);
  EXPECT_EQ(RoadReadAll(Dir("bob_save") + "/report.pdf"), "bob's own");
}

// bob declines: alice's send ends as cancelled by the peer (local flag
// false). alice cancels a started send with the group handle: her notice
// has the local flag, and bob's transfer ends as cancelled, nothing saved.
TEST_F(FileShareRoadOneTest, DeclineAndCancelEndTheSendWithTheirReasons) {
  const std::string src = Dir("src") + "/a.txt";
  RoadWriteAll(src, RoadPattern(4000, 6));
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, 4000);
  ASSERT_EQ(code, 0u);
  auto offered = AwaitPeerEvent(bob_, "ON_FILE_OFFER");
  ASSERT_TRUE(offered);
  Json::Value decline = Cmd("decline_file");
  decline["handle"] = (*offered)["handle"];
  ASSERT_EQ(bob_.Call(decline)["result"].asUInt(), 0u);
  // The decliner's own end: a cancel by its hand.
  auto ownEnd = AwaitPeerEvent(bob_, "ON_FILE_CANCEL");
  ASSERT_TRUE(ownEnd);
  EXPECT_EQ((*ownEnd)["reason"].asUInt(), 1u);
  auto declined = AwaitNotice(ev::Ev_MT_ImFileShareCancel_Ntf, group);
  ASSERT_TRUE(declined);
  EXPECT_EQ(declined->code, 0u);
  EXPECT_EQ(Handler().GroupCount(), 0u);

  SetBitRate(800);  // 100 kB/s: the send is still under way when cancelled
  const std::string big = Dir("src") + "/b.bin";
  RoadWriteAll(big, RoadPattern(2 * 1024 * 1024, 7));
  const auto [code2, group2] = SendFile("bob@localhost", kRoadFile, big, 2 * 1024 * 1024);
  ASSERT_EQ(code2, 0u);
  const uint64_t theirs = BobAccepts(bob_, "b.bin");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareStart_Ntf, group2));
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareProgress_Ntf, group2));
  EXPECT_EQ(Cancel(group2), 0u);
  auto cancelled = AwaitNotice(ev::Ev_MT_ImFileShareCancel_Ntf, group2);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->code, 1u);
  auto theirEnd = AwaitPeer(bob_, [&](const Json::Value& v) {
    const std::string e = v.get("event", "").asString();
    return (e == "ON_FILE_CANCEL" || e == "ON_FILE_FAILURE") && v["handle"].asUInt64() == theirs;
  });
  ASSERT_TRUE(theirEnd);
  // For bob the sender's cancel is the peer's.
  EXPECT_EQ((*theirEnd)["event"].asString(), "ON_FILE_CANCEL");
  EXPECT_EQ((*theirEnd)["reason"].asUInt(), 0u);
  EXPECT_FALSE(fs::exists(Dir("bob_save") + "/b.bin"));
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// No usable candidate on alice's side: the session cannot connect, and the
// send moves in-band through the server under the same handle.
TEST_F(FileShareRoadOneTest, WithoutCandidatesTheSendGoesInBandUnderTheSameHandle) {
  LibJingleEx::SetP2PLocalAddresses("none");
  const std::string bytes = RoadPattern(100000, 8);
  const std::string src = Dir("src") + "/inband.bin";
  RoadWriteAll(src, bytes);
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(code, 0u);
  const uint64_t theirs = BobAccepts(bob_, "inband.bin");
  auto done = AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, group);
  ASSERT_TRUE(done) << "the in-band send did not complete";
  const std::string target = BobReceived(bob_, theirs);
  EXPECT_EQ(target, Dir("bob_save") + "/inband.bin");
  EXPECT_EQ(RoadSha256(RoadReadAll(target)), RoadSha256(bytes));
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareCancel_Ntf, group).empty());
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareFailure_Ntf, group).empty());
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// bob's device goes away after some bytes: the send fails with reason 2
// (1012 on the bus) under the group handle.
TEST_F(FileShareRoadOneTest, ALostPeerAfterSomeBytesFailsWithReasonTwo) {
  SetBitRate(8000);
  const std::string src = Dir("src") + "/lost.bin";
  RoadWriteAll(src, RoadPattern(3 * 1024 * 1024, 9));
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, 3 * 1024 * 1024);
  ASSERT_EQ(code, 0u);
  (void)BobAccepts(bob_, "lost.bin");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareProgress_Ntf, group)) << "no bytes went through";
  bob_.process().Signal(SIGKILL);
  peers_.erase(std::find(peers_.begin(), peers_.end(), &bob_));
  auto failed = AwaitNotice(ev::Ev_MT_ImFileShareFailure_Ntf, group);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, 1012u);  // reason 2
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareComplete_Ntf, group).empty());
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// ---------------------------------------------------------------- two devices

class FileShareRoadTwoTest : public FileShareRoadOneTest {
 protected:
  void SetUp() override {
    FileShareRoadTest::SetUp();  // the devices below, not the one of FileShareRoadOneTest
    ASSERT_NO_FATAL_FAILURE(Befriend("alice", "bob"));
  }
  void Devices(const std::string& first, const std::string& second) {
    ASSERT_NO_FATAL_FAILURE(StartDevice(bob_, "bob", first, "bob"));
    ASSERT_NO_FATAL_FAILURE(StartDevice(bob2_, "bob", second, "bob2"));
    ASSERT_NO_FATAL_FAILURE(AliceLogin());
    ASSERT_NO_FATAL_FAILURE(AwaitDevices("bob", {first, second}));
  }
};

// lk and ls: a file goes to lk only, a picture to both.
TEST_F(FileShareRoadTwoTest, AFileGoesToLkOnlyAndAPictureToBoth) {
  ASSERT_NO_FATAL_FAILURE(Devices("lk", "ls"));
  const std::string bytes = RoadPattern(50000, 10);
  const std::string src = Dir("src") + "/only.bin";
  RoadWriteAll(src, bytes);
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(code, 0u);
  const TFileManager* g = Handler().FindGroup(group);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g->ahSession[0], 0u);
  EXPECT_EQ(g->ahSession[1], 0u);
  const uint64_t theirs = BobAccepts(bob_, "only.bin");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, group));
  EXPECT_EQ(RoadReadAll(BobReceived(bob_, theirs)), bytes);
  EXPECT_FALSE(bob2_.Wait([](const Json::Value& v) { return v.get("event", "").asString() == "ON_FILE_OFFER"; },
                          200ms))
      << "ls was offered a file";

  const std::string picture = RoadPattern(60000, 11);
  const std::string shot = Dir("src") + "/both.png";
  RoadWriteAll(shot, picture);
  const auto [pcode, pgroup] = SendFile("bob@localhost", kRoadPicture, shot, static_cast<uint32_t>(picture.size()));
  ASSERT_EQ(pcode, 0u);
  g = Handler().FindGroup(pgroup);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->bPicture, 1u);
  EXPECT_NE(g->ahSession[1], 0u);
  const uint64_t lk = BobAccepts(bob_, "both.png");
  const uint64_t ls = BobAccepts(bob2_, "both.png");
  EXPECT_EQ(RoadReadAll(BobReceived(bob_, lk)), picture);
  EXPECT_EQ(RoadReadAll(BobReceived(bob2_, ls)), picture);
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, pgroup));
}

// lk and np: both are offered the file; np starts first and takes it, and
// lk's session ends with reason 5 (another device took the file).
TEST_F(FileShareRoadTwoTest, TheFirstDeviceToStartTakesTheFile) {
  ASSERT_NO_FATAL_FAILURE(Devices("lk", "np"));
  const std::string bytes = RoadPattern(80000, 12);
  const std::string src = Dir("src") + "/race.bin";
  RoadWriteAll(src, bytes);
  const auto [code, group] = SendFile("bob@localhost", kRoadFile, src, static_cast<uint32_t>(bytes.size()));
  ASSERT_EQ(code, 0u);
  auto lkOffer = AwaitPeerEvent(bob_, "ON_FILE_OFFER");
  ASSERT_TRUE(lkOffer);
  const uint64_t np = BobAccepts(bob2_, "race.bin");
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareStart_Ntf, group));
  auto taken = AwaitPeer(bob_, [&](const Json::Value& v) {
    const std::string e = v.get("event", "").asString();
    return (e == "ON_FILE_FAILURE" || e == "ON_FILE_CANCEL") && v["handle"] == (*lkOffer)["handle"];
  });
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)["event"].asString(), "ON_FILE_FAILURE");
  EXPECT_EQ((*taken)["reason"].asUInt(), 5u);
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, group));
  EXPECT_EQ(RoadReadAll(BobReceived(bob2_, np)), bytes);
  // alice's session to lk, cancelled when np started, ends under its own
  // handle: it is no longer in the group.
  auto ownEnd = AwaitNoticeIf([&](const RoadNotice& n) {
    return (n.name == ev::Ev_MT_ImFileShareCancel_Ntf || n.name == ev::Ev_MT_ImFileShareFailure_Ntf) &&
           n.handle != group;
  });
  ASSERT_TRUE(ownEnd);
  EXPECT_EQ(ownEnd->name, ev::Ev_MT_ImFileShareCancel_Ntf);
  EXPECT_EQ(ownEnd->code, 1u);  // ended on alice's side
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareCancel_Ntf, group).empty());
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// ---------------------------------------------------------------- room pictures

// alice's picture into her room reaches carol (xmpp_peer) in her picture
// folder; carol's reaches alice as Ev_MT_ImChatroomPictureClose_Ntf with a
// path in alice's picture folder. Both byte-identical.
TEST_F(FileShareRoadTest, RoomPicturesReachTheOtherMemberInItsPictureFolder) {
  ASSERT_NO_FATAL_FAILURE(StartDevice(carol_, "carol", "lk", "carol"));
  Json::Value accept = Cmd("auto_accept");
  accept["on"] = true;
  carol_.Call(accept);
  ASSERT_NO_FATAL_FAILURE(AliceLogin());
  ASSERT_TRUE(AdvanceUntil([] {
    char service[64] = {};
    return LibJingleEx::GetConferenceService(service, sizeof service) == 0;
  }, 20000));
  const mt::TU32 h = U32(handle_);
  mt::TImMulitChatCreateInfo info;
  info.set_chatname("Pictures");
  Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
  auto created = Svc().Await(ev::Ev_MT_ImMulitChatCreate_Rsp, 20s);
  ASSERT_TRUE(created.Found());
  ASSERT_EQ(mtbustest::BodyU32(created.Msg(), 0), 0u);
  const auto* room = created.Msg().GetBody<mt::TImMulitChatCreateInfo>(2);
  ASSERT_NE(room, nullptr);
  const std::string roomId = room->roomid();
  mt::TImMultiChatMemberInfo members;
  members.set_sessionid(room->sessionid());
  members.mutable_roomid()->set_roomid(roomId);
  members.mutable_nolist()->set_array_count(1);
  members.mutable_nolist()->add_array()->set_no("carol@localhost");
  Send(Request(ev::Ev_MT_ImMulitChatAddMember_Req, {&h, &members}));
  auto invited = Svc().Await(ev::Ev_MT_ImMulitChatAddMember_Rsp, 20s);
  ASSERT_TRUE(invited.Found());
  ASSERT_EQ(mtbustest::BodyU32(invited.Msg(), 0), 0u);
  auto entered = AwaitPeerEvent(carol_, "ON_ACCEPT_INVITE_RESULT");
  ASSERT_TRUE(entered);
  ASSERT_EQ((*entered)["result"].asInt(), 1);

  // alice's picture, through the file-share handler.
  const std::string mine = RoadPattern(30000, 13);
  const std::string minePath = Dir("src") + "/mine.png";
  RoadWriteAll(minePath, mine);
  mt::TImGroupChatFileShareReq req;
  req.set_sessionid(0);
  req.set_filetype(kRoadPicture);
  req.set_filepath(minePath);
  req.set_filesize(static_cast<uint32_t>(mine.size()));
  req.mutable_roomid()->set_roomid(roomId);
  Send(Request(ev::Ev_MT_ImSendGroupChatFile_Req, {&h, &req}));
  auto sent = Svc().Await(ev::Ev_MT_ImSendGroupChatFile_Rsp, 20s).WithPath(RequestPath()).With(U32(0)).With(h);
  ASSERT_TRUE(sent.Found());
  const auto* answered = sent.Msg().GetBody<mt::TImGroupChatFileShareReq>(2);
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->sessionid(), room->sessionid());
  auto atCarol = AwaitPeer(carol_, [&](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_CHATROOM_PIC_CLOSE" && v["sid"].asString() == answered->picsessionid();
  });
  ASSERT_TRUE(atCarol);
  const std::string carolPath = (*atCarol)["path"].asString();
  EXPECT_EQ(fs::path(carolPath).parent_path().string(), Dir("carol_pic"));
  EXPECT_EQ(RoadSha256(RoadReadAll(carolPath)), RoadSha256(mine));

  // carol's picture, to alice's bus.
  const std::string hers = RoadPattern(45000, 14);
  const std::string hersPath = Dir("src") + "/hers.png";
  RoadWriteAll(hersPath, hers);
  Json::Value picture = Cmd("room_picture");
  picture["room"] = roomId;
  picture["path"] = hersPath;
  picture["size"] = static_cast<Json::UInt64>(hers.size());
  const Json::Value put = carol_.Call(picture);
  ASSERT_EQ(put["result"].asUInt(), 0u);
  std::optional<std::string> alicePath;
  ASSERT_TRUE(AdvanceUntil([&] {
    for (const std::string& name : Svc().PendingNames()) {
      if (name != ev::Ev_MT_ImChatroomPictureClose_Ntf) continue;
      auto got = Svc().Prepone(name);
      const auto* pic = got.Msg().GetBody<mt::TMultiChatPicId>(1);
      const auto* path = got.Msg().GetBody<mt::TString>(2);
      if (pic != nullptr && path != nullptr && pic->sid() == put["pic_id"].asString()) {
        EXPECT_EQ(pic->no(), "carol@localhost");
        EXPECT_EQ(pic->roomid().roomid(), roomId);
        alicePath = path->value();
      }
    }
    return alicePath.has_value();
  }, 30000));
  EXPECT_EQ(fs::path(*alicePath).parent_path().string(), Dir("alice_pic"));
  EXPECT_EQ(RoadSha256(RoadReadAll(*alicePath)), RoadSha256(hers));
}

// ---------------------------------------------------------------- offline files

// A server of these tests' own with the platform server's receipts for
// in-band steps (mod_test_receipts): dave's are refused with 500, erin's
// never come.
class FileShareOfflineRoadTest : public FileShareRoadTest {
 protected:
  static void SetUpTestSuite() {
    xmpptest::ProsodyOptions options;
    options.plugin_paths = {xmpptest::kPeersDir};
    options.extra_modules = {"test_receipts"};
    options.extra_config = {"c2s_stanza_size_limit = 1048576", "test_receipts_bounce = { \"dave@localhost\" }",
                            "test_receipts_silent = { \"erin@localhost\" }"};
    options.users = {{"alice", "alicepw"}, {"bob", "bobpw"}, {"carol", "carolpw"}, {"dave", "davepw"},
                     {"erin", "erinpw"}};
    server_ = new xmpptest::Prosody(options);
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  uint16_t Port() override { return server_->Port(); }
  void SetUp() override {
    FileShareRoadTest::SetUp();
    ASSERT_NE(server_, nullptr);
    for (const char* user : {"bob", "carol", "dave", "erin"}) ASSERT_NO_FATAL_FAILURE(Befriend("alice", user));
    ASSERT_NO_FATAL_FAILURE(AliceLogin());
    // Signed out: their entries hold no device.
    for (const char* user : {"bob", "carol", "dave", "erin"}) {
      ASSERT_TRUE(AdvanceUntil([&] { return Known(user); }, 20000)) << user;
    }
  }
  bool Known(const std::string& user) {
    TJidRecord jid{};
    LibJingleEx::Str2Jid((user + "@localhost").c_str(), &jid);
    std::vector<TFriendResource> table(128);
    uint32_t count = 128;
    return LibJingleEx::GetFriendAllInfo(CMtImMsgLoginHandler::ClientOf(handle_), &jid, table.data(), &count) !=
               nullptr &&
           count == 0;
  }

  static xmpptest::Prosody* server_;
};

xmpptest::Prosody* FileShareOfflineRoadTest::server_ = nullptr;

// Files for bob and carol, both signed out: served in order, each offered,
// then complete (held 300 ms) under its offline handle; bob gets his at his
// next login, byte-identical.
TEST_F(FileShareOfflineRoadTest, OfflineFilesGoInOrderAndArriveAtTheNextLogin) {
  const std::string forBob = RoadPattern(300000, 15);
  const std::string bobPath = Dir("src") + "/for_bob.bin";
  RoadWriteAll(bobPath, forBob);
  const std::string carolPath = Dir("src") + "/for_carol.txt";
  RoadWriteAll(carolPath, "for carol");
  const auto [c1, h1] = SendFile("bob@localhost", kRoadFile, bobPath, static_cast<uint32_t>(forBob.size()));
  const auto [c2, h2] = SendFile("carol@localhost", kRoadFile, carolPath, 9);
  ASSERT_EQ(c1, 0u);
  ASSERT_EQ(c2, 0u);
  ASSERT_NE(h1, h2);
  EXPECT_EQ(Handler().GroupCount(), 0u);
  auto done1 = AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, h1);
  ASSERT_TRUE(done1);
  EXPECT_EQ(done1->path, bobPath);
  auto done2 = AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, h2);
  ASSERT_TRUE(done2);
  EXPECT_EQ(done2->path, carolPath);
  const std::vector<RoadNotice> offer2 = Kept(ev::Ev_MT_ImFileShareOffer_Ntf, h2);
  ASSERT_EQ(offer2.size(), 1u);
  EXPECT_TRUE(offer2[0].sender);
  EXPECT_GE(offer2[0].at, done1->at - 300) << "carol's file started before bob's was done";
  EXPECT_EQ(Kept(ev::Ev_MT_ImFileShareOffer_Ntf, h1).size(), 1u);

  ASSERT_NO_FATAL_FAILURE(StartDevice(bob_, "bob", "lk", "bob"));
  auto received = AwaitPeerEvent(bob_, "ON_FILE_COMPLETE");
  ASSERT_TRUE(received);
  const std::string target = (*received)["path"].asString();
  EXPECT_EQ(target, Dir("bob_save") + "/for_bob.bin");
  EXPECT_EQ(RoadSha256(RoadReadAll(target)), RoadSha256(forBob));
}

// The server refuses dave's offline messages (500): the service reports
// Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf with the peer and the file.
TEST_F(FileShareOfflineRoadTest, TheServersRefusalIsReportedAsAnOverflow) {
  const std::string path = Dir("src") + "/refused.txt";
  RoadWriteAll(path, "never stored");
  const auto [code, h] = SendFile("dave@localhost", kRoadFile, path, 12);
  ASSERT_EQ(code, 0u);
  ASSERT_TRUE(AdvanceUntil([&] {
    for (const std::string& name : Svc().PendingNames())
      if (name == ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf) return true;
    return false;
  }, 20000));
  auto got = Svc().Prepone(ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf).WithBodyCount(4).With(U32(handle_));
  const auto* jid = got.Msg().GetBody<mt::TString>(1);
  const auto* text = got.Msg().GetBody<mt::TString>(2);
  ASSERT_NE(jid, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(jid->value().rfind("dave@localhost", 0), 0u) << jid->value();
  EXPECT_EQ(text->value(), path);
  EXPECT_EQ(mtbustest::BodyU32(got.Msg(), 3), static_cast<uint32_t>(h));
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareComplete_Ntf, h).empty());
}

// erin's server gives no receipt: after 40 s of the platform clock the
// step is dropped and the next queued file (bob's) goes.
TEST_F(FileShareOfflineRoadTest, AStepWithoutReceiptIsDroppedAfterFortySeconds) {
  const std::string first = Dir("src") + "/first.bin";
  RoadWriteAll(first, RoadPattern(1000, 16));
  const std::string second = Dir("src") + "/second.txt";
  RoadWriteAll(second, "next one");
  const auto [c1, h1] = SendFile("erin@localhost", kRoadFile, first, 1000);
  ASSERT_EQ(c1, 0u);
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareOffer_Ntf, h1));
  const uint64_t offeredAt = NowMs();
  const auto [c2, h2] = SendFile("bob@localhost", kRoadFile, second, 8);
  ASSERT_EQ(c2, 0u);
  realStepMs_ = 10;  // nothing moves meanwhile: the platform clock runs ahead
  auto next = AwaitNotice(ev::Ev_MT_ImFileShareOffer_Ntf, h2, 60000);
  realStepMs_ = 100;
  ASSERT_TRUE(next);
  EXPECT_GE(next->at - offeredAt, 39000u);
  EXPECT_LE(next->at - offeredAt, 43000u);
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareComplete_Ntf, h2));
  EXPECT_TRUE(Kept(ev::Ev_MT_ImFileShareComplete_Ntf, h1).empty());
}

// ---------------------------------------------------------------- a hostile peer

// A tar stream (ustar) of the entries: name, type ('0' file, '2' symbolic
// link, '5' folder), link target, content.
struct RoadTarEntry {
  std::string name;
  char type;
  std::string link;
  std::string content;
};
std::string RoadTar(const std::vector<RoadTarEntry>& entries) {
  std::string out;
  for (const RoadTarEntry& e : entries) {
    std::string h(512, '\0');
    auto put = [&](size_t at, size_t width, const std::string& v) { h.replace(at, std::min(width, v.size()), v.substr(0, width)); };
    auto octal = [](uint64_t v, size_t digits) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(digits), static_cast<unsigned long long>(v));
      return std::string(buf);
    };
    put(0, 100, e.name);
    put(100, 8, octal(e.type == '5' ? 0755 : 0644, 7));
    put(108, 8, octal(0, 7));
    put(116, 8, octal(0, 7));
    put(124, 12, octal(e.type == '0' ? e.content.size() : 0, 11));
    put(136, 12, octal(0, 11));
    h[156] = e.type;
    put(157, 100, e.link);
    put(257, 6, std::string("ustar\0", 6));
    put(263, 2, "00");
    h.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    put(148, 8, octal(sum, 6) + std::string("\0 ", 2));
    out += h;
    if (e.type == '0') {
      out += e.content;
      out.append((512 - e.content.size() % 512) % 512, '\0');
    }
  }
  out.append(1024, '\0');
  return out;
}

std::string RoadBase64(const std::string& bytes) {
  std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
  uint32_t size = static_cast<uint32_t>(text.size());
  if (LibJingleEx::EncodeBase64(text.data(), &size, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size())) != 0)
    return "";
  return std::string(text.data(), size);
}

// mallory, a stranger (slixmpp), offers alice one item over a peer-to-peer
// session that cannot connect, and then sends the in-band steps herself.
class FileShareHostileRoadTest : public FileShareRoadTest {
 protected:
  void SetUp() override {
    FileShareRoadTest::SetUp();
    AddUser("mallory", "mallorypw");
    ASSERT_NO_FATAL_FAILURE(AliceLogin());
    ASSERT_TRUE(mallory_.StartSlixmpp());
    ASSERT_TRUE(mallory_.Call(xmpptest::SlixLogin("mallory@localhost/x", "mallorypw", Port()))["ok"].asBool());
  }
  void TearDown() override {
    mallory_.Call(Cmd("quit"));
    FileShareRoadTest::TearDown();
  }
  // An iq of mallory's to alice's client; the answer's type ("result",
  // "error", "timeout": none within 20 s, room for a busy machine's archive
  // writer; every step is answered at once otherwise).
  std::string Iq(const std::string& payload, int timeoutS = 20) {
    Json::Value cmd = Cmd("iq");
    cmd["to"] = "alice@localhost/lk";
    cmd["type"] = "set";
    cmd["payload"] = payload;
    cmd["timeout"] = timeoutS;
    return mallory_.Call(cmd)["result"].asString();
  }
  // The offer of one item under session id `sid`; alice's handle of it (0
  // when none came).
  uint64_t Offer(const std::string& sid, const std::string& item, std::string* name = nullptr) {
    const std::string initiate =
        "<session xmlns='http://mtstack.invalid/p2p/session' type='initiate' id='" + sid +
        "' initiator='mallory@localhost/x'><description xmlns='http://mtstack.invalid/p2p/share'><manifest>" + item +
        "</manifest><protocol><http><url name='source-path'>/temporary/0123456789abcdef0123456789abcdef/</url>"
        "</http></protocol></description></session>";
    EXPECT_EQ(Iq(initiate), "result");
    auto offer = AwaitNoticeIf([](const RoadNotice& n) { return n.name == ev::Ev_MT_ImFileShareOffer_Ntf; }, 3000);
    if (offer && name != nullptr) *name = offer->fileName;
    return offer ? offer->handle : 0;
  }
  // Accepted into the save folder; the session gives up (mallory's client
  // refuses its messages, or its connect time-out runs out 3 s of the
  // platform clock after it was armed) and the transfer waits for the
  // in-band steps of session `sid`. The clock goes on a step at a time, each
  // taken by the client's threads before the next, until the session has
  // given up, at most 20 s of it: on a busy machine the time-out may be
  // armed late, so no fixed span of the clock is enough. The session's
  // posted end may still come after mallory's first step.
  bool AcceptAndFallBack(uint64_t handle, const std::string& sid) {
    EXPECT_EQ(Accept(handle, true), 0u);
    auto fallenBack = [&] { return xmpptest::InBandFallenBack("mallory@localhost/x", sid.c_str()); };
    const uint64_t start = NowMs();
    while (!RunUntil(fallenBack, 50ms)) {
      if (NowMs() - start > 20000) return false;
      const size_t waiting = ZurClockWaiterCount();
      Advance(100);
      (void)ZurClockWaitForWaiters(waiting, 2000);
    }
    return true;
  }
  std::string Step(const std::string& sid, const std::string& subtype, const std::string& attrs = "",
                   const std::string& text = "") {
    return Iq("<fileshare xmlns='http:://mtstack.invalid' subtype='" + subtype + "' session_id='" + sid + "'" + attrs +
              ">" + text + "</fileshare>");
  }
  // Every file, folder and link under the folder (relative names).
  std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
      out.insert(fs::relative(it->path(), folder).string() + (it->is_symlink() ? "@" : it->is_directory() ? "/" : ""));
    return out;
  }

  xmpptest::JsonPeer mallory_;
};

// Each row: an item offered and accepted, then mallory's own steps. Names
// that climb, are absolute or hold folders end in the save folder under the
// offered name; archives with entries that climb or links, blocks over
// 16 KiB, bytes beyond the announced size and text that is no Base64 are
// answered "error" and end the transfer. Nothing is written elsewhere.
TEST_F(FileShareHostileRoadTest, AHostilePeersNamesArchivesAndBlocksAreRefused) {
  const std::string outside = "/etc/mtstack-hostile-" + std::to_string(::getpid());
  const std::string ten = "0123456789";
  struct Row {
    const char* what;
    std::string item;                 // the offered manifest entry
    std::string start;                // attributes of "start"
    std::vector<std::string> blocks;  // Base64 texts of "transfer"
    bool refused;                     // a step answered "error", the transfer ended
    std::string saved;                // what the save folder holds after it (relative)
  };
  const std::vector<Row> rows = {
      {"a name that climbs", "<file size='10'><name>up.bin</name></file>", " name='../x' mode='file'",
       {RoadBase64(ten)}, false, "up.bin"},
      {"an absolute name", "<file size='10'><name>abs.bin</name></file>", " name='" + outside + "' mode='file'",
       {RoadBase64(ten)}, false, "abs.bin"},
      {"a name with a folder", "<file size='10'><name>sub.bin</name></file>", " name='a/b' mode='file'",
       {RoadBase64(ten)}, false, "sub.bin"},
      {"a plain archive", "<folder size='10'><name>good</name></folder>", " name='good' mode='folder'",
       {RoadBase64(RoadTar({{"good/", '5', "", ""}, {"good/f.txt", '0', "", ten}}))}, false, "good"},
      {"an archive entry that climbs", "<folder size='10'><name>album</name></folder>", " name='album' mode='folder'",
       {RoadBase64(RoadTar({{"album/", '5', "", ""}, {"album/../../escape.txt", '0', "", ten}}))}, true, ""},
      {"an archive with a link", "<folder size='10'><name>linked</name></folder>", " name='linked' mode='folder'",
       {RoadBase64(RoadTar({{"linked/", '5', "", ""}, {"linked/passwd", '2', "/etc/passwd", ""}}))}, true, ""},
      {"a block over 16 KiB", "<file size='20000'><name>big.bin</name></file>", " name='big.bin' mode='file'",
       {RoadBase64(std::string(16385, 'b'))}, true, ""},
      {"more than announced", "<file size='10'><name>short.bin</name></file>", " name='short.bin' mode='file'",
       {RoadBase64(ten), RoadBase64(ten)}, true, ""},
      {"a block that is no Base64", "<file size='10'><name>junk.bin</name></file>", " name='junk.bin' mode='file'",
       {"%%%%not*base64%%%%"}, true, ""},
  };
  std::set<std::string> saved;
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string sid = "hostile" + std::to_string(++n);
    const uint64_t handle = Offer(sid, row.item);
    ASSERT_NE(handle, 0u) << "no offer";
    ASSERT_TRUE(AcceptAndFallBack(handle, sid)) << "the session did not give up";
    std::vector<std::string> answers = {Step(sid, "start", row.start)};
    for (const std::string& block : row.blocks) {
      if (answers.back() != "result") break;
      answers.push_back(Step(sid, "transfer", "", block));
    }
    if (answers.back() == "result") answers.push_back(Step(sid, "end"));
    auto end = AwaitNoticeIf([&](const RoadNotice& e) {
      return e.handle == handle && (e.name == ev::Ev_MT_ImFileShareComplete_Ntf ||
                                    e.name == ev::Ev_MT_ImFileShareCancel_Ntf ||
                                    e.name == ev::Ev_MT_ImFileShareFailure_Ntf);
    });
    ASSERT_TRUE(end) << "the transfer did not end";
    if (row.refused) {
      EXPECT_EQ(answers.back(), "error");
      EXPECT_NE(end->name, ev::Ev_MT_ImFileShareComplete_Ntf);
    } else {
      EXPECT_EQ(answers.back(), "result");
      EXPECT_EQ(end->name, ev::Ev_MT_ImFileShareComplete_Ntf);
      EXPECT_EQ(end->path, Dir("alice_save") + "/" + row.saved);
      if (fs::is_directory(end->path)) {
        EXPECT_EQ(RoadReadAll(end->path + "/f.txt"), ten);
        saved.insert(row.saved + "/");
        saved.insert(row.saved + "/f.txt");
      } else {
        EXPECT_EQ(RoadReadAll(end->path), ten);
        saved.insert(row.saved);
      }
    }
    EXPECT_EQ(Listing(Dir("alice_save")), saved);
  }
  // A name with folders in the offer itself keeps its last component only.
  std::string offered;
  const uint64_t last = Offer("hostile0", "<file size='10'><name>../../x</name></file>", &offered);
  ASSERT_NE(last, 0u);
  EXPECT_EQ(offered, "x");
  EXPECT_EQ(Accept(last, false), 0u);
  ASSERT_TRUE(AwaitNotice(ev::Ev_MT_ImFileShareCancel_Ntf, last));
  // Nothing anywhere else: not beside the folders, not outside, no temporary
  // leftovers.
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(base_ / "x"));
  EXPECT_FALSE(fs::exists(base_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(base_ / "a"));
  EXPECT_EQ(Listing(Dir("alice_tmp")), (std::set<std::string>{"mtstack-fileshare-" + std::to_string(::geteuid()) + "/"}));
  for (const char* d : {"src", "alice_pic"}) EXPECT_TRUE(Listing(Dir(d)).empty()) << d;
}

}  // namespace fileshare_road_test
