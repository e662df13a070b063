// The whiteboard's saved notice by the keyboard, on the whiteboard road's
// desktop (openbox, click to focus): alice draws, closes the board's window
// and saves the board ("保存", a path in the save panel); the notice
// "电子白板已保存" comes in front without taking the keyboard; clicked, as a
// user gives it the keyboard, it answers Escape with "取消" (it goes, nothing
// is shown) and Return with "查看": the desktop's file manager (a fake on
// the session bus) is asked to show the saved file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orb_whiteboard_road_fixture.h"

namespace orbbb {
namespace orbwhiteboardroad {
namespace orbsavednoticeroad {

class OrbSavedNoticeRoad : public OrbWhiteboardRoad {
 protected:
  void StartFileManager() {
    // Its lines after READY are kept for WaitLine.
    fileManager_.set_stdin_pipe(true);
    ASSERT_TRUE(fileManager_.Start({zurtest::kPeerPython, SourceDir() + "/app/ui/blackbox/orb_file_manager_fake.py"}));
  }
  // The notice's title clicked at its place (XTest), then the key; the notice goes.
  void AnswerTheNotice(const std::string& key) {
    const Json::Value title = driver_.Wait({{"name", "电子白板已保存"}, {"role", "label"}}, orbmeetingroad::kMeetingRoadStep);
    ASSERT_FALSE(title.isNull()) << "no saved notice:\n" << Texts();
    const Json::Value& e = title["extents"];
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", std::to_string(e[0].asInt() + e[2].asInt() / 2),
                        std::to_string(e[1].asInt() + e[3].asInt() / 2), "click", "1"}),
              0);
    Json::Value inNotice;
    inNotice["state"] = "focused";
    inNotice["in_window_of"]["name"] = "电子白板已保存";
    inNotice["in_window_of"]["role"] = "label";
    ASSERT_FALSE(Showing(inNotice, 20).isNull()) << "the clicked notice has not the keyboard";
    ASSERT_TRUE(driver_.Key(key));
    EXPECT_TRUE(driver_.Gone({{"name", "电子白板已保存"}, {"role", "label"}})) << key << " left the notice up";
  }

  // The whiteboard opened, a stroke drawn on the board, the window closed and the board saved at `path`.
  void DrawCloseAndSave(const std::string& path) {
    OpenTheWhiteboard();
    ASSERT_FALSE(HasFatalFailure());
    if (board_.empty()) {
      const std::string page = AliceSavesThePage("notice-board");
      ASSERT_FALSE(page.empty());
      ASSERT_TRUE(PngSize(page, &boardWidth_, &boardHeight_)) << page << " is no PNG";
      board_ = FindTheBoard();
      ASSERT_FALSE(board_.empty()) << "the board is not found on the screen:\n" << Texts();
    }
    ASSERT_TRUE(ClickTool("铅笔"));
    std::vector<BoardXY> stroke;
    for (int i = 0; i < 30; ++i) stroke.push_back({300 + 8 * i, 380 + (i % 2) * 20});
    ASSERT_TRUE(DragOnTheBoard(stroke));
    ASSERT_TRUE(CloseTheWhiteboardWindow());
    const Json::Value prompt = driver_.Wait({{"contains", "是否保存白板"}, {"role", "label"}}, 20);
    ASSERT_FALSE(prompt.isNull()) << "no save prompt on the close button";
    ASSERT_TRUE(driver_.Click({{"name", "保存"},
                               {"role", "push button"},
                               {"near_name", prompt["name"].asString()},
                               {"near_role", "label"}}));
    ASSERT_TRUE(AnswerFileDialog(path));
    ASSERT_TRUE(WaitForFile(path, 30s)) << path;
  }

  zurtest::PeerProcess fileManager_;
};

TEST_F(OrbSavedNoticeRoad, TheSavedNoticeAnswersEscapeAndReturn) {
  ASSERT_TRUE(session_.StartWindowManager());
  StartFileManager();
  ASSERT_FALSE(HasFatalFailure());
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  // Escape: the notice goes, the file manager is asked nothing.
  DrawCloseAndSave(RoadDir() + "/notice-escape.png");
  ASSERT_FALSE(HasFatalFailure());
  AnswerTheNotice("Escape");
  ASSERT_FALSE(HasFatalFailure());
  // Return: "查看", the file manager asked to show the second board.
  const std::string page = RoadDir() + "/notice-return.png";
  DrawCloseAndSave(page);
  ASSERT_FALSE(HasFatalFailure());
  AnswerTheNotice("Return");
  ASSERT_FALSE(HasFatalFailure());
  const std::optional<std::string> shown = fileManager_.WaitLine(30s);
  ASSERT_TRUE(shown.has_value()) << "Return on the notice asked the file manager nothing";
  EXPECT_EQ(*shown, "ShowItems file://" + page) << "Escape asked to show a file, or Return another";
  LeaveAndQuit(false);
}

}  // namespace orbsavednoticeroad
}  // namespace orbwhiteboardroad
}  // namespace orbbb
