// The participant panel's list: the title and tab counts, the command
// buttons by role, the rows (members, invitees, the viewer's layout with its
// collapsed composed picture), the other-viewer line, the search and the
// close button; on the real meeting window and model.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "meetingpresenters/memberpresenter.h"
#include "orb/pinyin.h"
#include "panel_member_fixture.h"

namespace orbuitest {

class PanelMemberListTest : public PanelMemberFixture {};

const std::vector<PanelMemberSpec> kPanelMemberListThree = {
    {3, "张三", "zhangsan", "zs", "", true, true},
    {4, "李四", "lisi", "ls"},
    {5, "Zoe", "zoe", "z", "", false, false, true, true},
};

TEST_F(PanelMemberListTest, TitleCountZeroShowsOneAndRefreshesShowTheTotal) {
  Detail().setIsbEnableAudience(true);
  Detail().setTotalMemberNum(0);
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  EXPECT_EQ(Panel()->meetingMemberTitleLabel->text(), QStringLiteral("与会方(1)"));
  Refresh();
  EXPECT_EQ(Panel()->meetingMemberTitleLabel->text(), QStringLiteral("与会方(0)"));
  Detail().setTotalMemberNum(12);
  Refresh();
  EXPECT_EQ(Panel()->meetingMemberTitleLabel->text(), QStringLiteral("与会方(12)"));
}

TEST_F(PanelMemberListTest, ChairTitleAndTabCounts) {
  Detail().setIsManager(true);
  PutMembers(kPanelMemberListThree);
  PutInvitees({{"王五", "1110099"}});
  ShowPanel();
  EXPECT_EQ(Panel()->meetingMemberTitleLabel->text(), QStringLiteral("与会方管理(4)"));
  Detail().setTotalMemberNum(4);
  Refresh();
  EXPECT_EQ(Panel()->meetingMemberTitleLabel->text(), QStringLiteral("与会方管理(4)"));
  EXPECT_EQ(Panel()->meetingMemberButton->text(), QStringLiteral("已入会(4)"));
  EXPECT_EQ(Panel()->notMeetingMemberButton->text(), QStringLiteral("未入会(1)"));
  EXPECT_TRUE(Panel()->segmentBarView->isVisible());
  EXPECT_EQ(Panel()->segmentBarViewHeightConstraint, 22);
}

TEST_F(PanelMemberListTest, CommandButtonsByRole) {
  struct Case {
    bool viewer, chair;
    bool mute, mark, apply;
  };
  const Case cases[] = {
      {true, false, false, false, false},
      {false, true, true, true, false},
      {false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "viewer " << c.viewer << " chair " << c.chair);
    Detail().setIsAudience(c.viewer);
    Detail().setIsManager(c.chair);
    PutMembers(kPanelMemberListThree);
    Panel()->initMemberViewWithMemberArray(model->meetingMemberArray(), model->meetingDetailData());
    EXPECT_EQ(!Panel()->setAllMuteButton->isHidden(), c.mute);
    EXPECT_EQ(!Panel()->waterMarkButton->isHidden(), c.mark);
    EXPECT_EQ(!Panel()->applyManagerButton->isHidden(), c.apply);
    EXPECT_TRUE(Panel()->callAllMemberButton->isHidden());
    EXPECT_TRUE(Panel()->searchBottomView->isHidden());
  }
}

TEST_F(PanelMemberListTest, MemberRowsShowNameRolesAndMicrophone) {
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(NameAt(0), QStringLiteral("me"));
  EXPECT_EQ(NameAt(1), QStringLiteral("张三"));
  ASSERT_NE(Cell(1), nullptr);
  EXPECT_EQ(Cell(1)->meetingMemberStatusLabel->text(), QStringLiteral("管理方 | 发言方"));
  EXPECT_FALSE(Cell(1)->meetingMemberStatusLabel->isHidden());
  EXPECT_EQ(Cell(1)->nameLabelTopConstraint(), 5);
  EXPECT_TRUE(Cell(2)->meetingMemberStatusLabel->isHidden());
  EXPECT_EQ(Cell(2)->nameLabelTopConstraint(), 13);
  EXPECT_EQ(Cell(3)->meetingMemberStatusLabel->text(), QStringLiteral("共享方"));
  EXPECT_EQ(ImageOf(Cell(3)->microphoneImageView), QStringLiteral("深色-麦克风关闭-与会方列表"));
  EXPECT_EQ(ImageOf(Cell(2)->microphoneImageView), QStringLiteral("深色-麦克风开启-与会方列表"));
  EXPECT_EQ(Cell(2)->microphoneButton->property("tag").toInt(), 102);
  // Names are plain text.
  EXPECT_EQ(Cell(1)->meetingMemberNameLabel->textFormat(), Qt::PlainText);
}

TEST_F(PanelMemberListTest, WithoutMicrophoneTheLocalRowShowsMuted) {
  rtcDevices.inputs.clear();
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  ASSERT_NE(Cell(0), nullptr);
  EXPECT_EQ(ImageOf(Cell(0)->microphoneImageView), QStringLiteral("深色-麦克风关闭-与会方列表"));
  EXPECT_FALSE(Cell(0)->microphoneButton->isChecked());
}

TEST_F(PanelMemberListTest, ASearchKeepsItsResultsThroughMemberChanges) {
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  Refresh();
  ASSERT_EQ(Panel()->meetingMemberCount, 4);
  Search(QStringLiteral("zs"));
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(NameAt(0), QStringLiteral("张三"));
  // Two members leave: neither the list nor the count changes.
  PutMembers({kPanelMemberListThree[0]});
  Refresh();
  EXPECT_EQ(Panel()->meetingMemberArray.size(), 4u);
  EXPECT_EQ(Panel()->meetingMemberCount, 4);
  EXPECT_EQ(Rows(), 1);
  // Clearing the search applies the stored list and count again.
  Panel()->clearTextButtonClicked();
  drain();
  EXPECT_FALSE(Panel()->isSearch);
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(Panel()->meetingMemberCount, 4);
  EXPECT_TRUE(Panel()->meetingMemberTextField->text().isEmpty());
  // The next refresh takes the new list.
  Refresh();
  EXPECT_EQ(Rows(), 2);
}

TEST_F(PanelMemberListTest, SearchTexts) {
  Detail().setIsManager(true);
  PutMembers(kPanelMemberListThree);
  PutInvitees({{"张五", "1110090"}, {"Zed", "1110091"}, {"", "1110092"}});
  {
    // The invitees' pinyin as the model fills it.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->notMeetingMemberArray_[0]->meetingMemberData()->setNamePinyin(std::string("zhangwu"));
    model->notMeetingMemberArray_[1]->contactData()->sortNamePinyin = std::string("zed");
  }
  ShowPanel();
  struct Case {
    QString text;
    QStringList names;
  };
  const Case cases[] = {
      // Latin: members by pinyin or initials, invitees literally (case counts).
      {QStringLiteral("zs"), {QStringLiteral("张三")}},
      {QStringLiteral("ZS"), {QStringLiteral("张三")}},
      {QStringLiteral("zhang"), {QStringLiteral("张三"), QStringLiteral("张五")}},
      {QStringLiteral("Zed"), {QStringLiteral("Zed")}},
      {QStringLiteral("zed"), {QStringLiteral("Zed")}},
      {QStringLiteral("ZED"), {}},
      {QStringLiteral("Zoe"), {QStringLiteral("Zoe")}},
      // A Chinese character: containment in the name.
      {QStringLiteral("张"), {QStringLiteral("张三"), QStringLiteral("张五")}},
      {QStringLiteral("三"), {QStringLiteral("张三")}},
      // A number: the invitee's contact has no name, the number shows.
      {QStringLiteral("1110092"), {}},
      {QStringLiteral("nobody"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Search(c.text);
    QStringList got;
    for (int row = 0; row < Rows(); ++row) got << NameAt(row);
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(!Panel()->noResultLabel->isHidden(), c.names.isEmpty());
    EXPECT_TRUE(Panel()->segmentBarView->isHidden());
    EXPECT_FALSE(Panel()->searchBottomView->isHidden());
    EXPECT_FALSE(Panel()->clearTextButton->isHidden());
  }
  // Joined results first, invitee results after them; an invitee's row
  // has the call button.
  Search(QStringLiteral("zhang"));
  ASSERT_EQ(Rows(), 2);
  EXPECT_TRUE(Cell(0)->callMemberButton->isHidden());
  EXPECT_FALSE(Cell(1)->callMemberButton->isHidden());
  // An empty text ends the search.
  Search(QString());
  EXPECT_FALSE(Panel()->isSearch);
  EXPECT_TRUE(Panel()->clearTextButton->isHidden());
  EXPECT_FALSE(Panel()->segmentBarView->isHidden());
  EXPECT_EQ(Rows(), 4);
}

TEST_F(PanelMemberListTest, AnEmojiIsRemovedAndTheCaretStaysWithTheText) {
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  QLineEdit* field = Panel()->meetingMemberTextField;
  // "ab😀c", the caret after the emoji.
  field->setText(QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("c"));
  field->setCursorPosition(4);
  Panel()->textFieldTextDidChange();
  EXPECT_EQ(field->text(), QStringLiteral("abc"));
  EXPECT_EQ(field->cursorPosition(), 2);
  EXPECT_FALSE(field->hasSelectedText());
}

TEST_F(PanelMemberListTest, AViewerWithOnlyTheComposedPicture) {
  Detail().setIsbEnableAudience(true);
  Detail().setIsAudience(true);
  Detail().setTotalMemberNum(30);
  PutMembers({{9, "画面合成", "", "", "", false, false, false, false, true}}, false);
  ShowPanel();
  ASSERT_EQ(Rows(), 3);
  EXPECT_DOUBLE_EQ(Panel()->heightOfRow(0), 45);
  EXPECT_DOUBLE_EQ(Panel()->heightOfRow(1), 0.01);
  EXPECT_DOUBLE_EQ(Panel()->heightOfRow(2), 0.01);
  EXPECT_EQ(NameAt(0), QStringLiteral("本人"));
  EXPECT_EQ(Cell(0)->meetingMemberStatusLabel->text(), QStringLiteral("观看方"));
  EXPECT_EQ(ImageOf(Cell(0)->microphoneImageView), QStringLiteral("深色-麦克风关闭-与会方列表"));
  // The collapsed rows have no cell in sight; the header's text is that of
  // zero interactive participants.
  {
    orbui::MeetingMemberCell header;
    Panel()->viewForRow(&header, 1);
    EXPECT_FALSE(header.interactBackgroundView->isHidden());
    EXPECT_EQ(header.interactLabel->text(), QStringLiteral("互动方(0)"));
  }
  // The other viewers: 30 - (1 - 1) - 1.
  EXPECT_EQ(Panel()->otherAudienceLabel->text(), QStringLiteral("其他观看方29"));
}

TEST_F(PanelMemberListTest, AViewerSeesSelfHeaderAndMembersWithoutButtons) {
  Detail().setIsbEnableAudience(true);
  Detail().setIsAudience(true);
  Detail().setTotalMemberNum(5);
  PutMembers({{3, "张三", "zhangsan", "zs", "", false, false, false, true},
              {9, "画面合成", "", "", "", false, false, false, false, true},
              {4, "李四", "lisi", "ls"}},
             false);
  ShowPanel();
  Refresh();
  ASSERT_EQ(Rows(), 5);
  EXPECT_DOUBLE_EQ(Panel()->heightOfRow(3), 0.01);
  EXPECT_EQ(NameAt(2), QStringLiteral("张三"));
  EXPECT_EQ(ImageOf(Cell(2)->microphoneImageView), QStringLiteral("深色-麦克风关闭-与会方列表"));
  EXPECT_EQ(NameAt(4), QStringLiteral("李四"));
  EXPECT_TRUE(Cell(2)->microphoneButton->isHidden());
  EXPECT_TRUE(Cell(2)->moreButton->isHidden());
  ASSERT_NE(Cell(1), nullptr);
  EXPECT_EQ(Cell(1)->interactLabel->text(), QStringLiteral("互动方(2)"));
  // 5 - (3 - 1) - 1.
  EXPECT_EQ(Panel()->otherAudienceLabel->text(), QStringLiteral("其他观看方2"));
}

TEST_F(PanelMemberListTest, OtherViewersAreNeverNegative) {
  struct Case {
    bool viewer;
    int32_t total;
    QString want;
  };
  const Case cases[] = {
      {false, 1, QStringLiteral("其他观看方0")},
      {true, 1, QStringLiteral("其他观看方0")},
      {false, 10, QStringLiteral("其他观看方6")},
      {true, 10, QStringLiteral("其他观看方5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.toStdString());
    Detail().setIsbEnableAudience(true);
    Detail().setIsAudience(c.viewer);
    Detail().setTotalMemberNum(c.total);
    PutMembers(kPanelMemberListThree);
    Panel()->initMemberViewWithMemberArray(model->meetingMemberArray(), model->meetingDetailData());
    Refresh();
    EXPECT_EQ(Panel()->otherAudienceLabel->text(), c.want);
    // The list's bottom: H - 175 - 45 x 4, at least 90.
    EXPECT_EQ(Panel()->tableViewBottomConstraint, std::max(90, Panel()->height() - 175 - 180));
  }
}

TEST_F(PanelMemberListTest, TheEmptyNotJoinedTab) {
  Detail().setIsManager(true);
  PutMembers(kPanelMemberListThree);
  PutInvitees({});
  ShowPanel();
  EXPECT_TRUE(Panel()->noNotMeetingMemberView->isHidden());
  Panel()->notMeetingMemberButton->click();
  EXPECT_FALSE(Panel()->noNotMeetingMemberView->isHidden());
  EXPECT_FALSE(Panel()->callAllMemberButton->isHidden());
  EXPECT_TRUE(Panel()->setAllMuteButton->isHidden());
  EXPECT_EQ(Rows(), 0);
  Panel()->meetingMemberButton->click();
  EXPECT_TRUE(Panel()->noNotMeetingMemberView->isHidden());
  EXPECT_TRUE(Panel()->callAllMemberButton->isHidden());
  EXPECT_FALSE(Panel()->setAllMuteButton->isHidden());
  EXPECT_EQ(Rows(), 4);
}

TEST_F(PanelMemberListTest, InviteeRowsShowContactCallingAndDeclined) {
  Detail().setIsManager(true);
  PutMembers(kPanelMemberListThree);
  PutInvitees({{"王五", "1110090"}, {"", "1110091"}, {"赵六", "1110092"}});
  {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->notMeetingMemberArray_[1]->setIsCalling(true);
    model->notMeetingMemberArray_[2]->setIsRejectCall(true);
  }
  ShowPanel();
  Panel()->notMeetingMemberButton->click();
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(NameAt(0), QStringLiteral("王五"));
  EXPECT_FALSE(Cell(0)->callMemberButton->isHidden());
  EXPECT_TRUE(Cell(0)->callMemberStatusLabel->isHidden());
  EXPECT_TRUE(Cell(0)->microphoneImageView->isHidden());
  EXPECT_EQ(NameAt(1), QStringLiteral("1110091"));
  EXPECT_TRUE(Cell(1)->callMemberButton->isHidden());
  EXPECT_EQ(Cell(1)->callMemberStatusLabel->text(), QStringLiteral("呼叫中"));
  EXPECT_EQ(Cell(2)->callMemberStatusLabel->text(), QStringLiteral("已拒绝"));
  EXPECT_EQ(Cell(2)->callMemberButton->property("tag").toInt(), 2);
}

TEST_F(PanelMemberListTest, TheCloseButtonOfTheFloatingPanel) {
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  EXPECT_TRUE(Panel()->closeViewButton->isHidden());
  EXPECT_EQ(Panel()->meetingMemberUnderLineWidthConstraint, 126);
  Panel()->setIsShowCloseButton(true);
  EXPECT_FALSE(Panel()->closeViewButton->isHidden());
  EXPECT_EQ(Panel()->titleViewLeadingConstraint, 48);
  EXPECT_EQ(Panel()->meetingMemberUnderLineWidthConstraint, 184);
  EXPECT_EQ(Panel()->notMeetingMemberUnderLineWidthConstraint, 184);
  EXPECT_EQ(ImageOf(Panel()->closeViewButton), QStringLiteral("弹框面板-关闭"));
  EXPECT_EQ(Panel()->closeViewButton->accessibleName(), QStringLiteral("关闭"));
  Search(QStringLiteral("zs"));
  Panel()->closeViewButton->click();
  drain();
  EXPECT_FALSE(view->isMeetingMemberViewShow);
  EXPECT_FALSE(Panel()->isSearch);
  EXPECT_EQ(Panel()->selectRow, 999);
}

TEST_F(PanelMemberListTest, ComposedPictureIndexes) {
  PutMembers(kPanelMemberListThree);
  ShowPanel();
  EXPECT_EQ(Panel()->getVmpMeetingMemberIndex(), -1);
  PutMembers({{3, "张三", "zhangsan", "zs"}, {9, "画面合成", "hmhc", "hmhc", "", false, false, false, false, true}});
  Refresh();
  EXPECT_EQ(Panel()->getVmpMeetingMemberIndex(), 2);
  Search(QStringLiteral("hm"));
  EXPECT_EQ(Panel()->getVmpMemberInSearchMemberArrayIndex(), 0);
}

}  // namespace orbuitest

namespace orbuitest {

// The search's plain path (containment for keys without groups) answers
// what the pinyin expression answers, with the real pinyin search.
TEST(PanelMemberSearchKeys, PlainContainmentAgreesWithTheExpression) {
  namespace mp = meetingpresenters;
  mp::SearchMatchers real;
  real.lowerCase = [](std::string_view t) { return orb::PinyinMatchUtil::lowerCaseAscii(t); };
  real.keyWordToRegExp = [](std::string_view t) { return orb::PinyinMatchUtil::keyWordToRegExp(t); };
  real.isMatchKeyStrReg = [](std::string_view k, const std::string& e) {
    return orb::PinyinMatchUtil::isMatchKeyStrReg(k, e);
  };
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"zhangsan", "zs"}, {"lixiaoming", "lxm"}, {"wang.li", "w.l"}, {"zoe", "z"}, {"a+b(c)", "ab"}, {"", ""}};
  std::vector<mp::SearchMember> prepared;
  std::vector<mp::SearchMember> unprepared;
  for (const auto& [pinyin, head] : keys) {
    prepared.push_back(mp::prepareSearchMember("", pinyin, head));
    unprepared.push_back({"", pinyin, head});
  }
  const char* const texts[] = {"z",  "zs", "ZS",  "san", "xiaom",  "x",         "lxm",      "w.l", ".", "+b", "(c",
                               "c)", "oe", "zoe", "q",   "a+b(c)", "zhangsanx", "\xC3\xA9", "1",   "-", "[",  "\\"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const mp::SearchResult fast = mp::searchMembers(text, prepared, {}, false, real);
    const mp::SearchResult slow = mp::searchMembers(text, unprepared, {}, false, real);
    EXPECT_EQ(fast.members, slow.members);
  }
  // A text past 50 characters counts whole, on either path.
  const std::string fifty(50, 'a');
  const mp::SearchMember longKey = mp::prepareSearchMember("", fifty + "zzz", "");
  const mp::SearchMember longUnprepared{"", fifty + "zzz", ""};
  for (const mp::SearchMember& key : {longKey, longUnprepared}) {
    EXPECT_TRUE(mp::searchMembers(fifty + "bbbbbbbbbb", {key}, {}, false, real).members.empty());
    EXPECT_EQ(mp::searchMembers(fifty + "zz", {key}, {}, false, real).members, (std::vector<size_t>{0}));
    EXPECT_TRUE(mp::searchMembers(fifty.substr(1) + "bb", {key}, {}, false, real).members.empty());
  }
  // Keys with a group of a many-reading character go through the expression.
  const std::string group = std::string("\x07") + "c\x08z\x07" + "s";
  const mp::SearchMember withGroup = mp::prepareSearchMember("", group, group);
  EXPECT_TRUE(withGroup.pinyinHasGroup);
  const mp::SearchResult r = mp::searchMembers("zs", {withGroup}, {}, false, real);
  EXPECT_EQ(r.members, (std::vector<size_t>{0}));
}

}  // namespace orbuitest
