#pragma once
// The chat models' small records: plain values that the chat, conversation
// and room models hand to each other, to the store and to the views. A new
// record has every text missing, every flag false and every number 0 (an
// optional number missing, read as 0). Records that several holders share
// (a room member, a conversation entry's conversation and contact) travel
// as shared pointers; every other record is copied.
//
// ChatData and HistoryData (the stored message and conversation) are the
// store's records (orb/store/records.h); ContactData, ChatroomData and
// ContactGroupData are the desktop models' (orb/modeldata.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "orb/modeldata.h"
#include "orb/store/records.h"

namespace orb {

using ChatDataPtr = std::shared_ptr<ChatData>;
using HistoryDataPtr = std::shared_ptr<HistoryData>;

// One transfer (picture or document) the chat model follows.
struct ChatFileData {
  OptText fileStrJid;     // the other end: the peer's JID, or the room id of a room picture
  OptText fileMsgId;      // the session handle in decimal ("%llu"), or a room picture's session id text
  std::optional<uint32_t> fileContextId;  // the context id of the message that shows the transfer
  OptText fileName;       // sent document: its path; sent picture: its last path component; received: its name
  OptText fileDirection;  // "Send" or "Receive"
  bool isFile = false;    // a document (set on sent transfers only)
  bool fileStart = false;     // the document's start event arrived
  bool fileRefused = false;   // the user declined the document
};

// One member of a chat room.
struct MemberData {
  OptText jid;
  OptText roomId;
  bool isCreator = false;
  bool isSelf = false;
  int32_t state = 0;       // desktop contact-state code (2 online ... 6 offline)
  int32_t deviceType = 0;  // the IM terminal type as reported
};
using MemberDataPtr = std::shared_ptr<MemberData>;

// One piece of a message's content: a text or a picture.
struct ChatMessageData {
  OptText message;
  bool isPicture = false;
  OptText pictureName;
};

// One entry of the recent-conversations list: the conversation and, for a
// one-to-one conversation, the peer when known.
struct HistoryDetailData {
  std::shared_ptr<HistoryData> historyData;
  std::shared_ptr<ContactData> contactData;
  int32_t strangerState = 0;  // a stranger's presence code; 6 and above offline
};
using HistoryDetailDataPtr = std::shared_ptr<HistoryDetailData>;

// One hit of the global search: the found record and its kind.
struct GlobalSearchData {
  enum : int64_t { kContact = 0, kOrganizationUser = 1, kDepartment = 2, kChatroom = 3 };
  std::variant<std::shared_ptr<ContactData>, std::shared_ptr<OrganizationUserData>, std::shared_ptr<DepartmentData>,
               std::shared_ptr<ChatroomData>>
      data;
  int64_t type = 0;
};
using GlobalSearchDataPtr = std::shared_ptr<GlobalSearchData>;

// A chat notification a room or a peer sent (a prompt, a call notice),
// as the chat records store it.
struct ChatNotifyData {
  std::optional<int32_t> notifyDataType;
  OptText sourceJid;
  OptText sourceName;
  OptText body;
  OptText timestamp;  // "yyyy-MM-dd HH:mm:ss"
  OptText chatroomJid;
  OptText chatroomName;
};

// A document the view hands to the file send: its path and byte count.
struct ChatSendFile {
  std::string directory;
  uint32_t size = 0;
};

// A picture announced in a message and waiting for its transfer: who
// announced it (bare JID of a peer, or the room id and the sender of a room
// picture), under which name, and the context id of the message that shows
// it.
struct ChatPictureAnnouncement {
  std::string sender;     // the peer's bare JID, or the room id
  std::string member;     // a room picture's sender JID (empty one-to-one)
  std::string name;       // the announced picture name
  uint32_t contextId = 0;
};

// A bubble's size in points.
struct ChatSize {
  double width = 0;
  double height = 0;
  bool operator==(const ChatSize&) const = default;
};

}  // namespace orb
