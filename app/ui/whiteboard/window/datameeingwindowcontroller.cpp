#include "whiteboard/window/datameeingwindowcontroller.h"

namespace orbui {

DataMeeingWindowController::DataMeeingWindowController() = default;
DataMeeingWindowController::~DataMeeingWindowController() = default;
QSize DataMeeingWindowController::windowWillResize(QSize proposed, QSize, QSize screen) {
  return proposed == screen ? proposed : QSize(kWidth, kHeight);
}
bool DataMeeingWindowController::isScreenSized(QSize frame, QSize screen) { return frame == screen; }
void DataMeeingWindowController::windowDidResize() {}
bool DataMeeingWindowController::windowShouldClose() { return false; }
void DataMeeingWindowController::windowDidEnterFullScreen() {}
void DataMeeingWindowController::orderFront() { showWindow(); }
void DataMeeingWindowController::orderOut() { hide(); }
void DataMeeingWindowController::orderBack() { lower(); }
void DataMeeingWindowController::closeWindow() {
  closing_ = true;
  close();
  closing_ = false;
}
void DataMeeingWindowController::loadWindow() {}
void DataMeeingWindowController::windowDidLoad() {}
void DataMeeingWindowController::resizeEvent(QResizeEvent* event) { OrbMacWindowController::resizeEvent(event); }
void DataMeeingWindowController::closeEvent(QCloseEvent* event) { OrbMacWindowController::closeEvent(event); }

}  // namespace orbui

#include "moc_datameeingwindowcontroller.cpp"
