// The NMS message catalogue: one table of rows (number, sent name, accepted
// name) feeds both lookups; the outbound presence mask is derived from it at
// compile time.

#include "nms/nms_catalogue.h"

#include <json/value.h>

#include <bit>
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

// Bit (number - 29001) set for every number with an outbound name.
constexpr uint64_t NmsCatPresenceMask() {
  uint64_t mask = 0;
  for (const TNmsCatRow& row : kNmsCatRows) {
    if (row.sent != nullptr) mask |= uint64_t{1} << (row.event - kNmsEventFirst);
  }
  return mask;
}
constexpr uint64_t kNmsCatPresenceMask = NmsCatPresenceMask();

constexpr size_t NmsCatAcceptedCount() {
  size_t n = 0;
  for (const TNmsCatRow& row : kNmsCatRows) n += row.accepted != nullptr ? 1 : 0;
  return n;
}

static_assert(kNmsEventCount == 61);
static_assert(std::popcount(kNmsCatPresenceMask) == 44, "44 numbers have an outbound name");
static_assert(NmsCatAcceptedCount() == 29, "29 names are accepted inbound");
static_assert((kNmsCatPresenceMask >> kNmsEventCount) == 0);

}  // namespace

bool GetNmsEventName(uint32_t event, std::string& name) {
  if (event < kNmsEventFirst || event > kNmsEventLast) return true;
  const uint32_t index = event - kNmsEventFirst;
  if ((kNmsCatPresenceMask >> index & 1u) == 0) return true;
  name = kNmsCatRows[index].sent;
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
  Json::Value root(Json::objectValue);
  NmsSetEventId(root, event);
  NmsWriteStyled(root, out);
  return true;
}

bool ParseEventIdJson(std::string_view text, uint32_t& event) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name)) return false;
  (void)GetNmsEventId(name, event);
  return true;
}
