// The older XML family's departments, batch users and meeting information:
// one body through each typed parser, then a read of each record as its
// bodies read it (counts equal their items, every text terminated).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "webapi/wbparse_account.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// parses the answers (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

// N comes from the array type, so the search stays inside the field and a plain pointer does not
// compile. In a char[4], "abc" passes because its terminator is the last byte; four letters abort,
// which the fuzzer reports as a crash.
template <size_t N>
void AccountFuzzText(const char (&field)[N]) {
  if (memchr(field, '\0', N) == nullptr) std::abort();
}

}  // namespace

// Every parser gets the same unchanged bytes, an empty input included. The input has no terminator
// of its own, so size always goes along with body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* body = reinterpret_cast<const char*>(data);
  {
    t_wbParse_Quor_Departments* r = nullptr;
    size_t n = 0;
    CParseQuorDepartments* p = wbParseQuorDepartments(body, size, &n, &r, 0, 0);
    // A record left null means there is nothing to check for this body; the handle is still passed
    // to the free call below.
    if (r != nullptr) {
      // Code that loops up to departmentNum would run past the end if it were larger than the
      // list, and miss departments if it were smaller.
      if (r->departmentNum != r->departments.size()) std::abort();
      for (const t_wbParse_Quor_Department& d : r->departments) {
        AccountFuzzText(d.departmentName);
        AccountFuzzText(d.fullPath);
        AccountFuzzText(d.leaf);
      }
    }
    // Comes after the last read of r: the record is not freed separately, only through its
    // parser's handle.
    wbFreeQuorDepartments(p);
  }
  {
    t_wbParse_Quor_EntUsers* r = nullptr;
    size_t n = 0;
    CParseQuorEntUsers* p = wbParseQuorEntUsers(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      if (r->entUserNum != r->entUsers.size()) std::abort();
      for (const t_wbParse_Quor_EntUser& u : r->entUsers) {
        AccountFuzzText(u.niid);
        AccountFuzzText(u.jid);
        AccountFuzzText(u.account);
        AccountFuzzText(u.name);
        AccountFuzzText(u.email);
        AccountFuzzText(u.e164);
        AccountFuzzText(u.mobile);
      }
    }
    wbFreeQuorEntUsers(p);
  }
  {
    t_wbParse_m_meeting_info* r = nullptr;
    size_t n = 0;
    CParseMeetingInfo* p = wbParseMeetingInfo(body, size, &n, &r, 0, 0);
    if (r != nullptr) {
      AccountFuzzText(r->subject);
      AccountFuzzText(r->startTime);
      AccountFuzzText(r->endTime);
      AccountFuzzText(r->organiger);
      AccountFuzzText(r->organigerMail);
      AccountFuzzText(r->organigerNiId);
      AccountFuzzText(r->phoneNO);
      AccountFuzzText(r->mobilePhone);
      AccountFuzzText(r->brief);
      AccountFuzzText(r->vMeeting.e164);
      AccountFuzzText(r->vMeeting.templateId);
      AccountFuzzText(r->vMeeting.templateName);
      AccountFuzzText(r->vMeeting.password);
      // Rooms and persons are counted separately, and a mismatch in either aborts. Two empty lists
      // pass with both counts at 0.
      if (r->roomCount != r->rooms.size() || r->personCount != r->persons.size()) std::abort();
      for (const t_wbParse_m_info_room& room : r->rooms) {
        AccountFuzzText(room.name);
        AccountFuzzText(room.regionName);
      }
      for (const t_wbParse_m_info_person& person : r->persons) {
        AccountFuzzText(person.niId);
        AccountFuzzText(person.entMail);
        AccountFuzzText(person.name);
        AccountFuzzText(person.participateNO);
      }
    }
    wbFreeMeetingInfo(p);
  }
  return 0;
}
