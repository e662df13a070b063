#pragma once
// ChatMessageAlertViewController: the new-message popup's page.

#include "base/orbviewcontroller.h"

namespace orbui {

class ChatMessageAlertViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit ChatMessageAlertViewController(QWidget* parent = nullptr);
  ~ChatMessageAlertViewController() override;
  void closeChatMessageAlertView();
};

}  // namespace orbui
