/*
 * Fills one of three sections (microphone, speaker or camera) with device names read from the
 * bridge, and turns clicks, the Return key and slider steps into device switches and volume calls.
 * An opening starts in initMenuExtendViewWithMenuExtendType, which reads the lists, lays the menu
 * out and fills the table; the table, colour and pointer helpers then pick their widget by
 * menuType_. Switches and volume calls are queued on DeviceCalls, and their completions move the
 * marks, inform the toolbar and repaint. The two audio lists are kept between openings until
 * clearViewController empties them, while the camera names are read again for each camera opening.
 */
#include "meetingpanels/menuextendviewcontroller.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "base/textlabel.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/devicecalls.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/devicenamecell.h"
#include "meetingpresenters/menupresenter.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "settings/audiosettingviewcontroller.h"

namespace orbui {

namespace menuextend_local {

// The console log and, as the same text, the application log.
void menuLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

std::string str(int64_t value) { return std::to_string(value); }

// The sliders' range.
constexpr int kSliderMax = 255;

// Clamped while still 64 bits wide, so a large unsigned volume cannot turn negative in the cast:
// 300 gives 255, -5 gives 0.
int toSlider(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, kSliderMax)); }

// Looked up again at each use and null when no toolbar is registered, so the result is tested
// before it is used.
MeetingTabbarViewController* toolbar() { return OrbViewController::registeredInstance<MeetingTabbarViewController>(); }

// The key of a volume call of the type: a later slider step replaces the
// one the bridge has not taken yet.
std::string volumeKey(int32_t type) { return type == 0 ? "volume 0" : "volume 1"; }

// What the bridge answered to a switch of an audio device and the volume
// read after it.
struct AudioAnswer {
  // Stays false when no switch was asked for, so it tells something only together with isChange.
  bool changed = false;
  // False as well after a refused switch, because the volume is then not asked for.
  bool read = false;
  // Counts only when `read` is true.
  uint32_t volume = 0;
};

const QColor kMenuGrey(46, 46, 46);
const QColor kSeparatorGrey(61, 61, 61);
const QColor kNameWhite(255, 255, 255);
// Colours the name under the pointer and the name of the keyboard's row; the device in use is
// shown by the cell's own mark instead.
const QColor kNameHover(28, 128, 209);

QRect rectOf(const meetingpresenters::MenuRect& r) { return QRect(r.x, r.y, r.width, r.height); }

QLabel* whiteLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = OrbViewController::named(makeTextLabel(text, parent), name);
  label->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
  return label;
}

QListWidget* deviceTable(QWidget* parent, const char* name) {
  auto* table = OrbViewController::named(new QListWidget(parent), name);
  table->setFrameShape(QFrame::NoFrame);
  // The list still has a current row in this mode, which serves as the keyboard's row; only the
  // selection is gone.
  table->setSelectionMode(QAbstractItemView::NoSelection);
  // Tab reaches the list (a click does not take the focus); the arrow keys
  // move its keyboard row, Return takes that device.
  table->setFocusPolicy(Qt::TabFocus);
  // With both bars off, a row out of sight comes into view by the wheel or by the scrollToItem in
  // showKeyboardRow.
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setUniformItemSizes(true);
  // Without tracking, Qt sends move events only while a button is held, and the hover colour would
  // not follow the pointer.
  table->setMouseTracking(true);
  table->viewport()->setMouseTracking(true);
  table->setStyleSheet(QStringLiteral("QListWidget { background-color: rgb(46,46,46); border: none; }"));
  return table;
}

MySliderCell* volumeSlider(QWidget* parent, const char* name) {
  auto* slider = OrbViewController::named(new MySliderCell(parent), name);
  slider->setOrientation(Qt::Horizontal);
  slider->setRange(0, kSliderMax);
  slider->setFocusPolicy(Qt::TabFocus);
  return slider;
}

}  // namespace menuextend_local

// ---- set-up

MenuExtendViewController::MenuExtendViewController() : MeetingPanel() {
  // The style sheet in loadView selects the menu by this name, so the two have to change together.
  setObjectName(QStringLiteral("MenuExtendViewController"));
  // layoutMenu reads this width back and keeps it; only the height changes from one opening to the
  // next.
  resize(kMenuWidth, kEmptyMenuHeight);
}

MenuExtendViewController::~MenuExtendViewController() = default;

void MenuExtendViewController::loadView() {
  using namespace menuextend_local;
  // A QWidget subclass paints a style sheet background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground, true);
  // Selected by object name, so that the background and the rounded corners do not pass on to the
  // child widgets.
  setStyleSheet(QStringLiteral("#MenuExtendViewController { background-color: rgb(46,46,46); border-radius: 5px; }"));
  setMouseTracking(true);

  microphoneExtendView = named(new QWidget(this), "microphoneExtendView");
  selectMicrophoneTextField =
      whiteLabel(microphoneExtendView, "selectMicrophoneTextField", QStringLiteral("选择麦克风"));
  microphoneDeviceTableView = deviceTable(microphoneExtendView, "microphoneDeviceTableView");
  microphoneVoiceTextField = whiteLabel(microphoneExtendView, "microphoneVoiceTextField", QStringLiteral("麦克风音量"));
  microphoneSlider = volumeSlider(microphoneExtendView, "microphoneSlider");
  // A second name for the same widget, not another control.
  microphoneSliderCell = microphoneSlider;

  speakerExtendView = named(new QWidget(this), "speakerExtendView");
  selectSpeakerTextField = whiteLabel(speakerExtendView, "selectSpeakerTextField", QStringLiteral("选择扬声器"));
  speakerDeviceTableView = deviceTable(speakerExtendView, "speakerDeviceTableView");
  speakerVoiceTextField = whiteLabel(speakerExtendView, "speakerVoiceTextField", QStringLiteral("扬声器音量"));
  speakerSlider = volumeSlider(speakerExtendView, "speakerSlider");
  speakerSliderCell = speakerSlider;

  cameraExtendView = named(new QWidget(this), "cameraExtendView");
  selectCameraTextField = whiteLabel(cameraExtendView, "selectCameraTextField", QStringLiteral("选择摄像头"));
  cameraDeviceTableView = deviceTable(cameraExtendView, "cameraDeviceTableView");

  sepatateTextFieldView = named(new QWidget(this), "sepatateTextFieldView");
  sepatateTextFieldView->setAttribute(Qt::WA_StyledBackground, true);
  sepatateTextFieldView->setStyleSheet(QStringLiteral("background-color: rgb(61,61,61);"));

  audioAndVideoSettingButton = named(new QPushButton(QStringLiteral("音视频设置"), this), "audioAndVideoSettingButton");
  audioAndVideoSettingButton->setFlat(true);
  audioAndVideoSettingButton->setCursor(Qt::PointingHandCursor);
  audioAndVideoSettingButton->setStyleSheet(
      QStringLiteral("QPushButton { color: white; font-size: 13px; border: none; background: transparent; }"));

  for (QListWidget* table : {microphoneDeviceTableView, speakerDeviceTableView, cameraDeviceTableView}) {
    // The viewport receives the pointer's events, the table itself the keys and the focus changes,
    // so the filter is put on both; eventFilter tells them apart by the cast to QListWidget.
    table->viewport()->installEventFilter(this);
    table->installEventFilter(this);
    connect(table, &QListWidget::clicked, this,
            [this, table](const QModelIndex& index) { tableViewShouldSelectRow(table, index.row()); });
    // Also emitted by the setCurrentRow of an opening; showKeyboardRow then colours the row only
    // if the list has the focus and the keyboard is in use.
    connect(table, &QListWidget::currentRowChanged, this, [this, table] { showKeyboardRow(table); });
  }
  // Opened, the menu has the keyboard on its list (on the settings entry
  // when the kind has no device); closed, the keyboard goes back to its arrow.
  setFocusProxy(audioAndVideoSettingButton);
  keyboardaccess::focusWhileShown(this, this);
  // Tied to valueChanged, so a volume goes out at each step of a drag. Code that sets the value
  // itself has to block the slider's signals, or it would send that value as if the user had moved
  // the slider.
  connect(microphoneSlider, &QSlider::valueChanged, this, [this] { microphoneSliderAction(); });
  connect(speakerSlider, &QSlider::valueChanged, this, [this] { speakerSliderAction(); });
  connect(audioAndVideoSettingButton, &QPushButton::clicked, this, [this] { videoSettingButtonClicked(); });

  // For the accessibility tree: the controls by their captions.
  microphoneDeviceTableView->setAccessibleName(selectMicrophoneTextField->text());
  speakerDeviceTableView->setAccessibleName(selectSpeakerTextField->text());
  cameraDeviceTableView->setAccessibleName(selectCameraTextField->text());
  microphoneSlider->setAccessibleName(microphoneVoiceTextField->text());
  speakerSlider->setAccessibleName(speakerVoiceTextField->text());

  microphoneSlider->sliderCellIsInMeeting(true);
  speakerSlider->sliderCellIsInMeeting(true);
  microphoneExtendView->hide();
  speakerExtendView->hide();
  cameraExtendView->hide();
  // Gives the settings entry its place before a type has been opened.
  layoutMenu(0);
}

// Null is accepted: the slider and settings actions test the delegate before they call it.
void MenuExtendViewController::setDelegate(MeetingViewController* delegate) {
  logCall("setDelegate");
  delegate_ = delegate;
}

// ---- opening

void MenuExtendViewController::initMenuExtendViewWithMenuExtendType(int32_t type) {
  // Type 0 opens the microphones, 1 the speakers and 2 the cameras.
  logCall("initMenuExtendViewWithMenuExtendType", QString::number(type));
  loadViewIfNeeded();
  // A row number belongs to the list it was taken from, so the hovered row is not carried over
  // into the one about to open.
  mouseSelectRow_ = kNoRow;
  // Set before the lists are read and laid out, because layoutMenu, openTable and the colouring of
  // rows choose their widgets by it.
  menuType_ = type;
  int64_t rows = 0;
  if (type == 2) {
    // Read at each opening, unlike the audio lists, so a camera plugged in or removed meanwhile is
    // taken into account.
    getCameraDevicesNameArray();
    // -1 equals no row, so without a toolbar no camera is marked.
    cameraDeviceSelectedItemIndex_ = -1;
    if (MeetingTabbarViewController* bar = menuextend_local::toolbar()) {
      // The toolbar remembers the camera by name; its row is looked up again because it can differ
      // between two openings.
      cameraDeviceSelectedItemIndex_ = getCameraIndexByCameraName(bar->getCurrentSelectedCameraName());
    }
    microphoneExtendView->hide();
    speakerExtendView->hide();
    rows = static_cast<int64_t>(cameraDevicesArray_.size());
    // With no camera the section stays hidden and the settings entry takes the focus further down.
    cameraExtendView->setVisible(rows > 0);
    if (rows > 0) cameraExtendViewTopConstraint = 0;
  } else if (type == 0 || type == 1) {
    // Fills both audio lists, whichever of the two types is opened, so going from one to the other
    // needs no second reading.
    initAudioMenuExtendView();
    const std::vector<std::string>& list = type == 0 ? audioInputDevicesArray_ : audioOutputDevicesArray_;
    rows = static_cast<int64_t>(list.size());
    QWidget* shown = type == 0 ? microphoneExtendView : speakerExtendView;
    QWidget* other = type == 0 ? speakerExtendView : microphoneExtendView;
    other->hide();
    cameraExtendView->hide();
    shown->setVisible(rows > 0);
  } else {
    // Another type ends here, before the layout and the tables are touched.
    return;
  }
  // The height is final at once: a host places the menu right after this
  // call (or in a block it queues later).
  layoutMenu(rows);
  QListWidget* table = openTable();
  // Follows layoutMenu, since the rows take their size hint from the table's width.
  reloadTable(table);
  // The keyboard's row starts on the device in use.
  keyboardRow_ = kNoRow;
  if (rows > 0) {
    // With three rows and mark 2 the keyboard starts on row 2; with mark -1, or a mark of 5 beyond
    // the end, it starts on row 0.
    const int64_t mark = markOf(table);
    table->setCurrentRow(static_cast<int>(mark >= 0 && mark < rows ? mark : 0));
  }
  // Focus given to the menu goes on to this widget. The table of an empty list is hidden and could
  // not take it.
  setFocusProxy(rows > 0 ? static_cast<QWidget*>(table) : audioAndVideoSettingButton);
}

void MenuExtendViewController::layoutMenu(int64_t rows) {
  // The measures come from menuLayout and are only applied here, so a change of sizes or spacing
  // belongs there.
  const meetingpresenters::MenuLayout layout = meetingpresenters::menuLayout(menuType_, rows, width());
  resize(width(), layout.height);
  using menuextend_local::rectOf;
  // Types other than 0 and 1 fall through to the camera section.
  QWidget* section = menuType_ == 0 ? microphoneExtendView : menuType_ == 1 ? speakerExtendView : cameraExtendView;
  if (layout.sectionShown) {
    section->setGeometry(rectOf(layout.section));
    QLabel* title = menuType_ == 0   ? selectMicrophoneTextField
                    : menuType_ == 1 ? selectSpeakerTextField
                                     : selectCameraTextField;
    QListWidget* table = openTable();
    title->setGeometry(rectOf(layout.title));
    table->setGeometry(rectOf(layout.table));
    if (menuType_ == 0) microphoneTableViewHeightConstraint = layout.table.height;
    if (menuType_ == 1) speakerTableViewHeightConstraint = layout.table.height;
    if (menuType_ == 2) cameraTableViewHeightConstraint = layout.table.height;
    // The camera section has neither a volume caption nor a slider.
    if (menuType_ != 2) {
      (menuType_ == 0 ? microphoneVoiceTextField : speakerVoiceTextField)->setGeometry(rectOf(layout.caption));
      (menuType_ == 0 ? microphoneSlider : speakerSlider)->setGeometry(rectOf(layout.slider));
    }
  }
  // The line divides the list from the settings entry, so it goes away together with the section.
  sepatateTextFieldView->setVisible(layout.sectionShown);
  sepatateTextFieldView->setGeometry(rectOf(layout.separator));
  audioAndVideoSettingButton->setGeometry(rectOf(layout.settingsButton));
}

// ---- the audio lists

void MenuExtendViewController::initAudioMenuExtendView() {
  microphoneSliderCell->sliderCellIsInMeeting(true);
  speakerSliderCell->sliderCellIsInMeeting(true);
  // Lists and marks last over several openings. clearViewController takes the flag back, and the
  // next audio opening reads the devices again.
  if (isInitAudioSetting_) return;
  initInputDevice();
  initOutputDevice();
  isInitAudioSetting_ = true;
}

void MenuExtendViewController::initInputDevice() {
  using menuextend_local::menuLog;
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  const int n = devices.audioDevicesNumber(0);
  // A negative count is a failure and leaves the list and the mark as they were; a count of 0 goes
  // on and empties the list.
  if (n < 0) return;
  audioInputDevicesArray_.clear();
  for (int i = 0; i < n; ++i) {
    std::string name = devices.audioDeviceName(static_cast<int16_t>(i), 0);
    if (!name.empty()) audioInputDevicesArray_.push_back(std::move(name));
  }
  const int k = devices.audioDeviceIndexWithType(0);
  // With n = 2, an index of -1 or 2 names no device of the list, so the first device is switched
  // to and marked once the bridge has taken it; an index of 1 goes on below.
  if (k < 0 || k >= n) {
    displayAudioDevice(0, true, 0, [this](bool, bool shown) {
      if (shown) {
        audioInputDeviceSelectedItemIndex_ = 0;
        // The menu may be open by the time the answer arrives, so the table is painted again to
        // show the new mark.
        reloadTable(microphoneDeviceTableView);
      } else {
        menuextend_local::menuLog("initAudioSettingViewController displayMicrophoneDevice 0 failed");
      }
    });
    return;
  }
  // Showing the device in use only reads its volume: the mark is there at once.
  audioInputDeviceSelectedItemIndex_ = k;
  displayAudioDevice(k, false, 0, {});
}

void MenuExtendViewController::initOutputDevice() {
  using menuextend_local::menuLog;
  using menuextend_local::str;
  mtrtcmphost::RtcDeviceApi& devices = rtcDevices();
  const int n = devices.audioDevicesNumber(1);
  // As for the microphones, a negative count leaves the list and the mark untouched.
  if (n < 0) return;
  audioOutputDevicesArray_.clear();
  for (int i = 0; i < n; ++i) {
    std::string name = devices.audioDeviceName(static_cast<int16_t>(i), 1);
    menuLog("MenuExtendView OutputDevice  i = " + str(i) + "  name = " + name);
    if (!name.empty()) audioOutputDevicesArray_.push_back(std::move(name));
  }
  int64_t k = devices.audioDeviceIndexWithType(1);
  menuLog("MenuExtendView index= " + str(k));
  if (k < 0 || k >= n) {
    displayAudioDevice(0, true, 1, [](bool, bool shown) {
      if (!shown) menuextend_local::menuLog("initAudioSettingViewController displaySpeakerDevice 0 failed");
    });
    audioOutputDeviceSelectedItemIndex_ = 0;
    return;
  }
  // The toolbar's remembered speaker goes before the bridge's index.
  if (MeetingTabbarViewController* bar = menuextend_local::toolbar()) {
    const std::string kept = bar->getCurrentSelectedSpeakerName();
    // Decides only which row is shown: the call below passes isChange false, so the bridge keeps
    // its device.
    k = meetingpresenters::speakerRowToShow(audioOutputDevicesArray_, k, kept);
    // The row shows the remembered name exactly when the name decided it.
    if (k < static_cast<int64_t>(audioOutputDevicesArray_.size()) &&
        audioOutputDevicesArray_[static_cast<size_t>(k)] == kept) {
      menuLog("MenuExtendView index = " + str(k) + " speakerName = " + kept);
    }
  }
  // Without a change the index serves the log alone; the volume read is that of the device the
  // bridge has in use, as the read takes a type and no index.
  displayAudioDevice(k, false, 1, [k](bool, bool shown) {
    if (!shown) menuextend_local::menuLog("initAudioSettingViewController displaySpeakerDevice index:" + str(k) + " failed");
  });
  audioOutputDeviceSelectedItemIndex_ = k;
}

// ---- showing a device

void MenuExtendViewController::displayAudioDevice(int64_t index, bool isChange, int32_t type,
                                                  std::function<void(bool switched, bool shown)> then) {
  using menuextend_local::AudioAnswer;
  using menuextend_local::menuLog;
  using menuextend_local::str;
  // Both kinds of audio device share this path: an optional switch and the volume read in one
  // queued call, then the slider, then `then`. It returns before the answer is in, so a caller
  // that depends on the result has to continue in `then`.
  const bool input = type == 0;
  menuLog(std::string(input ? "MenuExtendView displayMicrophoneDevice" : "MenuExtendView displaySpeakerDevice") +
          " index = " + str(index) + " isChange = " + str(isChange ? 1 : 0));
  if (isChange) {
    // A device test of the settings page ends before the device changes.
    if (auto* audio = OrbViewController::registeredInstance<AudioSettingViewController>()) {
      audio->stopAudioInputDeviceTest();
      audio->stopAudioOutputDeviceTest();
    }
  }
  // The bridge addresses a device by a 16-bit index: anything else is no
  // device of its list.
  const bool inRange = index >= INT16_MIN && index <= INT16_MAX;
  // A slider moved while the volume is read keeps the user's value.
  const uint64_t generation = volumeGeneration_[input ? 0 : 1];
  // The first function captures plain values and no `this`, so the bridge work does not read the
  // view's state; widgets and marks are touched in the second one.
  DeviceCalls::shared().run<AudioAnswer>(
      this, std::string(),
      [index, isChange, type, inRange](mtrtcmphost::RtcDeviceApi& devices) {
        AudioAnswer answer;
        if (isChange) {
          // The range is tested before the cast. An index of 65536 would otherwise narrow to 0 and
          // switch to the first device.
          answer.changed = inRange && devices.changeAudioDevice(static_cast<int16_t>(index), type);
          // After a refusal the volume is not read, and the slider keeps the value it had for the
          // device still in use.
          if (!answer.changed) return answer;
        }
        answer.read = devices.audioDeviceVolume(&answer.volume, type);
        return answer;
      },
      [this, isChange, input, generation, then = std::move(then)](AudioAnswer answer) {
        if (isChange) {
          menuLog(std::string(input ? "MenuExtendView displayMicrophoneDevice result = "
                                    : "MenuExtendView displaySpeakerDevice  result = ") +
                  str(answer.changed ? 1 : 0));
          if (!answer.changed) {
            if (then) then(false, false);
            return;
          }
        }
        if (input) {
          menuLog("MenuExtendView audioInputDeviceVolume result = " + str(answer.read ? 1 : 0) +
                  "  audioInputDeviceVolume = " + str(answer.volume));
        } else {
          menuLog("MenuExtendView audioOutputDeviceVolume result = " + str(answer.read ? 1 : 0) +
                  " audioOutputDeviceVolume = " + str(answer.volume));
        }
        // selectFirstInputDevice and selectFirstOutputDevice come here without loading the view,
        // and the slider has to exist before it is set.
        loadViewIfNeeded();
        MySliderCell* slider = input ? microphoneSlider : speakerSlider;
        // Suppose the read starts at generation 4 and the user then moves the slider to 200, which
        // makes it 5: an answer of 120 no longer matches and the slider stays at 200.
        if (answer.read && generation == volumeGeneration_[input ? 0 : 1]) {
          // Unblocked, the new value would run the slider's action, which sends the volume just
          // read back to the bridge and raises the generation.
          const QSignalBlocker quiet(slider);
          slider->setValue(menuextend_local::toSlider(answer.volume));
        }
        // The first value is true here even when no switch was asked for: nothing was refused. The
        // second depends on the volume read for a speaker only; a microphone counts as shown
        // without it.
        if (then) then(true, input || answer.read);
      });
}

// Passes on `shown` alone, which for a microphone is false only after a refused switch.
void MenuExtendViewController::displayMicrophoneDevice(int64_t index, bool isChange,
                                                       std::function<void(bool shown)> done) {
  displayAudioDevice(index, isChange, 0, [done = std::move(done)](bool, bool shown) {
    if (done) done(shown);
  });
}

// Here `shown` is false also when the switch worked and only the volume read failed. Callers that
// must tell the two apart use displayAudioDevice directly, as the speaker table does.
void MenuExtendViewController::displaySpeakerDevice(int64_t index, bool isChange,
                                                    std::function<void(bool shown)> done) {
  displayAudioDevice(index, isChange, 1, [done = std::move(done)](bool, bool shown) {
    if (done) done(shown);
  });
}

void MenuExtendViewController::showCameraPreview(int64_t row, bool /*isChange*/, std::function<void(bool)> done) {
  using menuextend_local::menuLog;
  // Outside a meeting no camera is switched. This refusal and the two range checks below call
  // `done` before the method returns; otherwise it runs with the bridge's answer.
  if (!orb::OrbModel::getIsInMeeting()) {
    menuLog("MenuExtendView showCameraPreview");
    if (done) done(false);
    return;
  }
  if (row < 0 || row >= static_cast<int64_t>(cameraDevicesArray_.size())) {
    if (done) done(false);
    return;
  }
  const std::string& name = cameraDevicesArray_[static_cast<size_t>(row)];
  const std::vector<mtrtcmphost::RtcCameraDevice> cameras = rtcDevices().cameraCapturerDevices();
  // Cameras without a name are left out of the list, so a row can differ from the bridge's index:
  // with an unnamed camera, A and B on the bridge, row 0 is A and the target becomes 1.
  int64_t target = row;
  for (size_t i = 0; i < cameras.size(); ++i) {
    if (cameras[i].localizedName == name) {
      target = static_cast<int64_t>(i);
      break;
    }
  }
  // The bridge takes a 16-bit index, and a larger one would change its value in the cast.
  if (target > INT16_MAX) {
    if (done) done(false);
    return;
  }
  DeviceCalls::shared().run<bool>(
      this, std::string(),
      [target](mtrtcmphost::RtcDeviceApi& devices) {
        if (!devices.setCameraCapturerDevice(static_cast<int16_t>(target))) return false;
        // Comes only after the bridge has accepted the camera, so a refusal restarts nothing.
        devices.restartCameraCapturerDevice();
        return true;
      },
      [done = std::move(done)](bool ok) {
        if (ok) menuextend_local::menuLog("MenuExtendView restartCameraCapturerDevice isChange = yes");
        if (done) done(ok);
      });
}

// ---- the camera list

void MenuExtendViewController::getCameraDevicesNameArray() {
  cameraDevicesArray_.clear();
  for (const mtrtcmphost::RtcCameraDevice& camera : rtcDevices().cameraCapturerDevices()) {
    // showCameraPreview relies on the names to find the way back from a row to the bridge's index.
    if (!camera.localizedName.empty()) cameraDevicesArray_.push_back(camera.localizedName);
  }
}

int32_t MenuExtendViewController::getCameraIndexByCameraName(const std::string& name) const {
  return static_cast<int32_t>(meetingpresenters::rowOfName(cameraDevicesArray_, name));
}

// ---- the tables

QListWidget* MenuExtendViewController::openTable() const {
  if (menuType_ == 0) return microphoneDeviceTableView;
  if (menuType_ == 1) return speakerDeviceTableView;
  if (menuType_ == 2) return cameraDeviceTableView;
  // Reached with a menu type other than 0, 1 or 2; the colouring and pointer methods test for it.
  return nullptr;
}

// Returns the live list, not a copy, so a reference held across a refill or a close sees the
// changed contents. A table that is neither audio table gets the camera names.
const std::vector<std::string>& MenuExtendViewController::namesOf(const QListWidget* table) const {
  if (table == microphoneDeviceTableView) return audioInputDevicesArray_;
  if (table == speakerDeviceTableView) return audioOutputDevicesArray_;
  return cameraDevicesArray_;
}

// The mark is a row number compared with each row; a value such as -1 matches none and leaves the
// table unmarked.
int64_t MenuExtendViewController::markOf(const QListWidget* table) const {
  if (table == microphoneDeviceTableView) return audioInputDeviceSelectedItemIndex_;
  if (table == speakerDeviceTableView) return audioOutputDeviceSelectedItemIndex_;
  return cameraDeviceSelectedItemIndex_;
}

int64_t MenuExtendViewController::numberOfRowsInTableView(QListWidget* table) const {
  return static_cast<int64_t>(namesOf(table).size());
}

// Has to stay the same for all rows, because deviceTable switches on uniform item sizes.
double MenuExtendViewController::tableViewHeightOfRow(QListWidget* /*table*/, int64_t /*row*/) const {
  return kRowHeight;
}

// Finds the row's cell or makes it, then sets name, mark and the white colour afresh. A caller
// that wants the hover colour therefore sets it after this call.
DeviceNameCell* MenuExtendViewController::tableViewViewForRow(QListWidget* table, int64_t row) {
  if (table == nullptr || row < 0 || row >= table->count()) return nullptr;
  QListWidgetItem* item = table->item(static_cast<int>(row));
  auto* cell = qobject_cast<DeviceNameCell*>(table->itemWidget(item));
  if (cell == nullptr) {
    cell = new DeviceNameCell();
    // The table owns the cell from here on and deletes it with its item.
    table->setItemWidget(item, cell);
  }
  const std::vector<std::string>& names = namesOf(table);
  // After clearViewController the table still has its old rows while the list is empty; such a row
  // gets an empty name instead of a read past the end.
  const QString name =
      static_cast<size_t>(row) < names.size() ? QString::fromStdString(names[static_cast<size_t>(row)]) : QString();
  cell->setDevice(name, row == markOf(table));
  cell->setNameColor(menuextend_local::kNameWhite);
  return cell;
}

void MenuExtendViewController::reloadTable(QListWidget* table) {
  if (table == nullptr) return;
  // The table is trimmed or extended at its end to this count, and the cells already there are
  // reused. takeItem gives the item up to the caller, hence the delete.
  const int rows = static_cast<int>(numberOfRowsInTableView(table));
  while (table->count() > rows) delete table->takeItem(table->count() - 1);
  while (table->count() < rows) {
    // An item built with the table as its parent appends itself, so no separate insertion is
    // needed.
    auto* item = new QListWidgetItem(table);
    item->setSizeHint(QSize(table->width(), kRowHeight));
  }
  for (int row = 0; row < rows; ++row) {
    // Set again for the rows that were kept, since the table's width may have changed since they
    // were made.
    table->item(row)->setSizeHint(QSize(table->width(), static_cast<int>(tableViewHeightOfRow(table, row))));
    // Paints the name white, which is why the hovered and the keyboard's row are coloured again
    // after the loop.
    tableViewViewForRow(table, row);
  }
  // A row under the pointer keeps its colour.
  if (table == openTable() && mouseSelectRow_ != kNoRow && mouseSelectRow_ < rows) setCellSetlected(mouseSelectRow_);
  if (table == openTable() && keyboardRow_ != kNoRow && keyboardRow_ < rows) setCellSetlected(keyboardRow_);
}

void MenuExtendViewController::showKeyboardRow(QListWidget* table) {
  // Colouring works on the open table, so a signal from one of the other two would colour a row of
  // the wrong list.
  if (table != openTable()) return;
  // The row loses its colour when the list loses the focus or the keyboard is no longer in use,
  // even though the list keeps its current row.
  const bool marked = table->hasFocus() && keyboardaccess::keyboardInUse() && table->currentRow() >= 0;
  const int64_t row = marked ? table->currentRow() : kNoRow;
  if (row == keyboardRow_) return;
  // The old row turns white unless the pointer is on it: the two highlights share one colour, and
  // the pointer's has to remain.
  if (keyboardRow_ != kNoRow && keyboardRow_ != mouseSelectRow_) revertTableViewCell(keyboardRow_);
  keyboardRow_ = row;
  if (row != kNoRow) {
    setCellSetlected(row);
    table->scrollToItem(table->item(static_cast<int>(row)));
  }
}

bool MenuExtendViewController::tableViewShouldSelectRow(QListWidget* table, int64_t row) {
  using menuextend_local::menuLog;
  using menuextend_local::str;
  // The result is true on every path, so it does not tell whether a device was switched; the
  // completions below do that.
  if (table == nullptr || row < 0 || row >= numberOfRowsInTableView(table)) return true;
  // The bridge answers off the main thread: the mark moves with its answer.
  if (table == microphoneDeviceTableView) {
    displayMicrophoneDevice(row, true, [this, table, row](bool shown) {
      if (shown) {
        // Marks the row before the toolbar is told and the table is painted again, since the cells
        // read the mark while they are painted.
        audioInputDeviceSelectedItemIndex_ = row;
        if (MeetingTabbarViewController* bar = menuextend_local::toolbar())
          bar->getCurrentMicrophoneNameWithIndex(static_cast<int>(row));
      } else {
        menuLog("microphoneDevicePopUpButtonClicked displayMicrophoneDevice index:" + str(row) + " failed");
      }
      reloadTable(table);
    });
  } else if (table == speakerDeviceTableView) {
    displayAudioDevice(row, true, 1, [this, table, row](bool switched, bool shown) {
      // Only a device the bridge took becomes the one in use: a refused
      // switch leaves the mark and the remembered name where they were.
      if (switched) {
        audioOutputDeviceSelectedItemIndex_ = row;
        if (MeetingTabbarViewController* bar = menuextend_local::toolbar())
          bar->getCurrentSpeakerNameWithIndex(static_cast<int>(row));
      }
      // Also logged when the switch worked and only the volume read failed; the mark has moved in
      // that case.
      if (!shown) menuLog("speakerDevicePopUpButtonClicked displaySpeakerDevice index:" + str(row) + " failed");
      reloadTable(table);
    });
  } else if (table == cameraDeviceTableView) {
    // Choosing the camera already in use does not restart it. The two audio tables have no such
    // check and repeat the switch.
    if (row == cameraDeviceSelectedItemIndex_) return true;
    showCameraPreview(row, true, [this, table, row](bool ok) {
      // Checked again because the list can be emptied or refilled while the call is under way, for
      // example by closing the menu.
      if (ok && row < static_cast<int64_t>(cameraDevicesArray_.size())) {
        cameraDeviceSelectedItemIndex_ = row;
        if (MeetingTabbarViewController* bar = menuextend_local::toolbar())
          bar->setCurrentSelectedCameraName(cameraDevicesArray_[static_cast<size_t>(row)]);
      } else {
        menuLog("cameraPopUpButtonClicked showCameraPreview index:" + str(row) + " failed");
      }
      reloadTable(table);
    });
  }
  // While a call is still under way this paints the old mark; its completion loads the table once
  // more.
  reloadTable(table);
  return true;
}

// ---- the pointer

void MenuExtendViewController::setCellSetlected(int64_t row) {
  // The row counts in the table that is open now, so a row number kept from an earlier opening
  // must not be passed in.
  QListWidget* table = openTable();
  if (table == nullptr || row < 0 || row >= table->count()) return;
  // Fetching the cell also resets its colour to white, so the hover colour has to be set
  // afterwards.
  if (DeviceNameCell* cell = tableViewViewForRow(table, row)) cell->setNameColor(menuextend_local::kNameHover);
}

void MenuExtendViewController::revertTableViewCell(int64_t row) {
  QListWidget* table = openTable();
  if (table == nullptr || row < 0 || row >= table->count()) return;
  if (DeviceNameCell* cell = tableViewViewForRow(table, row)) cell->setNameColor(menuextend_local::kNameWhite);
}

void MenuExtendViewController::mouseMoved(const QPoint& pointInMenu) {
  // Stays -1 when the pointer is over no row: beside the table, below its last row, or gone from
  // the menu, which is reported as the point (-1, -1).
  int64_t row = -1;
  QListWidget* table = openTable();
  // Asks whether the table is shown within the menu, which does not depend on the menu itself
  // being on screen.
  if (table != nullptr && table->isVisibleTo(this)) {
    const QPoint inViewport = table->viewport()->mapFrom(this, pointInMenu);
    if (table->viewport()->rect().contains(inViewport)) {
      const QModelIndex index = table->indexAt(inViewport);
      if (index.isValid()) row = index.row();
    }
  }
  const meetingpresenters::MenuHoverStep step = meetingpresenters::menuHoverStep(mouseSelectRow_, row);
  // Most moves stay within one row and need no repainting.
  if (!step.changed) return;
  if (step.revertRow >= 0) revertTableViewCell(step.revertRow);
  mouseSelectRow_ = step.mouseSelectRow;
  if (step.highlightRow >= 0) setCellSetlected(step.highlightRow);
  // The keyboard's row keeps its colour.
  if (keyboardRow_ != kNoRow && keyboardRow_ != mouseSelectRow_) setCellSetlected(keyboardRow_);
}

bool MenuExtendViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* table = qobject_cast<QListWidget*>(watched);
  if (table != nullptr) {
    if (event->type() == QEvent::KeyPress && keyboardaccess::isReturnKey(static_cast<QKeyEvent*>(event))) {
      // Return works on the list's current row, whether or not it is coloured at the moment.
      if (table->currentRow() >= 0) tableViewShouldSelectRow(table, table->currentRow());
      // Taken even when there is no current row, so the list does not handle Return as well.
      return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::KeyPress) {
      // After the list has taken the key or the focus change.
      QTimer::singleShot(0, this, [this, table = QPointer<QListWidget>(table)] {
        // The table may be gone by the time this runs, one turn of the event loop later.
        if (table != nullptr) showKeyboardRow(table);
      });
    }
    return MeetingPanel::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseMove) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* move = static_cast<QMouseEvent*>(event);
    // The event's position counts from the viewport's corner, while mouseMoved expects the menu's
    // coordinates.
    if (widget != nullptr) mouseMoved(widget->mapTo(this, move->position().toPoint()));
  } else if (event->type() == QEvent::Leave) {
    // The pointer can leave the list and still be inside the menu, so the hover is cleared here
    // and not in leaveEvent alone.
    mouseMoved(QPoint(-1, -1));
  }
  return MeetingPanel::eventFilter(watched, event);
}

void MenuExtendViewController::mouseMoveEvent(QMouseEvent* event) {
  // Covers moves over the menu's own surface, which do not pass through the event filter.
  mouseMoved(event->position().toPoint());
  MeetingPanel::mouseMoveEvent(event);
}

void MenuExtendViewController::leaveEvent(QEvent* event) {
  mouseMoved(QPoint(-1, -1));
  MeetingPanel::leaveEvent(event);
}

// ---- the sliders and the settings button

int64_t MenuExtendViewController::sliderValue() const {
  // 0 also stands for a view not loaded yet, not just for a slider at its lowest.
  return microphoneSlider != nullptr ? microphoneSlider->value() : 0;
}

int64_t MenuExtendViewController::speakerSliderValue() const {
  return speakerSlider != nullptr ? speakerSlider->value() : 0;
}

void MenuExtendViewController::microphoneSliderAction() {
  using menuextend_local::menuLog;
  const int64_t value = microphoneSlider->value();
  menuLog("microphoneSliderAction = " + menuextend_local::str(value));
  // The volume goes out whatever the report below says about muting.
  sendVolume(0, value, "microphoneSliderAction");
  // Which values count as muted is decided in microphoneSliderReport; the delegate gets that state
  // together with the volume.
  const meetingpresenters::SliderReport report = meetingpresenters::microphoneSliderReport(value);
  if (delegate_ != nullptr) delegate_->setMicrophoneStateIsMute(report.mute, report.value);
}

void MenuExtendViewController::sendVolume(int32_t type, int64_t value, const char* what) {
  // Raised before the call is queued: a volume read already under way then finds a different
  // number and leaves the slider alone.
  ++volumeGeneration_[type == 0 ? 0 : 1];
  // Copied, since the completion runs after this method has returned. A null `what` gives an empty
  // text, and the result is then not logged.
  const std::string action = what != nullptr ? what : "";
  // Clamped before it becomes unsigned, where -1 would turn into 4294967295.
  const auto volume = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, menuextend_local::kSliderMax));
  DeviceCalls::shared().run<bool>(
      this, menuextend_local::volumeKey(type),
      [volume, type](mtrtcmphost::RtcDeviceApi& devices) { return devices.setAudioDeviceVolume(volume, type); },
      [action](bool ok) {
        if (!action.empty()) menuextend_local::menuLog(action + (ok ? " success" : " fail"));
      });
}

void MenuExtendViewController::speakerSliderAction() {
  using menuextend_local::menuLog;
  const int64_t value = speakerSlider->value();
  menuLog("speakerSliderAction = " + menuextend_local::str(value));
  // Only the volume is sent; unlike the microphone's slider, this one has nothing to report to the
  // delegate.
  sendVolume(1, value, "speakerSliderAction");
}

void MenuExtendViewController::videoSettingButtonClicked() {
  menuextend_local::menuLog("videoSettingButtonClicked");
  closeMenuExtendView();
  // isHidden tells each section's own flag, not whether it is on screen, so it still says which
  // section was open although the menu has just been closed.
  const bool showAudio =
      meetingpresenters::settingsShowsAudio(microphoneExtendView->isHidden(), speakerExtendView->isHidden());
  // The delegate receives the menu already detached and with its lists emptied.
  if (delegate_ != nullptr) delegate_->videoSetingMethodWithMenuExtendViewController(this, showAudio);
}

void MenuExtendViewController::setMicrophoneSliderValueIsZero(bool zero, int64_t volume) {
  logCall("setMicrophoneSliderValueIsZero",
          QStringLiteral("%1 %2").arg(QString::number(zero ? 1 : 0), QString::number(volume)));
  loadViewIfNeeded();
  {
    // Unblocked, microphoneSliderAction would run and report a mute state to the delegate, as if
    // the user had moved the slider.
    const QSignalBlocker quiet(microphoneSlider);
    // With `zero` the volume is ignored: (true, 180) gives 0, (false, 180) gives 180 and (false,
    // 300) gives 255.
    microphoneSlider->setValue(zero ? 0 : menuextend_local::toSlider(volume));
  }
  // The result is not used: the slider keeps its value.
  sendVolume(0, microphoneSlider->value(), nullptr);
}

// ---- first devices

void MenuExtendViewController::selectFirstInputDevice(std::function<void(bool)> done) {
  using menuextend_local::menuLog;
  logCall("selectFirstInputDevice");
  menuLog("MenuExtendView selectFirstInputDevice");
  // Only a failed count is refused here; with a count of 0 the switch is still tried and the
  // bridge's answer decides.
  if (rtcDevices().audioDevicesNumber(0) < 0) {
    if (done) done(false);
    return;
  }
  displayMicrophoneDevice(0, true, [this, done = std::move(done)](bool shown) {
    menuextend_local::menuLog("MenuExtendView selectFirstInputDevice result = " + menuextend_local::str(shown ? 1 : 0));
    if (shown) {
      audioInputDeviceSelectedItemIndex_ = 0;
    } else {
      menuextend_local::menuLog("initAudioSettingViewController displayMicrophoneDevice 0 failed");
    }
    // Runs after the mark has moved, so a callback that reads the mark finds the first device
    // there.
    if (done) done(shown);
  });
}

void MenuExtendViewController::selectFirstOutputDevice(std::function<void(bool)> done) {
  using menuextend_local::menuLog;
  logCall("selectFirstOutputDevice");
  menuLog("MenuExtendView selectFirstOutputDevice");
  if (rtcDevices().audioDevicesNumber(1) < 0) {
    if (done) done(false);
    return;
  }
  // What counts is whether the bridge took the device (a failed volume
  // read after it still leaves the first device in use).
  displayAudioDevice(0, true, 1, [this, done = std::move(done)](bool switched, bool shown) {
    menuextend_local::menuLog("MenuExtendView selectFirstOutputDevice result = " + menuextend_local::str(shown ? 1 : 0));
    if (switched) {
      audioOutputDeviceSelectedItemIndex_ = 0;
    } else {
      menuextend_local::menuLog("speakerDevicePopUpButtonClicked displaySpeakerDevice index:0 failed");
    }
    // A switch that worked with a failed volume read logs result 0 above and still passes true
    // here.
    if (done) done(switched);
  });
}

void MenuExtendViewController::selectFirstCameraDevice(std::function<void(bool)> done) {
  // Unlike showCameraPreview, this asks neither for a meeting nor for a filled list. It leaves the
  // camera's mark alone, as the next camera opening works that out from the toolbar's name.
  logCall("selectFirstCameraDevice");
  DeviceCalls::shared().run<bool>(
      this, std::string(),
      [](mtrtcmphost::RtcDeviceApi& devices) {
        if (!devices.setCameraCapturerDevice(0)) return false;
        // Skipped when the bridge refuses the first camera, as in showCameraPreview.
        devices.restartCameraCapturerDevice();
        return true;
      },
      [done = std::move(done)](bool ok) {
        if (ok) menuextend_local::menuLog("MenuExtendView selectFirstCameraDevice");
        if (done) done(ok);
      });
}

// ---- closing

void MenuExtendViewController::closeMenuExtendView() {
  logCall("closeMenuExtendView");
  // Detached first, so the menu has left its host before its lists are emptied.
  removeFromSuperview();
  clearViewController();
}

void MenuExtendViewController::clearViewController() {
  // Only the data is dropped. The tables keep their rows until reloadTable next runs for them.
  audioInputDevicesArray_.clear();
  audioOutputDevicesArray_.clear();
  // A mark without its list would point at an arbitrary device after the next reading.
  audioInputDeviceSelectedItemIndex_ = -1;
  audioOutputDeviceSelectedItemIndex_ = -1;
  // Without this the next audio opening would return early in initAudioMenuExtendView and show the
  // emptied lists.
  isInitAudioSetting_ = false;
  cameraDevicesArray_.clear();
  isInitVideoSetting_ = false;
}

}  // namespace orbui
