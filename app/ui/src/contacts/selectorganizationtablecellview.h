#pragma once
// The rows of the contact picker's directory pane.
//
// SelectOrganizationTableCellView ("SelectOrganizationCell", 32 high): one of
// three looks, each a sub-view with its own leading offset (points):
//   userDomainView  (userDomainLabel)                     a user domain or a
//                                                          top public group
//   departmentView  (departmentSelectButton,               a department or a
//                    departmentImageView, departmentLabel) sub-group
//   userInfoView    (userSelectButton, userImageView,      a user
//                    userNameLabel)
// SearchOrganizationTableCellView ("SearchOrganizationCell", 56 high): a
// search hit (userSelectButton, userImageView, userNameLabel,
// departmentNameLabel).
// SelectOrganizationTableModel is the pane's table model over the picker's
// last snapshot: one row per shown record, its height, and its text as the
// accessible text.
//
// The select buttons are checkable; a click flips the state and then calls
// the action with the button (its row is the button's "tag" property).

#include <QAbstractListModel>
#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;

namespace orbui {

class SelectContactViewController;

// A select button's four looks (its image, state and whether it is enabled).
enum class SelectButtonLook {
  kNotSelected,     // "选择成员-勾选框-normal", off
  kPartlySelected,  // "选择成员-部分勾选框-normal", on
  kSelected,        // "选择成员-已勾选框-normal", on
  kBanned,          // "选择成员-已勾选框-normal", disabled (the state left alone)
};

// The checkable select button of the rows; it remembers its look and the
// name of its image.
class SelectOrganizationButton : public QPushButton {
  Q_OBJECT

 public:
  explicit SelectOrganizationButton(QWidget* parent = nullptr);
  // The look: image, state (except kBanned) and enabled.
  void setLook(SelectButtonLook look);
  SelectButtonLook look() const { return look_; }
  QString imageName() const { return imageName_; }
  int64_t tag() const;
  void setTag(int64_t tag);

  static QString imageNameOfLook(SelectButtonLook look);

 private:
  SelectButtonLook look_ = SelectButtonLook::kNotSelected;
  QString imageName_;
};

using SelectButtonAction = std::function<void(QAbstractButton*)>;

// A portrait drawn with its corners rounded by the radius.
class SelectOrganizationPortraitView : public QWidget {
  Q_OBJECT

 public:
  SelectOrganizationPortraitView(int cornerRadius, QWidget* parent = nullptr);
  void setPortrait(const QPixmap& portrait, const QString& imageName, bool grey);
  QPixmap portrait() const { return portrait_; }
  // The default image's name when no portrait of the user is shown.
  QString imageName() const { return imageName_; }
  bool isGrey() const { return grey_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int cornerRadius_;
  QPixmap portrait_;
  QString imageName_;
  bool grey_ = false;
};

// A row's background, painted by the row itself.
class SelectOrganizationRowView : public QWidget {
  Q_OBJECT

 public:
  explicit SelectOrganizationRowView(QWidget* parent = nullptr);
  Q_INVOKABLE void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_;
};

class SelectOrganizationTableCellView : public SelectOrganizationRowView {
  Q_OBJECT

 public:
  explicit SelectOrganizationTableCellView(QWidget* parent = nullptr);
  ~SelectOrganizationTableCellView() override;

  // All three sub-views hidden, the user button enabled and off, the
  // department button not selected.
  void resetCell();
  // The button's action (target and selector in one).
  void selectButtonSetAction(QAbstractButton* button, SelectButtonAction action);

  QWidget* userDomainView = nullptr;
  QLabel* userDomainLabel = nullptr;
  int userDomainViewLeadingConstraint = 0;

  QWidget* departmentView = nullptr;
  SelectOrganizationButton* departmentSelectButton = nullptr;
  QLabel* departmentImageView = nullptr;
  QLabel* departmentLabel = nullptr;
  int departmentViewLeadingConstraint = 0;
  // The open / closed mark's image name.
  QString departmentImageName;

  QWidget* userInfoView = nullptr;
  SelectOrganizationButton* userSelectButton = nullptr;
  SelectOrganizationPortraitView* userImageView = nullptr;
  QLabel* userNameLabel = nullptr;
  int userInfoViewLeadingConstraint = 0;

  // The open / closed mark ("下拉三角-down" / "下拉三角-normal").
  void setDepartmentOpen(bool open);
  // Lays the sub-views out after their leading offsets changed.
  void layoutCell();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SelectButtonAction departmentAction_;
  SelectButtonAction userAction_;
};

class SearchOrganizationTableCellView : public SelectOrganizationRowView {
  Q_OBJECT

 public:
  explicit SearchOrganizationTableCellView(QWidget* parent = nullptr);
  ~SearchOrganizationTableCellView() override;

  void setUserSelectedButtonAction(SelectButtonAction action);

  SelectOrganizationButton* userSelectButton = nullptr;
  SelectOrganizationPortraitView* userImageView = nullptr;
  QLabel* userNameLabel = nullptr;
  QLabel* departmentNameLabel = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCell();
  SelectButtonAction action_;
};

class SelectOrganizationTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit SelectOrganizationTableModel(SelectContactViewController* owner);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();

 private:
  SelectContactViewController* owner_;
};

}  // namespace orbui
