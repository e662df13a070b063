// The contacts tab's details pane: the four detail views, what each entry
// shows in them, the presence texts and colours, the hover images and the
// message button. The calls are in contactinfo_call.cpp.
#include "contacts/contactinfoviewcontroller.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/ndcontrols.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "contacts/organizationtablecellview.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactinfomodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/store/orgstore.h"
#include "orb/store/records.h"
#include "orb/store/storehub.h"

namespace orbui {

namespace contactinfo_local {

// Fills the pane from one entry at a time, with one of four stacked views visible, or none. The
// init methods choose the view, keep the user or room for the buttons and set chatType, which the
// shared click handlers read to choose their target. For a user, row heights are first stored in
// the constraint fields and then applied together, while a missing department name is read
// asynchronously under a counter that discards outdated answers. The widget pointers are null
// until the view is loaded, so the entry points load it first or return. Hover events from the
// watched widgets all end in mouseMoved, which swaps the button images.
const char kImageNameProperty[] = "orbImageName";
constexpr int kPortraitSide = 64;

QString infoText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

QLabel* infoLabel(QWidget* parent, const char* name, int pixelSize, const QColor& colour) {
  auto* label = OrbViewController::named(makeTextLabel(parent), name);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  // The text colour lives in the palette's WindowText role; setLabelColour changes that same role
  // later, when the presence changes.
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

void setLabelColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

QWidget* whiteView(QWidget* parent, const char* name) {
  auto* view = OrbViewController::named(new QWidget(parent), name);
  // A plain child widget does not paint its palette's window colour by itself; without this flag
  // the white set below would not show.
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view->setPalette(palette);
  return view;
}

// The button shows the image (fetched by its caller) of that name.
void setButtonImage(QPushButton* button, const QString& name, const QPixmap& image) {
  if (button == nullptr) return;
  // The name is stored before the image is checked, so imageNameOf reports the requested name even
  // for a null image, in which case the icon stays as it was.
  button->setProperty(kImageNameProperty, name);
  if (image.isNull()) return;
  button->setIcon(QIcon(image));
  button->setIconSize(image.size());
}

// One row of the user view: caption and value side by side.
QWidget* infoRow(QWidget* parent, const char* viewName, const char* captionName, const QString& caption,
                 const char* valueName, QLabel** captionOut, QLabel** valueOut) {
  auto* row = whiteView(parent, viewName);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  *captionOut = infoLabel(row, captionName, 14, chatcolors::offlineGrey());
  (*captionOut)->setText(caption);
  (*captionOut)->setFixedWidth(64);
  *valueOut = infoLabel(row, valueName, 14, chatcolors::bodyText());
  (*valueOut)->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(*captionOut);
  // The caption has a fixed width of 64, and the stretch gives the value the rest of the row.
  layout->addWidget(*valueOut, 1);
  return row;
}

}  // namespace contactinfo_local

using contactinfo_local::infoText;

ContactInfoViewController::ContactInfoViewController(QWidget* parent)
    : OrbMacViewController(parent), contactInfoModel_(orb::ContactInfoModel::create()) {
  setObjectName(QStringLiteral("ContactInfoViewController"));
}

ContactInfoViewController::~ContactInfoViewController() {
  // The buttons go with the view; their events no longer come here.
  for (QWidget* watched : {static_cast<QWidget*>(callButton), static_cast<QWidget*>(messageButton),
                           static_cast<QWidget*>(contactInfoView)}) {
    // The pointers are still null when the pane is destroyed without its view ever having been
    // loaded.
    if (watched != nullptr) watched->removeEventFilter(this);
  }
  // Moving the counter on makes the answer of a look-up still under way outdated; the QPointer in
  // its callback covers the time after the pane is gone.
  ++departmentLookUp_;
}

// ---- the view

void ContactInfoViewController::loadView() {
  using namespace contactinfo_local;
  // The four views share one vertical layout. Hidden widgets take no room in it, so the single
  // visible view gets the whole pane.
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  // user domain, group, my groups
  userDomainView = whiteView(this, "userDomainView");
  {
    auto* layout = new QVBoxLayout(userDomainView);
    layout->setContentsMargins(40, 120, 40, 0);
    userDomainNameLabel = infoLabel(userDomainView, "userDomainNameLabel", 20, chatcolors::bodyText());
    userDomainNameLabel->setAlignment(Qt::AlignCenter);
    userDomainUserCountLabel = infoLabel(userDomainView, "userDomainUserCountLabel", 14, chatcolors::offlineGrey());
    userDomainUserCountLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(userDomainNameLabel);
    layout->addWidget(userDomainUserCountLabel);
    layout->addStretch(1);
  }

  // department
  departmentInfoView = whiteView(this, "departmentInfoView");
  {
    auto* layout = new QVBoxLayout(departmentInfoView);
    layout->setContentsMargins(40, 100, 40, 0);
    departmentInfoTopLabel = infoLabel(departmentInfoView, "departmentInfoTopLabel", 14, chatcolors::offlineGrey());
    departmentInfoTopLabel->setAlignment(Qt::AlignCenter);
    departmentInfoTopLabel->setWordWrap(true);
    departmentInfoBottomLabel = infoLabel(departmentInfoView, "departmentInfoBottomLabel", 20, chatcolors::bodyText());
    departmentInfoBottomLabel->setAlignment(Qt::AlignCenter);
    departmentUserCountLabel = infoLabel(departmentInfoView, "departmentUserCountLabel", 14, chatcolors::offlineGrey());
    departmentUserCountLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(departmentInfoTopLabel);
    layout->addWidget(departmentInfoBottomLabel);
    layout->addWidget(departmentUserCountLabel);
    layout->addStretch(1);
  }

  // user
  contactInfoView = whiteView(this, "contactInfoView");
  {
    auto* layout = new QVBoxLayout(contactInfoView);
    layout->setContentsMargins(40, 60, 40, 0);
    layout->setSpacing(0);
    contactImageView = named(makeTextLabel(contactInfoView), "contactImageView");
    contactImageView->setFixedSize(kPortraitSide, kPortraitSide);
    // The label scales whatever pixmap it receives to its fixed 64 by 64 size.
    contactImageView->setScaledContents(true);
    layout->addWidget(contactImageView, 0, Qt::AlignLeft);
    layout->addSpacing(12);
    nameLabel = infoLabel(contactInfoView, "nameLabel", 20, chatcolors::bodyText());
    nameLabel->setWordWrap(true);
    // This width is the same 248 that nameLabelHeightForWidth compares with; change both together,
    // or names wrap at a different point than the height allows for.
    nameLabel->setFixedWidth(248);
    layout->addWidget(nameLabel);
    stateLabel = infoLabel(contactInfoView, "stateLabel", 12, chatcolors::offlineGrey());
    layout->addWidget(stateLabel);
    // applyUserRowHeights finds this spacer as the item directly before telephoneView, so nothing
    // may be inserted between the two.
    layout->addSpacing(telephoneViewTopConstraint);
    telephoneView = infoRow(contactInfoView, "telephoneView", "telephoneLabel", QStringLiteral("分机"),
                            "telephoneNumberLabel", &telephoneLabel, &telephoneNumberLabel);
    layout->addWidget(telephoneView);
    mobilephoneView = infoRow(contactInfoView, "mobilephoneView", "mobilephoneLabel", QStringLiteral("手机"),
                              "mobilephoneNumberLabel", &mobilephoneLabel, &mobilephoneNumberLabel);
    layout->addWidget(mobilephoneView);
    emailView = infoRow(contactInfoView, "emailView", "emailLabel", QStringLiteral("邮箱"), "emailAddressLabel",
                        &emailLabel, &emailAddressLabel);
    layout->addWidget(emailView);
    departmentView = infoRow(contactInfoView, "departmentView", "departmentLabel", QStringLiteral("部门"),
                             "departmentNameLabel", &departmentLabel, &departmentNameLabel);
    layout->addWidget(departmentView);
    layout->addSpacing(24);
    auto* buttons = new QHBoxLayout();
    callButton = named(new QPushButton(contactInfoView), "callButton");
    callButton->setFlat(true);
    callButton->setText(QStringLiteral("呼叫"));
    messageButton = named(new QPushButton(contactInfoView), "messageButton");
    messageButton->setFlat(true);
    messageButton->setText(QStringLiteral("发消息"));
    buttons->addWidget(callButton);
    buttons->addWidget(messageButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
  }

  // chat room
  chatroomInfoView = whiteView(this, "chatroomInfoView");
  {
    auto* layout = new QVBoxLayout(chatroomInfoView);
    layout->setContentsMargins(40, 120, 40, 0);
    chatroomNameLabel = infoLabel(chatroomInfoView, "chatroomNameLabel", 20, chatcolors::bodyText());
    chatroomNameLabel->setAlignment(Qt::AlignCenter);
    chatroomNameLabel->setWordWrap(true);
    chatroomUserCountLabel = infoLabel(chatroomInfoView, "chatroomUserCountLabel", 14, chatcolors::offlineGrey());
    chatroomUserCountLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(chatroomNameLabel);
    layout->addWidget(chatroomUserCountLabel);
    layout->addSpacing(24);
    auto* buttons = new QHBoxLayout();
    chatroomCallButton = named(new QPushButton(chatroomInfoView), "chatroomCallButton");
    chatroomCallButton->setFlat(true);
    chatroomCallButton->setText(QStringLiteral("群呼叫"));
    chatroomChatButton = named(new QPushButton(chatroomInfoView), "chatroomChatButton");
    chatroomChatButton->setFlat(true);
    chatroomChatButton->setText(QStringLiteral("发消息"));
    buttons->addStretch(1);
    buttons->addWidget(chatroomCallButton);
    buttons->addWidget(chatroomChatButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
  }

  // Everything starts hidden, so the pane is blank until an entry is shown.
  for (QWidget* view : {userDomainView, departmentInfoView, contactInfoView, chatroomInfoView}) {
    root->addWidget(view);
    view->hide();
  }
  // The user view and the room view have their own buttons but share the handlers; chatType, not
  // the sender, tells which entry is meant.
  connect(callButton, &QPushButton::clicked, this, [this] { callButtonClicked(); });
  connect(chatroomCallButton, &QPushButton::clicked, this, [this] { callButtonClicked(); });
  connect(messageButton, &QPushButton::clicked, this, [this] { messageButtonClicked(); });
  connect(chatroomChatButton, &QPushButton::clicked, this, [this] { messageButtonClicked(); });
  // The message button has one resting image, so it can be set here. The call buttons wait until
  // an entry is shown, because their image depends on whether a meeting is running.
  contactinfo_local::setButtonImage(messageButton, QStringLiteral("通讯录发消息-normal"),
                                    chatImage(QStringLiteral("通讯录发消息-normal")));
}

void ContactInfoViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // The hover images follow the pointer over the view and its buttons.
  setMouseTracking(true);
  // Without tracking, Qt reports mouse moves only while a button is held down.
  contactInfoView->setMouseTracking(true);
  for (QWidget* watched : {static_cast<QWidget*>(callButton), static_cast<QWidget*>(messageButton), contactInfoView}) {
    // WA_Hover makes Qt send the hover events that eventFilter handles. The surrounding view is
    // watched as well, so moves beside the buttons can bring back the normal images.
    watched->setAttribute(Qt::WA_Hover, true);
    watched->installEventFilter(this);
  }
  applyUserRowHeights();
}

// Turns the pointer events of the watched widgets into one position in the pane's coordinates and
// passes it to mouseMoved. The event is not consumed here: it goes on to the base class, whose
// answer is returned.
bool ContactInfoViewController::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr) {
        const QPoint global = QCursor::pos();
        // The global cursor position is the starting value and remains in use for events that
        // carry neither a hover nor a mouse position, such as Enter.
        QPoint pos = mapFromGlobal(global);
        if (event->type() == QEvent::HoverLeave || event->type() == QEvent::Leave) {
          // Off the watched widget: a point that lies on neither button.
          if (widget == callButton || widget == messageButton) pos = QPoint(-1, -1);
        } else if (auto* hover = dynamic_cast<QHoverEvent*>(event)) {
          // Event positions are relative to the widget that received them. A hover at (5, 5) on a
          // button placed at (40, 300) in the pane becomes (45, 305).
          pos = widget->mapTo(this, hover->position().toPoint());
        } else if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
          pos = widget->mapTo(this, mouse->position().toPoint());
        }
        mouseMoved(pos);
      }
      break;
    }
    default:
      break;
  }
  return OrbMacViewController::eventFilter(watched, event);
}

void ContactInfoViewController::setModelCallback() {
  // The model reports nothing to this pane.
  OrbMacViewController::setModelCallback();
}

void ContactInfoViewController::freshUIByLanguage() {}

void ContactInfoViewController::clearViewController() { displayContactInfoIdleView(); }

QString ContactInfoViewController::imageNameOf(const QWidget* widget) {
  // A widget on which no name was ever set yields an invalid variant, which converts to an empty
  // string, the same result as for a null widget.
  return widget == nullptr ? QString() : widget->property(contactinfo_local::kImageNameProperty).toString();
}

void ContactInfoViewController::showOnlyDetailView(QWidget* shown) {
  // The view pointers below are null before loading, so this call has to come first.
  loadViewIfNeeded();
  for (QWidget* view : {userDomainView, departmentInfoView, contactInfoView, chatroomInfoView}) {
    view->setVisible(view == shown);
  }
}

// Applies the constraint fields to the widgets and must be called again after any of them changes.
// A height of 0 also hides its row; the name label has no such rule and is only resized.
void ContactInfoViewController::applyUserRowHeights() {
  nameLabel->setFixedHeight(nameLabelHeightConstraint);
  telephoneView->setFixedHeight(telephoneViewHeightConstraint);
  // The top distance is the spacer just above the telephone row.
  if (auto* layout = qobject_cast<QVBoxLayout*>(contactInfoView->layout())) {
    const int index = layout->indexOf(telephoneView);
    if (index > 0) {
      if (QSpacerItem* spacer = layout->itemAt(index - 1)->spacerItem()) {
        spacer->changeSize(0, telephoneViewTopConstraint, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A layout does not notice changeSize on one of its spacers; without invalidating it, the
        // old distance would stay until something else caused a new layout.
        layout->invalidate();
      }
    }
  }
  mobilephoneView->setFixedHeight(mobilephoneViewHeightConstraint);
  emailView->setFixedHeight(emailViewHeightConstraint);
  departmentView->setFixedHeight(departmentViewHeightConstraint);
  telephoneView->setVisible(telephoneViewHeightConstraint > 0);
  mobilephoneView->setVisible(mobilephoneViewHeightConstraint > 0);
  emailView->setVisible(emailViewHeightConstraint > 0);
  departmentView->setVisible(departmentViewHeightConstraint > 0);
}

// Chooses the resting image only. Whether the button can be pressed is decided elsewhere, by
// updateOrganizationUserState for the user's call button.
void ContactInfoViewController::setCallButtonImageForMeeting(QPushButton* button) {
  if (orb::OrbModel::getIsInMeeting()) {
    contactinfo_local::setButtonImage(button, QStringLiteral("通讯录呼叫-disable"),
                                      chatImage(QStringLiteral("通讯录呼叫-disable")));
  } else {
    contactinfo_local::setButtonImage(button, QStringLiteral("通讯录呼叫-normal"),
                                      chatImage(QStringLiteral("通讯录呼叫-normal")));
  }
}

// ---- the name

double ContactInfoViewController::nameTextWidth(const QString& text) {
  QFont font = QApplication::font();
  // The size matches the 20 pixels given to nameLabel, so the measured width can be compared with
  // the label's 248.
  font.setPixelSize(20);
  font.setWeight(QFont::Normal);
  const QFontMetricsF metrics(font);
  // No word wrap flag is passed, so a long name is measured as a single line instead of being
  // folded at the rectangle's edge.
  return metrics.boundingRect(QRectF(0, 0, 999, 24), Qt::AlignLeft | Qt::AlignTop, text).width();
}

// One line is 24 high and two are 48. A width of exactly 248 still gives 24, while 248.5 gives 48;
// longer names get no more than two lines.
int ContactInfoViewController::nameLabelHeightForWidth(double width) { return width > 248 ? 48 : 24; }

// ---- showing an entry

void ContactInfoViewController::initContactInfoViewWithOrganizationData(
    std::shared_ptr<const orb::OrganizationData> data) {
  // A null entry leaves the pane showing what it showed before.
  if (!data) return;
  loadViewIfNeeded();
  switch (data->type) {
    case orb::kOrganizationPublicGroupUser:
    case orb::kOrganizationDepartmentUser: {
      const orb::OrganizationUserDataPtr user = data->user();
      // This check precedes every change, so an entry without its user record leaves both the view
      // and the button target untouched.
      if (!user) return;
      selectUserData = user;
      chatType = 1;
      showOnlyDetailView(contactInfoView);
      // A user without a jid counts as somebody else and keeps the buttons. The login user's own
      // entry hides both, as there is nobody to call or write to.
      const bool own = user->jid && *user->jid == orb::OrbModel::getLoginUserJid();
      callButton->setVisible(!own);
      messageButton->setVisible(!own);
      if (!own) setCallButtonImageForMeeting(callButton);

      QString name = infoText(user->name);
      // A user with no name is shown by the e164 number instead.
      if (name.isEmpty()) name = infoText(user->e164);
      nameLabel->setText(name);
      // A name measuring 300 gets 48, two lines; one measuring 100 gets 24.
      nameLabelHeightConstraint = nameLabelHeightForWidth(nameTextWidth(name));

      const QString extension = infoText(user->extNum);
      telephoneNumberLabel->setText(extension);
      // An empty extension closes its row and the distance above it, both to 0, so no gap is left
      // under the presence text. With an extension they are 16 and 20.
      telephoneViewHeightConstraint = extension.isEmpty() ? 0 : 16;
      telephoneViewTopConstraint = extension.isEmpty() ? 0 : 20;
      const QString mobile = infoText(user->phoneNo);
      mobilephoneNumberLabel->setText(mobile);
      mobilephoneViewHeightConstraint = mobile.isEmpty() ? 0 : 32;
      const QString email = infoText(user->email);
      emailAddressLabel->setText(email);
      emailViewHeightConstraint = email.isEmpty() ? 0 : 32;
      // All the constraints must be set by now; a later change would not reach the widgets until
      // the next call.
      applyUserRowHeights();

      const QString department = infoText(user->defaultField);
      // The counter moves on for every user shown, even when no look-up follows; otherwise a late
      // answer for the previous user could overwrite this department name.
      ++departmentLookUp_;
      departmentNameLabel->setText(department);
      // The store is asked only when the record brings no department text. The counter has already
      // moved, so the look-up takes the new number with it.
      if (department.isEmpty()) lookUpDepartmentName(*user);
      updateOrganizationUserState(user);
      return;
    }
    case orb::kOrganizationDepartment: {
      const orb::DepartmentDataPtr department = data->department();
      // chatType and the stored user or room stay as they were: this view has no buttons that
      // could act on them.
      showOnlyDetailView(departmentInfoView);
      departmentInfoTopLabel->setText(department ? infoText(department->parentName) : QString());
      departmentInfoBottomLabel->setText(department ? infoText(department->name) : QString());
      // The cast gives both branches the same unsigned type. A department of 12 reads - 12人 -, and
      // a missing record counts as 0.
      departmentUserCountLabel->setText(
          QStringLiteral("- %1人 -").arg(department ? department->userCount : uint64_t(0)));
      return;
    }
    case orb::kOrganizationPublicGroup:
    case orb::kOrganizationUserDomain: {
      QString name;
      uint64_t count = 0;
      // The group is tried first, then the domain. If the entry holds neither, the view still
      // appears, with an empty name and a count of 0.
      if (const orb::PublicGroupDataPtr group = data->publicGroup()) {
        name = infoText(group->name);
        count = group->userCount;
      } else if (const orb::UserDomainDataPtr domain = data->userDomain()) {
        name = infoText(domain->name);
        count = domain->userCount;
      }
      showOnlyDetailView(userDomainView);
      userDomainNameLabel->setText(name);
      userDomainUserCountLabel->setText(QStringLiteral("- %1人 -").arg(count));
      return;
    }
    default:
      // Rooms and separators come through the room entry, or not at all.
      return;
  }
}

void ContactInfoViewController::lookUpDepartmentName(const orb::OrganizationUserData& user) {
  // The number is taken when the look-up starts. If it is 7 and another user is shown before the
  // answer arrives, the counter is 8 and the answer for 7 is dropped.
  const uint64_t lookUp = departmentLookUp_;
  // The id and domain are copied because the read may run after the caller's record is gone.
  const uint64_t departmentId = user.departmentId;
  const orb::OptText domain = user.userDomainNiid;
  // The pane can be destroyed while the read is under way; the QPointer is then null and the
  // callback returns.
  QPointer<ContactInfoViewController> self(this);
  orb::store::StoreHub::shared().readAsync<std::optional<orb::DepartmentData>>(
      [departmentId, domain](orb::store::Context* context) -> std::optional<orb::DepartmentData> {
        // A missing store context is answered like an unknown department: no value, which leaves
        // the label empty.
        if (context == nullptr) return std::nullopt;
        return orb::DepartmentEntityController::selectDepartmentByDepartmentId(departmentId, domain, context);
      },
      [self, lookUp](std::optional<orb::DepartmentData> department) {
        // Another entry shown meanwhile: its own look-up answers for it.
        if (!self || self->departmentLookUp_ != lookUp) return;
        self->departmentNameLabel->setText(department ? infoText(department->name) : QString());
      });
}

void ContactInfoViewController::initContactInfoViewWithChatroomData(std::shared_ptr<const orb::ChatroomData> room,
                                                                    bool isMyGroupClick) {
  loadViewIfNeeded();
  auto* rooms = OrbViewController::shareInstance<ChatroomsViewController>();
  if (isMyGroupClick) {
    // The summary borrows the domain view and needs no room, so room may be null on this path. It
    // leaves chatType and chatroomData alone.
    showOnlyDetailView(userDomainView);
    userDomainNameLabel->setText(QStringLiteral("我的群组"));
    const std::shared_ptr<orb::ChatroomsModel> model = rooms->chatroomsModel();
    const uint64_t count = model ? model->chatroomsArray().size() : 0;
    userDomainUserCountLabel->setText(QStringLiteral("- %1个 -").arg(count));
  } else {
    // Only the single-room path needs a record; without one the pane stays unchanged.
    if (!room) return;
    chatType = 2;
    chatroomData = room;
    showOnlyDetailView(chatroomInfoView);
    chatroomNameLabel->setText(infoText(room->chatName));
    // The count is asked of the rooms controller by room id rather than taken from the record. A
    // room without an id is looked up under the empty string.
    chatroomUserCountLabel->setText(
        QStringLiteral("- %1人 -").arg(rooms->selectChatroomMemberCountByRoomId(room->roomId.value_or(std::string()))));
  }
  setCallButtonImageForMeeting(chatroomCallButton);
}

void ContactInfoViewController::updateOrganizationUserState(std::shared_ptr<const orb::OrganizationUserData> user) {
  if (!user) return;
  loadViewIfNeeded();
  // The newer record replaces the stored one, so the next call or message uses it.
  selectUserData = user;
  const int64_t state = static_cast<int64_t>(user->state);
  const OrganizationUserPortrait portrait = organizationUserPortrait(*user, contactinfo_local::kPortraitSide);
  // The portrait's image name is kept as a property, as for the buttons, so imageNameOf can read
  // it back.
  contactImageView->setProperty(contactinfo_local::kImageNameProperty, portrait.imageName);
  // The radius is half the side, 64 / 2 = 32, which makes the square portrait a circle.
  contactImageView->setPixmap(roundedPortraitPixmap(portrait.pixmap, contactinfo_local::kPortraitSide,
                                                    contactinfo_local::kPortraitSide / 2.0));
  // Codes 2 and 5 read as online, 3 and 4 as in a meeting, 6 as offline. Only the meeting codes
  // disable the call button; an offline user can still be called.
  switch (state) {
    case 2:
    case 5:
      stateLabel->setText(QStringLiteral("在线"));
      contactinfo_local::setLabelColour(stateLabel, chatcolors::onlineGreen());
      callButton->setEnabled(true);
      break;
    case 3:
    case 4:
      stateLabel->setText(QStringLiteral("会议中"));
      contactinfo_local::setLabelColour(stateLabel, chatcolors::accentBlue());
      callButton->setEnabled(false);
      break;
    case 6:
      stateLabel->setText(QStringLiteral("离线"));
      contactinfo_local::setLabelColour(stateLabel, chatcolors::offlineGrey());
      callButton->setEnabled(true);
      break;
    default:
      // Other codes leave the text, colour and button as they are.
      break;
  }
}

void ContactInfoViewController::updateViewWhenChatroomInfoChange(const std::string& roomId) {
  // Only the room shown last is refreshed; news of other rooms, or news before any room was shown,
  // is ignored.
  if (!chatroomData || chatroomData->roomId.value_or(std::string()) != roomId) return;
  loadViewIfNeeded();
  auto* rooms = OrbViewController::shareInstance<ChatroomsViewController>();
  // The room list holds the changed record (a rename makes a new one).
  if (const std::shared_ptr<orb::ChatroomsModel> model = rooms->chatroomsModel()) {
    // If the model no longer finds the room, the record already held stays and its name is written
    // again.
    if (auto changed = model->selectChatroomByRoomId(roomId)) chatroomData = changed;
  }
  chatroomNameLabel->setText(infoText(chatroomData->chatName));
  chatroomUserCountLabel->setText(QStringLiteral("- %1人 -").arg(rooms->selectChatroomMemberCountByRoomId(roomId)));
}

// A null pointer matches none of the four views, so all of them are hidden.
void ContactInfoViewController::displayContactInfoIdleView() { showOnlyDetailView(nullptr); }

void ContactInfoViewController::clearContactInfoWhenLogout() {
  chatLog(QStringLiteral("ContactInfoViewController clearContactInfoWhenLogout"));
  // A department look-up begun before the logout must not write into the label afterwards.
  ++departmentLookUp_;
  showOnlyDetailView(nullptr);
}

// ---- hover

void ContactInfoViewController::mouseMoved(const QPoint& pos) {
  // The buttons do not exist before the view is loaded.
  if (!isViewLoaded()) return;
  // During a meeting the image is left alone, so the disabled one set by
  // setCallButtonImageForMeeting is not replaced. A button that is disabled or hidden is skipped
  // too.
  if (!orb::OrbModel::getIsInMeeting() && callButton->isEnabled() && callButton->isVisible()) {
    // The button sits inside contactInfoView, so its corner is mapped to the pane before
    // comparing. For an 80 by 30 button at (40, 300), the point (60, 310) is over it, while (-1,
    // -1), used when the pointer leaves, is not.
    const bool over = QRect(callButton->mapTo(this, QPoint(0, 0)), callButton->size()).contains(pos);
    if (over) {
      contactinfo_local::setButtonImage(callButton, QStringLiteral("通讯录呼叫-hover"),
                                        chatImage(QStringLiteral("通讯录呼叫-hover")));
    } else {
      contactinfo_local::setButtonImage(callButton, QStringLiteral("通讯录呼叫-normal"),
                                        chatImage(QStringLiteral("通讯录呼叫-normal")));
    }
  }
  // A running meeting does not matter here: messages can be written during one, so only the
  // button's own state counts.
  if (messageButton->isEnabled() && messageButton->isVisible()) {
    const bool over = QRect(messageButton->mapTo(this, QPoint(0, 0)), messageButton->size()).contains(pos);
    if (over) {
      contactinfo_local::setButtonImage(messageButton, QStringLiteral("通讯录发消息-hover"),
                                        chatImage(QStringLiteral("通讯录发消息-hover")));
    } else {
      contactinfo_local::setButtonImage(messageButton, QStringLiteral("通讯录发消息-normal"),
                                        chatImage(QStringLiteral("通讯录发消息-normal")));
    }
  }
}

// ---- the message button

void ContactInfoViewController::messageButtonClicked() {
  chatLog(QStringLiteral("ContactInfoViewController:messageButtonClicked"));
  if (chatType == 1) {
    if (!selectUserData) return;
    // The stored organization user is converted to contact data first, since the one-to-one chat
    // is opened from a contact.
    openP2pChatWithContact(orb::contactDataOfOrganizationUser(*selectUserData, true));
    return;
  }
  // This also covers chatType 0, when no user or room has been shown yet.
  if (chatType != 2 || !chatroomData) return;
  // The chat view is brought forward only if a main window is registered; the chat itself is set
  // up below in either case.
  if (MasterViewController* master = OrbViewController::registeredInstance<MasterViewController>()) {
    master->showChatView();
  }
  const std::string roomId = chatroomData->roomId.value_or(std::string());
  const std::shared_ptr<orb::ChatroomsModel> rooms =
      OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
  // Without a rooms model the chat still opens, with an empty member list.
  orb::ChatMembers members = rooms ? rooms->selectMembersByChatroomId(roomId) : orb::ChatMembers();
  OrbViewController::shareInstance<ChatViewController>()->initMultiChat(chatroomData, std::move(members), true);
  // The history entry is built from the same stored room as the chat, with the room id as peer
  // string and the chat name as name, so both refer to one conversation.
  orb::HistoryData history;
  history.strType = std::string("IsPersistent");
  history.strPeerString = roomId;
  history.strName = chatroomData->chatName;
  OrbViewController::shareInstance<HistoryViewController>()->updateHistoryWhenSendMessage(std::move(history));
}

}  // namespace orbui

#include "moc_contactinfoviewcontroller.cpp"
