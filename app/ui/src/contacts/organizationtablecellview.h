#pragma once
// The organization tree's row ("OrganizationCell"): three alternative
// layouts of which one is shown per row: the user-domain layout (user
// domains, top-level public groups), the department layout (departments,
// public sub-groups) and the user layout (a 20-point round portrait and the
// name). Each layout's leading constraint is its indent in points.
//
// OrganizationTableModel is the tree's model over the controller's row
// snapshot: each row gives its text as the accessible text.
// OrganizationTreeTableView is the tree's list: typing never selects a row.

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QPixmap>
#include <QWidget>

#include "orb/modeldata.h"

class QLabel;

namespace orb {
struct OrganizationData;
struct OrganizationUserData;
}  // namespace orb

namespace orbui {

class OrganizationViewController;

class OrganizationTableCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPortraitSize = 20;

  explicit OrganizationTableCellView(QWidget* parent = nullptr);
  ~OrganizationTableCellView() override;

  // user domain layout
  QWidget* userDomainView = nullptr;
  QLabel* userDomainImageView = nullptr;
  QLabel* userDomainLabel = nullptr;
  int userDomainViewLeadingConstraint = 0;
  // department layout
  QWidget* departmentView = nullptr;
  QLabel* departmentImageView = nullptr;
  QLabel* departmentLabel = nullptr;
  int departmentViewLeadingConstraint = 0;
  // user layout
  QWidget* userInfoView = nullptr;
  QLabel* userImageView = nullptr;
  QLabel* userNameLabel = nullptr;
  int userInfoViewLeadingConstraint = 0;

  // Hides the three layouts.
  void hideAllLayouts();
  // Sets the indents (points) and lays the layouts out again.
  void setUserDomainLeading(int points);
  void setDepartmentLeading(int points);
  void setUserInfoLeading(int points);
  // The portrait, drawn round (the picture as given is kept).
  void setUserPortrait(const QPixmap& portrait);
  QPixmap userPortrait() const { return portrait_; }

  // The row's background (the selection marks).
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QColor background_;
  QPixmap portrait_;
};

class OrganizationTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit OrganizationTableModel(OrganizationViewController* owner);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The whole list changed (a new snapshot).
  void reload();

 private:
  OrganizationViewController* owner_;
};

class OrganizationTreeTableView : public QListView {
  Q_OBJECT

 public:
  explicit OrganizationTreeTableView(QWidget* parent = nullptr);
  // No type-to-select.
  void keyboardSearch(const QString& search) override;
};

// The text a tree or search row stands for: a node's name, a user's name
// (the E.164 number when the name is empty), a room's name; empty for the
// separator.
QString organizationRowText(const orb::OrganizationData& row);

// The portrait a directory user is drawn with at side 20 (the rows) or 64
// (the details): the user's own picture, grey when the presence draws grey;
// without one, the named default portrait of the presence
// ("默认头像<side>-在线" or "默认头像<side>-离线"). imageName is the named
// image shown, "grey" for a greyed own picture, "" for the own picture.
struct OrganizationUserPortrait {
  QPixmap pixmap;
  QString imageName;
};
OrganizationUserPortrait organizationUserPortrait(const orb::OrganizationUserData& user, int side);

// The picture bytes a directory user is drawn with: the record's own; for
// the signed-in user whose record has none, the account's portrait (the one
// the side bar and the account's panel show), so the account looks the same
// in the tree, the search, the picker and its own panels.
orb::OptBytes directoryUserPortrait64(const orb::OrganizationUserData& user);
// The directory's record is the signed-in user's (by JID or number).
bool isSignedInDirectoryUser(const orb::OrganizationUserData& user);
// The presence a user's portrait is drawn by: the signed-in user is present.
uint64_t directoryUserShownState(const orb::OrganizationUserData& user);

}  // namespace orbui
