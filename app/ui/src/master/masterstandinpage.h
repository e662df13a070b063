#pragma once
// The base of a page the main window hosts whose own screen is still to
// come: it has the class's name, logs the hooks it is asked, shows nothing.

#include "base/orbviewcontroller.h"

class QWidget;

namespace orbui {

// A hosted page still to come: logs its hooks, shows nothing.
class MasterStandInPage : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit MasterStandInPage(const char* className, QWidget* parent = nullptr);
  void setModelCallback() override;
  void freshUIByLanguage() override {}
  void clearViewController() override;

 protected:
  // Logs "<class> <what>" (the page itself comes later).
  void logCall(const char* what) const;

 private:
  const char* className_;
};

}  // namespace orbui
