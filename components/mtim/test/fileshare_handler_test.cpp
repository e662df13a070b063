// The file-share handler through the real "im" and the real XMPP client
// logged in to prosody: the contact's devices are slixmpp connections of
// bob's that send alice their presence (with or without the file-share
// word), so the client's own friend table decides whom a file is offered
// to. The sessions a send makes are recorded in place of the client's (the
// client would start real transfers to peers that cannot answer them);
// every other call goes to the client. The file-share steps come in as the
// relay builds them, and what leaves on the bus is checked step by step.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "im_common.h"
#include "im_env.h"
#include "im_fileshare_handler.h"
#include "im_login_handler.h"
#include "im_mgr.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"

namespace fileshare_handler_test {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using mtpbtest::U64;

constexpr const char* kFsCapsNode = "http://mtstack.invalid/caps";

const char* const kFsNotices[] = {
    ev::Ev_MT_ImFileShareOffer_Ntf,  ev::Ev_MT_ImFileShareStart_Ntf,   ev::Ev_MT_ImFileShareComplete_Ntf,
    ev::Ev_MT_ImFileShareCancel_Ntf, ev::Ev_MT_ImFileShareFailure_Ntf, ev::Ev_MT_ImFileShareProgress_Ntf,
};

// ---------------------------------------------------------------- the recorded session calls

struct FsCreated {
  std::string resource;
  TFileShareManifest manifest;
  std::string folder;
  uint64_t session;
};
struct FsCancelled {
  uint64_t session;
  uint32_t hasReceived;
  uint32_t result;
};

struct FsRecorder {
  std::mutex mu;
  std::vector<FsCreated> created;
  std::vector<FsCancelled> cancelled;
  uint32_t failAt = 0;  // the create call (1-based) that fails with 3; 0 none
  uint64_t next = 0x7E5700000010ull;
};
FsRecorder& Rec() {
  static FsRecorder r;
  return r;
}

uint32_t FsRecordCreate(void* client, void** session, const TJidRecord* peer, const TFileShareManifest* manifest,
                        const char* folder) {
  (void)client;
  std::lock_guard<std::mutex> lock(Rec().mu);
  FsCreated c{peer->resource, *manifest, folder, 0};
  if (Rec().failAt != 0 && Rec().created.size() + 1 == Rec().failAt) {
    Rec().created.push_back(c);
    return JINGLE_ERR_INVALID_ARG;
  }
  c.session = Rec().next;
  Rec().next += 0x10;
  *session = reinterpret_cast<void*>(static_cast<uintptr_t>(c.session));
  Rec().created.push_back(c);
  return 0;
}

// The client's own cancel (it knows none of the recorded sessions: 39).
uint32_t FsRecordCancel(void* session, uint32_t hasReceived) {
  const uint32_t res = LibJingleEx::CancelSession(session, hasReceived);
  std::lock_guard<std::mutex> lock(Rec().mu);
  Rec().cancelled.push_back({static_cast<uint64_t>(reinterpret_cast<uintptr_t>(session)), hasReceived, res});
  return res;
}

// ---------------------------------------------------------------- fixture

class FileShareHandlerTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    for (const char* user : {"alice", "bob", "carol"}) AddUser(user, std::string(user) + "pw");
    {
      std::lock_guard<std::mutex> lock(Rec().mu);
      Rec().created.clear();
      Rec().cancelled.clear();
      Rec().failAt = 0;
    }
    static const CMtImMsgFileShareHandler::TSessionCalls calls = {&FsRecordCreate, &FsRecordCancel};
    CMtImMsgFileShareHandler::SetSessionCallsForTest(&calls);
    for (const char* name : kFsNotices) Svc().Subscribe({name});
    Svc().Subscribe({ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf});
    Run();
    handle_ = LoginReady("alice", "alicepw");
    ASSERT_NE(handle_, 0u);
    dir_ = std::filesystem::temp_directory_path() / ("fs_handler_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    for (auto& d : devices_) (void)d->Call(xmpptest::Cmd("quit"));
    devices_.clear();
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
    }
    imtest::ImServiceTest::TearDown();
    CMtImMsgFileShareHandler::SetSessionCallsForTest(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  CMtImMsgFileShareHandler& Handler() { return *g_pcImFileShareHandler; }
  void* Client() const { return CMtImMsgLoginHandler::ClientOf(handle_); }

  // The resources of `user` in alice's friend table, in its order (none:
  // no friend entry).
  std::optional<std::vector<std::pair<std::string, uint32_t>>> Friend(const std::string& user) {
    TJidRecord jid{};
    LibJingleEx::Str2Jid((user + "@localhost").c_str(), &jid);
    std::vector<TFriendResource> table(128);
    uint32_t count = 128;
    if (LibJingleEx::GetFriendAllInfo(Client(), &jid, table.data(), &count) == nullptr) return std::nullopt;
    std::vector<std::pair<std::string, uint32_t>> out;
    for (uint32_t i = 0; i < count; ++i) out.emplace_back(table[i].szResource, table[i].bFileShare);
    return out;
  }
  // A device of `user`: a slixmpp connection with that resource whose
  // presence (with the file-share word or without) goes to alice's client;
  // back once the client has it.
  void Device(const std::string& user, const std::string& resource, bool fileShare) {
    auto peer = std::make_unique<xmpptest::JsonPeer>();
    ASSERT_TRUE(peer->StartSlixmpp());
    Json::Value login = xmpptest::SlixLogin(user + "@localhost/" + resource, user + "pw", ServerPort());
    login["presence"] = false;
    ASSERT_TRUE(peer->Call(login)["ok"].asBool());
    Json::Value presence = xmpptest::Cmd("presence");
    presence["to"] = "alice@localhost/lk";
    presence["caps"]["node"] = kFsCapsNode;
    presence["caps"]["ver"] = "5.0.1.1";
    presence["caps"]["ext"] = fileShare ? "share-v1 share-v2 utf8" : "audio video utf8";
    (void)peer->Call(presence);
    ASSERT_TRUE(RunUntil([&] {
      const auto f = Friend(user);
      if (!f) return false;
      for (const auto& [name, share] : *f) {
        if (name == resource && share == (fileShare ? 1u : 0u)) return true;
      }
      return false;
    })) << user << "/" << resource << " not in the friend table";
    devices_.push_back(std::move(peer));
  }
  // The last device of `user` says it is gone.
  void DeviceGone(const std::string& user) {
    Json::Value presence = xmpptest::Cmd("presence");
    presence["to"] = "alice@localhost/lk";
    presence["type"] = "unavailable";
    (void)devices_.back()->Call(presence);
    ASSERT_TRUE(RunUntil([&] {
      const auto f = Friend(user);
      return f && f->empty();
    })) << user << " still has a device";
  }

  static mt::TImFileShareReq SendReq(const std::string& to, uint32_t type, const std::string& path, uint32_t size = 1234,
                                     bool overwrite = false) {
    mt::TImFileShareReq r;
    r.set_destno(to);
    r.set_filetype(type);
    r.set_filepath(path);
    r.set_filesize(size);
    r.set_contextid(77);
    r.set_overwrite(overwrite);
    return r;
  }
  // Ev_MT_ImSendFile_Req and its answer (code, file-manager handle).
  std::pair<uint32_t, uint64_t> SendFile(const mt::TImFileShareReq& req, uint32_t handle = 0) {
    const mt::TU32 h = U32(handle != 0 ? handle : handle_);
    Send(Request(ev::Ev_MT_ImSendFile_Req, {&h, &req}));
    auto rsp = Svc().Prepone(ev::Ev_MT_ImSendFile_Rsp).WithPath(RequestPath());
    if (!rsp.Found()) return {0xFFFFFFFFu, 0};
    const auto* code = rsp.Msg().GetBody<mt::TU32>(0);
    if (code == nullptr) return {0xFFFFFFFFu, 0};
    if (code->value() != 0) {
      rsp.WithBodyCount(3).With(U32(code->value())).With(h).With(req);  // the request itself
      return {code->value(), 0};
    }
    rsp.WithBodyCount(4).With(U32(0)).With(h);
    const auto* fm = rsp.Msg().GetBody<mt::TU64>(2);
    rsp.WithBody(3, req);
    return {0, fm != nullptr ? fm->value() : 0};
  }
  std::vector<FsCreated> Created() {
    std::lock_guard<std::mutex> lock(Rec().mu);
    return Rec().created;
  }
  // A file to bob's two devices lk and np: its group handle and the two sessions made.
  void SendToLkAndNp(uint64_t* fm, std::vector<FsCreated>* created) {
    Device("bob", "lk", true);
    Device("bob", "np", true);
    const auto [code, group] = SendFile(SendReq("bob@localhost", 1, "/tmp/f.bin"));
    ASSERT_EQ(code, 0u);
    *fm = group;
    *created = Created();
    ASSERT_EQ(created->size(), 2u);
  }
  std::vector<FsCancelled> TakeCancelled() {
    std::lock_guard<std::mutex> lock(Rec().mu);
    std::vector<FsCancelled> out;
    out.swap(Rec().cancelled);
    return out;
  }

  // A file-share step as the relay posts it to im: [step, client handle,
  // session, the step's own body].
  void Step(uint32_t step, uint64_t session, const google::protobuf::Message* extra = nullptr) {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_ImHandleFileShare_Ntf);
    msg.AddBody(U32(step));
    msg.AddBody(U32(handle_));
    msg.AddBody(U64(session));
    if (extra != nullptr) msg.AddBody(*extra);
    ASSERT_TRUE(ImPostToSelf(msg));
    Run();
  }
  // The step's own body as the relay makes it.
  static std::unique_ptr<google::protobuf::Message> StepBody(uint32_t step) {
    switch (step) {
      case 0: {
        auto o = std::make_unique<mt::TImFileShareOfferInfo>();
        o->set_peerno("bob@localhost");
        o->set_filetype(1);
        o->set_filename("report.pdf");
        o->set_filesize(1234);
        o->set_sender(true);
        return o;
      }
      case 2: return std::make_unique<mt::TString>(Str(""));
      case 3: return std::make_unique<mt::TBOOL32>(Bool(false));
      case 4: return std::make_unique<mt::TU32>(U32(1012));
      case 5: {
        auto p = std::make_unique<mt::TImFileShareProgress>();
        p->set_percent(40);
        p->set_transfersize(500);
        p->set_trasferrate(250);
        p->set_curfilename("report.pdf");
        return p;
      }
      default: return nullptr;
    }
  }

  std::string MakeFile(const std::string& name, size_t size) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p.string();
  }

  uint32_t handle_ = 0;
  std::vector<std::unique_ptr<xmpptest::JsonPeer>> devices_;
  std::filesystem::path dir_;
};

// ---------------------------------------------------------------- sends

// bob has lk and ls, both able to take files, and nk, which cannot: the
// file type decides the share description and the devices (walked from the
// friend table's last entry to its first).
TEST_F(FileShareHandlerTest, TheFileTypeDecidesTheDescriptionAndTheDevices) {
  Device("bob", "lk", true);
  Device("bob", "ls", true);
  Device("bob", "nk", false);
  struct Row {
    uint32_t type;
    uint32_t kind;
    uint64_t side;  // width and height
    std::vector<std::string> devices;
    uint32_t picture;
  };
  const Row rows[] = {
      {0, 2, 0, {"lk"}, 0},             // a folder: the file-capable tags only
      {1, 0, 0, {"lk"}, 0},             // a file: lk, not ls
      {2, 1, 32767, {"ls", "lk"}, 1},   // a picture: every device that takes files
      {9, 1, 32767, {"lk"}, 0},         // any other type: an image to the file-capable tags
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("file type " + std::to_string(row.type));
    {
      std::lock_guard<std::mutex> lock(Rec().mu);
      Rec().created.clear();
    }
    const auto [code, fm] = SendFile(SendReq("bob@localhost", row.type, "/home/alice/docs/report.pdf", 4321, true));
    ASSERT_EQ(code, 0u);
    const std::vector<FsCreated> created = Created();
    ASSERT_EQ(created.size(), row.devices.size());
    const TFileManager* group = Handler().FindGroup(fm);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->bPicture, row.picture);
    for (size_t i = 0; i < created.size(); ++i) {
      const FsCreated& c = created[i];
      EXPECT_EQ(c.resource, row.devices[i]);
      EXPECT_EQ(c.folder, "/home/alice/docs");
      EXPECT_EQ(c.manifest.dwCount, 1u);
      EXPECT_EQ(c.manifest.entry.dwKind, row.kind);
      EXPECT_STREQ(c.manifest.entry.szName, "report.pdf");
      EXPECT_EQ(c.manifest.entry.dwSize, 4321u);
      EXPECT_EQ(c.manifest.entry.dwWidth, row.side);
      EXPECT_EQ(c.manifest.entry.dwHeight, row.side);
      EXPECT_EQ(c.manifest.dwLocal, 1u);  // the overwrite flag
      EXPECT_EQ(group->ahSession[i], c.session);
    }
    for (size_t i = created.size(); i < kImFileManagerSlots; ++i) EXPECT_EQ(group->ahSession[i], 0u);
  }
  EXPECT_EQ(Handler().GroupCount(), std::size(rows));
}

// A path without a folder is the name itself, offered from no folder.
TEST_F(FileShareHandlerTest, APathWithoutASlashIsTheNameAlone) {
  Device("bob", "lk", true);
  const auto [code, fm] = SendFile(SendReq("bob@localhost", 1, "notes.txt"));
  ASSERT_EQ(code, 0u);
  const std::vector<FsCreated> created = Created();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_STREQ(created[0].manifest.entry.szName, "notes.txt");
  EXPECT_EQ(created[0].folder, "");
  EXPECT_EQ(created[0].manifest.dwLocal, 0u);
  EXPECT_NE(Handler().FindGroup(fm), nullptr);
}

TEST_F(FileShareHandlerTest, SendsThatCannotBeMadeAreAnsweredWithTheirCode) {
  Device("bob", "ls", true);   // takes pictures only: no file-capable tag
  Device("bob", "nk", false);  // a file-capable tag that cannot take files
  struct Row {
    const char* what;
    mt::TImFileShareReq req;
    uint32_t handle;  // 0: alice's
    uint32_t code;
    const char* error;  // the ERROR line it logs, or null
  };
  const Row rows[] = {
      {"an invalid handle", SendReq("bob@localhost", 1, "/tmp/a.txt"), handle_ + 1, kImErrInvalidHandle, nullptr},
      {"an empty path", SendReq("bob@localhost", 1, ""), 0, JINGLE_ERR_INVALID_ARG, nullptr},
      {"a folder path", SendReq("bob@localhost", 0, "/home/alice/docs/"), 0, JINGLE_ERR_INVALID_ARG, nullptr},
      {"no friend entry", SendReq("nobody@localhost", 1, "/tmp/a.txt"), 0, kImErrPeerNotOnline,
       "[CMtImMsgFileShareHandler::OnQueryFileShare] emErrSubModIm_err_peer_not_online"},
      {"no device qualifies", SendReq("bob@localhost", 1, "/tmp/a.txt"), 0, kImErrNoDevice, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(SendFile(row.req, row.handle).first, row.code);
    const std::string errors = TakeErrors();
    if (row.error != nullptr) {
      EXPECT_NE(errors.find(row.error), std::string::npos) << errors;
    } else {
      EXPECT_EQ(errors, "");
    }
  }
  EXPECT_TRUE(Created().empty());
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// A session that cannot be made stops the send: the one already offered is
// withdrawn, the request is answered once with the client's result and no
// group is left.
TEST_F(FileShareHandlerTest, ACreateSessionFailurePartWayWithdrawsTheSessionsMade) {
  Device("bob", "lk", true);
  Device("bob", "ls", true);
  Device("bob", "np", true);
  {
    std::lock_guard<std::mutex> lock(Rec().mu);
    Rec().failAt = 2;
  }
  EXPECT_EQ(SendFile(SendReq("bob@localhost", 2, "/tmp/p.png")).first, JINGLE_ERR_INVALID_ARG);
  Svc().ExpectNone(ev::Ev_MT_ImSendFile_Rsp);
  const std::vector<FsCreated> created = Created();
  ASSERT_EQ(created.size(), 2u);  // np offered, ls failed, lk not tried
  EXPECT_EQ(created[0].resource, "np");
  EXPECT_EQ(created[1].resource, "ls");
  const std::vector<FsCancelled> cancelled = TakeCancelled();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].session, created[0].session);
  EXPECT_EQ(cancelled[0].hasReceived, 0u);
  EXPECT_EQ(Handler().GroupCount(), 0u);
}

// carol knows alice but has no device online: an offline file with the
// client's handle, no group; that handle's notices keep it.
TEST_F(FileShareHandlerTest, AContactWithoutDevicesGetsAnOfflineFile) {
  Device("carol", "lk", true);
  DeviceGone("carol");
  const std::string path = MakeFile("offline.txt", 2048);
  // A size the client does not take offline: its code, logged.
  EXPECT_EQ(SendFile(SendReq("carol@localhost", 1, path, 0)).first, JINGLE_ERR_INVALID_ARG);
  EXPECT_NE(TakeErrors().find("[CMtImMsgFileShareHandler::OnQueryFileShare] SendOfflineFile eRet[3]"),
            std::string::npos);
  const auto [code, offline] = SendFile(SendReq("carol@localhost", 1, path, 2048));
  ASSERT_EQ(code, 0u);
  EXPECT_NE(offline, 0u);
  EXPECT_EQ(Handler().GroupCount(), 0u);
  EXPECT_TRUE(Created().empty());
  // The client offers the file as its sender: under the offline handle.
  auto offer = Svc().Await(ev::Ev_MT_ImFileShareOffer_Ntf, 20s).WithBodyCount(3).With(U32(handle_)).With(U64(offline));
  ASSERT_TRUE(offer.Found());
  const auto* info = offer.Msg().GetBody<mt::TImFileShareOfferInfo>(2);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->peerno(), "carol@localhost");
  EXPECT_TRUE(info->sender());
  const auto progress = StepBody(5);
  Step(5, offline, progress.get());
  Svc().Prepone(ev::Ev_MT_ImFileShareProgress_Ntf).WithBodyCount(3).With(U32(handle_)).With(U64(offline)).With(*progress);
  for (const char* name : kFsNotices) (void)Svc().Allow(name);  // the client's own later steps, if any
}

// ---------------------------------------------------------------- the slot rules

// Who a step is for: the session a send made first (slot 0) or later.
enum class Under { kNothing, kGroup, kSession };
struct FsEvent {
  uint32_t step;
  int who;  // index of the session in creation order
  Under under;
};
struct FsScenario {
  const char* what;
  uint32_t type;
  std::vector<FsEvent> events;
  std::vector<std::pair<int, uint32_t>> cancels;  // (who, has-received flag) after the first event
  bool groupLeft;
};

TEST_F(FileShareHandlerTest, EachStepOfASendGroupFollowsTheSlotRules) {
  Device("bob", "lk", true);
  Device("bob", "ls", true);
  Device("bob", "np", true);
  // A file goes to np (slot 0) and lk; a picture to np, ls and lk.
  const FsScenario scenarios[] = {
      {"offers: only slot 0", 1, {{0, 0, Under::kGroup}, {0, 1, Under::kNothing}}, {}, true},
      {"the second device starts first",
       1,
       {{1, 1, Under::kGroup}, {5, 1, Under::kGroup}, {2, 1, Under::kGroup}, {3, 0, Under::kSession}},
       {{0, 1}},
       false},
      {"the first device starts", 1, {{1, 0, Under::kGroup}, {2, 0, Under::kGroup}}, {{1, 1}}, false},
      {"progress outside slot 0 is dropped", 1, {{5, 1, Under::kNothing}, {5, 0, Under::kGroup}}, {}, true},
      {"a completion outside slot 0 is dropped", 1, {{2, 1, Under::kNothing}}, {}, true},
      {"both decline", 1, {{3, 0, Under::kNothing}, {3, 1, Under::kGroup}, {5, 1, Under::kSession}}, {}, false},
      {"both fail", 1, {{4, 1, Under::kNothing}, {4, 0, Under::kGroup}}, {}, false},
      {"a picture to every device",
       2,
       {{1, 1, Under::kNothing},
        {1, 0, Under::kGroup},
        {5, 2, Under::kNothing},
        {5, 0, Under::kGroup},
        {2, 1, Under::kNothing},
        {2, 0, Under::kGroup},
        {2, 2, Under::kSession}},
       {},
       false},
  };
  for (const FsScenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    {
      std::lock_guard<std::mutex> lock(Rec().mu);
      Rec().created.clear();
    }
    const auto [code, fm] = SendFile(SendReq("bob@localhost", s.type, "/home/alice/report.pdf"));
    ASSERT_EQ(code, 0u);
    const std::vector<FsCreated> created = Created();
    ASSERT_EQ(created.size(), s.type == 2 ? 3u : 2u);
    EXPECT_EQ(created[0].resource, "np");
    (void)TakeCancelled();
    for (size_t i = 0; i < s.events.size(); ++i) {
      const FsEvent& e = s.events[i];
      SCOPED_TRACE("event " + std::to_string(i));
      const uint64_t session = created[e.who].session;
      const auto body = StepBody(e.step);
      Step(e.step, session, body.get());
      const char* name = kFsNotices[e.step];
      if (e.under == Under::kNothing) {
        Svc().ExpectNone(name);
        continue;
      }
      auto got = Svc().Expect(name).WithBodyCount(body ? 3 : 2).With(U32(handle_));
      got.With(U64(e.under == Under::kGroup ? fm : session));
      if (body) got.With(*body);
      if (i == 0) {
        const std::vector<FsCancelled> cancelled = TakeCancelled();
        ASSERT_EQ(cancelled.size(), s.cancels.size());
        for (size_t k = 0; k < cancelled.size(); ++k) {
          EXPECT_EQ(cancelled[k].session, created[s.cancels[k].first].session);
          EXPECT_EQ(cancelled[k].hasReceived, s.cancels[k].second);
        }
      }
    }
    EXPECT_EQ(Handler().FindGroup(fm) != nullptr, s.groupLeft);
    Svc().ExpectNothingElse();
  }
}

// The starting session becomes the group's only member, in slot 0.
TEST_F(FileShareHandlerTest, TheStartingDeviceIsLeftAloneInSlotZero) {
  uint64_t fm = 0;
  std::vector<FsCreated> created;
  ASSERT_NO_FATAL_FAILURE(SendToLkAndNp(&fm, &created));
  Step(1, created[1].session);
  Svc().Expect(ev::Ev_MT_ImFileShareStart_Ntf).WithBodyCount(2).With(U32(handle_)).With(U64(fm));
  const TFileManager* group = Handler().FindGroup(fm);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ahSession[0], created[1].session);
  for (uint32_t i = 1; i < kImFileManagerSlots; ++i) EXPECT_EQ(group->ahSession[i], 0u);
}

// An incoming file's session is no group's: every step is passed on under it.
TEST_F(FileShareHandlerTest, StepsOfAnIncomingSessionArePassedOnUnderIt) {
  const uint64_t incoming = 0x1234567890ull;
  for (uint32_t step = 0; step < 6; ++step) {
    const auto body = StepBody(step);
    Step(step, incoming, body.get());
    auto got = Svc().Expect(kFsNotices[step]).WithBodyCount(body ? 3 : 2).With(U32(handle_)).With(U64(incoming));
    if (body) got.With(*body);
  }
  // An unknown step, a message without its session, and one that does not
  // come from im itself: nothing.
  Step(6, incoming);
  CMtMsg bare;
  bare.SetMsgId(ev::Ev_MT_ImHandleFileShare_Ntf);
  bare.AddBody(U32(1));
  bare.AddBody(U32(handle_));
  ASSERT_TRUE(ImPostToSelf(bare));
  CMtMsg stranger;
  stranger.SetMsgId(ev::Ev_MT_ImHandleFileShare_Ntf);
  stranger.AddBody(U32(1));
  stranger.AddBody(U32(handle_));
  stranger.AddBody(U64(incoming));
  std::string wire;
  ASSERT_TRUE(stranger.Encode(wire));
  ASSERT_EQ(Svc().PostRaw(kImInsId, EV_MTMSG, wire.data(), static_cast<uint16_t>(wire.size())), 0);
  Run();
  Svc().ExpectNothingElse();
}

// ---------------------------------------------------------------- requests on sessions

TEST_F(FileShareHandlerTest, ACancelWithTheGroupHandleCancelsEverySlot) {
  uint64_t fm = 0;
  std::vector<FsCreated> created;
  ASSERT_NO_FATAL_FAILURE(SendToLkAndNp(&fm, &created));
  (void)TakeCancelled();
  const mt::TU32 h = U32(handle_);
  const mt::TU64 target = U64(fm);
  Send(Request(ev::Ev_MT_ImCancelFile_Req, {&h, &target}));
  Svc().Expect(ev::Ev_MT_ImCancelFile_Rsp).WithPath(RequestPath()).WithBodyCount(3).With(U32(0)).With(h).With(target);
  const std::vector<FsCancelled> cancelled = TakeCancelled();
  ASSERT_EQ(cancelled.size(), kImFileManagerSlots + 1);
  for (uint32_t i = 0; i < kImFileManagerSlots; ++i) {
    EXPECT_EQ(cancelled[i].session, i < 2 ? created[i].session : 0u) << i;
    EXPECT_EQ(cancelled[i].hasReceived, 0u);
  }
  EXPECT_EQ(cancelled[kImFileManagerSlots].session, fm);
  EXPECT_EQ(cancelled[kImFileManagerSlots].result, err_invalid_handle);  // no session of the client's
  // The group stays until its sessions' notices.
  EXPECT_NE(Handler().FindGroup(fm), nullptr);
}

TEST_F(FileShareHandlerTest, SessionRequestsPassTheClientsResult) {
  const mt::TU32 h = U32(handle_);
  const mt::TU32 wrong = U32(handle_ + 1);
  const mt::TU64 unknown = U64(0x4242424200ull);
  const mt::TBOOL32 yes = Bool(true);
  const mt::TBOOL32 no = Bool(false);
  const mt::TString path = Str(dir_.string() + "/in.bin");
  const mt::TString folder = Str(dir_.string());
  struct Row {
    const char* what;
    const char* req;
    const char* rsp;
    std::vector<const google::protobuf::Message*> bodies;
    uint32_t code;
  };
  const Row rows[] = {
      {"accept, invalid handle", ev::Ev_MT_ImAcceptFile_Req, ev::Ev_MT_ImAcceptFile_Rsp,
       {&wrong, &unknown, &yes, &yes, &path}, kImErrInvalidHandle},
      {"accept to a path, unknown session", ev::Ev_MT_ImAcceptFile_Req, ev::Ev_MT_ImAcceptFile_Rsp,
       {&h, &unknown, &yes, &yes, &path}, err_invalid_handle},
      {"accept to the save folder, unknown session", ev::Ev_MT_ImAcceptFile_Req, ev::Ev_MT_ImAcceptFile_Rsp,
       {&h, &unknown, &yes, &no, &path}, err_invalid_handle},
      {"decline, unknown session", ev::Ev_MT_ImAcceptFile_Req, ev::Ev_MT_ImAcceptFile_Rsp,
       {&h, &unknown, &no, &no, &path}, err_invalid_handle},
      {"cancel, invalid handle", ev::Ev_MT_ImCancelFile_Req, ev::Ev_MT_ImCancelFile_Rsp, {&wrong, &unknown},
       kImErrInvalidHandle},
      {"cancel, unknown session: done", ev::Ev_MT_ImCancelFile_Req, ev::Ev_MT_ImCancelFile_Rsp, {&h, &unknown}, 0},
      {"save folder, invalid handle", ev::Ev_MT_ImSetFileSavePath_Req, ev::Ev_MT_ImSetFileSavePath_Rsp,
       {&wrong, &folder}, kImErrInvalidHandle},
      {"save folder", ev::Ev_MT_ImSetFileSavePath_Req, ev::Ev_MT_ImSetFileSavePath_Rsp, {&h, &folder}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CMtMsg req = Request(row.req);
    for (const auto* b : row.bodies) req.AddBody(*b);
    Send(req);
    auto got = Svc().Expect(row.rsp).WithPath(RequestPath()).WithBodyCount(
        static_cast<uint32_t>(row.bodies.size() + 1));
    got.With(U32(row.code));
    for (const auto* b : row.bodies) got.With(*b);
  }
}

// The bit rate is no handle: answered 0 whether logged in or not.
TEST_F(FileShareHandlerTest, TheBitRateIsAnsweredZeroEvenLoggedOut) {
  const mt::TU32 rate = U32(512);
  Send(Request(ev::Ev_MT_ImSetFileTransferBitRate_Req, {&rate}));
  Svc().Expect(ev::Ev_MT_ImSetFileTransferBitRate_Rsp).WithPath(RequestPath()).WithBodyCount(2).With(U32(0)).With(rate);
  ASSERT_TRUE(Logout(handle_));
  handle_ = 0;
  Send(Request(ev::Ev_MT_ImSetFileTransferBitRate_Req, {&rate}));
  Svc().Expect(ev::Ev_MT_ImSetFileTransferBitRate_Rsp).WithPath(RequestPath()).WithBodyCount(2).With(U32(0)).With(rate);
}

// ---------------------------------------------------------------- room pictures

TEST_F(FileShareHandlerTest, APictureGoesIntoARoomKnownByItsId) {
  ASSERT_TRUE(RunUntil([] {
    char service[64] = {};
    return LibJingleEx::GetConferenceService(service, sizeof service) == 0;
  }, 20s));
  mt::TImMulitChatCreateInfo info;
  info.set_chatname("Pictures");
  const mt::TU32 h = U32(handle_);
  Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
  auto created = Svc().Await(ev::Ev_MT_ImMulitChatCreate_Rsp, 20s);
  ASSERT_TRUE(created.Found());
  const auto* room = created.Msg().GetBody<mt::TImMulitChatCreateInfo>(2);
  ASSERT_NE(room, nullptr);
  ASSERT_NE(room->sessionid(), 0u);

  const std::string picture = MakeFile("shot.png", 3000);
  mt::TImGroupChatFileShareReq req;
  req.set_sessionid(0);
  req.set_filetype(2);
  req.set_filepath(picture);
  req.set_filesize(3000);
  req.set_contextid(5);
  req.set_picsessionid("old-id");
  req.mutable_roomid()->set_roomid(room->roomid());
  req.set_overwrite(false);
  Send(Request(ev::Ev_MT_ImSendGroupChatFile_Req, {&h, &req}));
  auto rsp = Svc().Expect(ev::Ev_MT_ImSendGroupChatFile_Rsp).WithPath(RequestPath()).WithBodyCount(3).With(U32(0)).With(h);
  ASSERT_TRUE(rsp.Found());
  const auto* answered = rsp.Msg().GetBody<mt::TImGroupChatFileShareReq>(2);
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->sessionid(), room->sessionid());
  EXPECT_NE(answered->picsessionid(), "old-id");
  EXPECT_FALSE(answered->picsessionid().empty());
  EXPECT_EQ(answered->filepath(), picture);
  EXPECT_EQ(answered->roomid().roomid(), room->roomid());

  // Only pictures go into rooms; a size the client does not take is its code.
  struct Row {
    uint32_t type;
    uint32_t size;
    uint32_t code;
  };
  for (const Row& row : {Row{1, 3000, kImErrOnlyPictures}, Row{2, 0, JINGLE_ERR_INVALID_ARG}}) {
    SCOPED_TRACE(row.type);
    mt::TImGroupChatFileShareReq bad = req;
    bad.set_filetype(row.type);
    bad.set_filesize(row.size);
    Send(Request(ev::Ev_MT_ImSendGroupChatFile_Req, {&h, &bad}));
    auto got = Svc().Expect(ev::Ev_MT_ImSendGroupChatFile_Rsp).WithPath(RequestPath()).WithBodyCount(3);
    got.With(U32(row.code)).With(h);
    const auto* back = got.Msg().GetBody<mt::TImGroupChatFileShareReq>(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->picsessionid(), "old-id");
  }
}

// ---------------------------------------------------------------- offline completions

class FileShareOfflineTest : public FileShareHandlerTest {
 protected:
  // The relay's notice of a received offline file.
  void OfflineDone(uint64_t session, const std::string& path) {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_ImHandleOfflineFileShare_Ntf);
    msg.AddBody(U32(2));
    msg.AddBody(U32(handle_));
    msg.AddBody(U64(session));
    msg.AddBody(Str(path));
    ASSERT_TRUE(ImPostToSelf(msg));
    Run();
  }
  void ExpectComplete(uint64_t session, const std::string& path) {
    Svc().Expect(ev::Ev_MT_ImFileShareComplete_Ntf).WithBodyCount(3).With(U32(handle_)).With(U64(session)).With(Str(path));
  }
  void Overflow() {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_Inner_ImNotifyOfflineFileMsgOverflow_Ntf);
    msg.AddBody(U32(handle_));
    msg.AddBody(Str("bob@localhost/lk"));
    msg.AddBody(Str("big.iso"));
    msg.AddBody(U32(0x77));
    ASSERT_TRUE(ImPostToSelf(msg));
    Run();
  }
};

TEST_F(FileShareOfflineTest, EachCompletionWaitsUntilTheNextOrThreeHundredMillisecondsOfQuiet) {
  OfflineDone(0xA1, "/recv/one.txt");
  Svc().ExpectNone(ev::Ev_MT_ImFileShareComplete_Ntf);
  Advance(100);
  Svc().ExpectNone(ev::Ev_MT_ImFileShareComplete_Ntf);
  OfflineDone(0xA2, "/recv/two.txt");  // sends the first on
  ExpectComplete(0xA1, "/recv/one.txt");
  Advance(200);
  Svc().ExpectNone(ev::Ev_MT_ImFileShareComplete_Ntf);
  EXPECT_TRUE(Handler().HoldsOfflineCompletion());
  Advance(200);  // past 300 ms after the second (the timer fires on the clock step after its time)
  ExpectComplete(0xA2, "/recv/two.txt");
  EXPECT_FALSE(Handler().HoldsOfflineCompletion());
  Advance(1000);
  Svc().ExpectNothingElse();
}

// The overflow notice goes out under its public name with its bodies; a
// completion held then goes out with it instead of waiting for a next one.
TEST_F(FileShareOfflineTest, TheOverflowNoticeIsPassedOnAndReleasesAHeldCompletion) {
  Overflow();
  auto notice = Svc().Expect(ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf).WithBodyCount(4);
  notice.With(U32(handle_)).With(Str("bob@localhost/lk")).With(Str("big.iso")).With(U32(0x77));
  OfflineDone(0xB1, "/recv/three.txt");
  Overflow();
  ExpectComplete(0xB1, "/recv/three.txt");
  Svc().Expect(ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf).WithBodyCount(4);
  EXPECT_FALSE(Handler().HoldsOfflineCompletion());
  Advance(1000);
  Svc().ExpectNothingElse();
}

}  // namespace fileshare_handler_test
