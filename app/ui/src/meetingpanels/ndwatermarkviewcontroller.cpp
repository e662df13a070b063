#include "meetingpanels/ndwatermarkviewcontroller.h"

namespace orbui {

NDWaterMarkViewController::NDWaterMarkViewController() : MeetingPanel() {}
void NDWaterMarkViewController::setDelegate(MeetingViewController*) { logCall("setDelegate"); }
void NDWaterMarkViewController::createWaterMarkView(const QString& name) {
  waterMarkText_ = name;
  logCall("createWaterMarkView", name);
}

}  // namespace orbui
