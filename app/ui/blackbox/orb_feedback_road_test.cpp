// The feedback page on the platform ./run.sh starts: the demo takes a
// feedback (its log archive first when the box is ticked) and the page says
// it went; the "上传日志" box decides whether the logs go, whether it is
// turned by a click, by the keyboard (Tab to it, the space bar) or by its
// AT-SPI toggle action. What went is read off the platform's web API.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbmeetingroad {
namespace orbfeedbackroad {

class OrbFeedbackRoad : public OrbMeetingRoad {
 protected:
  OrbFeedbackRoad() { demoArgs_.clear(); }

  // The requests the platform's web API took on a path (POST).
  std::vector<Json::Value> Posted(const std::string& path) {
    std::string text;
    const std::string url = "https://127.0.0.1:" + profile_["services"]["web_port"].asString() + "/__fake/log";
    (void)RunToEnd({"timeout", "10", "curl", "-s", "--cacert", profile_["ca_file"].asString(), url}, &text);
    std::vector<Json::Value> out;
    for (const Json::Value& request : ParseJson(text)) {
      if (request["method"].asString() == "POST" && request["path"].asString() == path) out.push_back(request);
    }
    return out;
  }
  // Waits (bounded) until the platform took `count` feedbacks; the last one.
  Json::Value AwaitFeedback(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kMeetingRoadStep));
    for (;;) {
      const std::vector<Json::Value> feedbacks = Posted(kFeedbackPath);
      if (feedbacks.size() >= count) return feedbacks.back();
      if (std::chrono::steady_clock::now() >= deadline) return Json::Value();
      (void)::poll(nullptr, 0, 100);
    }
  }

  // The box as AT-SPI shows it, and whether it is ticked.
  bool BoxTicked() {
    const Json::Value box = TwoState("上传日志");
    EXPECT_FALSE(box.isNull()) << "no 上传日志 box\n" << Texts();
    for (const Json::Value& state : box["states"]) {
      if (state.asString() == "checked") return true;
    }
    return false;
  }

  // The text typed into the field (key events), a mouse click on "提交" (or
  // by the keys: Tab past the box onto 提交, Return); the platform's
  // feedback with it, once the page has emptied the field (its success).
  Json::Value Submit(const std::string& text, size_t count, bool byKeys = false) {
    EXPECT_TRUE(driver_.Type({{"name", "反馈内容"}}, text));
    EXPECT_FALSE(driver_.Wait({{"name", text}, {"role", "text"}}).isNull()) << Texts();
    if (byKeys) {
      EXPECT_TRUE(driver_.Key("Tab"));
      EXPECT_FALSE(driver_.Wait({{"name", "上传日志"}, {"state", "focused"}}).isNull()) << "Tab does not reach the box";
      EXPECT_TRUE(driver_.Key("Tab"));
      EXPECT_FALSE(driver_.Wait({{"name", "提交"}, {"role", "push button"}, {"state", "focused"}}).isNull())
          << "Tab from the box does not reach 提交\n"
          << Texts();
      EXPECT_TRUE(driver_.Key("Return"));
    } else {
      EXPECT_TRUE(driver_.Click({{"name", "提交"}, {"role", "push button"}}, "xtest"));
    }
    const Json::Value feedback = AwaitFeedback(count);
    EXPECT_FALSE(feedback.isNull()) << "the platform took no feedback " << count;
    EXPECT_TRUE(driver_.Gone({{"name", text}, {"role", "text"}}, kMeetingRoadStep)) << "the page kept the text\n"
                                                                                   << Texts();
    return feedback;
  }

  static constexpr const char* kFeedbackPath = "/api/v1/ops/mt/feedback/";
  static constexpr const char* kUploadPath = "/api/v1/ops/files/";
};

TEST_F(OrbFeedbackRoad, TheDemoTakesFeedbackAndTheBoxDecidesWhetherTheLogsGo) {
  ASSERT_TRUE(StartOrb());
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(driver_.Click({{"name", "设置"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Click({{"contains", "反馈"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "反馈内容"}}, kMeetingRoadStep).isNull()) << Texts();

  // Ticked as the page opens: the log archive goes up, then the feedback
  // naming it; the page says so.
  EXPECT_TRUE(BoxTicked());
  ASSERT_TRUE(driver_.Watch("done", {{"name", "提交成功"}}));
  Json::Value feedback = Submit("with-the-logs", 1);
  EXPECT_FALSE(driver_.Seen("done", kMeetingRoadStep).isNull()) << "the page did not say the feedback went";
  EXPECT_EQ(Posted(kUploadPath).size(), 1u);
  EXPECT_NE(feedback["body"].asString().find("file_id="), std::string::npos) << feedback;
  EXPECT_NE(feedback["body"].asString().find("content=with-the-logs"), std::string::npos) << feedback;

  // Unticked by the keyboard: Tab from the text to the box, the space bar.
  ASSERT_TRUE(driver_.Click({{"name", "反馈内容"}}, "xtest"));
  ASSERT_TRUE(driver_.Key("Tab"));
  ASSERT_FALSE(driver_.Wait({{"name", "上传日志"}, {"state", "focused"}}).isNull()) << "Tab does not reach the box";
  ASSERT_TRUE(driver_.Key("space"));
  EXPECT_FALSE(BoxTicked());
  // Submitted by the keys: Tab on to 提交, Return.
  feedback = Submit("without-the-logs", 2, true);
  EXPECT_EQ(Posted(kUploadPath).size(), 1u) << "the logs went with the box unticked";
  EXPECT_EQ(feedback["body"].asString().find("file_id="), std::string::npos) << feedback;

  // Ticked, then unticked again by its AT-SPI toggle action.
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(ticked ? "ticked by AT-SPI" : "unticked by AT-SPI");
    Json::Value click;
    click["cmd"] = "click";
    click["match"]["name"] = "上传日志";
    click["action"] = "toggle";
    const Json::Value answer = driver_.Call(click);
    ASSERT_TRUE(answer["ok"].asBool()) << answer;
    EXPECT_EQ(BoxTicked(), ticked);
    const size_t uploads = Posted(kUploadPath).size();
    feedback = Submit(ticked ? "logs-by-toggle" : "none-by-toggle", ticked ? 3 : 4);
    EXPECT_EQ(Posted(kUploadPath).size(), uploads + (ticked ? 1 : 0));
    EXPECT_EQ(feedback["body"].asString().find("file_id=") != std::string::npos, ticked) << feedback;
  }
}

}  // namespace orbfeedbackroad
}  // namespace orbmeetingroad
}  // namespace orbbb
