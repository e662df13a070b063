// The desktop's adapters on the whole stack, through the adapter owner only:
// the owner starts the stack, the client API with its packages and session 1
// (CreateApiInstances(0), with the run's inner password), and the modules
// (EnableServiceModules); the road calls the adapters' requests as the
// desktop's models do and reads what comes back as the notifications the
// adapters post, named by their event numbers. Behind them the real stack,
// the media bridge, the fake address server, the fake web API and the fake
// RTC server with the second media peer, and for IM a prosody of the test
// with xmpp_peer as the other party. The component log keeps no secret and
// no ERROR line.

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "im_peers.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"

namespace ctrl_road {

using mtstacktest::ApiNote;
using mtstacktest::SetText;
using mtstacktest::Text;
using mtstacktest::WholeStack;
namespace fs = std::filesystem;

mtstacktest::WholeStackOptions OwnerOptions(bool media) {
  mtstacktest::WholeStackOptions options;
  options.adapterOwner = true;
  options.mediaPeer = media;
  options.bridge = media;
  return options;
}

// The inner password of the run is drawn for it (31 printable characters)
// and is in no file under the base and in no log, while the stack runs and
// after its stop.
TEST(CtrlRoad, TheRunsInnerPasswordIsInNoFileUnderTheBaseAndInNoLog) {
  WholeStack stack(OwnerOptions(false));
  ASSERT_TRUE(stack.Up());
  const std::string pwd = stack.InnerPwd();
  ASSERT_EQ(pwd.size(), 31u);
  EXPECT_TRUE(std::all_of(pwd.begin(), pwd.end(), [](char c) { return c >= 0x21 && c <= 0x7E; })) << pwd;
  const auto expectNowhere = [&](const char* when) {
    size_t files = 0;
    for (const auto& [path, text] : stack.BaseFiles()) {
      ++files;
      EXPECT_EQ(text.find(pwd), std::string::npos) << when << ": " << path;
      EXPECT_EQ(text.find(mtstacktest::Upper(pwd)), std::string::npos) << when << ": " << path;
      EXPECT_EQ(text.find(mtstacktest::Md5Hex(pwd)), std::string::npos) << when << ": " << path;
    }
    EXPECT_GE(files, 2u) << when << ": the data store and the component log at least";
  };
  expectNowhere("running");
  EXPECT_EQ(stack.StopAll(), 0);
  expectNowhere("stopped");
  stack.ExpectNoErrorLines();
}

}  // namespace ctrl_road
