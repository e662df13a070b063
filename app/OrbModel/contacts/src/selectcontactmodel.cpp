// SelectContactModel: creation, the observers, the published snapshot and
// the raise helpers shared by every part of the picker model.

#include "orb/contacts/selectcontactmodel.h"

#include <utility>

#include "contactsmodel_internal.h"
#include "orgtree_helpers.h"
#include "mtc/platform/dispatch.h"

namespace orb {

namespace selectcontactmodel_core {

using Handler = void (SelectContactModel::*)(const mtc::platform::Notification&);
// Pairs an event id with the member function that answers it. Registration and removal both walk
// the table of these pairs, so the two cannot drift apart.
struct PickerEvent {
  uint32_t id;
  Handler handler;
};
// A row added here is registered by registerPickerObservers() and unregistered by the destructor
// with no further change, because pickerEvents() derives its ids from this table.
const PickerEvent kPickerEvents[] = {
    {5063, &SelectContactModel::imMulitChatCreateResponse},
    {6088, &SelectContactModel::restUserListByStrResponse},
    {6082, &SelectContactModel::restConditionResponse},
    {5149, &SelectContactModel::imTempSubscribeResponse},
    {5106, &SelectContactModel::imGetUsersStateNotify},
    {5103, &SelectContactModel::imPushMemberStatusNotify},
};

}  // namespace selectcontactmodel_core

// Published rows are separate objects from the working rows, whose marks go on changing on the
// model's queue after a publish.
OrganizationDataPtr pickerRowCopy(const OrganizationDataPtr& row) { return orgtree::CopyRow(row); }

// The copy needs two levels. Copying the struct alone would copy only the pointers, and the new
// entry would still share its contact and directory records with the old one. A null entry stays
// null, so positions in a list are kept.
SelectedContactDataPtr pickerEntryCopy(const SelectedContactDataPtr& entry) {
  if (!entry) return nullptr;
  auto copy = std::make_shared<SelectedContactData>(*entry);
  copy->contactData = orgtree::CopyRecord(entry->contactData);
  copy->organizationUserData = orgtree::CopyRecord(entry->organizationUserData);
  return copy;
}

// The snapshot starts as an empty object rather than null, because snapshot() dereferences it and
// may be called before the first publish().
SelectContactModel::SelectContactModel(Deps deps)
    : ContactsModel(std::move(deps)), snapshot_(std::make_shared<SelectContactSnapshot>()) {}

// Registration stands outside the constructor because it needs shared_from_this(), which works
// only once a shared_ptr owns the object. A model built without this function gets none of the
// picker events.
std::shared_ptr<SelectContactModel> SelectContactModel::create(Deps deps) {
  auto model = std::make_shared<SelectContactModel>(std::move(deps));
  model->registerPickerObservers();
  return model;
}

// The flag keeps a model that was never registered from removing observers it does not have. A
// callback already under way does no harm to the dying object: the callbacks hold weak pointers,
// and lock() fails by now.
SelectContactModel::~SelectContactModel() {
  if (pickerRegistered_) {
    for (uint32_t id : pickerEvents()) UnregisterEventObserver(id, this);
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
}

const std::vector<uint32_t>& SelectContactModel::pickerEvents() {
  // The list is built once, on first use, and the language makes that initialisation thread-safe.
  // This is why a reference can be returned.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> out;
    for (const auto& e : selectcontactmodel_core::kPickerEvents) out.push_back(e.id);
    return out;
  }();
  return ids;
}

void SelectContactModel::registerPickerObservers() {
  // The callbacks capture a weak pointer. A strong one would let the registration keep the model
  // alive, and the destructor that ends the registration would never run.
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  for (const auto& e : selectcontactmodel_core::kPickerEvents) {
    auto handler = e.handler;
    // The event may arrive on any thread, so the callback touches no state itself. It captures the
    // note by value and posts the handler to the model's queue, since the caller's reference may
    // be gone when the task runs.
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) self->onPickerQueue([handler, note](SelectContactModel& m) { (m.*handler)(note); });
    });
  }
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  center.addObserver(this, "StrangerStateChanged", [weak](const Note& note) {
    if (auto self = weak.lock()) self->onPickerQueue([note](SelectContactModel& m) { m.strangerStateChanged(note); });
  });
  // Logout goes through the same queue as the events, so the clearing takes its turn among the
  // other tasks instead of cutting into one that is using pk_.
  center.addObserver(this, "ImLogout", [weak](const Note&) {
    if (auto self = weak.lock()) self->onPickerQueue([](SelectContactModel& m) { m.clearModelWithLogout(); });
  });
  // Set last, once the observers are in place; the destructor reads it to decide whether there is
  // anything to remove.
  pickerRegistered_ = true;
}

// shared_from_this() comes from the base class, hence the cast back to this type. It throws when
// no shared_ptr owns the object, so this must not be called from the constructor or the
// destructor.
std::weak_ptr<SelectContactModel> SelectContactModel::weakPicker() {
  return std::static_pointer_cast<SelectContactModel>(shared_from_this());
}

// The way into pk_ for callers on other threads. An empty function is dropped here, because
// calling it later on the queue would throw. The downcast relies on onQueue handing back the model
// it was called on.
void SelectContactModel::onPickerQueue(std::function<void(SelectContactModel&)> fn) {
  if (!fn) return;
  onQueue([fn = std::move(fn)](ContactsModel& m) { fn(static_cast<SelectContactModel&>(m)); });
}

// ---------------------------------------------------------------- snapshot

void SelectContactModel::publish() {
  // Reads pk_ without a lock, so it must run on the model's queue. The new snapshot is filled
  // completely before it is stored, and a reader sees either the old state or the new one, never a
  // mixture.
  auto snap = std::make_shared<SelectContactSnapshot>();
  snap->selectContactType = pk_.selectContactType;
  snap->maxSelectContactCount = pk_.maxSelectContactCount;
  snap->currentDataArray.reserve(pk_.currentDataArray.size());
  for (const auto& row : pk_.currentDataArray) snap->currentDataArray.push_back(pickerRowCopy(row));
  snap->searchedContactsArray.reserve(pk_.searchedContactsArray.size());
  // A search item may hold a row, an entry or both; each half is copied on its own.
  for (const auto& item : pk_.searchedContactsArray)
    snap->searchedContactsArray.push_back({pickerRowCopy(item.row), pickerEntryCopy(item.entry)});
  snap->selectedContactArray.reserve(pk_.selectedContactArray.size());
  for (const auto& entry : pk_.selectedContactArray) snap->selectedContactArray.push_back(pickerEntryCopy(entry));
  // The room record is shared with the snapshot, not copied like the rows and entries above.
  snap->chatroomData = pk_.chatroomData;
  snap->addChatroomName = pk_.addChatroomName;
  // The lock is taken only now, after the copying, so that readers on other threads wait for
  // little more than a pointer swap.
  std::lock_guard<std::mutex> guard(snapshotLock_);
  snapshot_ = std::move(snap);
  if (departmentNames_.size() != pk_.departmentNameDictionary.size()) departmentNames_ = pk_.departmentNameDictionary;
}

// Returns the struct by value, so its lists cannot change under the reader when the next publish()
// replaces snapshot_. The rows and entries inside are still shared with other readers of the same
// snapshot and should be treated as read-only.
SelectContactSnapshot SelectContactModel::snapshot() const {
  std::lock_guard<std::mutex> guard(snapshotLock_);
  return *snapshot_;
}
// This getter and those below each take a fresh snapshot. Two calls in a row may straddle a
// publish(), so code that needs values that belong together should call snapshot() once and read
// them from it.
int32_t SelectContactModel::selectContactType() const { return snapshot().selectContactType; }
uint64_t SelectContactModel::maxSelectContactCount() const { return snapshot().maxSelectContactCount; }
std::vector<OrganizationDataPtr> SelectContactModel::currentDataArray() const { return snapshot().currentDataArray; }
std::vector<PickerSearchItem> SelectContactModel::searchedContactsArray() const {
  return snapshot().searchedContactsArray;
}
std::vector<SelectedContactDataPtr> SelectContactModel::selectedContactArray() const {
  return snapshot().selectedContactArray;
}
ChatroomDataCPtr SelectContactModel::chatroomData() const { return snapshot().chatroomData; }

std::string SelectContactModel::departmentKey(std::string_view userDomainNiid, uint64_t departmentId) {
  return orgtree::DepartmentKey(userDomainNiid, departmentId);
}

// Answers from departmentNames_, the copy kept under the snapshot lock, and not from pk_, so it
// need not run on the queue. An unknown department gives nullopt, which differs from a known one
// with an empty name.
std::optional<std::string> SelectContactModel::getDepartmentNameWithUserDomainNiid(const std::string& userDomainNiid,
                                                                                   uint64_t departmentId) const {
  std::lock_guard<std::mutex> guard(snapshotLock_);
  auto it = departmentNames_.find(orgtree::DepartmentKey(userDomainNiid, departmentId));
  if (it == departmentNames_.end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------- raising

void SelectContactModel::raiseContactsUpdate() {
  // The rows shown anew carry the marks of the selection.
  refreshShownSelectionMarks();
  // Publishing comes before raising here and in the other raise helpers: a listener that calls the
  // getters from its callback must find the state it is being told about.
  publish();
  // The flag tells that the list is empty: true for no rows, false for one or more.
  contactsUpdateBlock.raise(pk_.currentDataArray.empty());
}
void SelectContactModel::raiseSelectedContactUpdate(bool listsChanged, bool limitReached) {
  // The lists are to be redrawn: their marks follow the selection first.
  if (listsChanged) refreshShownSelectionMarks();
  // Publishes even when the lists did not change, because the selection itself is part of the
  // snapshot.
  publish();
  selectedContactUpdateBlock.raise(listsChanged, limitReached);
}
void SelectContactModel::raiseSearchUsers(bool notEmpty, bool lastPage) {
  // The marks are not recomputed on this road; the rows go out with the marks they already carry.
  publish();
  searchUsersBlock.raise(notEmpty, lastPage);
}
void SelectContactModel::raiseGetOrganizationDataFail(bool flag) {
  publish();
  getOrganizationDataFailBlock.raise(flag);
}
void SelectContactModel::raiseSelectContactFinish() {
  publish();
  selectContactFinishBlock.raise();
}
// Posts to the main queue instead of raising on the spot, and needs no publish() because the text
// travels with the call. A message still waiting when the model dies is dropped, since the weak
// pointer no longer locks.
void SelectContactModel::showMessage(std::string text) {
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  mtc::platform::MainQueue::async([weak, text = std::move(text)] {
    if (auto self = weak.lock()) self->selecteContactShowMessageBlock.raise(text);
  });
}

// ---------------------------------------------------------------- setters

void SelectContactModel::setAddChatroomName(std::string name) {
  // Publishes after the change because the name is part of the snapshot. The change is not visible
  // when the setter returns, only after the queue has run the task.
  onPickerQueue([name = std::move(name)](SelectContactModel& m) {
    m.pk_.addChatroomName = name;
    m.publish();
  });
}
void SelectContactModel::setIsCreateAtChatroomView(bool v) {
  // No publish() here, nor in the two setters that follow: these values are not copied into the
  // snapshot, so readers would see no difference.
  onPickerQueue([v](SelectContactModel& m) { m.pk_.isCreateAtChatroomView = v; });
}
void SelectContactModel::setP2pContactData(ContactDataPtr contact) {
  onPickerQueue([contact = std::move(contact)](SelectContactModel& m) { m.pk_.p2pContactData = contact; });
}
void SelectContactModel::setViewIsShown(bool shown) {
  onPickerQueue([shown](SelectContactModel& m) { m.pk_.viewIsShown = shown; });
}

// The edit runs on the queue like any other change to pk_. An empty function changes nothing but
// still causes a publish().
void SelectContactModel::editStateForTest(std::function<void(PickerState&)> fn) {
  onPickerQueue([fn = std::move(fn)](SelectContactModel& m) {
    if (fn) fn(m.pk_);
    m.publish();
  });
}

}  // namespace orb
