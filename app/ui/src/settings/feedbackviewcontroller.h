#pragma once
// The feedback page: the text, the log switch, the submit.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class FeedbackViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit FeedbackViewController(QWidget* parent = nullptr);
};

}  // namespace orbui
