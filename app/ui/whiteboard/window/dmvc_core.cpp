#include "whiteboard/window/datameetingviewcontroller.h"

#include "orb/whiteboard/datameetingmodel.h"
#include "wb/drawnpages.h"
#include "wb/whiteboardview.h"
#include "wbqt/qtboardimages.h"

namespace orbui {

namespace dmvc_core_local {
DataMeetingViewController::ModelFactory& modelFactory() {
  static DataMeetingViewController::ModelFactory factory;
  return factory;
}
}  // namespace dmvc_core_local

void DataMeetingViewController::setModelFactory(ModelFactory factory) { dmvc_core_local::modelFactory() = std::move(factory); }

DataMeetingViewController::DataMeetingViewController()
    : boardImages_(std::make_shared<wb::QtBoardImages>()),
      whiteBoardView_(std::make_unique<wb::WhiteBoardView>(boardImages_)),
      drawnPages_(std::make_unique<wb::DrawnPages>()) {
  if (dmvc_core_local::modelFactory()) dataMeetingModel = dmvc_core_local::modelFactory()();
  if (!dataMeetingModel) dataMeetingModel = orb::DataMeetingModel::create();
  setModelCallback();
}

DataMeetingViewController::~DataMeetingViewController() = default;

void DataMeetingViewController::loadView() {}
void DataMeetingViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
void DataMeetingViewController::freshUIByLanguage() {}
void DataMeetingViewController::resizeEvent(QResizeEvent* event) { OrbMacViewController::resizeEvent(event); }
void DataMeetingViewController::loadBoardArea() {}
void DataMeetingViewController::layoutBoardArea() {}
QRect DataMeetingViewController::perTabFrame() const { return {}; }
void DataMeetingViewController::setModelCallback() {}
void DataMeetingViewController::clearViewController() {}
void DataMeetingViewController::addNewWhiteboardWindowByTabId(const std::string& tabId) {}
void DataMeetingViewController::deleteWhiteboardWindowByTabId(const std::string& tabId) {}
void DataMeetingViewController::deleteAllWhiteboardWindow() {}
void DataMeetingViewController::updateWhiteboardWindowByIsFullScreen(bool fullScreen) {}
void DataMeetingViewController::updateWhiteBoardWindowDidEnterFullScreen() {}
void DataMeetingViewController::updateWhiteBoardCollectionView() {}
void DataMeetingViewController::showHintViewWithHintString(const QString& text) {}
void DataMeetingViewController::deleteApplyOperateTimer() {}
WhiteboardViewController* DataMeetingViewController::perTabViewController(const std::string& tabId) const { return {}; }
wb::WhiteBoardView* DataMeetingViewController::perTabView(const std::string& tabId) const { return {}; }
QSize DataMeetingViewController::boardSize() const { return {}; }
size_t DataMeetingViewController::boardsCount() const { return {}; }
QWidget* DataMeetingViewController::dataMeetingWindow() const { return {}; }

}  // namespace orbui

#include "moc_datameetingviewcontroller.cpp"
