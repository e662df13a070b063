#pragma once
// OrbEntityController: the base of the entity controllers. The controllers
// are stateless: their operations are static, take the context to work in
// as their last argument (null: the calling thread's own connection, see
// store::Resolve) and move values between rows and records through the
// entity tables (orb/store/entities.h).

#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"

namespace orb {

class OrbEntityController {
 public:
  // The calling thread's connection to the open store (null: none, or the
  // main thread).
  static store::ContextPtr threadContext() { return store::StoreHub::shared().threadContext(); }

  // The record from a stored row (the entity's copied columns only).
  template <class R>
  static void copyEntity(const store::Entity<R>& entity, const store::Row& row, R& data) {
    entity.toRecord(row, data);
  }
  // The row's values from the record.
  template <class R>
  static void copyData(const store::Entity<R>& entity, const R& data, store::Row& row) {
    entity.fromRecord(data, row);
  }
};

}  // namespace orb
