#pragma once
// The notifications about scheduled meetings ("AgendaHistory") of the
// logged-in account: the entity controller and the store operation. The
// operation works in its own thread's connection, never the main thread's.

#include <cstdint>
#include <optional>
#include <vector>

#include "orb/store/orbentitycontroller.h"
#include "orb/store/orboperation.h"
#include "orb/store/records.h"

namespace orb {

namespace store {
class Context;
}

using AgendaHistoryArray = std::vector<AgendaHistoryData>;

class AgendaHistoryEntitiyController : public OrbEntityController {
 public:
  static void insertAgendaHistory(const AgendaHistoryData& agenda, store::Context* ctx = nullptr);
  // Every record, newest first ("time" descending); nothing when the store
  // holds none (not an empty list), or without a connection.
  static std::optional<AgendaHistoryArray> selectAllAgendaHistory(store::Context* ctx = nullptr);
  // Deletes every record and commits, also when there was none.
  static void deleteAllAgendaHistory(store::Context* ctx = nullptr);
  // Deletes every record of the record's contextId; nothing (and no log
  // line) when there is none.
  static void deleteAgendaHistory(const AgendaHistoryData& agenda, store::Context* ctx = nullptr);
};

// Construction: type -1 (nothing), an empty record, no list.
class AgendaHistoryOperation : public OrbOperation {
 public:
  enum Type : int32_t {
    insertAgendaHistoryType = 0,
    selectAllAgendaHistoryType = 1,
    deleteAllAgendaHistoryType = 2,
    deleteAgendaHistoryType = 3,
  };

  static std::shared_ptr<AgendaHistoryOperation> create() { return std::make_shared<AgendaHistoryOperation>(); }

  AgendaHistoryData agendaHistoryData;
  std::optional<AgendaHistoryArray> selectedHistoryArray;

  // Queues the operation on "com.quorvan.orb.AgendaHistoryOperationQueue".
  void startOperation() override;
  void main() override;
};

}  // namespace orb
