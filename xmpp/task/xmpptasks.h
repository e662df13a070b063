#pragma once
// The stanza tasks of this build: messages (dispatch and one-to-one chat),
// presence, privacy lists, server time and pings. Each is a child task of the
// XMPP client at dispatch level HL_TYPE, created anew by XmppPump::StartTasks
// at every stream opening.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "task/status.h"
#include "xmpp/jinglerecords.h"
#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/sigslot.h"
#include "xmppengine/xmpptask.h"

class CXmppApp;

namespace buzz {

class XmlElement;

// The length of an ON_P2P_CHAT_ACK record as the tasks raise it (serial and
// result; the error word is only for a refused send).
inline constexpr uint32_t kChatAckInfoLen = 12;

// Sends a stanza of a task through its client (nothing without one), or to
// the sink tests set.
XmppEngine::Error SendTaskStanza(XmppTask* task, const XmlElement* stanza);
using TaskStanzaSink = void (*)(const XmlElement* stanza);
void SetTaskStanzaSinkForTesting(TaskStanzaSink sink);

// The user's full JID (the client's, else the login's).
Jid OwnJid(XmppTask* task);
// True for a stanza from the user's own server: no "from", the own bare or
// full JID, or the domain alone.
bool IsFromOwnServer(XmppTask* task, const XmlElement* stanza);

// Seconds since the epoch of the time task's "YYYYMMDDThh:mm:ss" UTC text;
// 0 when it is no time.
uint64_t ServerSecondsOfUtc(const std::string& text);

// The presence task's reading of a presence stanza, and its cut of a status
// text to 300 bytes on a character boundary.
Status ReadPresence(const XmlElement* stanza);
std::string CutStatusText(const std::string& text);

// Records the message task's headline commands and notices raise.
// ON_SYNCHRONIZE_ITEM shares its number with ON_ROOM_MESSAGE_RECEIPT.
inline constexpr uint32_t ON_SYNCHRONIZE_ITEM = 61;
// The bytes of a pending conference request a lookup copies out.
inline constexpr size_t kConferenceRequestCopyLen = 72;

// ON_CONFIG_ITEM_CHANGE (8224 bytes): the old value is empty for a new name.
struct TConfigItemChange {
  char szName[32];
  char szNewValue[4096];
  char szOldValue[4096];
};
static_assert(sizeof(TConfigItemChange) == 8224);

// ON_FRIEND_CONFERENCE: the sender, the room, and the pending request of
// the answer's id (its first 72 bytes; all zero when none was pending).
struct TConferenceRoomInfo {
  TJidRecord sender;
  char szRoomId[64];
  char szService[64];
  char szRoomName[ROOM_NAME_LEN];
  uint8_t abyRequest[114];
};
static_assert(sizeof(TConferenceRoomInfo) == 566);

// ON_SYNCHRONIZE_ITEM (4128 bytes).
struct TSyncItem {
  char szKey[32];
  char szValue[4096];
};
static_assert(sizeof(TSyncItem) == 4128);

// ON_MEETING_NOTIFY (2120 bytes): entry i of keys and values form a pair.
struct TMeetingNotice {
  char szType[64];
  char aszValues[16][64];
  uint64_t dwCount;  // 0 to 16
  char aszKeys[16][64];
};
static_assert(sizeof(TMeetingNotice) == 2120);

class XmppMsgTask : public XmppTask {
 public:
  explicit XmppMsgTask(talk_base::TaskParent* parent);
  ~XmppMsgTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  // The receipt time-out sweep (once a second, from the worker's tick).
  void CheckAckTimeouts();
  // A sent chat message (kind 5) waits for its receipt, which only its
  // addressee (bare JID text) can give.
  void AddChatReceiptWait(const TPendingAck& pending, const std::string& addressee);
  // The waiting message of `id` when `from` is its addressee: taken out.
  bool TakeReceipt(const std::string& id, const Jid& from, TPendingAck* out);
  // A receipt of the worker's last offline-file step: true when it is one
  // (then the worker's next step ran when it came from the file's peer or
  // the server).
  bool TakeOfflineStepReceipt(const XmlElement* stanza, const std::string& id);
  // The one-second step (the pump's): incoming files and pictures that got
  // no block for 60 s end; then the receipt time-out sweep.
  void OnSecondTick();

 private:
  // The command channel (xmppmsgtask_commands.cpp), under the data lock.
  void HandleHeadline(const XmlElement* stanza);
  void HandleDmsPush(const XmlElement* stanza);
  void HandleSysNotify(const XmlElement* stanza, const XmlElement* notice);
  // Chat rooms (xmppmsgtask_rooms.cpp), under the data lock. `delay` is the
  // stanza's delay element (urn:xmpp:delay, else the legacy one), null when
  // it is not delayed.
  void HandleRoomInvitation(const XmlElement* stanza, const XmlElement* invite, const XmlElement* conference,
                            const XmlElement* delay);
  void HandleRoomSubject(const XmlElement* stanza, const XmlElement* subject, const XmlElement* delay);
  void HandleRoomMessage(const XmlElement* stanza, const TChatMessage& msg, const XmlElement* delay);
  // A room's echo of the worker's last room-picture step moves the picture on.
  void CheckRoomPictureEcho(const XmlElement* stanza);
  // In-band files inside messages (xmppmsgtask_files.cpp), under the data
  // lock: room pictures, offline files, and bounced messages (type
  // "error") that end the worker's offline send.
  void HandleRoomPicture(const XmlElement* stanza, const XmlElement* open, const XmlElement* data,
                         const XmlElement* close, const XmlElement* delay);
  void HandleOfflineFile(const XmlElement* stanza, const XmlElement* open, const XmlElement* data,
                         const XmlElement* close);
  void HandleBounce(const XmlElement* stanza, const XmlElement* chat_body, const XmlElement* error,
                    const XmlElement* open, const XmlElement* data, const XmlElement* close);
  // "groupchat" commands (room renamed, member added or removed) and
  // "inner" commands (a decline, the own saved rooms changed elsewhere).
  void HandleRoomCommand(const XmlElement* stanza, bool delayed);
  void HandleInnerCommand(const XmlElement* stanza);
  void OnChangeRoomName(const TJidRecord& from, const XmlElement* item);
  void OnAddPersistentRoom(CXmppApp* worker, const XmlElement* item);

  struct ReceiptWait {
    std::string id;
    std::string addressee;
  };
  std::vector<ReceiptWait> receipt_waits_;  // under the data lock
};

class PresencePushTask : public XmppTask {
 public:
  explicit PresencePushTask(talk_base::TaskParent* parent);
  ~PresencePushTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  sigslot::signal1<const Status&> SignalStatusUpdate;

 protected:
  int ProcessStart() override;
  int Process(int state) override;

 private:
  struct Impl;
  Impl* impl_;
};

// A JID a privacy list denies (node and domain).
struct TDeniedJid {
  char node[64] = {};
  char domain[64] = {};
};

class XmppPrivacyTask : public XmppTask {
 public:
  explicit XmppPrivacyTask(talk_base::TaskParent* parent);
  ~XmppPrivacyTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  // Asks the server for the names of the lists (sent when the task starts).
  void QueryLists();

 protected:
  int ProcessStart() override;

 private:
  bool started_ = false;
};

// The JIDs the privacy lists deny, kept for the session in the client data
// (CJingleData::AddDenyJid / DenyList: no duplicates, under the data lock,
// emptied when the session is reset).
void AddDeniedJid(const char* node, const char* domain);
std::vector<TDeniedJid> DeniedJids();

class XmppSyncTimeTask : public XmppTask {
 public:
  explicit XmppSyncTimeTask(talk_base::TaskParent* parent);
  ~XmppSyncTimeTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  void QueryServerTime();

 private:
  std::string last_id_;
  uint64_t sent_tick_ = 0;
};

class XmppPingTask : public XmppTask {
 public:
  explicit XmppPingTask(talk_base::TaskParent* parent);
  ~XmppPingTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
};

}  // namespace buzz
