// The batched platform user-information queries of the feature models.
//
// Everything that touches the waiting dictionaries and the counters runs on
// the model's serial queue: the add, query and remove operations enqueue
// their work, and so do the observers of the answers. The hooks run there.
#include "orb/userinformationmodel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtxml/utf8_cut.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/store/contactoperation.h"

namespace orb {

namespace {

constexpr uint32_t kUiSession = 1;
constexpr uint32_t kUiAnswerEvent = 6083;
constexpr uint32_t kUiFinishEvent = 6084;
// Upper bound for reading atUser in restQueryUserInfo: a packet that announces 12 users is read as
// 10.
constexpr size_t kUiMaxUsersPerPacket = 10;

// At most maxBytes of the text into the field, cut before a UTF-8 character
// that would not fit whole; always zero-terminated.
template <size_t N>
void uiCopyText(char (&field)[N], const std::string& text, size_t maxBytes) {
  // The size passed on includes the terminator. With a field of 33 bytes and maxBytes 64 it is
  // min(64, 32) + 1 = 33, so the field size wins over the larger limit.
  XmlUtf8CopyCut(text.c_str(), field, std::min(maxBytes, N - 1) + 1);
}

template <size_t N>
std::string uiFieldText(const char (&field)[N]) {
  // strnlen stops at the end of the field, so a field filled to its last byte without a zero is
  // still read correctly.
  return std::string(field, strnlen(field, N));
}

// The record under key into *out (false: missing or of another size).
template <class T>
bool uiReadRecord(const mtc::platform::Notification& note, const char* key, T* out) {
  // Cleared before the read and again after a failed one, so the caller sees either a whole record
  // or zeros, never part of one.
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box == nullptr || !box->get(out)) {
    ConsoleLog(std::string("UserInformationModel: notification ") + note.name + " without a whole " + key +
               ", ignored");
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    return false;
  }
  return true;
}

// Null while there is no entity, so callers test the result before they send a request.
CRmtContactCtrl* uiRmtContactCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetRmtContactCtrl() : nullptr; }

const char* uiKindName(int kind) {
  // These numbers are the integer values of Kind. restQueryUserInfo relies on the same numbering
  // when it picks texts[k - 1], so the two must change together.
  switch (kind) {
    case 1: return "jid";
    case 2: return "e164";
    case 3: return "niid";
    default: return "";
  }
}

}  // namespace

// ---------------------------------------------------------------- ContactQueryDictionary

const std::vector<ContactPtr>* ContactQueryDictionary::find(const std::string& key) const {
  // The returned pointer leads into the stored entry. It must not be used after take or clear has
  // removed that entry.
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &it->second->second;
}

std::vector<std::string> ContactQueryDictionary::keys() const {
  std::vector<std::string> out;
  // The order is that of the first add of each key. A later add under a known key leaves its
  // position alone, and so the batches are filled in that order.
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.first);
  return out;
}

void ContactQueryDictionary::add(const std::string& key, ContactPtr contact, bool repeated) {
  // With repeated set, the contact joins those already waiting under the key; otherwise it
  // replaces the first and leaves the rest. Adding A, then B repeated, gives [A, B]; adding C not
  // repeated then gives [C, B].
  auto it = index_.find(key);
  if (it == index_.end()) {
    entries_.emplace_back(key, std::vector<ContactPtr>{std::move(contact)});
    index_.emplace(key, std::prev(entries_.end()));
    return;
  }
  std::vector<ContactPtr>& list = it->second->second;
  if (repeated || list.empty()) {
    list.push_back(std::move(contact));
  } else {
    list.front() = std::move(contact);
  }
}

std::optional<std::vector<ContactPtr>> ContactQueryDictionary::take(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // The list is moved out before the entry that owns it is erased. The index goes last, because
  // it->second is still needed to find the entry. After this the key is unknown, so a second
  // answer for it finds nothing.
  std::vector<ContactPtr> list = std::move(it->second->second);
  entries_.erase(it->second);
  index_.erase(it);
  return list;
}

void ContactQueryDictionary::clear() {
  index_.clear();
  entries_.clear();
}

// ---------------------------------------------------------------- construction

UserInformationModel::UserInformationModel()
    : queue_(std::make_unique<ModelQueue>("com.quorvan.orb.UserInformationModel")) {
  // The observers reach the model only while a shared_ptr holds it (the
  // weak reference is empty during its destruction).
  RegisterEventObserver(kUiAnswerEvent, this, [this](const mtc::platform::Notification& note) {
    // The observer does no work of its own: it only hands the notification to the serial queue,
    // where the dictionaries may be touched.
    enqueueNote(&UserInformationModel::restQueryUserInfo, note);
  });
  RegisterEventObserver(kUiFinishEvent, this, [this](const mtc::platform::Notification& note) {
    enqueueNote(&UserInformationModel::restQueryUserInfoFinish, note);
  });
}

UserInformationModel::~UserInformationModel() {
  // The observers hold a bare this, so both registrations have to end with the object. Otherwise a
  // later notification would call into a destroyed model.
  UnregisterEventObserver(kUiAnswerEvent, this);
  UnregisterEventObserver(kUiFinishEvent, this);
}

void UserInformationModel::enqueueNote(void (UserInformationModel::*handler)(const mtc::platform::Notification&),
                                       const mtc::platform::Notification& note) {
  // The note is captured by value, because the sender's reference need not outlive the wait in the
  // queue.
  perform([handler, note](UserInformationModel& m) { (m.*handler)(note); });
}

void UserInformationModel::perform(std::function<void(UserInformationModel&)> fn) {
  if (!fn) return;
  // weak_from_this is empty for a model that no shared_ptr owns, for instance one created on the
  // stack. Its work is logged and dropped, so such a model never queries anything.
  std::weak_ptr<UserInformationModel> weak = weak_from_this();
  if (weak.expired()) {
    ConsoleLog("UserInformationModel: no owner (not shared, or going away), work dropped");
    return;
  }
  // Waiting work holds only a weak reference and does not keep the model alive. The lock then
  // holds it for the length of fn, or skips fn when the model is already gone.
  queue_->run([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

bool UserInformationModel::waitIdle(std::chrono::milliseconds timeout) const { return queue_->waitIdle(timeout); }

bool UserInformationModel::isOnModelQueue() const { return queue_->isCurrent(); }

ContactQueryDictionary& UserInformationModel::dictionary(Kind kind) {
  switch (kind) {
    case Kind::E164: return e164s_;
    case Kind::Niid: return niids_;
    // Jid and None both end here. Callers in this code pass a real kind: restQueryUserInfo returns
    // before this step when nothing matched.
    default: return jids_;
  }
}

std::atomic<int64_t>& UserInformationModel::counter(Kind kind) {
  switch (kind) {
    case Kind::E164: return countByE164_;
    case Kind::Niid: return countByNiid_;
    default: return countByJid_;
  }
}

void UserInformationModel::resultHook(Kind kind, const ContactPtr& contact) {
  switch (kind) {
    case Kind::Jid: queryContactsWeiboInfoByJidResult(contact); break;
    case Kind::E164: queryContactsWeiboInfoByE164Result(contact); break;
    case Kind::Niid: queryContactsWeiboInfoByNiidResult(contact); break;
    case Kind::None: break;
  }
}

void UserInformationModel::finishHook(Kind kind, int64_t remaining) {
  switch (kind) {
    case Kind::Jid: queryContactsWeiboInfoByJidFinish(remaining); break;
    case Kind::E164: queryContactsWeiboInfoByE164Finish(remaining); break;
    case Kind::Niid: queryContactsWeiboInfoByNiidFinish(remaining); break;
    case Kind::None: break;
  }
}

// ---------------------------------------------------------------- queueing

void UserInformationModel::addContact(Kind kind, ContactPtr contact, bool repeated) {
  if (!contact) return;
  // The key is read on the queue, where the answers fill the contacts.
  perform([kind, contact = std::move(contact), repeated](UserInformationModel& m) mutable {
    // Whatever is neither Jid nor E164 is taken as Niid. A contact without the chosen identifier
    // is dropped silently, since there would be nothing to ask for.
    const OptText& key = kind == Kind::Jid ? contact->jid : kind == Kind::E164 ? contact->e164 : contact->niid;
    if (!key) return;
    // key refers to a field of the contact, so its text is copied before the contact is moved into
    // the dictionary.
    const std::string k = *key;
    m.dictionary(kind).add(k, std::move(contact), repeated);
  });
}

void UserInformationModel::addContactNeedQueryByJid(ContactPtr contact, bool repeated) {
  addContact(Kind::Jid, std::move(contact), repeated);
}

void UserInformationModel::addContactNeedQueryByE164(ContactPtr contact, bool repeated) {
  addContact(Kind::E164, std::move(contact), repeated);
}

void UserInformationModel::addContactNeedQueryByNiid(ContactPtr contact, bool repeated) {
  addContact(Kind::Niid, std::move(contact), repeated);
}

void UserInformationModel::removeQueryContacts() {
  // Work enqueued earlier still runs before this. Resetting the counters together with the
  // dictionaries lets queryBatches start a new round at once, and a late answer is ignored as long
  // as all four dictionaries stay empty.
  perform([](UserInformationModel& m) {
    m.jids_.clear();
    m.e164s_.clear();
    m.niids_.clear();
    m.singles_.clear();
    m.countByJid_.store(0);
    m.countByE164_.store(0);
    m.countByNiid_.store(0);
  });
}

// ---------------------------------------------------------------- requests

void UserInformationModel::queryContactsWeiboInfoByJid() {
  perform([](UserInformationModel& m) { m.queryBatches(Kind::Jid); });
}

void UserInformationModel::queryContactsWeiboInfoByE164() {
  perform([](UserInformationModel& m) { m.queryBatches(Kind::E164); });
}

void UserInformationModel::queryContactsWeiboInfoByNiid() {
  perform([](UserInformationModel& m) { m.queryBatches(Kind::Niid); });
}

void UserInformationModel::queryBatches(Kind kind) {
  std::atomic<int64_t>& count = counter(kind);
  if (count.load() > 0) return;  // the last round of this kind is still out
  // The waiting contacts are kept when the login is missing, so a later call can still query them.
  if (!OrbModel::getLoginPlatformApiSuccess()) {
    ConsoleLog("平台未登录成功，不能查询微博信息");
    return;
  }
  // Asking does not remove the keys. They leave the dictionary when an answer takes them, so
  // identifiers that stayed unanswered are asked for again in the next round.
  const std::vector<std::string> keys = dictionary(kind).keys();
  CRmtContactCtrl* ctrl = uiRmtContactCtrl();
  auto request = std::make_unique<TMTQueryUser_Api>();
  // With 2 * kBatchSize + 3 keys this sends three requests, the last one with 3 users, and leaves
  // the counter at 3. Without keys nothing is sent and the counter stays at 0.
  for (size_t start = 0; start < keys.size(); start += kBatchSize) {
    // One request object serves all batches. It is cleared each time so that a shorter last batch
    // carries no identifiers of the batch before.
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    const size_t n = std::min(kBatchSize, keys.size() - start);
    request->dwUsernum = static_cast<uint32_t>(n);
    for (size_t i = 0; i < n; ++i) uiCopyText(request->achUserno[i], keys[start + i], kMaxIdentifierChars);
    count.fetch_add(1);
    if (ctrl != nullptr) ctrl->RestQueryUserInfoReq(request.get(), kUiSession);
  }
}

void UserInformationModel::querySingleContactWeiboInfo(ContactPtr contact) {
  if (!contact) return;
  perform([contact = std::move(contact)](UserInformationModel& m) mutable {
    if (!OrbModel::getLoginPlatformApiSuccess()) {
      ConsoleLog("平台未登录成功，不能查询微博信息");
      return;
    }
    // The first identifier present is used, in the order jid, e164, niid. It is a copy because the
    // contact is moved away before the key is written into the request.
    const OptText key = contact->jid ? contact->jid : contact->e164 ? contact->e164 : contact->niid;
    if (!key) return;
    // Single queries wait in a dictionary of their own and leave the batch counters alone. A
    // second query for the same key replaces the contact that is waiting.
    m.singles_.add(*key, std::move(contact), false);
    auto request = std::make_unique<TMTQueryUser_Api>();
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->dwUsernum = 1;
    uiCopyText(request->achUserno[0], *key, kMaxIdentifierChars);
    if (CRmtContactCtrl* ctrl = uiRmtContactCtrl()) ctrl->RestQueryUserInfoReq(request.get(), kUiSession);
  });
}

// ---------------------------------------------------------------- answers

void UserInformationModel::restQueryUserInfo(const mtc::platform::Notification& note) {
  // The event also reaches the model when it has nothing waiting; such an answer is ignored before
  // it is decoded.
  if (jids_.empty() && e164s_.empty() && niids_.empty() && singles_.empty()) return;
  ConsoleLog("restQueryUserInfo");
  auto users = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
  if (!uiReadRecord(note, "TMTWbParse_Quor_EntUsers_Api", users.get())) return;
  TRestErrorInfo_Api error{};
  (void)uiReadRecord(note, "TRestErrorInfo_Api", &error);  // read, not evaluated
  const size_t count = std::min<size_t>(users->dwUsernum, kUiMaxUsersPerPacket);
  if (count == 0) return;
  Kind last = Kind::None;
  for (size_t i = 0; i < count; ++i) {
    const TMTWbParse_Quor_EntUser_Api& user = users->atUser[i];
    // The order must follow the values of Kind, as texts[k - 1] below selects the identifier that
    // belongs to the dictionary.
    const std::string texts[3] = {uiFieldText(user.achJid), uiFieldText(user.achE164), uiFieldText(user.achNiid)};
    bool matched = false;
    // The first dictionary that knows the user wins. If a user waits under both jid and e164, this
    // record serves the jid entry, and the e164 entry stays for the answer to its own request.
    for (Kind kind : {Kind::Jid, Kind::E164, Kind::Niid}) {
      const int k = static_cast<int>(kind);
      ContactQueryDictionary& dict = dictionary(kind);
      std::optional<std::vector<ContactPtr>> contacts = dict.take(texts[k - 1]);
      if (!contacts) continue;
      for (size_t c = 0; c < contacts->size(); ++c) {
        const ContactPtr& contact = (*contacts)[c];
        if (!contact) continue;
        // The contact is filled before the hook and the save, so both see the platform's data.
        translateWeiboInfo(user, *contact);
        resultHook(kind, contact);
        // All contacts under one key stand for the same user, so each is filled and reported but
        // only the first is written to the store.
        if (c == 0) saveContactInOperation(contact);
      }
      ConsoleLog(std::string("通过") + uiKindName(k) + "查询,剩余查询联系人个数：" + std::to_string(dict.size()));
      last = kind;
      matched = true;
      break;
    }
    // The single queries are consulted only for a record that no batch dictionary claimed.
    if (matched) continue;
    for (const std::string& key : texts) {
      std::optional<std::vector<ContactPtr>> single = singles_.take(key);
      if (!single) continue;
      // A single query ends the packet: later records are not looked at.
      const ContactPtr contact = single->empty() ? nullptr : single->front();
      if (contact) {
        translateWeiboInfo(user, *contact);
        saveContactInOperation(contact);
        querySingleContactWeiboInfoFinish(contact);
      }
      return;
    }
  }
  // No batch entry matched, so the packet does not count as an answer to a batch request.
  if (last == Kind::None) return;
  // One step per packet, for the kind of its last matched record.
  const int64_t left = counter(last).fetch_sub(1) - 1;
  ConsoleLog(std::string("通过") + uiKindName(static_cast<int>(last)) + "查询，剩余查询次数" + std::to_string(left));
  const ContactQueryDictionary& dict = dictionary(last);
  // A round ends with its last expected answer, or earlier when nobody is left waiting. With two
  // requests out, the first packet leaves 1 and finishes only if the dictionary is empty. When
  // left is 0, the size passed on is the number of identifiers still without an answer.
  if (left == 0 || dict.empty()) finishHook(last, static_cast<int64_t>(dict.size()));
}

void UserInformationModel::restQueryUserInfoFinish(const mtc::platform::Notification&) {
  ConsoleLog("restQueryUserInfoFinish");
}

// ---------------------------------------------------------------- store and translation

void UserInformationModel::saveContactInOperation(const ContactPtr& contact) {
  if (contact) saveContact(*contact);
}

void UserInformationModel::saveContact(const ContactData& contact) {
  auto operation = std::make_shared<ContactOperation>();
  // The operation gets a copy, so changes made to the contact on the model's queue after this do
  // not reach it.
  operation->contactData = std::make_shared<ContactData>(contact);
  operation->operationType = ContactOperationType::kUpdateOrInsertContact;
  operation->startOperation();
}

void UserInformationModel::translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api& info, ContactData& contact) {
  NovadeskFunction::translateWeiboInfo(&info, contact);
}

int32_t UserInformationModel::translateContactState(int32_t state) {
  return NovadeskFunction::translateContactState(state);
}

int32_t UserInformationModel::translateDeviceType(int32_t type) { return NovadeskFunction::translateDeviceType(type); }

}  // namespace orb
