// The readers of an operation object into its schema record.

#include <json/value.h>

#include "mtdcsentity/dcs_entity.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace mtdcsentity {

EntityRecord::EntityRecord() = default;
EntityRecord::~EntityRecord() = default;
EntityRecord::EntityRecord(EntityRecord&&) noexcept = default;
EntityRecord& EntityRecord::operator=(EntityRecord&&) noexcept = default;

bool ReadEntityRecord(const Json::Value& entity, const EntityReadRules& rules, EntityRecord* out) {
  (void)entity;
  (void)rules;
  if (out == nullptr) return false;
  out->record.reset();
  return false;
}

}  // namespace mtdcsentity
