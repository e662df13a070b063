// The meeting model's request lists answered one entry at a time: the entry
// leaves the list under the member lock, nothing is sent, no block is raised,
// and the terminal may ask again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "structdcs.pb.h"

namespace orbmeetingtest {
namespace floor_entries_test {

using orb::DcsUserInfoDataPtr;
using orb::MeetingMemberDataPtr;

// Checks that a single speak, chair or cooperation request can be taken out of the model's lists
// by index without being answered. SetUp places three participants in the model and records each
// call of the request block as one string. The tests feed events 2069 or 2080, or push cooperation
// entries straight into the list, then remove by index and compare the list, the recorded strings
// and the bus. Fed events need a Drain() before the results are read. lock_ guards the recorded
// strings, while the model's meetingMemberCondition_ guards the lists the helpers write to.
class MeetingFloorEntriesTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this return the
    // lines below would go on to use a model that may not exist.
    if (HasFatalFailure()) return;
    orb::OrbModel::setRegisterProtocol(2);
    model->setReceiveApplyBlock([this](int32_t kind, std::optional<std::string> name, bool added) {
      std::lock_guard<std::mutex> guard(lock_);
      // A new request by Bob to speak becomes "1 Bob YES". A call without a name and with added
      // false becomes "1 nil NO".
      applies_.push_back(std::to_string(kind) + " " + name.value_or("nil") + (added ? " YES" : " NO"));
    });
    // Bob and Dave share terminal id 2 on different MCUs, so a lookup that ignored the MCU id
    // would mix them up.
    AddEntriesMember(1, 2, "2002", "Bob");
    AddEntriesMember(1, 3, "2003", "Carol");
    AddEntriesMember(2, 2, "3002", "Dave");
  }

  void AddEntriesMember(uint32_t mcu, uint32_t ter, const std::string& e164, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(mcu);
    m->setTerminalId(ter);
    m->setE164(e164);
    m->setName(name);
    // The member is filled in before the lock is taken, so the lock covers just the change of the
    // shared array.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.push_back(m);
  }
  void AddEntriesCooperation(const std::string& e164, const std::string& name) {
    auto u = std::make_shared<orb::DcsUserInfoData>();
    u->setE164(e164);
    u->setName(name);
    u->setDeviceType(1);
    u->setIsOnline(true);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // Event 8061 is bypassed here, so the request block does not run and applies_ gains no string
    // for this entry.
    model->applyCooperationMemberArray_.push_back(u);
  }

  std::vector<std::string> EntriesApplies() {
    std::lock_guard<std::mutex> guard(lock_);
    return applies_;
  }
  std::vector<std::string> EntriesNames(bool chair) {
    std::vector<std::string> out;
    for (const MeetingMemberDataPtr& m : chair ? model->applyChairMemberArray() : model->applySpeakMemberArray())
      out.push_back(m->nameText());
    return out;
  }
  std::vector<std::string> EntriesCooperationNames() {
    std::vector<std::string> out;
    for (const DcsUserInfoDataPtr& u : model->applyCooperationMemberArray()) out.push_back(u->nameText());
    return out;
  }
  // The drawing-right requests of that name posted since the last check.
  std::vector<mt::TDCSOperator> EntriesOperators(std::string_view name) { return TakeBodies<mt::TDCSOperator>(name); }
  // The tests read the result as the number of entries left, not the number removed: taking one
  // out of three gives 2.
  size_t EntriesRemove(bool chair, uint64_t index) {
    return chair ? model->removeApplyChairMemberAtIndex(index) : model->removeApplySpeakMemberAtIndex(index);
  }

 private:
  std::mutex lock_;
  std::vector<std::string> applies_;
};

// ---- requests to speak and for the chair

struct FloorEntriesCase {
  const char* what;
  // Picks the list to read and the expected kind digit ("0" for chair, "1" for speak), so it has
  // to agree with the event below.
  bool chair;
  uint32_t event;
};

class MeetingFloorEntriesKindTest : public MeetingFloorEntriesTest,
                                    public ::testing::WithParamInterface<FloorEntriesCase> {};

TEST_P(MeetingFloorEntriesKindTest, RemovesOneEntrySendsNothingAndTheTerminalMayAskAgain) {
  const FloorEntriesCase& c = GetParam();
  const std::string kind = c.chair ? "0" : "1";
  Feed(c.event, TMtId_Api{1, 2});
  Feed(c.event, TMtId_Api{1, 3});
  Feed(c.event, TMtId_Api{2, 2});
  Drain();
  ASSERT_EQ(EntriesNames(c.chair), (std::vector<std::string>{"Bob", "Carol", "Dave"}));
  // Taken after the three requests were reported, so that any further block call caused by a
  // removal shows up as a difference.
  const std::vector<std::string> before = EntriesApplies();

  // The middle entry goes; the others keep their order.
  EXPECT_EQ(EntriesRemove(c.chair, 1), 2u);
  EXPECT_EQ(EntriesNames(c.chair), (std::vector<std::string>{"Bob", "Dave"}));
  // Past the list: nothing removed.
  EXPECT_EQ(EntriesRemove(c.chair, 2), 2u);
  // The largest index catches a bounds check that adds one to the index: the sum would wrap to 0
  // and pass as valid.
  EXPECT_EQ(EntriesRemove(c.chair, UINT64_MAX), 2u);
  EXPECT_EQ(EntriesNames(c.chair), (std::vector<std::string>{"Bob", "Dave"}));
  // Drained first, so that a block call still waiting in a queue would be counted in the
  // comparison.
  Drain();
  EXPECT_EQ(EntriesApplies(), before);
  ExpectNothingPosted();

  // The removed terminal asks again: a new entry at the end.
  Feed(c.event, TMtId_Api{1, 3});
  Drain();
  // Carol counts as new again, which shows that duplicates are looked up in the current list and
  // not in a record of earlier requests.
  EXPECT_EQ(EntriesApplies().back(), kind + " Carol YES");
  EXPECT_EQ(EntriesNames(c.chair), (std::vector<std::string>{"Bob", "Dave", "Carol"}));
  // One still listed asking again adds nothing.
  Feed(c.event, TMtId_Api{1, 2});
  Drain();
  // Bob is still listed, so his repeat is reported without a name and with added false.
  EXPECT_EQ(EntriesApplies().back(), kind + " nil NO");
  EXPECT_EQ(EntriesNames(c.chair).size(), 3u);

  // Down to none; the other kind's list is untouched.
  EXPECT_EQ(EntriesRemove(c.chair, 0), 2u);
  // Three entries count down 2, 1, 0. The fourth removal works on an empty list and again answers
  // 0.
  EXPECT_EQ(EntriesRemove(c.chair, 0), 1u);
  EXPECT_EQ(EntriesRemove(c.chair, 0), 0u);
  EXPECT_EQ(EntriesRemove(c.chair, 0), 0u);
  EXPECT_TRUE(EntriesNames(c.chair).empty());
  EXPECT_TRUE(EntriesNames(!c.chair).empty());
  ExpectNothingPosted();
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeetingFloorEntriesKindTest,
                         ::testing::Values(FloorEntriesCase{"speak", false, 2069},
                                           FloorEntriesCase{"chair", true, 2080}),
                         [](const auto& info) { return std::string(info.param.what); });

// Removing index 0 shifts Carol to 0 and Dave to 1, so accepting index 1 has to name Dave's
// terminal (2, 2). Working from the old positions would name Carol's (1, 3).
TEST_F(MeetingFloorEntriesTest, AnAcceptAfterARemovalNamesTheEntryNowAtThatIndex) {
  Feed(2069, TMtId_Api{1, 2});
  Feed(2069, TMtId_Api{1, 3});
  Feed(2069, TMtId_Api{2, 2});
  Drain();
  ASSERT_EQ(model->removeApplySpeakMemberAtIndex(0), 2u);
  model->acceptApplySpeakAtIndex(1);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", "mcu_id: 2 ter_id: 2"}}));
  // Accepting one request drops the others as well: Carol is gone although she got no answer.
  EXPECT_TRUE(model->applySpeakMemberArray().empty());
  ExpectNothingPosted();
}

// The window may answer from inside the model's block: no lock is held there.
TEST_F(MeetingFloorEntriesTest, ARemovalFromInsideTheRequestBlockTakesEffect) {
  std::vector<size_t> left;
  model->setReceiveApplyBlock([this, &left](int32_t, std::optional<std::string>, bool added) {
    if (added) left.push_back(model->removeApplyChairMemberAtIndex(0));
  });
  Feed(2080, TMtId_Api{1, 2});
  Feed(2080, TMtId_Api{1, 3});
  Drain();
  // Each request is in the list by the time its block runs, and removing it leaves 0. The second 0
  // also shows that the first removal had taken hold before Carol's request arrived.
  EXPECT_EQ(left, (std::vector<size_t>{0, 0}));
  EXPECT_TRUE(model->applyChairMemberArray().empty());
  ExpectNothingPosted();
}

// ---- requests to cooperate

TEST_F(MeetingFloorEntriesTest, ACooperationEntryGoesWithoutAnAnswerAndRejectAllRefusesTheRest) {
  model->meetingDetailData()->setE164("7000");
  AddEntriesCooperation("2001", "Ann");
  AddEntriesCooperation("2002", "Bob");
  AddEntriesCooperation("2003", "Cid");
  // The answer for Bob, then his entry goes.
  model->acceptApplyCooperationAtIndex(1);
  // Accepting sends the request but leaves Bob listed, which is why his removal is a step of its
  // own. Taking the request off the bus here also lets the later ExpectNothingPosted() cover the
  // removals alone.
  ASSERT_EQ(EntriesOperators(ev::Ev_MT_BLL_DCS_Add_Operator_Req).size(), 1u);
  EXPECT_EQ(model->removeApplyCooperationMemberAtIndex(1), 2u);
  EXPECT_EQ(EntriesCooperationNames(), (std::vector<std::string>{"Ann", "Cid"}));
  // Index 2 was Cid's place before Bob left. With two entries remaining it lies past the end, so
  // the count stays 2.
  EXPECT_EQ(model->removeApplyCooperationMemberAtIndex(2), 2u);
  ExpectNothingPosted();

  // Refusing all reaches the two still listed only.
  model->rejectAllApplyCooperation();
  const std::vector<mt::TDCSOperator> sent = EntriesOperators(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd);
  // Ann and Cid travel together in one request, in list order.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].operlist_size(), 2);
  EXPECT_EQ(sent[0].operlist(0).e164(), "2001");
  EXPECT_EQ(sent[0].operlist(1).e164(), "2003");
  EXPECT_TRUE(model->applyCooperationMemberArray().empty());
  EXPECT_EQ(model->removeApplyCooperationMemberAtIndex(0), 0u);
  ExpectNothingPosted();
}

}  // namespace floor_entries_test
}  // namespace orbmeetingtest
