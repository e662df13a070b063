#pragma once
// UserInformationModel: the base of the feature models that know contacts
// only partly (by JID, E.164 number or account id). It asks the platform for
// their user information in batches of at most 50 identifiers
// (CRmtContactCtrl::RestQueryUserInfoReq on session 1), fills the answers
// (event 6083, packets of at most 10 users; 6084 ends an answer) into the
// waiting contact objects, stores the first contact of each identifier in
// the contacts store (a ContactOperation of type 4) and tells the subclass
// through its virtual hooks.
//
// Threads: the waiting dictionaries and the request counters belong to the
// model's own serial queue. The add, query and remove operations only
// enqueue their work there (the contact's identifier is read there too);
// the answers are handled there, and the hooks run there. A hook may call
// the model's operations (they queue behind it). The contacts are filled on
// the model's queue: a feature model reads a contact after its Result hook,
// and changes a contact it handed over only on the model's queue
// (perform).
//
// Ownership: hold the model in a std::shared_ptr (std::make_shared): the
// queued work and the observers reach it weakly, so an answer that comes
// after the model went away is dropped.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orb/modeldata.h"
#include "orb/orbmodel.h"

struct TMTWbParse_Quor_EntUser_Api;

namespace mtc::platform {
struct Notification;
}

namespace orb {

class ModelQueue;

using ContactPtr = std::shared_ptr<ContactData>;

// Contacts waiting for an answer, by identifier: the identifiers in the
// order they were first added, each with the contacts that wait for it (the
// first one is the one that gets stored).
class ContactQueryDictionary {
 public:
  size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  // The contacts waiting for key (null: none).
  const std::vector<ContactPtr>* find(const std::string& key) const;
  // The identifiers, oldest first.
  std::vector<std::string> keys() const;
  // repeated: appended to the key's list; otherwise it replaces the list's
  // first contact. A new key gets a list of this contact only.
  void add(const std::string& key, ContactPtr contact, bool repeated);
  // Removes the key and hands back its contacts (nothing: not waiting).
  std::optional<std::vector<ContactPtr>> take(const std::string& key);
  void clear();

 private:
  using Entry = std::pair<std::string, std::vector<ContactPtr>>;
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

class UserInformationModel : public OrbModel, public std::enable_shared_from_this<UserInformationModel> {
 public:
  // Identifiers per request, and the request record's text size.
  static constexpr size_t kBatchSize = 50;
  static constexpr size_t kMaxIdentifierChars = 128;

  // Registers the observers of 6083, then 6084.
  UserInformationModel();
  ~UserInformationModel() override;
  UserInformationModel(const UserInformationModel&) = delete;
  UserInformationModel& operator=(const UserInformationModel&) = delete;

  // ---- what the feature model calls (each enqueues its work)

  // Queues the contact under its jid / e164 / niid (missing: nothing).
  // With repeated YES it joins the contacts already waiting for that
  // identifier; with NO it replaces the first of them.
  void addContactNeedQueryByJid(ContactPtr contact, bool repeated);
  void addContactNeedQueryByE164(ContactPtr contact, bool repeated);
  void addContactNeedQueryByNiid(ContactPtr contact, bool repeated);
  // Empties the four dictionaries and sets the three counters to 0.
  void removeQueryContacts();
  // Sends the waiting identifiers of a kind in batches of 50, unless a
  // round of that kind is still out or the platform login has not
  // succeeded ("平台未登录成功，不能查询微博信息").
  void queryContactsWeiboInfoByJid();
  void queryContactsWeiboInfoByE164();
  void queryContactsWeiboInfoByNiid();
  // One request for one contact, by its jid, else e164, else niid (none:
  // nothing); it replaces a single query waiting for the same key.
  void querySingleContactWeiboInfo(ContactPtr contact);

  // ---- the answers (on the queue; the observers enqueue them)
  void restQueryUserInfo(const mtc::platform::Notification& note);
  void restQueryUserInfoFinish(const mtc::platform::Notification& note);

  // Stores the contact in the contacts store: update the contact with its
  // JID, else insert it (a ContactOperation of type 4, not waited for).
  virtual void saveContactInOperation(const ContactPtr& contact);
  // The same for a contact record (the login model's contact saver); the
  // operation keeps its own copy.
  static void saveContact(const ContactData& contact);

  // The platform user record into the contact (NovadeskFunction's).
  void translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api& info, ContactData& contact);
  static int32_t translateContactState(int32_t state);
  static int32_t translateDeviceType(int32_t type);

  // ---- hooks (nothing here; on the model's queue)
  virtual void queryContactsWeiboInfoByJidResult(const ContactPtr& contact) { (void)contact; }
  virtual void queryContactsWeiboInfoByJidFinish(int64_t remaining) { (void)remaining; }
  virtual void queryContactsWeiboInfoByE164Result(const ContactPtr& contact) { (void)contact; }
  virtual void queryContactsWeiboInfoByE164Finish(int64_t remaining) { (void)remaining; }
  virtual void queryContactsWeiboInfoByNiidResult(const ContactPtr& contact) { (void)contact; }
  virtual void queryContactsWeiboInfoByNiidFinish(int64_t remaining) { (void)remaining; }
  virtual void querySingleContactWeiboInfoFinish(const ContactPtr& contact) { (void)contact; }

  // ---- state
  // Batch requests of a kind still expected to answer (any thread).
  int64_t queryUserInfoCountByJid() const { return countByJid_.load(); }
  int64_t queryUserInfoCountByE164() const { return countByE164_.load(); }
  int64_t queryUserInfoCountByNiid() const { return countByNiid_.load(); }
  // The waiting contacts (on the queue).
  const ContactQueryDictionary& queryUserInfoJidsDictionary() const { return jids_; }
  const ContactQueryDictionary& queryUserInfoE164Dictionary() const { return e164s_; }
  const ContactQueryDictionary& queryUserInfoNiidDictionary() const { return niids_; }
  const ContactQueryDictionary& querySingleUserInfoDictionary() const { return singles_; }

  // Runs fn on the model's queue (while the model lives).
  void perform(std::function<void(UserInformationModel&)> fn);
  // Waits until the queue has nothing pending (manual mode: drains here).
  bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool isOnModelQueue() const;

 private:
  enum class Kind { None, Jid, E164, Niid };
  void addContact(Kind kind, ContactPtr contact, bool repeated);
  void queryBatches(Kind kind);
  ContactQueryDictionary& dictionary(Kind kind);
  std::atomic<int64_t>& counter(Kind kind);
  void resultHook(Kind kind, const ContactPtr& contact);
  void finishHook(Kind kind, int64_t remaining);
  void enqueueNote(void (UserInformationModel::*handler)(const mtc::platform::Notification&),
                   const mtc::platform::Notification& note);

  ContactQueryDictionary jids_, e164s_, niids_, singles_;
  std::atomic<int64_t> countByJid_{0}, countByE164_{0}, countByNiid_{0};
  std::unique_ptr<ModelQueue> queue_;
};

}  // namespace orb
