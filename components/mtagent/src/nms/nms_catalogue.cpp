// The NMS message catalogue: one table of rows (number, sent name, accepted
// name) feeds both lookups.

#include "nms/nms_catalogue.h"

#include <json/value.h>

#include <iterator>

#include "nms/nms_events.h"
#include "nms/nms_json.h"

namespace {

struct TNmsCatRow {
  uint16_t event;
  const char* sent;      // outbound name, or null
  const char* accepted;  // inbound name, or null
};

constexpr TNmsCatRow kNmsCatRows[] = {
#define NMS_CAT_ROW(constant, number, sent, accepted) {number, sent, accepted},
    NMS_EVENTS(NMS_CAT_ROW)
#undef NMS_CAT_ROW
};

// One row per number, in number order, none missing.
constexpr bool NmsCatRowsDense() {
  if (std::size(kNmsCatRows) != kNmsEventCount) return false;
  for (size_t i = 0; i < std::size(kNmsCatRows); ++i) {
    if (kNmsCatRows[i].event != kNmsEventFirst + i) return false;
  }
  return true;
}
static_assert(NmsCatRowsDense());

// Names of one column of the table.
constexpr size_t NmsCatCount(const char* TNmsCatRow::*column) {
  size_t n = 0;
  for (const TNmsCatRow& row : kNmsCatRows) n += row.*column != nullptr ? 1 : 0;
  return n;
}

static_assert(kNmsEventCount == 61);
static_assert(NmsCatCount(&TNmsCatRow::sent) == 44, "44 numbers have an outbound name");
static_assert(NmsCatCount(&TNmsCatRow::accepted) == 29, "29 names are accepted inbound");

}  // namespace

bool GetNmsEventName(uint32_t event, std::string& name) {
  if (event < kNmsEventFirst || event > kNmsEventLast) return true;
  // The rows are dense: a number's row is at its offset from the first.
  const char* sent = kNmsCatRows[event - kNmsEventFirst].sent;
  if (sent != nullptr) name = sent;
  return true;
}

bool GetNmsEventId(std::string_view name, uint32_t& event) {
  for (const TNmsCatRow& row : kNmsCatRows) {
    if (row.accepted != nullptr && name == row.accepted) {
      event = row.event;
      break;
    }
  }
  return true;
}

bool BuildEventOnlyJson(uint32_t event, std::string& out) {
  NmsWriteStyled(NmsMessage(event), out);
  return true;
}

bool ParseEventIdJson(std::string_view text, uint32_t& event) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name)) return false;
  (void)GetNmsEventId(name, event);
  return true;
}
