#pragma once
// A model block's answer taken to the main queue for a page: it runs there
// only while the page lives (its alive token held and the widget not yet
// deleted).
//
//   QPointer<Page> page(this);
//   model.setUpdateBlock([alive = alive_, page](bool ok) {
//     runOnMainForPage(alive, page, [ok](Page* p) { p->update(ok); });
//   });

#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>

#include "mtc/platform/dispatch.h"

namespace orbui {

template <class Page>
void runOnMainForPage(const std::shared_ptr<bool>& alive, QPointer<Page> page,
                      std::type_identity_t<std::function<void(Page*)>> block) {
  std::weak_ptr<bool> weak = alive;
  mtc::platform::MainQueue::async([weak, page, block = std::move(block)] {
    if (weak.expired() || !page) return;
    block(page.data());
  });
}

}  // namespace orbui
