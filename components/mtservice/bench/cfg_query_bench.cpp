// Cost of the configuration queries asked by the desktop side: every
// answered query of the table (231: the two taken without an answer left
// out) from a session logged in at the access gateway, one after another,
// each waiting for its answer. BM_CfgQueriesFromADesktopSession asks the
// terminal service; BM_CfgQueriesAgainstAFakePeer asks a fake peer in its
// place that reads the same key from the data store and answers it, which
// is the floor of what the bus, the gateway and the data store cost. The
// ratio of the two rates (items per second) is the service's share.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <google/protobuf/message.h>

#include "config/mtcfgtables.h"
#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "structcommon.pb.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr char kCfgQueryBenchInnerPwd[] = "cfg-query-bench-inner-secret";

std::vector<const TMtCfgGetRow*> CfgQueryBenchRows() {
  std::vector<const TMtCfgGetRow*> rows;
  for (const TMtCfgGetRow& r : CfgGetRows()) {
    if (r.rsp != nullptr) rows.push_back(&r);
  }
  return rows;
}

CMtMsg CfgQueryBenchRequest(const TMtCfgGetRow& row) {
  CMtMsg req;
  req.SetMsgId(row.req);
  if (row.kind == EmCfgGetKind::kAudVolOut) req.AddBody(mtpbtest::Bool(false));
  return req;
}

// Runs the queries; the fake (when given) answers each in the service's place.
void CfgQueryBenchRun(benchmark::State& state, bool withService) {
  if (!MtAccessSetInnerPwd(kCfgQueryBenchInnerPwd)) {
    state.SkipWithError("inner password not set");
    return;
  }
  mtservicetest::ServiceOptions options{.cfgsrv = true, .access = true};
  if (withService) options.components = {{"mtservice", &MtServiceStart, &MtServiceStop}};
  mtservicetest::ServiceFixture fx(options);
  mtapitest::ApiSessionOptions opt;
  opt.appType = 9;   // a client in this process that logs in for real
  opt.authType = 1;  // inner password
  opt.password = kCfgQueryBenchInnerPwd;
  mtapitest::ApiSession& session = fx.Session(opt);
  if (!session.HandShake() || !session.Login()) {
    state.SkipWithError("the session did not log in");
    return;
  }
  const std::vector<const TMtCfgGetRow*> rows = CfgQueryBenchRows();
  mtbustest::FakePeer fake;
  if (!withService) {
    fake = fx.Bus().Fake("cfgquerybench");
    mt::TSubsMsgID ids;
    for (const TMtCfgGetRow* r : rows) ids.add_msgid(r->req);
    fake.Send(ev::Ev_MT_Subscribe_Cmd, ids);
  }
  fx.Bus().RunUntilIdle();

  for (auto _ : state) {
    for (const TMtCfgGetRow* r : rows) {
      session.Send(CfgQueryBenchRequest(*r));
      if (!withService) {
        auto req = fake.Await(r->req);
        const char* type = r->type;
        std::unique_ptr<google::protobuf::Message> record = MtMsgCreateByTypeName(type);
        if (r->key != nullptr) (void)mtDscGetData(r->key, record.get());
        fake.Reply(req, r->rsp, {*record});
      }
      if (!session.WaitFor(r->rsp).has_value()) {
        state.SkipWithError("a query was not answered to the session");
        return;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rows.size()));
}

void BM_CfgQueriesFromADesktopSession(benchmark::State& state) { CfgQueryBenchRun(state, true); }
void BM_CfgQueriesAgainstAFakePeer(benchmark::State& state) { CfgQueryBenchRun(state, false); }
BENCHMARK(BM_CfgQueriesFromADesktopSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CfgQueriesAgainstAFakePeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Aim: the service answers at least 0.7 of the fake peer's rate.
const zurtest::bench::RateAim kQueriesAim("BM_CfgQueriesFromADesktopSession", "BM_CfgQueriesAgainstAFakePeer", 0.7);

}  // namespace
