// SelectContactModel: the picker's searches. The organization users of the
// store by text (with the pinyin-initials expression when the text is not
// Chinese), the copied roster lists by the roster's match rule, the roster
// entry of a number, and the platform's user search one page of 6 at a time.
//
// Every search empties the search list when it starts; a store search
// whose answer comes after a newer search began is dropped. The texts are
// taken as the search fields take them: emoji removed, at most 50 units.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/safename.h"
#include "orb/store/contactoperation.h"
#include "orb/verifyutil.h"

namespace orb {

namespace selectcontactmodel_search_local {

constexpr uint32_t kPickerSession = 1;
// The longest search text, in UTF-16 units.
constexpr size_t kMaxSearchUnits = 50;
// Bytes of the platform requests' texts.
constexpr size_t kPlatformTextBytes = 32;
constexpr size_t kPlatformUserNameBytes = 128;

// The length of the UTF-8 character that starts with the byte (1 for a
// stray byte).
size_t utf8Length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace selectcontactmodel_search_local

std::string SelectContactModel::pickerSearchText(const std::string& text) {
  namespace local = selectcontactmodel_search_local;
  std::string clean(text.substr(0, ValidUtf8PrefixLength(text)));
  if (NDVerifyUtil::stringContainsEmoji(std::string_view(clean)))
    clean = NDVerifyUtil::filterEmoji(std::string_view(clean));
  size_t units = 0;
  size_t i = 0;
  while (i < clean.size()) {
    const size_t n = local::utf8Length(static_cast<unsigned char>(clean[i]));
    const size_t u = n == 4 ? 2 : 1;  // a character beyond the BMP takes two units
    if (units + u > local::kMaxSearchUnits || i + n > clean.size()) break;
    units += u;
    i += n;
  }
  clean.resize(i);
  return clean;
}

int32_t SelectContactModel::organizationSearchOperationType(const std::string& lowered, std::string* regex) {
  if (isChineseText(lowered)) {
    if (regex) regex->clear();
    return kSelectOrganizationUserBySearchString;
  }
  if (regex) *regex = PinyinMatchUtil::keyWordToRegExp(lowered);
  return kSelectOrganizationUserBySearchStringAndRegex;
}

// ---------------------------------------------------------------- the store

void SelectContactModel::searchOrganizationUserByString(OptText text) {
  onPickerQueue([text = std::move(text)](SelectContactModel& m) {
    ++m.searchGeneration_;
    m.pk_.searchedContactsArray.clear();
    const std::string typed = text ? pickerSearchText(*text) : std::string();
    if (typed.empty()) {
      m.raiseSearchUsers(false, true);
      return;
    }
    m.startOrganizationUserSearch(typed);
  });
}

void SelectContactModel::clearSearchContacts() { searchOrganizationUserByString(std::nullopt); }

void SelectContactModel::startOrganizationUserSearch(const std::string& text) {
  auto op = std::make_shared<ContactOperation>();
  const std::string lowered = PinyinMatchUtil::lowerCaseAscii(text);
  std::string regex;
  op->operationType = organizationSearchOperationType(lowered, &regex);
  op->searchString = lowered;
  if (op->operationType == kSelectOrganizationUserBySearchStringAndRegex) op->searchStringRegex = regex;
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  const uint64_t generation = searchGeneration_;
  op->setCompletionBlock([weak, op, generation] {
    auto self = weak.lock();
    if (!self) return;
    // The operation is done with its result: taken, not copied.
    std::vector<OrganizationUserData> found;
    if (auto* users = std::get_if<std::vector<OrganizationUserData>>(&op->selectedArray)) found = std::move(*users);
    self->onPickerQueue([found = std::move(found), generation](SelectContactModel& m) mutable {
      if (generation != m.searchGeneration_) return;  // a newer search began
      m.pk_.searchedContactsArray.reserve(found.size());
      for (OrganizationUserData& u : found) {
        auto user = std::make_shared<OrganizationUserData>(std::move(u));
        user->isSelected = user->niid && m.pk_.selectedContactDictionary.count(*user->niid) != 0;
        m.pk_.searchedContactsArray.push_back({OrganizationData::make(user, false), nullptr});
      }
      m.raiseSearchUsers(!m.pk_.searchedContactsArray.empty(), true);
    });
  });
  op->startOperation();
}

// ---------------------------------------------------------------- the roster lists

void SelectContactModel::raisePickerSearchContactsEnd() {
  publish();
  searchContactsEndBlock.raise();
}

void SelectContactModel::searchContactsByString(const OptText& text, bool /*allowRepeat*/) {
  onPickerQueue([text](SelectContactModel& m) { m.runPickerRosterSearch(text); });
}

void SelectContactModel::runPickerRosterSearch(const OptText& text) {
  ++searchGeneration_;
  const std::string typed = text ? pickerSearchText(*text) : std::string();
  if (typed.empty()) {
    pk_.searchedContactsArray.clear();
    raisePickerSearchContactsEnd();
    return;
  }
  const bool chinese = isChineseText(typed);
  const std::string pattern =
      chinese ? std::string() : PinyinMatchUtil::keyWordToRegExp(PinyinMatchUtil::lowerCaseAscii(typed));
  std::vector<SelectedContactDataPtr> found;
  std::set<std::string> taken;
  // The queue is the only writer of the section index: read without the lock.
  for (const std::string& letter : st_.sectionStringArray) {
    auto it = pk_.contactsSectionsDictionary.find(letter);
    if (it == pk_.contactsSectionsDictionary.end()) continue;
    for (const SelectedContactDataPtr& entry : it->second) {
      if (!entry || !entry->contactData) continue;
      if (!isContactMatchSearchString(typed, pattern, chinese, *entry->contactData)) continue;
      const OptText& jid = entry->contactData->jid;
      if (jid && !taken.insert(*jid).second) continue;  // each person once
      found.push_back(entry);
    }
  }
  std::vector<SelectedContactDataPtr> sorted = sortSelectedContacts(found);
  pk_.searchedContactsArray.clear();
  for (SelectedContactDataPtr& entry : sorted) pk_.searchedContactsArray.push_back({nullptr, std::move(entry)});
  raisePickerSearchContactsEnd();
}

void SelectContactModel::queryLocalContactInfoByE164(const std::string& e164) {
  onPickerQueue([e164](SelectContactModel& m) {
    ++m.searchGeneration_;
    m.pk_.searchedContactsArray.clear();
    bool done = false;
    for (const std::string& letter : m.st_.sectionStringArray) {
      auto it = m.pk_.contactsSectionsDictionary.find(letter);
      if (it == m.pk_.contactsSectionsDictionary.end()) continue;
      for (const SelectedContactDataPtr& entry : it->second) {
        if (entry && entry->contactData && entry->contactData->e164 && *entry->contactData->e164 == e164) {
          m.pk_.searchedContactsArray.push_back({nullptr, entry});
          done = true;
          break;
        }
      }
      if (done) break;
    }
    m.raisePickerSearchContactsEnd();
  });
}

// ---------------------------------------------------------------- the platform

void SelectContactModel::queryUsersInOrganizationWithString(const std::string& text) {
  onPickerQueue([text](SelectContactModel& m) { m.sendPlatformUserPage(text, false); });
}

void SelectContactModel::queryUsersInOrganizationWithE164(const std::string& e164) {
  onPickerQueue([e164](SelectContactModel& m) { m.sendPlatformUserPage(e164, true); });
}

// A new text starts again at row 0 with an empty list; the same text asks
// for the rows after those received and those left out.
void SelectContactModel::sendPlatformUserPage(const std::string& text, bool byE164) {
  namespace local = selectcontactmodel_search_local;
  const std::string typed = pickerSearchText(text);
  if (pk_.searchUsersString.empty() || typed != pk_.searchUsersString) {
    ++searchGeneration_;
    pk_.searchUsersString = typed;
    pk_.existInMeetingMemberCount = 0;
    pk_.searchedContactsArray.clear();
    publish();
  }
  const uint32_t startRow = static_cast<uint32_t>(pk_.searchedContactsArray.size() + pk_.existInMeetingMemberCount);
  CRmtContactCtrl* ctrl = contactsinternal::rmtCtrl();
  if (byE164) {
    TMTConditionQuery_Api request;
    std::memset(&request, 0, sizeof request);
    contactsinternal::copyText(request.achE164, pk_.searchUsersString, local::kPlatformTextBytes);
    request.dwInent = 1;
    request.dwStartrow = startRow;
    request.dwPagesize = kPlatformPageSize;
    if (ctrl) ctrl->RestConditionQueryReq(&request, local::kPickerSession);
    return;
  }
  auto request = std::make_unique<TMTUserListByStr_Api>();
  std::memset(request.get(), 0, sizeof *request);
  contactsinternal::copyText(request->achUsername, OrbModel::getLoginUserE164(), local::kPlatformUserNameBytes);
  contactsinternal::copyText(request->achStr, pk_.searchUsersString, local::kPlatformTextBytes);
  request->dwStartrow = startRow;
  request->dwPagesize = kPlatformPageSize;
  if (ctrl) ctrl->RestUserListByStrReq(request.get(), local::kPickerSession);
}

}  // namespace orb
