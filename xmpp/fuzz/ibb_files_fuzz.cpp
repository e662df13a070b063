// A peer's in-band file steps inside messages through the message task: the
// input is parsed as one message stanza of the stream's namespace and handed
// to HandleStanza ("chat": offline files, "groupchat": room pictures,
// "error": bounces), then the one-second step runs.
//
// Each input meets a fresh small world: the picture and save folders and the
// client's temporary folder are folders of the run; the client is in the
// room r1@conference.localhost, where bob's picture "p1" is open, and bob's
// offline file "s1" is open, so that data blocks and closes reach the
// writes and the moves. What the task writes is removed after each input.

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpptasks.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

class IbbFuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

void IbbFuzzDrop(const buzz::XmlElement*) {}

// The run's folder, removed when the program ends.
std::string& IbbFuzzBase() {
  static std::string base;
  return base;
}
void IbbFuzzRemoveBase() {
  std::error_code ec;
  if (!IbbFuzzBase().empty()) std::filesystem::remove_all(IbbFuzzBase(), ec);
}

struct IbbFilesWorld {
  IbbFilesWorld() {
    ZurClockSetManual(true);
    buzz::SetTaskStanzaSinkForTesting(IbbFuzzDrop);
    char templ[] = "/tmp/ibb_files_fuzz.XXXXXX";
    const char* made = ::mkdtemp(templ);
    base = made != nullptr ? made : "/tmp/ibb_files_fuzz";
    IbbFuzzBase() = base;
    std::atexit(IbbFuzzRemoveBase);
    pics = base + "/pics";
    save = base + "/save";
    TLoginSettings login = {};
    std::snprintf(login.szUserName, sizeof login.szUserName, "%s", "alice");
    std::snprintf(login.szDomain, sizeof login.szDomain, "%s", "localhost");
    std::snprintf(login.szDefaultSavePath, sizeof login.szDefaultSavePath, "%s", save.c_str());
    std::snprintf(login.szGroupChatPicPath, sizeof login.szGroupChatPicPath, "%s", pics.c_str());
    g_cJingleData.SetLoginInfo(login);
    g_cJingleData.SetTempPath((base + "/tmp").c_str());
    TJidRecord self = {};
    Str2Jid("alice@localhost/desk", &self);
    g_cJingleData.SetSelfJid(self);
    app = new CXmppApp();  // not started: what is posted to it stays queued
    app->GetPump()->SetSendHook([](const std::string&) {});
    client = new buzz::XmppClient(&runner);
    client->SetXmppApp(app);
    task = new buzz::XmppMsgTask(client);
  }

  void Handle(const std::string& text) {
    std::unique_ptr<buzz::XmlElement> stanza(buzz::XmlElement::ForStr(text));
    if (stanza != nullptr) task->HandleStanza(stanza.get());
  }

  void Fresh() {
    {
      JAutoLock lock;
      g_cJingleData.ClearLists();
      g_cJingleAppLists.Clear();
      app->m_bHistoryReceived = 1;
      std::snprintf(g_cJingleData.m_szLastOfflineFileId, sizeof g_cJingleData.m_szLastOfflineFileId, "%s",
                    "off00001");
      std::snprintf(g_cJingleData.m_szLastOfflineFilePeer, sizeof g_cJingleData.m_szLastOfflineFilePeer, "%s",
                    "bob@localhost");
      auto* room = new TRoomRecord();
      room->dwState = ROOM_STATE_AVAILABLE;
      std::snprintf(room->roomJid.node, sizeof room->roomJid.node, "%s", "r1");
      std::snprintf(room->roomJid.domain, sizeof room->roomJid.domain, "%s", "conference.localhost");
      room->bPersistent = 1;
      std::snprintf(room->szNick, sizeof room->szNick, "%s", "alice@localhost/desk");
      auto* bob = new TRoomParticipant();
      std::snprintf(bob->szNick, sizeof bob->szNick, "%s", "bob");
      Str2Jid("bob@localhost/pc", &bob->jid);
      room->participants.push_back(bob);
      g_cJingleData.m_Rooms.push_back(room);
    }
    Handle("<message xmlns='jabber:client' from='r1@conference.localhost/bob' type='groupchat' id='q1'>"
           "<open xmlns='http://jabber.org/protocol/ibb' sid='p1' block-size='8' name='p.png'/></message>");
    Handle("<message xmlns='jabber:client' from='bob@localhost/pc' type='chat' id='q2'>"
           "<open xmlns='http://jabber.org/protocol/ibb' sid='s1' block-size='8' name='f.txt'/></message>");
  }

  // What the input left behind: the worker's queue, the transfers and the
  // files written.
  void Sweep() {
    talk_base::MessageList removed;
    app->Clear(nullptr, talk_base::MQID_ANY, &removed);
    for (talk_base::Message& m : removed) delete m.pdata;
    {
      JAutoLock lock;
      g_cJingleData.ClearLists();
    }
    std::error_code ec;
    std::filesystem::remove_all(pics, ec);
    std::filesystem::remove_all(save, ec);
  }

  IbbFuzzRunner runner;
  std::string base;
  std::string pics;
  std::string save;
  CXmppApp* app;
  buzz::XmppClient* client;
  buzz::XmppMsgTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static IbbFilesWorld* world = new IbbFilesWorld;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  world->Fresh();
  world->task->HandleStanza(stanza.get());
  ZurClockAdvance(60000);
  world->task->OnSecondTick();
  world->Sweep();
  return 0;
}
