// The scheduled-meeting list built through the list model against a bare
// sort of the same records (not CI: it needs a quiet machine to mean
// anything).
//
// The records: 1,000 meetings in 30 days (one every 43 minutes, an hour
// long, so each overlaps the next), in 250 list pages of 4 (event 4170, the
// error record and the page boxed as the meeting-management adapter boxes
// them), then the end of pages (4171).
//
// BM_AgendaModelList1000: a query as it runs: each page handed to the
//   model's handler on this thread, the pages and the two ends of pages
//   processed on the agenda queue (the real pool): the lists cleared by the
//   first page, records filled, day groups and header rows built, the second
//   phase asked for, clash detection over the 1,000; an iteration ends when
//   the list block reports.
// BM_AgendaSortFloor1000: the same 250 pages decoded into the same records
//   (the model's own fill), each start read once with the model's time
//   reader, and one std::sort by it.
// Aim: the model's rate at least 0.3 of the floor's (the ratio is printed).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "zurtest/bench_aim.h"

namespace agendalistbench {

constexpr int kMeetings = 1000;
constexpr int kPerPage = 4;
constexpr double kFirstStart = 1772503200;  // 2026-03-03 02:00 UTC
constexpr double kStep = 43 * 60;
constexpr double kLength = 60 * 60;

const zurtest::bench::RateAim kListAim("BM_AgendaModelList1000", "BM_AgendaSortFloor1000", 0.3);

void Put(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// The 250 pages, made once.
const std::vector<std::shared_ptr<TMTMeetingsList_Api>>& Pages() {
  static const auto pages = [] {
    std::vector<std::shared_ptr<TMTMeetingsList_Api>> out;
    for (int p = 0; p < kMeetings / kPerPage; ++p) {
      auto page = std::make_shared<TMTMeetingsList_Api>();
      std::memset(static_cast<void*>(page.get()), 0, sizeof *page);
      page->dwTotal = kMeetings;
      page->dwCount = kPerPage;
      for (int i = 0; i < kPerPage; ++i) {
        const int n = p * kPerPage + i;
        TMTMeetingsElement_Api& e = page->atMeetings[i];
        const double start = kFirstStart + n * kStep;
        Put(e.achName, sizeof e.achName, "meeting " + std::to_string(n));
        Put(e.achConfID, sizeof e.achConfID, std::to_string(9000000 + n));
        Put(e.achMeetingId, sizeof e.achMeetingId, "m-" + std::to_string(n));
        Put(e.achStarTime, sizeof e.achStarTime, orb::TimeUtil::timeStringWithStamp(start, 6));
        Put(e.achEndTime, sizeof e.achEndTime, orb::TimeUtil::timeStringWithStamp(start + kLength, 6));
        Put(e.tConfInitiator.achAccount, sizeof e.tConfInitiator.achAccount, "organizer");
        e.emState = 1;
        e.bVideo = 1;
      }
      out.push_back(std::move(page));
    }
    return out;
  }();
  return pages;
}

// The notifications as the adapter posts them (shared, so made once).
const std::vector<mtc::platform::Notification>& Notes() {
  static const auto notes = [] {
    std::vector<mtc::platform::Notification> out;
    TRestErrorInfo_Api ok;
    std::memset(&ok, 0, sizeof ok);
    ok.dwErrorid = 1000;
    for (const auto& page : Pages()) {
      auto info = std::make_shared<mtc::platform::UserInfo>();
      info->set("TRestErrorInfo_Api", mtc::platform::Box::copy(&ok, sizeof ok, "?"));
      info->set("TMTMeetingsList_Api", mtc::platform::Box::copy(page.get(), sizeof *page, "?"));
      out.push_back(mtc::platform::Notification{"4170", std::move(info)});
    }
    return out;
  }();
  return notes;
}

// What the list block reported (the bench polls it, as the other model
// benches poll their results).
struct Done {
  std::atomic<int> reports{0};
  std::atomic<uint64_t> listed{0};
};

// Waits (bounded, yielding) until the reports pass `before`.
bool WaitForReport(const Done& done, int before) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done.reports.load() <= before) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace agendalistbench

static void BM_AgendaModelList1000(benchmark::State& state) {
  using namespace agendalistbench;
  const auto& notes = Notes();
  orb::OrbModel::setServerTime(uint32_t(kFirstStart));
  auto done = std::make_shared<Done>();
  auto model = orb::MeetingAgendaModel::create();
  model->setMeetingAgendaListBlock([done](bool, bool, uint64_t, uint64_t listed, uint64_t) {
    done->listed.store(listed);
    ++done->reports;
  });
  for (auto _ : state) {
    // As a query runs: the first page clears the lists on the agenda queue,
    // the end of the first phase asks for the second (no adapter here: no
    // request leaves), the second phase ends at once.
    model->setRestGetState(orb::MeetingAgendaModel::kRestRequested);
    const int before = done->reports.load();
    for (const auto& note : notes) model->restGetMeetingsListResponse(note);
    model->restGetMeetingsListFinish(mtc::platform::Notification{"4171", nullptr});
    model->restGetMeetingsListFinish(mtc::platform::Notification{"4171", nullptr});
    if (!WaitForReport(*done, before) || done->listed.load() != uint64_t(kMeetings)) {
      state.SkipWithError("the list did not report its 1,000 meetings");
      break;
    }
  }
  if (model->clashedMeetingArray().size() != size_t(kMeetings)) {
    zurtest::bench::CaseFailed("BM_AgendaModelList1000: not every meeting was marked as clashing");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kMeetings);
  model->setMeetingAgendaListBlock({});
}

static void BM_AgendaSortFloor1000(benchmark::State& state) {
  using namespace agendalistbench;
  const auto& pages = Pages();
  for (auto _ : state) {
    std::vector<std::pair<double, orb::MeetingAgendaDataPtr>> records;
    records.reserve(kMeetings);
    for (const auto& page : pages) {
      for (uint32_t i = 0; i < page->dwCount; ++i) {
        auto agenda = std::make_shared<orb::MeetingAgendaData>();
        orb::MeetingAgendaModel::translateTMTMeetingsElement(page->atMeetings[i], *agenda);
        records.emplace_back(orb::MeetingAgendaModel::agendaTimeSeconds(agenda->startTimeText()), std::move(agenda));
      }
    }
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kMeetings);
}

BENCHMARK(BM_AgendaSortFloor1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_AgendaModelList1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// For reference (no aim): the same 252 tasks on the agenda queue, empty.
static void BM_AgendaQueueOnly252(benchmark::State& state) {
  auto done = std::make_shared<agendalistbench::Done>();
  for (auto _ : state) {
    const int before = done->reports.load();
    for (int i = 0; i < 251; ++i) orb::MeetingAgendaModel::agendaQueue()->async([] {});
    orb::MeetingAgendaModel::agendaQueue()->async([done] { ++done->reports; });
    if (!agendalistbench::WaitForReport(*done, before)) {
      state.SkipWithError("the queue did not run its tasks");
      break;
    }
  }
}
BENCHMARK(BM_AgendaQueueOnly252)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
