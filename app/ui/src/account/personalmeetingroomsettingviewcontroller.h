#pragma once
// The personal meeting room settings page.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class PersonalMeetingRoomSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit PersonalMeetingRoomSettingViewController(QWidget* parent = nullptr);
  void initPersonalMeetingRoomSettingView();
};

}  // namespace orbui
