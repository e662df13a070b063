#pragma once
// The participant panel's tests: the real meeting window and model (the
// requests read as the bus messages sent), the panel shown by the window's
// own participants button, the members put into the model's list as the
// conference's answers leave them. The local user is "1110001" (192,1).
// Each test gets a panel of its own (the one instance is released with the
// window).

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "meeting_window_fixture.h"
#include "meetingpanels/meetingmembercell.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "mtapi/apistruct_structcommon.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbuitest {

inline constexpr uint32_t kPanelMemberMcu = 192;
inline constexpr const char* kPanelMemberLocalE164 = "1110001";

// One member as the model keeps it.
struct PanelMemberSpec {
  uint32_t terminal = 0;
  std::string name;
  std::string pinyin;
  std::string initials;
  std::string e164;
  bool manager = false;
  bool speaker = false;
  bool sharing = false;
  bool mute = false;
  bool vmp = false;
};

class PanelMemberFixture : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
    std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
    std::strncpy(aps->achE164, kPanelMemberLocalE164, sizeof aps->achE164 - 1);
    orb::OrbModel::setLoginUserInfoFromAps(*aps);
    auto me = std::make_shared<orb::ContactData>();
    me->name = std::string("本人");
    me->e164 = std::string(kPanelMemberLocalE164);
    orb::OrbModel::setLoginUserContactData(me);
    OpenMeeting();
    model->setMyMeetingMemberId(TMtId_Api{kPanelMemberMcu, 1});
  }
  void TearDown() override { TearDownMeetingPage(); }
  void ReleaseWindow() override {
    if (auto* panel = orbui::OrbViewController::registeredInstance<orbui::MeetingMemberViewController>()) {
      panel->removeFromSuperview();
    }
    MeetingWindowFixture::ReleaseWindow();
    orbui::OrbViewController::releaseInstance<orbui::MeetingMemberViewController>();
    drain();
  }

  orb::MeetingDetailData& Detail() { return *model->meetingDetailData(); }
  orbui::MeetingMemberViewController* Panel() { return view->meetingMemberViewController; }

  // The members: the local user first when `withLocal`, then the specs.
  std::vector<orb::MeetingMemberDataPtr> PutMembers(const std::vector<PanelMemberSpec>& specs, bool withLocal = true) {
    std::vector<orb::MeetingMemberDataPtr> members;
    if (withLocal) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(kPanelMemberMcu);
      m->setTerminalId(1);
      m->setName(std::string("me"));
      m->setE164(std::string(kPanelMemberLocalE164));
      m->setIsManager(Detail().isManager());
      members.push_back(m);
    }
    for (const PanelMemberSpec& s : specs) {
      auto m = std::make_shared<orb::MeetingMemberData>();
      m->setMcuId(kPanelMemberMcu);
      m->setTerminalId(s.terminal);
      m->setName(s.name);
      m->setNamePinyin(s.pinyin);
      m->setNamePinyinHead(s.initials);
      m->setE164(s.e164.empty() ? "11100" + std::to_string(10 + s.terminal) : s.e164);
      m->setIsManager(s.manager);
      m->setIsSpeaker(s.speaker);
      m->setIsAssistantStreamSender(s.sharing);
      m->setIsMute(s.mute);
      m->setIsVmpMeetingMember(s.vmp);
      members.push_back(m);
    }
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = members;
    return members;
  }
  // Invitees not joined: (name, e164) of the contact.
  void PutInvitees(const std::vector<std::pair<std::string, std::string>>& invitees) {
    std::vector<orb::MemberDetailDataPtr> rows;
    for (const auto& [name, e164] : invitees) {
      auto row = std::make_shared<orb::MemberDetailData>();
      auto member = std::make_shared<orb::MeetingMemberData>();
      member->setName(name);
      member->setE164(e164);
      auto contact = std::make_shared<orb::ContactData>();
      if (!name.empty()) contact->name = name;
      contact->e164 = e164;
      row->setMeetingMemberData(member);
      row->setContactData(contact);
      row->setIsNotMeetingMember(true);
      rows.push_back(row);
    }
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->notMeetingMemberArray_ = rows;
  }
  std::vector<orb::MemberDetailDataPtr> Invitees() { return model->notMeetingMemberArray(); }

  // The panel as the window shows it: the participants button (a meeting
  // with an audience fills it half a second later).
  void ShowPanel() {
    view->meetingMemberButtonClicked();
    drain();
    if (Detail().isbEnableAudience()) {
      advance(500);
      drain();
    }
    ASSERT_TRUE(Panel() != nullptr && Panel()->isViewInSuperview());
  }
  // A member change as the window passes it.
  void Refresh() {
    const std::vector<orb::MeetingMemberDataPtr> members = model->meetingMemberArray();
    const int32_t count =
        Detail().isbEnableAudience() ? Detail().totalMemberNum() : static_cast<int32_t>(members.size());
    Panel()->refreshMeetingMemberListWithMemberArray(members, count);
    drain();
  }
  orbui::MeetingMemberCell* Cell(int row) { return Panel()->meetingMemberTableview->cellAtRow(row); }
  QString NameAt(int row) {
    orbui::MeetingMemberCell* cell = Cell(row);
    return cell != nullptr ? cell->meetingMemberNameLabel->text() : QStringLiteral("<none>");
  }
  int Rows() { return static_cast<int>(Panel()->numberOfRowsInTableView()); }
  // The centre of a row in the panel's coordinates.
  QPoint RowPoint(int row, int x = 60) {
    const QRect r = Panel()->meetingMemberTableview->rectOfRow(row);
    return Panel()->meetingMemberTableview->viewport()->mapTo(Panel(), QPoint(x, r.center().y()));
  }
  // Types the text into the search field as a user does (one edit).
  void Search(const QString& text) {
    Panel()->meetingMemberTextField->setText(text);
    Panel()->textFieldTextDidChange();
    drain();
  }
  static QString ImageOf(QWidget* w) { return w->property("imageName").toString(); }
};

}  // namespace orbuitest
