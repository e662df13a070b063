// Cost of the participant panel with 200 participants against the least a
// plain list does with the same names in the same run (not CI: it needs a
// quiet machine to mean anything).
//
// The participants, made once per run from a fixed seed: 200 members with
// Chinese names of two or three characters from a table of common
// syllables, their full pinyin and initials, numbers, the chair first.
//
// - BM_PanelMemberRounds: the real MeetingMemberViewController (offscreen,
//   300 x 620, the chair's joined tab). One round is 62 steps, each the
//   panel's member refresh as the meeting window passes it and a render of
//   the list's visible rows into a raster image of the list's size: the
//   list of 200 arriving (what the member list, event 2051, gives), ten
//   pages of 20 audio states (event 2297: mute flags change), 50 joins and
//   leaves (one member each, alternating), and a chair change (the role
//   refresh). Items: steps.
// - BM_ListViewFloor: a QListView over a QStringListModel of the same names
//   at the same size: per step the model is reset with the names of the
//   step and the view rendered into the same image. Items: steps.
// - BM_PanelPinyinSearch: the panel's search ("zs", "wl", "lix" in turn:
//   pinyin and initials through the pinyin expression) over the 200.
//   Items: searches.
// - BM_SubstringScanFloor: a plain substring scan of the same texts over the
//   200 names, collecting the matches. Items: searches.
// Targets: the panel's rounds at least 0.25 of the floor's rate; its search
// at least 0.2 of the scan's.
//
// Not part of CI. Run on one quiet core:
//   taskset -c 13 build/bin/orbui_participants_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_app.h"
#include "meetingpanels/meetingmembercell.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/modeldata.h"
#include "zurtest/bench_aim.h"

namespace participantsbench {

constexpr size_t kMembers = 200;
constexpr uint32_t kSeed = 2051;
constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 620;

const zurtest::bench::RateAim kRoundsAim("BM_PanelMemberRounds", "BM_ListViewFloor", 0.25);
const zurtest::bench::RateAim kSearchAim("BM_PanelPinyinSearch", "BM_SubstringScanFloor", 0.2);

QApplication& App() { return orbuibench::BenchApp("orbui_participants_bench"); }

struct Syllable {
  const char* han;
  const char* pinyin;
};
const Syllable kSyllables[] = {
    {"张", "zhang"}, {"王", "wang"}, {"李", "li"},   {"赵", "zhao"}, {"刘", "liu"},  {"陈", "chen"},  {"杨", "yang"},
    {"黄", "huang"}, {"周", "zhou"}, {"吴", "wu"},   {"徐", "xu"},   {"孙", "sun"},  {"马", "ma"},    {"朱", "zhu"},
    {"胡", "hu"},    {"林", "lin"},  {"郭", "guo"},  {"何", "he"},   {"高", "gao"},  {"罗", "luo"},   {"伟", "wei"},
    {"芳", "fang"},  {"娜", "na"},   {"敏", "min"},  {"静", "jing"}, {"丽", "li"},   {"强", "qiang"}, {"磊", "lei"},
    {"军", "jun"},   {"洋", "yang"}, {"勇", "yong"}, {"艳", "yan"},  {"杰", "jie"},  {"涛", "tao"},   {"明", "ming"},
    {"超", "chao"},  {"秀", "xiu"},  {"霞", "xia"},  {"平", "ping"}, {"刚", "gang"}, {"桂", "gui"},   {"兰", "lan"},
};

// The run's members and their names.
struct Roster {
  std::vector<orb::MeetingMemberDataPtr> members;
  QStringList names;
  std::vector<std::string> utf8Names;
};

orb::MeetingMemberDataPtr MakeMember(std::mt19937& rng, uint32_t terminal) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kSyllables) - 1);
  std::uniform_int_distribution<int> length(2, 3);
  std::string name, pinyin, initials;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) {
    const Syllable& s = kSyllables[pick(rng)];
    name += s.han;
    pinyin += s.pinyin;
    initials += s.pinyin[0];
  }
  auto m = std::make_shared<orb::MeetingMemberData>();
  m->setMcuId(192);
  m->setTerminalId(terminal);
  m->setName(name);
  m->setNamePinyin(pinyin);
  m->setNamePinyinHead(initials);
  m->setE164("1110" + std::to_string(1000 + terminal));
  return m;
}

const Roster& TheRoster() {
  static const Roster roster = [] {
    Roster r;
    std::mt19937 rng(kSeed);
    for (size_t i = 0; i < kMembers; ++i) r.members.push_back(MakeMember(rng, static_cast<uint32_t>(i + 2)));
    r.members.front()->setIsManager(true);
    for (const orb::MeetingMemberDataPtr& m : r.members) {
      r.utf8Names.push_back(m->nameText());
      r.names << QString::fromStdString(m->nameText());
    }
    return r;
  }();
  return roster;
}

// The steps of one round: the member list each step leaves.
struct Step {
  std::vector<orb::MeetingMemberDataPtr> members;
  int audioPage = -1;  // the page whose mute flags change, -1 none
  bool chairChange = false;
};

std::vector<Step> Round() {
  const Roster& roster = TheRoster();
  std::vector<Step> steps;
  steps.push_back({roster.members});
  for (int page = 0; page < 10; ++page) steps.push_back({roster.members, page});
  std::mt19937 rng(kSeed + 1);
  std::vector<orb::MeetingMemberDataPtr> now = roster.members;
  uint32_t next = 1000;
  for (int i = 0; i < 50; ++i) {
    if (i % 2 == 0) {
      now.push_back(MakeMember(rng, next++));
    } else {
      now.pop_back();
    }
    steps.push_back({now});
  }
  steps.push_back({now, -1, true});
  return steps;
}

orbui::MeetingMemberViewController* Panel(const std::shared_ptr<orb::MeetingDetailData>& detail) {
  auto* panel = orbui::OrbViewController::shareInstance<orbui::MeetingMemberViewController>();
  panel->resize(kPanelWidth, kPanelHeight);
  panel->show();
  panel->initMemberViewWithMemberArray(TheRoster().members, detail);
  QApplication::processEvents();
  return panel;
}

void BM_PanelMemberRounds(benchmark::State& state) {
  App();
  auto detail = std::make_shared<orb::MeetingDetailData>();
  detail->setIsManager(true);
  detail->setTotalMemberNum(static_cast<int32_t>(kMembers));
  orbui::MeetingMemberViewController* panel = Panel(detail);
  orbui::MeetingMemberTableView* table = panel->meetingMemberTableview;
  QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
  const std::vector<Step> steps = Round();
  bool manager = true;
  int64_t done = 0;
  for (auto _ : state) {
    for (const Step& step : steps) {
      if (step.audioPage >= 0) {
        for (size_t i = static_cast<size_t>(step.audioPage) * 20; i < (step.audioPage + 1) * 20u; ++i) {
          step.members[i]->setIsMute(!step.members[i]->isMute());
        }
      }
      if (step.chairChange) {
        manager = !manager;
        detail->setIsManager(manager);
        panel->refreshMemberListWithIsManager(manager);
      }
      panel->refreshMeetingMemberListWithMemberArray(step.members, static_cast<int32_t>(step.members.size()));
      QPainter painter(&image);
      table->render(&painter);
      painter.end();
      benchmark::DoNotOptimize(image.constBits());
      ++done;
    }
  }
  state.SetItemsProcessed(done);
  state.counters["rows"] = static_cast<double>(panel->numberOfRowsInTableView());
  panel->hide();
}
BENCHMARK(BM_PanelMemberRounds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListViewFloor(benchmark::State& state) {
  App();
  QStringListModel model;
  QListView list;
  list.setModel(&model);
  list.setUniformItemSizes(true);
  // The same size as the panel's list.
  auto detail = std::make_shared<orb::MeetingDetailData>();
  detail->setIsManager(true);
  orbui::MeetingMemberViewController* panel = Panel(detail);
  list.resize(panel->meetingMemberTableview->size());
  panel->hide();
  list.show();
  QApplication::processEvents();
  QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
  const std::vector<Step> steps = Round();
  std::vector<QStringList> names;
  for (const Step& step : steps) {
    QStringList n;
    for (const orb::MeetingMemberDataPtr& m : step.members) n << QString::fromStdString(m->nameText());
    names.push_back(n);
  }
  int64_t done = 0;
  for (auto _ : state) {
    for (const QStringList& n : names) {
      model.setStringList(n);
      QPainter painter(&image);
      list.render(&painter);
      painter.end();
      benchmark::DoNotOptimize(image.constBits());
      ++done;
    }
  }
  state.SetItemsProcessed(done);
  list.hide();
}
BENCHMARK(BM_ListViewFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* const kSearchTexts[] = {"zs", "wl", "lix"};

void BM_PanelPinyinSearch(benchmark::State& state) {
  App();
  auto detail = std::make_shared<orb::MeetingDetailData>();
  detail->setIsManager(true);
  orbui::MeetingMemberViewController* panel = Panel(detail);
  size_t found = 0;
  size_t k = 0;
  for (auto _ : state) {
    panel->searchMeetingMemberByString(QString::fromLatin1(kSearchTexts[k++ % std::size(kSearchTexts)]));
    found += panel->searchMemberArray.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  panel->searchMemberArray.clear();
  panel->hide();
}
BENCHMARK(BM_PanelPinyinSearch)->UseRealTime();

void BM_SubstringScanFloor(benchmark::State& state) {
  const Roster& roster = TheRoster();
  size_t found = 0;
  size_t k = 0;
  std::vector<size_t> hits;
  for (auto _ : state) {
    const std::string_view text = kSearchTexts[k++ % std::size(kSearchTexts)];
    hits.clear();
    for (size_t i = 0; i < roster.utf8Names.size(); ++i) {
      if (roster.utf8Names[i].find(text) != std::string::npos) hits.push_back(i);
    }
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_SubstringScanFloor)->UseRealTime();

}  // namespace participantsbench
