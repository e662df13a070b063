#pragma once
// PersonalInfoViewController: the signed-in user's own account as a small
// panel of the main window (portrait, name, account, extension and mobile
// number). In display mode it shows the account data (masked in editions 2
// and 3); "编辑" turns name, extension and mobile into edit fields, "保存"
// sends them through PersonModel, "取消" drops the edits. It also logs out,
// opens the change-password page and, in edition 2, the personal meeting
// room settings.
//
// The main window embeds the panel (248 x 285) and is its delegate.
//
// Threads: everything on the main thread; the model's result block holds the
// panel weakly and moves to the main queue.

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "base/ndcustomtextfield.h"
#include "base/orbviewcontroller.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace orb {
class PersonModel;
}  // namespace orb

namespace orbui {

class NDMaskView;
class PersonalInfoViewControllerDelegate;

class PersonalInfoViewController : public OrbMacViewController, public NDCustomTextFieldDelegate {
  Q_OBJECT

 public:
  // The panel's size in the main window.
  static constexpr int kWidth = 248;
  static constexpr int kHeight = 285;
  // The rows (the text fields' tags).
  enum Row { kNameRow = 0, kAccountRow = 1, kExtNumRow = 2, kMobilePhoneRow = 3, kRowCount = 4 };

  explicit PersonalInfoViewController(QWidget* parent = nullptr);
  ~PersonalInfoViewController() override;

  void setDelegate(PersonalInfoViewControllerDelegate* delegate) { delegate_ = delegate; }
  PersonalInfoViewControllerDelegate* delegate() const { return delegate_; }

  // ---- hooks of the base
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // Fills the panel from the account data and returns to display mode.
  void initPersonalInfoView();

  // ---- actions
  void leftButtonClicked();
  void rightButtonClicked();
  void closeViewButtonClicked();
  void modifyPasswordButtonClicked();
  void personalMeetingRoomButtonClicked();
  // Every user change of the four fields.
  void controlTextDidChange(NDCustomTextField* field);
  // Highlights the row of the field (also on a click into it).
  void textFieldBecomeFirstResponse(NDCustomTextField* field);
  // The answer of an update (on the main queue).
  void updateSelfInformationResult(int32_t type, bool success);
  // The close button's image follows the pointer (page coordinates).
  void mouseMoved(const QPoint& at);

  // ---- masking of editions 2 and 3
  static QString getEncryptedName(const QString& name);
  static QString getEncryptedPhoneNumber(const QString& number);

  bool isModifying() const { return isModifying_; }
  std::shared_ptr<orb::PersonModel> personModel() const { return personModel_; }
  const QString& nameString() const { return nameString_; }
  const QString& mobilePhoneString() const { return mobilePhoneString_; }
  // The length cap of a row.
  static int maxLengthOfRow(int row);

  // ---- text-field delegate
  void ndCustomTextFieldMouseDown(NDCustomTextField* field, QMouseEvent* event) override;

  // ---- outlets
  NDMaskView* maskView = nullptr;
  QLabel* portraitImageView = nullptr;
  NDCustomTextField* nameTextField = nullptr;
  NDCustomTextField* accountTextField = nullptr;
  NDCustomTextField* extNumTextField = nullptr;
  NDCustomTextField* mobilePhoneTextField = nullptr;
  QLabel* nameErrorLabel = nullptr;
  QLabel* extNumErrorLabel = nullptr;
  QLabel* mobilePhoneErrorLabel = nullptr;
  QPushButton* leftButton = nullptr;
  QPushButton* rightButton = nullptr;
  QPushButton* closeViewButton = nullptr;
  QPushButton* modifyPasswordButton = nullptr;
  QPushButton* personalMeetingRoomButton = nullptr;
  // Name, account, extension, mobile, in row order.
  QList<NDCustomTextField*> textFieldArray;
  // The four row boxes, in row order.
  QList<QFrame*> underLineArray;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  // Escape closes the card; Return presses its focused button.
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sends the edited record.
  void updatePersonInfo();
  // The fields as the table shows them (masked when `masked`).
  void fillRows(bool masked);
  // Hides the panel, shows the account field, hides "修改密码".
  void hidePanel();
  void setBoxHighlighted(int row, bool highlighted);
  void setCloseImage(bool hover);
  void showToast(const QString& text);

  PersonalInfoViewControllerDelegate* delegate_ = nullptr;
  std::shared_ptr<orb::PersonModel> personModel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool isModifying_ = false;
  QString nameString_;
  QString mobilePhoneString_;
  // The account the panel was last filled for.
  std::string shownE164_;
  bool filledOnce_ = false;
};

}  // namespace orbui
