#pragma once
// The session client of the share session type: the session manager hands it
// every session of the type and asks it to read and write the offer's
// description; it makes the FileShareSession of every incoming offer and, on
// request, of every outgoing one, and announces each with one signal.
//
// The description (all elements in NS_QUORVAN_SHARE_SESSION):
//   <description>
//     <manifest [overwrite="true"]>
//       <file [size="N"]><name>report.pdf</name>[<image width=".." height=".."/>]</file>
//       <folder [size="N"]><name>photos</name></folder>
//     </manifest>
//     <protocol><http>
//       <url name="source-path">/temporary/<32 hex digits>/</url>
//       <url name="preview-path">/temporary/<32 hex digits>/</url>
//     </http></protocol>
//   </description>
// Info messages carry <channel name="private-N"/> (the receiver opens a
// channel) and <complete/> (the receiver has every item).

#include <cstdint>
#include <set>
#include <string>

#include "fileshare/fileShareSession.h"
#include "talk/p2p/session.h"
#include "xmppengine/sigslot.h"

namespace cricket {

// The description read from an element (never null; what does not read is
// left empty). Item names keep their last path component; items whose name
// is empty, "." or "..", or holds a control character, are dropped.
FileShareSession::FileShareDescription* ReadShareDescription(const buzz::XmlElement* element);
// The element of a description (never null).
buzz::XmlElement* WriteShareDescription(const FileShareSession::FileShareDescription& description);

class FileShareSessionClient : public SessionClient, public sigslot::has_slots<> {
 public:
  FileShareSessionClient(SessionManager* manager, const std::string& own_jid, const std::string& user_agent);
  ~FileShareSessionClient() override;
  FileShareSessionClient(const FileShareSessionClient&) = delete;
  FileShareSessionClient& operator=(const FileShareSessionClient&) = delete;

  // A new outgoing file-share session (announced with the signal first);
  // StartShare then sends the offer. Null when no session could be made.
  FileShareSession* CreateFileShareSession(uint64_t client_id, const char* folder);

  void OnSessionCreate(Session* session, bool received) override;
  void OnSessionDestroy(Session* session) override;
  SessionDescription* CreateSessionDescription(const buzz::XmlElement* element) override;
  buzz::XmlElement* TranslateSessionDescription(const SessionDescription* description) override;

  const std::string& own_jid() const { return own_jid_; }
  size_t session_count() const { return sessions_.size(); }

  sigslot::signal1<FileShareSession*> SignalFileShareSessionCreate;

 private:
  SessionManager* manager_;
  std::string own_jid_;
  std::set<Session*> sessions_;
  std::string user_agent_;
};

}  // namespace cricket
