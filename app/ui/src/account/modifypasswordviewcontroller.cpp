#include "account/modifypasswordviewcontroller.h"

namespace orbui {

ModifyPasswordViewController::ModifyPasswordViewController(QWidget* parent) : MasterStandInPage("ModifyPasswordViewController", parent) {}
void ModifyPasswordViewController::showModifyPasswordAlertView() { logCall("showModifyPasswordAlertView"); }
void ModifyPasswordViewController::showModifyPasswordInputView() { logCall("showModifyPasswordInputView"); }

}  // namespace orbui
