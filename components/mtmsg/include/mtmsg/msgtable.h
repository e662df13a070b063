#pragma once
// The message-name table: every bus message name of tables/messages.tsv with
// the full schema type names of its body records ("mt.TU32"), in body order,
// where the table gives them. Generated into the build tree with the name
// constants of "mtmsg/msgnames.h"; the rows live in static storage.
//
//   if (const TMsgNameRow* row = MtFindMsgName(msg.GetMsgId())) {
//     for (uint8_t i = 0; i < row->bodyCount; ++i) Check(row->bodies[i]);
//   }

#include <cstdint>
#include <span>
#include <string_view>

struct TMsgNameRow {
  const char* name;
  const char* const* bodies;  // bodyCount type names; null when bodyCount is 0
  uint8_t bodyCount;          // 0: the body is not fixed by the table
};

// The row of `name`; null when the table has no such name.
const TMsgNameRow* MtFindMsgName(std::string_view name);
// Every row, sorted by name (byte order).
std::span<const TMsgNameRow> MtAllMsgNames();
