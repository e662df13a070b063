#pragma once
// HistoryViewController: the messages tab's list of recent conversations.
// It keeps the unread-message count the main window's badge shows: a change
// of the count tells the observers, on the changing thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/orbviewcontroller.h"

namespace orbui {

class MasterViewController;

class HistoryViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit HistoryViewController(QWidget* parent = nullptr);
  ~HistoryViewController() override;

  // The observer hears every change of the count (on the changing thread:
  // its handler moves to the main queue).
  void addObserverForUnreadHistoryNumber(MasterViewController* observer);
  void addObserverForUnreadHistoryNumber(std::function<void()> observer);
  uint64_t getUnreadHistoryNumber() const { return unreadHistoryNumber_.load(); }
  // The history model's count changed (any thread).
  void setUnreadHistoryNumber(uint64_t count);
  void clearSearchView();

 private:
  std::atomic<uint64_t> unreadHistoryNumber_{0};
  mutable std::mutex observersLock_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace orbui
