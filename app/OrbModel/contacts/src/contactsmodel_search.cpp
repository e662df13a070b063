// ContactsModel: the contact searches. The roster search and the local
// look-up by number filter the roster in memory; the platform user search
// asks the web platform for accounts by number or by text, one page of 6 at
// a time; the global search looks through the stored organization users
// (or departments), the roster and the chat rooms and files what it finds
// under titled sections.
//
// Everything runs on the model's queue: the view's calls enqueue, the
// platform answers are enqueued by their observers, and the store
// completions hop back onto the queue. The results are written under the
// leaf lock and the blocks are raised after it is released.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/store/contactoperation.h"
#include "orb/store/contactstore.h"
#include "orb/verifyutil.h"

namespace orb {

using contactsinternal::copyText;
using contactsinternal::fieldText;
using contactsinternal::readRecord;

// File-local helpers (a named namespace: the library is built in unity
// batches).
namespace contactsearch {

constexpr uint32_t kUiSession = 1;
// A platform search asks for pages of this many accounts; an answer never
// holds more than the record's 10.
constexpr uint32_t kPlatformPageSize = 6;
constexpr size_t kMaxPageUsers = 10;
// Bytes of the request fields' texts.
constexpr size_t kQueryTextBytes = 32;
constexpr size_t kUserNameBytes = 128;

constexpr const char* kContactsSection = "联系人";
constexpr const char* kDepartmentSection = "部门";
constexpr const char* kChatroomSection = "讨论组";
constexpr const char* kGlobalSearchFinish = "GlobalSearchFinish";

char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The field, its ASCII letters lowered, holds the typed text as it stands
// (a typed capital never matches); no copy of the field is made.
bool contains(const OptText& field, const std::string& typed) {
  if (!field) return false;
  const std::string_view f = *field;
  if (typed.empty()) return true;
  if (typed.size() > f.size()) return false;
  for (char c : typed)
    if (c >= 'A' && c <= 'Z') return false;
  const char first = typed[0];
  const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  const size_t last = f.size() - typed.size();
  for (size_t i = 0; i <= last; ++i) {
    if (f[i] != first && f[i] != upper) continue;
    size_t k = 1;
    while (k < typed.size() && lowerAsciiChar(f[i + k]) == typed[k]) ++k;
    if (k == typed.size()) return true;
  }
  return false;
}

constexpr size_t kPrefetchAhead = 8;

void prefetchKeys(const ContactData* c) {
  if (c == nullptr) return;
  __builtin_prefetch(&c->sortMarkNamePinyin);
  __builtin_prefetch(&c->sortNamePinyin);
  __builtin_prefetch(&c->email);
}

bool rosterLess(const ContactDataPtr& a, const ContactDataPtr& b) { return ContactsModel::compareContact(*a, *b) < 0; }

// The contacts of the runs in roster order, as a stable sort of the runs
// one after another would give them; a run already in that order (a
// group's list keeps it) is merged as it is.
std::vector<ContactDataPtr> inRosterOrder(std::vector<std::vector<ContactDataPtr>> runs) {
  std::vector<ContactDataPtr> out;
  for (std::vector<ContactDataPtr>& run : runs) {
    if (run.empty()) continue;
    if (!std::is_sorted(run.begin(), run.end(), rosterLess)) std::stable_sort(run.begin(), run.end(), rosterLess);
    if (out.empty()) {
      out = std::move(run);
      continue;
    }
    std::vector<ContactDataPtr> merged;
    merged.reserve(out.size() + run.size());
    std::merge(out.begin(), out.end(), run.begin(), run.end(), std::back_inserter(merged), rosterLess);
    out = std::move(merged);
  }
  return out;
}

bool present(const OptText& t) { return t && !t->empty(); }

// The web API's result of an answer (success when the record is missing:
// the answers the adapter posts always carry it).
bool answerSucceeded(const mtc::platform::Notification& note) {
  TRestErrorInfo_Api error;
  if (!readRecord(note, "TRestErrorInfo_Api", &error)) return true;
  return error.dwErrorid == contactsinternal::kRestSuccess;
}

}  // namespace contactsearch

// ---------------------------------------------------------------- the match rule

bool ContactsModel::isChineseText(std::string_view text) { return contactsinternal::hasChineseCharacter(text); }

bool ContactsModel::isContactMatchSearchString(const std::string& typed, const std::string& pattern, bool isChinese,
                                               const ContactData& contact) const {
  if (isChinese)
    return contactsearch::contains(contact.markName, typed) || contactsearch::contains(contact.name, typed);
  if (!pattern.empty()) {
    if (contact.sortMarkNamePinyin && PinyinMatchUtil::isMatchKeyStrReg(*contact.sortMarkNamePinyin, pattern))
      return true;
    if (contact.sortNamePinyin && PinyinMatchUtil::isMatchKeyStrReg(*contact.sortNamePinyin, pattern)) return true;
  }
  return contactsearch::contains(contact.email, typed);
}

// ---------------------------------------------------------------- roster search

void ContactsModel::searchContactsByString(const OptText& text, bool allowRepeat) {
  onQueue([text, allowRepeat](ContactsModel& m) { m.runRosterSearch(text, allowRepeat); });
}

void ContactsModel::clearSearchContacts() { searchContactsByString(std::nullopt, false); }

void ContactsModel::runRosterSearch(const OptText& text, bool allowRepeat) {
  if (!text) {
    {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      st_.searchedContactsArray.clear();
      st_.queryString.reset();
      st_.isQueryInCompany = true;
    }
    platformSearch_ = PlatformSearch{};
    searchContactsEndBlock.raise();
    return;
  }
  const std::string& typed = *text;
  const bool chinese = isChineseText(typed);
  const std::string pattern =
      chinese ? std::string() : PinyinMatchUtil::keyWordToRegExp(PinyinMatchUtil::lowerCaseAscii(typed));
  // The queue is the only writer of the roster: it reads it without the lock.
  std::vector<std::vector<ContactDataPtr>> runs;
  std::set<std::string> keptJids;
  for (const ContactGroupDataPtr& group : st_.contactGroupArray) {
    if (!group) continue;
    auto it = st_.contactsDictionary.find(group->groupSn.value_or(std::string()));
    if (it == st_.contactsDictionary.end()) continue;
    std::vector<ContactDataPtr>& kept = runs.emplace_back();
    const std::vector<ContactDataPtr>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
      // The records lie apart on the heap: ask for the fields the rule reads
      // a few records ahead.
      const size_t ahead = i + contactsearch::kPrefetchAhead;
      if (ahead < list.size()) contactsearch::prefetchKeys(list[ahead].get());
      const ContactDataPtr& c = list[i];
      if (!c || !isContactMatchSearchString(typed, pattern, chinese, *c)) continue;
      if (!allowRepeat && c->jid) {
        if (!keptJids.insert(*c->jid).second) continue;
      }
      kept.push_back(c);
    }
  }
  std::vector<ContactDataPtr> sorted = contactsearch::inRosterOrder(std::move(runs));
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    st_.searchedContactsArray = std::move(sorted);
  }
  searchContactsEndBlock.raise();
}

void ContactsModel::queryLocalContactInfoByE164(const std::string& e164) {
  onQueue([e164](ContactsModel& m) {
    const ContactDataPtr found = m.rosterContactBy([&](const ContactData& c) { return c.e164 && *c.e164 == e164; });
    {
      std::lock_guard<std::mutex> guard(m.contactsCondition_);
      if (found) {
        m.st_.searchedContactsArray.push_back(found);
      } else {
        m.st_.searchedContactsArray.clear();
      }
    }
    m.searchContactsEndBlock.raise();
  });
}

// The roster's copy of a person as the by-key look-ups find it: the first
// match of the last group that holds one (on the queue, the live record).
ContactDataPtr ContactsModel::rosterContactBy(const std::function<bool(const ContactData&)>& match) const {
  ContactDataPtr found;
  for (const ContactGroupDataPtr& group : st_.contactGroupArray) {
    if (!group) continue;
    auto it = st_.contactsDictionary.find(group->groupSn.value_or(std::string()));
    if (it == st_.contactsDictionary.end()) continue;
    for (const ContactDataPtr& c : it->second) {
      if (c && match(*c)) {
        found = c;
        break;
      }
    }
  }
  return found;
}

// ---------------------------------------------------------------- platform search

void ContactsModel::queryUserInfoByE164(const std::string& e164) {
  onQueue([e164](ContactsModel& m) {
    const uint32_t startRow = m.beginPlatformPage(e164, PlatformSearch::Kind::Condition);
    {
      std::lock_guard<std::mutex> guard(m.contactsCondition_);
      m.st_.isQueryInCompany = true;
    }
    m.sendConditionQuery(e164, 1, startRow);
  });
}

void ContactsModel::queryUserByString(const std::string& text) {
  onQueue([text](ContactsModel& m) {
    const uint32_t startRow = m.beginPlatformPage(text, PlatformSearch::Kind::Text);
    auto request = std::make_unique<TMTUserListByStr_Api>();
    std::memset(request.get(), 0, sizeof *request);
    copyText(request->achUsername, OrbModel::getLoginUserE164(), contactsearch::kUserNameBytes);
    copyText(request->achStr, text, contactsearch::kQueryTextBytes);
    request->dwStartrow = startRow;
    request->dwPagesize = contactsearch::kPlatformPageSize;
    m.platformSearch_.sentText = fieldText(request->achStr);
    ++m.platformSearch_.pending;
    if (CRmtContactCtrl* ctrl = contactsinternal::rmtCtrl())
      ctrl->RestUserListByStrReq(request.get(), contactsearch::kUiSession);
  });
}

// A new platform search when the text (or the kind of search) differs from
// the one in progress, else the next page of it; the first row asked for.
uint32_t ContactsModel::beginPlatformPage(const std::string& text, PlatformSearch::Kind kind) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  const bool same = contactsearch::present(st_.queryString) && *st_.queryString == text && platformSearch_.kind == kind;
  if (!same) {
    st_.queryString = text;
    st_.searchedContactsArray.clear();
    platformSearch_ = PlatformSearch{};
    platformSearch_.kind = kind;
  }
  return static_cast<uint32_t>(st_.searchedContactsArray.size());
}

void ContactsModel::sendConditionQuery(const std::string& e164, uint32_t inCompany, uint32_t startRow) {
  TMTConditionQuery_Api request;
  std::memset(&request, 0, sizeof request);
  copyText(request.achE164, e164, contactsearch::kQueryTextBytes);
  request.dwInent = inCompany;
  request.dwStartrow = startRow;
  request.dwPagesize = contactsearch::kPlatformPageSize;
  ++platformSearch_.pending;
  if (CRmtContactCtrl* ctrl = contactsinternal::rmtCtrl()) ctrl->RestConditionQueryReq(&request, contactsearch::kUiSession);
}

// True when an answer of this kind belongs to the search in progress (a
// page asked for and not yet answered); it is then counted as answered.
bool ContactsModel::takePlatformAnswer(PlatformSearch::Kind kind) {
  if (!contactsearch::present(st_.queryString) || platformSearch_.kind != kind || platformSearch_.pending == 0)
    return false;
  --platformSearch_.pending;
  return true;
}

// The list entry of an account of an answer: the user's own record, the
// roster's copy, the stored person of that name, or a new offline record.
ContactDataPtr ContactsModel::platformEntry(const TMTWbParse_Quor_EntUser_Api& user) {
  const std::string jid = fieldText(user.achJid);
  if (!jid.empty() && jid == OrbModel::getLoginUserJid()) {
    std::shared_ptr<const ContactData> own = OrbModel::getLoginUserContactData();
    auto entry = own ? std::make_shared<ContactData>(*own) : std::make_shared<ContactData>();
    entry->isFriend = true;
    return entry;
  }
  if (!jid.empty()) {
    if (ContactDataPtr roster = rosterContactBy([&](const ContactData& c) { return c.jid && *c.jid == jid; })) {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      roster->isFriend = true;
      return roster;
    }
  }
  ContactDataPtr entry;
  const std::string name = fieldText(user.achEntname);
  if (std::optional<ContactData> stored = storedContact(jid); stored && stored->name && *stored->name == name) {
    entry = std::make_shared<ContactData>(std::move(*stored));
  } else {
    // Filled now; the portrait is fetched on a global queue and put in when
    // it comes (the model's queue never waits for it).
    TMTWbParse_Quor_EntUser_Api bare = user;
    bare.achPortrait64[0] = '\0';
    entry = std::make_shared<ContactData>();
    NovadeskFunction::translateWeiboInfo(&bare, *entry);
    if (user.achPortrait64[0] != '\0') {
      std::weak_ptr<ContactsModel> weak = weakContacts();
      std::weak_ptr<ContactData> target = entry;
      NovadeskFunction::translateWeiboInfoAsync(&user, ContactData(), [weak, target](ContactData fetched) {
        if (!fetched.portrait64) return;
        auto self = weak.lock();
        if (!self) return;
        self->onQueue([target, portrait = std::move(fetched.portrait64)](ContactsModel& m) mutable {
          if (ContactDataPtr c = target.lock()) {
            std::lock_guard<std::mutex> guard(m.contactsCondition_);
            c->portrait64 = std::move(portrait);
          }
        });
      });
    }
  }
  entry->isFriend = false;
  entry->state = 6;
  return entry;
}

// Appends an entry per account of the page (at most the record's 10);
// the list's new length.
size_t ContactsModel::appendPlatformPage(const TMTWbParse_Quor_EntUsers_Api& users) {
  const size_t count = std::min<size_t>(users.dwUsernum, contactsearch::kMaxPageUsers);
  std::vector<ContactDataPtr> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) entries.push_back(platformEntry(users.atUser[i]));
  std::lock_guard<std::mutex> guard(contactsCondition_);
  for (ContactDataPtr& e : entries) st_.searchedContactsArray.push_back(std::move(e));
  return st_.searchedContactsArray.size();
}

void ContactsModel::restUserListByStrResponse(const Note& note) {
  contactsinternal::logLine("ContactsModel:restUserListByStrResponse");
  if (!takePlatformAnswer(PlatformSearch::Kind::Text)) return;
  if (!contactsearch::answerSucceeded(note)) {
    // A failed page ends the search: the view is told there is no more.
    {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      st_.queryString.reset();
    }
    platformSearch_ = PlatformSearch{};
    queryContactsResultBlock.raise(true, true);
    return;
  }
  auto page = std::make_unique<TMTWbParse_Quor_SearchUsers_Api>();
  readRecord(note, "TMTWbParse_Quor_SearchUsers_Api", page.get());
  if (fieldText(page->achStr) != platformSearch_.sentText) {
    ++platformSearch_.pending;  // another text's page: still waiting for ours
    return;
  }
  const size_t length = appendPlatformPage(page->tUsers);
  const bool complete = page->dwTotalcount == length;
  if (complete) {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    st_.queryString.reset();
  }
  queryContactsResultBlock.raise(page->tUsers.dwUsernum == 0, complete);
}

void ContactsModel::restConditionResponse(const Note& note) {
  contactsinternal::logLine("ContactsModel:restConditionResponse");
  if (!takePlatformAnswer(PlatformSearch::Kind::Condition)) return;
  auto page = std::make_unique<TMTWBParse_Quor_QueryUsers_Api>();
  if (contactsearch::answerSucceeded(note)) readRecord(note, "TMTWBParse_Quor_QueryUsers_Api", page.get());
  if (page->tUsers.dwUsernum > 0) {
    {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      st_.isQueryInCompany = true;
    }
    const size_t length = appendPlatformPage(page->tUsers);
    const bool complete = page->dwTotalcount == length;
    if (complete) {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      st_.queryString.reset();
    }
    queryContactsResultBlock.raise(false, complete);
    return;
  }
  std::string query;
  bool wasInCompany = false;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    query = st_.queryString.value_or(std::string());
    wasInCompany = st_.isQueryInCompany;
  }
  if (NDVerifyUtil::isE164String(std::string_view(query))) {
    {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      st_.isQueryInCompany = !wasInCompany;
    }
    if (wasInCompany) {
      // Nobody inside the organization: once more outside it.
      sendConditionQuery(query, 0, 0);
      return;
    }
  }
  queryContactsResultBlock.raise(true, true);
}

// ---------------------------------------------------------------- global search

void ContactsModel::globalSearchByString(const std::string& keyword) {
  onQueue([keyword](ContactsModel& m) {
    m.startGlobalSearch();
    m.runOrganizationUserStep(keyword, m.globalSearchGeneration_);
  });
}

void ContactsModel::globalSearchOrganizationUserByString(const std::string& text) {
  globalSearchOrganizationUserInOperationByString(text);
}

void ContactsModel::globalSearchOrganizationUserInOperationByString(const std::string& text) {
  onQueue([text](ContactsModel& m) { m.runOrganizationUserStep(text, m.globalSearchGeneration_); });
}

void ContactsModel::globalSearchDepartmentByString(const std::string& text) {
  globalSearchDepartmentInOperationByString(text);
}

void ContactsModel::globalSearchDepartmentInOperationByString(const std::string& text) {
  onQueue([text](ContactsModel& m) {
    const uint64_t generation = m.globalSearchGeneration_;
    auto op = std::make_shared<ContactOperation>();
    op->operationType = ContactOperationType::kSelectDepartmentBySearchString;
    op->searchString = text;
    m.startGlobalSearchOperation(op, generation, [text](ContactsModel& model, const ContactOperation& done,
                                                        uint64_t gen) {
      std::vector<GlobalSearchDataPtr> found;
      if (const auto* departments = done.selected<DepartmentData>()) {
        for (const DepartmentData& d : *departments) {
          auto hit = std::make_shared<GlobalSearchData>();
          hit->type = GlobalSearchData::kDepartment;
          hit->data = std::make_shared<DepartmentData>(d);
          found.push_back(std::move(hit));
        }
      }
      model.fileGlobalSearchResults(contactsearch::kDepartmentSection, std::move(found));
      model.runChatroomStep(text, gen);
    });
  });
}

void ContactsModel::globalSearchLocalContactByString(const OptText& text) {
  onQueue([text](ContactsModel& m) {
    const uint64_t generation = m.globalSearchGeneration_;
    if (text) {
      const std::string& typed = *text;
      const bool chinese = isChineseText(typed);
      const std::string pattern =
          chinese ? std::string() : PinyinMatchUtil::keyWordToRegExp(PinyinMatchUtil::lowerCaseAscii(typed));
      std::vector<GlobalSearchDataPtr> found;
      std::set<std::string> keptJids;
      for (const std::string& letter : m.st_.sectionStringArray) {
        auto it = m.st_.contactsSectionsDictionary.find(letter);
        if (it == m.st_.contactsSectionsDictionary.end()) continue;
        for (const ContactDataPtr& c : it->second) {
          if (!c || !m.isContactMatchSearchString(typed, pattern, chinese, *c)) continue;
          if (c->jid && !keptJids.insert(*c->jid).second) continue;
          auto hit = std::make_shared<GlobalSearchData>();
          hit->type = GlobalSearchData::kContact;
          hit->data = copyOf(c);
          found.push_back(std::move(hit));
        }
      }
      m.fileGlobalSearchResults(contactsearch::kContactsSection, std::move(found));
    }
    if (text) {
      m.runOrganizationUserStep(*text, generation);
    } else {
      // No text finds no stored user and no room: the search just ends.
      m.runChatroomStep(std::nullopt, generation);
    }
  });
}

void ContactsModel::globalSearchChatroomsByString(const std::string& text) {
  onQueue([text](ContactsModel& m) { m.runChatroomStep(text, m.globalSearchGeneration_); });
}

// A new search: the last result emptied, and the answers of the searches
// still running before it are dropped when they come.
void ContactsModel::startGlobalSearch() {
  ++globalSearchGeneration_;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  st_.globalSearchGroupArray.clear();
  st_.globalSearchResultDictionary.clear();
}

void ContactsModel::runOrganizationUserStep(const std::string& text, uint64_t generation) {
  const bool chinese = isChineseText(text);
  const std::string lowered = PinyinMatchUtil::lowerCaseAscii(text);
  auto op = std::make_shared<ContactOperation>();
  op->searchString = lowered;
  if (chinese) {
    op->operationType = ContactOperationType::kSelectOrganizationUserBySearchString;
  } else {
    op->operationType = ContactOperationType::kSelectOrganizationUserBySearchStringAndRegex;
    op->searchStringRegex = PinyinMatchUtil::keyWordToRegExp(lowered);
  }
  startGlobalSearchOperation(
      op, generation, [lowered](ContactsModel& model, const ContactOperation& done, uint64_t gen) {
        std::vector<GlobalSearchDataPtr> found;
        if (const auto* users = done.selected<OrganizationUserData>()) {
          found.reserve(users->size());
          for (const OrganizationUserData& u : *users) {
            auto hit = std::make_shared<GlobalSearchData>();
            hit->type = GlobalSearchData::kOrganizationUser;
            hit->data = std::make_shared<OrganizationUserData>(u);
            found.push_back(std::move(hit));
          }
        }
        model.fileGlobalSearchResults(contactsearch::kContactsSection, std::move(found));
        model.runChatroomStep(lowered, gen);
      });
}

// Starts the store search; its completion (main queue) hops onto the
// model's queue and runs step there, unless a newer search began meanwhile
// or the model is gone.
void ContactsModel::startGlobalSearchOperation(
    const std::shared_ptr<ContactOperation>& op, uint64_t generation,
    std::function<void(ContactsModel&, const ContactOperation&, uint64_t)> step) {
  // The completion holds the operation until it has run (the queue lets
  // go of it before the completion's turn comes); the model weakly.
  std::weak_ptr<ContactsModel> weak = weakContacts();
  op->setCompletionBlock([weak, done = op, generation, step = std::move(step)] {
    std::shared_ptr<ContactsModel> self = weak.lock();
    if (!self) return;
    self->onQueue([done, generation, step](ContactsModel& m) {
      if (generation != m.globalSearchGeneration_) return;
      step(m, *done, generation);
    });
  });
  op->startOperation();
}

// Files the results under the title (after the results it holds; a new
// title goes last). Nothing for no results.
void ContactsModel::fileGlobalSearchResults(const std::string& title, std::vector<GlobalSearchDataPtr> results) {
  if (results.empty()) return;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto it = st_.globalSearchResultDictionary.find(title);
  if (it == st_.globalSearchResultDictionary.end()) {
    st_.globalSearchGroupArray.push_back(title);
    st_.globalSearchResultDictionary.emplace(title, std::move(results));
    return;
  }
  for (GlobalSearchDataPtr& r : results) it->second.push_back(std::move(r));
}

// The last step of a search: the rooms, then "GlobalSearchFinish" and the
// result block (true when nothing was found).
void ContactsModel::runChatroomStep(const OptText& text, uint64_t generation) {
  if (generation != globalSearchGeneration_) return;
  std::shared_ptr<ChatroomsLookup> rooms = text ? chatroomsModel() : nullptr;
  std::vector<GlobalSearchDataPtr> found;
  if (rooms) {
    for (const std::shared_ptr<const ChatroomData>& room : rooms->globalSearchChatroomsByString(*text)) {
      if (!room) continue;
      auto hit = std::make_shared<GlobalSearchData>();
      hit->type = GlobalSearchData::kChatroom;
      hit->data = std::make_shared<ChatroomData>(*room);
      found.push_back(std::move(hit));
    }
  }
  fileGlobalSearchResults(contactsearch::kChatroomSection, std::move(found));
  bool empty = true;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    empty = st_.globalSearchGroupArray.empty();
  }
  mtc::platform::NotificationCenter::defaultCenter().post(contactsearch::kGlobalSearchFinish);
  globalSearchResultBlock.raise(empty);
}

std::vector<GlobalSearchDataPtr> ContactsModel::globalSearchSectionsArrayBySectionIndex(size_t section) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  if (section >= st_.globalSearchGroupArray.size()) return {};
  auto it = st_.globalSearchResultDictionary.find(st_.globalSearchGroupArray[section]);
  if (it == st_.globalSearchResultDictionary.end()) return {};
  return it->second;
}

GlobalSearchDataPtr ContactsModel::getGlobalSearchDataBySectionIndex(size_t section, size_t index) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  if (section >= st_.globalSearchGroupArray.size()) return nullptr;
  auto it = st_.globalSearchResultDictionary.find(st_.globalSearchGroupArray[section]);
  if (it == st_.globalSearchResultDictionary.end() || index >= it->second.size()) return nullptr;
  return it->second[index];
}

void ContactsModel::clearGlobalSearchResult() {
  onQueue([](ContactsModel& m) {
    m.startGlobalSearch();
    m.searchContactsEndBlock.raise();
  });
}

void ContactsModel::setGlobalSearchResultBlock(GlobalSearchResultBlock block) {
  globalSearchResultBlock.set(std::move(block));
}

}  // namespace orb
