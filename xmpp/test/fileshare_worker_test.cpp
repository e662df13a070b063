// File sharing on the worker with a real stream (prosody): each stream gets
// its session manager, session manager task and share session client; an
// offer goes out through the stream; the stream's end takes it all down.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "fileshare/fileShareClient.h"
#include "fileshare/fileShareSessionClient.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/p2p/session.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/cryptstring.h"
#include "xmpptest/prosody.h"
#include "zurtest/temp_dir.h"

#include "worker_fixture.h"

namespace fileshare_worker_test {

using worker_fixture::Event;
using worker_fixture::Jid;
using worker_fixture::Note;

class FileShareWorkerTest : public worker_fixture::WorkerStage<Event> {
 protected:
  void SetUp() override {
    HookNotes();
    g_cJingleData.SetPipeBroken(false);
    g_cJingleData.m_bClearAllFileShareSessions = 0;
    addresses_ = g_cJingleData.GetP2PLocalAddresses();
    g_cJingleData.SetP2PLocalAddresses("127.0.0.1");
    NewWorker(false);  // the stanzas go to the server
  }
  void TearDown() override {
    EndWorker();
    UnhookNotes();
    g_cJingleData.SetP2PLocalAddresses(addresses_.c_str());
    g_cJingleData.m_bClearAllFileShareSessions = 0;
  }
  static talk_base::CryptString Secret(const std::string& text) {
    talk_base::InsecureCryptStringImpl impl;
    impl.SetPassword(text.data(), text.size());
    return talk_base::CryptString(impl);
  }
  LoginData* Login(uint16_t port) {
    auto* login = new LoginData();
    login->settings.set_user("walter");
    login->settings.set_host(xmpptest::Prosody::kDomain);
    login->settings.set_resource("desk");
    login->settings.set_pass(Secret("secret"));
    login->settings.set_server(talk_base::SocketAddress("127.0.0.1", port));
    return login;
  }
  bool WaitEvent(uint16_t id) {
    return recorder_.Wait([&] {
      for (const Event& e : recorder_.events) {
        if (e.id == id) return true;
      }
      return false;
    });
  }
  std::string addresses_;
};

TEST_F(FileShareWorkerTest, EachStreamHasItsSessionLayerAndOffersGoThroughIt) {
  xmpptest::Prosody prosody;
  prosody.AddUser("walter", "secret");
  prosody.AddUser("bob", "secret");
  ASSERT_TRUE(prosody.Start());
  ASSERT_TRUE(g_cJingleData.IsFileShareEnabled());
  ASSERT_TRUE(app_->Start("XmppApp"));
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(Login(prosody.Port())));
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGIN_ACK));
  XmppPump* pump = app_->GetPump();
  ASSERT_TRUE(worker_->Until([&] { return pump->file_share_session_client() != nullptr; }));
  worker_->Run([&] {
    EXPECT_EQ(pump->file_share_session_client()->own_jid(), "walter@localhost/desk");
    ASSERT_NE(pump->session_manager(), nullptr);
    EXPECT_EQ(pump->session_manager()->GetClient(NS_QUORVAN_SHARE_SESSION), pump->file_share_session_client());
    EXPECT_EQ(pump->session_manager()->settings().local_addresses, "127.0.0.1");
  });

  // An offer to a resource that is not online: the server refuses the
  // initiate, the session ends before any byte went through, and the
  // transfer is kept for the in-band way, without a word to the user.
  zurtest::TempDir dir("fs_worker");
  std::ofstream(dir.path() + "/f.txt") << "hello";
  TFileShareManifest manifest = {};
  ManifestAddFile(&manifest, "f.txt", 5);
  auto* client = new FileShareClient();
  app_->Post(app_.get(), EV_JINGLE_XMPP_CREATE_FILESESSION_CMD,
             new ShareData(Jid("bob", "localhost", "away"), manifest, client, dir.path().c_str()));
  ASSERT_TRUE(recorder_.Wait([&] {
    for (const Note& n : recorder_.notes) {
      if (n.id == ON_FILE_OFFER) return true;
    }
    return false;
  }));
  const auto offers = recorder_.NotesOf(ON_FILE_OFFER);
  ASSERT_EQ(offers.size(), 1u);
  ASSERT_EQ(offers[0].data.size(), 508u);
  uint64_t handle = 0;
  uint32_t sender = 0;
  std::memcpy(&handle, offers[0].data.data(), 8);
  std::memcpy(&sender, offers[0].data.data() + 504, 4);
  EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(sender, 1u);
  // The session is dropped without a word to the user; the in-band start
  // that follows goes to the same missing resource, and the transfer ends
  // when the server refuses it too (failure, reason 2) or, when the stream
  // ends first, with the logout (cancel, reason 1): one end either way.
  ASSERT_TRUE(worker_->Until([&] { return !pump->HasFileShareClient(client) || client->m_pSession == nullptr; }));
  EXPECT_TRUE(recorder_.NotesOf(ON_FILE_CANCEL).empty());

  // The stream ends: a transfer still waiting is cancelled and the layer goes.
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  ASSERT_TRUE(WaitEvent(EV_XMPP_JINGLE_LOGOUT_ACK));
  worker_->Run([&] {
    EXPECT_EQ(pump->file_share_session_client(), nullptr);
    EXPECT_EQ(pump->session_manager(), nullptr);
    EXPECT_FALSE(pump->HasFileShareClient(client));
  });
  const auto cancels = recorder_.NotesOf(ON_FILE_CANCEL);
  const auto failures = recorder_.NotesOf(ON_FILE_FAILURE);
  ASSERT_EQ(cancels.size() + failures.size(), 1u);
  uint32_t reason = 7;
  std::memcpy(&reason, (cancels.empty() ? failures : cancels)[0].data.data() + 8, 4);
  EXPECT_EQ(reason, cancels.empty() ? 2u : 1u);
}

}  // namespace fileshare_worker_test
