// The toolbar's default host: the meeting view's answers. The bar asks the
// meeting view that exists (it never makes one: without a meeting view every
// click is allowed and there is no model to mute).
#include <memory>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/meeting/meetingmodel.h"

namespace orbui {

namespace tabbarhost {

class SharedMeetingViewHost : public MeetingTabBarHost {
 public:
  bool needExecuteButtonAction() override {
    const MeetingViewController* view = meetingView();
    return view == nullptr || view->needExecuteButtonAction();
  }
  bool isCanShowTemporaryMicrophoneWindow() override {
    const MeetingViewController* view = meetingView();
    return view == nullptr || view->isCanShowTemporaryMicrophoneWindow();
  }
  void muteLocalMicrophone() override {
    const MeetingViewController* view = meetingView();
    if (view == nullptr) return;
    if (const std::shared_ptr<orb::MeetingModel> model = view->meetingModel()) model->changeLocalMute(true);
  }

 private:
  static MeetingViewController* meetingView() {
    return OrbViewController::registeredInstance<MeetingViewController>();
  }
};

}  // namespace tabbarhost

std::shared_ptr<MeetingTabBarHost> makeDefaultTabBarHost() {
  return std::make_shared<tabbarhost::SharedMeetingViewHost>();
}

}  // namespace orbui
