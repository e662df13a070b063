// The chat-room message events of the chat model: the instant report of a
// message the user sent to a room (5076), its send result (5074) and a
// message from a room (5075). They work as the one-to-one events
// (chatmodel_p2p.cpp) with the room as the conversation; the room sends the
// user's own messages back (dropped here), received mentions are rendered
// for the open room and the conversation list, and screened rooms count
// their unread messages apart and stay silent.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "chatmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"

namespace orb {

using chatinternal::fieldText;
using chatinternal::readRecord;

namespace {

uint32_t RoomContextIdOf(const ChatData& chat) { return static_cast<uint32_t>(chat.nContextID.value_or(0)); }

// The same account: the bare JIDs equal, ASCII letters in either case.
bool RoomSameAccount(std::string_view a, std::string_view b) {
  a = a.substr(0, a.find('/'));
  b = b.substr(0, b.find('/'));
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool ChatModel::sentRoomBelongsToOpenChat(const std::string& roomId) const {
  return st_.chatType == 2 && st_.chatroomData && st_.chatroomData->roomId == roomId;
}

ChatData ChatModel::prepareSentRoomChat(const TImMultiChatMessage_Api& message, const ChatMessageData& piece) {
  ChatData chat;
  translateImMultiChatMessage(message, chat, true);
  fillPieceOfChat(chat, piece, true);
  chat.messageHasAt = false;
  return chat;
}

HistoryData ChatModel::roomHistoryOfPiece(const TImMultiChatMessage_Api& message, const ChatMessageData& piece,
                                          bool isSend) {
  HistoryData history;
  translateImMultiChatMessage(message, history, isSend);
  history.strMsg = piece.message;
  history.messageType = piece.isPicture ? 1 : 0;
  history.messageHasAt = false;
  return history;
}

void ChatModel::imSendMultiMessageInstance(const Note& note) {
  logLine("imSendMultiMessageInstance");
  TImMultiChatMessage_Api message;
  if (!readRecord(note, "TImMultiChatMessage_Api", &message)) return;
  const bool belongs = sentRoomBelongsToOpenChat(fieldText(message.tRoomid));
  for (const ChatMessageData& piece : splitImChatContent(decodeChatContent(message.tMessagebuf))) {
    ChatData chat = prepareSentRoomChat(message, piece);
    chat.nSendResult = 1;
    saveChatInOperation(chat);
    if (belongs) appendToOpenChat(chat);

    HistoryData history = roomHistoryOfPiece(message, piece, true);
    history.nSendResult = 1;
    history.nUnread = 0;
    if (auto list = historyModel()) list->saveHistory(std::move(history), std::nullopt);
  }
}

void ChatModel::imSendMultiMessage(const Note& note) {
  logLine("imSendMultiMessage");
  TImMultiChatMessage_Api message;
  const std::optional<uint32_t> error = readImCommError(note);
  if (!error || !readRecord(note, "TImMultiChatMessage_Api", &message)) return;
  const bool wasForwarding = st_.isForwardMessage;
  const bool belongs = sentRoomBelongsToOpenChat(fieldText(message.tRoomid));
  const uint32_t contextId = message.dwContextid;
  for (const ChatMessageData& piece : splitImChatContent(decodeChatContent(message.tMessagebuf))) {
    ChatData chat = prepareSentRoomChat(message, piece);
    if (*error != 0) {
      // A failed message is failed wherever it is shown, whether the IM
      // login is up or not: in the store, in the open room and in the list.
      chat.nSendResult = 3;
      if (lastShownHasContextId(RoomContextIdOf(chat))) {
        updateSendStateInOperation(chat);
        if (belongs) reportSendState(contextId, 3, false);
      } else {
        saveChatInOperation(chat);
        if (belongs) appendToOpenChat(chat);
      }
      HistoryData history = roomHistoryOfPiece(message, piece, true);
      history.nSendResult = 3;
      history.nUnread = 0;
      if (auto list = historyModel()) list->saveHistory(std::move(history), std::nullopt);
    } else {
      // A picture whose upload went faster than the answer to its message
      // keeps the state its transfer stored (sent or failed).
      if (piece.isPicture && transferEnded(contextId)) continue;
      // A picture stays on its way: its file is still being transferred.
      const int32_t state = piece.isPicture ? 1 : 2;
      chat.nSendResult = state;
      updateSendStateInOperation(chat);
      if (belongs) reportSendState(contextId, state, true);
      HistoryData history;
      translateImMultiChatMessage(message, history, true);
      history.nSendResult = state;
      history.strMsg = piece.message;
      if (auto list = historyModel()) list->updateHistorySendState(std::move(history));
    }
  }
  finishSendResult(wasForwarding, fieldText(message.tRoomid), true, belongs);
}

void ChatModel::imReceiveMultiMessage(const Note& note) {
  logLine("imReceiveMultiMessage");
  TImMultiChatMessage_Api message;
  if (!readRecord(note, "TImMultiChatMessage_Api", &message)) return;
  const std::string sender = fieldText(message.achSrcno);
  // The room sends the user's own messages back to every member: they are
  // stored and shown through the send reports already.
  if (RoomSameAccount(sender, OrbModel::getLoginUserJid())) return;
  const std::string roomId = fieldText(message.tRoomid);
  const bool screened = std::find(st_.screenedChatroomArray.begin(), st_.screenedChatroomArray.end(), roomId) !=
                        st_.screenedChatroomArray.end();

  for (const ChatMessageData& piece : splitImChatContent(decodeChatContent(message.tMessagebuf))) {
    ChatData chat;
    chat.strChatJid = roomId;
    chat.strSourceJid = sender;
    translateImMultiChatMessage(message, chat, false);
    chat.strMsgInfo = piece.isPicture ? piece.pictureName : piece.message;
    chat.strType = std::string(piece.isPicture ? "Picture" : "Chat");
    if (piece.isPicture) awaitReceivedPicture(chat, sender, roomId);

    // Mentions: the store keeps the markers, the open room and the list
    // show the names (and the bubble is measured on them). A picture's
    // name is no text to render.
    bool hasAt = false;
    std::string display = chat.strMsgInfo.value_or(std::string());
    if (!piece.isPicture) {
      display = transformAtMessage(display, &hasAt);
      const ChatSize size = getMessageSizeWithChatDataStrMsgInfo(display);
      chat.messageWidth = size.width;
      chat.messageHeight = size.height;
    }
    chat.messageHasAt = hasAt;
    saveChatInOperation(chat);

    bool read = false;
    if (st_.chatType == 2 && st_.chatroomData && st_.chatroomData->roomId == roomId) {
      chat.strMsgInfo = display;
      appendToOpenChat(chat);
      read = viewControllerIsFirstResponse();
    }
    const bool inMeeting = OrbModel::getIsInMeeting();
    if (receivedWhileMeetingWindowFocused()) read = false;

    HistoryData history = roomHistoryOfPiece(message, piece, false);
    history.messageHasAt = hasAt;
    if (screened) {
      history.noDisturbnUnread = read ? 0 : 1;  // a screened room stays silent
    } else {
      history.nUnread = read ? 0 : 1;
      if (!read && !inMeeting) playSoundAndVibrateReminder();
    }
    if (auto list = historyModel()) list->saveHistory(std::move(history), hasAt ? OptText(display) : std::nullopt);
  }
}

}  // namespace orb
