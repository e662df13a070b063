#include "settings/feedbackviewcontroller.h"

namespace orbui {

FeedbackViewController::FeedbackViewController(QWidget* parent) : MasterStandInPage("FeedbackViewController", parent) {}

}  // namespace orbui
