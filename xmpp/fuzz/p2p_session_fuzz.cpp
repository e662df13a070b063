// A session stanza from a peer: the input is parsed as one stanza of the
// stream's namespace and handed to a session manager that holds one accepted
// session with peer@example.test/p (session id "s1"), as a session message
// or as an answer; every `transport` element in it also goes to a transport
// of its own. Each input gets a new manager, so nothing piles up from one
// input to the next; gathering is off ("none"), so no socket is opened.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "talk/libjingle/clientTexts.h"
#include "talk/p2p/session.h"
#include "talk/p2p/transport.h"
#include "xmppengine/constants.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmlelement.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

struct Description : cricket::SessionDescription {};

struct Client : cricket::SessionClient {
  void OnSessionCreate(cricket::Session*, bool) override {}
  void OnSessionDestroy(cricket::Session*) override {}
  cricket::SessionDescription* CreateSessionDescription(const buzz::XmlElement*) override { return new Description; }
  buzz::XmlElement* TranslateSessionDescription(const cricket::SessionDescription*) override {
    return new buzz::XmlElement(buzz::QName(NS_QUORVAN_SHARE_SESSION, "description"));
  }
};

void SetJabberClient(buzz::XmlElement* e) {
  if (e->Name().Namespace().empty()) e->SetName(buzz::QName("jabber:client", e->Name().LocalPart()));
}

void FeedTransports(cricket::Transport* transport, const buzz::XmlElement* e, int depth) {
  if (depth > 4) return;
  for (const buzz::XmlElement* c = e->FirstElement(); c != nullptr; c = c->NextElement()) {
    if (c->Name().LocalPart() == "transport") transport->OnRemoteTransportInfo(c);
    FeedTransports(transport, c, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talk_base::Thread* worker = new talk_base::Thread;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  SetJabberClient(stanza.get());

  cricket::PortAllocatorSettings settings;
  settings.local_addresses = "none";
  Client client;
  {
    cricket::SessionManager manager(worker, settings);
    manager.AddClient(NS_QUORVAN_SHARE_SESSION, &client);
    std::unique_ptr<buzz::XmlElement> initiate(buzz::XmlElement::ForStr(
        "<iq xmlns='jabber:client' type='set' id='i1' from='peer@example.test/p' to='me@example.test/m'>"
        "<session xmlns='http://mtstack.invalid/p2p/session' type='initiate' id='s1' "
        "initiator='peer@example.test/p'><description xmlns='http://mtstack.invalid/p2p/share'/></session></iq>"));
    manager.OnIncomingMessage(initiate.get());
    worker->ProcessMessages(0);

    if (cricket::SessionManager::IsSessionMessage(stanza.get())) {
      manager.OnIncomingMessage(stanza.get());
    } else {
      manager.OnIncomingResponse(stanza.get());
    }
    worker->ProcessMessages(0);

    cricket::Transport transport(nullptr, worker, settings);
    if (stanza->Name().LocalPart() == "transport") transport.OnRemoteTransportInfo(stanza.get());
    FeedTransports(&transport, stanza.get(), 0);
    worker->ProcessMessages(0);
  }
  worker->ProcessMessages(0);
  return 0;
}
