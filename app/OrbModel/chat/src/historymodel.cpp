// The recent-conversations model: creation, observers, the readers the view
// calls, the contacts and search forwards, the notification records and the
// store requests. The list work itself is in historymodel_list.cpp.
#include "orb/chat/historymodel.h"

#include <cstring>
#include <utility>

#include "historymodel_internal.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/chat/chatlookups.h"
#include "orb/modelhelpers.h"
#include "orb/store/chatstore.h"
#include "orb/versionutil.h"

namespace orb {

namespace {

// The named notifications the model follows, with their handlers.
struct HistoryNoteRoute {
  const char* name;
  // The handler is a member pointer, so registerObservers can make one kind of queued call for
  // each route: (m.*handler)(note).
  void (HistoryModel::*handler)(const HistoryModel::Note&);
};

// deleteAllHistory takes no note, so this adapter stands between it and the observer, which
// registers it apart from the table.
void histClearAllChatHistoryNote(HistoryModel& m, const HistoryModel::Note&) { m.deleteAllHistory(); }

// A new notification needs just a line here, provided its handler takes a Note. Handlers run on
// the model's queue, not in the observer call. Two names lead to updateP2pHistory, which reads the
// same boxed contact from both.
const HistoryNoteRoute kHistoryNoteRoutes[] = {
    {"ContactsStateQueryFinish", &HistoryModel::updateP2pHistoryContactState},
    {"ContactOfflineChanged", &HistoryModel::updateP2pHistory},
    {"StrangerStateChanged", &HistoryModel::strangerStateChanged},
    {"QueryContactInfoToUpdateHistory", &HistoryModel::updateP2pHistory},
    {"ContactDeleteToUpdateHistory", &HistoryModel::contactDeleteToUpdateHistory},
    {"ContactAddToUpdateHistory", &HistoryModel::contactAddToUpdateHistory},
    {"ImLogout", &HistoryModel::removeAllHistory},
    {"GlobalSearchFinish", &HistoryModel::globalSearchFinish},
};
constexpr const char* kHistClearAllChatHistory = "ClearAllChatHistory";

// ---- the boxed contact: "ORBC", a count, then per field its name, kind,
// presence and value (texts and bytes with a 32-bit length).
constexpr char kHistContactMagic[4] = {'O', 'R', 'B', 'C'};
constexpr std::string_view kHistContactEncoding = "ContactData";
// 64 << 20 is 67,108,864 bytes. unboxContact refuses a larger box before it reads any field.
constexpr size_t kHistMaxBoxedContact = size_t(64) << 20;

// Writes the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01. HistContactReader::u32 must put it together the same way.
void histPutU32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void histPutBlob(Bytes& out, const void* data, size_t n) {
  histPutU32(out, uint32_t(n));
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

// A cursor over bytes it doesn't own, so the box must outlive it. ok never returns to true after a
// failed read and later reads then fail too, which lets a caller do several reads and check once.
struct HistContactReader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  bool take(void* dst, size_t n) {
    // The length is compared before anything is copied, so a failed read leaves both the target
    // and the cursor as they were.
    if (!ok || n > left) return ok = false;
    if (n) std::memcpy(dst, p, n);
    p += n;
    left -= n;
    return true;
  }
  uint32_t u32() {
    uint8_t b[4] = {};
    // A failed read gives 0, which is also a valid number, so only ok tells the two apart.
    if (!take(b, 4)) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  std::string blob() {
    const uint32_t n = u32();
    // The announced length is checked against the bytes left before the string is built. A wrong
    // length thus can't cause a read past the end or a huge allocation.
    if (!ok || n > left) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return s;
  }
};

}  // namespace

// ---------------------------------------------------------------- creation

std::shared_ptr<HistoryModel> HistoryModel::create(Deps deps) {
  // Observers are registered only once the shared_ptr exists, because queued work reaches the
  // model through a weak pointer that needs that owner.
  auto model = std::make_shared<HistoryModel>(std::move(deps));
  model->registerObservers();
  return model;
}

// h323_ reads the member deps_, as the parameter has already been moved from. An edition given in
// the dependencies wins over the one the version utility reports.
HistoryModel::HistoryModel(Deps deps)
    : deps_(std::move(deps)), h323_(deps_.h323Edition.value_or(NDVersionUtil::versionIsOrbH323())) {
  std::shared_ptr<ContactsLookup> contacts = deps_.contactsFactory ? deps_.contactsFactory() : nullptr;
  if (!contacts) contacts = std::make_shared<NullContactsLookup>();
  contactsModel_ = std::move(contacts);
}

// The observer lambdas hold a plain this, so they have to be gone before the members are
// destroyed.
HistoryModel::~HistoryModel() { unregisterObservers(); }

void HistoryModel::registerObservers() {
  // The observers only enqueue; the queue reaches the model weakly, so a
  // notification that comes while it ends is dropped.
  RegisterEventObserver(kScreenChatroomEvent, this,
                        [this](const Note& note) { enqueue([note](HistoryModel& m) { m.imScreenChatroomResponse(note); }); });
  auto& centre = mtc::platform::NotificationCenter::defaultCenter();
  for (const HistoryNoteRoute& route : kHistoryNoteRoutes) {
    // The handler is copied out for the lambda to capture by value, so the lambda doesn't depend
    // on the loop variable.
    auto handler = route.handler;
    centre.addObserver(this, route.name, [this, handler](const Note& note) {
      enqueue([handler, note](HistoryModel& m) { (m.*handler)(note); });
    });
  }
  centre.addObserver(this, kHistClearAllChatHistory, [this](const Note& note) {
    enqueue([note](HistoryModel& m) { histClearAllChatHistoryNote(m, note); });
  });
}

void HistoryModel::unregisterObservers() {
  UnregisterEventObserver(kScreenChatroomEvent, this);
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void HistoryModel::enqueue(std::function<void(HistoryModel&)> fn) {
  // perform hands back the base type. The cast holds because the object behind this queue is the
  // HistoryModel that called enqueue.
  perform([fn = std::move(fn)](UserInformationModel& m) { fn(static_cast<HistoryModel&>(m)); });
}

std::function<void(std::function<void(HistoryModel&)>)> HistoryModel::hopper() {
  // weak_from_this yields the base type here, hence the cast after locking. Store answers use this
  // route, and one that comes after the model has ended is dropped.
  std::weak_ptr<UserInformationModel> weak = weak_from_this();
  return [weak](std::function<void(HistoryModel&)> fn) {
    if (auto self = weak.lock()) static_cast<HistoryModel&>(*self).enqueue(std::move(fn));
  };
}

void HistoryModel::initWithChatroomsModel(std::shared_ptr<ChatroomsLookup> chatroomsModel) {
  std::lock_guard<std::mutex> guard(historyCondition_);
  // The chatrooms model is held weakly and must be kept alive by its owner, while the contacts
  // model below is shared and lives at least as long as this model uses it.
  chatroomsModel_ = chatroomsModel;
}

void HistoryModel::initWithContactsModel(std::shared_ptr<ContactsLookup> contactsModel) {
  if (!contactsModel) contactsModel = std::make_shared<NullContactsLookup>();
  std::lock_guard<std::mutex> guard(historyCondition_);
  contactsModel_ = std::move(contactsModel);
}

// ---------------------------------------------------------------- readers

HistoryDetailData HistoryModel::copyEntry(const HistoryDetailData& entry) {
  // Copies the records themselves and not just the pointers, so a caller can keep or change its
  // entry while the queue works on the model's own. Missing records stay null.
  HistoryDetailData out;
  out.historyData = entry.historyData ? std::make_shared<HistoryData>(*entry.historyData) : nullptr;
  out.contactData = entry.contactData ? std::make_shared<ContactData>(*entry.contactData) : nullptr;
  out.strangerState = entry.strangerState;
  return out;
}

std::vector<HistoryDetailData> HistoryModel::selectedHistoryArray() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  std::vector<HistoryDetailData> out;
  out.reserve(selectedHistoryArray_.size());
  for (const EntryPtr& e : selectedHistoryArray_) out.push_back(copyEntry(*e));
  return out;
}

void HistoryModel::setSelectedHistoryArray(std::vector<HistoryDetailData> entries) {
  enqueue([entries = std::move(entries)](HistoryModel& m) {
    std::lock_guard<std::mutex> guard(m.historyCondition_);
    m.selectedHistoryArray_.clear();
    m.selectedHistoryDictionary_.clear();
    for (const HistoryDetailData& e : entries) {
      auto entry = std::make_shared<HistoryDetailData>(copyEntry(e));
      // Entries in the list always carry a history record after this, so the lines below can read
      // the peer string without a null check.
      if (!entry->historyData) entry->historyData = std::make_shared<HistoryData>();
      // The list and the dictionary share one entry object, so a change made through either is
      // seen in both. Of two entries with the same peer, both are listed but emplace keeps the
      // first in the dictionary. An entry without a peer is in the list alone.
      m.selectedHistoryArray_.push_back(entry);
      if (entry->historyData->strPeerString)
        m.selectedHistoryDictionary_.emplace(*entry->historyData->strPeerString, entry);
    }
  });
}

std::optional<HistoryDetailData> HistoryModel::historyAtIndex(uint64_t index) const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  if (index >= selectedHistoryArray_.size()) return std::nullopt;
  return copyEntry(*selectedHistoryArray_[index]);
}

uint64_t HistoryModel::historyCount() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  return selectedHistoryArray_.size();
}

std::optional<HistoryDetailData> HistoryModel::selectedHistoryDictionary(const std::string& peer) const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  auto it = selectedHistoryDictionary_.find(peer);
  if (it == selectedHistoryDictionary_.end()) return std::nullopt;
  return copyEntry(*it->second);
}

void HistoryModel::setHistoryContactData(const std::string& peer, ContactData contact) {
  enqueue([peer, c = std::move(contact)](HistoryModel& m) {
    std::lock_guard<std::mutex> guard(m.historyCondition_);
    auto it = m.selectedHistoryDictionary_.find(peer);
    if (it == m.selectedHistoryDictionary_.end()) return;
    HistoryDetailData& entry = *it->second;
    // Only one-to-one conversations take a contact. The entry found through the dictionary is the
    // same object the list holds, so the list shows the new contact too.
    if (!entry.historyData || !historynote::histIsType(entry.historyData->strType, "P2PChat")) return;
    // A contact the model found meanwhile stays.
    if (entry.contactData && entry.contactData->jid) return;
    entry.contactData = std::make_shared<ContactData>(c);
  });
}

std::vector<std::string> HistoryModel::selectedHistoryDictionaryKeys() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  std::vector<std::string> keys;
  keys.reserve(selectedHistoryDictionary_.size());
  for (const auto& kv : selectedHistoryDictionary_) keys.push_back(kv.first);
  return keys;
}

std::vector<ChatData> HistoryModel::meetingChatArray() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  return meetingChatArray_;
}

uint64_t HistoryModel::unreadHistoryNumber() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  return unreadHistoryNumber_;
}

void HistoryModel::setUnreadHistoryNumber(uint64_t total) {
  // The total is set on the queue, in order with other queued changes, so a read right after this
  // call may still give the old value. setIsSearch, in contrast, takes effect at once.
  enqueue([total](HistoryModel& m) {
    std::lock_guard<std::mutex> guard(m.historyCondition_);
    m.unreadHistoryNumber_ = total;
  });
}

std::shared_ptr<ContactsLookup> HistoryModel::contactsModel() const {
  // The lock covers just the copy of the pointer. Calls into the contacts model then run without
  // it, and the copy keeps that model alive if another one is set meanwhile.
  std::lock_guard<std::mutex> guard(historyCondition_);
  return contactsModel_;
}

std::shared_ptr<ChatroomsLookup> HistoryModel::chatroomsModel() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  return chatroomsModel_.lock();
}

bool HistoryModel::isSearch() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  return isSearch_;
}

void HistoryModel::setIsSearch(bool on) {
  std::lock_guard<std::mutex> guard(historyCondition_);
  isSearch_ = on;
}

// ---------------------------------------------------------------- contacts

bool HistoryModel::judgedIsFriendByE164(const std::string& e164) const {
  return contactsModel()->selectContactByE164(e164) != nullptr;
}

bool HistoryModel::judgedIsFriendByJid(const std::string& jid) const {
  std::shared_ptr<ContactsLookup> contacts = contactsModel();
  // While there are no contact groups at all, nobody can be told apart as a stranger, so the
  // answer is yes for any JID. Both questions go to the same model because the pointer is fetched
  // once.
  if (contacts->contactGroupArray().empty()) return true;
  return contacts->selectContactByJid(jid) != nullptr;
}

std::shared_ptr<ContactData> HistoryModel::selectContactByJid(const std::string& jid) const {
  return contactsModel()->selectContactByJid(jid);
}

void HistoryModel::addContactToDefaultContactGroupWithContactData(const ContactData& contact) {
  contactsModel()->addContactToDefaultContactGroupWithContactData(contact);
}

// ---------------------------------------------------------------- global search

void HistoryModel::globalSearchByString(const std::string& keyword) { contactsModel()->globalSearchByString(keyword); }

uint64_t HistoryModel::getGlobalSearchGroupArrayCount() const {
  return contactsModel()->globalSearchGroupArray().size();
}

OptText HistoryModel::getGlobalSearchGroupArrayTitleBySectionIndex(uint64_t section) const {
  // The titles are fetched once, so the bounds check and the access see the same list. A section
  // past its end gives no title.
  std::vector<std::string> titles = contactsModel()->globalSearchGroupArray();
  if (section >= titles.size()) return std::nullopt;
  return titles[section];
}

std::vector<GlobalSearchDataPtr> HistoryModel::globalSearchSectionsArrayBySectionIndex(uint64_t section) const {
  return contactsModel()->globalSearchSectionsArrayBySectionIndex(size_t(section));
}

GlobalSearchDataPtr HistoryModel::getGlobalSearchDataBySectionIndex(uint64_t section, uint64_t item) const {
  return contactsModel()->getGlobalSearchDataBySectionIndex(size_t(section), size_t(item));
}

void HistoryModel::clearGlobalSearchResult() {
  contactsModel()->clearGlobalSearchResult();
  // The result is cleared at once, but the block is raised from the queue like the other search
  // reports, with true for an empty result.
  enqueue([](HistoryModel& m) { m.globalSearchResultBlock.raise(true); });
}

void HistoryModel::globalSearchFinish(const Note&) {
  ConsoleLog("globalSearchFinish");
  // The contacts model may finish a search that nobody here waits for, so the report needs both
  // the search flag and a listener.
  if (!isSearch() || !globalSearchResultBlock.isSet()) return;
  const bool empty = contactsModel()->globalSearchGroupArray().empty();
  globalSearchResultBlock.raise(empty);
}

// ---------------------------------------------------------------- notification records

void HistoryModel::imScreenChatroomResponse(const Note& note) {
  ConsoleLog("imScreenChatroomResponse");
  TImComm_Api comm{};
  TImScreenChatroom_Api screen{};
  // The note must carry both records, the common one with the error number and the one with the
  // room. If either can't be read, or the error number isn't 0, the room's screen state stays as
  // it is.
  if (!historynote::ReadQuietly(note, "TImComm_Api", &comm) ||
      !historynote::ReadQuietly(note, "TImScreenChatroom_Api", &screen))
    return;
  if (comm.dwErrID != 0) return;
  doScreenResult(screen.bScreen != 0, historynote::fieldText(screen.achRoomid));
}

void HistoryModel::strangerStateChanged(const Note& note) {
  ConsoleLog("strangerStateChanged");
  TDeviceOnlineState_Api state{};
  // The record holds a number and a state in the service's own values, and translateContactState
  // turns the state into the one the model works with. An unreadable record changes nothing.
  if (!noterecords::ReadDeviceState(note, &state)) return;
  doStrangerState(historynote::fieldText(state.achNo), NovadeskFunction::translateContactState(state.emState));
}

void HistoryModel::contactDeleteToUpdateHistory(const Note& note) {
  ConsoleLog("contactDeleteToUpdateHistory");
  OptText jid = historynote::readText(note);
  if (!jid) return;
  doContactDeleted(*jid);
}

void HistoryModel::contactAddToUpdateHistory(const Note& note) {
  ConsoleLog("contactAddToUpdateHistory");
  // The note may come without user info or without the object, and both end as no contact.
  // unboxContact also refuses a box with another encoding, so other objects under the same key are
  // ignored.
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(kNoteObjectKey) : nullptr;
  std::optional<ContactData> contact = box ? unboxContact(*box) : std::nullopt;
  if (!contact) return;
  doContactAdded(std::move(*contact));
}

void HistoryModel::updateP2pHistory(const Note& note) {
  ConsoleLog("updateP2pHistory");
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(kNoteObjectKey) : nullptr;
  std::optional<ContactData> contact = box ? unboxContact(*box) : std::nullopt;
  // Presence values and the empty object of a lost connection are not ours.
  if (!contact || !contact->portrait64) return;
  doPortrait(std::move(*contact));
}

void HistoryModel::updateP2pHistoryContactState(const Note&) {
  ConsoleLog("updateP2pHistoryContactState");
  doContactsState();
}

// Fields are written with their names, so the reader finds them by name and not by position. The
// reader decodes by the kind byte while the value is written by its variant type, so the two must
// agree for each field in ContactData::fields().
mtc::platform::Box HistoryModel::boxContact(const ContactData& contact) {
  Bytes out(kHistContactMagic, kHistContactMagic + 4);
  const auto& fields = ContactData::fields();
  histPutU32(out, uint32_t(fields.size()));
  for (const auto& f : fields) {
    histPutBlob(out, f.name, std::strlen(f.name));
    const FieldValue v = f.get(contact);
    out.push_back(uint8_t(f.kind));
    // A missing value ends after the presence byte 0. That keeps an absent text distinct from an
    // empty one, which has presence 1 and length 0.
    if (std::holds_alternative<std::monostate>(v)) {
      out.push_back(0);
      continue;
    }
    out.push_back(1);
    if (const auto* s = std::get_if<std::string>(&v)) {
      histPutBlob(out, s->data(), s->size());
    } else if (const auto* n = std::get_if<int64_t>(&v)) {
      // The number goes through an unsigned type so that the shift brings in zeros, and its low
      // half is written first. 5 becomes 05 followed by seven zero bytes, -1 becomes eight bytes
      // of FF.
      const uint64_t u = uint64_t(*n);
      histPutU32(out, uint32_t(u));
      histPutU32(out, uint32_t(u >> 32));
    } else if (const auto* b = std::get_if<Bytes>(&v)) {
      histPutBlob(out, b->data(), b->size());
    } else if (const auto* flag = std::get_if<bool>(&v)) {
      out.push_back(*flag ? 1 : 0);
    }
  }
  return mtc::platform::Box::copy(out.data(), out.size(), kHistContactEncoding);
}

std::optional<ContactData> HistoryModel::unboxContact(const mtc::platform::Box& box) {
  // 8 bytes is the shortest possible box: the 4-byte mark and the 4-byte field count.
  if (box.encoding() != kHistContactEncoding || box.size() < 8 || box.size() > kHistMaxBoxedContact) return std::nullopt;
  HistContactReader r{box.data(), box.size()};
  char magic[4] = {};
  r.take(magic, 4);
  if (std::memcmp(magic, kHistContactMagic, 4) != 0) return std::nullopt;
  const uint32_t count = r.u32();
  if (count > 256) return std::nullopt;
  ContactData contact;
  const auto& fields = ContactData::fields();
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    // Name, kind and presence are read in one go and checked once, which works because the reader
    // stays failed after its first failure.
    const std::string name = r.blob();
    uint8_t kind = 0, present = 0;
    r.take(&kind, 1);
    r.take(&present, 1);
    if (!r.ok) break;
    FieldValue v;
    if (present) {
      switch (FieldKind(kind)) {
        case FieldKind::Text: v = r.blob(); break;
        case FieldKind::Number: {
          // The halves are read in two statements because the order of two calls inside one
          // expression isn't fixed, and the low half comes first in the box.
          const uint64_t lo = r.u32();
          const uint64_t hi = r.u32();
          v = int64_t(lo | hi << 32);
          break;
        }
        case FieldKind::Bytes: {
          const std::string b = r.blob();
          v = Bytes(b.begin(), b.end());
          break;
        }
        case FieldKind::Flag: {
          uint8_t flag = 0;
          r.take(&flag, 1);
          v = flag != 0;
          break;
        }
        // The length of a value of unknown kind can't be known, so the fields after it can't be
        // found and the whole box is refused.
        default: return std::nullopt;
      }
    }
    if (!r.ok) break;
    // A field whose name or kind isn't known here has already been read past and is simply
    // ignored. An absent flag keeps ContactData's initial value; other absent fields are set to
    // the empty value.
    for (const auto& f : fields) {
      if (name == f.name && uint8_t(f.kind) == kind) {
        if (present || f.kind != FieldKind::Flag) f.set(contact, v);
        break;
      }
    }
  }
  // A box that ends early or has bytes left over is refused as a whole, so a half-filled contact
  // never gets out.
  if (!r.ok || r.left != 0) return std::nullopt;
  return contact;
}

void HistoryModel::postContactNotification(const std::string& name, const ContactData& contact) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  // The contact is stored under the key that updateP2pHistory and contactAddToUpdateHistory read,
  // in the form unboxContact expects.
  info->set(std::string(kNoteObjectKey), boxContact(contact));
  mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

// ---------------------------------------------------------------- store requests

namespace {
// Starts the request without a completion block, so the callers below learn nothing of its
// outcome. The operation gets its own copy of the record; a null record is for requests that
// concern no single conversation.
void histStartOperation(int32_t type, const HistoryData* record) {
  auto op = HistoryOperation::create();
  op->operationType = type;
  if (record) op->historyData = *record;
  op->startOperation();
}
}  // namespace

void HistoryModel::saveHistoryInOperation(const HistoryData& record) {
  histStartOperation(HistoryOperation::insertHistoryType, &record);
}
void HistoryModel::deleteHistoryInOperation(const HistoryData& record) {
  histStartOperation(HistoryOperation::deleteHistoryType, &record);
}
void HistoryModel::updateHistoryInOperation(const HistoryData& record) {
  histStartOperation(HistoryOperation::updateHistoryType, &record);
}
void HistoryModel::updateHistorySendStateInOperation(const HistoryData& record) {
  histStartOperation(HistoryOperation::updateHistorySendStateType, &record);
}
void HistoryModel::deleteAllHistoryInOperation() { histStartOperation(HistoryOperation::deleteAllHistoryType, nullptr); }
void HistoryModel::saveOrUpdateHistoryInOperation(const HistoryData& record) {
  histStartOperation(HistoryOperation::saveOrUpdateHistorByPeerStringType, &record);
}

void HistoryModel::selectHistoryInOperation() {
  auto hop = hopper();
  // The H.323 edition builds its list from single chat records and the others from conversation
  // records, so the two paths end in different loaders. Both return to the queue through hop, and
  // each block holds its operation so the result is still there to read.
  if (h323_) {
    auto op = ChatOperation::create();
    op->operationType = ChatOperation::selectAllChatType;
    op->ascendingOrder = false;
    op->setCompletionBlock([op, hop] {
      std::vector<ChatData> records = op->selectedChatArray.value_or(ChatArray{});
      hop([records = std::move(records)](HistoryModel& m) mutable { m.loadMeetingChats(std::move(records)); });
    });
    op->startOperation();
    return;
  }
  auto op = HistoryOperation::create();
  op->operationType = HistoryOperation::selectAllHistoryType;
  op->setCompletionBlock([op, hop] {
    std::vector<HistoryData> records = op->selectedHistoryArray.value_or(HistoryArray{});
    hop([records = std::move(records)](HistoryModel& m) mutable { m.loadHistory(std::move(records)); });
  });
  op->startOperation();
}

void HistoryModel::selectAllHistory() {
  enqueue([](HistoryModel& m) { m.selectHistoryInOperation(); });
}

}  // namespace orb
