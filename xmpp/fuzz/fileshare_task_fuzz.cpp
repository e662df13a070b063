// A peer's in-band file-share stanzas through the file-share task: the
// input is parsed as one stanza of the stream's namespace, or as a <steps>
// element whose children are handed to HandleStanza one after the other
// (so that a start, blocks and an end meet one transfer); then the time-out
// sweep runs. What the task and the pump send goes nowhere.
//
// Each input meets fresh transfers from bob@localhost/desk: a receiving
// file "f1" (40000 bytes), a receiving folder "d1" (100000 bytes), an image
// "i1" (3 bytes), and a sending file "o1" whose start waits for its answer
// (the step id is "green00000000": the id draws are zero).

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppfilesharetask.h"
#include "task/xmpptasks.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

constexpr const char* kPeer = "bob@localhost/desk";

// The fuzz run's folder, removed at exit.
std::string g_root;

void DropStanza(const buzz::XmlElement*) {}

int ZeroDraw(unsigned char* bytes, int len, bool) {
  std::memset(bytes, 0, static_cast<size_t>(len));
  return 1;
}

struct FileShareTaskWorld {
  FileShareTaskWorld() {
    ZurClockSetManual(true);
    buzz::SetTaskStanzaSinkForTesting(DropStanza);
    SetRandomIdDrawForTest(ZeroDraw);
    std::string base;
    if (!talk_base::Filesystem::GetTemporaryFolder(&base, false, nullptr)) std::abort();
    std::string pattern = base + "/fileshare_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    g_root = root;
    std::atexit([] { talk_base::Filesystem::DeleteFolderAndContents(g_root); });
    save = root + "/save";
    g_cJingleData.SetTempPath(root.c_str());
    g_cJingleData.SetFileSavePath(save.c_str());
    source = root + "/out.bin";
    const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, "0123456789", 10) != 10) std::abort();
    close(fd);
    app = new CXmppApp();  // not started: what is posted to it stays queued
    pump = app->GetPump();
    pump->SetSendHook([](const std::string&) {});
    task = new buzz::XmppFileShareTask(pump->client());
  }

  FileShareClient* Add(const char* session, const char* name, uint32_t kind, uint64_t size) {
    auto* client = new FileShareClient();
    Str2Jid(kPeer, &client->m_tPeerJid);
    std::snprintf(client->m_szSessionId, sizeof client->m_szSessionId, "%s", session);
    client->m_Manifest.dwCount = 1;
    client->m_Manifest.entry.dwKind = kind;
    client->m_Manifest.entry.dwSize = size;
    std::snprintf(client->m_Manifest.entry.szName, sizeof client->m_Manifest.entry.szName, "%s", name);
    std::snprintf(client->m_szLocalFolder, sizeof client->m_szLocalFolder, "%s", root.c_str());
    pump->AddFileShareClient(client);
    return client;
  }

  void Fresh() {
    for (const char* session : {"f1", "d1", "i1", "o1"}) {
      while (FileShareClient* client = pump->FindFileShareClient(kPeer, session)) pump->RemoveFileShareClient(client);
    }
    talk_base::Filesystem::DeleteFolderAndContents(save);
    talk_base::Filesystem::CreateFolder(save);
    Add("f1", "f.bin", 0, 40000);
    Add("d1", "album", 2, 100000);
    Add("i1", "p.png", 1, 3);
    FileShareClient* out = Add("o1", "out.bin", 0, 10);
    out->m_bSender = 1;
    pump->BeginFileShare(out);
  }

  void Feed(buzz::XmlElement* stanza) {
    if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
    task->HandleStanza(stanza);
  }

  std::string root;
  std::string save;
  std::string source;
  CXmppApp* app;
  XmppPump* pump;
  buzz::XmppFileShareTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FileShareTaskWorld* world = new FileShareTaskWorld;
  std::unique_ptr<buzz::XmlElement> input(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (input == nullptr) return 0;
  world->Fresh();
  if (input->Name().LocalPart() == "steps") {
    int count = 0;
    for (buzz::XmlElement* child = input->FirstElement(); child != nullptr && count < 64;
         child = child->NextElement(), ++count) {
      world->Feed(child);
    }
  } else {
    world->Feed(input.get());
  }
  ZurClockAdvance(FILESHARE_STEP_TIMEOUT_MS);
  world->pump->OnSecondTick();
  return 0;
}
