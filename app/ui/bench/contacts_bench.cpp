// The organization searches of the contacts screens, each until its rows are
// shown, against the store's bare query in the same run (not CI: it needs a
// quiet machine to mean anything).
//
// The rows, made once per run from a fixed seed: 100,000 organization users
// with Chinese names of two or three characters from a table of common
// syllables, their full pinyin and initials, mail addresses from the pinyin,
// E.164 and phone numbers, written into the account's store of the view
// tests' sandbox (real adapters over the bus harness, the store of "alice")
// through the store's own insert operation, as the download writes them.
//
// - BM_FloorOrganizationSearchZs: the store's search of organization users
//   for the Latin keyword "zs" (operation 37: name, full pinyin, E.164,
//   e-mail and phone number containing the text, the initials matching the
//   pinyin expression) as one bare SELECT with sqlite3 on the store's own
//   file, the expression through a bare RE2 function registered under the
//   store's name for it, every column read. Items: searches.
// - BM_PickerSearchZsShown: the contact picker (SelectContactViewController,
//   offscreen, mode 0), opened with the keyboard in its search field: "zs"
//   typed there and Return, until the directory table, visible and
//   reloaded since the Return, holds the floor's number of rows (the
//   model's store search, its block, the main queue, the table's reload).
//   Items: searches.
// - BM_ContactsTabSearchZsShown: the contacts tab (OrganizationViewController,
//   offscreen): "zs" typed into its search field and Return, until the
//   search table, visible and reloaded since the Return, holds at least the
//   floor's number of rows (users, and rooms after them). Items: searches.
// Targets: each screen's rate at least 0.4 of the floor's.
//
// Not part of CI. Run on one quiet core:
//   taskset -c 13 build/bin/orbui_contacts_bench
#include <benchmark/benchmark.h>
#include <re2/re2.h>
#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bench_app.h"
#include "base/orbviewcontroller.h"
#include "chatui_fixture.h"
#include "contacts/organizationviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/plist.h"
#include "orb/store/contactoperation.h"
#include "orb/store/query.h"
#include "orb/store/records.h"
#include "orb/store/storehub.h"
#include "orgsearchfloor_fixture.h"
#include "zurtest/bench_aim.h"

namespace contactsuibench {

constexpr size_t kUsers = 100000;
constexpr uint32_t kSeed = 417;
constexpr int kShownWaitMs = 120'000;
constexpr const char* kKeyword = "zs";

const zurtest::bench::RateAim kPickerAim("BM_PickerSearchZsShown", "BM_FloorOrganizationSearchZs", 0.4);
const zurtest::bench::RateAim kTabAim("BM_ContactsTabSearchZsShown", "BM_FloorOrganizationSearchZs", 0.4);

QApplication& App() { return orbuibench::BenchApp("orbui_contacts_bench"); }

// ---- the generated people


std::vector<orb::OrganizationUserData> MakeUsers() {
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<size_t> pick(0, std::size(orgsearchfloor::kSyllables) - 1);
  std::vector<orb::OrganizationUserData> out;
  out.reserve(kUsers);
  for (size_t i = 0; i < kUsers; ++i) {
    std::string name, pinyin, initials;
    const size_t length = rng() % 2 == 0 ? 2 : 3;
    for (size_t k = 0; k < length; ++k) {
      const orgsearchfloor::Syllable& s = orgsearchfloor::kSyllables[pick(rng)];
      name += s.han;
      pinyin += s.pinyin;
      initials += s.pinyin[0];
    }
    char buf[64];
    orb::OrganizationUserData u;
    std::snprintf(buf, sizeof buf, "u%06zu", i);
    u.niid = std::string(buf);
    u.jid = std::string(buf) + "@orb";
    u.account = std::string(buf);
    u.name = name;
    u.sort = name;
    u.sortNamePinyin = pinyin;
    u.sortNamePinyinHead = initials;
    u.email = pinyin + std::to_string(i) + "@example.com";
    std::snprintf(buf, sizeof buf, "05121%08zu", i);
    u.e164 = std::string(buf);
    std::snprintf(buf, sizeof buf, "13%09zu", i);
    u.phoneNo = std::string(buf);
    u.userDomainNiid = "domain-" + std::to_string(i % 4);
    u.departmentId = i % 2000;
    u.state = 6;
    u.downloadOrderIndex = i;
    out.push_back(std::move(u));
  }
  return out;
}

// ---- the sandbox, the users stored once

class Screens : public orbuitest::ChatGuiTest {
 public:
  void TestBody() override {}
  void Up() { SetUp(); }
  void Down() { TearDown(); }
  void Drain() { drain(); }
  bool WaitFor(const std::function<bool()>& cond) { return waitFor(cond, kShownWaitMs); }
};

class Run {
 public:
  static Run& Get() {
    static Run* run = new Run();  // kept to the end of the process
    return *run;
  }
  Screens& screens() { return screens_; }
  const std::string& storePath() const { return path_; }

 private:
  Run() {
    App();
    screens_.Up();
    (void)orb::PinyinMatchUtil::initPinyinTable();
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = orb::ContactOperationType::kInsertOrganizationUserArray;
    op->organizationInsertArray = MakeUsers();
    auto done = std::make_shared<std::atomic<bool>>(false);
    op->setCompletionBlock([op, done] { *done = true; });
    op->startOperation();
    if (!screens_.WaitFor([&] { return done->load(); })) {
      zurtest::bench::CaseFailed("contacts_bench: the users were not stored");
      std::exit(1);
    }
    // The account's directory as a download leaves it: the cache flag and
    // the top level (the users' first domain), so the picker shows its tree.
    orb::UserDomainData domain;
    domain.niid = std::string("domain-0");
    domain.name = std::string("Bench domain");
    domain.userCount = kUsers / 4;
    auto stored = std::make_shared<orb::ContactOperation>();
    stored->operationType = orb::ContactOperationType::kInsertUserDomain;
    stored->organizationData = domain;
    auto storedDone = std::make_shared<std::atomic<bool>>(false);
    stored->setCompletionBlock([stored, storedDone] { *storedDone = true; });
    stored->startOperation();
    (void)screens_.WaitFor([&] { return storedDone->load(); });
    const std::string account = orb::OrbModel::getLoginUserNiid();
    orb::ConfigFileController::modifyPersonalSettingValueOnKey("OrganizationCache", orb::PlistValue(true),
                                                               account.c_str());
    orb::ConfigFileController::saveOrganizationValueOnKey(
        "UserDomainArray", orb::PlistValue(orb::PlistArray{orb::PlistValue(std::string("domain-0"))}), account.c_str());

    auto path = std::make_shared<std::optional<std::string>>();
    orb::store::StoreHub::shared().readAsync<std::string>(
        [](orb::store::Context* ctx) { return ctx ? ctx->path() : std::string(); },
        [path](std::string p) { *path = std::move(p); });
    (void)screens_.WaitFor([&] { return path->has_value(); });
    path_ = path->value_or("");
  }

  Screens screens_;
  std::string path_;
};

// ---- the floor: the store's SELECT on its own file

class Floor {
 public:
  static orgsearchfloor::OrgSearchFloor& Get() {
    static auto* floor = new orgsearchfloor::OrgSearchFloor(Run::Get().storePath(), [](const std::string& what) {
      zurtest::bench::CaseFailed("contacts_bench: " + what);
    });
    return *floor;
  }
};

// The floor's rows of the keyword (the screens wait for as many).
size_t FloorRows() {
  static const size_t rows = Floor::Get().Search(kKeyword);
  return rows;
}

// ---- typing into a screen's search field

int RowsOf(QAbstractItemView* table) {
  return table != nullptr && table->model() != nullptr ? table->model()->rowCount() : -1;
}

// One search as the user makes it: the keyword typed, Return; true once
// the table, visible, was reloaded after the Return and shows `rows` rows
// (at least, when `atLeast`). *shownRows: the rows it then shows.
bool SearchUntilShown(Screens& screens, QLineEdit* field, QAbstractItemView* table, size_t rows, bool atLeast,
                      int* shownRows) {
  QTest::keyClicks(field, QString::fromLatin1(kKeyword));
  // The rows left from an earlier search do not count: only a reload after
  // the Return.
  int reloads = 0;
  QAbstractItemModel* model = table->model();
  const auto counted = [&reloads] { ++reloads; };
  const QMetaObject::Connection reset = QObject::connect(model, &QAbstractItemModel::modelReset, counted);
  const QMetaObject::Connection inserted = QObject::connect(model, &QAbstractItemModel::rowsInserted, counted);
  const QMetaObject::Connection layout = QObject::connect(model, &QAbstractItemModel::layoutChanged, counted);
  QTest::keyClick(field, Qt::Key_Return);
  const int want = static_cast<int>(rows);
  const bool shown = screens.WaitFor([&] {
    const int now = RowsOf(table);
    return reloads > 0 && table->isVisible() && (atLeast ? now >= want : now == want);
  });
  QObject::disconnect(reset);
  QObject::disconnect(inserted);
  QObject::disconnect(layout);
  *shownRows = RowsOf(table);
  return shown;
}

// Back to the tree: the field emptied as the user empties it.
void ClearField(Screens& screens, QLineEdit* field) {
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  screens.Drain();
}

// ---- the cases

void BM_FloorOrganizationSearchZs(benchmark::State& state) {
  orgsearchfloor::OrgSearchFloor& floor = Floor::Get();
  size_t rows = 0;
  for (auto _ : state) rows = floor.Search(kKeyword);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FloorOrganizationSearchZs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickerSearchZsShown(benchmark::State& state) {
  Run& run = Run::Get();
  const size_t rows = FloorRows();
  auto* picker = orbui::OrbViewController::newInstance<orbui::SelectContactViewController>();
  picker->initSelectContactViewWithType(0, QString(), {}, false);
  picker->resize(800, 560);
  picker->show();
  run.screens().Drain();
  auto* field = picker->findChild<QLineEdit*>(QStringLiteral("searchTextField"));
  auto* table = picker->findChild<QAbstractItemView*>(QStringLiteral("selectOrganizationTableView"));
  if (field == nullptr || table == nullptr) {
    state.SkipWithError("the picker has no searchTextField or selectOrganizationTableView");
    picker->hide();
    return;
  }
  // The keys go where a user's go: the picker opens with the keyboard in
  // its search field (elsewhere Return would press the focused button).
  if (!run.screens().WaitFor([&] { return QApplication::focusWidget() == field; })) {
    state.SkipWithError("the picker opened without the keyboard in its search field");
    picker->hide();
    return;
  }
  bool shown = true;
  int shownRows = 0;
  for (auto _ : state) {
    shown = SearchUntilShown(run.screens(), field, table, rows, false, &shownRows);
    state.PauseTiming();
    if (!shown) {
      state.SkipWithError("the picker's rows were not shown");
      break;
    }
    ClearField(run.screens(), field);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(shownRows);
  picker->clearSelectContactData();
  picker->hide();
  run.screens().Drain();
}
BENCHMARK(BM_PickerSearchZsShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContactsTabSearchZsShown(benchmark::State& state) {
  Run& run = Run::Get();
  const size_t rows = FloorRows();
  auto* column = orbui::OrbViewController::newInstance<orbui::OrganizationViewController>();
  column->resize(304, 640);
  column->show();
  run.screens().Drain();
  auto* field = column->findChild<QLineEdit*>(QStringLiteral("searchTextField"));
  auto* table = column->findChild<QAbstractItemView*>(QStringLiteral("searchTableView"));
  if (field == nullptr || table == nullptr) {
    state.SkipWithError("the contacts tab has no searchTextField or searchTableView");
    column->hide();
    return;
  }
  bool shown = true;
  int shownRows = 0;
  for (auto _ : state) {
    shown = SearchUntilShown(run.screens(), field, table, rows, true, &shownRows);
    state.PauseTiming();
    if (!shown) {
      state.SkipWithError("the contacts tab's rows were not shown");
      break;
    }
    ClearField(run.screens(), field);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rows"] = static_cast<double>(shownRows);
  column->hide();
  run.screens().Drain();
}
BENCHMARK(BM_ContactsTabSearchZsShown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace contactsuibench
