#pragma once
// A real data store (server on an ephemeral loopback port in a temporary
// directory, the process's clients pointed at it) and one local data share
// made by the factory, reached as IMtDataShare.

#include <gtest/gtest.h>

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "mtapi/mtapi_imtobject.h"
#include "mtdsc/mtdsc.h"
#include "mtapi_factory.h"
#include "mtdss/mtdss.h"
#include "mtlocdateshare.h"
#include "zur/zur.h"
#include "zurtest/temp_dir.h"

// The real data store alone: started in a new temporary directory named
// after a tag, records stored as the terminal's services store them, and
// stopped with its directory removed.
class ShareGetDataStore {
 public:
  // A failure fails the test (ASSERT_NO_FATAL_FAILURE around it).
  void Start(const char* tag) {
    dir_ = zurtest::MakeTempDir(tag);
    ASSERT_FALSE(dir_.empty());
    // The store starts a platform when none runs and leaves it running:
    // started here, it is ended here, so that the next test's bus harness
    // starts its own (and ends it with every application on it).
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ZurInitParamDefault(&param);
      ASSERT_EQ(ZurInitEx(&param), 0u);
      ownPlatform_ = true;
    }
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.c_str()), 1);
    InitMtDsc(port);
  }
  void Stop() {
    mtDscSetReInit(0);
    mtDscQuit();
    QuitDSS();
    if (ownPlatform_) ZurQuit();
    ownPlatform_ = false;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Stores a record under a key, as the terminal's services do.
  void Store(const char* key, const google::protobuf::MessageLite& record) {
    ASSERT_EQ(mtDscSetData(key, &record), 0) << key;
  }

 private:
  std::string dir_;
  bool ownPlatform_ = false;
};

class ShareGetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(store_.Start("share_get"));
    // As the factory makes it: new object, Init, the first reference
    // through QueryInterface.
    int appType = 0;
    IMtApiIF* obj = NewMtLocDataShare(&appType);
    ASSERT_NE(obj, nullptr);
    (void)obj->Init(&appType);
    void* ds = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_IMtDataShare, &ds, 0), 0u);
    share_ = static_cast<IMtDataShare*>(ds);
  }
  void TearDown() override {
    if (share_ != nullptr) {
      share_->Release();
    }
    store_.Stop();
  }
  void Store(const char* key, const google::protobuf::MessageLite& record) { store_.Store(key, record); }

  ShareGetDataStore store_;
  IMtDataShare* share_ = nullptr;
};
