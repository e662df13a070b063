#pragma once
// The fixture of the messages screens' view tests: the view helpers of
// GuiTestOn over the contact models' sandbox (orbcontactstest::ContactsTest,
// on orbchattest::ChatModelTest): the real adapters and client API over the
// bus harness, a temporary store of the logged-in account "alice", the IM
// and platform logins up, the manual clock. drain() also runs the store's
// queues (DrainAll).
//
// The pages are the registries' shared instances, kept from test to test; a
// test that needs a fresh page (and with it fresh models) makes it with
// OrbViewController::newInstance<T>().
//
//   class HistoryListTest : public orbuitest::ChatGuiTest {};
//   TEST_F(HistoryListTest, ...) {
//     auto* list = orbui::OrbViewController::newInstance<orbui::HistoryViewController>();
//     drain();
//   }

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include "contacts_fixture.h"
#include "gui_fixture.h"

namespace orbuitest {

class ChatUiModelBase : public orbcontactstest::ContactsTest {
 protected:
  size_t Drain() { return DrainAll(); }
};

using ChatGuiTest = GuiTestOn<ChatUiModelBase>;

// The bytes of a picture of one colour, in the format ("png", "jpg", ...).
inline QByteArray EncodedPictureBytes(QSize size, QColor colour, const char* format = "png") {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace orbuitest
