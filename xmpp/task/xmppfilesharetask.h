#pragma once
// The in-band file-share task: the receiving half of a transfer that moves
// through the XMPP stream ("start", "transfer" blocks, "end", "cancel" steps
// of a `fileshare` iq, each answered before the next comes), and the relay
// of the peer's answers to the pump's sending half. A child task of the XMPP
// client at dispatch level HL_TYPE, created by XmppPump::StartTasks when file
// sharing is enabled.

#include <cstdint>
#include <string>

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

class FileShareClient;
class XmppPump;

namespace buzz {

class XmlElement;

// The subtype number of a step ("start" 0, "end" 1, "cancel" 2, "fail" 3,
// "transfer" 4); -1 for any other text.
int GetFileShareSubType(const std::string& subtype);

// The private folder of received in-band items under the client's temporary
// folder (the system's when none is set): "mtstack-fileshare-<uid>", made
// with mode 0700 and checked to be a folder of this user that is no link and
// that nobody else may enter. False when there is none.
bool FileShareTempFolder(std::string* folder);

// A name a peer gave for an item, as a plain file name: its last path
// component; false for an empty name, ".", "..", or one holding NUL or
// control characters.
bool FileSharePeerName(const std::string& text, std::string* name);

class XmppFileShareTask : public XmppTask {
 public:
  explicit XmppFileShareTask(talk_base::TaskParent* parent);
  ~XmppFileShareTask() override;
  bool HandleStanza(const XmlElement* stanza) override;

 private:
  XmppPump* Pump();
  // An error the server sent for one of our steps; false when it is none.
  bool HandleBounce(const XmlElement* stanza);
  // The steps; each returns the error code to answer with, or -1 for
  // "result" (the client may be gone after "end").
  int OnStart(FileShareClient* client, const XmlElement* share);
  int OnTransfer(FileShareClient* client, const XmlElement* share);
  int OnEnd(FileShareClient* client, const std::string& from, const std::string& session_id);
  void Answer(const XmlElement* stanza, const std::string& subtype, const std::string& session_id, int error);
};

}  // namespace buzz
