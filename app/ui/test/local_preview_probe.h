#pragma once
// The camera's preview layer as the speaker window's view takes it (the
// view shows the local preview only with the keep-capture flag on and a
// factory of tiles installed): the probe installs a factory, turns the flag
// on, and keeps the preview in a holder of its own until the view takes it.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "orb/meeting/meetingports.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbuitest {

class LocalPreviewProbe {
 public:
  LocalPreviewProbe()
      : previousFactory_(orb::VideoViewFactory::defaultFactory()),
        previousKeep_(orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize()),
        factory_(std::make_shared<orbui::QtVideoViewFactory>()) {
    orb::VideoViewFactory::installDefault(factory_);
    orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(true);
    preview_ = factory_->cameraCapturerPreviewLayer();
    giveBack();
  }
  ~LocalPreviewProbe() {
    orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(previousKeep_);
    orb::VideoViewFactory::installDefault(previousFactory_);
    delete preview_.data();
  }
  LocalPreviewProbe(const LocalPreviewProbe&) = delete;
  LocalPreviewProbe& operator=(const LocalPreviewProbe&) = delete;

  // The view holds the preview (taken since the last give-back).
  bool takenBy(const QWidget* view) const { return preview_ != nullptr && preview_->parentWidget() == view; }
  // The preview back in the holder: a later hand-over shows again.
  void giveBack() {
    if (preview_ != nullptr) preview_->setParent(&holder_);
  }

 private:
  std::shared_ptr<orb::VideoViewFactory> previousFactory_;
  bool previousKeep_ = false;
  std::shared_ptr<orbui::QtVideoViewFactory> factory_;
  QWidget holder_;
  QPointer<QWidget> preview_;
};

}  // namespace orbuitest
