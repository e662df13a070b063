#include "meetingpanels/approvespeakerviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"

namespace orbui {

// ---- the family

namespace approvalpanels_local {

constexpr int kApprovalPanelTitleHeight = 40;
constexpr int kApprovalPanelFootHeight = 52;

}  // namespace approvalpanels_local

ApprovalPanelViewController::ApprovalPanelViewController(const QString& title) : MeetingPanel(), title_(title) {
  resize(462, 300);
}

void ApprovalPanelViewController::setDelegate(MeetingViewController* delegate) {
  delegate_ = delegate;
  logCall("setDelegate");
}

MeetingViewController* ApprovalPanelViewController::delegate() const { return delegate_.data(); }

void ApprovalPanelViewController::loadView() {
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("background-color: white;"));
  titleView_ = named(new QWidget(this), "titleView");
  titleView_->setMouseTracking(true);
  titleLabel_ = named(new QLabel(title_, titleView_), "titleLabel");
  titleLabel_->setTextFormat(Qt::PlainText);
  closeButton_ = named(new QPushButton(QStringLiteral("×"), titleView_), "closeButton");
  closeButton_->setProperty("imageName", QStringLiteral("关闭-normal"));
  connect(closeButton_, &QPushButton::clicked, this, [this] { closeButtonClicked(); });
  tableView_ = named(new QWidget(this), "tableView");
  rejectAllButton_ = named(new QPushButton(QStringLiteral("全部拒绝"), this), "rejectAllButton");
  connect(rejectAllButton_, &QPushButton::clicked, this, [this] { rejectAllButtonClicked(); });
}

void ApprovalPanelViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutRows();
}

void ApprovalPanelViewController::layoutRows() {
  using namespace approvalpanels_local;
  if (titleView_ == nullptr) return;
  const int w = width();
  const int h = height();
  titleView_->setGeometry(0, 0, w, kApprovalPanelTitleHeight);
  titleLabel_->setGeometry(16, 10, qMax(0, w - 64), 20);
  closeButton_->setGeometry(qMax(0, w - 36), 8, 24, 24);
  tableView_->setGeometry(0, kApprovalPanelTitleHeight, w,
                          qMax(0, h - kApprovalPanelTitleHeight - kApprovalPanelFootHeight));
  rejectAllButton_->setGeometry(qMax(0, w - 116), qMax(0, h - 42), 100, 30);
  const QList<QWidget*> rows = tableView_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < rows.size(); ++i) {
    QWidget* row = rows[i];
    row->setGeometry(0, i * kRowHeight, w, kRowHeight);
    if (auto* name = row->findChild<QLabel*>(QStringLiteral("nameLabel")))
      name->setGeometry(16, 16, qMax(0, w - 200), 20);
    if (auto* agree = row->findChild<QPushButton*>(QStringLiteral("agreeButton")))
      agree->setGeometry(qMax(0, w - 176), 11, 72, 30);
    if (auto* reject = row->findChild<QPushButton*>(QStringLiteral("rejectButton")))
      reject->setGeometry(qMax(0, w - 96), 11, 72, 30);
  }
}

void ApprovalPanelViewController::reloadTable() {
  loadViewIfNeeded();
  rows_ = source_ ? source_() : QStringList();
  for (QWidget* old : tableView_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
    old->setParent(nullptr);
  }
  for (int i = 0; i < rows_.size(); ++i) {
    auto* row = new QWidget(tableView_);
    row->setObjectName(QStringLiteral("approvalRow%1").arg(i));
    auto* name = named(new QLabel(rows_[i], row), "nameLabel");
    // A peer's name: never markup.
    name->setTextFormat(Qt::PlainText);
    auto* agree = named(new QPushButton(QStringLiteral("同意"), row), "agreeButton");
    auto* reject = named(new QPushButton(QStringLiteral("拒绝"), row), "rejectButton");
    connect(agree, &QPushButton::clicked, this, [this, i] { agreeButtonClickedAtRow(i); });
    connect(reject, &QPushButton::clicked, this, [this, i] { rejectButtonClickedAtRow(i); });
    row->show();
  }
  layoutRows();
}

void ApprovalPanelViewController::agreeButtonClickedAtRow(int row) {
  if (row < 0) return;
  answer(row, true);
  reloadTable();
}

void ApprovalPanelViewController::rejectButtonClickedAtRow(int row) {
  if (row < 0) return;
  answer(row, false);
  reloadTable();
}

void ApprovalPanelViewController::rejectAllButtonClicked() { rejectAll(); }

void ApprovalPanelViewController::closeButtonClicked() {
  logCall("closeButtonClicked");
  // Only the panel's window goes: the requests stay listed.
  if (auto* w = qobject_cast<MeetingExtendWindowController*>(parentWidget())) w->hide();
}

void ApprovalPanelViewController::fill(const char* method, RowSource source) {
  source_ = std::move(source);
  reloadTable();
  logCall(method, QString::number(rows_.size()));
}

void ApprovalPanelViewController::close(const char* method) {
  logCall(method);
  source_ = nullptr;
  rows_.clear();
  // The panel's own window closes (the meeting view makes a new one at the
  // next showing); a view the panel was put in otherwise stays.
  auto* w = qobject_cast<MeetingExtendWindowController*>(parentWidget());
  removeFromSuperview();
  if (w != nullptr) w->hide();
}

// ---- the three kinds

ApproveSpeakerViewController::ApproveSpeakerViewController() : ApprovalPanelViewController(QStringLiteral("发言申请")) {
  setObjectName(QStringLiteral("ApproveSpeakerViewController"));
}
void ApproveSpeakerViewController::initViewWithApplySpeakerArray(RowSource rows) {
  fill("initViewWithApplySpeakerArray", std::move(rows));
}
void ApproveSpeakerViewController::closeApproveSpeakerView() { close("closeApproveSpeakerView"); }
void ApproveSpeakerViewController::answer(int row, bool agree) {
  if (delegate() != nullptr) delegate()->applySpeakerApproveAtIndex(static_cast<uint64_t>(row), agree);
}
void ApproveSpeakerViewController::rejectAll() {
  if (delegate() != nullptr) delegate()->rejectAllApplySpeaker();
}

ApproveManagerViewController::ApproveManagerViewController()
    : ApprovalPanelViewController(QStringLiteral("管理权申请")) {
  setObjectName(QStringLiteral("ApproveManagerViewController"));
}
void ApproveManagerViewController::initViewWithApplyManagerArray(RowSource rows) {
  fill("initViewWithApplyManagerArray", std::move(rows));
}
void ApproveManagerViewController::closeApproveManagerView() { close("closeApproveManagerView"); }
void ApproveManagerViewController::answer(int row, bool agree) {
  if (delegate() != nullptr) delegate()->applyManagerApproveAtIndex(static_cast<uint64_t>(row), agree);
}
void ApproveManagerViewController::rejectAll() {
  if (delegate() != nullptr) delegate()->rejectAllApplyManager();
}

ApproveOperaterViewController::ApproveOperaterViewController()
    : ApprovalPanelViewController(QStringLiteral("协作申请")) {
  setObjectName(QStringLiteral("ApproveOperaterViewController"));
}
void ApproveOperaterViewController::initViewWithApplyOperaterArray(RowSource rows) {
  fill("initViewWithApplyOperaterArray", std::move(rows));
}
void ApproveOperaterViewController::closeApproveOperaterView() { close("closeApproveOperaterView"); }
void ApproveOperaterViewController::answer(int row, bool agree) {
  if (delegate() != nullptr) delegate()->applyOperaterApproveAtIndex(static_cast<uint64_t>(row), agree);
}
void ApproveOperaterViewController::rejectAll() {
  if (delegate() != nullptr) delegate()->rejectAllApplyOperater();
}

}  // namespace orbui
