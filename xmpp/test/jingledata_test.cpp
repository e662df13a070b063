// The client data: login settings and their conversion into the XMPP client
// settings, flags and accessors, server time on the platform clock, caps
// words, the contacts' presence table, and the waits of the session start
// and end that must not hold the data lock.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "xmppengine/cryptstring.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/scoped_env.h"

namespace {

using namespace std::chrono_literals;

TLoginSettings BaseLogin() {
  TLoginSettings l{};
  std::strcpy(l.szUserName, "alice");
  std::strcpy(l.szDomain, "localhost");
  std::strcpy(l.szPassword, "s3cret");
  std::strcpy(l.szHost, "127.0.0.1");
  std::strcpy(l.szResource, "desk");
  return l;
}

std::string Secret(const talk_base::CryptString& s) {
  std::vector<char> text(s.GetLength() + 1, 0);
  s.CopyTo(text.data(), true);
  return text.data();
}

bool AllZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Waits (in real time, bounded) until pred holds.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::yield();
  }
  return pred();
}

class JingleDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
  }
  void TearDown() override {
    g_cJingleData.ResetSession();
    g_cJingleData.ClearLists();
  }
};

// ---------------------------------------------------------------- login conversion

TEST_F(JingleDataTest, LoginToClientSettingsTable) {
  struct Case {
    const char* name;
    void (*edit)(TLoginSettings*);
    const char* user;
    const char* resource;
    int port;
    bool tls;
    bool compression;
    int proxy;
    int proxy_port;
    bool proxy_auth;
    const char* proxy_pass;
    uint16_t stored_proxy_port;
  };
  const Case cases[] = {
      {"plain", [](TLoginSettings* l) { l->wPort = 5333; }, "alice", "desk", 5333, false, false, 0, 0, false, "", 0},
      {"port 0 and no resource", [](TLoginSettings* l) { l->szResource[0] = '\0'; }, "alice", "", 5222, false,
       false, 0, 0, false, "", 0},
      {"tls", [](TLoginSettings* l) { l->bUseTls = 1; }, "alice", "desk", 5222, true, false, 0, 0, false, "", 0},
      {"compression switches tls off",
       [](TLoginSettings* l) {
         l->bUseTls = 1;
         l->bUseCompression = 1;
       },
       "alice", "desk", 5222, false, true, 0, 0, false, "", 0},
      {"socks5 port 0",
       [](TLoginSettings* l) {
         l->bUseSocks5 = 1;
         std::strcpy(l->szProxyHost, "127.0.0.1");
         std::strcpy(l->szProxyUser, "pu");
         std::strcpy(l->szProxyPassword, "pp");
       },
       "alice", "desk", 5222, false, false, 2, 1080, true, "pp", 1080},
      {"socks5 without a user",
       [](TLoginSettings* l) {
         l->bUseSocks5 = 1;
         l->wProxyPort = 1081;
         std::strcpy(l->szProxyPassword, "kept");
       },
       "alice", "desk", 5222, false, false, 2, 1081, false, "kept", 1081},
  };
  zurtest::ScopedEnv env({}, {"MTSTACK_IM_CA_FILE", "MTSTACK_IM_REQUIRE_TLS", "MTSTACK_IM_ALLOW_PLAIN"});
  for (const Case& c : cases) {
    TLoginSettings login = BaseLogin();
    c.edit(&login);
    g_cJingleData.SetLoginInfo(login);
    buzz::XmppClientSettings settings;
    LoginInf2Xmpp(&g_cJingleData, &settings);
    EXPECT_EQ(settings.user(), c.user) << c.name;
    EXPECT_EQ(settings.host(), "localhost") << c.name;
    EXPECT_EQ(settings.resource(), c.resource) << c.name;
    EXPECT_EQ(Secret(settings.pass()), "s3cret") << c.name;
    EXPECT_EQ(settings.server().hostname(), "127.0.0.1") << c.name;
    EXPECT_EQ(settings.server().port(), c.port) << c.name;
    EXPECT_EQ(settings.use_tls(), c.tls) << c.name;
    EXPECT_EQ(settings.use_compression(), c.compression) << c.name;
    EXPECT_EQ(static_cast<int>(settings.proxy()), c.proxy) << c.name;
    EXPECT_EQ(settings.proxy_port(), c.proxy_port) << c.name;
    EXPECT_EQ(settings.use_proxy_auth(), c.proxy_auth) << c.name;
    EXPECT_EQ(Secret(settings.proxy_pass()), c.proxy_pass) << c.name;
    EXPECT_EQ(g_cJingleData.Login().wProxyPort, c.stored_proxy_port) << c.name;
    EXPECT_EQ(settings.require_tls(), c.tls) << c.name;  // a login that uses TLS requires it
    EXPECT_FALSE(settings.allow_plain()) << c.name;
    EXPECT_TRUE(settings.ca_file().empty()) << c.name;
    // The secrets live on in the settings only.
    EXPECT_TRUE(AllZero(g_cJingleData.Login().szPassword, 64)) << c.name;
    EXPECT_TRUE(AllZero(g_cJingleData.Login().szProxyPassword, 64)) << c.name;
  }
}

TEST_F(JingleDataTest, LoginSettingsFromTheEnvironment) {
  struct Case {
    const char* ca;
    const char* require;
    const char* plain;
    std::string ca_file;
    bool require_tls;
    bool allow_plain;
  };
  const Case cases[] = {
      {"/etc/test-ca.pem", "1", "1", "/etc/test-ca.pem", true, true},
      {"", "0", "yes", "", false, false},
      {nullptr, nullptr, "1", "", false, true},
  };
  for (const Case& c : cases) {
    zurtest::ScopedEnv env({}, {"MTSTACK_IM_CA_FILE", "MTSTACK_IM_REQUIRE_TLS", "MTSTACK_IM_ALLOW_PLAIN"});
    if (c.ca != nullptr) env.Set("MTSTACK_IM_CA_FILE", c.ca);
    if (c.require != nullptr) env.Set("MTSTACK_IM_REQUIRE_TLS", c.require);
    if (c.plain != nullptr) env.Set("MTSTACK_IM_ALLOW_PLAIN", c.plain);
    g_cJingleData.SetLoginInfo(BaseLogin());
    buzz::XmppClientSettings settings;
    LoginInf2Xmpp(&g_cJingleData, &settings);
    EXPECT_EQ(settings.ca_file(), c.ca_file);
    EXPECT_EQ(settings.require_tls(), c.require_tls);
    EXPECT_EQ(settings.allow_plain(), c.allow_plain);
  }
}

TEST_F(JingleDataTest, InvalidJidIsLoggedAndTheLoginGoesOn) {
  TLoginSettings login = BaseLogin();
  login.szUserName[0] = '\0';
  g_cJingleData.SetLoginInfo(login);
  buzz::XmppClientSettings settings;
  LoginInf2Xmpp(&g_cJingleData, &settings);
  EXPECT_EQ(settings.host(), "localhost");
  EXPECT_EQ(Secret(settings.pass()), "s3cret");
}

TEST_F(JingleDataTest, ResetSessionWipesTheStoredPasswords) {
  TLoginSettings login = BaseLogin();
  std::strcpy(login.szProxyPassword, "proxy-secret");
  g_cJingleData.SetLoginInfo(login);
  ASSERT_STREQ(g_cJingleData.Login().szPassword, "s3cret");
  g_cJingleData.ResetSession();
  EXPECT_TRUE(AllZero(g_cJingleData.Login().szPassword, 64));
  EXPECT_TRUE(AllZero(g_cJingleData.Login().szProxyPassword, 64));
}

TEST_F(JingleDataTest, InitialPresenceAndSavePath) {
  struct Case {
    uint32_t initial;
    uint32_t before;
    uint32_t after;
  };
  const Case cases[] = {{0, 0, 0}, {1, 3, 3}, {2, 5, 2}, {6, 0, 6}, {4, 5, 4}};
  for (const Case& c : cases) {
    g_cJingleData.m_dwPresence = c.before;
    TLoginSettings login = BaseLogin();
    login.dwInitialPresence = c.initial;
    g_cJingleData.SetLoginInfo(login);
    EXPECT_EQ(g_cJingleData.m_dwPresence, c.after) << c.initial;
  }
  TLoginSettings login = BaseLogin();
  g_cJingleData.SetLoginInfo(login);
  char cwd[256] = {};
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(g_cJingleData.GetFileSavePath(), cwd);
  std::strcpy(login.szDefaultSavePath, "/var/save");
  g_cJingleData.SetLoginInfo(login);
  EXPECT_EQ(g_cJingleData.GetFileSavePath(), "/var/save");
  // Over-long folders are cut and stay terminated.
  std::string long_path(400, 'p');
  g_cJingleData.SetFileSavePath(long_path.c_str());
  EXPECT_EQ(g_cJingleData.GetFileSavePath(), std::string(255, 'p'));
  g_cJingleData.SetTempPath(long_path.c_str());
  EXPECT_EQ(std::string(g_cJingleData.GetTempPath()), std::string(255, 'p'));
  g_cJingleData.SetTempPath("");
  // A record whose texts fill their fields is kept terminated.
  TLoginSettings full = BaseLogin();
  std::memset(full.szDefaultSavePath, 'q', sizeof(full.szDefaultSavePath));
  g_cJingleData.SetLoginInfo(full);
  EXPECT_EQ(g_cJingleData.GetFileSavePath(), std::string(255, 'q'));
}

// ---------------------------------------------------------------- flags and values

TEST_F(JingleDataTest, StreamBitRateTable) {
  const std::pair<uint32_t, uint64_t> cases[] = {{0, 0}, {1, 8192}, {8, 8192}, {9, 9216}, {100, 102400}};
  for (auto [kbps, rate] : cases) {
    g_cJingleData.SetFileShareStreamBitRate(kbps);
    EXPECT_EQ(g_cJingleData.GetFileShareStreamBitRate(), rate) << kbps;
  }
}

TEST_F(JingleDataTest, ServerTimeOnThePlatformClock) {
  ZurManualClock clock;
  uint32_t local = g_cJingleData.GetServerTime();
  EXPECT_EQ(local, static_cast<uint32_t>(ZurClockWallNowSec()));
  g_cJingleData.SetServerTime(1700000000, JGetTickCount());
  clock.Advance(2500);
  EXPECT_EQ(g_cJingleData.GetServerTime(), 1700000002u);
  g_cJingleData.ResetSession();
  EXPECT_EQ(g_cJingleData.GetServerTime(), static_cast<uint32_t>(ZurClockWallNowSec()));
}

TEST_F(JingleDataTest, ModifyTimeZoneWithoutServerTimeChangesOnlyTheOffset) {
  zurtest::ScopedEnv env({{"TZ", "UTC0"}});
  g_cJingleData.ModifyTimeZone();
  EXPECT_EQ(g_cJingleData.TimeZoneOffset(), 0);
  env.Set("TZ", "CST-8");
  g_cJingleData.ModifyTimeZone();
  EXPECT_EQ(g_cJingleData.TimeZoneOffset(), -8 * 3600);
  EXPECT_EQ(g_cJingleData.GetServerTime(), static_cast<uint32_t>(ZurClockWallNowSec()));
  // With a server time stored, it moves by the change of the offset.
  g_cJingleData.SetServerTime(1000000, JGetTickCount());
  env.Set("TZ", "UTC0");
  g_cJingleData.ModifyTimeZone();
  EXPECT_EQ(g_cJingleData.TimeZoneOffset(), 0);
  EXPECT_EQ(g_cJingleData.GetServerTime(), 1000000u - 8 * 3600);
}

TEST_F(JingleDataTest, StateFlagsAndReset) {
  g_cJingleData.SetLoginOK();
  g_cJingleData.SetReady(true);
  g_cJingleData.SetPipeBroken(true);
  EXPECT_TRUE(g_cJingleData.IsReady());
  EXPECT_TRUE(g_cJingleData.IsPipeBroken());
  g_cJingleData.SetJingleIfState(STATE_LOGGING);
  EXPECT_TRUE(g_cJingleData.IsLogging());
  EXPECT_FALSE(g_cJingleData.IsIdle());
  g_cJingleData.SetJingleIfState(STATE_SERVICE);
  EXPECT_TRUE(g_cJingleData.IsInService());
  g_cJingleData.SetJingleIfState(STATE_IDLE);
  int marker = 0;
  g_cJingleData.SetEncryptEnable(&marker);
  EXPECT_TRUE(g_cJingleData.IsEncryptEnable());
  g_cJingleData.SetEncryptEnable(nullptr);
  EXPECT_FALSE(g_cJingleData.IsEncryptEnable());
  TJidRecord self{"alice", "localhost", "desk"};
  g_cJingleData.SetSelfJid(self);
  EXPECT_TRUE(IsSameJid(g_cJingleData.GetSelfJid(), self));
  bool inited = g_cJingleData.IsInited();
  g_cJingleData.ResetSession();
  EXPECT_FALSE(g_cJingleData.IsLoginReady());
  EXPECT_EQ(g_cJingleData.GetAppHandle(), 0u);
  EXPECT_FALSE(g_cJingleData.IsReady());
  EXPECT_EQ(g_cJingleData.IsInited(), inited);
  g_cJingleData.SetPipeBroken(false);
}

TEST_F(JingleDataTest, CapsWordsTable) {
  struct Case {
    uint32_t share, audio, video, call;
    bool any;
    const char* words;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false, ""},
      {0, 0, 1, 0, true, "video utf8"},
      {1, 0, 0, 0, true, "share-v1 share-v2 utf8"},
      {1, 1, 1, 1, true, "share-v1 share-v2 audio video call utf8"},
      {0, 1, 0, 1, true, "audio call utf8"},
  };
  for (const Case& c : cases) {
    TLoginSettings login = BaseLogin();
    login.bFileShare = c.share;
    login.bAudio = c.audio;
    login.bVideo = c.video;
    login.bCall = c.call;
    g_cJingleData.SetLoginInfo(login);
    std::string ext;
    EXPECT_EQ(g_cJingleData.GetCapsExt(&ext), c.any) << c.words;
    EXPECT_EQ(ext, c.words);
  }
}

TEST_F(JingleDataTest, FriendPresenceAndResources) {
  TJidRecord bob{"bob", "localhost", "phone"};
  EXPECT_EQ(g_cJingleData.GetFriendPresence(bob), 0);
  TFriendResource out[2] = {};
  uint32_t count = 2;
  EXPECT_EQ(g_cJingleData.GetFriendAllInfo(bob, out, &count), nullptr);
  EXPECT_EQ(count, 0u);
  {
    JAutoLock lock;
    TMemberGroup* group = g_cJingleData.FindOrAddMemberGroup(bob);
    EXPECT_EQ(group->jid.resource[0], '\0');
    EXPECT_EQ(g_cJingleData.FindOrAddMemberGroup(bob), group);
    const std::pair<const char*, int32_t> resources[] = {{"phone", 5}, {"desk", 4}, {"tab", 3}};
    for (auto [name, presence] : resources) {
      auto* r = new TResourceEntry();
      std::strcpy(r->szResource, name);
      r->nPresence = presence;
      r->bShareV1 = presence == 4;
      group->resources.push_back(r);
    }
  }
  TJidRecord other_resource{"bob", "localhost", "elsewhere"};
  EXPECT_EQ(g_cJingleData.GetFriendPresence(other_resource), 4);
  count = 2;
  ASSERT_EQ(g_cJingleData.GetFriendAllInfo(bob, out, &count), out);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(out[1].szResource, "desk");
  EXPECT_EQ(out[1].dwPresence, 4u);
  EXPECT_EQ(out[1].bFileShare, 1u);
}

TEST_F(JingleDataTest, PostsWithoutAWorkerAreDroppedAndFreed) {
  struct Counted : talk_base::MessageData {
    explicit Counted(int* n) : n_(n) {}
    ~Counted() override { ++*n_; }
    int* n_;
  };
  int freed = 0;
  ASSERT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  g_cJingleData.PostToXmppApp(1, new Counted(&freed));
  g_cJingleData.PostDelayedToXmppApp(10, 2, new Counted(&freed));
  g_cJingleData.PostDelayed(10, nullptr, 3, new Counted(&freed));
  EXPECT_EQ(freed, 3);
}

// The teardown leaves the client ready to be initialised again in the same
// process.
TEST_F(JingleDataTest, InitUninitAndInitAgain) {
  g_cJingleData.Init();
  EXPECT_TRUE(g_cJingleData.IsInited());
  EXPECT_STREQ(g_cJingleData.m_szDefaultGroupName, "未分组联系人");
  g_cJingleData.ResetSession();
  EXPECT_TRUE(g_cJingleData.IsInited());  // a logout keeps the client initialised
  g_cJingleData.Uninit();
  EXPECT_FALSE(g_cJingleData.IsInited());
  g_cJingleData.Init();
  EXPECT_TRUE(g_cJingleData.IsInited());
  g_cJingleData.Uninit();
}

// ---------------------------------------------------------------- waits without the data lock

// The session start waits on the start semaphore; the previous session's end
// (the application and the worker) needs the data lock meanwhile.
TEST_F(JingleDataTest, SetAppHandleWaitsForTheSemaphoreWithoutTheDataLock) {
  g_cJingleData.TakeStartSem();  // a session still runs
  std::atomic<bool> returned{false};
  std::thread starter([&returned] {
    g_cJingleData.SetAppHandle(77);
    returned = true;
  });
  bool locked_while_waiting = WaitFor([&returned] {
    std::unique_lock<std::recursive_mutex> lock(g_cJingleData.DataLock(), std::try_to_lock);
    return lock.owns_lock() && g_cJingleData.GetAppHandle() == 77 && g_cJingleData.GetXmppApp() != nullptr &&
           !returned;
  });
  EXPECT_TRUE(locked_while_waiting);
  EXPECT_FALSE(returned);
  g_cJingleData.GiveStartSem();  // the previous session ends
  starter.join();
  EXPECT_TRUE(returned);

  CXmppApp* worker = g_cJingleData.GetXmppApp();
  ASSERT_NE(worker, nullptr);
  worker->Post(worker, talk_base::kQuitMessageId);
  g_cJingleData.SetLogoutOK();
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  g_cJingleData.GiveStartSem();
}

std::atomic<bool> g_logout_started{false};
void WatchLogoutLine(const char* text) {
  if (std::strstr(text, "CJingleData::SetLogoutOK start") != nullptr) g_logout_started = true;
}

char ThreadState(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// Runs on the worker while SetLogoutOK waits for it: the worker's last
// handler takes the data lock, then the worker ends.
class LockOnTheWorker : public talk_base::MessageHandler {
 public:
  explicit LockOnTheWorker(std::atomic<pid_t>* waiter) : waiter_(waiter) {}
  void OnMessage(talk_base::Message*) override {
    WaitFor([this] { return g_logout_started && *waiter_ != 0 && ThreadState(*waiter_) == 'S'; });
    got_lock = WaitFor(
        [] {
          std::unique_lock<std::recursive_mutex> lock(g_cJingleData.DataLock(), std::try_to_lock);
          return lock.owns_lock();
        },
        2000ms);
    talk_base::Thread::Current()->Quit();
  }
  std::atomic<bool> got_lock{false};

 private:
  std::atomic<pid_t>* waiter_;
};

TEST_F(JingleDataTest, SetLogoutOKJoinsTheWorkerWithoutTheDataLock) {
  g_cJingleData.SetAppHandle(5);
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  ASSERT_NE(worker, nullptr);
  XmppInitLogLevels();
  XmppSetOutputs(nullptr, &WatchLogoutLine);
  g_logout_started = false;
  std::atomic<pid_t> waiter{0};
  LockOnTheWorker handler(&waiter);
  std::thread ender([&waiter] {
    waiter = static_cast<pid_t>(syscall(SYS_gettid));
    g_cJingleData.SetLogoutOK();
  });
  worker->Post(&handler, 1);
  ender.join();
  XmppSetOutputs(nullptr, nullptr);
  EXPECT_TRUE(handler.got_lock);
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  g_cJingleData.GiveStartSem();
}

// The conference service copy and the deny list are the session's: set and
// read from any thread, emptied when the session is reset.
TEST(JingleDataSessionCopies, ConferenceJidAndDenyList) {
  g_cJingleData.ResetSession();
  EXPECT_EQ(g_cJingleData.GetConferenceJid(), "");
  EXPECT_FALSE(g_cJingleData.IsGetConferenceJid());
  g_cJingleData.SetConferenceJid("conference.localhost");
  EXPECT_EQ(g_cJingleData.GetConferenceJid(), "conference.localhost");
  EXPECT_TRUE(g_cJingleData.IsGetConferenceJid());

  g_cJingleData.AddDenyJid("bob", "localhost");
  g_cJingleData.AddDenyJid("carol", "localhost");
  g_cJingleData.AddDenyJid("bob", "localhost");  // no duplicate
  g_cJingleData.AddDenyJid(nullptr, nullptr);     // nothing
  auto list = g_cJingleData.DenyList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], std::make_pair(std::string("bob"), std::string("localhost")));
  EXPECT_EQ(list[1], std::make_pair(std::string("carol"), std::string("localhost")));

  std::thread reader([] {
    for (int i = 0; i < 100; ++i) {
      (void)g_cJingleData.GetConferenceJid();
      (void)g_cJingleData.DenyList();
    }
  });
  for (int i = 0; i < 100; ++i) g_cJingleData.AddDenyJid("dave", std::to_string(i % 3).c_str());
  reader.join();
  EXPECT_EQ(g_cJingleData.DenyList().size(), 5u);

  g_cJingleData.ResetSession();
  EXPECT_EQ(g_cJingleData.GetConferenceJid(), "");
  EXPECT_TRUE(g_cJingleData.DenyList().empty());
}

}  // namespace
