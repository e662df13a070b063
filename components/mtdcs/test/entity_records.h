#pragma once
// Sample whiteboard operation records for the draw-entity tests: one per
// operation number, every field set (so a record read back from its entity
// compares equal), and the writer's entity for it.

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "structdcs.pb.h"

namespace google::protobuf {
class Message;
}

namespace entity_records {

// The operation's record as Ev_MT_DCS_Oper_Cmd carries it as body 1 (a
// TString for 11 and 12); null for 13.
std::unique_ptr<google::protobuf::Message> Sample(uint32_t oper);

// The entity the writer builds for a record of operation `oper` (the
// DcsAdp::MakeWbEntity overload for the record's type); record may be null
// for 11 to 13.
Json::Value EntityOf(uint32_t oper, const google::protobuf::Message* record);

// The head of a command: `oper`, conference, board and page.
mt::TDCSOperReq Head(uint32_t oper);

// The entity text: written, compressed, Base64, then decoded back (the
// golden texts are this text). Empty when it does not encode.
std::string RoundText(const Json::Value& entity);

}  // namespace entity_records
