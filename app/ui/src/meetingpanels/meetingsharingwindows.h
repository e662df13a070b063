#pragma once
// The windows of a running screen share, apart from the toolbar itself:
//   - MeetingSharingWindowController: the green border around the main
//     screen. A full-screen window masked to its 4-point frame (an X server
//     without a compositor has no transparent windows), never focused,
//     transparent for the pointer, at the maximum level. Its exposure stands
//     for its visibility: while a share runs and the border cannot be seen,
//     focus mode is on.
//   - MeetingSharingNSPanel: the full-screen panel that carries the sharing
//     toolbar, masked to what the toolbar shows, above the border; its X
//     window is the one the desktop capture leaves out (a new one at every
//     share).
//   - MeetingSharingExtendNsPanel: the small titled panel of the settings
//     page while focus mode is on; closing it clears the settings page.
//
// Levels follow the desktop's names: normal windows at 0, the modal-panel
// level 8, the screen-saver level 1000, the maximum level above them all.
// On X11 stacking is the order of raising: a window ordered front goes above
// the others and the visible windows of a higher level are raised again over
// it.

#include <QPointer>
#include <QRegion>

#include "meetingpanels/meetingpanel.h"

class QEvent;
class QResizeEvent;

namespace orbui {

class MeetingSharingViewController;
class WindowVisibilityWatcher;

namespace windowlevels {
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kModalPanelWindowLevel = 8;
inline constexpr int kScreenSaverWindowLevel = 1000;
inline constexpr int kMaximumWindowLevel = 2147483631;
// The toolbar's panel over the border (the toolbar takes the pointer there).
inline constexpr int kSharingPanelWindowLevel = kMaximumWindowLevel + 1;
// Gives a top-level window its level (a dynamic property).
void setWindowLevel(QWidget* window, int level);
int windowLevel(const QWidget* window);
// Raises the window, then every visible top-level window of a higher level,
// in the order of their levels.
void raiseAtLevel(QWidget* window);
}  // namespace windowlevels

// The full-screen, clear panel that carries the sharing toolbar: on top of
// everything, never focused.
class MeetingSharingNSPanel : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSharingNSPanel)

 public:
  // The desktop's style bits: a non-activating panel, nothing else.
  static constexpr int kStyleMask = 128;
  // Joins all spaces, auxiliary to full-screen windows.
  static constexpr int kCollectionBehavior = 257;

  MeetingSharingNSPanel();
  int styleMask() const { return kStyleMask; }
  int collectionBehavior() const { return kCollectionBehavior; }
  int windowLevel() const;
  bool hasShadow() const { return true; }

  void orderFront();
  // The panel takes the pointer only where its content shows something
  // (the visible children of the content view); elsewhere the pointer
  // reaches the shared screen under it. The toolbar calls it after every
  // show, hide and move of its parts.
  void takePointerOnlyOverContent(QWidget* content);

 protected:
  // A child leaving the content (the recording badge at the end of a
  // recording) gives its place back to the screen under the panel.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> pointerContent_;
};

// The border window: the screen's size, masked to its frame, on top of
// everything, and transparent for the pointer (the shared screen stays
// usable under it).
class MeetingSharingWindowController : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSharingWindowController)

 public:
  // The width of the green frame (RGB 27,131,3).
  static constexpr int kBorderWidth = 4;

  MeetingSharingWindowController();
  ~MeetingSharingWindowController() override;
  int windowLevel() const;

  // Ordered in above the other windows (the toolbar's panel stays above).
  void orderFront();
  void orderOut();
  void closeWindow();

  // The window's visibility changed (its exposure and, on X11, the
  // server's visibility notices): the toolbar's setSharingViewIsVisible
  // turns focus mode off when seen, on while the meeting shares when not.
  void windowDidChangeOcclusionState(bool visible);
  // What the border is masked to for its size: the frame alone.
  static QRegion borderRegion(const QSize& size);
  // The window can be seen now (its last exposure).
  bool isOccludedVisible() const;

  // The toolbar's controller (taken when the window loads).
  QPointer<MeetingSharingViewController> meetingSharingViewController;

 protected:
  void windowDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyBorderMask();

  // Qt's exposure and the X server's visibility together: the border can
  // be seen while it is exposed and not fully obscured.
  QPointer<WindowVisibilityWatcher> visibility_;
};

// The settings page's panel during a share in focus mode: titled and
// closable, moved by its background, at the modal-panel level.
class MeetingSharingExtendNsPanel : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(MeetingSharingExtendNsPanel)

 public:
  // Titled, closable, non-activating panel, full-size content view.
  static constexpr int kStyleMask = 32899;
  static constexpr int kCollectionBehavior = 257;
  static constexpr int kPanelWidth = 664;
  static constexpr int kPanelHeight = 430;

  MeetingSharingExtendNsPanel();
  ~MeetingSharingExtendNsPanel() override;
  int styleMask() const { return kStyleMask; }
  int collectionBehavior() const { return kCollectionBehavior; }
  int windowLevel() const;
  bool hasShadow() const { return true; }

  void orderFront();
  // Hides the panel as its close button does (the settings page cleared).
  void closeWindow();
  // Some window of the application closes: only a closing settings panel
  // clears the settings page (LoginSettingViewController clearViewController;
  // logged as "MeetingSharingExtendNsPanel windowWillClose").
  void windowWillClose(QWidget* closing);

 protected:
  // Every window's close passes here (the application's filter).
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orbui
