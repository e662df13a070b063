// The outgoing-call window's model on the real adapters (hang-up, the
// delayed call of a meeting opened from a link, on the manual clock) and
// the notification records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/orbmodel.h"
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace {

class MeetingCallingTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    orbtest::ModelTest::SetUp();
    if (HasFatalFailure()) return;
    calling = orb::MeetingCallingModel::create();
    auto data = std::make_shared<orb::MeetingNotifyData>();
    data->initWithDictionary({{"confname", "Weekly"}, {"confE164", "0512110007"}, {"timestamp", "17"}}, 4);
    calling->setMeetingNotifyData(data);
    calling->setIsMeetingJoinByURL(true);
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    calling.reset();
    orbtest::ModelTest::TearDown();
  }
  std::shared_ptr<orb::MeetingCallingModel> calling;
};

TEST_F(MeetingCallingTest, HangUp) {
  calling->hangUp();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}, 1));
  ExpectNothingPosted();
}

TEST_F(MeetingCallingTest, LinkCallTwoSecondsLater) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    int32_t meetingType;
    int rate;  // 0: no call
  };
  const Row rows[] = {
      {"audio over RTC", 2, 1, 64},
      {"video over RTC", 2, 0, 1024},
      {"audio over SIP", 1, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    calling->joinURLNotifyMeeting(row.meetingType);
    Advance(1999);
    ExpectNothingPosted();
    Advance(1);
    if (row.rate != 0) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                               {{"mt.TMtCallParam", "conf_protocol: emrtc call_rate: " + std::to_string(row.rate) +
                                                        " called_alias { alias { alias: \"0512110007\" } }"}}));
    } else {
      for (const std::string& name : PostedNames()) EXPECT_NE(name, ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
      ClearPosted();
    }
    ExpectNothingPosted();
  }
}

TEST_F(MeetingCallingTest, NoLinkCallWhenTheWindowClosedOrTheModelWent) {
  orb::OrbModel::setRegisterProtocol(2);
  calling->joinURLNotifyMeeting(0);
  orb::OrbModel::setCallingViewClosed(true);
  Advance(2000);
  ExpectNothingPosted();
  orb::OrbModel::setCallingViewClosed(false);
  calling->joinURLNotifyMeeting(0);
  calling.reset();
  Advance(2000);
  ExpectNothingPosted();
}

TEST(MeetingNotifyRecords, FromDictionaries) {
  orb::NotifyData plain;
  EXPECT_EQ(plain.notifyDataClassType(), 0);
  plain.initWithDictionary({{"timestamp", "1735550000123"}}, 2);
  EXPECT_EQ(plain.notifyDataType(), 2);
  EXPECT_EQ(plain.timestamp(), 1735550000123);

  struct Row {
    int32_t type;
    std::optional<std::string> name, e164, jid;
  };
  const orb::OrbModel::Dictionary dict{{"confname", "Weekly"}, {"confE164", "0512110007"}, {"mtname", "Room 5"},
                                       {"mtE164", "0512990005"}, {"mtjid", "room5@localhost"}, {"timestamp", "x"}};
  const Row rows[] = {
      {4, "Weekly", "0512110007", std::nullopt},  // a conference: no JID
      {3, "Room 5", "0512990005", "room5@localhost"},
      {1, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    orb::MeetingNotifyData d;
    EXPECT_EQ(d.notifyDataClassType(), 1);
    d.initWithDictionary(dict, row.type);
    EXPECT_EQ(d.notifyDataType(), row.type);
    EXPECT_EQ(d.timestamp(), 0);  // not a number
    EXPECT_EQ(d.sourceName(), row.name) << row.type;
    EXPECT_EQ(d.sourceE164(), row.e164) << row.type;
    EXPECT_EQ(d.sourceJid(), row.jid) << row.type;
  }
}

}  // namespace
}  // namespace orbmeetingtest
