// The in-meeting control road: the real orb in the demo's full room, driven
// from outside. The user joins, takes the chair, mutes a terminal and the
// room, gives the floor to a terminal that asked for it, looks at the room in
// the gallery, shares the screen, records in the cloud, copies the
// invitation, and leaves; the room, the slides peer, the screen and the
// clipboard tell what happened.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {

// ---- the steps
//
// The toolbars' two-state buttons are clicked by their accessible action,
// which clicks them as the pointer does.

// "申请管理权" from the bar's manage menu; once granted the participant
// button reads "与会方管理(…)" and the participant panel offers "全场静音".
void OrbMeetingRoad::TakeTheChair() {
  ASSERT_FALSE(ParticipantButton(false).isNull());
  ASSERT_TRUE(driver_.Click(ParticipantButtonMatch(false)));
  ASSERT_TRUE(driver_.Click({{"name", "申请管理权"}, {"role", "push button"}}));
  ASSERT_FALSE(AwaitSent("applyChair_req", [](const Json::Value&) { return true; }).isNull())
      << "the room got no applyChair_req";
  const Json::Value chair = ParticipantButton(true);
  ASSERT_FALSE(chair.isNull()) << "the participant button after the chair was granted";
  EXPECT_TRUE(RoomState("chair", "192,2")["ok"].asBool()) << "the room holds no chair";
  const std::string name = chair["name"].asString();
  EXPECT_EQ(name.back(), ')') << name;
  OpenTheParticipantPanel();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(TwoState("全场静音").isNull()) << "the chair's 全场静音:\n" << Texts();
  // The room's head count, from its conference status: the two media peers, the eight listed terminals and us.
  EXPECT_FALSE(driver_.Wait({{"name", "与会方管理(11)"}, {"role", "label"}}).isNull())
      << "the participant panel's title:\n" << Texts();
  EXPECT_FALSE(driver_.Wait({{"name", "与会方管理(11)"}, {"role", "push button"}}).isNull())
      << "the toolbar's participant button:\n" << Texts();
}

void OrbMeetingRoad::OpenTheParticipantPanel() {
  // Open already: nothing to do.
  if (!TwoState("全场静音", 0.5).isNull()) return;
  ASSERT_FALSE(ParticipantButton(true).isNull());
  ASSERT_TRUE(driver_.Click(ParticipantButtonMatch(true)));
  ASSERT_TRUE(driver_.Click({{"name", "与会方列表"}, {"role", "push button"}}));
}

namespace meetingroadtest_local {

// The four windows' colours (top left, top right, bottom left, bottom right) and the screen's halves.
constexpr uint32_t kRoadWindowColours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
constexpr int kRoadHalfWidth = Session::kScreenWidth / 2;
constexpr int kRoadHalfHeight = Session::kScreenHeight / 2;

bool RoadColourNear(const Json::Value& colour, uint32_t rgb) {
  if (!colour.isObject()) return false;
  const quadtest::Rgb got{colour["r"].asInt(), colour["g"].asInt(), colour["b"].asInt()};
  const quadtest::Rgb want{static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                           static_cast<int>(rgb & 0xff)};
  return quadtest::Near(got, want);
}

// An answer that shows its object under `name` ("": any) with a place on the
// screen: not one that went away or was renamed after it matched.
bool RoadShownAs(const Json::Value& object, const std::string& name) {
  if (object.isNull() || (!name.empty() && object["name"].asString() != name)) return false;
  const Json::Value& e = object["extents"];
  if (e.size() != 4u || e[2].asInt() <= 0 || e[3].asInt() <= 0) return false;
  for (const Json::Value& state : object["states"]) {
    if (state.asString() == "showing") return true;
  }
  return false;
}

bool RoadIsLabel(const Json::Value& body, int mcu, int mt) {
  const RoadLabel l = LabelOf(body);
  return l.mcu == mcu && l.mt == mt;
}

}  // namespace meetingroadtest_local

namespace mrt = meetingroadtest_local;

// Terminal 3's row hovered, its microphone: the room hears makeTerMute_cmd
// for 192,3 and the row shows it muted once the room reports its status.
// "全场静音" mutes the conference. Terminal 4 asks to speak: its row in the
// requests, agreed, and the room is told to make 192,4 the speaker.
void OrbMeetingRoad::MuteTerminal3TheRoomAndGiveTerminal4TheFloor() {
  OpenTheParticipantPanel();
  ASSERT_FALSE(HasFatalFailure());
  // The participant column widens the window within the screen.
  EXPECT_EQ(OrbsWindowsOffTheScreen(), 0) << "a window of orb reaches past the screen's edge";
  const Json::Value allMute = TwoState("全场静音");
  ASSERT_FALSE(allMute.isNull()) << "the panel's 全场静音:\n" << Texts();
  const Json::Value row = driver_.Wait({{"name", "terminal 3"}, {"role", "label"}, {"near_name", "全场静音"},
                                        {"near_role", allMute["role"].asString()}});
  ASSERT_FALSE(row.isNull()) << "terminal 3's row";
  const Json::Value& e = row["extents"];
  ASSERT_TRUE(PointerTo(e[0].asInt() + e[2].asInt() / 2, e[1].asInt() + e[3].asInt() / 2));
  // The hovered row's microphone (the only row that shows one).
  const Json::Value micMatch = RoadMatchOf({{"name", "静音"}, {"role", RoadRolesOf({"check box", "toggle button", "push button"})}});
  const Json::Value mic = Showing(micMatch, 20);
  ASSERT_FALSE(mic.isNull()) << "no microphone on terminal 3's hovered row:\n" << Texts();
  Json::Value click;
  click["cmd"] = "click";
  click["match"] = micMatch;
  ASSERT_TRUE(driver_.Call(click)["ok"].asBool()) << "the row's microphone";
  const Json::Value muted = AwaitSent("makeTerMute_cmd", [](const Json::Value& m) {
    return mrt::RoadIsLabel(m["data"], 192, 3) && m["data"]["bturnon"].asBool();
  });
  ASSERT_FALSE(muted.isNull()) << "the room got no makeTerMute_cmd for 192,3; the row " << row << " its microphone "
                               << mic;
  Json::Value mutedList(Json::arrayValue);
  mutedList.append("192,3");
  EXPECT_TRUE(RoomState("muted", mutedList)["ok"].asBool());
  // The room's status report shows the row muted: its microphone is no longer on (checked).
  const auto micOn = [](const Json::Value& m) {
    for (const Json::Value& state : m["states"]) {
      if (state.asString() == "checked") return true;
    }
    return false;
  };
  Json::Value shownMic = Showing(micMatch, 5);
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!shownMic.isNull() && micOn(shownMic) && std::chrono::steady_clock::now() < until) {
    shownMic = Showing(micMatch, 5);
  }
  EXPECT_FALSE(shownMic.isNull() || micOn(shownMic)) << "terminal 3's row does not show it muted: " << shownMic;

  // "全场静音": the conference mute.
  ASSERT_TRUE(ClickTwoState("全场静音"));
  const Json::Value confMute = AwaitSent("custom_msg", [](const Json::Value& m) {
    const Json::Value value = ParseJson(m["data"]["value"].asString());
    return value["type"].asString() == "ModConfMutReq" && value["body"]["conf_mute"].asInt() == 1;
  });
  EXPECT_FALSE(confMute.isNull()) << "the room got no conference mute";

  // Terminal 4 asks to speak; the chair agrees.
  Json::Value options;
  options["label"] = "192,4";
  ASSERT_TRUE(Play("applySpeaker_ind", options));
  const Json::Value request = driver_.Wait({{"name", "terminal 4"}, {"role", "label"}, {"near_name", "同意"},
                                            {"near_role", "push button"}},
                                           kMeetingRoadStep);
  ASSERT_FALSE(request.isNull()) << "terminal 4's request to speak";
  ASSERT_TRUE(driver_.Click(
      {{"name", "同意"}, {"role", "push button"}, {"near_name", "terminal 4"}, {"near_role", "label"}}));
  EXPECT_FALSE(AwaitSent("specSpeaker_req", [](const Json::Value& m) { return mrt::RoadIsLabel(m["data"], 192, 4); })
                   .isNull())
      << "the room got no specSpeaker_req for 192,4";
  EXPECT_TRUE(RoomState("speaker", "192,4")["ok"].asBool());
  // orb has taken the room's speaker in: terminal 4's row reads "发言方" (the
  // gallery's order puts the speaker first).
  EXPECT_FALSE(driver_.Wait({{"name", "发言方"}, {"role", "label"}}, kMeetingRoadStep).isNull())
      << "the participant panel shows no speaker:\n" << Texts();
}

// The layout to the gallery: orb's own tile and eight of the room's; terminal
// 3's and 4's show their quarters on the screen; the next page shows the
// rest, the previous page the first again.
void OrbMeetingRoad::LookAtTheGallery() {
  ASSERT_TRUE(driver_.Click({{"name", "画面切换"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"name", "画廊视图"}, {"role", "push button"}}));
  // Page 0: orb and eight of the room. The captions are the labels left of
  // the participant column (its rows carry the same names).
  const Json::Value column = Showing(RoadMatchOf({{"contains", "已入会("}, {"role", "check box"}}), 5);
  const int columnLeft =
      mrt::RoadShownAs(column, "") ? column["extents"][0].asInt() - 40 : Session::kScreenWidth * 4;
  // A caption counts when the label found is still that terminal's and on
  // the screen when described: the page's tiles are rebuilt and renamed as
  // it is laid out, and an object may change between its match and its answer.
  const auto captions = [&] {
    std::set<int> shown;
    for (int mt : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) {
      const std::string name = "terminal " + std::to_string(mt);
      const Json::Value label = Showing(RoadMatchOf({{"name", name}, {"role", "label"}}), 0.2);
      if (mrt::RoadShownAs(label, name) && label["extents"][0].asInt() < columnLeft) shown.insert(mt);
    }
    return shown;
  };
  // The captions once they differ from `before` and two looks in a row agree (a page is laid out tile by tile).
  const auto captionsOtherThan = [&](const std::set<int>& before) {
    std::set<int> now = captions();
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (now == before && std::chrono::steady_clock::now() < until) now = captions();
    for (std::set<int> again = captions(); again != now && std::chrono::steady_clock::now() < until;
         again = captions()) {
      now = again;
    }
    return now;
  };
  // The first page once it holds eight of the room and two looks in a row
  // agree (it is laid out tile by tile).
  std::set<int> first = captions();
  for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    const std::set<int> again = captions();
    if (again == first && first.size() >= 8u) break;
    first = again;
  }
  EXPECT_EQ(first.size(), 8u) << "the first page's tiles:\n" << Texts();
  // The peers' tiles on the page that shows them: their quarters on the screen.
  std::set<int> peersSeen;
  const auto lookAtPeers = [&](const std::set<int>& page) {
    for (int mt : {3, 4}) {
      if (page.count(mt) == 0 || peersSeen.count(mt) == 1) continue;
      peersSeen.insert(mt);
      const std::string peer = "terminal " + std::to_string(mt);
      // The tile once it is laid out at a tile's size: it takes the peer's
      // name with the video that the page's new subscription brings, and a
      // loaded machine shows it a moment small.
      Json::Value tile;
      for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(int(kMeetingRoadStep));
           std::chrono::steady_clock::now() < until;) {
        tile = Showing(RoadMatchOf({{"name", peer}, {"role", "image"}, {"largest", true}}), 5);
        if (!tile.isNull() && tile["extents"].size() == 4u && tile["extents"][2].asInt() >= 160) break;
      }
      if (tile.isNull()) {
        ADD_FAILURE() << peer << "'s gallery tile has no accessible name:\n" << Texts();
        continue;
      }
      const Shot shot = Picture(ShotOf(
          tile, [](const Shot& s) { return QuadrantsMismatch(Picture(s)).empty(); }, 30s));
      EXPECT_EQ(QuadrantsMismatch(shot), "") << peer << "'s tile shows no quarters: " << tile;
    }
  };
  lookAtPeers(first);
  // The page arrows show under the pointer.
  const Json::Value somewhere = driver_.Wait({{"name", "terminal 5"}, {"role", "label"}});
  ASSERT_FALSE(somewhere.isNull());
  const Json::Value& e = somewhere["extents"];
  ASSERT_TRUE(PointerTo(e[0].asInt() + e[2].asInt() / 2, e[1].asInt() - 20));
  const auto arrow = [&](const char* name) {
    return Showing(RoadMatchOf({{"name", name}, {"role", "push button"}}), 20);
  };
  const Json::Value next = arrow("向右翻页");
  ASSERT_FALSE(next.isNull()) << "no next-page arrow:\n" << Texts();
  ASSERT_TRUE(driver_.Click({{"name", next["name"].asString()}, {"role", "push button"}}));
  const std::set<int> second = captionsOtherThan(first);
  EXPECT_NE(second, first) << "page 1 is page 0:\n" << Texts();
  lookAtPeers(second);
  EXPECT_EQ(peersSeen.size(), 2u) << "the peers' tiles are on neither page";
  for (int mt : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) {
    EXPECT_TRUE(first.count(mt) == 1 || second.count(mt) == 1) << "terminal " << mt << " is on neither page";
  }
  const Json::Value previous = arrow("向左翻页");
  ASSERT_FALSE(previous.isNull()) << "no previous-page arrow:\n" << Texts();
  ASSERT_TRUE(driver_.Click({{"name", previous["name"].asString()}, {"role", "push button"}}));
  EXPECT_EQ(captionsOtherThan(second), first) << "back on page 0";
}

// The share: the prompt, "共享"; four coloured windows fill the screen under
// the toolbar, and the slides peer's picture is their colours in its
// quarters (the toolbar's panel is left out of the capture); stopped.
void OrbMeetingRoad::ShareTheScreen() {
  ASSERT_TRUE(ClickTwoState("共享"));
  constexpr char kPrompt[] = "正在准备共享您的屏幕，请注意保护个人敏感信息";
  ASSERT_FALSE(driver_.Wait({{"name", kPrompt}, {"role", "label"}}).isNull());
  const int w = mrt::kRoadHalfWidth;
  const int h = mrt::kRoadHalfHeight;
  ASSERT_TRUE(windows_.Start(session_.DisplayName(), {{0, 0, w, h, mrt::kRoadWindowColours[0]},
                                                      {w, 0, w, h, mrt::kRoadWindowColours[1]},
                                                      {0, h, w, h, mrt::kRoadWindowColours[2]},
                                                      {w, h, w, h, mrt::kRoadWindowColours[3]}}));
  // The prompt's button shows "共享"; its accessible name may still be the
  // "确定" it was made with.
  const bool named = !Showing(RoadMatchOf({{"name", "共享"}, {"role", "push button"},
                                              {"near", RoadMatchOf({{"name", kPrompt}, {"role", "label"}})}}),
                              1)
                          .isNull();
  ASSERT_TRUE(driver_.Click(
      {{"name", named ? "共享" : "确定"}, {"role", "push button"}, {"near_name", kPrompt}, {"near_role", "label"}}));
  // The toolbar: its stop button.
  const Json::Value stop =
      Showing(RoadMatchOf({{"name", "停止共享"}, {"role", RoadRolesOf({"push button", "check box"})}}),
              kMeetingRoadStep);
  ASSERT_FALSE(stop.isNull()) << "no 停止共享 while sharing:\n" << Texts();

  Json::Value last;
  bool quartered = false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  Json::Value frames;
  frames["cmd"] = "frames";
  while (!quartered && std::chrono::steady_clock::now() < deadline) {
    // Each look waits for ten more decoded frames of the slides peer.
    last = SlidesPeer(frames);
    for (const Json::Value& layer : last["frames"]) {
      const Json::Value& q = layer["quadrants"];
      quartered = quartered || (q.size() == 4 && mrt::RoadColourNear(q[0], mrt::kRoadWindowColours[0]) &&
                                mrt::RoadColourNear(q[1], mrt::kRoadWindowColours[1]) &&
                                mrt::RoadColourNear(q[2], mrt::kRoadWindowColours[2]) &&
                                mrt::RoadColourNear(q[3], mrt::kRoadWindowColours[3]));
    }
    if (quartered) break;
    Json::Value wait;
    wait["cmd"] = "wait";
    for (const std::string& key : last["frames"].getMemberNames()) {
      wait["frames"][key] = static_cast<Json::UInt64>(last["frames"][key]["frames"].asUInt64() + 10);
    }
    if (!wait.isMember("frames")) wait["frames"]["0"] = 1;
    wait["timeout_ms"] = 5000;
    (void)SlidesPeer(wait, 10000);
  }
  EXPECT_TRUE(quartered) << "the slides peer's picture is not the four windows: " << last;
  windows_.Stop();

  // The toolbar hides after a while: the pointer on the sharing image brings it back.
  const Json::Value stopMatch =
      RoadMatchOf({{"name", "停止共享"}, {"role", RoadRolesOf({"push button", "check box"})}});
  Json::Value shownStop = Showing(stopMatch, 1);
  if (shownStop.isNull()) {
    const Json::Value image =
        Showing(RoadMatchOf({{"name", "共享"}, {"role", RoadRolesOf({"image", "label", "filler"})}}), 20);
    ASSERT_FALSE(image.isNull()) << "neither the toolbar nor its sharing image:\n" << Texts();
    const Json::Value& e = image["extents"];
    ASSERT_TRUE(PointerTo(e[0].asInt() + e[2].asInt() / 2, e[1].asInt() + e[3].asInt() / 2));
    shownStop = Showing(stopMatch, 20);
  }
  ASSERT_FALSE(shownStop.isNull()) << "the toolbar does not come back:\n" << Texts();
  Json::Value click;
  click["cmd"] = "click";
  click["match"] = RoadMatchOf({{"name", "停止共享"}, {"role", shownStop["role"]}});
  ASSERT_TRUE(driver_.Call(click)["ok"].asBool()) << "停止共享";
  EXPECT_FALSE(TwoState("共享", kMeetingRoadStep).isNull())
      << "the bar's 共享 after the stop";
}

// "云端录像": "录像开启中...", the platform's recorder joins, the time counts;
// paused ("录像暂停"), stopped, and the notice of the file. The recorder of an
// RTC meeting is a participant like any other (no sub type of the RTC
// server's terminal lists gives the recorder's terminal type): its join and
// its leave are announced, and it counts among the joined while it is in.
void OrbMeetingRoad::RecordInTheCloud() {
  OpenTheParticipantPanel();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(driver_.Wait({{"name", "已入会(11)"}, {"role", "check box"}}, kMeetingRoadStep).isNull())
      << "the joined before the recording:\n" << Texts();
  // "录像开启中..." lasts one answer of the platform: watched from before the click.
  ASSERT_TRUE(driver_.Watch("starting", {{"name", "录像开启中..."}}));
  ASSERT_TRUE(driver_.Watch("joined", {{"name", "recorder 加入会议"}}));
  ASSERT_TRUE(ClickTwoState("云端录像"));
  // The platform's recorder joins the room, and the meeting.
  EXPECT_TRUE(RoomState("recorder", "192,9")["ok"].asBool()) << "the recorder did not join";
  EXPECT_FALSE(driver_.Seen("joined", kMeetingRoadStep).isNull()) << "no notice of the recorder's join";
  EXPECT_FALSE(driver_.Wait({{"name", "已入会(12)"}, {"role", "check box"}}, kMeetingRoadStep).isNull())
      << "the recorder is not among the joined:\n" << Texts();
  Json::Value seen;
  seen["cmd"] = "seen";
  seen["id"] = "starting";
  seen["timeout"] = 1;
  const bool starting = driver_.Call(seen)["ok"].asBool();
  // The strip's time counts (its label beside the pause button).
  const Json::Value timeMatch = RoadMatchOf(
      {{"contains", ":"}, {"role", "label"}, {"near", RoadMatchOf({{"name", "录像暂停"}, {"role", "push button"}})}});
  const Json::Value firstTime = Showing(timeMatch, kMeetingRoadStep);
  ASSERT_FALSE(firstTime.isNull()) << "no recording strip:\n" << Texts();
  Json::Value laterTime = firstTime;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (laterTime["name"] == firstTime["name"] && std::chrono::steady_clock::now() < until) {
    laterTime = Showing(timeMatch, 2);
  }
  EXPECT_NE(laterTime["name"].asString(), firstTime["name"].asString()) << "the recording's time does not count";
  EXPECT_LT(firstTime["name"].asString(), "00:00:10") << "the recording's time does not start from 00:00:00";
  if (!starting) {
    std::cerr << "the strip's 录像开启中... was not caught (it lasts one platform answer)\n";
  }
  ASSERT_TRUE(driver_.Click({{"name", "录像暂停"}, {"role", "push button"}}));
  EXPECT_FALSE(driver_.Wait({{"name", "录像暂停"}, {"role", "label"}}, kMeetingRoadStep).isNull())
      << "the strip does not show the pause";
  EXPECT_TRUE(RoomState("record_type", 2)["ok"].asBool()) << "the room's recording is not paused";
  // The platform sends the recorder's leave right after its answer to the
  // stop, and the leave's notice takes the place of the file's at once: the
  // room keeps the leave back until the file's notice was seen.
  Json::Value hold;
  hold["cmd"] = "recorder";
  hold["hold"] = true;
  ASSERT_TRUE(Rtc(hold)["ok"].asBool()) << "the room does not keep the recorder";
  ASSERT_TRUE(driver_.Watch("stored", {{"name", "录像文件已生成，请联系企业管理员获取"}}));
  ASSERT_TRUE(ClickTwoState("结束录像"));
  EXPECT_FALSE(driver_.Seen("stored", kMeetingRoadStep).isNull()) << "no notice of the recording's file";
  EXPECT_FALSE(TwoState("云端录像", kMeetingRoadStep).isNull());
  ASSERT_TRUE(driver_.Watch("left", {{"name", "recorder 退出会议"}}));
  hold["hold"] = false;
  ASSERT_TRUE(Rtc(hold)["ok"].asBool()) << "the room does not let the recorder go";
  EXPECT_TRUE(RoomState("recorder", "")["ok"].asBool()) << "the recorder did not leave";
  EXPECT_FALSE(driver_.Seen("left", kMeetingRoadStep).isNull()) << "no notice of the recorder's leave";
  EXPECT_FALSE(driver_.Wait({{"name", "已入会(11)"}, {"role", "check box"}}, kMeetingRoadStep).isNull())
      << "the recorder is still among the joined:\n" << Texts();
}

// The invitation's meeting information, copied: four lines (name, number,
// time, link) on the clipboard, and no password among them.
void OrbMeetingRoad::CopyTheInvitation() {
  ASSERT_TRUE(driver_.Click({{"name", "邀请"}, {"role", "push button"}}));
  const Json::Value tab = Showing(RoadMatchOf({{"name", "会议信息"}, {"role", "push button"}}), 20);
  if (!tab.isNull()) {
    ASSERT_TRUE(driver_.Click({{"name", "会议信息"}, {"role", "push button"}}));
  }
  ASSERT_TRUE(driver_.Watch("copied", {{"name", "会议信息已复制成功"}}));
  ASSERT_TRUE(driver_.Click({{"name", "复制会议信息"}, {"role", "push button"}}));
  EXPECT_FALSE(driver_.Seen("copied", 20).isNull());
  const std::string text = ClipboardText();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text;
  const char* labels[] = {"会议名称 ", "会议号 ", "会议时间 ", "入会链接 "};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
  EXPECT_EQ(lines[1], "会议号 123 9990001");
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.find(password_), std::string::npos) << "the account's password on the clipboard";
  // Closed again.
  const Json::Value close = Showing(RoadMatchOf({{"name", "关闭"}, {"role", "push button"}}), 2);
  if (!close.isNull()) (void)driver_.Click({{"name", "关闭"}, {"role", "push button"}});
}

// ---- the road

TEST_F(OrbMeetingRoad, TheChairsRoadThroughTheMeeting) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  TakeTheChair();
  ASSERT_FALSE(HasFatalFailure());
  // Each step starts from the meeting window as the one before left it.
  MuteTerminal3TheRoomAndGiveTerminal4TheFloor();
  LookAtTheGallery();
  ShareTheScreen();
  RecordInTheCloud();
  CopyTheInvitation();
  LeaveAndQuit(true);
}

}  // namespace orbmeetingroad
}  // namespace orbbb
