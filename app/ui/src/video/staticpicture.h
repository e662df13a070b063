#pragma once
// The local stream's still picture (what the tiles show for the own stream
// while the camera is off: the picture the master window composed from the
// portrait), decoded for the window.

#include <QPixmap>

#include <memory>

#include "orb/modeldata.h"

namespace orbui {

// The current still picture as a pixmap; null when there is none or it
// does not decode. The picture is decoded once: every call for the same
// picture gets that pixmap, and a picture set anew is decoded at its first
// call. Main thread only.
QPixmap staticPicturePixmap();

// The pixmap of a picture about to be set (or just set) on the model, made
// from the image it was encoded from: staticPicturePixmap() then hands it
// out for those bytes without decoding them. Main thread only.
void rememberStaticPicturePixmap(const std::shared_ptr<const orb::Bytes>& picture, const QPixmap& pixmap);

}  // namespace orbui
