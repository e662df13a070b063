#include "meetingpanels/approvespeakerviewcontroller.h"

namespace orbui {

ApproveSpeakerViewController::ApproveSpeakerViewController() : StandInPanel() {}
void ApproveSpeakerViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void ApproveSpeakerViewController::closeApproveSpeakerView() {
  logCall("closeApproveSpeakerView");
  removeFromSuperview();
}

ApproveManagerViewController::ApproveManagerViewController() : StandInPanel() {}
void ApproveManagerViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void ApproveManagerViewController::closeApproveManagerView() {
  logCall("closeApproveManagerView");
  removeFromSuperview();
}

ApproveOperaterViewController::ApproveOperaterViewController() : StandInPanel() {}
void ApproveOperaterViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void ApproveOperaterViewController::closeApproveOperaterView() {
  logCall("closeApproveOperaterView");
  removeFromSuperview();
}

NDWaterMarkViewController::NDWaterMarkViewController() : StandInPanel() {}
void NDWaterMarkViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void NDWaterMarkViewController::createWaterMarkView(const QString& name) {
  waterMarkText_ = name;
  logCall("createWaterMarkView", name);
}

}  // namespace orbui
