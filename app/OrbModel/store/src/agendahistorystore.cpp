// The notifications about scheduled meetings: AgendaHistoryEntitiyController
// and AgendaHistoryOperation.

#include "orb/store/agendahistorystore.h"

#include "chatstore_common.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"

namespace orb {

void AgendaHistoryEntitiyController::insertAgendaHistory(const AgendaHistoryData& agenda, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "insertAgendaHistory");
  if (!ctx) return;
  chatstore::Guarded("insertAgendaHistory", [&] {
    chatstore::LogOutcome(store::Insert(*ctx, store::kAgendaHistory, agenda), "insertAgendaHistory:保存成功",
                          "insertAgendaHistory:保存失败", "insertAgendaHistory:%@", *ctx);
  });
}

std::optional<AgendaHistoryArray> AgendaHistoryEntitiyController::selectAllAgendaHistory(store::Context* given) {
  std::optional<AgendaHistoryArray> result;
  store::Context* ctx = store::Resolve(given, "selectAllAgendaHistory");
  if (!ctx) return result;
  chatstore::Guarded("selectAllAgendaHistory", [&] {
    store::Fetch fetch;
    fetch.sortKey = "time";
    fetch.ascending = false;
    AgendaHistoryArray found = store::Select(*ctx, store::kAgendaHistory, fetch);
    // The list is made with its first record: none gives nothing.
    if (!found.empty()) result = std::move(found);
  });
  return result;
}

void AgendaHistoryEntitiyController::deleteAllAgendaHistory(store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteAllAgendaHistory");
  if (!ctx) return;
  chatstore::Guarded("deleteAllAgendaHistory", [&] {
    int64_t deleted = store::Delete(*ctx, store::kAgendaHistory, store::Where());
    chatstore::LogOutcome(deleted >= 0, "deleteAllAgendaHistory:成功", "deleteAllAgendaHistory:失败",
                          "deleteAllAgendaHistory:%@", *ctx);
  });
}

void AgendaHistoryEntitiyController::deleteAgendaHistory(const AgendaHistoryData& agenda, store::Context* given) {
  store::Context* ctx = store::Resolve(given, "deleteAgendaHistory");
  if (!ctx) return;
  chatstore::Guarded("deleteAgendaHistory", [&] {
    // "contextId = %@": an absent id matches the records without one.
    store::Where where =
        agenda.contextId ? store::Is("contextId", *agenda.contextId) : store::Is("contextId", OptText());
    int64_t deleted = store::Delete(*ctx, store::kAgendaHistory, where);
    if (deleted == 0) return;
    chatstore::LogOutcome(deleted > 0, "deleteAgendaHistory:成功", "deleteAgendaHistory:失败", "deleteAgendaHistory:%@",
                          *ctx);
  });
}

// ---- AgendaHistoryOperation

void AgendaHistoryOperation::startOperation() { enqueueOn(operationQueue(kAgendaHistoryQueue)); }

void AgendaHistoryOperation::main() {
  if (operationType < insertAgendaHistoryType || operationType > deleteAgendaHistoryType) return;
  // The work runs in this thread's own connection, never the main thread's.
  store::ContextPtr holder = getManagedObjectContext();
  store::Context* ctx = holder.get();
  if (!ctx) return;
  using A = AgendaHistoryEntitiyController;
  switch (static_cast<Type>(operationType)) {
    case insertAgendaHistoryType:
      A::insertAgendaHistory(agendaHistoryData, ctx);
      break;
    case selectAllAgendaHistoryType:
      selectedHistoryArray = A::selectAllAgendaHistory(ctx);
      break;
    case deleteAllAgendaHistoryType:
      A::deleteAllAgendaHistory(ctx);
      break;
    case deleteAgendaHistoryType:
      A::deleteAgendaHistory(agendaHistoryData, ctx);
      break;
  }
}

}  // namespace orb
