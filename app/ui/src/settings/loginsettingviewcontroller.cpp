/*
 * Builds the settings switcher and swaps its pages. One page index runs through the button tables,
 * the buttons' tags, settingButtonArray and settingViewControllerArray, so they must keep the same
 * order. A click goes through settingButtonClicked to selectPage, which takes the shown page out
 * of contentView and puts the chosen one in. No variable records the selection: the shown page is
 * the one whose parent is contentView, and the destructor, the layout and shownPage rely on that.
 * The widgets are null until the view is loaded, so the opening methods call loadViewIfNeeded
 * before they touch them.
 */
#include "settings/loginsettingviewcontroller.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>

#include <string>

#include "chat/chatimages.h"
#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "settings/aboutviewcontroller.h"
#include "settings/audiosettingviewcontroller.h"
#include "settings/feedbackviewcontroller.h"
#include "settings/generalsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"
#include "settings/safetysettingviewcontroller.h"
#include "settings/serversettingviewcontroller.h"
#include "settings/videosettingviewcontroller.h"

namespace orbui {

namespace loginsettingvc_local {

// The page table: button titles (six spaces first) and outlet names.
constexpr const char* kButtonTitles[LoginSettingViewController::kPageCount] = {
    "      通用设置", "      服务器设置", "      视频设置", "      音频设置", "      安全设置", "      关于", "      反馈"};
// Entry i names the button whose tag is i, so a page that is added or moved needs the same change
// here, in the titles, in the tops and in PageIndex.
constexpr const char* kButtonNames[LoginSettingViewController::kPageCount] = {
    "generalSettingButton", "serverSettingButton", "videoSettingButton", "audioSettingButton",
    "safetySettingButton",  "aboutButton",         "feedbackButton"};
// The buttons' tops in the layout (the three moving ones are set on opening).
constexpr int kLayoutTops[LoginSettingViewController::kPageCount] = {53, 53, 99, 145, 191, 237, 283};
constexpr int kBannerHeight = 40;

// Each arg() fills the lowest-numbered marker still left, so the selector goes in first and the
// three channels follow: "QWidget", 232, 234, 235 gives "QWidget { background-color: rgb(232, 234,
// 235); }".
QString colourSheet(const char* selector, int r, int g, int b) {
  return QStringLiteral("%1 { background-color: rgb(%2, %3, %4); }").arg(QString::fromLatin1(selector)).arg(r).arg(g).arg(b);
}

void settingLog(const QString& text) { orb::ConsoleLog(text.toStdString()); }

}  // namespace loginsettingvc_local

namespace l_lsvc = loginsettingvc_local;

LoginSettingViewController::LoginSettingViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("LoginSettingViewController"));
}

// Qt deletes a widget's children in the base destructor, which runs after this body. Detaching the
// page here, while contentView still exists, keeps it out of that.
LoginSettingViewController::~LoginSettingViewController() {
  // The pages live on as their classes' shared instances.
  for (const QPointer<OrbViewController>& page : settingViewControllerArray) {
    if (page && page->parentWidget() == contentView) {
      page->hide();
      page->setParent(nullptr);
    }
  }
}

void LoginSettingViewController::loadView() {
  resize(kViewWidth, kViewHeight);
  setMinimumSize(kViewWidth, kViewHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  generalSettingButton = new QPushButton(this);
  serverSettingButton = new QPushButton(this);
  videoSettingButton = new QPushButton(this);
  audioSettingButton = new QPushButton(this);
  safetySettingButton = new QPushButton(this);
  aboutButton = new QPushButton(this);
  feedbackButton = new QPushButton(this);

  separateView = named(new QWidget(this), "separateView");
  separateView->setAttribute(Qt::WA_StyledBackground, true);
  separateView->setStyleSheet(l_lsvc::colourSheet("QWidget", 232, 234, 235));

  contentView = named(new QWidget(this), "contentView");

  messageView = named(new QWidget(this), "messageView");
  messageView->setAttribute(Qt::WA_StyledBackground, true);
  // The selector goes by object name, so the two labels inside do not get a dark box of their own.
  // An alpha of 178 out of 255 is about 70 percent.
  messageView->setStyleSheet(QStringLiteral("#messageView { background-color: rgba(0, 0, 0, 178); border-radius: 5px; }"));
  messageImageView = named(makeTextLabel(messageView), "messageImageView");
  messageImageView->setAccessibleName(QStringLiteral("警告"));
  messageImageView->setFixedSize(16, 16);
  setNamedImage(messageImageView, QStringLiteral("警告"));
  messageLabel = named(makeTextLabel(messageView), "messageLabel");
  messageLabel->setAlignment(Qt::AlignCenter);
  messageLabel->setStyleSheet(QStringLiteral("color: white;"));
  QFont font = messageLabel->font();
  // showMessageWithString measures its text at this same 13 pixels; changing one without the other
  // makes the banner's width wrong for its text.
  font.setPixelSize(13);
  messageLabel->setFont(font);
  messageView->hide();
}

// Fills the page array and the buttons before the first layout: layoutButtons returns at once
// while settingButtonArray is empty, so setButtonColor has to run ahead of it.
void LoginSettingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // 1. The seven pages, in page order.
  generalSettingViewController = shareInstance<GeneralSettingViewController>();
  serverSettingViewController = shareInstance<ServerSettingViewController>();
  videoSettingViewController = shareInstance<VideoSettingViewController>();
  audioSettingViewController = shareInstance<AudioSettingViewController>();
  safetySettingViewController = shareInstance<SafetySettingViewController>();
  aboutViewController = shareInstance<AboutViewController>();
  feedbackViewController = shareInstance<FeedbackViewController>();
  // Each slot points to the same object as the typed pointer it is filled from. Code that handles
  // the pages alike uses the slots; the Video and Audio initialisation uses the typed pointers.
  settingViewControllerArray = {generalSettingViewController.data(), serverSettingViewController.data(),
                                videoSettingViewController.data(),   audioSettingViewController.data(),
                                safetySettingViewController.data(),  aboutViewController.data(),
                                feedbackViewController.data()};
  // 2. The buttons.
  setButtonColor();
  layoutButtons();
}

void LoginSettingViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }

// Sets the buttons up completely, not just their colour. Every run adds another clicked connection
// to each button, so it belongs in viewDidLoad and not in a refresh.
void LoginSettingViewController::setButtonColor() {
  settingButtonArray = {generalSettingButton, serverSettingButton, videoSettingButton, audioSettingButton,
                        safetySettingButton,  aboutButton,         feedbackButton};
  for (int i = 0; i < kPageCount; ++i) {
    QPushButton* button = settingButtonArray[static_cast<size_t>(i)];
    named(button, l_lsvc::kButtonNames[i]);
    button->setText(QString::fromUtf8(l_lsvc::kButtonTitles[i]));
    // settingButtonClicked reads this number back to find the page.
    button->setProperty("tag", i);
    // Drops the six spaces that only indent the title: "      关于" becomes "关于".
    button->setAccessibleName(button->text().trimmed());
    button->setFlat(true);
    // Tab reaches the pages' buttons in their order (a click leaves the
    // keyboard where it is); Return or the space bar opens the page.
    button->setFocusPolicy(Qt::TabFocus);
    setButtonHighlighted(i, false);
    connect(button, &QPushButton::clicked, this, [this, button] { settingButtonClicked(button); });
    // Down the side in page order.
    if (i > 0) QWidget::setTabOrder(settingButtonArray[static_cast<size_t>(i - 1)], button);
  }
}

// The colour comes from the style sheet written here; the "highlighted" property records the
// state, and no rule in the sheet looks at it. settingButtonArray must be filled first.
void LoginSettingViewController::setButtonHighlighted(int index, bool highlighted) {
  QPushButton* button = settingButtonArray[static_cast<size_t>(index)];
  button->setProperty("highlighted", highlighted);
  const int r = highlighted ? 242 : 255;
  const int g = highlighted ? 244 : 255;
  const int b = highlighted ? 245 : 255;
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); color: black; border: none; "
                                       "text-align: left; }")
                            .arg(r)
                            .arg(g)
                            .arg(b));
}

// Takes the fixed tops and replaces the three that depend on login. Visible buttons lie 46 apart,
// which is kButtonHeight: 53, 99 and 145 before login, 53 to 283 after it. Hidden buttons are
// placed as well, so General and Server share the top 53 and only one of them may show.
void LoginSettingViewController::layoutButtons() {
  // A resize can arrive before viewDidLoad has filled the array.
  if (settingButtonArray[0] == nullptr) return;
  int tops[kPageCount];
  for (int i = 0; i < kPageCount; ++i) tops[i] = l_lsvc::kLayoutTops[i];
  tops[kServer] = serverSettingButtonTopConstraint;
  tops[kSafety] = safetySettingButtonTopConstraint;
  tops[kAbout] = aboutButtonTopConstraint;
  for (int i = 0; i < kPageCount; ++i) {
    settingButtonArray[static_cast<size_t>(i)]->setGeometry(0, tops[i], kButtonColumnWidth, kButtonHeight);
  }
  separateView->setGeometry(kButtonColumnWidth, 0, 1, height());
  // At the standard size the page area starts at x = 161 and is 664 - 160 - 1 = 503 wide.
  contentView->setGeometry(kButtonColumnWidth + 1, 0, width() - kButtonColumnWidth - 1, height());
  for (const QPointer<OrbViewController>& page : settingViewControllerArray) {
    if (page && page->parentWidget() == contentView) page->setGeometry(QRect(QPoint(0, 0), contentView->size()));
  }
  placeMessageView();
}

// Centres the banner over the whole view, button column included. A text 120 wide gives a banner
// of 220, placed at x = (664 - 220) / 2 = 222 and y = (430 - 40) / 2 = 195. With the image, the
// label starts at 44 and is 220 - 40 - 24 = 156 wide.
void LoginSettingViewController::placeMessageView() {
  if (messageView == nullptr) return;
  const int w = messageViewWidthConstraint;
  messageView->setGeometry((width() - w) / 2, (height() - l_lsvc::kBannerHeight) / 2, w, l_lsvc::kBannerHeight);
  // Not isVisible(), which is false for a child of a hidden widget: the banner is placed before it
  // is shown, and the image would then get no space.
  const bool image = !messageImageView->isHidden();
  // The image's 16 pixels and a gap of 8.
  const int imageSpace = image ? 24 : 0;
  messageImageView->move(20, (l_lsvc::kBannerHeight - messageImageView->height()) / 2);
  // The width constant is 0 until the first message, so without the clamp the label's width would
  // be negative.
  messageLabel->setGeometry(20 + imageSpace, 0, std::max(0, w - 40 - imageSpace), l_lsvc::kBannerHeight);
}

void LoginSettingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutButtons();
}

// ---- opening

void LoginSettingViewController::initLoginSettingViewWithLoginSuccess(bool loginSuccess, bool isShowVideo) {
  loadViewIfNeeded();
  // 1. The settings window's content, unless the in-meeting panel hosts it.
  if (!orb::OrbModel::getIsInFocusMode()) LoginSettingWindowController::hostSettingView(this);
  // 2.
  isShowSettingView = true;
  if (loginSuccess) {
    // 3.
    generalSettingButton->show();
    videoSettingButton->show();
    audioSettingButton->show();
    feedbackButton->show();
    serverSettingButton->hide();
    // The constants only take effect through layoutButtons, so they are set before it is called.
    safetySettingButtonTopConstraint = 191;
    aboutButtonTopConstraint = 237;
    layoutButtons();
    settingButtonClicked(generalSettingButton);
    // Passing through General takes out a Video page that was already showing, so this second
    // selection adds and initialises it again instead of returning early.
    if (isShowVideo) settingButtonClicked(videoSettingButton);
  } else {
    // 4.
    generalSettingButton->hide();
    videoSettingButton->hide();
    audioSettingButton->hide();
    feedbackButton->hide();
    serverSettingButton->show();
    serverSettingButtonTopConstraint = 53;
    safetySettingButtonTopConstraint = 99;
    aboutButtonTopConstraint = 145;
    layoutButtons();
    // This also takes out a page left from a logged-in opening, whose button may now be hidden.
    settingButtonClicked(serverSettingButton);
  }
}

void LoginSettingViewController::showAboutView() {
  loadViewIfNeeded();
  // Only selects the page: isShowSettingView, the hosting window and the choice of visible buttons
  // stay as they are.
  settingButtonClicked(aboutButton);
}

void LoginSettingViewController::showAudioView() {
  loadViewIfNeeded();
  // selectPage returns early for a page already in contentView and would skip its initialisation.
  // A released page gives nullptr here, and selectPage fetches a new one.
  if (OrbViewController* audio = settingPage(kAudio); audio != nullptr && audio->parentWidget() == contentView) {
    audio->hide();
    audio->setParent(nullptr);
  }
  settingButtonClicked(audioSettingButton);
}

// ---- selecting a page

OrbViewController* LoginSettingViewController::shownPage() const {
  // selectPage takes the other pages out before it adds one, so at most one slot matches.
  for (const QPointer<OrbViewController>& page : settingViewControllerArray) {
    if (page && page->parentWidget() == contentView) return page.data();
  }
  return nullptr;
}

void LoginSettingViewController::shownPageWillAppear() {
  // The cast gives nullptr both when no page is shown and when the page does not implement
  // SettingPageAppearing; nothing is called then.
  if (auto* appearing = dynamic_cast<SettingPageAppearing*>(shownPage())) appearing->viewWillAppear();
}

void LoginSettingViewController::settingButtonClicked(QPushButton* button) {
  if (button == nullptr) return;
  const int index = button->property("tag").toInt();
  // selectPage indexes the arrays without a check of its own. A button that has no tag reads as 0
  // and so passes as General.
  if (index < 0 || index >= kPageCount) return;
  selectPage(index);
}

void LoginSettingViewController::selectPage(int index) {
  // A page released elsewhere comes back as its class's new shared instance.
  QPointer<OrbViewController>& slot = settingViewControllerArray[static_cast<size_t>(index)];
  // A QPointer turns null when its object is deleted. The chained assignments renew the typed
  // pointer together with the slot, because the Video and Audio steps at the end go through the
  // typed one.
  if (!slot) {
    switch (index) {
      case kGeneral: slot = generalSettingViewController = shareInstance<GeneralSettingViewController>(); break;
      case kServer: slot = serverSettingViewController = shareInstance<ServerSettingViewController>(); break;
      case kVideo: slot = videoSettingViewController = shareInstance<VideoSettingViewController>(); break;
      case kAudio: slot = audioSettingViewController = shareInstance<AudioSettingViewController>(); break;
      case kSafety: slot = safetySettingViewController = shareInstance<SafetySettingViewController>(); break;
      case kAbout: slot = aboutViewController = shareInstance<AboutViewController>(); break;
      // Stands for kFeedback, the one index left in the checked range.
      default: slot = feedbackViewController = shareInstance<FeedbackViewController>(); break;
    }
  }
  // 1.
  setButtonHighlighted(index, true);
  OrbViewController* page = slot.data();
  // 2. A page that shows is neither added again nor initialised again.
  if (page->parentWidget() == contentView) return;
  // 3.
  for (int i = 0; i < kPageCount; ++i) {
    if (i == index) continue;
    setButtonHighlighted(i, false);
    const QPointer<OrbViewController>& other = settingViewControllerArray[static_cast<size_t>(i)];
    if (other && other->parentWidget() == contentView) {
      other->hide();
      // Detached, not deleted: the slot still points to the page, which can be added again later.
      other->setParent(nullptr);
    }
  }
  // 4.
  const QString line = QStringLiteral("showSettingView: %1").arg(page->className());
  l_lsvc::settingLog(line);
  // 5.
  page->setParent(contentView);
  // layoutButtons sizes a page only while it is in contentView, so a newly added one needs its
  // size here.
  page->setGeometry(QRect(QPoint(0, 0), contentView->size()));
  // Runs before show(), so the page can refresh itself before it is seen.
  if (auto* appearing = dynamic_cast<SettingPageAppearing*>(page)) appearing->viewWillAppear();
  // setParent leaves a widget hidden, so the page has to be shown explicitly.
  page->show();
  // 6.
  if (index == kVideo) videoSettingViewController->initVideoSettingViewController();
  if (index == kAudio) audioSettingViewController->initAudioSettingViewController();
}

// ---- closing

void LoginSettingViewController::clearViewController() {
  isShowSettingView = false;
  // The pages stay in contentView. The next opening selects General or Server, which takes Video
  // or Audio out, so choosing either again initialises it anew.
  if (OrbViewController* video = settingPage(kVideo)) video->clearViewController();
  if (OrbViewController* audio = settingPage(kAudio)) audio->clearViewController();
}

// ---- the banner

void LoginSettingViewController::showMessageWithString(const QString& text, bool isShowImage) {
  loadViewIfNeeded();
  // 1.
  messageImageView->setVisible(isShowImage);
  // 2.
  QFont font = messageLabel->font();
  font.setPixelSize(13);
  const QRect measured = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 24), Qt::TextSingleLine, text);
  // The 100 covers the margins of 20 on both sides and the image's 24, and leaves 36 spare.
  messageViewWidthConstraint = measured.width() + 100;
  // Comes after the image's visibility and the width are set, since the placement uses both.
  placeMessageView();
  // 3.
  messageLabel->setText(text);
  messageView->show();
  messageView->raise();
  // 4. Every banner schedules its own hiding.
  QPointer<LoginSettingViewController> weak(this);
  uitimer::after(kBannerMs, this, [weak] {
    // The view may be gone when the delay ends; the weak pointer is then null and nothing is
    // touched.
    if (weak && weak->messageView != nullptr) weak->messageView->hide();
  });
}

}  // namespace orbui
