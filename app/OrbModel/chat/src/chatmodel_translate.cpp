// ChatModel: message bodies into pieces, IM messages into chat and
// conversation records, mentions rendered as names, time labels, the login
// user's display name and text bubble sizes.
//
// These run on the model's queue (the message handlers and the store
// completions call them there); the const ones only read state through the
// readers and may run anywhere.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/timeutil.h"

namespace orb {

namespace {

constexpr std::string_view kEveryoneMention = "<\\@00000000-0000-0000-0000-000000000000@>";
constexpr std::string_view kEveryoneLabel = "@所有人";
constexpr std::string_view kMentionOpen = "<\\@";
// A JID field holds 64 bytes of text: a mention's JID is read up to its
// closing ">" within that many bytes.
constexpr size_t kMaxMentionJidBytes = 64;
// At most this many distinct unknown JIDs of one text are asked of the
// platform.
constexpr size_t kMaxMentionQueries = 20;
// Two entries at most this far apart share one time label.
constexpr int64_t kTimeLabelSeconds = 300;
// The bubble's font and its widths in a one-to-one chat and in a room.
constexpr double kBubbleFontSize = 14;
constexpr double kP2pBubbleWidth = 460;
constexpr double kRoomBubbleWidth = 310;

// A fixed char field of an API record as text: up to its first NUL or its
// width, whichever comes first.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

size_t CountOf(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

bool HasText(const OptText& t) { return t && !t->empty(); }

// A JID holds no space, control character or "<" (so the text of another
// mention or of a picture marker is never read as one).
bool LooksLikeJid(std::string_view jid) {
  for (unsigned char c : jid)
    if (c <= 0x20 || c == 0x7F || c == '<') return false;
  return true;
}

// A chat time in whole seconds (0: does not parse). The handlers compare
// the same few texts again and again (the server time, the last label), so
// the last parses of each thread are kept.
int64_t ChatTimeSeconds(const std::string& text) {
  struct Entry {
    std::string text;
    int64_t seconds = 0;
  };
  thread_local Entry recent[4];
  thread_local size_t next = 0;
  for (const Entry& e : recent)
    if (!e.text.empty() && e.text == text) return e.seconds;
  const int64_t seconds = TimeUtil::timeStampWithString(text, 4);
  recent[next] = Entry{text, seconds};
  next = (next + 1) % std::size(recent);
  return seconds;
}

// A contact made from the organization directory's user of that JID.
std::shared_ptr<ContactData> ContactFromOrganizationUser(const OrganizationUserData& user, const std::string& jid,
                                                         bool withSortAndPortrait) {
  auto contact = std::make_shared<ContactData>();
  contact->jid = jid;
  contact->name = user.name;
  contact->e164 = user.e164;
  if (withSortAndPortrait) {
    contact->sort = user.name;
    contact->portrait64 = user.portrait64;
  }
  return contact;
}

}  // namespace

std::vector<ChatMessageData> ChatModel::splitImChatContent(const TImChatContent& content) const {
  std::vector<ChatMessageData> pieces;
  std::string text = content.content;
  if (content.piccount == 0) {
    pieces.push_back(ChatMessageData{text, false, std::nullopt});
    return pieces;
  }
  // The table holds three entries, whatever the count claims.
  const size_t count = std::min<size_t>(content.piccount, kChatPicEntries);
  for (size_t i = 0; i < count; ++i) {
    const TImChatPicInfo& entry = content.picfileinfotable[i];
    const std::string marker = "<\\" + std::to_string(entry.index) + ">";
    const size_t at = text.find(marker);
    if (at == std::string::npos) continue;  // a picture without its marker gives no piece
    if (at > 0) pieces.push_back(ChatMessageData{text.substr(0, at), false, std::nullopt});
    pieces.push_back(ChatMessageData{std::nullopt, true, entry.filename});
    text.erase(0, at + marker.size());
  }
  // What follows the last marker found (or the whole text when none was)
  // stays a text piece, also when the last picture's marker is missing.
  if (!text.empty()) pieces.push_back(ChatMessageData{text, false, std::nullopt});
  return pieces;
}

void ChatModel::translateImP2PChatMessage(const TImP2PChatMessage_Api& message, ChatData& chat, bool isSend) {
  const TImChatContent body = decodeChatContent(message.tMessagebuf);
  const std::string src = FieldText(message.achSrcno);
  if (isSend) {
    chat.strChatJid = FieldText(message.achDstno);
    chat.strMsgDirection = "Send";
    chat.nContextID = static_cast<int64_t>(message.dwContextid);
  } else {
    chat.strChatJid = src;
    chat.strMsgDirection = "Receive";
    chat.nContextID = static_cast<int64_t>(OrbModel::getChatContextID(true));
  }
  chat.strSourceJid = src;
  chat.strName = body.msgheader;
  chat.strMsgInfo = body.content;
  chat.strLocalTime = imServerTime();
  chat.strType = "Chat";
}

void ChatModel::translateImP2PChatMessage(const TImP2PChatMessage_Api& message, HistoryData& history,
                                          bool isSend) {
  const TImChatContent body = decodeChatContent(message.tMessagebuf);
  const std::string src = FieldText(message.achSrcno);
  const std::string peer = isSend ? FieldText(message.achDstno) : src;

  std::shared_ptr<const ContactData> contact = lookUpP2pPeer(peer);
  if (isSend) {
    history.strPeerString = peer;
    if (auto me = OrbModel::getLoginUserContactData()) history.strSendName = me->name;
    if (contact) history.strName = HasText(contact->name) ? contact->name : contact->e164;
  } else {
    history.strPeerString = src;
    if (contact) history.strSendName = contact->sort;
    history.nSendResult = 0;
    history.strName = body.msgheader;
  }
  if (isForwardMessage()) {
    const OptText target = p2pForwardJid();
    contact = contactsModel()->selectContactByJid(target.value_or(std::string()));
  }
  if (contact) {
    history.strPeerE164 = contact->e164;
    history.portrait = contact->portrait64;
  }
  history.strSourceJid = src;
  history.strMsg = body.content;
  history.strTime = imServerTime();
  history.strType = "P2PChat";
}

void ChatModel::translateImMultiChatMessage(const TImMultiChatMessage_Api& message, ChatData& chat, bool isSend) {
  const TImChatContent body = decodeChatContent(message.tMessagebuf);
  const std::string src = FieldText(message.achSrcno);
  chat.strChatJid = FieldText(message.tRoomid);
  chat.strSourceJid = src;
  chat.strLocalTime = imServerTime();
  chat.strName = body.msgheader;
  if (isSend) {
    chat.strMsgDirection = "Send";
    chat.nContextID = static_cast<int64_t>(message.dwContextid);
    return;
  }
  chat.strMsgDirection = "Receive";
  chat.nContextID = static_cast<int64_t>(OrbModel::getChatContextID(true));
  // An unknown sender is asked of the platform, so that its name is known
  // later; nothing of this record depends on it.
  if (src.empty() || src == OrbModel::getLoginUserJid()) return;
  if (ContactEntityController::selectContactByJid(src)) return;
  if (OrganizationUserEntityController::selectOrganizationUserByJid(src)) return;
  if (OrbModel::getLoginPlatformApiSuccess()) {
    auto unknown = std::make_shared<ContactData>();
    unknown->jid = src;
    querySingleContactWeiboInfo(unknown);
  }
}

void ChatModel::translateImMultiChatMessage(const TImMultiChatMessage_Api& message, HistoryData& history,
                                            bool /*isSend*/) {
  const TImChatContent body = decodeChatContent(message.tMessagebuf);
  const std::string roomId = FieldText(message.tRoomid);
  history.strPeerString = roomId;
  // A forward to another room than the open one has no session id here.
  const std::shared_ptr<const ChatroomData> open = chatroomData();
  const bool otherRoom = !open || open->roomId != roomId;
  if (!(isForwardMessage() && otherRoom)) history.strPeerE164 = std::to_string(message.dwSessionid);
  history.strSourceJid = FieldText(message.achSrcno);
  history.strTime = imServerTime();
  history.strSendName = body.msgheader;

  std::shared_ptr<const ChatroomData> room;
  const std::string meetingRoom = OrbModel::getMeetingChatroomId();
  if (!meetingRoom.empty() && roomId == meetingRoom) {
    room = OrbModel::getMeetingChatroomData();
  } else if (auto rooms = chatroomsModel()) {
    room = rooms->selectChatroomByRoomId(roomId);
  }
  if (room) history.strName = room->chatName;
  history.strType = room && room->isPersistent ? "IsPersistent" : "NotPersistent";
  history.isNoDisturb = room && room->isDisturb;
}

std::string ChatModel::transformAtMessage(const std::string& text, bool* hasAt) {
  if (text == kEveryoneMention) {
    if (hasAt) *hasAt = true;
    return std::string(kEveryoneLabel);
  }
  std::string out = text;
  const bool everyone = out.find(kEveryoneMention) != std::string::npos;
  if (everyone) ReplaceAll(out, kEveryoneMention, kEveryoneLabel);
  const size_t openings = CountOf(out, kMentionOpen);
  if (hasAt) *hasAt = everyone || openings > 0;
  if (openings == 0) return out;

  const std::string me = OrbModel::getLoginUserJid();
  // The label of each JID met in this text (nullopt: found nowhere), so a
  // JID is looked up, and an unknown one asked of the platform, once.
  std::map<std::string, std::optional<std::string>> labels;
  size_t queries = 0;
  std::string rendered;
  rendered.reserve(out.size());
  size_t from = 0;
  while (true) {
    const size_t at = out.find(kMentionOpen, from);
    if (at == std::string::npos) break;
    const size_t jidStart = at + kMentionOpen.size();
    // The JID runs to the closing ">", within a JID field's width.
    const std::string_view window = std::string_view(out).substr(jidStart, kMaxMentionJidBytes + 1);
    const size_t length = window.find('>');
    if (length == std::string_view::npos || length == 0 || !LooksLikeJid(window.substr(0, length))) {
      // Not a mention: the opening stays text, the search goes on behind it.
      rendered.append(out, from, jidStart - from);
      from = jidStart;
      continue;
    }
    const size_t close = jidStart + length;
    const std::string jid = out.substr(jidStart, length);
    auto known = labels.find(jid);
    if (known == labels.end()) {
      std::shared_ptr<const ContactData> contact = lookUpMentionedUser(jid, me);
      std::optional<std::string> label;
      if (contact) {
        if (HasText(contact->name)) label = *contact->name;
        else if (HasText(contact->e164)) label = *contact->e164;
        else label = jid;
      } else if (queries < kMaxMentionQueries) {
        ++queries;
        auto unknown = std::make_shared<ContactData>();
        unknown->jid = jid;
        querySingleContactWeiboInfo(unknown);
      }
      known = labels.emplace(jid, std::move(label)).first;
    }
    if (known->second) {
      rendered.append(out, from, at - from);
      rendered += "@";
      rendered += *known->second;
    } else {
      rendered.append(out, from, close + 1 - from);  // the mention stays as it is
    }
    from = close + 1;
  }
  rendered.append(out, from, std::string::npos);
  return rendered;
}

bool ChatModel::showChatMessageTimeWithCurrentChatDataTime(const std::string& current,
                                                           const std::string& lastVisible) {
  if (lastVisible.empty()) return false;
  const int64_t diff = ChatTimeSeconds(current) - ChatTimeSeconds(lastVisible);
  return diff >= -kTimeLabelSeconds && diff <= kTimeLabelSeconds;
}

void ChatModel::judgeNewChatDataIsShowTimeByChatData(ChatData& chat) {
  const std::string last = lastVisibleTime().value_or(std::string());
  const std::string time = chat.strLocalTime.value_or(std::string());
  if (!last.empty() && showChatMessageTimeWithCurrentChatDataTime(time, last)) {
    chat.isVisibleTime = false;
    return;
  }
  chat.isVisibleTime = true;
  write([&](State& s) { s.lastVisibleTime = chat.strLocalTime; });
}

std::string ChatModel::getUserNickName() const {
  const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
  if (!me) return {};
  if (HasText(me->name)) return *me->name;
  if (HasText(me->email)) {
    const std::string& email = *me->email;
    const std::string local = email.substr(0, email.find('@'));
    if (!local.empty()) return local;
  }
  return me->e164.value_or(std::string());
}

ChatSize ChatModel::getMessageSizeWithChatDataStrMsgInfo(const OptText& text) const {
  if (!text) return {};
  const double width = chatType() == 1 ? kP2pBubbleWidth : kRoomBubbleWidth;
  const ChatSize size = textMeasure().measure(*text, kBubbleFontSize, width);
  return {std::ceil(static_cast<float>(size.width)), std::ceil(static_cast<float>(size.height))};
}

// ---- private helpers

std::shared_ptr<const ContactData> ChatModel::lookUpP2pPeer(const std::string& peer) {
  const std::shared_ptr<const ContactData> open = p2pContactData();
  if (open && open->jid == peer) return open;
  if (peer == OrbModel::getLoginUserJid()) return nullptr;
  if (auto stored = ContactEntityController::selectContactByJid(peer))
    return std::make_shared<const ContactData>(std::move(*stored));
  if (auto user = OrganizationUserEntityController::selectOrganizationUserByJid(peer))
    return ContactFromOrganizationUser(*user, peer, true);
  auto unknown = std::make_shared<ContactData>();
  unknown->jid = peer;
  if (OrbModel::getLoginPlatformApiSuccess()) {
    querySingleContactWeiboInfo(unknown);
  } else {
    addContactNeedQueryByJid(unknown, false);
  }
  // The query fills its own copy on the queue; this one keeps only the JID.
  auto shown = std::make_shared<ContactData>();
  shown->jid = peer;
  return shown;
}

std::shared_ptr<const ContactData> ChatModel::lookUpMentionedUser(const std::string& jid, const std::string& me) {
  if (!me.empty() && jid == me) {
    if (auto own = OrbModel::getLoginUserContactData()) return own;
    if (auto stored = ContactEntityController::selectContactByJid(jid))
      return std::make_shared<const ContactData>(std::move(*stored));
    return nullptr;
  }
  if (auto stored = ContactEntityController::selectContactByJid(jid))
    return std::make_shared<const ContactData>(std::move(*stored));
  if (auto user = OrganizationUserEntityController::selectOrganizationUserByJid(jid))
    return ContactFromOrganizationUser(*user, jid, false);
  return nullptr;
}

}  // namespace orb
