// Video-mix layouts: the composition, custom-layout, seen-source and view
// events fed through the real conference adapter, the composition requests
// as the bus messages session 1 posts, the delayed steps on the manual
// clock, the composed members, the forced lists in layout order and the
// look-ups of the composed picture; and the lock every change of the forced
// lists and of the composed members takes while playback reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace vmp_test {

using orb::MeetingMemberDataPtr;
using orb::MemberDetailDataPtr;
using orb::RtcStreamDataPtr;

// Comes back as the first value of each expected VmpDetailChange, so a change reported with
// another meeting type fails the comparison.
constexpr int32_t kVmpTestMeetingType = 3;
// The tests' own terminal: MakeLocal gives it a camera, and a layout that lists (1, 1) means this
// side. AddCamera and AddMember are called with other terminals, so 1 stays free for it.
const TMtId_Api kVmpTestMe{1, 1};

TMtId_Api VmpId(uint32_t mcu, uint32_t ter) { return TMtId_Api{mcu, ter}; }

// ---- payloads

std::unique_ptr<TMtVmpParam_Api> VmpParam(int32_t mode, int32_t style, int32_t broadcast,
                                          const std::vector<TMtId_Api>& items, int64_t count = -1) {
  // The payload is zeroed whole, so slots past the given items read as MCU 0, terminal 0. At most
  // 25 items are written, the size of the layout's array.
  auto p = std::make_unique<TMtVmpParam_Api>();
  std::memset(p.get(), 0, sizeof *p);
  p->emVmpMode = mode;
  p->emVmpStyle = style;
  p->bBvmpBroadcast = broadcast;
  for (size_t i = 0; i < items.size() && i < 25; ++i) {
    p->atMtItem[i].dwMemIdx = uint32_t(i);
    p->atMtItem[i].tMtId = items[i];
  }
  // A negative count means the number of items; another count is sent as given, even if it
  // disagrees with the filled slots. With 25 items and a count of 26 the payload claims one item
  // more than it can hold, which is how the clipping is tested.
  p->dwMtItemNum = uint32_t(count < 0 ? items.size() : size_t(count));
  return p;
}

// Follows the same zeroing and count rules as VmpParam. The style is fixed at 2; mode, force and
// publish are what the custom-layout tests vary.
std::unique_ptr<TMtCustomVmpParam_Api> CustomParam(int32_t mode, bool force, bool publish,
                                                   const std::vector<TMtId_Api>& items, int64_t count = -1) {
  auto p = std::make_unique<TMtCustomVmpParam_Api>();
  std::memset(p.get(), 0, sizeof *p);
  p->emVmpMode = mode;
  p->emVmpStyle = 2;
  for (size_t i = 0; i < items.size() && i < 25; ++i) {
    p->atMtItem[i].dwMemIdx = uint32_t(i);
    p->atMtItem[i].tMtId = items[i];
  }
  p->dwMtItemNum = uint32_t(count < 0 ? items.size() : size_t(count));
  p->bIsForce = force ? 1 : 0;
  p->bVmpPublish = publish ? 1 : 0;
  return p;
}

// Terminal 0 stands for the composed picture here, another number for a single member of MCU 1.
// The count byte is the size of the list, not clipped to the four slots, so callers pass at most
// four terminals.
TMTChanVidSrcList_Api Seen(const std::vector<uint32_t>& terminals) {
  TMTChanVidSrcList_Api s;
  std::memset(&s, 0, sizeof s);
  for (size_t i = 0; i < terminals.size() && i < 4; ++i) {
    s.atChanVidSrc[i].dwChanIdx = uint32_t(i);
    s.atChanVidSrc[i].tMtId = VmpId(1, terminals[i]);
  }
  s.byChanVidSrcNum = uint8_t(terminals.size());
  return s;
}

// Builds the order only; whether a view starts or ends is the separate integer that FeedView sends
// in front of it.
TViewTerParam_Api ViewOf(TMtId_Api id, bool force) {
  TViewTerParam_Api w;
  std::memset(&w, 0, sizeof w);
  w.tMt = id;
  w.emType = 2;
  w.bIsForce = force ? 1 : 0;
  return w;
}

// ---- the test base

struct VmpDetailChange {
  // The three arguments of one call of the detail-change block, in call order. The default
  // comparison lets a test compare the whole recorded list, so a surplus or missing call fails as
  // well as a wrong one.
  int32_t type;
  int32_t kind;
  bool flag;
  friend bool operator==(const VmpDetailChange&, const VmpDetailChange&) = default;
};
// One call of the see-terminal block: started is 1 for the answer to a start (2105) and 0 for the
// answer to a stop (2106), and success is the result passed on with it.
struct VmpSeeState {
  int32_t started;
  bool success;
  friend bool operator==(const VmpSeeState&, const VmpSeeState&) = default;
};

// Common ground of the layout tests: a conference over protocol 2 with a known own terminal, and
// four model blocks that write their arguments into lists. A test feeds an event, drains the work,
// moves the manual clock where a step is delayed, and then compares those lists and the model's
// snapshots.
class MeetingVmpTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so without this check
    // the lines below would go on with a model that may not be there.
    if (HasFatalFailure()) return;
    // The protocol is set through the class, not through this test's model, so it outlasts a test.
    // Setting it here undoes the value 1 that OutsideRtcALayoutOnlyUpdatesTheModeAndFlags leaves.
    orb::OrbModel::setRegisterProtocol(2);
    Detail().setMeetingType(kVmpTestMeetingType);
    model->setMyMeetingMemberId(kVmpTestMe);
    // The blocks take lock_ because the model can call them from a worker while the test thread
    // reads the lists. They hold this, so the model must not call them after the fixture is gone.
    model->setMeetingDetailDataChangeBlock([this](int32_t type, int32_t kind, bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      changes_.push_back({type, kind, flag});
    });
    model->setSeeTerminalStateBlock([this](int32_t started, bool success) {
      std::lock_guard<std::mutex> guard(lock_);
      seeStates_.push_back({started, success});
    });
    model->setVmpMemberUpdateBlock([this](bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      memberUpdates_.push_back(flag);
    });
    model->setForceBroadcastBlock([this](bool flag) {
      std::lock_guard<std::mutex> guard(lock_);
      forced_.push_back(flag);
    });
  }

  orb::MeetingDetailData& Detail() { return *model->meetingDetailData(); }

  // Writes straight into the model's member list under the meeting lock, past the model's own
  // member events. Nothing is checked for duplicates, which lets a test give two members the same
  // number.
  MeetingMemberDataPtr AddMember(uint32_t ter, const std::string& e164, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(ter);
    if (!e164.empty()) m->setE164(e164);
    m->setName(name);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.push_back(m);
    return m;
  }

  // A played camera of terminal (1, ter) through the played-list operation.
  RtcStreamDataPtr AddCamera(uint32_t ter) {
    // The stream is returned by look-up and not as the object made here, so that a pointer
    // compared with the forced list is the record the model itself finds for the terminal.
    auto video = model->makeVideoData();
    video->setStreamId("cam-" + std::to_string(ter));
    video->setMcuId(1);
    video->setTerminalId(ter);
    model->addPlayedRtcStreamInfoData(video);
    return model->getRtcStreamDataByMcuId(1, ter);
  }
  // The conference's composed picture (terminal (1, 200)), remembered as
  // vmpConfVideoData; played only when asked.
  orb::RtcStreamVideoDataPtr MakeComposed(bool played) {
    // With played false the model knows the picture but does not show it, which lets a test see
    // whether an operation adds it to the played streams by itself.
    auto video = model->makeVideoData();
    video->setStreamId("vmp");
    video->setMcuId(1);
    video->setTerminalId(200);
    video->setIsConfVmp(true);
    model->setVmpConfVideoData(video);
    if (played) model->addPlayedRtcStreamInfoData(video);
    return video;
  }
  // The own camera is set as the local stream and is not put in the played list; forcing the own
  // terminal has to find it there.
  RtcStreamDataPtr MakeLocal() {
    auto local = std::make_shared<orb::RtcStreamData>();
    local->setMcuId(kVmpTestMe.dwMcuId);
    local->setTerminalId(kVmpTestMe.dwTerId);
    local->setName("me");
    model->setLocalRtcStreamData(local);
    return local;
  }

  void FeedCustom(const TMtCustomVmpParam_Api& c) { Feed(2109, c); }
  // The event carries two values in a fixed order: 1 or 0 for start or end of the view, then the
  // view order itself.
  void FeedView(bool view, const TViewTerParam_Api& w) { Feed(2129, int32_t(view ? 1 : 0), w); }

  // Keeps the order of the forced list, because the layout tests check positions and not just
  // membership.
  std::vector<uint32_t> ForcedTerminals() const {
    std::vector<uint32_t> out;
    for (const auto& e : model->forceBroadcastRtcStreamsArray()) out.push_back(e->terminalId());
    return out;
  }
  // The terminals forced by identity, kept in a list of their own beside the forced streams. A
  // terminal can stand in both, as the own terminal with its camera does.
  std::vector<uint32_t> ForcedIdTerminals() const {
    std::vector<uint32_t> out;
    for (const auto& id : model->forceBroadcastTmtIDArray()) out.push_back(id.dwTerId);
    return out;
  }
  std::vector<uint32_t> PlayedTerminals() const {
    std::vector<uint32_t> out;
    for (const auto& e : model->playedRtcStreamsArray()) out.push_back(e->terminalId());
    return out;
  }
  // A row whose member has left has no member record and is given as 0, so it still takes its
  // place in the result.
  std::vector<uint32_t> VmpTerminals() const {
    std::vector<uint32_t> out;
    for (const auto& d : model->vmpMemberArray()) {
      const auto m = d->meetingMemberData();
      out.push_back(m ? m->terminalId() : 0);
    }
    return out;
  }
  // Taking the plays uses them up: each call counts those since the last one. Tests call it with a
  // void cast to drop the plays their own set-up caused.
  size_t Plays() { return TakePlays().size(); }

  // Returns a copy made under the lock, so a test can compare it while the model may still call a
  // block.
  std::vector<VmpDetailChange> Changes() {
    std::lock_guard<std::mutex> guard(lock_);
    return changes_;
  }
  std::vector<VmpSeeState> SeeStates() {
    std::lock_guard<std::mutex> guard(lock_);
    return seeStates_;
  }
  std::vector<bool> MemberUpdates() {
    std::lock_guard<std::mutex> guard(lock_);
    return memberUpdates_;
  }
  std::vector<bool> ForceBlocks() {
    std::lock_guard<std::mutex> guard(lock_);
    return forced_;
  }
  // Forgets the recorded block calls only; plays are counted elsewhere and have to be dropped with
  // Plays.
  void ClearBlocks() {
    std::lock_guard<std::mutex> guard(lock_);
    changes_.clear();
    seeStates_.clear();
    memberUpdates_.clear();
    forced_.clear();
  }

 private:
  // Guards the four lists below, which the blocks fill and the accessors copy.
  std::mutex lock_;
  std::vector<VmpDetailChange> changes_;
  std::vector<VmpSeeState> seeStates_;
  std::vector<bool> memberUpdates_;
  std::vector<bool> forced_;
};

// ---- the conference's composition (2108)

struct VmpCompositionCase {
  // wasMulti and viewMember are the state before the event, multi the state expected after it. An
  // empty kind11 means that no detail change may be reported at all, which is different from a
  // change carrying false.
  const char* what;
  int32_t mode;
  int32_t broadcast;
  bool wasMulti;
  bool viewMember;
  bool multi;
  std::optional<bool> kind11;
};
// Makes gtest name a failing case by its text instead of dumping the bytes of the struct.
void PrintTo(const VmpCompositionCase& c, std::ostream* os) { *os << c.what; }

class MeetingVmpCompositionTest : public MeetingVmpTest, public ::testing::WithParamInterface<VmpCompositionCase> {};

TEST_P(MeetingVmpCompositionTest, TheResultSetsTheMixAndTellsACustomView) {
  const VmpCompositionCase& c = GetParam();
  Detail().setIsMulitImage(c.wasMulti);
  Detail().setIsVMPViewMember(c.viewMember);
  // Style 7 is used by no other part of the case, so finding it in vmpParam shows that the style,
  // and not the mode or the flag, was stored.
  Feed(2108, *VmpParam(c.mode, 7, c.broadcast, {}));
  Drain();
  EXPECT_EQ(Detail().vmpParam(), 7);
  EXPECT_EQ(Detail().isMulitImage(), c.multi);
  // The whole list is compared, so a case without kind11 also proves that no other kind was
  // reported.
  std::vector<VmpDetailChange> expected;
  if (c.kind11) expected.push_back({kVmpTestMeetingType, 11, *c.kind11});
  EXPECT_EQ(Changes(), expected);
}

// The mix is on when the mode is not 0 and the broadcast flag is not 0. The flag counts as a whole
// integer: 0x100 turns the mix on although its low byte is 0. Kind 11 is reported as true for mode
// 2 with a custom view running, and as false when mode 0 ends a mix that was on. Mode 1 with a
// custom view reports nothing, and neither does mode 0 without an earlier mix.
INSTANTIATE_TEST_SUITE_P(
    Results, MeetingVmpCompositionTest,
    ::testing::Values(VmpCompositionCase{"auto without broadcast, custom view running", 2, 0, false, true, false, true},
                      VmpCompositionCase{"auto without broadcast, no custom view", 2, 0, false, false, false,
                                         std::nullopt},
                      VmpCompositionCase{"auto broadcast", 2, 1, false, true, true, true},
                      VmpCompositionCase{"broadcast flag of any value", 1, 0x100, false, false, true, std::nullopt},
                      VmpCompositionCase{"still composing", 1, 1, true, true, true, std::nullopt},
                      VmpCompositionCase{"composition ended", 0, 1, true, true, false, false},
                      VmpCompositionCase{"no composition before or after", 0, 0, false, true, false, std::nullopt}));

// In a port-mode conference the composed members follow one second later;
// elsewhere they are left alone.
TEST_F(MeetingVmpTest, APortModeCompositionRebuildsTheMembersASecondLater) {
  AddMember(5, "5005", "five");
  Detail().setIsPortMode(true);
  Feed(2108, *VmpParam(2, 1, 1, {VmpId(1, 5)}));
  Drain();
  // The clock stops one millisecond short of the delay, then takes the last step, so a rebuild
  // that comes too early fails as well as one that does not come.
  Advance(999);
  EXPECT_TRUE(model->vmpMemberArray().empty());
  Advance(1);
  EXPECT_EQ(VmpTerminals(), std::vector<uint32_t>{5});
  EXPECT_EQ(MemberUpdates(), std::vector<bool>{true});

  // The second layout is empty and the clock runs well past the delay; the row of terminal 5 must
  // still be there.
  Detail().setIsPortMode(false);
  Feed(2108, *VmpParam(2, 1, 1, {}));
  Drain();
  Advance(2000);
  EXPECT_EQ(VmpTerminals(), std::vector<uint32_t>{5}) << "not rebuilt outside port mode";
}

// ---- composed members

struct VmpMembersCase {
  // members holds the terminals of the rows in the expected order; updates holds the expected
  // calls of the member-update block, where an empty list means the block is not called.
  const char* what;
  std::vector<uint32_t> items;  // terminal ids of (1, t)
  int64_t count;                // -1: the number of items
  std::vector<uint32_t> members;
  std::vector<bool> updates;
};
void PrintTo(const VmpMembersCase& c, std::ostream* os) { *os << c.what; }

class MeetingVmpMembersTest : public MeetingVmpTest, public ::testing::WithParamInterface<VmpMembersCase> {};

TEST_P(MeetingVmpMembersTest, TheLayoutGivesTheComposedMembers) {
  const VmpMembersCase& c = GetParam();
  AddMember(2, "2002", "two");
  AddMember(3, "3003", "three");
  AddMember(4, "3003", "three again");  // the same number as terminal 3
  AddMember(5, "5005", "five");
  std::vector<TMtId_Api> items;
  for (uint32_t t : c.items) items.push_back(VmpId(1, t));
  // Calls the rebuild directly instead of through event 2108, so neither port mode nor the
  // one-second delay plays a part and the result can be read at once.
  model->getVmpMembersFrom(*VmpParam(2, 1, 1, items, c.count));
  EXPECT_EQ(VmpTerminals(), c.members);
  EXPECT_EQ(MemberUpdates(), c.updates);
}

// Both ends are included: 100 to 124 gives exactly the 25 items a layout can hold.
std::vector<uint32_t> VmpRange(uint32_t from, uint32_t to) {
  std::vector<uint32_t> out;
  for (uint32_t t = from; t <= to; ++t) out.push_back(t);
  return out;
}

// The own terminal is left out: {1} gives no rows and an update of false, {1, 2} gives row 2 and
// true. Known members come first in reverse, then the terminals missing from the member list in
// layout order: 2, 90, 5, 91 becomes 5, 2, 90, 91. Of two members with one number the first in the
// layout stays. A count of 26 is cut to 25, and a count of 1 ends the reading after terminal 2. An
// empty layout does not call the block.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MeetingVmpMembersTest,
    ::testing::Values(
        VmpMembersCase{"one item, the own terminal", {1}, -1, {}, {false}},
        VmpMembersCase{"the own terminal among others", {1, 2}, -1, {2}, {true}},
        VmpMembersCase{"members reversed, others after in layout order", {2, 90, 5, 91}, -1, {5, 2, 90, 91}, {true}},
        VmpMembersCase{"two members with the same number", {3, 4}, -1, {3}, {true}},
        VmpMembersCase{"no items", {}, -1, {}, {}},
        VmpMembersCase{"count above the layout's 25 items", VmpRange(100, 124), 26, VmpRange(100, 124), {true}},
        VmpMembersCase{"count below the items", {2, 5}, 1, {2}, {true}}));

// A member's row carries the organisation's user for its number, else a
// contact made from the member; the refresh follows the member list.
TEST_F(MeetingVmpTest, ComposedRowsCarryContactsAndFollowTheMemberList) {
  // Only number 2002 is in the organisation's directory, so terminal 2 takes its contact from
  // there and terminal 5 has to get one made from its member record.
  auto user = std::make_shared<orb::ContactData>();
  user->e164 = "2002";
  user->name = "Two of the directory";
  user->jid = "two@orb.test";
  orgUsers->Add("2002", user);
  const MeetingMemberDataPtr two = AddMember(2, "2002", "two");
  AddMember(5, "5005", "five");
  model->getVmpMembersFrom(*VmpParam(2, 1, 1, {VmpId(1, 2), VmpId(1, 5)}));
  // The list is a copy but its rows are shared with the model. The layout 2, 5 comes out reversed,
  // so rows[0] is terminal 5 and rows[1] is terminal 2. The checks after the refresh read these
  // same rows, which shows that it updates them in place.
  const auto rows = model->vmpMemberArray();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]->contactData()->name, std::optional<std::string>("Two of the directory"));
  EXPECT_EQ(rows[1]->contactData()->jid, std::optional<std::string>("two@orb.test"));
  EXPECT_EQ(rows[0]->contactData()->name, std::optional<std::string>("five"));
  EXPECT_EQ(rows[0]->contactData()->e164, std::optional<std::string>("5005"));
  EXPECT_FALSE(rows[0]->isFriend());
  EXPECT_EQ(model->selectVmpMemberByMcuId(1, 2), rows[1]);
  EXPECT_EQ(model->selectVmpMemberByMcuId(1, 9), nullptr);

  // Terminal 2 leaves; terminal 5 comes back as a new record.
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // The whole list is cleared, so the old record of terminal 5 goes too, and AddMember makes
    // another object for the same terminal.
    model->meetingMemberArray_.clear();
  }
  const MeetingMemberDataPtr five = AddMember(5, "5005", "five");
  model->getVmpMembersContactInfo();
  // Compares pointers: the row must hold the new record and not the old one, although both carry
  // the same terminal and number.
  EXPECT_EQ(rows[0]->meetingMemberData(), five);
  // A departed member loses its record but not its row or its contact, so code that reads a row
  // must expect a null member.
  EXPECT_EQ(rows[1]->meetingMemberData(), nullptr);
  EXPECT_EQ(rows[1]->contactData()->name, std::optional<std::string>("Two of the directory")) << "kept";
}

// ---- what the terminal sees (2078)

TEST_F(MeetingVmpTest, NoSeenSourceChangesNothing) {
  // Both flags are set beforehand, so that clearing the mix or reporting the custom view would
  // show. The clock then runs past the one-second step that a filled list starts.
  Detail().setIsMulitImage(true);
  Detail().setIsVMPViewMember(true);
  Feed(2078, Seen({}));
  Drain();
  Advance(2000);
  EXPECT_TRUE(Detail().isMulitImage());
  EXPECT_TRUE(Changes().empty());
}

struct VmpSeenCase {
  const char* what;
  // The first seen source; 0 is the composed picture. The other fields are the state before the
  // event and the result expected after the delay.
  uint32_t terminal;
  bool portMode;
  bool viewMember;
  bool multi;
  bool membersEmptied;
  std::optional<bool> kind11;
};
void PrintTo(const VmpSeenCase& c, std::ostream* os) { *os << c.what; }

class MeetingVmpSeenTest : public MeetingVmpTest, public ::testing::WithParamInterface<VmpSeenCase> {};

TEST_P(MeetingVmpSeenTest, TheFirstSourceDecidesAndTheRestFollowsASecondLater) {
  const VmpSeenCase& c = GetParam();
  AddMember(5, "5005", "five");
  model->getVmpMembersFrom(*VmpParam(2, 1, 1, {VmpId(1, 5)}));
  // Building the composed member has already called the update block; the recorded calls are
  // dropped so that only those of the seen-source event remain.
  ClearBlocks();
  Detail().setIsPortMode(c.portMode);
  Detail().setIsVMPViewMember(c.viewMember);
  Detail().setIsViewMember(true);
  // The second source, terminal 7, is the same in each case and must have no influence, since the
  // first one alone decides.
  Feed(2078, Seen({c.terminal, 7}));
  Drain();
  // Two parts are checked at different times. The mix and view-member flags change with the event
  // itself; the reported change and the emptying of the composed members wait for the full second.
  EXPECT_EQ(Detail().isMulitImage(), c.multi);
  EXPECT_EQ(Detail().isViewMember(), c.terminal != 0);
  Advance(999);
  EXPECT_TRUE(Changes().empty());
  EXPECT_EQ(model->vmpMemberArray().size(), 1u);
  Advance(1);
  EXPECT_EQ(model->vmpMemberArray().empty(), c.membersEmptied);
  std::vector<VmpDetailChange> expected;
  if (c.kind11) expected.push_back({kVmpTestMeetingType, 11, *c.kind11});
  EXPECT_EQ(Changes(), expected);
}

// Seeing terminal 0 turns the mix on, seeing terminal 5 turns it off. Kind 11 carries that same
// value but is reported only with a custom view running. The composed members are emptied only
// when a single member is seen in port mode; in the other two situations the row of terminal 5
// stays.
INSTANTIATE_TEST_SUITE_P(
    Sources, MeetingVmpSeenTest,
    ::testing::Values(VmpSeenCase{"the composed picture", 0, true, true, true, false, true},
                      VmpSeenCase{"one member in port mode", 5, true, true, false, true, false},
                      VmpSeenCase{"one member outside port mode", 5, false, true, false, false, false},
                      VmpSeenCase{"one member, no custom view", 5, true, false, false, true, std::nullopt}));

// ---- custom layout started or stopped (2105, 2106)

struct VmpResultCase {
  // result is the raw integer of the event; viewMember and state are what the model makes of it.
  const char* what;
  uint32_t event;
  int32_t result;
  bool viewMember;
  VmpSeeState state;
};
void PrintTo(const VmpResultCase& c, std::ostream* os) { *os << c.what; }

class MeetingVmpResultTest : public MeetingVmpTest, public ::testing::WithParamInterface<VmpResultCase> {};

TEST_P(MeetingVmpResultTest, TheResultSetsTheCustomViewAndIsPassedOn) {
  const VmpResultCase& c = GetParam();
  // An identity is set first so that its clearing can be seen. A stop event resets it to 0 even
  // when the stop failed, while a start event leaves it at 5 even when the start failed.
  model->setCustomVMPID(VmpId(1, 5));
  Feed(c.event, c.result);
  Drain();
  EXPECT_EQ(Detail().isVMPViewMember(), c.viewMember);
  EXPECT_EQ(SeeStates(), std::vector<VmpSeeState>{c.state});
  const TMtId_Api custom = model->customVMPID();
  EXPECT_EQ(custom.dwTerId, c.event == 2106 ? 0u : 5u);
}

// A failed stop leaves the custom view on, so viewMember is the reverse of the result there. The
// two stop values are read differently: 0x100 as a whole is not 0, so the view counts as ended,
// yet its low byte is 0, so the block is told false. For a start the low byte decides both, and
// 0x100 is a failure.
INSTANTIATE_TEST_SUITE_P(
    Results, MeetingVmpResultTest,
    ::testing::Values(VmpResultCase{"started", 2105, 1, true, {1, true}},
                      VmpResultCase{"start failed", 2105, 0, false, {1, false}},
                      VmpResultCase{"start: only the low byte counts", 2105, 0x100, false, {1, false}},
                      VmpResultCase{"stopped", 2106, 1, false, {0, true}},
                      VmpResultCase{"stop failed", 2106, 0, true, {0, false}},
                      VmpResultCase{"stop: only the low byte is passed on", 2106, 0x100, false, {0, false}}));

// ---- the view the conference orders (2129)

TEST_F(MeetingVmpTest, AViewOrderForcesTheViewedTerminalsStream) {
  // A second camera makes the check sharper: only the viewed terminal may be forced, not what
  // happens to be played first.
  AddCamera(2);
  const RtcStreamDataPtr five = AddCamera(5);
  (void)Plays();
  FeedView(true, ViewOf(VmpId(1, 5), true));
  Drain();
  EXPECT_TRUE(Detail().isViewMt());
  EXPECT_TRUE(Detail().isForceBroadcast());
  EXPECT_EQ(model->customVMPID().dwTerId, 5u);
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray(), std::vector<RtcStreamDataPtr>{five});
  // The viewed terminal has a stream, so no identity needs to be remembered for it.
  EXPECT_TRUE(model->forceBroadcastTmtIDArray().empty());
  EXPECT_EQ(Plays(), 1u);
  EXPECT_EQ(ForceBlocks(), std::vector<bool>{true});
}

// forced lists the terminals forced as streams, ids those remembered by identity after the view
// order.
struct VmpViewCase {
  const char* what;
  uint32_t terminal;
  bool withLocal;
  std::vector<uint32_t> forced;
  std::vector<uint32_t> ids;
};
void PrintTo(const VmpViewCase& c, std::ostream* os) { *os << c.what; }

class MeetingVmpViewTest : public MeetingVmpTest, public ::testing::WithParamInterface<VmpViewCase> {};

TEST_P(MeetingVmpViewTest, TheViewedTerminalIsForcedOrRemembered) {
  const VmpViewCase& c = GetParam();
  AddCamera(5);
  if (c.withLocal) MakeLocal();
  {
    // What an earlier view left.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // Terminal 77 is in none of the expected lists, so a new view that added to the old identities
    // instead of replacing them would fail in each case.
    model->forceBroadcastTmtIDArray_.push_back(VmpId(1, 77));
  }
  // The order's own force flag is false here; the start of a view is enough to force the terminal.
  FeedView(true, ViewOf(VmpId(1, c.terminal), false));
  Drain();
  EXPECT_EQ(ForcedTerminals(), c.forced);
  EXPECT_EQ(ForcedIdTerminals(), c.ids);
  EXPECT_EQ(ForceBlocks(), std::vector<bool>{true});
}

// Terminal 5 has a stream and is forced by it alone. The own terminal with a camera is entered in
// both lists, and without a camera in neither. Terminal 9 has no stream and is kept by identity
// only. The block is told true in each case, even when nothing could be forced.
INSTANTIATE_TEST_SUITE_P(Views, MeetingVmpViewTest,
                         ::testing::Values(VmpViewCase{"a terminal with a stream", 5, false, {5}, {}},
                                           VmpViewCase{"the own terminal with its camera", 1, true, {1}, {1}},
                                           VmpViewCase{"the own terminal without a camera", 1, false, {}, {}},
                                           VmpViewCase{"a terminal without a stream yet", 9, false, {}, {9}}));

// A forced view of terminal 0 is the end of a view: half a second later the
// pages are back.
TEST_F(MeetingVmpTest, AForcedViewOfTerminalZeroEndsTheView) {
  AddCamera(5);
  MakeComposed(true);
  FeedView(true, ViewOf(VmpId(1, 5), false));
  Drain();
  (void)Plays();
  ClearBlocks();
  // The integer still says start; terminal 0 together with the force flag is what makes the model
  // treat the order as an end.
  FeedView(true, ViewOf(VmpId(1, 0), true));
  Drain();
  // The flags and the viewed identity are reset with the event, but the screen is not touched yet:
  // no play and no block call come before the half second is over.
  EXPECT_FALSE(Detail().isForceBroadcast());
  EXPECT_EQ(model->customVMPID().dwTerId, 0u);
  EXPECT_FALSE(Detail().isViewMt());
  EXPECT_EQ(Plays(), 0u);
  Advance(499);
  EXPECT_TRUE(ForceBlocks().empty());
  Advance(1);
  EXPECT_EQ(ForceBlocks(), std::vector<bool>{true});
  EXPECT_EQ(Plays(), 1u);
  EXPECT_EQ(PlayedTerminals(), std::vector<uint32_t>{5}) << "the composed picture left the played streams";
}

// A new view order within half a second of an end keeps its forced view.
TEST_F(MeetingVmpTest, ANewViewWithinHalfASecondOfAnEndStays) {
  AddCamera(5);
  const RtcStreamDataPtr six = AddCamera(6);
  FeedView(true, ViewOf(VmpId(1, 5), false));
  // The end starts its half-second wait at clock 0. The new view follows at 300, so when the wait
  // runs out at 500 a view is running again and the delayed step must leave it alone.
  FeedView(false, ViewOf(VmpId(1, 5), false));
  Drain();
  Advance(300);
  FeedView(true, ViewOf(VmpId(1, 6), false));
  Drain();
  (void)Plays();
  ClearBlocks();
  Advance(200);  // the end's recheck
  // Runs far beyond the wait, to catch a second delayed step that the new view might have started.
  Advance(1000);
  EXPECT_TRUE(Detail().isViewMt());
  EXPECT_TRUE(Detail().isForceBroadcast());
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray(), std::vector<RtcStreamDataPtr>{six});
  EXPECT_EQ(Plays(), 0u);
  EXPECT_TRUE(ForceBlocks().empty());
}

// A member that has just left (other than the viewed one) keeps the screen
// as it is; the viewed member's own departure does not.
TEST_F(MeetingVmpTest, AViewEndAfterAnotherMembersDepartureWaitsForIt) {
  AddCamera(5);
  // Terminal 7 is a bystander and terminal 5 the viewed one. Both passes use the same model, so
  // the recorded calls are cleared and the view flag is set again at the start of each.
  for (const uint32_t leaver : {7u, 5u}) {
    SCOPED_TRACE(leaver);
    ClearBlocks();
    Detail().setIsViewMt(true);
    model->setExistmemberId(VmpId(1, leaver));
    FeedView(false, ViewOf(VmpId(1, 5), false));
    Drain();
    // After the half second the pass for terminal 7 has called no block, while the pass for
    // terminal 5 has called it once with true.
    Advance(500);
    EXPECT_EQ(ForceBlocks(), leaver == 7 ? std::vector<bool>{} : std::vector<bool>{true});
    (void)Plays();
  }
}

// ---- the conference's custom layout (2109)

struct VmpModeCase {
  int32_t mode;
  bool force;
  bool modeNone;
};

TEST_F(MeetingVmpTest, TheLayoutsModeDecidesWhetherTheMeetingHasAComposition) {
  // Mode 0 never counts as a composition, forced or not. Mode 2 counts only when it is forced.
  // Modes 1 and 5 count without the force flag.
  for (const VmpModeCase& c :
       {VmpModeCase{0, false, true}, VmpModeCase{0, true, true}, VmpModeCase{2, false, true},
        VmpModeCase{2, true, false}, VmpModeCase{1, false, false}, VmpModeCase{5, false, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " force " << c.force);
    FeedCustom(*CustomParam(c.mode, c.force, true, {}));
    Drain();
    EXPECT_EQ(model->meetingVmpMode(), c.mode);
    EXPECT_EQ(Detail().isVmpModeNone(), c.modeNone);
    EXPECT_TRUE(Detail().isVmpPublish());
  }
  (void)Plays();
}

// The room's list and its layout back to back: the list is applied on a
// worker after the layout has set the composed mode, and must not end the
// mode it did not see. A list that comes after the layout, without the
// composed picture, still ends it.
TEST_F(MeetingVmpTest, AListThatCameBeforeTheLayoutLeavesTheCompositionOn) {
  FeedStreams(2273, {Stream("cam-5", 1, 5, false)});
  FeedCustom(*CustomParam(1, true, true, {VmpId(1, 5)}));
  // There is one drain for both feeds on purpose. A drain between them would apply the list before
  // the layout arrives, and the order under test would not occur.
  Drain();
  EXPECT_FALSE(Detail().isVmpModeNone()) << "the earlier list ended the later layout's composition";
  EXPECT_EQ(model->meetingVmpMode(), 1);

  FeedStreams(2273, {Stream("cam-5", 1, 5, false)});
  Drain();
  EXPECT_TRUE(Detail().isVmpModeNone()) << "a later list without the composed picture ends the composition";
  (void)Plays();
}

// A forced custom layout forces its members in layout order: the own
// terminal's camera in its position, a terminal without a stream by identity.
TEST_F(MeetingVmpTest, AForcedLayoutForcesItsMembersInLayoutOrder) {
  AddCamera(3);
  AddCamera(5);
  AddCamera(6);
  MakeLocal();
  (void)Plays();
  FeedCustom(*CustomParam(1, true, false, {VmpId(1, 6), VmpId(1, 1), VmpId(1, 9), VmpId(1, 3)}));
  Drain();
  // The layout 6, 1, 9, 3 gives the streams 6, 1, 3: terminal 9 has none and leaves no gap. Camera
  // 5 is played but not in the layout, so it is not forced.
  EXPECT_EQ(ForcedTerminals(), (std::vector<uint32_t>{6, 1, 3}));
  // The own terminal is kept by identity too, although its camera is forced; terminal 9 is here
  // because it has no stream.
  EXPECT_EQ(ForcedIdTerminals(), (std::vector<uint32_t>{1, 9}));
  EXPECT_TRUE(Detail().isForceBroadcast());
  EXPECT_EQ(Plays(), 1u);
  EXPECT_EQ(ForceBlocks(), std::vector<bool>{true});

  // Already forced: the block says so.
  FeedCustom(*CustomParam(1, true, false, {VmpId(1, 5)}));
  Drain();
  // The second layout replaces the forced list and does not add to it. The block's flag is true
  // only for the change from not forced to forced, hence false this time.
  EXPECT_EQ(ForcedTerminals(), (std::vector<uint32_t>{5}));
  EXPECT_EQ(ForceBlocks(), (std::vector<bool>{true, false}));
  (void)Plays();
}

TEST_F(MeetingVmpTest, ALayoutOfMoreThanTwentyFiveItemsForcesTwentyFive) {
  std::vector<TMtId_Api> items;
  // Terminals 10 to 34 fill the 25 slots, each with a camera, so each item can be forced as a
  // stream.
  for (uint32_t t = 10; t < 35; ++t) {
    AddCamera(t);
    items.push_back(VmpId(1, t));
  }
  (void)Plays();
  auto c = CustomParam(1, true, false, items, 26);
  model->sortRTCStreamByCustomVMPResult(*c);
  EXPECT_EQ(model->forceBroadcastRtcStreamsArray().size(), 25u);
  // An identity would appear here if an item without a stream had been taken from beyond the
  // array.
  EXPECT_TRUE(model->forceBroadcastTmtIDArray().empty());
}

// A forced, published composition forces the composed picture once.
TEST_F(MeetingVmpTest, AForcedPublishedCompositionForcesTheComposedPicture) {
  AddCamera(5);
  // The picture is known but not played, so forcing it also has to bring it into the played list
  // behind camera 5.
  MakeComposed(false);
  (void)Plays();
  FeedCustom(*CustomParam(1, true, true, {VmpId(1, 5)}));
  Drain();
  // The layout names terminal 5, yet only the composed picture is forced: once published, it
  // stands for the members it shows.
  EXPECT_EQ(ForcedTerminals(), std::vector<uint32_t>{200});
  EXPECT_EQ(PlayedTerminals(), (std::vector<uint32_t>{5, 200})) << "the composed picture is played";
  EXPECT_EQ(Plays(), 1u);
  EXPECT_EQ(ForceBlocks(), std::vector<bool>{true});
  FeedCustom(*CustomParam(1, true, true, {VmpId(1, 5)}));
  Drain();
  EXPECT_EQ(Plays(), 0u) << "already forced";
  EXPECT_EQ(ForceBlocks(), (std::vector<bool>{true, false}));
}

// A forced layout without composition and without a view ends forcing.
TEST_F(MeetingVmpTest, AForcedLayoutOfModeNoneEndsForcing) {
  // The flag is set by hand as the state an earlier layout would leave; with no view running, mode
  // 0 has nothing to keep it for.
  Detail().setIsForceBroadcast(true);
  FeedCustom(*CustomParam(0, true, false, {}));
  Drain();
  EXPECT_FALSE(Detail().isForceBroadcast());
  EXPECT_EQ(ForceBlocks(), std::vector<bool>{false});
  EXPECT_EQ(Plays(), 0u);
}

// mode and publish describe the layout, wasForced and viewMt the state before it; the remaining
// fields are the result, with blocks and plays counted from the layout on.
struct VmpReleaseCase {
  const char* what;
  int32_t mode;
  bool publish;
  bool wasForced;
  bool viewMt;
  bool forcedAfter;
  std::vector<uint32_t> played;
  std::vector<bool> blocks;
  size_t plays;
};
void PrintTo(const VmpReleaseCase& c, std::ostream* os) { *os << c.what; }

class MeetingVmpReleaseTest : public MeetingVmpTest, public ::testing::WithParamInterface<VmpReleaseCase> {};

TEST_P(MeetingVmpReleaseTest, AnUnforcedLayoutReleasesOrShowsThePublishedPicture) {
  const VmpReleaseCase& c = GetParam();
  AddCamera(5);
  AddCamera(6);
  // The composed picture is played from the start, so the played list shows whether the layout
  // took it away.
  MakeComposed(true);
  (void)Plays();
  Detail().setIsForceBroadcast(c.wasForced);
  Detail().setIsViewMt(c.viewMt);
  FeedCustom(*CustomParam(c.mode, false, c.publish, {}));
  Drain();
  EXPECT_EQ(Detail().isForceBroadcast(), c.forcedAfter);
  EXPECT_EQ(PlayedTerminals(), c.played);
  EXPECT_EQ(ForceBlocks(), c.blocks);
  EXPECT_EQ(Plays(), c.plays);
}

// During a view only the forced flag falls. In modes 0 and 2 the composed picture leaves the
// played list; if forcing was on, the block is called twice instead of once, and plays follow: one
// for mode 2, two for mode 0. In mode 1 a published picture stays and is forced. An unpublished
// one is taken away, but the forced flag that was set before stays set.
INSTANTIATE_TEST_SUITE_P(
    Releases, MeetingVmpReleaseTest,
    ::testing::Values(VmpReleaseCase{"during a view only forcing ends", 1, true, true, true, false, {5, 6, 200}, {}, 0},
                      VmpReleaseCase{"auto, forced before", 2, true, true, false, false, {5, 6}, {true, true}, 1},
                      VmpReleaseCase{"auto, not forced", 2, false, false, false, false, {5, 6}, {true}, 0},
                      VmpReleaseCase{"none, forced before", 0, false, true, false, false, {5, 6}, {true, true}, 2},
                      VmpReleaseCase{"chair-controlled and published: the played picture forced",
                                     1,
                                     true,
                                     false,
                                     false,
                                     true,
                                     {5, 6, 200},
                                     {true},
                                     1},
                      VmpReleaseCase{
                          "chair-controlled, not published", 1, false, true, false, true, {5, 6}, {true}, 1}));

// Outside RTC a layout only updates the mode and the flags.
TEST_F(MeetingVmpTest, OutsideRtcALayoutOnlyUpdatesTheModeAndFlags) {
  orb::OrbModel::setRegisterProtocol(1);
  AddCamera(5);
  (void)Plays();
  // Both kinds of layout are tried, since the forced and the unforced one take different ways
  // inside RTC and both must stop short of the streams here.
  for (const bool force : {true, false}) {
    FeedCustom(*CustomParam(1, force, true, {VmpId(1, 5)}));
    Drain();
    EXPECT_EQ(model->meetingVmpMode(), 1);
    EXPECT_FALSE(Detail().isVmpModeNone());
    EXPECT_TRUE(Detail().isVmpPublish());
    EXPECT_FALSE(Detail().isForceBroadcast());
    EXPECT_TRUE(model->forceBroadcastRtcStreamsArray().empty());
  }
  EXPECT_EQ(Plays(), 0u);
  EXPECT_TRUE(ForceBlocks().empty());
}

// Payloads of any bytes: the counts are clipped to the layouts' 25 items
// and the four seen sources.
TEST_F(MeetingVmpTest, PayloadsOfAnyBytesStayWithinTheirArrays) {
  AddCamera(5);
  // Port mode makes the composition event start its delayed rebuild, so the filled payload is also
  // read by the step a second later.
  Detail().setIsPortMode(true);
  // 0xFF gives the largest counts, against 25 items and 4 seen sources, and makes signed fields
  // -1. 0xA5 gives large counts with other identities, and 0x00 gives empty lists.
  for (const uint8_t fill : {uint8_t(0xA5), uint8_t(0xFF), uint8_t(0x00)}) {
    SCOPED_TRACE(int(fill));
    auto vmp = std::make_unique<TMtVmpParam_Api>();
    auto custom = std::make_unique<TMtCustomVmpParam_Api>();
    TMTChanVidSrcList_Api seen;
    TViewTerParam_Api view;
    std::memset(vmp.get(), fill, sizeof *vmp);
    std::memset(custom.get(), fill, sizeof *custom);
    std::memset(&seen, fill, sizeof seen);
    std::memset(&view, fill, sizeof view);
    Feed(2108, *vmp);
    Feed(2109, *custom);
    Feed(2078, seen);
    // The start value follows the fill, 165, 255 or 0, so the last pass sends an end of a view and
    // the first two a start.
    Feed(2129, int32_t(fill), view);
    Drain();
    // One second covers the delayed steps of the events above, the half second of a view's end
    // included.
    Advance(1000);
    EXPECT_LE(model->vmpMemberArray().size(), 25u);
    EXPECT_LE(model->forceBroadcastRtcStreamsArray().size(), 25u);
    EXPECT_LE(model->forceBroadcastTmtIDArray().size(), 25u);
  }
  (void)Plays();
}

// ---- the composed picture in the played and forced lists

TEST_F(MeetingVmpTest, TheComposedPictureGoesToTheFrontAfterTheDualStream) {
  AddCamera(5);
  AddCamera(6);
  model->addVmpStreamDataToRtcStreamsArray();
  EXPECT_EQ(PlayedTerminals(), (std::vector<uint32_t>{5, 6})) << "no composed picture known";
  // The picture is made known without being played, so the calls below are what place it in the
  // list.
  MakeComposed(false);
  model->addVmpStreamDataToRtcStreamsArray();
  // The cameras change order as well. The result is that of adding the picture at the end and
  // swapping it with the first: 5, 6 becomes 5, 6, 200 and then 200, 6, 5.
  EXPECT_EQ(PlayedTerminals(), (std::vector<uint32_t>{200, 6, 5}));
  model->addVmpStreamDataToRtcStreamsArray();
  EXPECT_EQ(PlayedTerminals(), (std::vector<uint32_t>{200, 6, 5})) << "added once";

  // With a dual stream first, the picture goes behind it.
  model->removeConfVmpData();
  auto dual = model->makeVideoData();
  dual->setStreamId("dual");
  dual->setMcuId(1);
  // The dual stream belongs to a terminal that also has a camera, so 6 appears twice in the played
  // list and only the assistant flag tells the two apart.
  dual->setTerminalId(6);
  dual->setIsAssistant(true);
  model->addPlayedRtcStreamInfoData(dual);
  ASSERT_TRUE(model->isRtcPlayAssistantStream());
  EXPECT_EQ(PlayedTerminals(), (std::vector<uint32_t>{6, 6, 5}));
  model->addVmpStreamDataToRtcStreamsArray();
  // Position 0 belongs to the dual stream, so the picture changes places with position 1: 6, 6, 5,
  // 200 becomes 6, 200, 5, 6, with the camera of terminal 6 now last.
  EXPECT_EQ(PlayedTerminals(), (std::vector<uint32_t>{6, 200, 5, 6}));
  EXPECT_EQ(model->getIndexByAllMemberListConfVmpData(), 1);
  EXPECT_TRUE(model->playedRtcStreamsArray()[0]->isAssistant());
}

TEST_F(MeetingVmpTest, ForcingTheComposedPictureKeepsTheDualStreamLast) {
  AddCamera(5);
  MakeComposed(true);
  auto dual = model->makeVideoData();
  dual->setStreamId("dual");
  dual->setMcuId(1);
  dual->setTerminalId(5);
  dual->setIsAssistant(true);
  model->addPlayedRtcStreamInfoData(dual);
  // A custom layout event would set these two flags; they are set by hand because the forcing is
  // called directly here.
  Detail().setIsVmpPublish(true);
  Detail().setIsVmpModeNone(false);
  EXPECT_TRUE(model->addVmpStreamDataToForceArray());
  std::vector<RtcStreamDataPtr> forced = model->forceBroadcastRtcStreamsArray();
  ASSERT_EQ(forced.size(), 2u);
  EXPECT_TRUE(forced[0]->isAssistant()) << "the dual stream enters in front";
  EXPECT_EQ(forced[1]->terminalId(), 200u);
  // Again with the composed picture first: the dual stream goes last.
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    // Changes the model's own list, since the accessor only gives out a copy, and so has to hold
    // the meeting lock.
    std::swap(model->forceBroadcastRtcStreamsArray_[0], model->forceBroadcastRtcStreamsArray_[1]);
  }
  EXPECT_TRUE(model->addVmpStreamDataToForceArray());
  forced = model->forceBroadcastRtcStreamsArray();
  // The second call adds nothing: both streams are still there once, and only their order is
  // settled.
  ASSERT_EQ(forced.size(), 2u);
  EXPECT_EQ(forced[0]->terminalId(), 200u);
  EXPECT_TRUE(forced[1]->isAssistant());

  // Without a composed picture nothing is forced.
  model->removeConfVmpData();
  // The picture is out of the played list already; forgetting the remembered one as well leaves
  // the model no source to force it from.
  model->setVmpConfVideoData(nullptr);
  model->setIsRtcPlayAssistantStream(false);
  EXPECT_FALSE(model->addVmpStreamDataToForceArray());
  // The call empties the forced list even though it returns false, so the two earlier entries do
  // not survive.
  EXPECT_TRUE(model->forceBroadcastRtcStreamsArray().empty());
}

TEST_F(MeetingVmpTest, TheLookUpsFindTheComposedPicture) {
  // Both look-ups give -1 for a missing picture, so a caller has to check the result before using
  // it as an index.
  EXPECT_EQ(model->getIndexByConfVmpData(), -1);
  EXPECT_EQ(model->getIndexByAllMemberListConfVmpData(), -1);
  AddCamera(5);
  MakeComposed(true);
  model->getPlayedRtcStreamsUIArrayByPage(0);
  // Camera 5 was played first and holds index 0, so the composed picture is at 1 on page 0 and in
  // the whole list.
  EXPECT_EQ(model->getIndexByConfVmpData(), 1);
  EXPECT_EQ(model->getIndexByAllMemberListConfVmpData(), 1);
  model->removeConfVmpData();
  EXPECT_EQ(model->getIndexByConfVmpData(), -1);
  EXPECT_EQ(PlayedTerminals(), std::vector<uint32_t>{5});

  EXPECT_FALSE(model->isExistVmpMemberInEnableAudience());
  // Here the member record's flag counts, not the played stream: the picture was removed above and
  // the look-up still turns true.
  AddMember(200, "9000", "the conference")->setIsVmpMeetingMember(true);
  EXPECT_TRUE(model->isExistVmpMemberInEnableAudience());
}

// ---- requests

TEST_F(MeetingVmpTest, TheCompositionRequestsGoToTheConference) {
  model->getIsMulitImageComposing();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetVMPParam_Cmd));
  model->setMultiImageComposingState(true);
  Drain();
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {{"mt.TMtVmpParam",
                                                      "vmp_mode: emMt_VMP_MODE_AUTO vmp_style: emMt_VMP_STYLE_DYNAMIC "
                                                      "bvmp_broadcast: true badd_mmb_alias: true"}}));
  model->setMultiImageComposingState(false);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_StopVMP_Cmd));
  // Proves that stopping the mix without a custom view sends no stop for one; the part below sets
  // that flag and expects both messages.
  ExpectNothingPosted();
  Detail().setIsVMPViewMember(true);
  model->setMultiImageComposingState(false);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_StopVMP_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd));
  ExpectNothingPosted();
}

TEST_F(MeetingVmpTest, ACustomViewOfAComposedMemberIsAskedFor) {
  AddMember(5, "5005", "five");
  model->getVmpMembersFrom(*VmpParam(2, 1, 1, {VmpId(1, 5)}));
  // With one composed member only index 0 is valid. A negative index, the first one past the end
  // and a far one must post nothing and leave the custom identity at 0.
  for (const int64_t bad : {int64_t(-1), int64_t(1), int64_t(99)}) model->startCustomVMPWithIndex(bad);
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(model->customVMPID().dwTerId, 0u);
  model->startCustomVMPWithIndex(0);
  Drain();
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {{"mt.TMtVmpParam",
                                                            "vmp_mode: emMt_VMP_MODE_CTRL vmp_style: emMt_VMP_STYLE_1 "
                                                            "mt_item { mt_id { mcu_id: 1 ter_id: 5 } }"}}));
  // The identity is remembered when the request is sent, without waiting for the conference's
  // answer.
  EXPECT_EQ(model->customVMPID().dwTerId, 5u);
  model->stopCustomVMP();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd));
  ExpectNothingPosted();
}

// ---- the lock

// One thread rebuilds the layouts (forced views, custom layouts, composed
// members) while another plays and reads the lists as the window does:
// every change of the forced lists and of the composed members is made
// under the meeting lock that playback and the snapshots take.
TEST_F(MeetingVmpTest, LayoutsChangeUnderTheLockWhilePlaybackReads) {
  // Terminals 2 to 11 get a member record and a camera; the writer also uses 1 and 12 to 14, so
  // its layouts mix the own terminal, known members and terminals without a stream.
  for (uint32_t t = 2; t < 12; ++t) {
    AddMember(t, std::to_string(t * 1000), "member " + std::to_string(t));
    AddCamera(t);
  }
  MakeLocal();
  MakeComposed(true);
  Detail().setIsVmpPublish(true);
  Detail().setIsVmpModeNone(false);
  Detail().setIsForceBroadcast(true);
  (void)Plays();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int round = 0; round < 200; ++round) {
      std::vector<TMtId_Api> items;
      // Each layout has 1 to 6 items with terminals from 1 to 14, wrapping at the end. Round 13
      // has 13 % 6 + 1 = 2 items, terminals 14 and 1.
      for (uint32_t t = 0; t < uint32_t(round % 6) + 1; ++t) items.push_back(VmpId(1, 1 + (round + t) % 14));
      model->sortRTCStreamByCustomVMPResult(*CustomParam(1, true, false, items));
      model->getVmpMembersFrom(*VmpParam(2, 1, 1, items));
      (void)model->addVmpStreamDataToForceArray();
      model->getVmpMembersContactInfo();
    }
    // Set after the last round, so the reading goes on for as long as the lists are being changed.
    done = true;
  });
  size_t reads = 0;
  int plays = 0;
  while (!done.load()) {
    // Playback is limited to 50 calls, while the snapshots and look-ups are repeated until the
    // writer is done.
    if (plays < 50) {
      model->rtcPlay(false);
      ++plays;
    }
    // The loop runs over a copy, so the writer may replace the forced list in the meantime; the
    // entries stay alive through their shared pointers.
    for (const auto& e : model->forceBroadcastRtcStreamsArray()) reads += e ? 1 : 0;
    reads += model->forceBroadcastTmtIDArray().size();
    reads += model->vmpMemberArray().size();
    if (model->selectForceBroadCastStreamData(0)) ++reads;
    if (model->selectVmpMemberByMcuId(1, 3)) ++reads;
  }
  // The writer uses this function's variables by reference, so it has to end before they do; after
  // the join the final state can be checked without a race.
  writer.join();
  EXPECT_GT(plays, 0);
  EXPECT_LE(model->forceBroadcastRtcStreamsArray().size(), 1u) << "the last step forced the composed picture";
  (void)reads;
  Drain();
  ClearPosted();
}

}  // namespace vmp_test
}  // namespace orbmeetingtest
