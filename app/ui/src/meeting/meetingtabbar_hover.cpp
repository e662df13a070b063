// The toolbar's pointer hover: one tracking area per button container (21,
// each named by its hover key), the hover and resting images by the
// buttons' states, the device arrows shown when the pointer reaches them,
// the pointer flags of the microphone, speaker and camera, and the
// muted-microphone tip asked of the delegate.
#include <QEvent>
#include <QWidget>
#include <vector>

#include "meeting/meetingtabbarviewcontroller.h"

namespace orbui {

namespace tabbarhover_local {

// The hover keys, in the order their areas are made.
const char* const kHoverKeyNames[] = {
    "MicrophoneButtonView",
    "SpeakerButtonView",
    "CameraButtonView",
    "MeetingMemberButtonView",
    "InviteButtonView",
    "ShareButtonView",
    "EndMeetingButtonView",
    "MicrophoneExtendView",
    "SpeakerExtendView",
    "CameraExtendView",
    "RtcLargeMeetingSpeakerButtonView",
    "RtcLargeMeetingSpeakerExtendView",
    "RtcLargeMeetingEndButtonView",
    "ApplySpeakerButtonView",
    "RtcLargeMeetingApplySpeakerView",
    "RtcLargeMeetingCameraButtonView",
    "RtcLargeMeetingCameraExtendView",
    "RecordButtonView",
    "DataMeetingButtonView",
    "RtcLargeMeetingMemberButtonView",
    "RtcLargeMeetingInviteButtonView",
};

// "<base>-hover" under the pointer, "<base>-normal" at rest (or the bare
// base for the recording button's resting images).
QString look(const char* base, bool hover, bool bareAtRest = false) {
  // The names are Chinese UTF-8 literals, so fromUtf8 is needed: fromLatin1 would turn each byte
  // into its own character. look("邀请", true) gives "邀请-hover" and look("邀请", false) gives
  // "邀请-normal". bareAtRest counts only when hover is false, so look("工具栏开始录像", false, true) gives
  // the name alone.
  QString name = QString::fromUtf8(base);
  if (hover) return name + QStringLiteral("-hover");
  return bareAtRest ? name : name + QStringLiteral("-normal");
}

// Only the exact state 1 counts as off; any other value takes the on look. checkIsExistCamera sets
// the same 1 together with the closed-camera image.
bool isOff(const MeetingTabbarButton* button) { return button->state() == 1; }

}  // namespace tabbarhover_local

// ---- the tracking areas

MeetingTabbarTrackingArea::MeetingTabbarTrackingArea(QWidget* container, MeetingTabbarViewController* owner,
                                                     const QString& hoverKey)
    : QObject(container), owner_(owner), hoverKey_(hoverKey) {
  // These names sit on the area, which is a plain QObject. initMouseHoverEvent searches widgets
  // only, so it finds the container by the container's own HoverKey property and never mistakes an
  // area for one.
  setObjectName(hoverKey);
  setProperty("HoverKey", hoverKey);
  setProperty("options", kOptions);
  container->setAttribute(Qt::WA_Hover, true);
  // The container is both the parent and the filtered object, so the area lives as long as the
  // widget it watches and nobody else has to keep a pointer to it.
  container->installEventFilter(this);
}

// Derived from the parent rather than stored, so there is no second pointer to keep in step.
QWidget* MeetingTabbarTrackingArea::container() const { return qobject_cast<QWidget*>(parent()); }

// The event is only observed: the base class's answer is returned, so the container still handles
// its own Enter and Leave.
bool MeetingTabbarTrackingArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && owner_ != nullptr) {
    // Qt sends a widget no Leave when the pointer moves onto one of its children, so crossing a
    // button inside the container does not end the hover.
    if (event->type() == QEvent::Enter) {
      owner_->mouseEntered(hoverKey_);
    } else if (event->type() == QEvent::Leave) {
      owner_->mouseExited(hoverKey_);
    }
  }
  return QObject::eventFilter(watched, event);
}

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// keys are plain ASCII, which makes fromLatin1 enough here.
const std::vector<QString>& MeetingTabbarViewController::hoverKeys() {
  static const std::vector<QString> keys = [] {
    std::vector<QString> out;
    for (const char* key : tabbarhover_local::kHoverKeyNames) out.push_back(QString::fromLatin1(key));
    return out;
  }();
  return keys;
}

// The container widgets must already be descendants of this view and carry their HoverKey property
// when this runs. It can run again, for instance after containers were rebuilt, without doubling
// any area.
void MeetingTabbarViewController::initMouseHoverEvent() {
  // The containers carry their hover key; an area made before is replaced.
  for (const QString& key : hoverKeys()) {
    QWidget* container = nullptr;
    // The search covers the whole widget tree and stops at the first match; if two widgets carried
    // the same key, only the first found would be tracked.
    for (QWidget* view : findChildren<QWidget*>()) {
      if (view->property("HoverKey").toString() == key) {
        container = view;
        break;
      }
    }
    // A key without a container is skipped, and the remaining keys still get their areas.
    if (container == nullptr) continue;
    // Direct children only: a container nested inside this one keeps its own area. The list is a
    // copy, so deleting while going through it does not disturb the loop.
    for (MeetingTabbarTrackingArea* old :
         container->findChildren<MeetingTabbarTrackingArea*>(QString(), Qt::FindDirectChildrenOnly)) {
      // An old area left in place would report each Enter and Leave a second time.
      container->removeEventFilter(old);
      delete old;
    }
    // The pointer is not kept because the constructor makes the container the owner.
    new MeetingTabbarTrackingArea(container, this, key);
  }
}

// ---- entering and leaving

void MeetingTabbarViewController::mouseEntered(const QString& key) {
  using tabbarhover_local::isOff;
  using tabbarhover_local::look;
  // Exactly one branch runs for a key, and an unknown key changes nothing. Images are chosen from
  // the button's state at this moment; the state itself is not touched.
  if (key == QLatin1String("MicrophoneButtonView")) {
    microphoneArrowButton->show();
    // The flag outlives this call: rtcHelperAudioDeviceChangedWithType passes it on when it
    // chooses the microphone's image, so a device change can take the pointer into account.
    isMouseOnMicrophone = true;
    // With no input device the muted look is used whatever the state says, and the tip is not
    // asked for. The image is the same as for a muted microphone; the tip is the difference.
    if (!existInputDevice) {
      microphoneButton->setImageName(look("静音-开启", true));
    } else if (isOff(microphoneButton)) {
      microphoneButton->setImageName(look("静音-开启", true));
      // The container's x origin goes along so that the delegate has a position for the tip.
      // mouseExited makes the matching call with false.
      if (delegate != nullptr) delegate->showMicrophoneMuteTipView(true, originXOf(microphoneButtonView));
    } else {
      microphoneButton->setImageName(look("静音-关闭", true));
    }
  } else if (key == QLatin1String("SpeakerButtonView") || key == QLatin1String("RtcLargeMeetingSpeakerButtonView")) {
    // Both speaker buttons share this flag. Unlike the microphone and camera branches, this one
    // leaves the arrow alone; it shows once the pointer reaches the extend view.
    isMouseOnSpeaker = true;
    MeetingTabbarButton* speaker =
        key == QLatin1String("SpeakerButtonView") ? speakerButton : rtcLargeMeetingSpeakerButton;
    speaker->setImageName(look(isOff(speaker) ? "扬声器-关闭" : "扬声器-开启", true));
  } else if (key == QLatin1String("CameraButtonView")) {
    // cameraDeviceCountChange reads this flag when it picks the camera's look after cameras come
    // or go.
    isMouseOnCamera = true;
    cameraArrowButton->show();
    cameraButton->setImageName(look(isOff(cameraButton) ? "摄像头-关闭" : "摄像头-开启", true));
  } else if (key == QLatin1String("RtcLargeMeetingCameraButtonView")) {
    // Kept apart from the ordinary camera because no arrow is shown here; on leaving, the two need
    // the same steps and share one branch.
    isMouseOnCamera = true;
    rtcLargeMeetingCameraButton->setImageName(
        look(isOff(rtcLargeMeetingCameraButton) ? "摄像头-关闭" : "摄像头-开启", true));
  } else if (key == QLatin1String("MicrophoneExtendView") || key == QLatin1String("SpeakerExtendView") ||
             key == QLatin1String("CameraExtendView") || key == QLatin1String("RtcLargeMeetingSpeakerExtendView")) {
    // The last choice needs no test: the condition above admits only these four keys.
    MeetingTabbarButton* arrow = key == QLatin1String("MicrophoneExtendView") ? microphoneArrowButton
                                 : key == QLatin1String("SpeakerExtendView")  ? speakerArrowButton
                                 : key == QLatin1String("CameraExtendView")   ? cameraArrowButton
                                                                              : rtcLargeMeetingSpeakerArrowButton;
    // The arrow may still be hidden when the pointer comes straight to it, so it is shown before
    // its image changes.
    arrow->show();
    arrow->setImageName(look("三角箭头", true));
  } else if (key == QLatin1String("RtcLargeMeetingCameraExtendView")) {
    rtcLargeMeetingCameraArrow->setImageName(look("三角箭头", true));
  } else if (key == QLatin1String("MeetingMemberButtonView")) {
    meetingMemberButton->setImageName(look("会议管理", true));
  } else if (key == QLatin1String("RtcLargeMeetingMemberButtonView")) {
    rtcLargeMeetingMemberButton->setImageName(look("与会方", true));
  } else if (key == QLatin1String("InviteButtonView")) {
    inviteButton->setImageName(look("邀请", true));
  } else if (key == QLatin1String("RtcLargeMeetingInviteButtonView")) {
    rtcLargeMeetingInviteButton->setImageName(look("邀请", true));
  } else if (key == QLatin1String("ShareButtonView")) {
    // State 1 gives "共享-hover", any other state "停止共享-hover": the image names what can be done
    // next, not what is going on.
    shareButton->setImageName(look(isOff(shareButton) ? "共享" : "停止共享", true));
  } else if (key == QLatin1String("EndMeetingButtonView")) {
    endMeetingButton->setImageName(look("挂断", true));
  } else if (key == QLatin1String("RtcLargeMeetingEndButtonView")) {
    rtcLargeMeetingEndButton->setImageName(look("挂断", true));
  } else if (key == QLatin1String("ApplySpeakerButtonView") ||
             key == QLatin1String("RtcLargeMeetingApplySpeakerView")) {
    MeetingTabbarButton* apply =
        key == QLatin1String("ApplySpeakerButtonView") ? applySpeakerButton : rtcLargeMeetingApplySpeakerButton;
    // A disabled button does not react to the pointer and keeps the image it has.
    if (apply->isEnabled()) apply->setImageName(look("申请发言", true));
  } else if (key == QLatin1String("RecordButtonView")) {
    recordStatusButton->setImageName(look(isOff(recordStatusButton) ? "工具栏开始录像" : "工具栏结束录像", true));
  } else if (key == QLatin1String("DataMeetingButtonView")) {
    dataMeetingStatusButton->setImageName(look(isOff(dataMeetingStatusButton) ? "数据协作" : "停止协作", true));
  }
}

// The state is read again here rather than remembered from entering. If a camera goes from state 1
// to another state under the pointer, it leaves with "摄像头-开启-normal", not the closed image.
void MeetingTabbarViewController::mouseExited(const QString& key) {
  using tabbarhover_local::isOff;
  using tabbarhover_local::look;
  if (key == QLatin1String("MicrophoneButtonView")) {
    isMouseOnMicrophone = false;
    if (!existInputDevice) {
      microphoneButton->setImageName(look("静音-开启", false));
    } else if (isOff(microphoneButton)) {
      microphoneButton->setImageName(look("静音-开启", false));
      if (delegate != nullptr) delegate->showMicrophoneMuteTipView(false, originXOf(microphoneButtonView));
    } else {
      microphoneButton->setImageName(look("静音-关闭", false));
    }
  } else if (key == QLatin1String("SpeakerButtonView") || key == QLatin1String("RtcLargeMeetingSpeakerButtonView")) {
    isMouseOnSpeaker = false;
    MeetingTabbarButton* speaker =
        key == QLatin1String("SpeakerButtonView") ? speakerButton : rtcLargeMeetingSpeakerButton;
    speaker->setImageName(look(isOff(speaker) ? "扬声器-关闭" : "扬声器-开启", false));
  } else if (key == QLatin1String("CameraButtonView") || key == QLatin1String("RtcLargeMeetingCameraButtonView")) {
    // One flag serves both camera buttons, so leaving either clears it.
    isMouseOnCamera = false;
    MeetingTabbarButton* camera = key == QLatin1String("CameraButtonView") ? cameraButton : rtcLargeMeetingCameraButton;
    camera->setImageName(look(isOff(camera) ? "摄像头-关闭" : "摄像头-开启", false));
  } else if (key == QLatin1String("MicrophoneExtendView") || key == QLatin1String("SpeakerExtendView") ||
             key == QLatin1String("CameraExtendView") || key == QLatin1String("RtcLargeMeetingSpeakerExtendView") ||
             key == QLatin1String("RtcLargeMeetingCameraExtendView")) {
    // The arrow stays visible; only its image rests again.
    MeetingTabbarButton* arrow = key == QLatin1String("MicrophoneExtendView") ? microphoneArrowButton
                                 : key == QLatin1String("SpeakerExtendView")  ? speakerArrowButton
                                 : key == QLatin1String("CameraExtendView")   ? cameraArrowButton
                                 : key == QLatin1String("RtcLargeMeetingSpeakerExtendView")
                                     ? rtcLargeMeetingSpeakerArrowButton
                                     : rtcLargeMeetingCameraArrow;
    // Nothing hides the arrow here, so an arrow shown by hovering can still be reached after the
    // pointer has left the button.
    arrow->setImageName(look("三角箭头", false));
  } else if (key == QLatin1String("MeetingMemberButtonView")) {
    meetingMemberButton->setImageName(look("会议管理", false));
  } else if (key == QLatin1String("RtcLargeMeetingMemberButtonView")) {
    rtcLargeMeetingMemberButton->setImageName(look("与会方", false));
  } else if (key == QLatin1String("InviteButtonView")) {
    inviteButton->setImageName(look("邀请", false));
  } else if (key == QLatin1String("RtcLargeMeetingInviteButtonView")) {
    rtcLargeMeetingInviteButton->setImageName(look("邀请", false));
  } else if (key == QLatin1String("ShareButtonView")) {
    shareButton->setImageName(look(isOff(shareButton) ? "共享" : "停止共享", false));
  } else if (key == QLatin1String("EndMeetingButtonView")) {
    endMeetingButton->setImageName(look("挂断", false));
  } else if (key == QLatin1String("RtcLargeMeetingEndButtonView")) {
    rtcLargeMeetingEndButton->setImageName(look("挂断", false));
  } else if (key == QLatin1String("ApplySpeakerButtonView") ||
             key == QLatin1String("RtcLargeMeetingApplySpeakerView")) {
    MeetingTabbarButton* apply =
        key == QLatin1String("ApplySpeakerButtonView") ? applySpeakerButton : rtcLargeMeetingApplySpeakerButton;
    // The same test as on entering, so a disabled button's image is not replaced by the resting
    // one.
    if (apply->isEnabled()) apply->setImageName(look("申请发言", false));
  } else if (key == QLatin1String("RecordButtonView")) {
    // The third argument drops the suffix: in state 1 the resting image is "工具栏开始录像", without
    // "-normal". Leaving it out would ask for a differently named image.
    recordStatusButton->setImageName(
        look(isOff(recordStatusButton) ? "工具栏开始录像" : "工具栏结束录像", false, true));
  } else if (key == QLatin1String("DataMeetingButtonView")) {
    // Unlike the recording button, this one rests on a suffixed image: state 1 gives
    // "数据协作-normal".
    dataMeetingStatusButton->setImageName(look(isOff(dataMeetingStatusButton) ? "数据协作" : "停止协作", false));
  }
}

}  // namespace orbui
