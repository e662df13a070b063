#pragma once
// AgendaDetailViewController: one scheduled meeting in detail, in the home
// page's detail pane: the header (subject, badge, date and time), the join
// or start button (the organizer's start and cancel buttons), edit, copy and
// close, and the table of its information rows (AgendaDetailTableCellView).
// It owns the details model; the list starts and cancels through it, the
// scheduling form edits through it.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "meetingpresenters/agendadetailpresenter.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace orb {
class AgendaDetailModel;
class MeetingAgendaData;
}  // namespace orb

namespace orbui {

class AgendaDetailTableCellView;
class CustomTableScrollView;
class UiTimer;

class AgendaDetailViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit AgendaDetailViewController(QWidget* parent = nullptr);
  ~AgendaDetailViewController() override;

  // The details model holds participants (the home page clears the page
  // then).
  bool hasParticipants() const;
  // The page's model (made with the page; never null): the list starts a
  // booked meeting early and cancels one through it.
  std::shared_ptr<orb::AgendaDetailModel> agendaDetailModel() const { return agendaDetailModel_; }
  // Loads the booked meeting's details and shows them when they arrive.
  void initWithAgendaMeetingIdByNewInterface(const orb::MeetingAgendaData& agenda);

  void setModelCallback() override;
  void freshUIByLanguage() override {}
  void clearViewController() override;

  // ---- properties
  bool isMeetingAgendaEditButton() const { return isMeetingAgendaEditButton_; }
  void setIsMeetingAgendaEditButton(bool v) { isMeetingAgendaEditButton_ = v; }
  const meetingpresenters::AgendaDetailRowState& rowState() const { return rows_; }
  QString allMeetingMemberName() const;
  QString allMeetingMemberCountName() const;
  bool isDisplayCheckButton() const { return rows_.isDisplayCheckButton; }
  bool isDisplayMeetingMemberName() const { return rows_.isDisplayMeetingMemberName; }
  bool isDisplayBriefButton() const { return rows_.isDisplayBriefButton; }
  bool isDisplayBrief() const { return rows_.isDisplayBrief; }
  double allMeetingMemberNameHeight() const { return rows_.allMeetingMemberNameHeight; }
  double meetingBriefHeight() const { return rows_.meetingBriefHeight; }

  // ---- actions
  void closeViewButtonClicked();
  void agendaMeetingButtonClicked();
  void shareMeetingButtonClicked();
  void cancelMeetingButtonClicked();
  void editMeetingButtonClicked();

  // ---- display steps
  void updateAgendaMeetingButtonTitle();
  void displayAgendaButtonTitleString();
  void displayMeetingAgendaTime();
  static std::optional<QString> getWeekdayWtihStartTime(const QString& startTime);
  QString getShareMeetingAgendaTime() const;
  void displayMeetingCallingViewWithIsJoinMeeing(bool isJoin);
  void showMessageWithString(const QString& text);
  void queryMeetingAgendaList();

  // ---- the rows
  int numberOfRowsInTableView() const;
  double heightOfRow(int row) const;
  // The cell of a row as last built (null outside the rows).
  AgendaDetailTableCellView* cellAtRow(int row) const;
  void reloadData();
  QString getAllMeetingMemberName() const;
  QString getAgendaDetailMeetingRoomNameWithmeetingRoomNameArray() const;
  void updateAgendaMeetingName();
  void updateAgendaMeetingBrief();
  // The join link's lines measured into the rows' state.
  void updateAgendaMeetingLink();
  void displayStringButtonClicked(int tag);
  void numberCopyButtonClicked(int tag);
  void passwordSecureButtonClicked(int tag);
  void copyShareConfLinkString();

  // ---- outlets
  QPushButton* closeViewButton = nullptr;
  QLabel* agendaNameLabel = nullptr;
  QWidget* meetingAgendaStatusBackgroundView = nullptr;
  QLabel* meetingAgendaStatusLabel = nullptr;
  QLabel* meetingAgendaDateLabel = nullptr;
  QLabel* meetingAgendaTimeLabel = nullptr;
  QLabel* meetingAgendaDateAndTimeLabel = nullptr;
  CustomTableScrollView* agendaDetailTableView = nullptr;
  QPushButton* editMeetingButton = nullptr;
  QPushButton* agendaMeetingButton = nullptr;
  QPushButton* shareMeetingButton = nullptr;
  QWidget* organizerButtonView = nullptr;
  QPushButton* organizerMeetingButton = nullptr;
  QPushButton* organizerCancelButton = nullptr;
  QWidget* conferenceRoomView = nullptr;
  QWidget* organizerConferenceRoomView = nullptr;

  // Whether the recheck of the start buttons is waiting (the early start
  // opens later).
  bool isStartRecheckPending() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Return on a focused button of the page presses it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void agendaDetailUpdate(bool ok);
  void agendaDetailDeleteMeeting(bool ok, uint32_t code);
  void modifyMeetingAgenda(bool ok);
  void layoutHeader();
  void resetRowState();
  bool userIsOrganizer() const;
  // "Now" for the start buttons; never before `floor` (the moment a recheck
  // was due).
  int64_t agendaNowSeconds() const;
  void displayAgendaButtonTitleString(std::optional<int64_t> floor);
  void setCloseHover(bool hover);
  // What the rows read of the details (the password's text in passwordText).
  meetingpresenters::AgendaDetailCellInput cellInput(QString& passwordText) const;
  void buildCell(AgendaDetailTableCellView* cell, int row, const meetingpresenters::AgendaDetailCellInput& in,
                 const QString& passwordText);

  std::shared_ptr<orb::AgendaDetailModel> agendaDetailModel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool isMeetingAgendaEditButton_ = false;
  meetingpresenters::AgendaDetailRowState rows_;
  std::unique_ptr<UiTimer> startRecheckTimer_;
  QWidget* tableContent_ = nullptr;
  QVBoxLayout* tableLayout_ = nullptr;
  std::vector<QPointer<AgendaDetailTableCellView>> cells_;
};

}  // namespace orbui
