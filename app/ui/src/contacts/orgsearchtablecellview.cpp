/*
 * Builds a row widget that holds both of its looks at once, portrait with name and a thin line,
 * and switches between them by showing and hiding children. The constructor makes the children
 * with the line hidden; showEntry and showSeparator then each set all three, so a cell can go from
 * one look to the other in any order. Positions come from layoutCell alone, run at construction
 * and on each resize.
 */
#include "contacts/orgsearchtablecellview.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>

#include "base/textlabel.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"

namespace orbui {

SearchContactsTableCellView::SearchContactsTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SearchContactsTableCellView"));
  setProperty("identifier", QString::fromLatin1(kIdentifier));
  portraitImageView = makeTextLabel(this);
  portraitImageView->setObjectName(QStringLiteral("portraitImageView"));
  portraitImageView->setFixedSize(kPortraitSide, kPortraitSide);
  portraitImageView->setScaledContents(true);
  nameLabel = makeTextLabel(this);
  nameLabel->setObjectName(QStringLiteral("nameLabel"));
  QFont font = nameLabel->font();
  font.setPixelSize(14);
  nameLabel->setFont(font);
  QPalette palette = nameLabel->palette();
  palette.setColor(QPalette::WindowText, chatcolors::bodyText());
  nameLabel->setPalette(palette);
  searchLine = new QWidget(this);
  searchLine->setObjectName(QStringLiteral("searchLine"));
  searchLine->setAutoFillBackground(true);
  QPalette line = searchLine->palette();
  line.setColor(QPalette::Window, chatcolors::separatorGrey());
  searchLine->setPalette(line);
  searchLine->hide();
  layoutCell();
}

SearchContactsTableCellView::~SearchContactsTableCellView() = default;

void SearchContactsTableCellView::showEntry(const QString& name, const QPixmap& portrait, const QString& image) {
  imageName = image;
  // The radius is half the side, 10 for a 20-point portrait, which rounds the square into a
  // circle.
  portraitImageView->setPixmap(roundedPortraitPixmap(portrait, kPortraitSide, kPortraitSide / 2.0));
  nameLabel->setText(name);
  portraitImageView->show();
  nameLabel->show();
  searchLine->hide();
}

void SearchContactsTableCellView::showSeparator() {
  // The old name, picture and image name are emptied as well as hidden, so nothing of an earlier
  // entry can be read from a separator.
  imageName.clear();
  portraitImageView->clear();
  nameLabel->clear();
  portraitImageView->hide();
  nameLabel->hide();
  searchLine->show();
}

void SearchContactsTableCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCell();
}

void SearchContactsTableCellView::layoutCell() {
  const int h = height();
  // In a cell 304 wide and 32 high the portrait sits at 20,6, the name runs from 48 for 248 points
  // (8 left free on the right) and the line lies at y 16.
  portraitImageView->move(20, (h - kPortraitSide) / 2);
  nameLabel->setGeometry(48, 0, std::max(0, width() - 56), h);
  searchLine->setGeometry(0, h / 2, width(), 1);
}

}  // namespace orbui

#include "moc_orgsearchtablecellview.cpp"
