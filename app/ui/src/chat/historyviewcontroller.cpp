#include "chat/historyviewcontroller.h"

#include "master/masterviewcontroller.h"

namespace orbui {

HistoryViewController::HistoryViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("HistoryViewController"));
}

HistoryViewController::~HistoryViewController() = default;

void HistoryViewController::addObserverForUnreadHistoryNumber(MasterViewController* observer) {
  addObserverForUnreadHistoryNumber(observer->unreadHistoryNumberObserver());
}

void HistoryViewController::addObserverForUnreadHistoryNumber(std::function<void()> observer) {
  std::lock_guard<std::mutex> guard(observersLock_);
  observers_.push_back(std::move(observer));
}

void HistoryViewController::setUnreadHistoryNumber(uint64_t count) {
  unreadHistoryNumber_.store(count);
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers = observers_;
  }
  for (const std::function<void()>& o : observers) o();
}

void HistoryViewController::clearSearchView() {}

}  // namespace orbui

#include "moc_historyviewcontroller.cpp"
