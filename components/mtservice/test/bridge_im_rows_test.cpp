// Every row of the IM bridge on the real bus: its new name by the renaming
// rule (no exceptions), its route by the name's ending, its bodies passed on
// unread and its entry line (INFO with file and line, DEBUG, none, or the
// disconnection's own text).

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceimhandler.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtapitest/api_session.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicelog.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;

constexpr std::string_view kBridgeImDesk = ev::family::kMtBll;
constexpr std::string_view kBridgeImPeer = ev::family::kMt;

// The line of `text` that holds `needle` (empty when none does).
std::string BridgeImLineWith(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  if (at == std::string::npos) return {};
  const size_t begin = text.rfind('\n', at);
  const size_t end = text.find('\n', at);
  return text.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? end : end - begin - 1);
}

TEST(BridgeImRows, RenameRuleAndOrderOfTheTable) {
  const auto rows = CMtServiceImHandler::Rows();
  ASSERT_EQ(rows.size(), 189u);
  size_t requests = 0, commands = 0, answers = 0, notifications = 0;
  for (const TBridgeRow& row : rows) {
    SCOPED_TRACE(row.incoming);
    const std::string in = row.incoming;
    const bool toIm = in.starts_with(kBridgeImDesk);
    // "BLL_" goes on the way to the IM service and comes back with the answer.
    const std::string want =
        toIm ? std::string(kBridgeImPeer) + in.substr(kBridgeImDesk.size())
             : std::string(kBridgeImDesk) + in.substr(kBridgeImPeer.size());
    EXPECT_EQ(row.outgoing, want);
    EXPECT_EQ(row.post, EmBridgePost::kDispatch);
    if (toIm && in.ends_with("_Req")) {
      ++requests;
      EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteRequest));
    } else if (toIm && in.ends_with("_Cmd")) {
      ++commands;
      EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteNotify));
    } else if (!toIm && in.ends_with("_Rsp")) {
      ++answers;
      EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteReply));
    } else if (!toIm && in.ends_with("_Ntf")) {
      ++notifications;
      EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteNotify));
    } else {
      ADD_FAILURE() << "neither request, command, answer nor notification";
    }
  }
  EXPECT_EQ(requests, 55u);
  EXPECT_EQ(commands, 3u);
  EXPECT_EQ(answers, 65u);
  EXPECT_EQ(notifications, 66u);
}

TEST(BridgeImRows, EveryRowOnTheBusWithItsEntryLine) {
  BridgeEnv env;
  const auto subs = CMtServiceImHandler::Subscription();
  const std::set<std::string_view> subscribed(subs.begin(), subs.end());
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    if (std::string_view(row.incoming).starts_with(kBridgeImDesk)) env.im.Subscribe({row.outgoing});
  }
  env.Bus().RunUntilIdle();

  svctest::LevelLogCapture log(env.Fixture().Base() + "/bridge_im_rows.log");

  const std::string serviceKey = std::to_string(kServiceIid) + "*0";
  const std::string gatewayHop = std::to_string(mtapitest::kGatewayIid) + "*0";
  // The route back to session A, as its requests carry it.
  const std::vector<std::string> aPath = {std::to_string(env.A().InsId()) + "*0", gatewayHop};
  const auto text = [](const TBridgeRow& row) { return mtpbtest::Str(std::string("body of ") + row.incoming); };

  // ---- requests and commands from session A
  uint32_t i = 0;
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    const std::string_view in = row.incoming;
    if (!in.starts_with(kBridgeImDesk)) continue;
    SCOPED_TRACE(row.incoming);
    CMtMsg msg;
    msg.SetMsgId(in);
    msg.AddBody(text(row));
    msg.AddBody(mtpbtest::U32(++i));
    env.A().Send(msg);
    auto got = env.im.Expect(row.outgoing).From(kServiceIid).WithBodyCount(2).With(text(row)).With(mtpbtest::U32(i));
    if (in.ends_with("_Req")) {
      got.WithPath(aPath);  // request mode: the hop it came by pushed last
    } else {
      got.WithPath({});  // forward mode: no hop pushed
    }
  }
  env.im.ExpectNothingElse();

  // ---- answers along A's route: A only. An answer the service subscribes
  // comes unaddressed (addressed, the bus would also hand it over a second
  // time as a subscriber's copy).
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    const std::string_view in = row.incoming;
    if (!in.ends_with("_Rsp")) continue;
    SCOPED_TRACE(row.incoming);
    CMtMsg msg;
    msg.SetMsgId(in);
    msg.SetSeqId(++i);
    msg.SetUserData("ud" + std::to_string(i));
    msg.SetSessionId(subscribed.count(in) != 0 ? "" : serviceKey);
    msg.SetReqPath(aPath);
    msg.AddBody(text(row));
    msg.AddBody(mtpbtest::U32(i));
    env.im.Send(msg);
    auto got = env.A().Expect(row.outgoing).WithBodyCount(2).With(text(row)).With(mtpbtest::U32(i));
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetSeqId(), i);
      EXPECT_EQ(got.Msg().GetUserData(), "ud" + std::to_string(i));
    }
    env.B().ExpectNone(row.outgoing);
  }

  // ---- with an empty path an answer has nobody to go back to: every
  // subscriber; a notification never goes back, even when it comes
  // addressed to the service
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    if (std::string_view(row.incoming).starts_with(kBridgeImDesk)) continue;
    env.A().Subscribe({row.outgoing});
    env.B().Subscribe({row.outgoing});
  }
  env.Bus().RunUntilIdle();
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    const std::string_view in = row.incoming;
    if (in.starts_with(kBridgeImDesk)) continue;
    SCOPED_TRACE(row.incoming);
    CMtMsg msg;
    msg.SetMsgId(in);
    msg.SetSessionId(subscribed.count(in) != 0 ? "" : serviceKey);
    msg.AddBody(text(row));
    msg.AddBody(mtpbtest::U32(++i));
    env.im.Send(msg);
    for (mtapitest::ApiSession* s : {&env.A(), &env.B()}) {
      s->Expect(row.outgoing).WithBodyCount(2).With(text(row)).With(mtpbtest::U32(i));
    }
  }
  env.A().ExpectNothingElse();
  env.B().ExpectNothingElse();
  env.im.ExpectNothingElse();

  log.Stop();
  const std::string allText = log.All();
  const std::string infoText = log.InfoUp();
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    SCOPED_TRACE(row.incoming);
    const std::string usual = std::string("[CMtServiceImHandler::") + row.method + "]...";
    const bool disconnected = std::string_view(row.incoming) == ev::Ev_MT_ImDisconnected_Ntf;
    const std::string line = disconnected
                                 ? std::string("[CMtServiceImHandler::OnImDisconnectedNtf]: Post ImDisconnected_Ntf to ui ")
                                 : usual;
    switch (row.log) {
      case EmBridgeLog::kInfo: {
        const std::string info = BridgeImLineWith(infoText, line);
        EXPECT_NE(info.find("mtserviceimhandler"), std::string::npos) << "no INFO line with file and line: " << line;
        if (disconnected) {
          EXPECT_EQ(infoText.find(usual), std::string::npos);
        }
        break;
      }
      case EmBridgeLog::kDebug:
        EXPECT_NE(allText.find(line), std::string::npos);
        EXPECT_EQ(infoText.find(line), std::string::npos);
        break;
      case EmBridgeLog::kNone:
        EXPECT_EQ(allText.find(line), std::string::npos);
        break;
    }
  }
  // The rows with an entry line of their own or none.
  size_t debugRows = 0, silentRows = 0;
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    debugRows += row.log == EmBridgeLog::kDebug ? 1 : 0;
    silentRows += row.log == EmBridgeLog::kNone ? 1 : 0;
  }
  EXPECT_EQ(debugRows, 8u);
  EXPECT_EQ(silentRows, 1u);
}

}  // namespace
