#pragma once
// The device menu (microphone, speaker, camera) that opens above a device
// button's arrow. One object, shared by the meeting view, its toolbar and
// the sharing toolbar: a host adds the view to its own, calls
// initMenuExtendViewWithMenuExtendType and places it; the menu fills and
// sizes itself. It lists the devices of one kind (the media bridge's,
// through orbui::rtcDevices()), marks the one in use, switches to the row
// clicked, carries the microphone and speaker volume sliders, and its foot
// button opens the audio and video settings through the meeting view.
// Every operation the hosts call is also written down as
// "MenuExtendViewController <method> <arguments>" in the application log.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "meetingpanels/meetingpanel.h"

class QLabel;
class QListWidget;
class QPushButton;
class QEvent;
class QMouseEvent;

namespace orbui {

class DeviceNameCell;
class MeetingViewController;
class MySliderCell;

class MenuExtendViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MenuExtendViewController)

 public:
  static constexpr int kRowHeight = 30;
  static constexpr int kMenuWidth = 200;
  static constexpr int kEmptyMenuHeight = 58;
  static constexpr int kAudioMenuExtraHeight = 200;
  static constexpr int kCameraMenuExtraHeight = 125;
  // mouseSelectRow when no row is under the pointer.
  static constexpr int64_t kNoRow = 999;

  MenuExtendViewController();
  ~MenuExtendViewController() override;
  void setDelegate(MeetingViewController* delegate);
  // 0 microphone, 1 speaker, 2 camera: fills the menu with that kind's
  // devices and sizes it (the final height is there on return).
  void initMenuExtendViewWithMenuExtendType(int32_t type);
  // Takes the view out of its superview and drops the lists (the type stays).
  void closeMenuExtendView();
  void clearViewController() override;
  int32_t menuType() const { return menuType_; }
  // The microphone slider to 0 (zero) or to the value, then the input
  // volume to the slider's value.
  void setMicrophoneSliderValueIsZero(bool zero, int64_t volume);
  int64_t sliderValue() const;
  int64_t speakerSliderValue() const;
  // The bridge's device calls run off the main thread (DeviceCalls): what
  // they answer comes to `done` on the main thread, never before the call
  // returns unless it was refused at once.
  //
  // The first device of the kind made current; done(true) when the switch
  // succeeded (nothing is switched when the bridge cannot count).
  void selectFirstInputDevice(std::function<void(bool)> done = {});
  void selectFirstOutputDevice(std::function<void(bool)> done = {});
  void selectFirstCameraDevice(std::function<void(bool)> done = {});
  // Shows an audio device (switching to it first with isChange): its volume
  // on the slider. done(false) when the switch (or, for the speaker, the
  // volume read) failed.
  void displayMicrophoneDevice(int64_t index, bool isChange, std::function<void(bool shown)> done = {});
  void displaySpeakerDevice(int64_t index, bool isChange, std::function<void(bool shown)> done = {});
  // Switches the capture to the camera of the row (matched by name in the
  // bridge's list). done(false) outside a meeting or when the bridge refuses.
  void showCameraPreview(int64_t row, bool isChange, std::function<void(bool)> done = {});

  // ---- the tables
  int64_t numberOfRowsInTableView(QListWidget* table) const;
  // A click on the row (always accepted: the mark is the only selection).
  bool tableViewShouldSelectRow(QListWidget* table, int64_t row);
  // The row's cell, filled (made once per row, then reused).
  DeviceNameCell* tableViewViewForRow(QListWidget* table, int64_t row);
  double tableViewHeightOfRow(QListWidget* table, int64_t row) const;
  // The pointer at that point of the menu's view.
  void mouseMoved(const QPoint& pointInMenu);
  int64_t mouseSelectRow() const { return mouseSelectRow_; }

  // ---- actions
  void microphoneSliderAction();
  void speakerSliderAction();
  void videoSettingButtonClicked();

  // ---- what the menu holds
  const std::vector<std::string>& audioInputDevicesArray() const { return audioInputDevicesArray_; }
  const std::vector<std::string>& audioOutputDevicesArray() const { return audioOutputDevicesArray_; }
  const std::vector<std::string>& cameraDevicesArray() const { return cameraDevicesArray_; }
  int64_t audioInputDeviceSelectedItemIndex() const { return audioInputDeviceSelectedItemIndex_; }
  int64_t audioOutputDeviceSelectedItemIndex() const { return audioOutputDeviceSelectedItemIndex_; }
  int64_t cameraDeviceSelectedItemIndex() const { return cameraDeviceSelectedItemIndex_; }
  bool isInitAudioSetting() const { return isInitAudioSetting_; }
  bool isInitVideoSetting() const { return isInitVideoSetting_; }

  // ---- outlets
  QWidget* microphoneExtendView = nullptr;
  QWidget* speakerExtendView = nullptr;
  QWidget* cameraExtendView = nullptr;
  QListWidget* microphoneDeviceTableView = nullptr;
  QListWidget* speakerDeviceTableView = nullptr;
  QListWidget* cameraDeviceTableView = nullptr;
  // The tables' heights and the camera section's top offset, as last set.
  int microphoneTableViewHeightConstraint = 0;
  int speakerTableViewHeightConstraint = 0;
  int cameraTableViewHeightConstraint = 0;
  int cameraExtendViewTopConstraint = 0;
  // The sliders draw themselves: each is its own cell.
  MySliderCell* microphoneSlider = nullptr;
  MySliderCell* speakerSlider = nullptr;
  MySliderCell* microphoneSliderCell = nullptr;
  MySliderCell* speakerSliderCell = nullptr;
  QLabel* selectMicrophoneTextField = nullptr;
  QLabel* selectSpeakerTextField = nullptr;
  QLabel* selectCameraTextField = nullptr;
  QLabel* microphoneVoiceTextField = nullptr;
  QLabel* speakerVoiceTextField = nullptr;
  QWidget* sepatateTextFieldView = nullptr;
  QPushButton* audioAndVideoSettingButton = nullptr;

 protected:
  void loadView() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void initAudioMenuExtendView();
  void initInputDevice();
  void initOutputDevice();
  void getCameraDevicesNameArray();
  int32_t getCameraIndexByCameraName(const std::string& name) const;
  // Sizes the menu and lays its parts out for the visible section.
  void layoutMenu(int64_t rows);
  void reloadTable(QListWidget* table);
  QListWidget* openTable() const;
  const std::vector<std::string>& namesOf(const QListWidget* table) const;
  int64_t markOf(const QListWidget* table) const;
  // The hover colours of a row of the open table.
  void revertTableViewCell(int64_t row);
  void setCellSetlected(int64_t row);
  // The keyboard's row of the list, coloured as the pointer's while the
  // list has the keyboard.
  void showKeyboardRow(QListWidget* table);
  // Switches an audio device and reads its volume; then(switched, shown):
  // whether the bridge took it, and whether it is shown (see
  // displayMicrophoneDevice).
  void displayAudioDevice(int64_t index, bool isChange, int32_t type,
                          std::function<void(bool switched, bool shown)> then);
  // The slider's volume to the bridge (the latest step wins); `what` names
  // the action in the log line of the answer (null: none).
  void sendVolume(int32_t type, int64_t value, const char* what);

  QPointer<MeetingViewController> delegate_;
  int32_t menuType_ = 0;
  std::vector<std::string> audioInputDevicesArray_;
  std::vector<std::string> audioOutputDevicesArray_;
  std::vector<std::string> cameraDevicesArray_;
  int64_t audioInputDeviceSelectedItemIndex_ = -1;
  int64_t audioOutputDeviceSelectedItemIndex_ = -1;
  int64_t cameraDeviceSelectedItemIndex_ = -1;
  bool isInitAudioSetting_ = false;
  bool isInitVideoSetting_ = false;
  int64_t mouseSelectRow_ = kNoRow;
  int64_t keyboardRow_ = kNoRow;
  // Counts the volumes sent per type: a volume read answered after a
  // slider step does not move the slider back.
  uint64_t volumeGeneration_[2] = {0, 0};
};

}  // namespace orbui
