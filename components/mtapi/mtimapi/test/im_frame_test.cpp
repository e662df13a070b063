// The IM package's frame on the real API: start and stop, the session hooks
// and check, what an entry answers, the factory and its ids, the function
// set (its members, subscription and login re-bind), the package object's
// limits and the version command.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "im_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_im.h"
#include "mtapi_baseapi.h"
#include "mtapitesting/api_events.h"
#include "mtchat.h"
#include "mtfiletransfer.h"
#include "mtim_objref.h"
#include "mtimapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "zur/zur.h"

namespace {

// The set's chat object reached as an entry function reaches it: the
// object found and released (0), or the check's answer.
uint32_t ImFrameReachChat(uint32_t sessionId) {
  MtImObjRef<IMtChat> o(sessionId, IID_IMtChat);
  return o ? 0 : o.Code();
}

class ImFrameTest : public imtest::ImApiTest {};

struct ImFrameStep {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

TEST_F(ImFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  const ImFrameStep steps[] = {
      {"session 1 got its set at the start", [] { return CheckImSession(1); }, 0},
      {"an entry reaches session 1's chat object", [] { return ImFrameReachChat(1); }, 0},
      {"no set for session 2", [] { return CheckImSession(2); }, 1},
      {"an entry for an unknown session answers 1", [] { return ImFrameReachChat(2); }, 1},
      {"destroy hook for a session without a set", [] { return ZrtMt_IMDestoryInstance(7); }, 1},
      {"session info for a session without a set", [] { return SetImSessionInfo(0, 0, 0, 0, 9, nullptr, nullptr, 0); }, 1},
      {"a null notify callback keeps the earlier", [] { return SetImNotifyCallback(nullptr); }, 1},
      {"a notify callback", [] { return SetImNotifyCallback(&mtapitesting::RecordApiEvent); }, 0},
      {"a second start changes nothing", [] { return ZrtMt_IMInit(); }, 0},
      {"still up", [] { return ZrtMt_IMIsInited(); }, 1},
      {"stop", [] { return ZrtMt_IMUninit(); }, 0},
      {"down", [] { return ZrtMt_IMIsInited(); }, 0},
      {"check after the stop", [] { return CheckImSession(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"an entry after the stop answers the check's code", [] { return ImFrameReachChat(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"a second stop", [] { return ZrtMt_IMUninit(); }, ERR_MTAPI_IM_NOT_INITED},
      {"create hook while down", [] { return ZrtMt_IMCreateInstance(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"destroy hook while down", [] { return ZrtMt_IMDestoryInstance(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"session info while down", [] { return SetImSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0); },
       ERR_MTAPI_IM_NOT_INITED},
      {"notify callback while down", [] { return SetImNotifyCallback(&mtapitesting::RecordApiEvent); },
       ERR_MTAPI_IM_NOT_INITED},
      {"started again", [] { return ZrtMt_IMInit(); }, 0},
      {"session 1 has a set again", [] { return CheckImSession(1); }, 0},
  };
  for (const ImFrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "the restart subscribed session 1 once more";
  ExpectNothingPosted();
}

}  // namespace
