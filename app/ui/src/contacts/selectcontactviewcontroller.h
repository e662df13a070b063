#pragma once
// The contact picker: SelectContactViewController (the directory and search
// pane, the selected list, the confirm and cancel buttons, the meeting-name
// field) in its window SelectContactWindowController, or embedded in the
// meeting's invite panel (mode 2). It keeps the one SelectContactModel and
// sets it up anew for each use. The window runs window-modal through
// QDialog::open(): openModalWindowWithFrame returns at once and the caller
// goes on from the window's end (finished).

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

class QDialog;

namespace orb {
class SelectContactModel;
struct ContactData;
}  // namespace orb

namespace orbui {

// What the picker tells whoever opened it. Each returns false when the
// delegate does not take that call (the picker then goes on without it).
class SelectContactViewControllerDelegate {
 public:
  virtual ~SelectContactViewControllerDelegate() = default;
  // The scheduling pages: the picker closed (confirmed or not) with a count.
  virtual bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
    (void)confirmed;
    (void)memberCount;
    return false;
  }
  // The invite panel (mode 2): close the panel.
  virtual bool closeSelectContactView() { return false; }
};

class SelectContactViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit SelectContactViewController(QWidget* parent = nullptr);
  ~SelectContactViewController() override;

  // The one picker model (made in the constructor, never replaced).
  std::shared_ptr<orb::SelectContactModel> selectContactModel() const { return model_; }

  // ---- what the other screens call (main thread)
  void setDelegate(SelectContactViewControllerDelegate* delegate) { delegate_ = delegate; }
  SelectContactViewControllerDelegate* delegate() const { return delegate_; }
  // Meeting modes 1, 2, 3 and 7.
  void initSelectContactDataWithType(int32_t type);
  // Chat-room modes 0 and 4.
  void initSelectContactViewWithType(int32_t type, const QString& newChatroomName,
                                     std::vector<std::shared_ptr<orb::ContactData>> selectedContacts,
                                     bool isCreateAtChatroomView);
  // Shows the picker window at the frame, window-modal (returns at once).
  void openModalWindowWithFrame(const QRect& frame);
  void clearSelectContactData();
  void cancelSearchView();
  void closeViewController();
  bool isWindowShowing() const;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- window, modes and selected list [owner: ui-picker]
  // ---- end window, modes and selected list

  // ---- directory and search pane [owner: ui-dir]
  // ---- end directory and search pane

 private:
  std::shared_ptr<orb::SelectContactModel> model_;
  SelectContactViewControllerDelegate* delegate_ = nullptr;
};

// The picker's window: hosts the shared SelectContactViewController.
class SelectContactWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit SelectContactWindowController(QWidget* parent = nullptr);
  ~SelectContactWindowController() override;

  // ---- [owner: ui-picker]
  // ---- end
};

}  // namespace orbui
