#pragma once
// The incoming-call card's content: the invitation's name, the ring and the
// accept and reject buttons. One instance for the whole run (shareInstance);
// the meeting list side opens it when an invitation to a conference comes
// (initMeetingCalledViewWithName) and closes it when the meeting starts or
// the call ends (closeMeetingCalledView). Accepting starts the media from
// the saved camera and microphone settings, accepts the call and hands the
// join to the meeting view; the card stays up until the meeting list side
// closes it. Rejecting only refuses the call.
//
// States: hidden (no ring) → shown for one invitation (ringing when
// "VideoConferenceBell" is on; a second invitation replaces the model and
// the name and starts the ring again) → hidden by closeMeetingCalledView.
// While it shows, an open contact picker stops blocking the other windows
// and blocks them again when the card closes.
//
// The name is measured in the 16-point system font: up to 300 points wide
// it takes one line (top 32, height 30), wider two (top 20, height 43).
//
// Main thread only.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

#include "base/orbviewcontroller.h"

class QLabel;
class QPushButton;
class QKeyEvent;
class QResizeEvent;

namespace orb {
class MeetingCalledModel;
}

namespace orbui {

class MeetingCalledWindowController;

class MeetingCalledViewController : public OrbMacViewController {
  Q_OBJECT
 public:
  explicit MeetingCalledViewController(QWidget* parent = nullptr);
  ~MeetingCalledViewController() override;

  static constexpr int kWidth = 328;
  static constexpr int kHeight = 180;
  // From the right edge of the main screen to the card's left edge, and the
  // card's bottom above the available area's bottom.
  static constexpr int kRightOffset = 350;
  static constexpr int kBottomMargin = 25;
  // The widest name that keeps one line.
  static constexpr double kOneLineMaxWidth = 300.0;
  static constexpr int kNameFontPixels = 16;

  // The name label's place for a measured name width: {top, height}.
  struct NameLayout {
    int top = 32;
    int height = 30;
  };
  static NameLayout nameLayoutForWidth(double width);
  // The name's width in the 16-point system font, within 9999 x 21 (a null
  // or empty name: 0).
  static double measureNameWidth(const QString& name);
  // The card's frame (top-left origin) for a screen's frame and its
  // available area.
  static QRect cardFrameFor(const QRect& screenFrame, const QRect& availableFrame);

  // Shows the card for one invitation.
  void initMeetingCalledViewWithName(const QString& name);
  // Stops the ring and hides the card; harmless when the card is not shown.
  void closeMeetingCalledView();
  // ---- actions
  void acceptButtonClicked();
  void rejectButtonClicked();

  // ---- state
  // Made anew for every invitation.
  std::shared_ptr<orb::MeetingCalledModel> meetingCalledModel;
  QPointer<MeetingCalledWindowController> meetingCalledWindowController;
  // The name label's top and height (the two constraints).
  int meetingNameLabelTopConstraint = 32;
  int meetingNameLabelHeightConstraint = 30;

  // ---- outlets
  QLabel* meetingNameLabel = nullptr;
  QLabel* meetingTitleLabel = nullptr;
  QPushButton* acceptButton = nullptr;
  QPushButton* rejectButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}
  void clearViewController() override {}
  void resizeEvent(QResizeEvent* event) override;
  // Return presses the focused button, Escape refuses.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layoutViews();
  void log(const char* text);

  // Counts the invitations and closes: the posted label step of an older
  // one does nothing.
  uint64_t invitation_ = 0;
};

}  // namespace orbui
