// The roster model's searches against bare floors in the same run (not CI:
// it needs a quiet machine to mean anything).
//
// The rows, made once per run from a fixed seed: 100,000 organization users
// with Chinese names of two or three characters from a table of common
// syllables, their full pinyin and initials, mail addresses from the pinyin
// and E.164 numbers, written into a temporary account store through the
// store's own insert operation; and 100,000 roster contacts of the same
// shape held in memory by the model.
//
// BM_FloorGlobalSearchZs / BM_ModelGlobalSearchZs: the organization-user
//   search of a global search for the Latin keyword "zs". The model's side
//   is the whole globalSearchByString: store search 37 with the pinyin
//   expression, the records, the section, the room step, the finish. The
//   floor runs the same SELECT (the same conditions and bound values, the
//   expression through a bare RE2 function registered under the store's
//   name for it) with sqlite3 on the store's own file. Aim: at least 0.5.
// BM_ModelGlobalSearch50 / BM_ModelGlobalSearchZs: the same model search
//   for a 50-letter keyword. Aim: at least 1/3 (it costs at most 3 times the
//   2-letter one).
// BM_FloorRosterSearch / BM_ModelRosterSearch: the roster search for "zs"
//   over the 100,000 contacts (one group, in roster order) from the call to
//   its end block; the floor a bare RE2 full-match loop of the same
//   expression, compiled once, over the same two keys of the very records
//   the model holds, in the same order. Aim: at least 0.5.
//
// The model's results are checked against the floors' (the same number of
// users or contacts); a difference fails the case.

#include <benchmark/benchmark.h>
#include <re2/re2.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "bench_account.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatlookups.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/store/contactoperation.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/records.h"
#include "orb/store/storehub.h"
#include "orgsearchfloor_fixture.h"
#include "zurtest/bench_aim.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr size_t kUsers = 100000;
constexpr size_t kContacts = 100000;
constexpr uint32_t kSeed = 415;
constexpr const char* kAccount = "contacts-bench@orb";

const zurtest::bench::RateAim kGlobalAim("BM_ModelGlobalSearchZs", "BM_FloorGlobalSearchZs", 0.5);
const zurtest::bench::RateAim kLongAim("BM_ModelGlobalSearch50", "BM_ModelGlobalSearchZs", 1.0 / 3.0);
const zurtest::bench::RateAim kRosterAim("BM_ModelRosterSearch", "BM_FloorRosterSearch", 0.5);

// The 50-letter keyword: names spelled out one after another.
const std::string& LongKeyword() {
  static const std::string k = [] {
    std::string s;
    while (s.size() < 50) s += "zhangsanlisiwangwu";
    s.resize(50);
    return s;
  }();
  return k;
}

// ---------------------------------------------------------------------------
// The generated people.


struct Person {
  std::string jid, niid, name, pinyin, initials, email, e164, phoneNo;
};

std::vector<Person> MakePeople(const char* kind, size_t count, std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, std::size(orgsearchfloor::kSyllables) - 1);
  std::vector<Person> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Person p;
    const size_t length = rng() % 2 == 0 ? 2 : 3;
    for (size_t k = 0; k < length; ++k) {
      const orgsearchfloor::Syllable& s = orgsearchfloor::kSyllables[pick(rng)];
      p.name += s.han;
      p.pinyin += s.pinyin;
      p.initials += s.pinyin[0];
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%06zu", kind, i);
    p.niid = buf;
    p.jid = p.niid + "@orb";
    p.email = p.pinyin + std::to_string(i) + "@example.com";
    std::snprintf(buf, sizeof buf, "05121%08zu", i);
    p.e164 = buf;
    std::snprintf(buf, sizeof buf, "13%09zu", i);
    p.phoneNo = buf;
    out.push_back(std::move(p));
  }
  return out;
}

struct Corpus {
  std::vector<Person> users;
  std::vector<Person> contacts;
  static const Corpus& Get() {
    static const Corpus c = [] {
      Corpus made;
      std::mt19937 rng(kSeed);
      made.users = MakePeople("u", kUsers, rng);
      made.contacts = MakePeople("c", kContacts, rng);
      return made;
    }();
    return c;
  }
};

void DrainMainUntil(const std::function<bool()>& done) { orbbench::DrainMainUntil(done, "contacts_bench"); }

// The run's account: a temporary HOME, the store open and filled with the
// organization users, the path of its file.
class Account {
 public:
  static Account& Get() {
    static Account account;
    return account;
  }
  const std::string& path() const { return path_; }

 private:
  Account() {
    orb::OrbModel::resetProcessStateForTest();
    TMTUserInfoFromAps_Api aps{};
    std::snprintf(aps.achJid, sizeof aps.achJid, "%s", kAccount);
    std::snprintf(aps.achE164, sizeof aps.achE164, "%s", "0512199999999");
    orb::OrbModel::setLoginUserInfoFromAps(aps);
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    (void)orb::PinyinMatchUtil::initPinyinTable();
    orb::store::StoreHub::shared().open(kAccount);
    path_ = orbbench::StorePath("contacts_bench");
    Fill();
  }
  ~Account() {
    orb::store::StoreHub::shared().closeForTest();
    orb::OrbModel::resetProcessStateForTest();
  }

  // The users through the store's bulk insert, as the download writes them.
  static void Fill() {
    std::vector<orb::OrganizationUserData> users;
    users.reserve(kUsers);
    uint64_t order = 0;
    for (const Person& p : Corpus::Get().users) {
      orb::OrganizationUserData u;
      u.jid = p.jid;
      u.niid = p.niid;
      u.account = p.niid;
      u.name = p.name;
      u.sort = p.name;
      u.sortNamePinyin = p.pinyin;
      u.sortNamePinyinHead = p.initials;
      u.email = p.email;
      u.e164 = p.e164;
      u.phoneNo = p.phoneNo;
      u.userDomainNiid = "domain-" + std::to_string(order % 4);
      u.departmentId = order % 2000;
      u.state = 6;
      u.downloadOrderIndex = order++;
      users.push_back(std::move(u));
    }
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = orb::ContactOperationType::kInsertOrganizationUserArray;
    op->organizationInsertArray = std::move(users);
    std::atomic<bool> done{false};
    op->setCompletionBlock([op, &done] { done = true; });
    op->startOperation();
    DrainMainUntil([&] { return done.load(); });
  }

  orbbench::BenchHome home_{"orbcontacts_bench"};
  std::string path_;
};

// ---------------------------------------------------------------------------
// The floor of the global search: the store's SELECT on its own file.

class Floor {
 public:
  static orgsearchfloor::OrgSearchFloor& Get() {
    static orgsearchfloor::OrgSearchFloor floor(Account::Get().path(), [](const std::string& what) {
      std::fprintf(stderr, "contacts_bench: %s\n", what.c_str());
    });
    return floor;
  }
};

// ---------------------------------------------------------------------------
// The model.

class Model {
 public:
  static Model& Get() {
    static Model model;
    return model;
  }

  // One global search from the call to its result block; the users found.
  size_t GlobalSearch(const std::string& keyword) {
    finished_ = false;
    model_->globalSearchByString(keyword);
    DrainMainUntil([&] { return finished_.load(); });
    const std::vector<std::string> titles = model_->globalSearchGroupArray();
    return titles.empty() ? 0 : model_->globalSearchSectionsArrayBySectionIndex(0).size();
  }

  // One roster search from the call to its end block.
  void RosterSearch(const std::string& keyword) {
    searched_ = false;
    model_->searchContactsByString(keyword, false);
    DrainMainUntil([&] { return searched_.load(); });
  }
  // The contacts the last roster search found.
  size_t RosterFound() const { return model_->searchedContactsArray().size(); }

  // The roster's records (the model holds the same ones), in its order.
  const std::vector<orb::ContactDataPtr>& records() const { return records_; }

 private:
  Model() {
    (void)Account::Get();
    model_ = orb::ContactsModel::create();
    model_->initWithOrganizationModel(nullptr, std::make_shared<orb::NullChatroomsLookup>());
    model_->setGlobalSearchResultBlock([this](bool) { finished_ = true; });
    model_->setSearchContactsEndBlock([this] { searched_ = true; });
    // The roster: one group holding the contacts, in the order given.
    auto group = std::make_shared<orb::ContactGroupData>();
    group->groupSn = "1";
    group->groupName = "Friends";
    std::vector<orb::ContactDataPtr> list;
    list.reserve(kContacts);
    for (const Person& p : Corpus::Get().contacts) {
      auto c = std::make_shared<orb::ContactData>();
      c->jid = p.jid;
      c->name = p.name;
      c->sort = p.name;
      c->sortNamePinyin = p.pinyin;
      c->sortMarkNamePinyin = p.initials;
      c->email = p.email;
      c->e164 = p.e164;
      c->groupId = "1";
      c->state = 6;
      c->isFriend = true;
      list.push_back(std::move(c));
    }
    // Held in roster order, as the roster keeps its lists.
    records_ = orb::ContactsModel::sortContacts(list);
    model_->setContactGroupArray({group});
    model_->setContactsDictionary({{"1", records_}});
    (void)model_->waitIdle(std::chrono::seconds(60));
  }

  std::shared_ptr<orb::ContactsModel> model_;
  std::vector<orb::ContactDataPtr> records_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> searched_{false};
};

// ---------------------------------------------------------------------------
// The cases.

std::optional<size_t> gFloorZsRows;

void CheckRows(const char* what, size_t model, std::optional<size_t> floor) {
  if (floor && model != *floor) {
    zurtest::bench::CaseFailed(std::string(what) + ": " + std::to_string(model) + " found, the floor's " +
                               std::to_string(*floor));
  }
}

void BM_FloorGlobalSearchZs(benchmark::State& state) {
  orgsearchfloor::OrgSearchFloor& floor = Floor::Get();
  size_t rows = 0;
  for (auto _ : state) rows = floor.Search("zs");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(rows);
  gFloorZsRows = rows;
}

void BM_ModelGlobalSearchZs(benchmark::State& state) {
  Model& model = Model::Get();
  size_t rows = 0;
  for (auto _ : state) rows = model.GlobalSearch("zs");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(rows);
  CheckRows("BM_ModelGlobalSearchZs", rows, gFloorZsRows);
}

void BM_ModelGlobalSearch50(benchmark::State& state) {
  Model& model = Model::Get();
  const std::string& keyword = LongKeyword();
  size_t rows = 0;
  for (auto _ : state) rows = model.GlobalSearch(keyword);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(rows);
  CheckRows("BM_ModelGlobalSearch50", rows, Floor::Get().Search(keyword));
}

// The bare loop: the expression compiled once, both keys of each contact,
// over the very records the model holds, in its order.
std::optional<size_t> gFloorRosterRows;

void BM_FloorRosterSearch(benchmark::State& state) {
  const std::vector<orb::ContactDataPtr>& roster = Model::Get().records();
  const RE2 re(orb::PinyinMatchUtil::keyWordToRegExp("zs"));
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const orb::ContactDataPtr& c : roster) {
      if ((c->sortMarkNamePinyin && RE2::FullMatch(*c->sortMarkNamePinyin, re)) ||
          (c->sortNamePinyin && RE2::FullMatch(*c->sortNamePinyin, re)))
        ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(found);
  gFloorRosterRows = found;
}

void BM_ModelRosterSearch(benchmark::State& state) {
  Model& model = Model::Get();
  for (auto _ : state) model.RosterSearch("zs");
  const size_t found = model.RosterFound();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(found);
  CheckRows("BM_ModelRosterSearch", found, gFloorRosterRows);
}

BENCHMARK(BM_FloorGlobalSearchZs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelGlobalSearchZs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelGlobalSearch50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorRosterSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelRosterSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
