#pragma once
// Test support of the feature objects of a session's base function set: the
// real API of this process (type 0) with session 1 logged in at a fake
// access application on the bus harness, messages delivered to the session
// as the gateway delivers them (bodies in text form), the observer's calls
// with both payloads, what the session posted, and two table runners.
//
//   class MyTest : public objtest::ObjApiTest {};
//   TEST_F(MyTest, Rows) {
//     const objtest::NtfRow rows[] = {
//         {ev::Ev_MT_BLL_Foo_Ntf, {{"mt.TU32", "value: 7"}}, 1234,
//          [](const objtest::ObjEvent& e) { EXPECT_EQ(objtest::As<uint32_t>(e.data1), 7u); }},
//         {ev::Ev_MT_BLL_Foo_Ntf, {}, 0},                      // no body: no event
//     };
//     RunNtfRows(rows);
//     const objtest::CmdRow cmds[] = {
//         {"foo 7", [] { return ZrtMt_FooCmd(7, 1); }, 0, ev::Ev_MT_BLL_Foo_Cmd, {{"mt.TU32", "value: 7"}}},
//         {"unknown session", [] { return ZrtMt_FooCmd(7, 9); }, 1, ""},  // posts nothing
//     };
//     RunCmdRows(cmds);
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core_fixture.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapitesting/api_events.h"
#include "mtapitesting/api_records.h"
#include "mtapitesting/posted_log.h"
#include "mtbustest/scenario.h"

namespace objtest {

// One observer call: the event, both payloads copied whole, both lengths as
// given, and the session (the record the fixture registers as observer).
using ObjEvent = mtapitesting::ApiEvent;

// A payload as the API struct T, on the heap (API structs can be large);
// a test failure and a zeroed T when the size is not sizeof(T).
template <class T>
std::unique_ptr<T> As(const std::vector<uint8_t>& bytes) {
  auto out = std::make_unique<T>();
  std::memset(static_cast<void*>(out.get()), 0, sizeof(T));
  EXPECT_EQ(bytes.size(), sizeof(T)) << "payload size";
  if (bytes.size() == sizeof(T)) std::memcpy(static_cast<void*>(out.get()), bytes.data(), sizeof(T));
  return out;
}
// Zeroed API structs and text fields (shared with the other users of the
// client API's testing library).
using mtapitesting::Put;
using mtapitesting::Zeroed;
// A 32-bit payload.
uint32_t U32Of(const std::vector<uint8_t>& bytes);
// An event posted without data: neither payload given, both lengths 0.
void ExpectNoData(const ObjEvent& e);
// The 32-bit value at byte `at` of a payload (a failure and 0 when the
// payload is too short).
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at);
// The zero-terminated text of a char[width] at byte `at` (a failure when the
// payload is too short or the array holds no zero).
std::string TextAt(const std::vector<uint8_t>& bytes, size_t at, size_t width);
// Whether the captured log text holds a record whose message is exactly msg
// (a record is "<logger> <message>\n"; an INFO message starts with its
// source place, "(file:line)", which is not part of the text, and the log
// drops a text's one trailing newline).
bool HasLogRecord(const std::string& text, const std::string& msg);
// Every byte zero: of a payload, of n bytes, of a record.
bool AllZero(const std::vector<uint8_t>& bytes);
bool AllZero(const void* p, size_t n);
template <class T>
bool AllZero(const T& rec) {
  static_assert(std::is_trivially_copyable_v<T>, "a record of plain bytes");
  return AllZero(static_cast<const void*>(&rec), sizeof(T));
}

// A notification row: the message the gateway delivers, the event expected
// (0: none at all) and a check of that one event (may be empty).
struct NtfRow {
  std::string name;
  std::vector<mtbustest::Body> bodies;
  uint32_t event = 0;
  std::function<void(const ObjEvent&)> check = {};
  // Where a failure points (by default the end of the table; the trace
  // names the row's index).
  mtbustest::Where loc = mtbustest::Where::Here();
};

// A command row: a call (an operation or an entry function) on the test's
// thread, its result, and the one message it must post to the access
// application (name "" : nothing posted), its bodies as a subset check in
// text form, and (when not -1) its exact body count.
struct CmdRow {
  std::string what;
  std::function<uint32_t()> call;
  uint32_t result = 0;
  std::string name;
  std::vector<mtbustest::Body> bodies = {};
  int bodyCount = -1;
  // A further check of the posted message (exact list lengths...); may be
  // empty.
  std::function<void(const CMtMsg&)> check = {};
  mtbustest::Where loc = mtbustest::Where::Here();
};

class ObjApiTest : public coretest::CoreApiTest {
 protected:
  // The API started, the observer registered, session 1 created and logged
  // in (the gateway's login answer); events and posts cleared.
  void SetUp() override;
  void TearDown() override;

  // The gateway delivers the message to session 1; returns when the API
  // application handled it (the bus is idle).
  void Deliver(std::string_view name, const std::vector<mtbustest::Body>& bodies = {});
  // The same with a message built by the test (a body of an unknown type...).
  void DeliverMsg(const CMtMsg& msg);

  static std::vector<ObjEvent> Events();
  static std::vector<ObjEvent> EventsOf(uint32_t id);
  static void ClearEvents();

  // Everything session 1 posted to the access application and no check
  // took yet, oldest first (the bus runs until idle first).
  std::vector<std::shared_ptr<mtbustest::Received>> Posted();
  // The oldest such message must be `name` with these bodies as a subset
  // (fields a body names must hold those values); with bodyCount >= 0 also
  // exactly that many bodies. Takes it; false (and a failure) otherwise.
  bool ExpectPosted(std::string_view name, const std::vector<mtbustest::Body>& bodies = {}, int bodyCount = -1,
                    mtbustest::Where loc = mtbustest::Where::Here());
  // Nothing posted that no check took.
  void ExpectNothingPosted(mtbustest::Where loc = mtbustest::Where::Here());
  void ClearPosted();

  // Session 1's member answering iid; the fixture releases the reference.
  template <class I>
  I* Object(const TMtApiGuid& iid) {
    return static_cast<I*>(ObjectOf(iid));
  }

  void RunNtfRows(std::span<const NtfRow> rows);
  void RunCmdRows(std::span<const CmdRow> rows);

 private:
  IMtApiIF* ObjectOf(const TMtApiGuid& iid);
  std::vector<IMtApiIF*> held_;
  mtapitesting::PostedLog posted_;
};

}  // namespace objtest
