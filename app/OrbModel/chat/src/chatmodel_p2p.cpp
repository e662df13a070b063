// The one-to-one message events of the chat model: the instant report of a
// sent message (5062), its send result (5060) and a received message (5061),
// and the steps the room events (chatmodel_room.cpp) share with them.
//
// Each event's body is cut into pieces (texts and pictures); every piece is
// one chat record, stored, shown when it belongs to the open chat and
// reported to the conversation list. Everything here runs on the model's
// queue (the observers enqueue the handlers in arrival order).

#include <string>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "chatmodel_internal.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"

namespace orb {

using chatinternal::fieldText;
using chatinternal::readRecord;

namespace {

uint32_t ContextIdOf(const ChatData& chat) { return static_cast<uint32_t>(chat.nContextID.value_or(0)); }

}  // namespace

// ---------------------------------------------------------------- shared steps

std::optional<uint32_t> ChatModel::readImCommError(const Note& note) {
  TImComm_Api comm;
  if (!readRecord(note, "TImComm_Api", &comm)) return std::nullopt;
  return comm.dwErrID;
}

void ChatModel::fillPieceOfChat(ChatData& chat, const ChatMessageData& piece, bool isSend) {
  chat.strMsgInfo = piece.isPicture ? piece.pictureName : piece.message;
  chat.strType = std::string(piece.isPicture ? "Picture" : "Chat");
  if (!piece.isPicture) {
    const ChatSize size = getMessageSizeWithChatDataStrMsgInfo(chat.strMsgInfo);
    chat.messageWidth = size.width;
    chat.messageHeight = size.height;
  } else if (isSend) {
    measurePicture(chat);
  }
}

void ChatModel::awaitReceivedPicture(ChatData& chat, const std::string& sender, const std::string& roomId) {
  chat.strMsgInfo = announceReceivedPicture(sender, roomId, chat.strMsgInfo.value_or(std::string()),
                                            ContextIdOf(chat));
  chat.nSendResult = 1;
  // The placeholder's size until the file arrives.
  chat.messageWidth = 70;
  chat.messageHeight = 72;
}

uint64_t ChatModel::appendToOpenChat(ChatData& chat) {
  judgeNewChatDataIsShowTimeByChatData(chat);
  uint64_t count = 0;
  write([&](State& s) {
    s.selectedChatArray.push_back(chat);
    s.selectedChatJournal.appended();
    count = s.selectedChatArray.size();
  });
  newMessageBlock_.raise(count, chat);
  return count;
}

bool ChatModel::lastShownHasContextId(uint32_t contextId) const {
  return !st_.selectedChatArray.empty() && ContextIdOf(st_.selectedChatArray.back()) == contextId;
}

void ChatModel::reportSendState(uint32_t contextId, int32_t state, bool logWithoutBlock) {
  // The shown records of the message take the state too, so what the view
  // reads again agrees with what the block told it.
  write([&](State& s) {
    for (size_t i = 0; i < s.selectedChatArray.size(); ++i) {
      ChatData& shown = s.selectedChatArray[i];
      if (ContextIdOf(shown) != contextId || shown.nSendResult == state) continue;
      shown.nSendResult = state;
      s.selectedChatJournal.rewrote(i);
    }
  });
  if (!messageSendStateBlock_.raise(contextId, state) && logWithoutBlock) logLine("messageSendStateBlock为空");
}

bool ChatModel::receivedWhileMeetingWindowFocused() const {
  if (!OrbModel::getIsInMeeting()) return false;
  const std::function<bool()> asks = st_.meetingViewControllerIsFirstResponseBlock;
  return asks && asks();
}

void ChatModel::finishSendResult(bool wasForwarding, const std::string& key, bool isRoom, bool ownChatOpen) {
  const std::string remain = st_.remainMessage.value_or(std::string());
  if (remain.empty()) {
    if (wasForwarding) write([](State& s) { s.isForwardMessage = false; });
    return;
  }
  // The next part goes where the sends go now: the forward target while
  // forwarding (a forward lasts until the answer of its last part), else
  // the open chat. Only when that is this text's conversation does it go.
  const OptText forwardTarget = st_.isP2pForward ? st_.p2pForwardJid : st_.multiForwardRoomId;
  const bool sameTarget = wasForwarding ? (st_.isP2pForward != isRoom && forwardTarget == key) : ownChatOpen;
  if (sameTarget) {
    sendChatMessage(remain);
    return;
  }
  // It waits, in front of any text typed since, as its own chat's unsent text.
  logLine("finishSendResult: the chat changed, the rest of the text is kept unsent");
  write([&](State& s) {
    std::string& unsent = s.notSendMessageDictionary[key];
    unsent = remain + unsent;
    s.remainMessage = std::string();
  });
}

// ---------------------------------------------------------------- one-to-one

bool ChatModel::sentP2pBelongsToOpenChat(const std::string& peer) const {
  return st_.chatType == 1 && st_.p2pContactData && st_.p2pContactData->jid == peer;
}

ChatData ChatModel::prepareP2pChat(const TImP2PChatMessage_Api& message, const ChatMessageData& piece, bool isSend) {
  ChatData chat;
  translateImP2PChatMessage(message, chat, isSend);
  fillPieceOfChat(chat, piece, isSend);
  if (!isSend && piece.isPicture) {
    awaitReceivedPicture(chat, fieldText(message.achSrcno), std::string());
  }
  return chat;
}

HistoryData ChatModel::p2pHistoryOfPiece(const TImP2PChatMessage_Api& message, const ChatMessageData& piece,
                                         bool isSend) {
  HistoryData history;
  translateImP2PChatMessage(message, history, isSend);
  history.strMsg = piece.message;
  history.messageType = piece.isPicture ? 1 : 0;
  return history;
}

void ChatModel::imSendP2PMessageInstant(const Note& note) {
  logLine("imSendP2PMessageInstant");
  TImP2PChatMessage_Api message;
  if (!readRecord(note, "TImP2PChatMessage_Api", &message)) return;
  const bool belongs = sentP2pBelongsToOpenChat(fieldText(message.achDstno));
  for (const ChatMessageData& piece : splitImChatContent(decodeChatContent(message.tMessagebuf))) {
    ChatData chat = prepareP2pChat(message, piece, true);
    chat.nSendResult = 1;
    saveChatInOperation(chat);
    if (belongs) appendToOpenChat(chat);

    HistoryData history = p2pHistoryOfPiece(message, piece, true);
    history.nSendResult = 1;
    history.nUnread = 0;
    if (auto list = historyModel()) list->saveHistory(std::move(history));
  }
}

void ChatModel::imSendP2PMessage(const Note& note) {
  logLine("imSendP2PMessage");
  TImP2PChatMessage_Api message;
  const std::optional<uint32_t> error = readImCommError(note);
  if (!error || !readRecord(note, "TImP2PChatMessage_Api", &message)) return;
  const bool wasForwarding = st_.isForwardMessage;
  const bool belongs = sentP2pBelongsToOpenChat(fieldText(message.achDstno));
  const uint32_t contextId = message.dwContextid;
  for (const ChatMessageData& piece : splitImChatContent(decodeChatContent(message.tMessagebuf))) {
    ChatData chat = prepareP2pChat(message, piece, true);
    if (*error != 0) {
      logLine("imSendP2PMessage:tImComm.dwErrID=" + std::to_string(static_cast<int32_t>(*error)));
      chat.nSendResult = 3;
      const bool matched = lastShownHasContextId(ContextIdOf(chat));
      if (matched) {
        updateSendStateInOperation(chat);
        if (belongs) reportSendState(contextId, 3, false);
      } else {
        saveChatInOperation(chat);
        if (belongs) appendToOpenChat(chat);
      }
      HistoryData history = p2pHistoryOfPiece(message, piece, true);
      history.nSendResult = 3;
      history.nUnread = 0;
      if (auto list = historyModel()) {
        if (OrbModel::getLoginImSuccess() && matched) {
          list->updateHistorySendState(std::move(history));
        } else {
          list->saveHistory(std::move(history));
        }
      }
    } else {
      // A picture whose file went faster than the answer to its message
      // keeps the state its transfer stored (sent or failed).
      if (piece.isPicture && transferEnded(contextId)) continue;
      // A picture stays on its way: its file is still being transferred.
      const int32_t state = piece.isPicture ? 1 : 2;
      chat.nSendResult = state;
      updateSendStateInOperation(chat);
      if (belongs) reportSendState(contextId, state, false);
      HistoryData history;
      history.nSendResult = state;
      translateImP2PChatMessage(message, history, true);
      if (auto list = historyModel()) list->updateHistorySendState(std::move(history));
    }
  }
  finishSendResult(wasForwarding, fieldText(message.achDstno), false, belongs);
}

void ChatModel::imReceiveP2PMessage(const Note& note) {
  logLine("imReceiveP2PMessage");
  TImP2PChatMessage_Api message;
  const std::optional<uint32_t> error = readImCommError(note);
  if (!error || !readRecord(note, "TImP2PChatMessage_Api", &message)) return;
  if (*error != 0) {
    logLine("imReceiveP2PMessage:fail=" + std::to_string(static_cast<int32_t>(*error)));
    return;
  }
  logLine("imReceiveP2PMessage:success");
  for (const ChatMessageData& piece : splitImChatContent(decodeChatContent(message.tMessagebuf))) {
    ChatData chat = prepareP2pChat(message, piece, false);
    saveChatInOperation(chat);
    bool read = false;
    if (st_.chatType == 1 && st_.p2pContactData && st_.p2pContactData->jid == chat.strChatJid) {
      appendToOpenChat(chat);
      read = viewControllerIsFirstResponse();
    }
    const bool inMeeting = OrbModel::getIsInMeeting();
    if (receivedWhileMeetingWindowFocused()) read = false;

    HistoryData history = p2pHistoryOfPiece(message, piece, false);
    history.nUnread = read ? 0 : 1;
    if (auto list = historyModel()) list->saveHistory(std::move(history));
    if (!read && !inMeeting) playSoundAndVibrateReminder();
  }
}

}  // namespace orb
