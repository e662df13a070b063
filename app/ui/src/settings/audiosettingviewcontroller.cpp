/*
 * Runs one row for the microphone and one for the speaker, each with a device list, a volume
 * slider, a test button and a level bar. Device switches, volumes and tests go to the device
 * thread through DeviceCalls, while counts, names and the current index are asked directly. Late
 * answers are checked against two counters: clearings_ drops those from before the page was
 * emptied, and volumeGeneration_ protects a slider moved since. The rows are filled once, until
 * clearViewController or the loss of the last microphone resets isInitAudioSetting_. Levels and
 * device changes reported by the bridge are posted to the main queue before they touch the page.
 */
#include "settings/audiosettingviewcontroller.h"
#include "chat/chatimages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/ndcontrols.h"
#include "base/textlabel.h"
#include "meeting/devicecalls.h"
#include "meeting/rtcdevices.h"
#include "mtc/platform/dispatch.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace audiosetting_local {

// Stands in the list as its one entry when the bridge counts no device, so the list is not blank.
constexpr const char* kNoDevice = "未检测到设备";
constexpr const char* kCheckTitle = "检测";
constexpr const char* kStopTitle = "停止";
constexpr const char* kArrowNormal = "下拉小三角-normal";
constexpr const char* kArrowDisabled = "下拉小三角白底-disabled";
constexpr const char* kSoundName = "AudioTest_32";
constexpr const char* kSoundType = "pcm";
// The meter's largest reading (an unsigned 16-bit level).
constexpr double kLevelMax = 65535.0;
// Where the program's resources lie, from the program's folder.
constexpr const char* kResourceFolder = "../share/orb";

const QColor kLineColour(200, 200, 200);
const QColor kLevelColour(30, 148, 218);

// The console log and, as the same text, the application log.
void audioLog(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

std::string num(long value) { return std::to_string(value); }

// The row lines and level bars are bare widgets; this fill is all that makes them visible.
void paintAudioBackground(QWidget* view, const QColor& colour) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
  view->setAutoFillBackground(true);
}

// The log words of each type's row.
struct RowWords {
  const char* number;   // "audioInputDeviceNumber"
  const char* device;   // "AudioInputDevice"
  const char* display;  // "displayMicrophoneDevice"
};
// A type other than kInput gets the speaker's words. The rest of the page splits types the same
// way.
RowWords rowWords(int32_t type) {
  if (type == AudioSettingViewController::kInput) {
    return {"audioInputDeviceNumber", "AudioInputDevice", "displayMicrophoneDevice"};
  }
  return {"audioOutputDeviceNumber", "AudioOutputDevice", "displaySpeakerDevice"};
}

// Ends the device test of the type on the device thread (in order with the
// other device calls; nobody waits for it).
void stopTest(int32_t type) {
  // The lambda holds the type and no page pointer, so it may run after the page is gone.
  DeviceCalls::shared().run(std::string(),
                            [type](mtrtcmphost::RtcDeviceApi& bridge) { (void)bridge.audioDeviceTestStop(type); });
}

}  // namespace audiosetting_local

namespace audl = audiosetting_local;

AudioSettingViewController::AudioSettingViewController(QWidget* parent) : OrbMacViewController(parent) {
  // The bridge's reports copy this guarded pointer into the blocks they post. It turns null when
  // the page is destroyed, which a plain this would not.
  weakSelf_ = this;
}

AudioSettingViewController::~AudioSettingViewController() {
  // The bridge does not hold its delegate: it must not call a page gone.
  mtrtcmphost::RtcDeviceApi& bridge = rtcDevices();
  // Resets the delegate only on the bridge that this page registered with. If rtcDevices() now
  // gives another one, that bridge's delegate is left alone.
  if (&bridge == delegateOf_) bridge.setAudioDeviceTestDelegate(nullptr);
}

QString AudioSettingViewController::audioTestSoundPath() {
  // The folder is relative to the program, not to the working directory: a program in /opt/app/bin
  // gives /opt/app/share/orb/AudioTest_32.pcm once cleanPath has folded the "..". Whether the file
  // exists is not checked.
  const QDir folder(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(audl::kResourceFolder));
  return QDir::cleanPath(folder.absoluteFilePath(
      QStringLiteral("%1.%2").arg(QLatin1String(audl::kSoundName), QLatin1String(audl::kSoundType))));
}

// ---- the view

void AudioSettingViewController::loadView() {
  // The frames are fixed for this size. Titles start at x 40, lists and sliders span 120 to 370,
  // and the check buttons start at 390. The speaker's row is the microphone's moved down by 150,
  // so 40 becomes 190 and 126 becomes 276.
  resize(504, 430);
  auto titleLabel = [this](const QString& text, const char* name, int y) {
    QLabel* label = named(makeTextLabel(text, this), name);
    label->setGeometry(40, y, 80, 28);
    return label;
  };
  auto popUp = [this](const char* name, const QString& accessible, int y) {
    auto* box = named(new QComboBox(this), name);
    box->setGeometry(120, y, 250, 28);
    box->setAccessibleName(accessible);
    return box;
  };
  auto line = [this](const char* name, int y) {
    QWidget* view = named(new QWidget(this), name);
    view->setGeometry(120, y, 250, 1);
    return view;
  };
  auto arrow = [this](const char* name, int y) {
    QLabel* view = named(makeTextLabel(this), name);
    view->setGeometry(352, y, 10, 8);
    // Drawn over the list's button: the clicks go to the button.
    view->setScaledContents(true);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setAccessibleName(QStringLiteral("下拉"));
    // The list's arrow from the start; the rows' device answers grey it.
    setNamedImage(view, QString::fromUtf8(audl::kArrowNormal));
    return view;
  };
  auto checkButton = [this](const char* name, const QString& accessible, int y) {
    auto* button = named(new QPushButton(QString::fromUtf8(audl::kCheckTitle), this), name);
    button->setGeometry(390, y, 72, 28);
    // Qt toggles a checkable button before it sends clicked, so the handlers read isChecked() as
    // what the user now wants: checked starts a test, unchecked stops it.
    button->setCheckable(true);
    button->setAccessibleName(accessible);
    return button;
  };
  auto slider = [this](const char* name, const QString& accessible, int y) {
    auto* cell = named(new MySliderCell(this), name);
    cell->setOrientation(Qt::Horizontal);
    cell->setGeometry(120, y, 250, 20);
    cell->setAccessibleName(accessible);
    return cell;
  };
  auto levelBar = [this](const char* name, const QString& accessible, int y) {
    QWidget* view = named(new QWidget(this), name);
    // Starts with width 0, an empty meter; setLevelWidth changes the width and leaves the height
    // at 6.
    view->setGeometry(120, y, 0, 6);
    view->setAccessibleName(accessible);
    return view;
  };

  // The microphone's row.
  microphoneTitleLabel = titleLabel(QStringLiteral("麦克风"), "microphoneTitleLabel", 40);
  microphoneDevicePopUpButton = popUp("microphoneDevicePopUpButton", QStringLiteral("麦克风设备"), 40);
  microphoneDeviceBottomView = line("microphoneDeviceBottomView", 68);
  microphoneDeviceArrowView = arrow("microphoneDeviceArrowView", 50);
  microphoneCheckButton = checkButton("microphoneCheckButton", QStringLiteral("麦克风检测"), 40);
  microphoneVolumeLabel = titleLabel(QStringLiteral("音量"), "microphoneVolumeLabel", 86);
  microphoneSlider = slider("microphoneSlider", QStringLiteral("麦克风音量"), 90);
  // A second name for the same slider, not another widget.
  microphoneSliderCell = microphoneSlider;
  microphoneLevelView = levelBar("microphoneLevelView", QStringLiteral("麦克风电平"), 126);

  // The speaker's row.
  speakerTitleLabel = titleLabel(QStringLiteral("扬声器"), "speakerTitleLabel", 190);
  speakerDevicePopUpButton = popUp("speakerDevicePopUpButton", QStringLiteral("扬声器设备"), 190);
  speakerDeviceBottomView = line("speakerDeviceBottomView", 218);
  speakerDeviceArrowView = arrow("speakerDeviceArrowView", 200);
  speakerCheckButton = checkButton("speakerCheckButton", QStringLiteral("扬声器检测"), 190);
  speakerVolumeLabel = titleLabel(QStringLiteral("音量"), "speakerVolumeLabel", 236);
  speakerSlider = slider("speakerSlider", QStringLiteral("扬声器音量"), 240);
  speakerSliderCell = speakerSlider;
  speakerLevelView = levelBar("speakerLevelView", QStringLiteral("扬声器电平"), 276);

  // activated comes from the user's choice and not from setCurrentIndex. It also comes when the
  // current entry is picked again, which is why the handlers compare the index.
  connect(microphoneDevicePopUpButton, &QComboBox::activated, this,
          [this](int index) { microphoneDevicePopUpButtonClicked(index); });
  connect(speakerDevicePopUpButton, &QComboBox::activated, this,
          [this](int index) { speakerDevicePopUpButtonClicked(index); });
  connect(microphoneCheckButton, &QPushButton::clicked, this, [this] { microphoneCheckButtonClicked(); });
  connect(speakerCheckButton, &QPushButton::clicked, this, [this] { loudspeakerCheckButtonClicked(); });
  // valueChanged, unlike activated, also follows a setValue from code, so the page sets its
  // sliders through setSliderValue, which blocks the signal.
  connect(microphoneSlider, &QSlider::valueChanged, this, [this] { microphoneSliderAction(); });
  connect(speakerSlider, &QSlider::valueChanged, this, [this] { speakerSliderAction(); });
}

void AudioSettingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  audl::paintAudioBackground(this, Qt::white);
  audl::paintAudioBackground(microphoneDeviceBottomView, audl::kLineColour);
  audl::paintAudioBackground(speakerDeviceBottomView, audl::kLineColour);
  audl::paintAudioBackground(microphoneLevelView, audl::kLevelColour);
  audl::paintAudioBackground(speakerLevelView, audl::kLevelColour);
  initBaseView();
}

void AudioSettingViewController::initBaseView() {
  // The sliders count in the bridge's own volume units, so values pass both ways without scaling.
  microphoneSlider->setRange(0, kVolumeMax);
  speakerSlider->setRange(0, kVolumeMax);
}

// The check buttons' titles are left out, since they tell whether a test is running.
void AudioSettingViewController::freshUIByLanguage() {
  loadViewIfNeeded();
  microphoneTitleLabel->setText(QStringLiteral("麦克风"));
  speakerTitleLabel->setText(QStringLiteral("扬声器"));
  microphoneVolumeLabel->setText(QStringLiteral("音量"));
  speakerVolumeLabel->setText(QStringLiteral("音量"));
}

void AudioSettingViewController::setPopUpItems(QComboBox* popUp, const QStringList& items, int selected) {
  // Clearing and refilling would otherwise send currentIndexChanged for states the user never
  // chose.
  const QSignalBlocker blocker(popUp);
  popUp->clear();
  popUp->addItems(items);
  // An index outside the list is ignored, and the first entry stays current, as QComboBox selects
  // it when items enter an empty list.
  if (selected >= 0 && selected < popUp->count()) popUp->setCurrentIndex(selected);
}

void AudioSettingViewController::setSliderValue(MySliderCell* slider, int value) {
  // Only the user's moves are volume actions.
  const QSignalBlocker blocker(slider);
  slider->setValue(value);
}

void AudioSettingViewController::setMicrophoneCheckButtonWithTitle(const QString& title) {
  microphoneCheckButton->setText(title);
}

void AudioSettingViewController::setSpeakerCheckButtonWithTitle(const QString& title) {
  speakerCheckButton->setText(title);
}

void AudioSettingViewController::setLevelWidth(int32_t type, double width) {
  QWidget* bar = type == kInput ? microphoneLevelView : speakerLevelView;
  (type == kInput ? microphoneImageWidthConstraint_ : speakerImageWidthConstraint_) = width;
  // Adding 0.5 before the cast rounds to the nearest pixel for widths from 0 up: 12.6 becomes 13,
  // 12.4 becomes 12. The exact width stays in the field set above.
  bar->resize(static_cast<int>(width + 0.5), bar->height());
}

// ---- the row looks

void AudioSettingViewController::setDeviceRowPresent(int32_t type, bool present) {
  QComboBox* popUp = type == kInput ? microphoneDevicePopUpButton : speakerDevicePopUpButton;
  QPushButton* check = type == kInput ? microphoneCheckButton : speakerCheckButton;
  MySliderCell* slider = type == kInput ? microphoneSlider : speakerSlider;
  QLabel* arrow = type == kInput ? microphoneDeviceArrowView : speakerDeviceArrowView;
  // List, check button and slider are switched together. Callers that need another state for one
  // of them, as fillDeviceRow does for the check button, must set it after this call.
  popUp->setEnabled(present);
  check->setEnabled(present);
  slider->setEnabled(present);
  setNamedImage(arrow, QString::fromUtf8(present ? audl::kArrowNormal : audl::kArrowDisabled));
}

void AudioSettingViewController::existAudioInputDevice() { setDeviceRowPresent(kInput, true); }
void AudioSettingViewController::noAudioInputDevice() { setDeviceRowPresent(kInput, false); }
void AudioSettingViewController::existAudioOutputDevice() { setDeviceRowPresent(kOutput, true); }
void AudioSettingViewController::noAudioOutputDevice() { setDeviceRowPresent(kOutput, false); }

// ---- filling and emptying

void AudioSettingViewController::initAudioSettingViewController() {
  loadViewIfNeeded();
  // 1. Every call.
  microphoneSliderCell->sliderCellIsInMeeting(false);
  // The sliders are told again on each call, even when the rows are already filled.
  speakerSliderCell->sliderCellIsInMeeting(false);
  mtrtcmphost::RtcDeviceApi& bridge = rtcDevices();
  // Registered on each call, before the early return, because rtcDevices() may give a different
  // bridge than last time. delegateOf_ remembers which one, for the destructor.
  bridge.setAudioDeviceTestDelegate(this);
  delegateOf_ = &bridge;
  // 2.
  if (isInitAudioSetting_) return;
  // 3.
  fillDeviceRow(kInput);
  // Filling also applies a device to the bridge, so the flag tested above keeps a repeated call
  // from switching devices again.
  fillDeviceRow(kOutput);
  // 4.
  isInitAudioSetting_ = true;
}

void AudioSettingViewController::fillDeviceRow(int32_t type) {
  const audl::RowWords words = audl::rowWords(type);
  const std::string head = "initAudioSettingViewController ";
  mtrtcmphost::RtcDeviceApi& bridge = rtcDevices();
  QStringList& names = type == kInput ? audioInputDevicesArray_ : audioOutputDevicesArray_;
  QPushButton* check = type == kInput ? microphoneCheckButton : speakerCheckButton;

  // a.
  const int n = bridge.audioDevicesNumber(type);
  audl::audioLog(head + words.number + " = " + audl::num(n));
  // A negative count is a failed query and leaves the row as it was. 0 is a real answer and goes
  // on to the placeholder entry below.
  if (n < 0) return;
  // b.
  names.clear();
  // The old names are already gone here, so a refill does not add to them.
  if (n > 0) {
    setDeviceRowPresent(type, true);
    for (int i = 0; i < n; ++i) {
      const std::string name = bridge.audioDeviceName(static_cast<int16_t>(i), type);
      if (!name.empty()) names.append(QString::fromStdString(name));
    }
  } else {
    names.append(QString::fromUtf8(audl::kNoDevice));
    setDeviceRowPresent(type, false);
  }
  // c.
  check->setEnabled(true);
  // d.
  const int i = bridge.audioDeviceIndexWithType(type);
  // This index is the bridge's current device. With n = 2, an index of 1 is applied as it is,
  // while -1 or 2 goes to branch f, which tries device 0.
  audl::audioLog(head + words.device + " index = " + audl::num(i));
  if (i >= 0 && i < n) {
    // e.
    audl::audioLog(head + words.device + " index>=0&&index<" + words.number);
    // The callback runs after this method has returned, so it copies what it needs. The pointers
    // in words stay valid because they point to string literals.
    displayDevice(type, i, true, [this, type, i, head, words](bool ok) {
      audl::audioLog(head + words.device + " result = " + audl::num(ok ? 1 : 0));
      // The index counts as selected only once the bridge took the device; until then the field
      // keeps its old value.
      if (ok) {
        (type == kInput ? audioInputDeviceSelectedItemIndex_ : audioOutputDeviceSelectedItemIndex_) = i;
      } else {
        (type == kInput ? microphoneCheckButton : speakerCheckButton)->setEnabled(false);
        audl::audioLog(head + words.display + " index:" + audl::num(i) + " failed");
      }
    });
  } else {
    // f.
    audl::audioLog(head + words.device + " others");
    // With no device at all the code comes here too. If the bridge then refuses device 0, the
    // check button enabled in step c goes off again.
    displayDevice(type, 0, true, [this, type, head, words](bool ok) {
      audl::audioLog(head + words.device + " others result = " + audl::num(ok ? 1 : 0));
      if (ok) {
        (type == kInput ? audioInputDeviceSelectedItemIndex_ : audioOutputDeviceSelectedItemIndex_) = 0;
      } else {
        (type == kInput ? microphoneCheckButton : speakerCheckButton)->setEnabled(false);
        audl::audioLog(head + words.display + " 0 failed");
      }
    });
  }
}

void AudioSettingViewController::clearViewController() {
  loadViewIfNeeded();
  // 1.
  {
    // The blockers end with this block, so later changes to the lists send their signals again.
    const QSignalBlocker input(microphoneDevicePopUpButton);
    const QSignalBlocker output(speakerDevicePopUpButton);
    microphoneDevicePopUpButton->clear();
    speakerDevicePopUpButton->clear();
  }
  audioInputDevicesArray_.clear();
  audioOutputDevicesArray_.clear();
  // -1 equals no list index, so a pick made before a device has been applied is not mistaken for a
  // repeat.
  audioInputDeviceSelectedItemIndex_ = -1;
  audioOutputDeviceSelectedItemIndex_ = -1;
  isInitAudioSetting_ = false;
  // Answers still under way carry the older count. One asked for at count 0 finds 1 here and is
  // dropped together with its done callback, so it cannot put a selection back.
  ++clearings_;
  // 2.
  if (isAudioInputDeviceTest_) {
    // Cleared before the stop is queued; a level posted earlier then finds the flag false and
    // leaves the bar alone.
    isAudioInputDeviceTest_ = false;
    audl::stopTest(kInput);
    setCheckButtonOff(kInput);
  }
  if (isAudioOutputDeviceTest_) {
    isAudioOutputDeviceTest_ = false;
    audl::stopTest(kOutput);
    setCheckButtonOff(kOutput);
  }
}

// ---- showing and applying a device

void AudioSettingViewController::displayMicrophoneDevice(int index, bool isChange, std::function<void(bool)> done) {
  // Public entry for the microphone; displayDevice does the work and calls done later, not before
  // this returns to the caller's code.
  displayDevice(kInput, index, isChange, std::move(done));
}

void AudioSettingViewController::displaySpeakerDevice(int index, bool isChange, std::function<void(bool)> done) {
  displayDevice(kOutput, index, isChange, std::move(done));
}

void AudioSettingViewController::displayDevice(int32_t type, int index, bool isChange, std::function<void(bool)> done) {
  loadViewIfNeeded();
  const std::string head = audl::rowWords(type).display;
  const bool input = type == kInput;
  QComboBox* popUp = input ? microphoneDevicePopUpButton : speakerDevicePopUpButton;
  // 1.
  setPopUpItems(popUp, input ? audioInputDevicesArray_ : audioOutputDevicesArray_, index);
  audl::audioLog(head + " index = " + audl::num(index) + "  isChange = " + audl::num(isChange ? 1 : 0));
  // 2. and 3. on the device thread: the switch and the volume read wait on
  // the bridge.
  struct Answer {
    // applied starts true so that a call which only shows a device, with isChange false, does not
    // look like a refused switch.
    bool applied = true;
    bool read = false;
    uint32_t volume = 0;
  };
  // The meeting state and both counters are read now, on the page's side, because the device
  // thread's lambda must not touch the page.
  const bool inMeeting = orb::OrbModel::getIsInMeeting();
  const auto device = static_cast<int16_t>(index);
  const uint64_t generation = volumeGeneration_[input ? 0 : 1];
  const uint64_t filling = clearings_;
  DeviceCalls::shared().run<Answer>(
      this, std::string(),
      [isChange, inMeeting, device, type](mtrtcmphost::RtcDeviceApi& bridge) {
        Answer answer;
        if (isChange) {
          // Which call is used depends on the meeting state when the display was asked for, not on
          // the state when the device thread gets to it.
          answer.applied = inMeeting ? bridge.changeAudioDevice(device, type) : bridge.setAudioDevice(device, type);
          // After a refused switch the volume is not read, since it would belong to a device other
          // than the one picked.
          if (!answer.applied) return answer;
        }
        answer.read = bridge.audioDeviceVolume(&answer.volume, type);
        return answer;
      },
      [this, head, input, isChange, inMeeting, generation, filling, done = std::move(done)](Answer answer) {
        // A page emptied since shows nothing of this answer.
        if (filling != clearings_) return;
        MySliderCell* slider = input ? microphoneSlider : speakerSlider;
        // A slider step made meanwhile is newer than what the bridge read.
        const bool keepSlider = generation != volumeGeneration_[input ? 0 : 1];
        if (isChange) {
          audl::audioLog(head + (inMeeting ? " IsInMeeting == YES result = " : " IsInMeeting == NO result = ") +
                         audl::num(answer.applied ? 1 : 0));
          if (!answer.applied) {
            // A failed switch shows volume 0, unless the user has moved the slider since the
            // request.
            if (!keepSlider) setSliderValue(slider, 0);
            if (done) done(false);
            return;
          }
        }
        // From here on the device counts as shown. A volume that cannot be read affects the
        // slider, but done still gets true.
        audl::audioLog(head + " getDeviceVolume result = " + audl::num(answer.read ? 1 : 0));
        // The limit is applied while the value is still unsigned, so a huge reading becomes
        // kVolumeMax and not a negative int. A failed read shows as 0.
        const int shown = answer.read ? static_cast<int>(std::min<uint32_t>(answer.volume, kVolumeMax)) : 0;
        // 4.
        if (input) {
          if (!keepSlider) setSliderValue(slider, shown);
          audl::audioLog(head + " audioInputDeviceVolume = " + audl::num(shown));
        } else if (answer.read) {
          if (!keepSlider) setSliderValue(slider, shown);
          // Undoes the disabling below, left by an earlier speaker whose volume could not be read.
          slider->setEnabled(true);
          audl::audioLog(head + " audioOutputDeviceVolume = " + audl::num(shown));
        } else {
          // Without a readable volume the speaker's slider goes to 0 and off, even if it was moved
          // meanwhile. The microphone's slider in the same case shows 0 but is not disabled.
          setSliderValue(slider, 0);
          slider->setEnabled(false);
        }
        // 5.
        if (done) done(true);
      });
}

// ---- the pop-ups

void AudioSettingViewController::microphoneDevicePopUpButtonClicked(int index) {
  // 1.
  audl::audioLog("microphoneDevicePopUpButtonClicked 麦克风设备 = " +
                 microphoneDevicePopUpButton->itemText(index).toStdString());
  // 2.
  stopAudioInputDeviceTest();
  // A device that failed earlier may have left the button off, so each pick starts with it on; a
  // new failure turns it off below.
  microphoneCheckButton->setEnabled(true);
  // 3.
  audl::audioLog("microphoneDevicePopUpButtonClicked index = " + audl::num(index) +
                 " _audioInputDeviceSelectedItemIndex = " + audl::num(audioInputDeviceSelectedItemIndex_));
  // Picking the current device again therefore ends a running test and does nothing else.
  if (index == audioInputDeviceSelectedItemIndex_) return;
  // 4.
  displayMicrophoneDevice(index, true, [this, index](bool ok) {
    audl::audioLog("microphoneDevicePopUpButtonClicked result = " + audl::num(ok ? 1 : 0));
    if (ok) {
      // Set on success alone. After a failure the old index stays, so picking the failed entry
      // once more tries it again.
      audioInputDeviceSelectedItemIndex_ = index;
    } else {
      audl::audioLog("microphoneDevicePopUpButtonClicked displayMicrophoneDevice index:" + audl::num(index) +
                     " failed");
      microphoneCheckButton->setEnabled(false);
    }
  });
}

void AudioSettingViewController::speakerDevicePopUpButtonClicked(int index) {
  // 1. (The speaker's pop-up logs under the microphone's name.)
  audl::audioLog("microphoneDevicePopUpButtonClicked 扬声器设备 = " +
                 speakerDevicePopUpButton->itemText(index).toStdString());
  // 2.
  stopAudioOutputDeviceTest();
  speakerCheckButton->setEnabled(true);
  // 3.
  audl::audioLog("speakerDevicePopUpButtonClicked index = " + audl::num(index) +
                 " _audioOutputDeviceSelectedItemIndex = " + audl::num(audioOutputDeviceSelectedItemIndex_));
  // As for the microphone, this comes after the test was stopped, so a repeated pick still ends
  // the test.
  if (index == audioOutputDeviceSelectedItemIndex_) return;
  // 4.
  displaySpeakerDevice(index, true, [this, index](bool ok) {
    audl::audioLog("speakerDevicePopUpButtonClicked result = " + audl::num(ok ? 1 : 0));
    if (ok) {
      audioOutputDeviceSelectedItemIndex_ = index;
    } else {
      audl::audioLog("speakerDevicePopUpButtonClicked displaySpeakerDevice index:" + audl::num(index) + " failed");
      // With the speaker refused there is nothing to play the test sound on, so the button stays
      // off until the next pick.
      speakerCheckButton->setEnabled(false);
    }
  });
}

// ---- the volumes

void AudioSettingViewController::microphoneSliderAction() {
  const int value = microphoneSlider->value();
  audl::audioLog("麦克风音量 = " + audl::num(value));
  // Reached through the user's moves; values set by displayDevice come with the signal blocked and
  // are not sent back to the bridge.
  sendVolume(kInput, value);
}

void AudioSettingViewController::speakerSliderAction() {
  const int value = speakerSlider->value();
  audl::audioLog("扬声器音量 = " + audl::num(value));
  sendVolume(kOutput, value);
}

void AudioSettingViewController::sendVolume(int32_t type, int value) {
  // The bridge takes the latest step: a step not sent yet is replaced.
  ++volumeGeneration_[type == kInput ? 0 : 1];
  const auto volume = static_cast<uint32_t>(std::clamp(value, 0, static_cast<int>(kVolumeMax)));
  // Each type has its own key, so a waiting microphone step is replaced by a newer microphone step
  // and never by a speaker step.
  DeviceCalls::shared().run<bool>(
      this, type == kInput ? "volume 0" : "volume 1",
      [volume, type](mtrtcmphost::RtcDeviceApi& bridge) { return bridge.setAudioDeviceVolume(volume, type); },
      [type](bool ok) {
        if (type == kInput) {
          audl::audioLog(ok ? "麦克风音量设置成功" : "麦克风音量设置失败");
        } else {
          audl::audioLog(ok ? "扬声器音量设置成功" : "扬声器音量设置失败");
        }
      });
}

// ---- the tests

void AudioSettingViewController::microphoneCheckButtonClicked() {
  if (microphoneCheckButton->isChecked()) {
    // One test at a time: the speaker's stop is queued before the microphone's start, and the
    // device thread keeps that order.
    stopAudioOutputDeviceTest();
    setMicrophoneCheckButtonWithTitle(QString::fromUtf8(audl::kStopTitle));
    DeviceCalls::shared().run(std::string(), [](mtrtcmphost::RtcDeviceApi& bridge) {
      (void)bridge.audioDeviceTestStart(kInput, std::string());
    });
    // Set without waiting for the start to run, so the first levels already find the test marked
    // as running.
    isAudioInputDeviceTest_ = true;
  } else {
    setMicrophoneCheckButtonWithTitle(QString::fromUtf8(audl::kCheckTitle));
    audl::stopTest(kInput);
    // Empties the bar at once; levels still on their way are dropped because the flag goes false
    // in this same call.
    setLevelWidth(kInput, 0);
    isAudioInputDeviceTest_ = false;
  }
}

void AudioSettingViewController::loudspeakerCheckButtonClicked() {
  if (!speakerCheckButton->isChecked()) {
    setSpeakerCheckButtonWithTitle(QString::fromUtf8(audl::kCheckTitle));
    audl::stopTest(kOutput);
    setLevelWidth(kOutput, 0);
    isAudioOutputDeviceTest_ = false;
  } else {
    // Ends a microphone test first, the counterpart of what the microphone's button does.
    stopAudioInputDeviceTest();
    setSpeakerCheckButtonWithTitle(QString::fromUtf8(audl::kStopTitle));
    // The sound's path is worked out here and moved into the lambda as a plain string, so the
    // device thread needs nothing from the page.
    DeviceCalls::shared().run<bool>(
        this, std::string(),
        [sound = audioTestSoundPath().toStdString()](mtrtcmphost::RtcDeviceApi& bridge) {
          return bridge.audioDeviceTestStart(kOutput, sound);
        },
        [](bool ok) {
          if (!ok) audl::audioLog("扬声器检测失败");
        });
    // A failed start counts as a running test: the next press stops it.
    isAudioOutputDeviceTest_ = true;
  }
}

void AudioSettingViewController::setCheckButtonOff(int32_t type) {
  QPushButton* check = type == kInput ? microphoneCheckButton : speakerCheckButton;
  if (type == kInput) {
    setMicrophoneCheckButtonWithTitle(QString::fromUtf8(audl::kCheckTitle));
  } else {
    setSpeakerCheckButtonWithTitle(QString::fromUtf8(audl::kCheckTitle));
  }
  // setChecked sends toggled but not clicked, so the button's handler does not run again from
  // here.
  check->setChecked(false);
  setLevelWidth(type, 0);
}

void AudioSettingViewController::stopAudioInputDeviceTest() {
  // 1.
  audl::audioLog("stopAudioInputDeviceTest");
  // 2.
  if (!isAudioInputDeviceTest_) return;
  audl::audioLog("stopAudioInputDeviceTest isAudioInputDeviceTest == YES");
  // 3.
  audl::stopTest(kInput);
  // The flag changes here and not when the device thread has done the stop, so a level arriving in
  // between cannot widen the bar that setCheckButtonOff empties.
  isAudioInputDeviceTest_ = false;
  // 4.
  setCheckButtonOff(kInput);
}

void AudioSettingViewController::stopAudioOutputDeviceTest() {
  // With no test running this returns at once, so callers need not check first.
  if (!isAudioOutputDeviceTest_) return;
  audl::stopTest(kOutput);
  isAudioOutputDeviceTest_ = false;
  setCheckButtonOff(kOutput);
}

// ---- the bridge's reports

void AudioSettingViewController::receiveAudioPower(mtrtcmphost::RtcDeviceApi& /*helper*/, double power, int32_t type) {
  // 1. At 0 from below; the meter reads 16 bits, so no reading is larger
  // (nor anything but a number).
  const double level = std::isfinite(power) ? std::clamp(power, 0.0, audl::kLevelMax) : 0.0;
  // 2.
  const QPointer<AudioSettingViewController> weak = weakSelf_;
  // Widgets may be changed on the main thread only, so the limited level is posted there: -5 and a
  // NaN arrive as 0, 70000 as 65535. If the page is destroyed first, weak is null and the block
  // does nothing.
  mtc::platform::MainQueue::async([weak, level, type] {
    if (weak) weak->showAudioPower(level, type);
  });
}

void AudioSettingViewController::showAudioPower(double power, int32_t type) {
  const bool input = type == kInput;
  if (input) {
    char text[64];
    // Microphone levels alone are logged, and before the test flag is looked at, so the log can
    // hold levels that the bar never showed.
    std::snprintf(text, sizeof text, "AudioPowerValue = %f", power);
    audl::audioLog(text);
  }
  // 3. A level after its test stopped is dropped.
  if (!(input ? isAudioInputDeviceTest_ : isAudioOutputDeviceTest_)) return;
  setLevelWidth(input ? kInput : kOutput, power * 257.0 / 128.0);
}

void AudioSettingViewController::audioDeviceChangedWithType(mtrtcmphost::RtcDeviceApi& /*helper*/, int32_t /*type*/) {
  const QPointer<AudioSettingViewController> weak = weakSelf_;
  mtc::platform::MainQueue::async([weak] {
    if (weak) weak->audioDeviceChanged();
  });
}

void AudioSettingViewController::audioDeviceChanged() {
  // A failed query gives a negative count, which is not 0, so it takes this branch and does not
  // declare the microphone gone. The answer is the same whichever type the bridge reported.
  if (rtcDevices().audioDevicesNumber(kInput) != 0) {
    // While the page is filled this only renews the delegate and the looks.
    initAudioSettingViewController();
    return;
  }
  loadViewIfNeeded();
  audioInputDevicesArray_ = QStringList{QString::fromUtf8(audl::kNoDevice)};
  // Index 0 is the placeholder just put in the list; with setPopUpItems blocking signals, no
  // device action follows.
  setPopUpItems(microphoneDevicePopUpButton, audioInputDevicesArray_, 0);
  noAudioInputDevice();
  // The next report that finds a microphone then runs a full fill of both rows instead of stopping
  // at the early return.
  isInitAudioSetting_ = false;
}

}  // namespace orbui
