// The module chain of the handler manager: table order, the first exact 1
// wins, for bus messages and for timers alike.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtserviceabstracthandler.h"
#include "zur/message.h"

namespace {

constexpr uint32_t kTimer = 29999;

// A module that answers a fixed value for one name and one timer and notes
// that it was asked.
class ProbeModule : public CMtServiceAbstractHandler {
 public:
  ProbeModule(uint32_t answer, std::vector<uint32_t>* asked, uint32_t index)
      : CMtServiceAbstractHandler(nullptr), answer_(answer), asked_(asked), index_(index) {
    (void)RegMsgHandler(ev::Ev_MT_BLL_SrvStart_Cmd, &ProbeModule::OnMsg);
    (void)RegTimerHandler(kTimer, &ProbeModule::OnTimer);
  }
  uint32_t OnMsg(CMtMsg*, uint32_t, uint32_t) {
    asked_->push_back(index_);
    return answer_;
  }
  int OnTimer(CMessage*) {
    asked_->push_back(index_);
    return static_cast<int>(answer_);
  }

 private:
  uint32_t answer_;
  std::vector<uint32_t>* asked_;
  uint32_t index_;
};

// Puts probes into the table for one case and clears it afterwards.
class FrameChainTest : public testing::Test {
 protected:
  void TearDown() override {
    for (uint32_t i = 0; i < kMtServiceModuleNum; ++i) CMtServiceModulesMgr::SetModuleForTest(i, nullptr);
    // Only the manager itself: no module table was made here.
    if (CMtServiceMsgHandlerMgr::Exists()) CMtServiceMsgHandlerMgr::GetInstance()->Release();
  }
};

struct ChainCase {
  const char* name;
  std::vector<std::pair<uint32_t, uint32_t>> modules;  // {index, answer}
  uint32_t result;
  std::vector<uint32_t> asked;  // indexes asked, in order
};

TEST_F(FrameChainTest, TheFirstModuleAnsweringExactlyOneTakesTheMessage) {
  const ChainCase cases[] = {
      {"module 0 before module 11", {{11, 1}, {0, 1}}, 1, {0}},
      {"a 2 passes the message on", {{3, 2}, {7, 1}}, 1, {3, 7}},
      {"only 2s and 0s: nobody took it", {{2, 2}, {5, 0}, {14, 3}}, 0, {2, 5, 14}},
      {"empty entries are skipped", {{14, 1}}, 1, {14}},
      {"no module at all", {}, 0, {}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> asked;
    std::vector<std::unique_ptr<ProbeModule>> probes;
    for (uint32_t i = 0; i < kMtServiceModuleNum; ++i) CMtServiceModulesMgr::SetModuleForTest(i, nullptr);
    for (const auto& [index, answer] : c.modules) {
      probes.push_back(std::make_unique<ProbeModule>(answer, &asked, index));
      CMtServiceModulesMgr::SetModuleForTest(index, probes.back().get());
    }
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_SrvStart_Cmd);
    EXPECT_EQ(CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(&msg, 0x6B0001, 0), c.result);
    EXPECT_EQ(asked, c.asked);

    // Timers take the same road.
    asked.clear();
    CMessage timer{};
    timer.event = static_cast<uint16_t>(kTimer);
    EXPECT_EQ(static_cast<uint32_t>(CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(&timer)), c.result);
    EXPECT_EQ(asked, c.asked);

    // A name that no module maps is taken by none.
    asked.clear();
    msg.SetMsgId(ev::Ev_MT_BLL_SrvBind_Cmd);
    EXPECT_EQ(CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(&msg, 0x6B0001, 0), 0u);
    EXPECT_TRUE(asked.empty());
  }
}

}  // namespace
