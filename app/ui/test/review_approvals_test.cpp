// The chair's approval panels answered one row at a time on the real meeting
// model: a refused or answered member leaves the model's list itself, so a
// member who asks again is listed again, and the panel's rows are the model's
// entries as they stand.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_approvals_fixture.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace review_approvals_local {

using orbui::ApprovalPanelViewController;

class ReviewApprovalsTest : public MeetingApprovalsFixture {
 protected:
  // A request to speak (chair NO) or for the chair (YES) of terminal (1, ter).
  void ReviewAsk(bool chair, uint32_t ter) {
    if (chair) {
      AskForTheChair(ter);
    } else {
      AskToSpeak(ter);
    }
  }
  void ReviewAskToCooperate(const std::string& e164, const std::string& name) { AskToCooperate(e164, name); }
  ApprovalPanelViewController* ReviewPanel(bool chair) {
    if (chair) return orbui::ApproveManagerViewController::shareInstance();
    return orbui::ApproveSpeakerViewController::shareInstance();
  }
  size_t ReviewModelCount(bool chair) {
    return chair ? model->applyChairMemberArray().size() : model->applySpeakMemberArray().size();
  }
  std::shared_ptr<orb::MainTimer>& ReviewTimer(bool chair) {
    return chair ? view->approveManagerTimer : view->approveSpeakerTimer;
  }
};

struct ReviewApprovalsKindCase {
  const char* what;
  bool chair;
};

class ReviewApprovalsKindTest : public ReviewApprovalsTest,
                                public ::testing::WithParamInterface<ReviewApprovalsKindCase> {};

TEST_P(ReviewApprovalsKindTest, AMemberRefusedAloneWhoAsksAgainIsListedAgain) {
  const bool chair = GetParam().chair;
  ReviewAsk(chair, 2);
  ReviewAsk(chair, 3);
  ReviewPanel(chair)->rejectButtonClickedAtRow(0);
  drain();
  EXPECT_EQ(ReviewPanel(chair)->rowNames(), QStringList{QStringLiteral("Carol")});
  // The refusal took Bob out of the model's list itself.
  EXPECT_EQ(ReviewModelCount(chair), 1u);

  ReviewAsk(chair, 2);
  EXPECT_TRUE(ReviewPanel(chair)->isViewInSuperview());
  EXPECT_EQ(ReviewPanel(chair)->rowNames(), (QStringList{QStringLiteral("Carol"), QStringLiteral("Bob")}));
  // His request started the minute again.
  advance(59999);
  EXPECT_TRUE(ReviewPanel(chair)->isViewInSuperview());

  // Agreeing to his row names him.
  ClearPosted();
  ReviewPanel(chair)->agreeButtonClickedAtRow(1);
  drain();
  if (chair) {
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 2"}}));
  } else {
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 2"}}));
  }
  EXPECT_EQ(ReviewModelCount(chair), 0u);
  EXPECT_FALSE(ReviewPanel(chair)->isViewInSuperview());
}

TEST_P(ReviewApprovalsKindTest, RefusingEveryRowOneByOneClosesThePanelAndStopsTheMinute) {
  const bool chair = GetParam().chair;
  ReviewAsk(chair, 2);
  ReviewAsk(chair, 3);
  ReviewAsk(chair, 4);
  ReviewPanel(chair)->rejectButtonClickedAtRow(2);
  drain();
  ReviewPanel(chair)->rejectButtonClickedAtRow(0);
  drain();
  EXPECT_EQ(ReviewPanel(chair)->rowNames(), QStringList{QStringLiteral("Carol")});
  EXPECT_NE(ReviewTimer(chair), nullptr);
  // Past the rows: nothing removed, the panel stays.
  if (chair) {
    view->applyManagerApproveAtIndex(3, false);
  } else {
    view->applySpeakerApproveAtIndex(3, false);
  }
  drain();
  EXPECT_EQ(ReviewModelCount(chair), 1u);
  EXPECT_TRUE(ReviewPanel(chair)->isViewInSuperview());

  ReviewPanel(chair)->rejectButtonClickedAtRow(0);
  drain();
  EXPECT_FALSE(ReviewPanel(chair)->isViewInSuperview());
  EXPECT_EQ(ReviewModelCount(chair), 0u);
  EXPECT_EQ(ReviewTimer(chair), nullptr);
  EXPECT_TRUE(PostedNames().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReviewApprovalsKindTest,
                         ::testing::Values(ReviewApprovalsKindCase{"speak", false},
                                           ReviewApprovalsKindCase{"chair", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ReviewApprovalsTest, AnAnsweredCooperationMemberWhoAsksAgainIsListedAgain) {
  ApprovalPanelViewController* panel = orbui::ApproveOperaterViewController::shareInstance();
  ReviewAskToCooperate("3001", "Erin");
  ReviewAskToCooperate("3002", "Frank");
  ReviewAskToCooperate("3003", "Gina");
  ClearPosted();
  panel->agreeButtonClickedAtRow(1);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_Add_Operator_Req, {{"mt.TDCSOperator", "operlist { e164: \"3002\" }"}}));
  EXPECT_EQ(model->applyCooperationMemberArray().size(), 2u);
  // Past the rows: no answer, nothing removed.
  view->applyOperaterApproveAtIndex(2, false);
  drain();
  EXPECT_TRUE(PostedNames().empty());
  EXPECT_EQ(panel->rowNames(), (QStringList{QStringLiteral("Erin"), QStringLiteral("Gina")}));

  ReviewAskToCooperate("3002", "Frank");
  EXPECT_EQ(panel->rowNames(), (QStringList{QStringLiteral("Erin"), QStringLiteral("Gina"), QStringLiteral("Frank")}));
  // Refusing his new row answers him, not the one before him.
  ClearPosted();
  panel->rejectButtonClickedAtRow(2);
  drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DCS_RejectOperator_Cmd, {{"mt.TDCSOperator", "operlist { e164: \"3002\" }"}}));
  EXPECT_EQ(panel->rowNames(), (QStringList{QStringLiteral("Erin"), QStringLiteral("Gina")}));
  EXPECT_TRUE(panel->isViewInSuperview());
}

// The close button hides the window only; a later request shows it again
// with every pending row, for each kind.
TEST_F(ReviewApprovalsTest, ARequestAfterTheCloseButtonShowsThePanelAgain) {
  struct Kind {
    const char* what;
    ApprovalPanelViewController* panel;
    int32_t kind;
    std::function<void(uint32_t)> ask;
  };
  const Kind kinds[] = {
      {"speak", orbui::ApproveSpeakerViewController::shareInstance(), 1, [this](uint32_t t) { ReviewAsk(false, t); }},
      {"chair", orbui::ApproveManagerViewController::shareInstance(), 0, [this](uint32_t t) { ReviewAsk(true, t); }},
      {"cooperation", orbui::ApproveOperaterViewController::shareInstance(), 3,
       [this](uint32_t t) { ReviewAskToCooperate("200" + std::to_string(t), t == 2 ? "Bob" : "Carol"); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    k.ask(2);
    ASSERT_NE(view->approvalPanelWindow(k.kind), nullptr);
    k.panel->closeButtonClicked();
    drain();
    ASSERT_EQ(view->approvalPanelWindow(k.kind), nullptr);
    k.ask(3);
    EXPECT_NE(view->approvalPanelWindow(k.kind), nullptr);
    EXPECT_TRUE(k.panel->isViewInSuperview());
    EXPECT_EQ(k.panel->rowNames(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
  }
  EXPECT_TRUE(PostedNames().empty());
}

}  // namespace review_approvals_local
}  // namespace orbuitest
