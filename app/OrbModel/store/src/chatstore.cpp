// The chat messages: ChatEntityController and ChatOperation.

#include "orb/store/chatstore.h"

#include "chatstore_common.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"

namespace orb {

namespace chat_impl {
namespace {

constexpr std::string_view kChatType = "Chat";
constexpr std::string_view kFileType = "File";
constexpr int64_t kFinalSendState = 2;

// The record's context id as the updates select it: a signed 32-bit value.
store::Where ByContextId(const ChatData& chat) {
  return store::Is("nContextID", static_cast<int32_t>(chat.nContextID.value_or(0)));
}

store::Where ByChatJid(const OptText& jid) { return store::Is("strChatJid", jid); }

std::optional<ChatArray> SelectChats(std::string_view label, store::Context* given, const store::Fetch& fetch) {
  std::optional<ChatArray> result;
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return result;
  result.emplace();
  chatstore::Guarded(label, [&] { *result = store::Select(*ctx, store::kChat, fetch); });
  return result;
}

store::Fetch ByLocalTime(store::Where where, bool ascending) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  fetch.sortKey = "strLocalTime";
  fetch.ascending = ascending;
  return fetch;
}

store::Fetch Unsorted(store::Where where) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  return fetch;
}

// The columns of an update, committed and logged whether or not a record
// matched.
void UpdateColumns(std::string_view label, std::string_view success, std::string_view failure,
                   std::string_view errorFormat, store::Context* given, const store::Where& where,
                   const std::vector<std::pair<std::string_view, store::Value>>& columns) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return;
  chatstore::Guarded(label, [&] {
    int64_t changed = store::SetColumns(*ctx, store::kChat, where, columns);
    chatstore::LogOutcome(changed >= 0, success, failure, errorFormat, *ctx);
  });
}

}  // namespace
}  // namespace chat_impl

void ChatEntityController::insertChat(const ChatData& chat, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "insertChat");
  if (!ctx) return;
  chatstore::Guarded("insertChat", [&] {
    chatstore::LogOutcome(store::Insert(*ctx, store::kChat, chat), "insertChat消息:保存成功", "insertChat消息:失败",
                          "%@", *ctx);
  });
}

std::optional<ChatArray> ChatEntityController::selectChatByJid(const OptText& jid, bool ascendingOrder,
                                                               store::Context* ctx) {
  return chat_impl::SelectChats("selectChatByJid", ctx,
                                chat_impl::ByLocalTime(chat_impl::ByChatJid(jid), ascendingOrder));
}

std::optional<ChatArray> ChatEntityController::selectChatByStrMsgInfo(const OptText& searchString,
                                                                      store::Context* ctx) {
  return chat_impl::SelectChats("selectChatByStrMsgInfo", ctx,
                                chat_impl::Unsorted(store::ContainsCD("strMsgInfo", searchString) &&
                                                    store::Is("strType", OptText(std::string(chat_impl::kChatType)))));
}

std::optional<ChatArray> ChatEntityController::selectChatByJidWithStrMsgInfo(const OptText& jid,
                                                                             const OptText& searchString,
                                                                             store::Context* ctx) {
  return chat_impl::SelectChats(
      "selectChatByJid:withStrMsgInfo", ctx,
      chat_impl::Unsorted(store::ContainsCD("strMsgInfo", searchString) && chat_impl::ByChatJid(jid) &&
                          store::Is("strType", OptText(std::string(chat_impl::kChatType)))));
}

std::optional<ChatArray> ChatEntityController::selectChatByJidWithDate(const OptText& jid, const OptText& date,
                                                                       store::Context* ctx) {
  return chat_impl::SelectChats(
      "selectChatByJid:withDate", ctx,
      chat_impl::Unsorted(chat_impl::ByChatJid(jid) && store::ContainsCD("strLocalTime", date)));
}

std::optional<ChatArray> ChatEntityController::selectAllChat(bool ascendingOrder, store::Context* ctx) {
  return chat_impl::SelectChats("selectAllChat", ctx, chat_impl::ByLocalTime(store::Where(), ascendingOrder));
}

std::optional<ChatArray> ChatEntityController::selectChatOfPage(const ChatData& chat, bool ascendingOrder,
                                                                uint64_t startIndex, uint64_t selectCount,
                                                                store::Context* ctx) {
  store::Fetch fetch = chat_impl::ByLocalTime(chat_impl::ByChatJid(chat.strChatJid), ascendingOrder);
  fetch.offset = startIndex;
  fetch.limit = selectCount;
  return chat_impl::SelectChats("selectChatOfPage", ctx, fetch);
}

void ChatEntityController::updateChatSendState(const ChatData& chat, store::Context* ctx) {
  chat_impl::UpdateColumns(
      "updateChatSendState", "updateChatSendState:成功", "updateChatSendState:失败", "%@", ctx,
      chat_impl::ByContextId(chat),
      {{"nSendResult", store::Value(int64_t{static_cast<int32_t>(chat.nSendResult.value_or(0))})}});
}

void ChatEntityController::updatePictureChatState(const ChatData& chat, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "updatePictureChatState");
  if (!ctx) return;
  chatstore::Guarded("updatePictureChatState", [&] {
    // Records of equal body and kind still short of the final state 2 (no
    // state counts as 0); those in state 2 keep all their values.
    store::Where where = chat_impl::ByContextId(chat) && store::Equal("strMsgInfo", chat.strMsgInfo) &&
                         store::Equal("strType", chat.strType) &&
                         store::Not(store::Is("nSendResult", chat_impl::kFinalSendState));
    std::vector<std::pair<std::string_view, store::Value>> columns{
        {"nSendResult", chatstore::ValueOf(chat.nSendResult)},
        {"strRemoteTime", chatstore::ValueOf(chat.strRemoteTime)}};
    if (chat.strType == chat_impl::kFileType) columns.emplace_back("strName", chatstore::ValueOf(chat.strName));
    bool ok = store::SetColumns(*ctx, store::kChat, where, columns) >= 0;
    chatstore::LogOutcome(ok, "updatePictureChatState：成功", "updatePictureChatState：失败", "%@", *ctx);
  });
}

void ChatEntityController::updateChatFileData(const ChatData& chat, store::Context* ctx) {
  chat_impl::UpdateColumns("updateChatFileData", "updateChatFileData:成功", "updateChatFileData:失败", "%@", ctx,
                           chat_impl::ByContextId(chat),
                           {{"nSendResult", chatstore::ValueOf(chat.nSendResult)},
                            {"strRemoteTime", chatstore::ValueOf(chat.strRemoteTime)},
                            {"strMsgInfo", chatstore::ValueOf(chat.strMsgInfo)},
                            {"strName", chatstore::ValueOf(chat.strName)}});
}

void ChatEntityController::updateMultiChatData(const ChatData& chat, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "updateMultiChatData");
  if (!ctx) return;
  chatstore::Guarded("updateMultiChatData", [&] {
    int64_t changed = store::SetColumns(
        *ctx, store::kChat, chat_impl::ByContextId(chat),
        {{"strMsgInfo", chatstore::ValueOf(chat.strMsgInfo)}, {"strType", chatstore::ValueOf(chat.strType)}});
    if (changed >= 0) {
      store::Log("updateMultiChatData:成功");
    } else {
      store::Log("updateMultiChatData:失败=" + ctx->lastError());
    }
  });
}

void ChatEntityController::updateP2pMeetingChat(const ChatData& chat, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "updateP2pMeetingChat");
  if (!ctx) return;
  chatstore::Guarded("updateP2pMeetingChat", [&] {
    // Only the call records filed under the peer's own number move: their
    // author and their conversation are both that number. Without a number
    // there is nothing to move (an absent or empty one would reach every
    // record that lacks one).
    int64_t changed = 0;
    const OptText& number = chat.strSourceJid;
    if (number && !number->empty()) {
      changed = store::SetColumns(*ctx, store::kChat,
                                  store::Equal("strSourceJid", number) && store::Equal("strChatJid", number),
                                  {{"strChatJid", chatstore::ValueOf(chat.strChatJid)}});
    }
    chatstore::LogOutcome(changed >= 0, "updateP2pMeetingChat成功", "updateP2pMeetingChat失败", "%@", *ctx);
  });
}

void ChatEntityController::deleteChat(const ChatData& chat, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteChat");
  if (!ctx) return;
  chatstore::Guarded("deleteChat", [&] {
    if (store::Count(*ctx, store::kChat, chat_impl::ByChatJid(chat.strChatJid)) == 0) return;
    int64_t deleted = store::Delete(
        *ctx, store::kChat,
        chat_impl::ByChatJid(chat.strChatJid) && store::Equal("strLocalTime", chat.strLocalTime) &&
            store::Equal("strMsgInfo", chat.strMsgInfo) && store::Equal("strMsgDirection", chat.strMsgDirection));
    if (deleted > 0) {
      store::Log("deleteChat：删除消息成功");
      return;
    }
    // Nothing equal in all three (or the delete failed): the failure line,
    // then the error when there is one.
    store::Log("deleteChat：删除消息失败");
    if (deleted < 0 || !ctx->lastError().empty()) store::Log(ctx->lastError());
  });
}

void ChatEntityController::deleteAllChatByJid(const ChatData& chat, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteAllChatByJid");
  if (!ctx) return;
  chatstore::Guarded("deleteAllChatByJid", [&] {
    int64_t deleted = store::Delete(*ctx, store::kChat, chat_impl::ByChatJid(chat.strChatJid));
    if (deleted == 0) return;
    chatstore::LogOutcome(deleted > 0, "deleteAllChatByJid：清空某个聊天的聊天记录成功",
                          "deleteAllChatByJid：清空某个聊天的聊天记录失败", "%@", *ctx);
  });
}

void ChatEntityController::deleteAllChat(store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteAllChat");
  if (!ctx) return;
  chatstore::Guarded("deleteAllChat", [&] {
    int64_t deleted = store::Delete(*ctx, store::kChat, store::Where());
    if (deleted == 0) return;
    chatstore::LogOutcome(deleted > 0, "deleteAllChat：清空所有的聊天记录成功", "deleteAllChat：清空所有的聊天记录失败",
                          "%@", *ctx);
  });
}

// ---- ChatOperation

void ChatOperation::startOperation() { enqueueOn(operationQueue(kChatQueue)); }

void ChatOperation::main() {
  if (operationType < insertChatType || operationType > SelectChatByJidWithDateType) return;
  store::ContextPtr holder = getManagedObjectContext();
  store::Context* ctx = holder.get();
  if (!ctx) return;
  using C = ChatEntityController;
  switch (static_cast<Type>(operationType)) {
    case insertChatType:
      C::insertChat(chatData, ctx);
      break;
    case deleteChatType:
      C::deleteChat(chatData, ctx);
      break;
    case selectChatByJidType:
      selectedChatArray = C::selectChatByJid(chatData.strChatJid, ascendingOrder, ctx);
      break;
    case selectSearchAllChatType:
      selectedChatArray = C::selectChatByStrMsgInfo(searchString, ctx);
      break;
    case selectSearchChatByJidType:
      selectedChatArray = C::selectChatByJidWithStrMsgInfo(chatData.strChatJid, searchString, ctx);
      break;
    case updateChatSendStateType:
      C::updateChatSendState(chatData, ctx);
      break;
    case deleteAllChatByJidType:
      C::deleteAllChatByJid(chatData, ctx);
      break;
    case deleteAllChatType:
      C::deleteAllChat(ctx);
      break;
    case selectAllChatType:
      selectedChatArray = C::selectAllChat(ascendingOrder, ctx);
      break;
    case selectChatOfPageType:
      selectedChatArray = C::selectChatOfPage(chatData, ascendingOrder, startIndex, selectCount, ctx);
      break;
    case updatePictureChatStateType:
      C::updatePictureChatState(chatData, ctx);
      break;
    case updateP2pMeetingChatType:
      C::updateP2pMeetingChat(chatData, ctx);
      break;
    case updateChatFileDataType:
      C::updateChatFileData(chatData, ctx);
      break;
    case updateMultiChatDataType:
      C::updateMultiChatData(chatData, ctx);
      break;
    case SelectChatByJidWithDateType:
      selectedChatArray = C::selectChatByJidWithDate(chatData.strChatJid, searchString, ctx);
      break;
  }
}

}  // namespace orb
