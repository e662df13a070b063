#pragma once
// The members panel's row ("ChatroomMembersTableCell"): a round portrait,
// the name and, for the room's owner, the owner tag beside the name. The
// name label is 90 wide, or for the owner as wide as the name (+1, at most
// 57) so the tag follows it. ChatroomMembersTableModel is the panel's model
// over the controller's snapshot; each row gives its name as the
// accessible text.

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace orbui {

class ChatroomMembersViewController;

class ChatroomMembersTableCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kNameWidth = 90;
  static constexpr int kCreatorNameMaxWidth = 57;

  explicit ChatroomMembersTableCellView(QWidget* parent = nullptr);
  ~ChatroomMembersTableCellView() override;

  QLabel* memberImageView = nullptr;
  QLabel* memberNameLabel = nullptr;
  QLabel* detailLabel = nullptr;
  // The name label's width.
  int memberNameLabelWidthConstraint = kNameWidth;

  void setCellStyleByIsCreator(bool isCreator, const QString& creatorName);
  // The width the owner's name takes at the 12-point system font.
  static int creatorNameWidth(const QString& name);

  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCell();
  QColor background_;
};

class ChatroomMembersTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit ChatroomMembersTableModel(ChatroomMembersViewController* owner);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();

 private:
  ChatroomMembersViewController* owner_;
};

}  // namespace orbui
