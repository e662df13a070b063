/*
 * Installs itself as the desktop's handler for one URL scheme while it lives and keeps each link
 * in order.
 */
#include "urlcatch_fixture.h"

#include <QDesktopServices>
#include <utility>

namespace orbuitest {

UrlCatcher::UrlCatcher(QString scheme) : scheme_(std::move(scheme)) {
  QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(scheme_); }

void UrlCatcher::open(const QUrl& link) { links_.push_back(link); }

}  // namespace orbuitest
