// ChatModel: the chat store's side of the model. Each call wraps its
// request into one ChatOperation (which keeps its own copy of the record,
// taken at the call) and starts it; the two selects prepare what they load
// for display on the model's queue and raise selectChatResultBlock.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orb/chat/chatmodel.h"
#include "orb/store/chatstore.h"
#include "orb/timeutil.h"

namespace orb {

namespace {

std::shared_ptr<ChatOperation> MakeOperation(ChatOperation::Type type) {
  auto op = ChatOperation::create();
  op->operationType = type;
  return op;
}

void StartWrite(ChatOperation::Type type, const ChatData& chat) {
  auto op = MakeOperation(type);
  op->chatData = chat;
  op->startOperation();
}

}  // namespace

void ChatModel::saveChatInOperation(const ChatData& chat) { StartWrite(ChatOperation::insertChatType, chat); }

void ChatModel::deleteChatInOperation(const ChatData& chat) { StartWrite(ChatOperation::deleteChatType, chat); }

void ChatModel::updateSendStateInOperation(const ChatData& chat) {
  StartWrite(ChatOperation::updateChatSendStateType, chat);
}

void ChatModel::deleteChatByJidInOperation(const std::string& jid) {
  auto op = MakeOperation(ChatOperation::deleteAllChatByJidType);
  op->chatData.strChatJid = jid;
  op->startOperation();
}

void ChatModel::deleteAllChatInOperation() { MakeOperation(ChatOperation::deleteAllChatType)->startOperation(); }

void ChatModel::updatePictureChatStateInOperation(const ChatData& chat) {
  StartWrite(ChatOperation::updatePictureChatStateType, chat);
}

void ChatModel::updateP2pMeetingChatInOperation(const ChatData& chat) {
  StartWrite(ChatOperation::updateP2pMeetingChatType, chat);
}

void ChatModel::updateChatFileDataInOperation(const ChatData& chat) {
  StartWrite(ChatOperation::updateChatFileDataType, chat);
}

void ChatModel::updateMultiChatDataInOperation(const ChatData& chat) {
  StartWrite(ChatOperation::updateMultiChatDataType, chat);
}

void ChatModel::selectChatInOperationByJid(const std::string& jid) {
  auto op = MakeOperation(ChatOperation::selectChatByJidType);
  op->chatData.strChatJid = jid;
  op->ascendingOrder = true;
  // The completion runs on the main queue; the model is reached weakly and
  // the records handed over to its queue.
  op->setCompletionBlock([weak = weakChat(), op] {
    std::vector<ChatData> records = op->selectedChatArray.value_or(std::vector<ChatData>());
    auto self = weak.lock();
    if (!self) return;
    self->onQueue([records = std::move(records)](ChatModel& model) mutable {
      model.conversationLoaded(std::move(records));
    });
  });
  op->startOperation();
}

void ChatModel::selectChatInOperationByJid(const std::string& jid, uint64_t startIndex, uint64_t selectCount) {
  auto op = MakeOperation(ChatOperation::selectChatOfPageType);
  op->chatData.strChatJid = jid;
  op->ascendingOrder = false;
  op->startIndex = startIndex;
  op->selectCount = selectCount;
  const uint64_t series = startIndex == 0 ? pageSeries_.fetch_add(1) + 1 : pageSeries_.load();
  op->setCompletionBlock([weak = weakChat(), op, jid, selectCount, series] {
    std::vector<ChatData> page = op->selectedChatArray.value_or(std::vector<ChatData>());
    auto self = weak.lock();
    if (!self) return;
    self->onQueue([page = std::move(page), jid, selectCount, series](ChatModel& model) mutable {
      model.pageLoaded(jid, std::move(page), selectCount, series);
    });
  });
  op->startOperation();
}

// ---- private helpers

std::string ChatModel::openChatKey() const {
  if (st_.chatType == 1) return st_.p2pContactData ? st_.p2pContactData->jid.value_or(std::string()) : std::string();
  if (st_.chatType == 2) return st_.chatroomData ? st_.chatroomData->roomId.value_or(std::string()) : std::string();
  return {};
}

void ChatModel::prepareForDisplay(ChatData& chat) {
  if (st_.chatType == 2 && chat.messageHasAt && chat.strMsgInfo)
    chat.strMsgInfo = transformAtMessage(*chat.strMsgInfo);
  if (chat.strType == "Chat") {
    const ChatSize size = getMessageSizeWithChatDataStrMsgInfo(chat.strMsgInfo);
    chat.messageWidth = size.width;
    chat.messageHeight = size.height;
  }
}

void ChatModel::pageLoaded(const std::string& jid, std::vector<ChatData> page, uint64_t requested,
                           uint64_t series) {
  // The window shows the open chat's pages of its latest opening only: a
  // page of a chat no longer open, or one asked before the chat was paged
  // anew from its first page, is dropped.
  if ((st_.chatType != 0 && openChatKey() != jid) || series != pageSeries_.load()) {
    logLine("selectChatInOperationByJid: page of a chat no longer shown dropped");
    return;
  }
  const bool finished = page.size() < requested;
  // The store answers newest first, entries of the same second newest first
  // too: turned round, those keep the order they were stored in.
  std::reverse(page.begin(), page.end());
  std::stable_sort(page.begin(), page.end(), [](const ChatData& a, const ChatData& b) {
    return a.strLocalTime.value_or(std::string()) < b.strLocalTime.value_or(std::string());
  });
  const bool transfersRunning = !st_.transferPicArray.empty();
  // Time labels are decided within the page: its first entry shows its time.
  std::string lastVisible;
  for (size_t i = 0; i < page.size(); ++i) {
    ChatData& r = page[i];
    prepareForDisplay(r);
    if (r.strType == "Picture") {
      measurePicture(r);
      // A picture stored while under way with no transfer left failed.
      if (!transfersRunning && r.nSendResult == 1) r.nSendResult = 3;
    }
    const std::string time = r.strLocalTime.value_or(std::string());
    const bool visible = i == 0 || !TimeUtil::isSameDayWithFirstTimeString(time, lastVisible) ||
                         !showChatMessageTimeWithCurrentChatDataTime(time, lastVisible);
    r.isVisibleTime = visible;
    if (visible) lastVisible = time;
  }
  write([&](State& s) {
    if (finished) s.selectChatFinished = true;
    s.selectChatPages += 1;
    s.lastVisibleTime = lastVisible;
    const size_t added = page.size();
    page.insert(page.end(), std::make_move_iterator(s.selectedChatArray.begin()),
                std::make_move_iterator(s.selectedChatArray.end()));
    s.selectedChatArray = std::move(page);
    s.selectedChatJournal.prepended(added);
  });
  selectChatResultBlock_.raise();
}

void ChatModel::conversationLoaded(std::vector<ChatData> records) {
  std::vector<ChatData> all = st_.selectedChatArray;
  all.insert(all.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  for (ChatData& r : all) prepareForDisplay(r);
  write([&](State& s) {
    s.selectedChatArray = std::move(all);
    s.selectedChatJournal.replaced();
  });
  selectChatResultBlock_.raise();
}

}  // namespace orb
