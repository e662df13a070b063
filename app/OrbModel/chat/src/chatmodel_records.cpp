// ChatModel: the entries that are not typed messages (call and meeting
// records, chat and call notifications, a room's prompts) and the deletion
// of one entry, one conversation or every entry. Each write also tells the
// conversation list (the history model). The view's calls enqueue their
// work on the model's queue.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "chatmodel_internal.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"

namespace orb {

namespace {

// The chat entry and the conversation record of a group meeting both carry this key in place of a
// JID, which gathers all such meetings in one conversation. Records already stored under it would
// no longer be found if it changed.
constexpr const char* kMultiConfKey = "nd_multiconf_record";

bool crHasText(const OptText& t) { return t && !t->empty(); }
// Two absent texts are not equal, so two contacts that both lack a JID or number do not match; two
// present but empty texts are.
bool crEqual(const OptText& a, const OptText& b) { return a && b && *a == *b; }

// The name a conversation shows for a contact: its name, else its number.
OptText crDisplayName(const ContactData& c) { return crHasText(c.name) ? c.name : c.e164; }

// A notification's time (seconds since 1970) as a chat time text.
std::string crNoteTime(int64_t seconds) { return TimeUtil::timeStringWithStamp(static_cast<double>(seconds), 4); }

// A chat notification's time: a stamp in seconds (decimal digits) is
// written as a chat time text; a text is taken as it stands.
std::string crNoteTime(const OptText& timestamp) {
  if (!timestamp || timestamp->empty()) return std::string();
  // Eighteen digits fit in 64 signed bits, so stoll cannot go out of range and throw. A longer run
  // of digits, or a text with any other character such as "2024-01-05 10:00", is returned
  // unchanged.
  if (timestamp->size() <= 18 && timestamp->find_first_not_of("0123456789") == std::string::npos) {
    return crNoteTime(static_cast<int64_t>(std::stoll(*timestamp)));
  }
  return *timestamp;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string ChatModel::recordTimeText(bool localInH323) const {
  // The device's clock is used only when the caller asks for it and this is the H323 version.
  // Otherwise the text is the last one imGetServerTime stored, empty until there is one. The
  // caller must not hold stateLock_, which is taken here.
  if (localInH323 && NDVersionUtil::versionIsOrbH323()) return TimeUtil::getCurrentLocalTime();
  std::lock_guard<std::mutex> guard(stateLock_);
  return st_.imServerTime.value_or(std::string());
}

// Looks for a name in the order own account, stored contacts, organization users, and falls back
// to the JID itself, so a known sender is shown by something. An absent JID gives an absent name.
OptText ChatModel::senderNameOfJid(const OptText& jid) const {
  if (!jid) return std::nullopt;
  if (*jid == OrbModel::getLoginUserJid()) {
    auto self = OrbModel::getLoginUserContactData();
    // For the user's own JID the search ends here, even when the login contact or its name is
    // absent.
    return self ? self->name : std::nullopt;
  }
  // A stored contact with an empty name does not end the search; the organization's users are
  // tried next.
  if (auto contact = ContactEntityController::selectContactByJid(jid); contact && crHasText(contact->name)) {
    return contact->name;
  }
  if (auto user = OrganizationUserEntityController::selectOrganizationUserByJid(jid); user && crHasText(user->name)) {
    return user->name;
  }
  return jid;
}

// ---------------------------------------------------------------- records

void ChatModel::saveChat(ChatData chat) {
  // The entry is moved into the queued work, and the lambda is mutable because the time is written
  // into that captured copy. Any time the caller had set is replaced by the server's time as known
  // when the work runs.
  onQueue([chat = std::move(chat)](ChatModel& m) mutable {
    chat.strLocalTime = m.recordTimeText(false);
    m.saveChatInOperation(chat);
  });
}

void ChatModel::saveMultiMeetingChat(int32_t result, std::shared_ptr<MeetingDetailData> meeting, bool read) {
  if (!meeting) return;
  // The shared pointer keeps the meeting alive until the queue gets to it; its name, duration and
  // direction are read then and not at the call.
  onQueue([result, meeting = std::move(meeting), read](ChatModel& m) {
    ChatData chat;
    chat.strChatJid = std::string(kMultiConfKey);
    chat.strName = meeting->name();
    chat.strSourceJid = meeting->e164();
    chat.strType = std::string(OrbModel::getMeetingType() != 0 ? "MultiAudio" : "MultiVideo");
    chat.nSendResult = result;
    chat.strMsgInfo = TimeUtil::getTimeStringWithDurationSeconds(meeting->meetingTimeCount());
    chat.strLocalTime = m.recordTimeText(true);
    chat.strMsgDirection = std::string(meeting->isIncomingCalling() ? "Receive" : "Send");
    chat.nContextID = OrbModel::getChatContextID(true);
    // The entry is stored before the H323 branch changes its name, so the stored one keeps the
    // meeting's name while the one given to the list shows the number.
    m.saveChatInOperation(chat);

    auto history = m.historyModel();
    if (NDVersionUtil::versionIsOrbH323()) {
      chat.strName = meeting->e164();
      // Asked before the entry is added. In this branch the reminder depends on whether the list
      // is in front, not on the read argument, and no conversation record is saved.
      const bool historyShown = history && history->viewControllerIsFirstResponse();
      if (history) history->addMeetingChat(chat);
      if (!historyShown) m.playSoundAndVibrateReminder();
      return;
    }
    HistoryData record;
    record.strPeerString = std::string(kMultiConfKey);
    record.strPeerE164 = meeting->e164();
    record.strMsg = chat.strMsgInfo;
    // Past the H323 return both forms of recordTimeText give the server's time, so this record and
    // the chat entry take their time from the same clock.
    record.strTime = m.recordTimeText(false);
    record.strName = chat.strName;
    record.strType = std::string("MultiConf");
    record.nUnread = read ? 0 : 1;
    if (history) history->saveHistory(std::move(record));
    if (!read) m.playSoundAndVibrateReminder();
  });
}

// Records a finished or missed one-to-one call in three places: the chat store, the open chat if
// it is with this peer, and the conversation list. The H323 version stops after the store and the
// list's own meeting entry.
void ChatModel::saveP2pMeetingHistory(int32_t result, std::shared_ptr<MeetingDetailData> call,
                                      std::shared_ptr<const ContactData> peer) {
  if (!call) return;
  onQueue([result, call = std::move(call), peer = std::move(peer)](ChatModel& m) {
    // A null peer becomes an empty contact: the entry then has no chat JID, cannot match the open
    // chat and is counted as unread.
    const ContactData given = peer ? *peer : ContactData{};
    const bool audio = call->meetingType() != 0;
    ChatData chat;
    chat.strChatJid = given.jid;
    chat.strName = call->name();
    chat.strSourceJid = call->e164();
    chat.strType = std::string(audio ? "P2PAudio" : "P2PVideo");
    chat.strMsgDirection = std::string(call->isIncomingCalling() ? "Receive" : "Send");
    chat.nSendResult = result;
    // Result 8 replaces the call type with "Chat" for the entry; the conversation record below
    // still gets its audio or video messageType.
    if (result == 8) chat.strType = std::string("Chat");
    chat.strLocalTime = m.recordTimeText(true);
    chat.nContextID = OrbModel::getChatContextID(true);
    m.saveChatInOperation(chat);

    auto history = m.historyModel();
    if (NDVersionUtil::versionIsOrbH323()) {
      const bool historyShown = history && history->viewControllerIsFirstResponse();
      if (history) history->addMeetingChat(chat);
      if (!historyShown) m.playSoundAndVibrateReminder();
      return;
    }

    // The open chat with this peer shows the record at once (read).
    std::shared_ptr<const ContactData> openPeer;
    {
      // Only the pointer is copied under the lock. The contact behind it is replaced and not
      // edited when it changes, so it can be read afterwards without the lock.
      std::lock_guard<std::mutex> guard(m.stateLock_);
      if (m.st_.chatType == 1) openPeer = m.st_.p2pContactData;
    }
    // A peer may be known by number alone, so the entry's chat JID is compared with the open
    // peer's JID and also with its number.
    const bool shown = openPeer && chat.strChatJid &&
                       (crEqual(openPeer->jid, chat.strChatJid) || crEqual(openPeer->e164, chat.strChatJid));
    ContactData contact = given;
    if (shown) {
      m.judgeNewChatDataIsShowTimeByChatData(chat);
      uint64_t count = 0;
      m.write([&](State& s) {
        s.selectedChatArray.push_back(chat);
        s.selectedChatJournal.appended();
        // The count is taken in the same write as the push, so the block reports a length that
        // includes this entry.
        count = s.selectedChatArray.size();
      });
      m.newMessageBlock_.raise(count, chat);
      // The open chat's contact replaces the one passed in, so the name and portrait saved below
      // are those the open chat holds.
      contact = *openPeer;
    }
    const bool unread = !shown;

    HistoryData record;
    record.strPeerString = chat.strChatJid;
    // A record keyed by number is moved to the peer's JID. Example: the chat JID is "1001" and the
    // open peer has number "1001" and JID "u7"; the conversation record goes under "u7".
    if (openPeer && crEqual(openPeer->e164, chat.strChatJid)) record.strPeerString = openPeer->jid;
    // An incoming call from a peer known only by number: the stored contact
    // of that number, else ask the platform (the answer moves the records).
    if (call->isIncomingCalling() && crEqual(contact.jid, contact.e164)) {
      if (auto stored = ContactEntityController::selectContactByE164(contact.e164)) {
        contact = *stored;
      } else {
        // The record below does not wait for the answer; it is saved with the name and portrait
        // known now.
        m.querySingleContactWeiboInfo(std::make_shared<ContactData>(contact));
      }
    }
    record.strPeerE164 = call->e164();
    record.strMsg = chat.strMsgInfo;
    record.strName = crDisplayName(contact);
    record.strSendName = call->name();
    record.portrait = contact.portrait64;
    record.strTime = m.recordTimeText(false);
    record.strType = std::string("P2PChat");
    // Calls continue the numbering used for messages, where 0 is text, 1 a picture and 2 a file: 3
    // is video and 4 audio.
    record.messageType = audio ? 4 : 3;
    record.nSendResult = chat.nSendResult;
    record.nUnread = unread ? 1 : 0;
    if (history) history->saveHistory(std::move(record));
    if (unread) m.playSoundAndVibrateReminder();
  });
}

// Stores a message that arrived as a notification, as an entry and as an unread conversation
// record. The open chat's entries are left alone and no reminder is played here.
void ChatModel::saveChatNotifyData(ChatNotifyData notify) {
  onQueue([notify = std::move(notify)](ChatModel& m) {
    // A missing type becomes -1 and is dropped by the range test, which also keeps the index into
    // kTypes within its three texts.
    const int32_t type = notify.notifyDataType.value_or(-1);
    if (type < 0 || type > 2) return;  // only text, picture and file
    // The order matters: the same number picks the entry's type here and is written as the
    // record's messageType below.
    static const char* const kTypes[] = {"Chat", "Picture", "File"};
    const std::string time = crNoteTime(notify.timestamp);

    ChatData chat;
    chat.strSourceJid = notify.sourceJid;
    chat.strName = notify.sourceName;
    chat.strMsgDirection = std::string("Receive");
    chat.nContextID = OrbModel::getChatContextID(true);
    chat.strMsgInfo = notify.body;
    chat.strLocalTime = time;
    chat.strType = std::string(kTypes[type]);

    HistoryData record;
    record.strSendName = notify.sourceName;
    record.strName = notify.sourceName;
    record.nSendResult = 0;
    record.strMsg = notify.body;
    record.nUnread = 1;
    record.strTime = time;
    record.messageType = type;
    if (crHasText(notify.chatroomJid)) {
      chat.strChatJid = notify.chatroomJid;
      record.strPeerString = notify.chatroomJid;
      record.strType = std::string("IsPersistent");
      // In a room the conversation is titled with the room's name, while strSendName keeps the
      // sender's. In a one-to-one chat both stay the sender's name.
      record.strName = notify.chatroomName;
    } else {
      chat.strChatJid = notify.sourceJid;
      record.strPeerString = notify.sourceJid;
      record.strType = std::string("P2PChat");
    }
    m.saveChatInOperation(chat);
    if (auto history = m.historyModel()) history->saveHistory(std::move(record));
  });
}

// Stores a call notification as a received video call with result 7 and no text, under the
// caller's JID in both the chat store and the conversation list, where it counts as unread.
void ChatModel::saveP2pMeetingNotifyData(std::shared_ptr<const MeetingNotifyData> notify) {
  if (!notify) return;
  onQueue([notify = std::move(notify)](ChatModel& m) {
    const std::string time = crNoteTime(notify->timestamp());
    ChatData chat;
    chat.strChatJid = notify->sourceJid();
    chat.strSourceJid = notify->sourceJid();
    chat.strName = notify->sourceName();
    chat.strType = std::string("P2PVideo");
    chat.strMsgInfo = std::string();
    chat.strMsgDirection = std::string("Receive");
    chat.nSendResult = 7;
    chat.strLocalTime = time;
    chat.nContextID = OrbModel::getChatContextID(true);
    m.saveChatInOperation(chat);

    HistoryData record;
    record.strPeerString = notify->sourceJid();
    record.strPeerE164 = notify->sourceE164();
    record.strMsg = std::string();
    record.strName = notify->sourceName();
    record.strSendName = notify->sourceName();
    record.strTime = time;
    record.strType = std::string("P2PChat");
    record.nSendResult = 7;
    record.nUnread = 1;
    if (auto history = m.historyModel()) history->saveHistory(std::move(record));
  });
}

// ---------------------------------------------------------------- room prompts

void ChatModel::createChatroomPromptMessage(std::string text, std::string strType, std::string roomId,
                                            std::string memberJid, bool isNewChatroom) {
  // A prompt passes three gates: a repeat is dropped, a member's leaving may be merged into the
  // removal before it, and what remains is stored or not by its type and then shown if its room is
  // in front.
  onQueue([text = std::move(text), strType = std::move(strType), roomId = std::move(roomId),
           memberJid = std::move(memberJid), isNewChatroom](ChatModel& m) {
    const std::string loginJid = OrbModel::getLoginUserJid();
    // An empty login JID does not count as the user, otherwise a prompt with no member would be
    // taken as one about the user.
    const bool aboutSelf = !loginJid.empty() && memberJid == loginJid;

    // The open room in front shows the prompt.
    auto shownHere = [&m, &roomId] {
      if (!m.viewControllerIsFirstResponse()) return false;
      std::lock_guard<std::mutex> guard(m.stateLock_);
      return m.st_.chatType == 2 && m.st_.chatroomData && m.st_.chatroomData->roomId &&
             *m.st_.chatroomData->roomId == roomId;
    };
    auto announce = [&m](const ChatData& chat) {
      uint64_t count = 0;
      {
        // The length is read under the lock and the block raised after it is released. Both the
        // rewritten and the appended prompt go through here, so the array must be updated before
        // the call.
        std::lock_guard<std::mutex> guard(m.stateLock_);
        count = m.st_.selectedChatArray.size();
      }
      m.newMessageBlock_.raise(count, chat);
    };

    std::optional<ChatData> last;
    {
      std::lock_guard<std::mutex> guard(m.stateLock_);
      if (!m.st_.selectedChatArray.empty()) last = m.st_.selectedChatArray.back();
    }
    // The comparison is with the last shown entry alone and comes before any storing; an equal
    // prompt further back does not stop this one.
    if (last && last->strMsgInfo && *last->strMsgInfo == text) return;  // the same prompt again

    if (!aboutSelf && strType == "MultiQuit") {
      // Another member leaving right after being removed: the removal
      // prompt becomes the leaving prompt; without a removal before it the
      // leaving is not shown.
      if (!last || !last->strType || *last->strType != "MultiRemove") return;
      // Both room and member must agree. After a removal of somebody else the prompt goes on below
      // and becomes an entry of its own.
      if (last->strChatJid && *last->strChatJid == roomId && last->strSourceJid && *last->strSourceJid == memberJid) {
        ChatData rewritten;
        bool found = false;
        m.write([&](State& s) {
          // The lock was released after the last entry was copied, so the array is tested again;
          // if it has become empty, found stays false and nothing is stored.
          if (s.selectedChatArray.empty()) return;
          ChatData& entry = s.selectedChatArray.back();
          entry.strMsgInfo = text;
          entry.strType = std::string("MultiQuit");
          s.selectedChatJournal.rewrote(s.selectedChatArray.size() - 1);
          rewritten = entry;
          found = true;
        });
        if (!found) return;
        // The merged prompt updates the stored record in place of adding one, so the removal and
        // the leaving remain one entry in the store as well.
        m.updateMultiChatDataInOperation(rewritten);
        if (shownHere()) announce(rewritten);
        return;
      }
    }

    ChatData chat;
    chat.strChatJid = roomId;
    chat.strSourceJid = memberJid;
    chat.strType = strType;
    chat.strMsgInfo = text;
    chat.strLocalTime = m.recordTimeText(false);
    chat.strMsgDirection = std::string();
    chat.nContextID = OrbModel::getChatContextID(true);

    // Any type but "MultiHint" is stored. A hint is stored when it belongs to the current
    // meeting's room, or when the room is new and the prompt is about the user; other hints can be
    // shown but are not kept.
    const bool stored = strType != "MultiHint" || roomId == OrbModel::getMeetingChatroomId() ||
                        (isNewChatroom && aboutSelf);
    if (stored) m.saveChatInOperation(chat);

    // A prompt for a room that is not in front ends here, stored if the rule above allows it.
    if (!shownHere()) return;
    m.judgeNewChatDataIsShowTimeByChatData(chat);
    m.write([&](State& s) {
      s.selectedChatArray.push_back(chat);
      s.selectedChatJournal.appended();
    });
    announce(chat);
  });
}

// ---------------------------------------------------------------- deletion

void ChatModel::deleteChatMessageByIndex(int64_t index) {
  // Takes one entry out of the open chat, then has the conversation list show the newest entry
  // left, and finally deletes the entry from the store. All that the later steps need is copied in
  // a single write.
  onQueue([index](ChatModel& m) {
    ChatData removed;
    std::optional<ChatData> lastLeft;
    int32_t chatType = 0;
    std::shared_ptr<const ContactData> peer;
    std::shared_ptr<const ChatroomData> room;
    bool erased = false;
    m.write([&](State& s) {
      auto& entries = s.selectedChatArray;
      // A negative or too large index leaves erased false, and the work stops before the list or
      // the store is touched.
      if (index < 0 || static_cast<uint64_t>(index) >= entries.size()) return;
      const size_t at = static_cast<size_t>(index);
      removed = entries[at];
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
      // Every index after the removed one shifts, so the journal is told that the whole array was
      // replaced and not that one entry was rewritten.
      s.selectedChatJournal.replaced();
      erased = true;
      // The entry that takes the removed one's place takes its time label.
      if (at < entries.size() && removed.isVisibleTime && !entries[at].isVisibleTime) {
        // Example: the first of three entries carries the time label and the second does not;
        // deleting the first moves the label to the second. Deleting the last entry passes it to
        // nobody.
        entries[at].isVisibleTime = true;
      }
      if (!entries.empty()) lastLeft = entries.back();
      chatType = s.chatType;
      peer = s.p2pContactData;
      room = s.chatroomData;
    });
    if (!erased) return;  // an index past the end

    auto history = m.historyModel();
    // When chatType is neither 1 nor 2, the chat counts as a room if there is room data and no
    // peer.
    const bool isRoom = chatType == 2 || (chatType != 1 && room && !peer);
    // A room left without entries disappears from the conversation list; an emptied one-to-one
    // chat stays there with a blank text.
    if (!lastLeft && isRoom) {
      if (history && removed.strChatJid) history->deleteHistoryByStrChatJid(*removed.strChatJid);
    } else {
      const ChatData& source = lastLeft ? *lastLeft : removed;
      HistoryData record;
      // A call record or a prompt is none of the three kinds below, so its text and messageType
      // are not set in the record.
      const std::string kind = source.strType.value_or(std::string());
      if (kind == "Picture") {
        record.strMsg = source.strMsgInfo;
        record.messageType = 1;
      } else if (kind == "Chat") {
        record.strMsg = source.strMsgInfo;
      } else if (kind == "File") {
        const bool sent = source.strMsgDirection && *source.strMsgDirection == "Send";
        if (sent && source.strMsgInfo) {
          const size_t slash = source.strMsgInfo->find_last_of('/');
          // A sent file's text can be a path, and the list shows its last part:
          // "/data/out/plan.pdf" becomes "plan.pdf". A received file's text is taken whole.
          record.strMsg = slash == std::string::npos ? *source.strMsgInfo : source.strMsgInfo->substr(slash + 1);
        } else {
          record.strMsg = source.strMsgInfo;
        }
        record.messageType = 2;
      }
      record.strTime = source.strLocalTime;
      record.strPeerString = source.strChatJid;
      record.strSendName = m.senderNameOfJid(source.strSourceJid);
      record.nSendResult = source.nSendResult;
      if (!isRoom) {
        if (peer) {
          record.strName = crDisplayName(*peer);
          record.portrait = peer->portrait64;
          record.strPeerE164 = peer->e164;
        }
        record.strType = std::string("P2PChat");
      } else if (room) {
        record.strName = room->chatName;
        record.strType = std::string(room->isPersistent ? "IsPersistent" : "NotPersistent");
        record.isNoDisturb = room->isDisturb;
      }
      if (!lastLeft) {  // the one-to-one chat is empty now
        // With nothing left, source was the removed entry itself. Its text, result and type are
        // overwritten so that the list does not go on showing the deleted message, while its time
        // and sender name stay.
        record.strMsg = std::string();
        record.nSendResult = 2;
        record.messageType = 0;
      }
      if (history) history->saveHistory(std::move(record));
    }
    m.deleteChatInOperation(removed);
    m.updateChatBlock_.raise();
  });
}

void ChatModel::deleteAllChatMessageWithChatId(std::string chatId) {
  onQueue([chatId = std::move(chatId)](ChatModel& m) {
    m.write([](State& s) {
      s.selectedChatArray.clear();
      s.selectedChatJournal.replaced();
      // The remembered label time is emptied in the same write as the entries, so no time from a
      // removed entry is carried over to the next one.
      s.lastVisibleTime = std::string();
    });
    m.deleteChatByJidInOperation(chatId);
    m.updateChatBlock_.raise();
  });
}

// Empties the open chat first, then the whole store, and raises the block last, so a view that
// reads again on it finds the cleared array.
void ChatModel::deleteAllChat() {
  onQueue([](ChatModel& m) {
    m.write([](State& s) {
      s.selectedChatArray.clear();
      s.selectedChatJournal.replaced();
      s.lastVisibleTime = std::string();
    });
    m.deleteAllChatInOperation();
    m.updateChatBlock_.raise();
  });
}

}  // namespace orb
