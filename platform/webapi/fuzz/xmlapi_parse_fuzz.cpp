// The older XML family's typed records: one body through the error and the
// meeting-list parsers, then a read of each record as its users read it
// (each count the number of its items, every text terminated in its field).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "webapi/wbparse_xmlapi.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// parses the answers (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

template <size_t N>
void XmlApiFuzzText(const char (&field)[N]) {
  if (memchr(field, '\0', N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* body = reinterpret_cast<const char*>(data);
  {
    TWbXmlError* r = nullptr;
    size_t n = 0;
    CParseErrorXml* p = wbParseErrorXml(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      XmlApiFuzzText(r->achRequest);
      XmlApiFuzzText(r->achError);
      XmlApiFuzzText(r->achCode);
      for (uint32_t v : r->adwParam) {
        if (v != 0) std::abort();
      }
    }
    wbFreeErrorXml(p);
  }
  {
    t_wbParse_m_meeting_list* r = nullptr;
    size_t n = 0;
    CParseMeetingList* p = wbParseMeetingList(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      if (r->roomCount != r->rooms.size() || r->meetingCount != r->meetings.size()) std::abort();
      for (const t_wbParse_m_related_room& room : r->rooms) {
        XmlApiFuzzText(room.name);
        XmlApiFuzzText(room.regionName);
      }
      for (const t_wbParse_m_meeting& m : r->meetings) {
        XmlApiFuzzText(m.subject);
        XmlApiFuzzText(m.startTime);
        XmlApiFuzzText(m.endTime);
        XmlApiFuzzText(m.organigerNiid);
        if (m.roomCount != m.rooms.size()) std::abort();
      }
    }
    wbFreeMeetingList(p);
  }
  return 0;
}
