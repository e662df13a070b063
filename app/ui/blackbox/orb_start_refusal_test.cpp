// The real orb whose configuration folder the stack cannot take: a data
// folder (XDG_DATA_HOME) so deep that the folder's path has more than 127
// characters. The start stops at that step, a window says why, and closing
// it ends orb with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "session_fixture.h"

namespace orbbb {
namespace orb_start_refusal_test {

TEST(OrbStartRefusal, AConfigurationFolderOverTheLimitIsNamedAndEndsTheStart) {
  Session session;
  ASSERT_TRUE(session.Start());
  // <data>/orb/Config must pass 127 characters: the data folder alone is
  // made longer than that.
  std::string data = session.Home() + "/data";
  while (data.size() < 140) data += "/deeper-folder";
  std::filesystem::create_directories(data);
  zurtest::ScopedEnv env({{"XDG_DATA_HOME", data}});
  const std::string folder = data + "/orb/Config";
  ASSERT_GT(folder.size(), 127u);

  Driver driver;
  ASSERT_TRUE(driver.Start());
  zurtest::PeerProcess orb;
  ASSERT_TRUE(orb.StartWhen({ORBBB_ORB_BIN}, [] { return true; }));

  const Json::Value box = driver.Wait({{"name", "无法启动"}, {"window", "true"}}, 60);
  ASSERT_FALSE(box.isNull()) << driver.Texts() << "\n" << orb.Log();
  const Driver::Match reason = {{"contains", "配置文件夹的路径超过127个字符"}, {"in_window_of_name", "无法启动"}};
  EXPECT_FALSE(driver.Wait(reason).isNull())
      << driver.Texts();
  EXPECT_FALSE(driver.Wait({{"contains", folder}}).isNull()) << "the folder is named\n" << driver.Texts();
  EXPECT_NE(orb.Log().find("orb: the stack did not start: startService failed: SetMtBasePath failed (code 1)"),
            std::string::npos)
      << orb.Log();
  // Nothing was made under the refused folder: the stack never started
  // there, and no settings file of the window's waits there for a start
  // that cannot come.
  std::string made;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data + "/orb", error)) {
    made += entry.path().string() + "\n";
  }
  EXPECT_EQ(made, "") << "orb wrote below the refused folder";

  ASSERT_TRUE(driver.Click({{"name", "退出"}, {"role", "push button"}}));
  const std::optional<int> status = orb.WaitExit(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "orb still runs after its window closed\n" << orb.Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status << "\n" << orb.Log();
}

}  // namespace orb_start_refusal_test
}  // namespace orbbb
