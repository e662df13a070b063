// The recent-conversation list: HistoryEntityController and HistoryOperation.

#include "chatstore_common.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"

namespace orb {

namespace history_impl {
namespace {

constexpr std::string_view kP2PChatType = "P2PChat";

store::Where ByPeer(const OptText& peer) { return store::Is("strPeerString", peer); }

// UpdateAll of a conversation's record over the rows of `where`, which
// tests the conversation's keys (strPeerString, strPeerE164) only. The same
// rows and values as one UPDATE of every column, in one transaction, but a
// key is written only on the rows where it differs: an UPDATE that sets an
// indexed column rewrites its index entries even when the value stays, and
// a conversation's keys rarely change (each message updates its row). The
// rows matched (-1: failed).
int64_t UpdateKeepingKeys(store::Context& ctx, const HistoryData& history, const store::Where& where) {
  const store::EntityBase& e = store::kHistory;
  store::Row row;
  store::kHistory.fromRecord(history, row);
  std::vector<std::pair<std::string_view, store::Value>> rest, keys;
  store::Where same;
  for (size_t i = 0; i < e.columns.size() && i < row.values.size(); ++i) {
    const store::Column& col = e.columns[i];
    if (!col.copied) continue;
    const std::string_view name = col.name;
    if (name != "strPeerString" && name != "strPeerE164") {
      rest.emplace_back(name, std::move(row.values[i]));
      continue;
    }
    keys.emplace_back(name, row.values[i]);
    const auto* text = std::get_if<std::string>(&row.values[i]);
    store::Where is = store::Is(name, text != nullptr ? OptText(*text) : OptText());
    same = same.empty() ? std::move(is) : std::move(same) && std::move(is);
  }
  // Most updates leave the keys as they are: then one statement (its own
  // transaction) writes the other columns, on the condition that no row of
  // `where` has keys that differ, tested in the same statement. When one
  // has (or no row matches), the two statements below in one transaction.
  if (keys.empty()) return store::SetColumns(ctx, e, where, rest);
  const int64_t kept = store::SetColumns(ctx, e, where && store::NoRow(e, where && store::Not(same)), rest);
  if (kept != 0) return kept;
  store::Transaction tx(ctx);
  if (!tx.began()) return -1;
  // The other columns first: `where` reads the keys only, so both
  // statements reach the same rows.
  const int64_t changed = store::SetColumns(ctx, e, where, rest);
  if (changed <= 0) return changed;
  if (!keys.empty() && store::SetColumns(ctx, e, where && store::Not(std::move(same)), keys) < 0) return -1;
  return tx.commit() ? changed : -1;
}

}  // namespace
}  // namespace history_impl

void HistoryEntityController::insertHistory(const HistoryData& history, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "insertHistory");
  if (!ctx) return;
  chatstore::Guarded("insertHistory", [&] {
    chatstore::LogOutcome(store::Insert(*ctx, store::kHistory, history), "insertHistory:保存成功",
                          "insertHistory:保存失败", "%@", *ctx);
  });
}

void HistoryEntityController::selectAllHistory(HistoryArray& array, uint64_t& unreadNumber, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "selectAllHistory");
  if (!ctx) return;
  chatstore::Guarded("selectAllHistory", [&] {
    store::Fetch fetch;
    fetch.sortKey = "strTime";
    fetch.ascending = false;
    for (HistoryData& history : store::Select(*ctx, store::kHistory, fetch)) {
      // Only nUnread counts; the do-not-disturb count does not.
      unreadNumber += static_cast<uint64_t>(history.nUnread.value_or(0));
      array.push_back(std::move(history));
    }
  });
}

std::optional<HistoryData> HistoryEntityController::selectHistoryByPeerString(const OptText& peer,
                                                                              store::Context* given) {
  std::optional<HistoryData> result;
  store::Context* ctx = store::Resolve(given, "selectHistoryByPeerString");
  if (!ctx) return result;
  result.emplace();
  chatstore::Guarded("selectHistoryByPeerString", [&] {
    if (auto found = store::SelectOne(*ctx, store::kHistory, history_impl::ByPeer(peer))) *result = std::move(*found);
  });
  return result;
}

void HistoryEntityController::selectHistoryByPeerStringAsync(const OptText& peer,
                                                             std::function<void(std::optional<HistoryData>)> done) {
  store::StoreHub::shared().readAsync<std::optional<HistoryData>>(
      [peer](store::Context* ctx) -> std::optional<HistoryData> {
        if (!ctx) return std::nullopt;
        return selectHistoryByPeerString(peer, ctx);
      },
      std::move(done));
}

void HistoryEntityController::updateHistory(const HistoryData& history, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "updateHistory");
  if (!ctx) return;
  chatstore::Guarded("updateHistory", [&] {
    // The peer's conversation by its key; by the peer's number only the
    // conversation still filed under that number (its key is the number), so
    // an absent, empty or shared number reaches no other peer's conversation.
    store::Where where = history_impl::ByPeer(history.strPeerString);
    const OptText& number = history.strPeerE164;
    if (number && !number->empty()) {
      where = std::move(where) || (store::Equal("strPeerE164", number) && store::Equal("strPeerString", number));
    }
    int64_t changed = history_impl::UpdateKeepingKeys(*ctx, history, where);
    if (changed == 0) return;
    chatstore::LogOutcome(changed > 0, "updateHistory:成功", "updateHistory:失败", "%@", *ctx);
  });
}

void HistoryEntityController::saveOrUpdateHistorByPeerString(const HistoryData& history, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "saveOrUpdateHistorByPeerString");
  if (!ctx) return;
  chatstore::Guarded("saveOrUpdateHistorByPeerString", [&] {
    // The look-up and the insert in one transaction: two callers for the
    // same new peer leave one conversation.
    store::Transaction tx(*ctx);
    int64_t changed = -1;
    if (tx.began())
      changed = store::UpdateAll(*ctx, store::kHistory, history, history_impl::ByPeer(history.strPeerString));
    if (changed != 0) {
      bool ok = changed > 0 && tx.commit();
      chatstore::LogOutcome(ok, "saveOrUpdateHistorByPeerString updateHistory:成功",
                            "saveOrUpdateHistorByPeerString updateHistory:失败", "saveOrUpdateHistorByPeerString %@",
                            *ctx);
      return;
    }
    bool ok = store::Insert(*ctx, store::kHistory, history) && tx.commit();
    chatstore::LogOutcome(ok, "saveOrUpdateHistorByPeerString insertHistory:保存成功",
                          "saveOrUpdateHistorByPeerString insertHistory:保存失败", "%@", *ctx);
  });
}

void HistoryEntityController::updateHistorySendState(const HistoryData& history, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "updateHistorySendState");
  if (!ctx) return;
  chatstore::Guarded("updateHistorySendState", [&] {
    int64_t changed = store::SetColumns(*ctx, store::kHistory, history_impl::ByPeer(history.strPeerString),
                                        {{"nSendResult", chatstore::ValueOf(history.nSendResult)}});
    if (changed == 0) return;
    chatstore::LogOutcome(changed > 0, "updateHistorySendState 成功", "updateHistorySendState 失败", "%@", *ctx);
  });
}

void HistoryEntityController::deleteHistory(const HistoryData& history, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteHistory");
  if (!ctx) return;
  chatstore::Guarded("deleteHistory", [&] {
    int64_t deleted = store::Delete(*ctx, store::kHistory, history_impl::ByPeer(history.strPeerString));
    if (deleted == 0) return;
    chatstore::LogOutcome(deleted > 0, "deleteHistory:成功", "deleteHistory:失败", "deleteHistory:%@", *ctx);
  });
}

void HistoryEntityController::deleteAllHistory(store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteAllHistory");
  if (!ctx) return;
  chatstore::Guarded("deleteAllHistory", [&] {
    int64_t deleted = store::Delete(*ctx, store::kHistory, store::Where());
    chatstore::LogOutcome(deleted >= 0, "deleteAllHistory:成功", "deleteAllHistory:失败", "%@", *ctx);
  });
}

// ---- HistoryOperation

void HistoryOperation::startOperation() { enqueueOn(operationQueue(kHistoryQueue)); }

void HistoryOperation::selectAllHistory(store::Context* ctx) {
  selectedHistoryArray.emplace();
  if (!ctx) return;
  HistoryEntityController::selectAllHistory(*selectedHistoryArray, unreadHistoryNumber, ctx);
  for (HistoryData& history : *selectedHistoryArray) {
    if (history.strType != history_impl::kP2PChatType) continue;
    history.portrait.reset();
    chatstore::Guarded("selectAllHistory", [&] {
      std::optional<ContactData> contact = ContactEntityController::selectContactByJid(history.strPeerString, ctx);
      if (contact && contact->portrait64) history.portrait = contact->portrait64;
    });
  }
}

void HistoryOperation::main() {
  if (operationType < insertHistoryType || operationType > saveOrUpdateHistorByPeerStringType) return;
  store::ContextPtr holder = getManagedObjectContext();
  store::Context* ctx = holder.get();
  using H = HistoryEntityController;
  if (operationType == selectAllHistoryType) {
    selectAllHistory(ctx);
    return;
  }
  if (!ctx) return;
  switch (static_cast<Type>(operationType)) {
    case insertHistoryType:
      H::insertHistory(historyData, ctx);
      break;
    case deleteHistoryType:
      H::deleteHistory(historyData, ctx);
      break;
    case updateHistoryType:
      H::updateHistory(historyData, ctx);
      break;
    case updateHistorySendStateType:
      H::updateHistorySendState(historyData, ctx);
      break;
    case deleteAllHistoryType:
      H::deleteAllHistory(ctx);
      break;
    case saveOrUpdateHistorByPeerStringType:
      H::saveOrUpdateHistorByPeerString(historyData, ctx);
      break;
    case selectAllHistoryType:
      break;
  }
}

}  // namespace orb
