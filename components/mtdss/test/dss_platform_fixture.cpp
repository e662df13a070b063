// Linked into every test program of this folder: after the last test the
// data store and the platform (started by InitDSS) are stopped, so that no
// task runs while the process ends.

#include <gtest/gtest.h>

#include "mtdss/mtdss.h"
#include "zur/zur.h"

namespace {

class DssPlatformEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    QuitDSS();
    if (ZurIsInitialized()) ZurQuit();
  }
};

const bool kAdded = (::testing::AddGlobalTestEnvironment(new DssPlatformEnvironment()), true);

}  // namespace
