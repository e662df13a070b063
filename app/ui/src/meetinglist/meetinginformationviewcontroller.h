#pragma once
// MeetingInformationViewController: the meeting selected in the meetings
// tab in detail, in the main window's right column (the detail panel
// meetingInfoView, shown and hidden by the list and the main window): its
// picture, name and state, and three caption/value rows (time, number and
// initiator; for an idle meeting room its number, size and security), with
// join, back to the meeting, and an options panel whose camera and
// microphone choices are stored at once ("LocalCameraState",
// "MicrophoneState" of the system settings).
//
// Join runs the busy checks, hands over to the calling window through the
// meetings tab (showMeetingCallingViewWithMeetingName) and asks the list's
// model for the meeting (an idle room two seconds later). Back to the meeting
// brings the meeting window (or, while sharing, the sharing toolbar's title)
// back. Names and values are plain text.

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "base/orbviewcontroller.h"

class QEvent;
class QFont;
class QLabel;
class QPushButton;
class QResizeEvent;
class QWidget;

namespace orb {
class MeetingData;
}  // namespace orb

namespace orbui {

class MeetingPasswordViewController;

// The meeting information view beside the meetings tab.
class MeetingInformationViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The wait before an idle room is asked to open a meeting.
  static constexpr int kIdleRoomJoinDelayMs = 2000;
  // The options rows' colours.
  static inline const QColor kRowColor{255, 255, 255};
  static inline const QColor kRowHoverColor{239, 241, 242};

  explicit MeetingInformationViewController(QWidget* parent = nullptr);
  ~MeetingInformationViewController() override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // Shows the meeting selected in the list.
  void updateMeetingInformationViewWithMeetingData(const std::shared_ptr<orb::MeetingData>& meeting);
  // Back to the meeting while the user is in the meeting shown, else join
  // and options (never for a booked meeting).
  void updateBackToMeetingButton();
  // Closes the options panel (its rows back to white).
  void hideExtenView();
  // The caption's text spread over the label's width.
  void textAlignmentLeftAndRight(QLabel* label);
  // The three captions 60 wide.
  void updateLabelframe();

  // ---- actions
  void joinMeetingButtonClicked();
  void backToMeetingButtonClicked();
  // Opens or closes the options panel.
  void extendButtonClicked();
  void cameraButtonClicked();
  void microphoneButtonClicked();
  void cameraSwitchButtonClicked();
  void microphoneSwitchButtonClicked();
  // The pointer at `at`, in this view's coordinates.
  void mouseMoved(const QPoint& at);

  std::shared_ptr<orb::MeetingData> meetingData() const { return meetingData_; }
  // The name label's height (30 one line, 60 two).
  int meetingNameLabelHeightConstraint = 30;

  // The fonts the name and the captions are measured in.
  static QFont nameFont();
  static QFont captionFont();

  // ---- outlets (objectName = the outlet's name)
  QWidget* meetingInfoView = nullptr;
  QLabel* portraitImageView = nullptr;
  QLabel* meetingStateLabel = nullptr;
  QLabel* meetingNameLabel = nullptr;
  QLabel* meetingTimeLabel = nullptr;
  QLabel* meetingTimeDetailLabel = nullptr;
  QLabel* meetingNumberLabel = nullptr;
  QLabel* meetingNumberDetailLabel = nullptr;
  QLabel* meetingCreatorLabel = nullptr;
  QLabel* meetingCreatorNameLabel = nullptr;
  QPushButton* joinMeetingButton = nullptr;
  QPushButton* backToMeetingButton = nullptr;
  QPushButton* extendButton = nullptr;
  QWidget* extendView = nullptr;
  QWidget* cameraBackgroundView = nullptr;
  QWidget* microphoneBackgroundView = nullptr;
  QPushButton* cameraButton = nullptr;      // tick box, checked = on
  QPushButton* microphoneButton = nullptr;  // tick box, checked = on
  QLabel* cameraTitleLabel = nullptr;
  QLabel* microphoneTitleLabel = nullptr;
  QPushButton* cameraSwitchButton = nullptr;      // checked = on
  QPushButton* microphoneSwitchButton = nullptr;  // checked = on

 protected:
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutViews();
  void setRowColor(QWidget* row, const QColor& color);
  void setSwitchesFromSettings();
  void tickBoxClicked(QPushButton* box, const char* key);
  bool passwordPromptShowing() const;

  std::shared_ptr<orb::MeetingData> meetingData_;
  QPointer<MeetingPasswordViewController> meetingPasswordViewController_;
  // The joins started here; an idle room's delayed opening runs only for
  // the latest.
  uint64_t joinCount_ = 0;
};

}  // namespace orbui
