#pragma once
// The scheduling form's view tests: the form laid over the main window's
// page as the schedule button does it, on the real CreateAgendaModel (and,
// for an edit, the real AgendaDetailModel) over the fake adapters; the
// booking read as the bus message session 1 posts, answers fed by number;
// TZ=UTC with the platform's times at +08:00; "now" the platform time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "schedule_fixture.h"
#include "structrest.pb.h"

namespace magformtest {

using orbui::CreateAgendaViewController;
using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The deadline the platform gives for bookings.
inline constexpr const char* kMagFormDeadline = "2027-01-31";

// A local time ("yyyy-MM-dd HH:mm:ss", this process's zone: UTC) as seconds.
inline uint32_t MagFormStamp(const std::string& local) { return orb::TimeUtil::timeStampWithString(local, 4); }

class MagFormTest : public orbuitest::ScheduleGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ScheduleGuiTest::SetUp();
    if (HasFatalFailure()) return;
    auto self = std::make_shared<orb::ContactData>();
    self->jid = "alice@orb.test";
    self->e164 = "0512100";
    self->niid = "niid-alice";
    self->name = "Alice";
    self->sort = "Alice";
    orbagendatest::LoginUser("alice", self);
    SetBookingAllowed(true);
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    main = OrbMacWindowController::shareInstance<MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    form = OrbViewController::shareInstance<CreateAgendaViewController>();
    agendaList = OrbViewController::shareInstance<orbui::MeetingAgendaViewController>()->meetingAgendaModel();
    agendaList->setDeadLineTime(kMagFormDeadline);
    form->setCreateAgendaModel(nullptr);
    main->showCentredAndActivate();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    form->closeViewButtonClicked();
    master->showDisconnectServerView(false, false);
    main->hide();
    Toasts()->dismissNow();
    drain();
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orbuitest::ScheduleGuiTest::TearDown();
  }

  static void SetBookingAllowed(bool allowed) {
    auto previlege = std::make_unique<TMtUserPrevilege_Api>();
    std::memset(static_cast<void*>(previlege.get()), 0, sizeof(TMtUserPrevilege_Api));
    previlege->bEnableMeeting = allowed ? 1 : 0;
    orb::OrbModel::setLoginUserPrevilege(*previlege);
  }
  static orbui::NDShowMessageWindowController* Toasts() {
    return OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  }
  // The message shown last (then dismissed, so the next one shows anew).
  QString TakeToast() {
    drain();
    orbui::NDShowMessageWindowController* toast = Toasts();
    const QString text = toast->isVisible() ? toast->messageText() : QString();
    toast->dismissNow();
    drain();
    return text;
  }

  // The schedule button's road: the form over the page, then the opening.
  void OpenCreate(const std::string& localNow) {
    LoginPlatform(MagFormStamp(localNow));
    form->setParent(master);
    form->setGeometry(master->rect());
    form->show();
    form->raise();
    form->initWithType(1, agendaList);
    drain();
  }
  // The details page's road: the opening, then the form over the page.
  void OpenEdit(const std::shared_ptr<orb::AgendaDetailModel>& detail) {
    form->initWithType(2, detail);
    form->setParent(master);
    form->setGeometry(master->rect());
    form->show();
    form->raise();
    drain();
  }

  // A booked meeting's details as the platform answers them (4169).
  struct Booked {
    std::string subject = "周会";
    std::string start = "2027-01-06T10:00:00+08:00";
    std::string end = "2027-01-06T11:30:00+08:00";
    uint32_t duration = 90;
    std::string password;
    std::string brief;
    bool mute = false;
    std::vector<std::string> rooms;
  };
  std::shared_ptr<orb::AgendaDetailModel> LoadBooked(const Booked& b) {
    auto detail = orb::AgendaDetailModel::create();
    auto c = std::make_unique<TMTConferenceInfo_Api>();
    std::memset(static_cast<void*>(c.get()), 0, sizeof *c);
    orb::AgendaDetailModel::resetToDefaults(*c);
    orbagendatest::SetApiText(c->achName, b.subject);
    orbagendatest::SetApiText(c->achConfID, "0001234");
    orbagendatest::SetApiText(c->achMeetingID, "m-77");
    orbagendatest::SetApiText(c->achStartTime, b.start);
    orbagendatest::SetApiText(c->achEndTime, b.end);
    orbagendatest::SetApiText(c->achPassword, b.password);
    orbagendatest::SetApiText(c->achBrief, b.brief);
    orbagendatest::SetApiText(c->tConfInitiator.achName, "Alice");
    orbagendatest::SetApiText(c->tConfInitiator.achAccount, "niid-alice");
    c->dwDuration = b.duration;
    c->bInitmute = b.mute ? 1 : 0;
    c->emState = 1;
    c->dwMemberNum = 1;
    orbagendatest::SetApiText(c->atMembers[0].achAccount, "niid-bob");
    orbagendatest::SetApiText(c->atMembers[0].achName, "Bob");
    c->atMembers[0].emAccountType = 5;
    c->dwRoomNum = static_cast<uint32_t>(b.rooms.size());
    for (size_t i = 0; i < b.rooms.size(); ++i) {
      c->atRooms[i].dwId = static_cast<uint32_t>(i + 1);
      orbagendatest::SetApiText(c->atRooms[i].achName, b.rooms[i]);
    }
    Feed(4169, orbagendatest::RestError(), *c);
    drain();
    ClearPosted();
    return detail;
  }

  // The booking answer (4164): the error record and the meeting number.
  void AnswerBooking(uint32_t errorId) {
    char confId[65] = "0512777";
    Feed(4164, orbagendatest::RestError(errorId), confId);
    drain();
  }
  // The first booking posted and not taken yet.
  std::optional<mt::TMTBookConference> TakeBooking(const char* name = ev::Ev_MT_BLL_RestCreateBookConference_Req) {
    drain();
    mtbustest::Expectation got = access_.Prepone(name);
    if (!got.Found()) return std::nullopt;
    const auto* body = got.Msg().GetBody<mt::TMTBookConference>(0);
    if (body == nullptr) return std::nullopt;
    return *body;
  }
  // Typed as the user does: ASCII by keys, anything else committed by the
  // input method, one character at a time.
  bool Type(const char* name, const QString& text) {
    QWidget* widget = find<QWidget>(QString::fromLatin1(name));
    if (widget == nullptr || !widget->isEnabled()) {
      ADD_FAILURE() << "Type: no enabled widget " << name;
      return false;
    }
    widget->setFocus(Qt::OtherFocusReason);
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
        QTest::keyClicks(widget, QString(c));
      } else {
        const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, n));
        QApplication::sendEvent(widget, &commit);
        i += n - 1;
      }
      drain();
    }
    return true;
  }
  orb::CreateAgendaDataPtr Form() const { return form->ownCreateAgendaModel()->createAgendaData(); }
  bool FormUp() const { return form->parentWidget() != nullptr; }

  MasterWindowController* main = nullptr;
  MasterViewController* master = nullptr;
  CreateAgendaViewController* form = nullptr;
  std::shared_ptr<orb::MeetingAgendaModel> agendaList;
};

}  // namespace magformtest
