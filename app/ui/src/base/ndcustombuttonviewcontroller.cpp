/*
 * Gives a button its title and, for a title that is not empty, white text through the button's
 * palette.
 */
#include "base/ndcustombuttonviewcontroller.h"

#include <QAbstractButton>
#include <QPalette>

#include "orb/modelhelpers.h"

namespace orbui {

NDCustomButtonViewController::NDCustomButtonViewController() = default;

NDCustomButtonViewController::~NDCustomButtonViewController() = default;

void NDCustomButtonViewController::setCustomButtonWith(QAbstractButton* button, const QString& title) {
  const QString name = button != nullptr ? button->objectName() : QStringLiteral("(null)");
  // The two-argument arg() fills both places in one pass, so a "%2" inside the name is not
  // replaced.
  orb::ConsoleLog(QStringLiteral("setCustomButton button = %1  title = %2").arg(name, title).toStdString());
  if (button == nullptr) {
    orb::ConsoleLog("setCustomButton button == nil");
    return;
  }
  button->setText(title);
  // An empty title leaves the palette as an earlier call set it.
  if (!title.isEmpty()) {
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(p);
  }
}

}  // namespace orbui

#include "moc_ndcustombuttonviewcontroller.cpp"
