#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

void DataMeetingViewController::initDataMeetingView() {}
void DataMeetingViewController::displayButtonsToolTip() {}
void DataMeetingViewController::displayDefaultView() {}
void DataMeetingViewController::displayDefaultPencil() {}
void DataMeetingViewController::getDefaultShapeButton() {}
void DataMeetingViewController::getDefaultEraseButton() {}
void DataMeetingViewController::getDefaultLineWidthButton() {}
void DataMeetingViewController::getDefaultLineColorState() {}
void DataMeetingViewController::dismissDrawingView() {}
void DataMeetingViewController::showDrawingView(int32_t type) {}
void DataMeetingViewController::setDrawingViewScale() {}
void DataMeetingViewController::showScaleNumberString(const orb::OperationPtr& matrixOperation) {}
void DataMeetingViewController::showScaleButtonTitleWithString(const QString& title) {}
void DataMeetingViewController::displayLastChooseOperationButton() {}
void DataMeetingViewController::updateUndoButtonState() {}
void DataMeetingViewController::applyOperateTimeCount() {}
QString DataMeetingViewController::zoomTitle(double a) { return {}; }
void DataMeetingViewController::pencilButtonClicked() {}
void DataMeetingViewController::textBoxButtonClicked() {}
void DataMeetingViewController::shapeButtonClicked() {}
void DataMeetingViewController::eraseButtonClicked() {}
void DataMeetingViewController::lineWidthButtonClicked() {}
void DataMeetingViewController::chooseColorButtonClicked() {}
void DataMeetingViewController::dragScreenButtonClicked() {}
void DataMeetingViewController::undoButtonClicked() {}
void DataMeetingViewController::redoButtonClicked() {}
void DataMeetingViewController::chooseImageButtonClicked() {}
void DataMeetingViewController::insertImageButtonClicked() {}
void DataMeetingViewController::scaleButtonClicked() {}
void DataMeetingViewController::scalabilityButtonClicked() {}
void DataMeetingViewController::applyOperationButtonClicked() {}
void DataMeetingViewController::chooseTextBoxFontSizeButtonClicked(int tag) {}
void DataMeetingViewController::chooseDrawingShapeButtonClicked(int tag) {}
void DataMeetingViewController::chooseEraseButtonClicked(int tag) {}
void DataMeetingViewController::chooseLineWidthButtonClicked(int tag) {}
void DataMeetingViewController::chooseLineColorButtonClicked(int tag) {}
void DataMeetingViewController::chooseScreenZoomButtonClicked(int tag) {}
void DataMeetingViewController::chooseCustomColorPanel() {}
void DataMeetingViewController::chooseCustomColor(const QColor& colour) {}
void DataMeetingViewController::removedAllOperationButtonSelectedState() {}
void DataMeetingViewController::removedAllTextBoxFontSizeButtonSelectedState() {}
void DataMeetingViewController::removedAllShapeButtonSelectedState() {}
void DataMeetingViewController::removedAllEraseButtonSelectedState() {}
void DataMeetingViewController::removedAllLineWidthButtonSelectedState() {}
void DataMeetingViewController::removedAllLineColorButtonSelectedState() {}
void DataMeetingViewController::removedAllScreenZoomButtonSelectedState() {}
WbImageButton* DataMeetingViewController::popupChoice(int tag) const { return {}; }
WbImageButton* DataMeetingViewController::toolButton(int tag) const { return {}; }
void DataMeetingViewController::loadToolBar() {}
void DataMeetingViewController::layoutToolBar() {}

}  // namespace orbui
