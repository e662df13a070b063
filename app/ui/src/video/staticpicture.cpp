#include "staticpicture.h"

#include <memory>

#include "orb/orbmodel.h"

namespace orbui {

namespace staticpicture_local {

// The last picture decoded and its pixmap. Made once and kept to the end of
// the process: a pixmap must not outlive the application's window system
// by being destroyed among the static objects.
struct DecodedPicture {
  std::weak_ptr<const orb::Bytes> bytes;
  QPixmap pixmap;
};

DecodedPicture& decoded() {
  static DecodedPicture* const picture = new DecodedPicture;
  return *picture;
}

}  // namespace staticpicture_local

QPixmap staticPicturePixmap() {
  const std::shared_ptr<const orb::Bytes> picture = orb::OrbModel::getStaticPicture();
  if (!picture || picture->empty()) return QPixmap();
  staticpicture_local::DecodedPicture& last = staticpicture_local::decoded();
  // The same bytes (the model hands out one immutable object per picture
  // set): the pixmap decoded from them.
  if (last.bytes.lock() == picture) return last.pixmap;
  QPixmap pixmap;
  pixmap.loadFromData(reinterpret_cast<const uchar*>(picture->data()), static_cast<uint>(picture->size()));
  last.bytes = picture;
  last.pixmap = pixmap;
  return pixmap;
}

void rememberStaticPicturePixmap(const std::shared_ptr<const orb::Bytes>& picture, const QPixmap& pixmap) {
  if (!picture || picture->empty() || pixmap.isNull()) return;
  staticpicture_local::DecodedPicture& last = staticpicture_local::decoded();
  last.bytes = picture;
  last.pixmap = pixmap;
}

}  // namespace orbui
