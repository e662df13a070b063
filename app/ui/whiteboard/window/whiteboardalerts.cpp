#include "whiteboard/window/whiteboardalerts.h"

namespace orbui {

ManagerExitDataMeetingAlertViewController::ManagerExitDataMeetingAlertViewController() = default;
ManagerExitDataMeetingAlertViewController::~ManagerExitDataMeetingAlertViewController() = default;
void ManagerExitDataMeetingAlertViewController::showInView(QWidget*) {}
void ManagerExitDataMeetingAlertViewController::initEndDataMeetingButtonTitle(const QString&, WbAlertCallback) {}
void ManagerExitDataMeetingAlertViewController::initExitDataMeetingButtonTitle(const QString&, WbAlertCallback) {}
void ManagerExitDataMeetingAlertViewController::initBackButtonTitle(const QString&, WbAlertCallback) {}
void ManagerExitDataMeetingAlertViewController::endDataMeetingButtonClicked() {}
void ManagerExitDataMeetingAlertViewController::exitDataMeetingButtonClicked() {}
void ManagerExitDataMeetingAlertViewController::backButtonClicked() {}
void ManagerExitDataMeetingAlertViewController::clearView() {}
void ManagerExitDataMeetingAlertViewController::loadView() {}
void ManagerExitDataMeetingAlertViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }

SaveDataMeetingAlertViewController::SaveDataMeetingAlertViewController() = default;
SaveDataMeetingAlertViewController::~SaveDataMeetingAlertViewController() = default;
void SaveDataMeetingAlertViewController::showInView(QWidget*) {}
void SaveDataMeetingAlertViewController::initSaveButtonTitle(const QString&, WbAlertCallback) {}
void SaveDataMeetingAlertViewController::initDonotSaveButtonTitle(const QString&, WbAlertCallback) {}
void SaveDataMeetingAlertViewController::initBackButtonTitle(const QString&, WbAlertCallback) {}
void SaveDataMeetingAlertViewController::saveButtonClicked() {}
void SaveDataMeetingAlertViewController::donotSaveButtonClicked() {}
void SaveDataMeetingAlertViewController::backButtonClicked() {}
void SaveDataMeetingAlertViewController::clearView() {}
void SaveDataMeetingAlertViewController::loadView() {}
void SaveDataMeetingAlertViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }

SaveWhiteBoardFilePathAlertViewController::SaveWhiteBoardFilePathAlertViewController() = default;
SaveWhiteBoardFilePathAlertViewController::~SaveWhiteBoardFilePathAlertViewController() = default;
void SaveWhiteBoardFilePathAlertViewController::initAlertViewWithTitleString(const QString&, const QString&) {}
void SaveWhiteBoardFilePathAlertViewController::lookPathButtonClicked() {}
void SaveWhiteBoardFilePathAlertViewController::cancelButtonClicked() {}
void SaveWhiteBoardFilePathAlertViewController::selectFileInFinder() {}
void SaveWhiteBoardFilePathAlertViewController::clearView() {}
void SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting(std::function<void(const QString&)>) {}
void SaveWhiteBoardFilePathAlertViewController::loadView() {}
void SaveWhiteBoardFilePathAlertViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }

SaveWhiteBoardFilePathAlertWindowController::SaveWhiteBoardFilePathAlertWindowController() = default;
SaveWhiteBoardFilePathAlertWindowController::~SaveWhiteBoardFilePathAlertWindowController() = default;
void SaveWhiteBoardFilePathAlertWindowController::showCenteredOver(QWidget*, bool) {}
void SaveWhiteBoardFilePathAlertWindowController::loadWindow() {}
void SaveWhiteBoardFilePathAlertWindowController::windowDidLoad() {}

}  // namespace orbui

#include "moc_whiteboardalerts.cpp"
