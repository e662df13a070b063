#pragma once
// The privacy policy in a window of its own: the application's resource
// HTML (kPolicyResource) in a text browser, inside a frame with a 1-point
// grey border. Nothing is loaded from outside the application's resources;
// a link in the text opens in the user's browser (http(s) only, through
// AboutViewController::openWebAddress). No page of the application opens it
// now (the About page's privacy link opens the policy on the web).
//
//   auto* privacy = OrbViewController::shareInstance<PrivacyContentViewController>();
//   privacy->initPrivacyContentView();
//   privacy->show();

#include <QPoint>

#include "base/orbviewcontroller.h"

class QMouseEvent;
class QTextBrowser;

namespace orbui {

class PrivacyContentViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The policy's HTML among the application's resources.
  static constexpr const char* kPolicyResource = "qrc:/orb/privacy/privacy.html";

  explicit PrivacyContentViewController(QWidget* parent = nullptr);
  ~PrivacyContentViewController() override;

  // Sets the window up and loads the policy.
  void initPrivacyContentView();
  void freshUIByLanguage() override {}
  void clearViewController() override {}

  // ---- outlets
  QWidget* privacyBackgroundView = nullptr;
  QTextBrowser* privacyWebView = nullptr;

 protected:
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;
  // The window moves by its background.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint dragOffset_;
  bool dragging_ = false;
};

}  // namespace orbui
