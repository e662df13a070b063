/*
 * Shows the policy's HTML in a text browser inside a bordered frame. loadView builds the widgets
 * and resizeEvent places them, while initPrivacyContentView prepares the window, registers the
 * resource and then sets the source. PrivacyTextBrowser filters the resources the text asks for
 * and passes clicked links on. Left presses that reach the view itself start a drag of the whole
 * window.
 */
#include "settings/privacycontentviewcontroller.h"

#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QUrl>

#include <mutex>

#include "settings/aboutviewcontroller.h"

// The policy's resource is compiled into the static library: registered on
// first use (outside any namespace, as Qt asks).
void orbuiPrivacyRegisterResource() { Q_INIT_RESOURCE(orbprivacy); }

namespace orbui {

namespace privacy_local {

constexpr int kPrivacyWidth = 640;
constexpr int kPrivacyHeight = 560;
constexpr int kFrameMargin = 20;

// The policy's text: loads only the application's own resources (no file,
// no network), and hands links to the browser seam instead of following
// them.
class PrivacyTextBrowser final : public QTextBrowser {
 public:
  explicit PrivacyTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With link opening off, a click still emits anchorClicked but the browser keeps showing the
    // policy.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { AboutViewController::openWebAddress(url.toString(QUrl::FullyEncoded)); });
  }

  QVariant loadResource(int type, const QUrl& name) override {
    // A relative name is taken from the current page: "a.png" in qrc:/orb/privacy/privacy.html
    // becomes qrc:/orb/privacy/a.png. Any other scheme gets an empty result.
    const QUrl resolved = source().resolved(name);
    if (resolved.scheme() != QLatin1String("qrc")) return {};
    return QTextBrowser::loadResource(type, resolved);
  }
};

}  // namespace privacy_local

PrivacyContentViewController::PrivacyContentViewController(QWidget* parent) : OrbMacViewController(parent) {}

PrivacyContentViewController::~PrivacyContentViewController() = default;

void PrivacyContentViewController::loadView() {
  resize(privacy_local::kPrivacyWidth, privacy_local::kPrivacyHeight);
  privacyBackgroundView = named(new QWidget(this), "privacyBackgroundView");
  privacyBackgroundView->setAttribute(Qt::WA_StyledBackground, true);
  privacyBackgroundView->setStyleSheet(
      QStringLiteral("#privacyBackgroundView { border: 1px solid rgb(230, 230, 230); background: white; }"));
  privacyWebView = named(new privacy_local::PrivacyTextBrowser(privacyBackgroundView), "privacyWebView");
  privacyWebView->setFrameShape(QFrame::NoFrame);
  privacyWebView->setAccessibleName(QStringLiteral("隐私政策"));
}

void PrivacyContentViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  // A resize may come before loadView has made the frame.
  if (privacyBackgroundView == nullptr) return;
  const int m = privacy_local::kFrameMargin;
  // At 640 by 560 the frame is 600 by 520; the browser, inset by 1 so that it does not cover the
  // border, is 598 by 518.
  privacyBackgroundView->setGeometry(m, m, width() - 2 * m, height() - 2 * m);
  privacyWebView->setGeometry(1, 1, privacyBackgroundView->width() - 2, privacyBackgroundView->height() - 2);
}

void PrivacyContentViewController::initPrivacyContentView() {
  loadViewIfNeeded();
  // 1.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);
  // 2. An untitled window of a fixed size, with only its close button.
  QWidget* top = window();
  top->setWindowTitle(QString());
  // Only a view that is its own window changes its flags; a host window keeps its own.
  // setWindowFlags hides the widget, so the caller shows it afterwards.
  if (top == this) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  }
  top->setFixedSize(top->size());
  // 3. The frame's border (the style sheet of loadView). 4.
  static std::once_flag registered;
  // Once per process, however many views there are, and before setSource, which could not find the
  // policy otherwise.
  std::call_once(registered, [] { orbuiPrivacyRegisterResource(); });
  privacyWebView->setSource(QUrl(QString::fromLatin1(kPolicyResource)), QTextDocument::HtmlResource);
}

void PrivacyContentViewController::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    // Keeps the pointer's distance from the frame's corner, which is the point move() sets. A
    // press at (130, 110) on a window at (100, 100) stores (30, 10); a move to (150, 140) then
    // puts the window at (120, 130).
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    event->accept();
    return;
  }
  OrbMacViewController::mousePressEvent(event);
}

void PrivacyContentViewController::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    window()->move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
    return;
  }
  // A move without the left button ends the drag.
  dragging_ = false;
  OrbMacViewController::mouseMoveEvent(event);
}

}  // namespace orbui
