// The registry of linked-in components and the load-directory check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mtsysctrl/mtsysctrl.h"
#include "sysctrl_fixture.h"
#include "sysctrl_loadpath.h"

namespace {

int StartA(void*) { return 1; }
int StartB(void*) { return 1; }
int StopA() { return 1; }

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { CSysCtrlLoadLib::GetInstance()->Clear(); }
  void TearDown() override { CSysCtrlLoadLib::GetInstance()->Clear(); }
};

TEST_F(RegistryTest, OnAddRefusesBadArguments) {
  const std::string alias32(32, 'a');
  const std::string alias33(33, 'b');
  struct Case {
    const char* name;
    const char* alias;
    MtSrvStartFunc start;
    MtSrvEndFunc end;
    int result;
  } const cases[] = {
      {"null alias", nullptr, StartA, StopA, 0},
      {"empty alias", "", StartA, StopA, 0},
      {"33 characters", alias33.c_str(), StartA, StopA, 0},
      {"null start", "x", nullptr, StopA, 0},
      {"null end", "y", StartA, nullptr, 0},
      {"32 characters", alias32.c_str(), StartA, StopA, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, CSysCtrlLoadLib::GetInstance()->OnAdd(c.alias, c.start, c.end));
  }
  EXPECT_EQ(1u, CSysCtrlLoadLib::GetInstance()->Count());
  EXPECT_STREQ(alias32.c_str(), CSysCtrlLoadLib::GetInstance()->At(0)->achAlias);
}

TEST_F(RegistryTest, SecondRegistrationKeepsTheFirstFunctions) {
  auto* reg = CSysCtrlLoadLib::GetInstance();
  EXPECT_EQ(1, reg->OnAdd("record", StartA, StopA));
  EXPECT_EQ(1, reg->OnAdd("record", StartB, StopA));
  EXPECT_EQ(1u, reg->Count());
  EXPECT_EQ(&StartA, reg->Find("record")->pStartFunc);
  EXPECT_EQ(nullptr, reg->Find("Record"));
}

TEST_F(RegistryTest, FortyFirstRegistrationIsRefused) {
  auto* reg = CSysCtrlLoadLib::GetInstance();
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(1, reg->OnAdd(("srv" + std::to_string(i)).c_str(), StartA, StopA));
  }
  EXPECT_EQ(0, reg->OnAdd("srv40", StartA, StopA));
  EXPECT_EQ(40u, reg->Count());
}

// ---------------------------------------------------------------- load directory

class LoadDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = tmp_.path();
    fs::create_directories(root_ + "/lib/sub");
    fs::create_directories(root_ + "/lib2");
    Touch(root_ + "/lib/good.so");
    Touch(root_ + "/lib/sub/deep.so");
    Touch(root_ + "/lib2/evil.so");
    Touch(root_ + "/outside.so");
    fs::create_symlink(root_ + "/outside.so", root_ + "/lib/link-out.so");
    fs::create_symlink(root_ + "/lib/good.so", root_ + "/lib/link-in.so");
    fs::create_symlink(root_ + "/lib", root_ + "/lib-alias");
  }
  void TearDown() override { MtSysCtrlSetLoadDir(nullptr); }
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  TempDir tmp_;
  std::string root_;
};

TEST_F(LoadDirTest, PathsAreCheckedAfterResolving) {
  struct Case {
    const char* name;
    std::string path;
    bool allowed;
    std::string resolved;
  } const cases[] = {
      {"file inside", root_ + "/lib/good.so", true, "/lib/good.so"},
      {"file in a sub-directory", root_ + "/lib/sub/deep.so", true, "/lib/sub/deep.so"},
      {"dot-dot back inside", root_ + "/lib/sub/../good.so", true, "/lib/good.so"},
      {"symlink to inside", root_ + "/lib/link-in.so", true, "/lib/good.so"},
      {"through a symlinked directory", root_ + "/lib-alias/good.so", true, "/lib/good.so"},
      {"dot-dot escape", root_ + "/lib/../outside.so", false, ""},
      {"symlink to outside", root_ + "/lib/link-out.so", false, ""},
      {"sibling with the same prefix", root_ + "/lib2/evil.so", false, ""},
      {"the directory itself", root_ + "/lib", false, ""},
      {"missing file", root_ + "/lib/none.so", false, ""},
      {"relative path", "good.so", false, ""},
      {"empty path", "", false, ""},
  };
  MtSysCtrlSetLoadDir((root_ + "/lib").c_str());
  EXPECT_TRUE(SysCtrlLoadDirEnabled());
  std::string realRoot = std::filesystem::canonical(root_).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string resolved;
    EXPECT_EQ(c.allowed, SysCtrlResolveLoadPath(c.path, &resolved));
    if (c.allowed) {
      EXPECT_EQ(realRoot + c.resolved, resolved);
    }
  }
}

TEST_F(LoadDirTest, NothingLoadsWhileTheSettingIsOff) {
  EXPECT_FALSE(SysCtrlLoadDirEnabled());
  EXPECT_FALSE(SysCtrlResolveLoadPath(root_ + "/lib/good.so", nullptr));
  MtSysCtrlSetLoadDir("");
  EXPECT_FALSE(SysCtrlResolveLoadPath(root_ + "/lib/good.so", nullptr));
  MtSysCtrlSetLoadDir("/");  // the whole file system, when someone insists
  EXPECT_TRUE(SysCtrlResolveLoadPath(root_ + "/lib/good.so", nullptr));
}

}  // namespace
