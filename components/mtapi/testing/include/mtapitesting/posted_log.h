#pragma once
// What a session posted to a fake peer on the bus harness (the access
// application, its gateway) and no check took yet, in arrival order, and
// the checks the API's fixtures make of it. The fixture runs the bus until
// idle before it collects.
//
//   mtapitesting::PostedLog posted;
//   bus_.RunUntilIdle();
//   posted.Collect(access_);
//   EXPECT_TRUE(posted.ExpectNext(ev::Ev_MT_BLL_Foo_Cmd, sessionIns, {{"mt.TU32", "value: 7"}}));
//   posted.ExpectNothing();

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"

class CMtMsg;

namespace mtapitesting {

// A message as failure texts show it: its name and every body whole.
std::string DescribeMsg(const CMtMsg& msg);

class PostedLog {
 public:
  // Takes every message the peer holds, oldest first, after those already
  // taken.
  void Collect(mtbustest::FakePeer& peer);
  const std::vector<std::shared_ptr<mtbustest::Received>>& All() const { return posted_; }
  std::vector<std::string> Names() const;
  // The oldest message must be `name`, posted by instance srcId, with these
  // bodies as a subset (fields a body names hold those values) and, with
  // bodyCount >= 0, exactly that many bodies. Takes it; false (and a
  // failure at loc) otherwise.
  bool ExpectNext(std::string_view name, uint32_t srcId, const std::vector<mtbustest::Body>& bodies, int bodyCount,
                  mtbustest::Where loc);
  // A failure at loc for every message left; takes them all.
  void ExpectNothing(mtbustest::Where loc);
  void Clear() { posted_.clear(); }

 private:
  std::vector<std::shared_ptr<mtbustest::Received>> posted_;
};

}  // namespace mtapitesting
