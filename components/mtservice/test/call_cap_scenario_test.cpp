// Capability documents on the road of a call: the service reads its
// document when it starts, and the automatic SIP call 30 s later offers
// what that document said. A file in the configuration directory wins; an
// oversize or malformed file leaves the built-in document in force, and the
// built-in orbwindows document has no SIP section: the call offers an empty
// set.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"

namespace callcapscenariotest {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using callcoretest::WriteFile;
using svctest::SetAutoCall;

// One SIP stream of H.264 at 512 kbit/s.
const char kFileDoc[] =
    "<caproot><model max_bit=\"512\"/><vid_item><i id=\"0\" name=\"h264\"><r res=\"emMtCIF\" mpi=\"30\"/></i>"
    "</vid_item><aud_item><i id=\"0\" name=\"g711u\"/></aud_item><sipcap><multi_cap><enc_cap>"
    "<aud_list><g><i>0</i></g></aud_list><vid_list><g><i>0</i></g></vid_list></enc_cap></multi_cap></sipcap>"
    "</caproot>";

TEST(CallCapScenario, DocumentReadAtStartIsOfferedByTheCall) {
  mtservicetest::ServiceFixture fx;
  auto pa = fx.Bus().Fake("mtpa");
  pa.Subscribe({ev::Ev_Mtpa_MakeCall_Cmd});
  SetAutoCall(true, "10.1.2.3", 4096, mt::emsip);

  const std::string file = fx.Base() + "/conf/mtcap.xml";
  bool running = false;
  const auto startWith = [&](const std::string& text) {
    return [&, text] {
      if (running) {
        ASSERT_EQ(fx.Bus().Stop("mtservice"), 1);
      }
      std::filesystem::remove(file);
      if (!text.empty()) WriteFile(file, text);
      fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
      running = true;
    };
  };
  std::string oversize = kFileDoc;
  oversize.insert(oversize.find("</caproot>"), std::string(CMtCall::kMaxCapFileBytes, ' '));
  const mtbustest::Body call{"mt.TMtCallParam", "conf_protocol: emsip call_rate: 4096"};
  const mtbustest::Body fromFile{
      "mt.TRpMtCap",
      "mt_cap { send_cap { main_aud_send_cap { aud_list { format: emAG711u } app_chan: 0 } "
      "main_vid_send_cap { vid_list { format: emVH264 item { res: emMtCIF mpi: 30 max_bitrate: 512 } } "
      "app_chan: 2 percent: 100 } } }"};
  // The make-call of the built-in document, taken whole: its SIP set is empty.
  const auto expectBuiltIn = [&pa] {
    const auto got = pa.Expect(ev::Ev_Mtpa_MakeCall_Cmd)
                         .WithBodyCount(2)
                         .WithBody(1, svctest::FromText<mt::TRpMtCap>("mt_cap { send_cap { } recv_cap { } }"))
                         .WithUserData("mtpa*0*0");
    ASSERT_TRUE(got.Found());
    const auto* param = got.Msg().GetBody<mt::TMtCallParam>(0);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->conf_protocol(), mt::emsip);
    EXPECT_EQ(param->call_rate(), 4096u);
  };

  mtbustest::Scenario s(fx.Bus());
  s.Add(pa);
  const mtbustest::Row table[] = {
      Step("no file: the orbwindows document", startWith("")),
      Advance(31s),
      Step("the built-in document's empty SIP set", expectBuiltIn),
      Step("a valid file in the configuration directory", startWith(kFileDoc)),
      Advance(31s),
      Expect("mtpa", ev::Ev_Mtpa_MakeCall_Cmd, {call, fromFile}).UserData("mtpa*0*0"),
      Step("an oversize file: the orbwindows document", startWith(oversize)),
      Advance(31s),
      Step("the built-in document's empty SIP set", expectBuiltIn),
      Step("a malformed file: the orbwindows document", startWith("<caproot><sipcap></caproot>")),
      Advance(31s),
      Step("the built-in document's empty SIP set", expectBuiltIn),
  };
  ASSERT_TRUE(s.Run(table));
  pa.ExpectNothingElse();
}

}  // namespace callcapscenariotest
