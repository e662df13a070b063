#pragma once
// OrganizationViewController: the contacts tab's column. It creates the one
// OrganizationModel of the application (handed the chat-room list's model;
// the login page hands it the login model) and shows the directory tree
// with the my-groups section (the chat-room list embedded), the connection
// banner, the loading overlay, the failure view and the organization search.

#include <QPointer>
#include <QString>
#include <memory>
#include <string>

#include "base/orbviewcontroller.h"

namespace orb {
class OrganizationModel;
struct OrganizationData;
}  // namespace orb

namespace orbui {

class OrganizationViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit OrganizationViewController(QWidget* parent = nullptr);
  ~OrganizationViewController() override;

  // The directory model (made in the constructor, never replaced).
  std::shared_ptr<orb::OrganizationModel> organizationModel() const { return organizationModel_; }

  // ---- what the main window and the other screens call
  bool getOrganizationCacheByLoginAccount();
  void queryOrganizationInfo();
  // The refresh button's action without a sender (the picker's refresh too).
  void refreshOrganizationData();
  // The connection banner (the meeting list relays the login state).
  void showDisconnectServerView(bool show, bool isLoginFail);
  void showConnectingView();
  // Lays the column out again (the chat-room list's rows changed).
  void updateScrollViewFrame();
  // The main window's logout.
  void clearSearchResultWhenLogout();

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- the tree [owner: ui-org]
  // ---- end the tree

  // ---- organization search [owner: ui-info]
  // ---- end organization search

 private:
  std::shared_ptr<orb::OrganizationModel> organizationModel_;
};

}  // namespace orbui
