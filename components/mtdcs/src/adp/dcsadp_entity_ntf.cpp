// Placeholder: the drawn-entity notifications.

#include "dcsadp_entity.h"

bool UncompressEntityData(const std::string& /*base64*/, std::string* /*text*/) { return false; }
void OnDCSAdpDrawEntityResult(uint32_t /*code*/, const Json::Value& /*root*/) {}
