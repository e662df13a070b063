// OrganizationModel: the IM service's presence push (event 5103) kept in
// step in the store, the presence memory, the shown and kept rows and the
// first search section, the own account's device reports to the login
// model, and the thin layer of store writes (with the 64-pixel portraits
// fetched once their users are stored).

#include <algorithm>
#include <cstring>
#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtc/platform/dispatch.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/loginmodel.h"
#include "orb/store/contactoperation.h"
#include "orgtree_helpers.h"

namespace orb {

namespace {

// The entries a push carries at most.
constexpr uint32_t kMaxPushEntries = 21;

// Starts one store operation (no completion).
void StartContactOperation(int32_t type, const std::function<void(ContactOperation&)>& fill = {}) {
  // One shared path for the store writes below. The operation is held by a shared pointer and no
  // completion is set, so callers get no result back.
  auto op = std::make_shared<ContactOperation>();
  op->operationType = type;
  // fill runs right here, once, before the operation starts. That is why callers may capture their
  // locals by reference and even move from them.
  if (fill) fill(*op);
  op->startOperation();
}

}  // namespace

// ---- the presence push

void OrganizationModel::imPushMemberStatusNotify(const Note& note) {
  // A false return means this call must stop: the lambda handed over makes the same call again
  // with its own copy of note, so the rest of the body runs only once this check passes.
  if (!onQueueOrAgain([note](OrganizationModel& m) { m.imPushMemberStatusNotify(note); })) return;
  auto list = std::make_unique<TDeviceOnlineStateCacheList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("TDeviceOnlineStateCacheList_Api") : nullptr;
  // A missing record and one of the wrong size both end here, before any state is touched.
  if (box == nullptr || !box->get(list.get())) {
    logLine("imPushMemberStatusNotify: no TDeviceOnlineStateCacheList_Api, ignored");
    return;
  }
  // The count comes out of the message, so it is capped before it indexes atArray: 30 gives 21, 5
  // stays 5, and 0 leaves the loops below with nothing to do.
  const uint32_t count = std::min(list->dwArrayNum, kMaxPushEntries);

  struct Entry {
    std::string jid;
    int32_t state;
    // Points into list, so list has to outlive entries.
    const TDeviceOnlineState_Api* status;
  };
  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TDeviceOnlineState_Api& s = list->atArray[i].tStatus;
    entries.push_back({orgtree::FieldText(s.achNo), NovadeskFunction::translateContactState(s.emState), &s});
  }

  bool organizationChanged = false;
  bool searchChanged = false;
  // What the login model is told, in push order: (device type, online).
  std::vector<std::pair<int32_t, bool>> selfReports;

  // An own entry reports its device as online when bFirst is set, otherwise as offline when its
  // translated state is 6. With bFirst clear and any other state it reports nothing.
  for (const Entry& e : entries) {
    const TDeviceOnlineState_Api& s = *e.status;
    if (s.bSelf != 0) {
      logLine("OrganizationModel:self");
      const int32_t device = NovadeskFunction::translateDeviceType(s.emDevicetype);
      if (s.bFirst != 0) {
        OrbModel::setIsLoginAtOtherDeviceBeforeMe(s.bLoginbeforeme != 0);
        selfReports.emplace_back(device, true);
      } else if (e.state == 6) {
        OrbModel::setIsLoginAtOtherDeviceBeforeMe(false);
        selfReports.emplace_back(device, false);
      }
      // Own entries stop here, so they cause no store write, no presence memory and no change to
      // the kept rows.
      continue;
    }
    // Another user's state goes to three places in turn: the store, the presence memory, then the
    // rows already built.
    updateOrganizationUserStatusInOperationByJid(e.jid, static_cast<uint64_t>(e.state));
    saveOrganizationUserState(e.state, e.jid);
    write([&](State& st) {
      bool kept = false;
      // The same user can have a row under several keys, so each key's list is searched; the break
      // below leaves only the inner loop, after the first match in that list.
      for (auto& [key, rows] : st.organizationDictionary) {
        for (const OrganizationDataPtr& row : rows) {
          const OptText* jid = orgtree::UserRowJid(row);
          if (jid && *jid == e.jid) {
            row->user()->state = static_cast<uint64_t>(e.state);
            kept = true;
            break;
          }
        }
      }
      if (kept) {
        // A changed row asks for an organization update only if the user is also in
        // currentDataArray. A kept row that isn't shown changes silently.
        const bool shown = std::any_of(st.currentDataArray.begin(), st.currentDataArray.end(),
                                       [&](const OrganizationDataPtr& row) {
                                         const OptText* jid = orgtree::UserRowJid(row);
                                         return jid && *jid == e.jid;
                                       });
        if (shown) organizationChanged = true;
      }
    });
  }

  if (!entries.empty()) {
    write([&](State& st) {
      // front() needs a non-empty array, so this test must come first. Only the section under the
      // first title is brought up to date here.
      if (st.organizationSearchGroupArray.empty()) return;
      auto section = st.organizationSearchResultDictionary.find(st.organizationSearchGroupArray.front());
      if (section == st.organizationSearchResultDictionary.end() || section->second.empty()) return;
      for (const Entry& e : entries) {
        // Tested before own entries are skipped, so a push about the own account can also raise
        // the search update when that account is the selected user.
        if (st.searchSelectUserData && st.searchSelectUserData->jid == e.jid) searchChanged = true;
        if (e.status->bSelf != 0) continue;
        for (const OrganizationDataPtr& row : section->second) {
          const OptText* jid = orgtree::UserRowJid(row);
          if (jid && *jid == e.jid) {
            row->user()->state = static_cast<uint64_t>(e.state);
            organizationChanged = true;
            break;
          }
        }
      }
    });
  }

  // Callbacks run after the writes, so a listener that reads the rows finds the new states.
  if (!selfReports.empty()) {
    std::shared_ptr<LoginModel> login = loginModel();
    std::function<void(int32_t, bool)> block = login ? login->selfOnlineStateChangedBlock : nullptr;
    if (block) {
      for (const auto& [device, online] : selfReports) block(device, online);
    }
  }
  // The flags gather the whole push: 21 changed users still raise each update once at most.
  if (organizationChanged) organizationUpdateBlock_.raise();
  if (searchChanged) searchOrganizationUserBlock_.raise(true);
}

// ---- store writes

void OrganizationModel::saveOrganizationInOperation(const OrganizationData::Record& record, int32_t type) {
  // Types 0 to 6 end here with neither a store write nor a portrait fetch; 7 goes through.
  if (type >= 0 && type <= 6) return;
  StartContactOperation(type, [&](ContactOperation& op) { op.organizationData = orgtree::StoreRecordOf(record); });
  // Records of another kind give a null user and fetch nothing. The fetch follows the insert so
  // that the portrait update finds the user stored.
  if (auto user = orgtree::RecordAs<OrganizationUserDataPtr>(record)) fetchPortraits({user});
}

void OrganizationModel::saveOrganizationInOperationWithArray(const std::vector<DepartmentDataPtr>& array,
                                                             int32_t type) {
  std::vector<DepartmentData> records;
  records.reserve(array.size());
  // The operation gets copies of the records, so later changes to the model's shared objects don't
  // reach it. Null entries are dropped, and an empty array still starts an operation.
  for (const DepartmentDataPtr& d : array)
    if (d) records.push_back(*d);
  StartContactOperation(type, [&](ContactOperation& op) { op.organizationInsertArray = std::move(records); });
}

void OrganizationModel::saveOrganizationInOperationWithArray(const std::vector<OrganizationUserDataPtr>& array,
                                                             int32_t type) {
  std::vector<OrganizationUserData> records;
  records.reserve(array.size());
  for (const OrganizationUserDataPtr& u : array)
    if (u) records.push_back(*u);
  StartContactOperation(type, [&](ContactOperation& op) { op.organizationInsertArray = std::move(records); });
  // The original pointers are passed on, nulls included, since fetchPortraits skips those itself.
  fetchPortraits(array);
}

void OrganizationModel::updatePublicGroupInOperation(const PublicGroupDataPtr& group) {
  if (!group) return;
  StartContactOperation(kUpdatePublicGroup, [&](ContactOperation& op) { op.organizationData = *group; });
}

void OrganizationModel::updateUserDomainInOperation(const UserDomainDataPtr& domain) {
  if (!domain) return;
  StartContactOperation(kUpdateUserDomain, [&](ContactOperation& op) { op.organizationData = *domain; });
}

void OrganizationModel::updateDepartmentInOperation(const DepartmentDataPtr& department) {
  if (!department) return;
  StartContactOperation(kUpdateDepartment, [&](ContactOperation& op) { op.organizationData = *department; });
}

void OrganizationModel::deleteAllPublicGroupInOperation() { StartContactOperation(kDeleteAllPublicGroup); }
void OrganizationModel::deleteAllUserDomainInOperation() { StartContactOperation(kDeleteAllUserDomain); }
void OrganizationModel::deleteAllDepartmentInOperation() { StartContactOperation(kDeleteAllDepartment); }
void OrganizationModel::deleteAllOrganizationUserInOperation() { StartContactOperation(kDeleteAllOrganizationUser); }

void OrganizationModel::updateOrganizationUserStatusInOperationByJid(const std::string& jid, uint64_t state) {
  StartContactOperation(kUpdateOrganizationUserState, [&](ContactOperation& op) {
    op.organizationUserJid = jid;
    op.organizationUserState = state;
  });
}

void OrganizationModel::updateOrganizationUserStatusToOfflineInOperation() {
  StartContactOperation(kUpdateOrganizationUserStateToOffline);
}

void OrganizationModel::updateOrganizationUserPortraitInOperationByJid(const std::string& jid,
                                                                       const ContactData& contact) {
  StartContactOperation(kUpdateOrganizationUserPortrait, [&](ContactOperation& op) {
    op.organizationUserJid = jid;
    // Copied into an object the operation owns, because the caller's contact may be a local, as in
    // portraitFetched.
    op.contactData = std::make_shared<ContactData>(contact);
  });
}

// ---- portraits

std::optional<Bytes> OrganizationModel::fetchPortraitBytes(const NovadeskFunction::PortraitFetcher& fetcher,
                                                           const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return std::nullopt;
  // A fetcher given to the model takes precedence over the installed one.
  if (fetcher) return fetcher(url);
  return NovadeskFunction::fetchInstalledPortrait(url);
}

void OrganizationModel::fetchPortraits(const std::vector<OrganizationUserDataPtr>& users) {
  // The users just stored whose 64-pixel portrait has a URL: each is
  // fetched on a global queue, and a picture that reads as an image is
  // stored for the users of that JID (after the insert, which the store's
  // queue runs first).
  std::vector<std::pair<std::string, std::string>> wanted;  // (jid, url)
  for (const OrganizationUserDataPtr& u : users) {
    if (!u || !u->jid || u->jid->empty() || !u->portrait64URL || u->portrait64URL->empty()) continue;
    wanted.emplace_back(*u->jid, *u->portrait64URL);
  }
  if (wanted.empty()) return;
  // Held weakly so that a slow download doesn't keep the model alive. The fetcher is copied for
  // the same reason: the task can't rely on deps_ still being there.
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  const NovadeskFunction::PortraitFetcher fetcher = deps_.portraitFetcher;
  auto queue = mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.PortraitQueue");
  for (auto& [jid, url] : wanted) {
    queue->async([weak, fetcher, jid = std::move(jid), url = std::move(url)] {
      // Saves the download when the model has already gone. It may also go during the download,
      // hence the lock afterwards.
      if (weak.expired()) return;
      std::optional<Bytes> bytes = fetchPortraitBytes(fetcher, url);
      if (!bytes || !orgtree::LooksLikeImage(*bytes)) return;
      auto self = weak.lock();
      if (!self) return;
      // Back to the model's queue, since portraitFetched changes model state. The lambda is
      // mutable so that the bytes can be moved out of it.
      self->onQueue([jid, bytes = std::move(*bytes)](OrganizationModel& m) mutable {
        m.portraitFetched(jid, std::move(bytes));
      });
    });
  }
}

void OrganizationModel::portraitFetched(const std::string& jid, Bytes bytes) {
  ContactData contact;
  contact.jid = jid;
  // Copied, not moved, because the rows below need the same bytes.
  contact.portrait64 = bytes;
  updateOrganizationUserPortraitInOperationByJid(jid, contact);
  // The rows already built from the store take it too.
  write([&](State& st) {
    // The row lists are const but the users they point to are not, so the portrait is set in
    // place. There is no break: each matching row gets it, and rows without a user JID are passed
    // over.
    auto take = [&](const OrganizationRows& rows) {
      for (const OrganizationDataPtr& row : rows) {
        const OptText* rowJid = orgtree::UserRowJid(row);
        if (rowJid && *rowJid == jid) row->user()->portrait64 = bytes;
      }
    };
    for (const auto& [key, rows] : st.organizationDictionary) take(rows);
    take(st.currentDataArray);
    // Covers all the search sections, where the presence push updates only the first.
    for (const auto& [title, rows] : st.organizationSearchResultDictionary) take(rows);
  });
}

}  // namespace orb
