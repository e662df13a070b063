#pragma once
// Scenario tables: a component test written as rows, one row per line, run
// in order by one loop over the bus harness.
//
//   using namespace mtbustest::rows;
//   const mtbustest::Row table[] = {
//       Send("mtservice", ev::Ev_MT_SetAecCfg_Cmd, {{"mt.TAdjustAecParamCfg", "bEnable: false"}}),
//       Expect("mtapi", ev::Ev_MT_SetAecCfg_Ntf, {{"mt.TAdjustAecParamCfg", "bEnable: false"}}),
//       Stored("ds", "emMt_Cfg_Aec", {"mt.TAdjustAecParamCfg", "bEnable: false"}),
//       Step("restart cfgsrv", [&] { Restart(); }),
//       Advance(15s),
//   };
//   mtbustest::Scenario scenario(bus);
//   scenario.Add(ui);                        // peers subscribed beforehand
//   scenario.AddStore("ds", ReadDataStore);  // what Stored rows read
//   scenario.Run(table);
//
// Rows:
//   Send     a peer posts the message (bodies in protobuf text form, the
//            record type by its full name), then the bus runs until idle;
//   Expect   the oldest message the peer has not taken must be this one; the
//            bodies given must match the received ones field by field, as a
//            subset: a field the row names must hold that value, fields it
//            does not name are not looked at (repeated fields compare
//            element by element as given); bodies past the given ones are not
//            looked at;
//   Stored   the record a registered source (the data store, the database)
//            holds under the key matches, as a subset as above;
//   Advance  moves the virtual clock (timers fire in order);
//   Step     any C++ step (restart a component, write a value), then the bus
//            runs until idle.
// Send and Expect take an optional session id and user data
// (`.Session("...")`, `.UserData("...")`); on Expect they are checked.
//
// The loop stops at the first row that fails. The failure points at the
// row's line in the test and prints the row (its index in the table and its
// content) and what arrived, with the records printed by DescribeRecord
// (secrets masked). An unknown record type or text that does not parse fails
// its row the same way. Failures the harness or a Step reports inside a row
// (nothing arrived, an EXPECT in the step) carry the row in their trace; a
// Step stops the table only with a fatal failure (ASSERT_*).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mtbustest/bus_harness.h"

namespace mtbustest {

// A record in text form: full type name and protobuf text ("value: 42").
struct Body {
  std::string type;
  std::string text;
};

// A new record of the body's type filled from its text; null with the reason
// in `error` when the type is unknown or the text does not parse.
std::unique_ptr<google::protobuf::Message> ParseBody(const Body& body, std::string* error);

enum class RowKind { kSend, kExpect, kStored, kAdvance, kStep };

struct Row {
  RowKind kind = RowKind::kStep;
  std::string peer;          // Send: the sender; Expect: the receiver; Stored: the source
  std::string name;          // message name; Stored: the key; Step: what it does
  std::vector<Body> bodies;  // Stored: one record
  bool hasSession = false;
  std::string session;
  bool hasUserData = false;
  std::string userData;
  std::chrono::milliseconds time{0};  // Advance
  std::function<void()> run;          // Step
  const char* file = "";              // where the row stands in the test
  int line = 0;

  Row Session(std::string_view id) &&;
  Row UserData(std::string_view data) &&;
};

// Where a row stands in a test: the caller's file and line, taken by a
// default argument (Where::Here()) as std::source_location would be; that one
// is not usable with every compiler the tree builds with (clang 14 over
// libstdc++ 12 lacks its builtin).
struct Where {
  const char* file = "";
  int line = 0;
  static constexpr Where Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
};

// The row builders (one row per line of a table).
namespace rows {
Row Send(std::string_view from, std::string_view name, std::vector<Body> bodies = {},
         Where loc = Where::Here());
Row Expect(std::string_view to, std::string_view name, std::vector<Body> bodies = {},
           Where loc = Where::Here());
Row Stored(std::string_view source, std::string_view key, Body record,
           Where loc = Where::Here());
Row Advance(std::chrono::milliseconds by, Where loc = Where::Here());
Row Step(std::string_view what, std::function<void()> step,
        Where loc = Where::Here());
}  // namespace rows

// The row in readable form: "expect mtapi <- Ev_... mt.TU32 {value: 42}".
std::string DescribeRow(const Row& row);

class Scenario {
 public:
  // Reads the stored bytes of a key; false when the source has none.
  using StoreReader = std::function<bool(const std::string& key, std::string* bytes)>;

  explicit Scenario(BusHarness& bus) : bus_(bus) {}

  // A peer the rows name (by its name). A name that was not added becomes a
  // new fake (bus.Fake(name)) at its first row: enough for senders; a
  // receiver must have subscribed before its messages are posted.
  void Add(const FakePeer& peer);
  // The source that Stored rows with this name read.
  void AddStore(const std::string& source, StoreReader read);

  // Runs the rows in order and stops at the first failing one; true when
  // every row held.
  bool Run(std::span<const Row> table);

 private:
  FakePeer& PeerOf(const std::string& name);
  bool RunRow(size_t index, const Row& row);
  bool SendRow(const std::string& where, const Row& row);
  bool ExpectRow(const std::string& where, const Row& row);
  bool StoredRow(const std::string& where, const Row& row);

  BusHarness& bus_;
  std::map<std::string, FakePeer, std::less<>> peers_;
  std::map<std::string, StoreReader, std::less<>> stores_;
};

}  // namespace mtbustest
