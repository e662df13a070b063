#pragma once
// The service with the agent module's neighbours as fake peers: the NMS
// agent ("agent", under the agent's app id when asked) and the desktop side
// ("ui"), and when asked the media side ("media") and a watcher of whatever
// a test subscribes ("watch").
//
//   agenttest::AgentEnv env({.agentApp = kMtAgentApp, .mediaAndWatch = true});
//   env.ui.Send(ev::Ev_MT_BLL_Agent_MTPFMInfo_Ntf, info);
//   env.agent.Expect(ev::Ev_MT_Agent_MTPFMInfo_Ntf).From(svctest::kServiceIid);
//   env.ExpectQuiet();

#include <cstdint>

#include "modules/mtserviceagenthandler.h"
#include "mtbustest/bus_harness.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"

namespace agenttest {

struct AgentEnvOptions {
  uint32_t model = 1;          // terminal model in the data store; 0: no record
  uint16_t agentApp = 0;       // the agent's app id (0: a free one)
  bool mediaAndWatch = false;  // the "media" and "watch" peers too
};

class AgentEnv {
 public:
  AgentEnv() : AgentEnv(AgentEnvOptions{}) {}
  explicit AgentEnv(const AgentEnvOptions& options)
      : fx_({.model = options.model, .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        mediaAndWatch_(options.mediaAndWatch) {
    agent = fx_.Bus().Fake("agent", options.agentApp);
    ui = fx_.Bus().Fake("ui");
    if (mediaAndWatch_) {
      media = fx_.Bus().Fake("media");
      watch = fx_.Bus().Fake("watch");
    }
    fx_.Bus().RunUntilIdle();
  }
  AgentEnv(const AgentEnv&) = delete;
  AgentEnv& operator=(const AgentEnv&) = delete;

  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  static CMtServiceAgentHandler* Agent() {
    return static_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleAgent));
  }
  // Nothing left at any of the peers.
  void ExpectQuiet() {
    Bus().RunUntilIdle();
    agent.ExpectNothingElse();
    ui.ExpectNothingElse();
    if (!mediaAndWatch_) return;
    media.ExpectNothingElse();
    watch.ExpectNothingElse();
  }

 private:
  mtservicetest::ServiceFixture fx_;
  bool mediaAndWatch_;

 public:
  mtbustest::FakePeer agent;
  mtbustest::FakePeer ui;
  mtbustest::FakePeer media;
  mtbustest::FakePeer watch;
};

}  // namespace agenttest
