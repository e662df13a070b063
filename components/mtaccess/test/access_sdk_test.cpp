// The session-slot table: allocation, lookup by key and by node, freeing,
// and the session-key ciphers of a slot.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "access_sdk.h"
#include "structcommon.pb.h"

namespace {

class SdkTable : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk_ = CConnectSdkMng::GetInstance();
    sdk_->InitSdkTable();
  }
  void TearDown() override { CConnectSdkMng::DestroyInstance(); }
  CConnectSdkMng* sdk_ = nullptr;
};

TEST_F(SdkTable, AllocatesTheLowestFreeSlotAndKeepsAnExistingOne) {
  EXPECT_EQ(sdk_->AllocSdk(0x6E0001, 0), 0);
  EXPECT_EQ(sdk_->AllocSdk(0x6E0002, 5), 1);
  sdk_->GetSdkByIdx(1)->bLogin = 1;
  EXPECT_EQ(sdk_->AllocSdk(0x6E0002, 5), 1);  // a repeated hand-shake
  EXPECT_EQ(sdk_->GetSdkByIdx(1)->bLogin, 1u);  // ... keeps the slot as it stands
  EXPECT_EQ(sdk_->GetSdk(0x6E0002, 5), sdk_->GetSdkByIdx(1));
  EXPECT_EQ(sdk_->GetSdk(0x6E0002, 6), nullptr);
  EXPECT_EQ(sdk_->GetSdkByIdx(2), nullptr);   // free
  EXPECT_EQ(sdk_->GetSdkByIdx(30), nullptr);  // outside
  EXPECT_EQ(sdk_->GetSdkByIdx(-1), nullptr);
}

TEST_F(SdkTable, ThirtyFirstSessionGetsNothingUntilANodeGoes) {
  for (uint32_t i = 0; i < kSdkNum; ++i) ASSERT_EQ(sdk_->AllocSdk(0x6E0001, 100 + i), static_cast<int>(i));
  EXPECT_EQ(sdk_->AllocSdk(0x6E0001, 200), -1);
  ASSERT_EQ(sdk_->FindSdkIdx(0, 107), 7);
  EXPECT_EQ(sdk_->OnHandleZurDisconnect(7), 1);
  EXPECT_EQ(sdk_->GetSdk(0x6E0001, 107), nullptr);
  EXPECT_EQ(sdk_->FindSdkIdx(0, 107), -1);
  EXPECT_EQ(sdk_->AllocSdk(0x6E0001, 200), 7);
}

TEST_F(SdkTable, FindsTheFirstSessionOfANodeInKeyOrder) {
  ASSERT_EQ(sdk_->AllocSdk(0x6E0009, 3), 0);
  ASSERT_EQ(sdk_->AllocSdk(0x6E0002, 3), 1);
  ASSERT_EQ(sdk_->AllocSdk(0x6E0001, 4), 2);
  EXPECT_EQ(sdk_->FindSdkIdx(0, 3), 1);  // the lower instance id of node 3
  EXPECT_EQ(sdk_->FindSdkIdx(0, 4), 2);
  EXPECT_EQ(sdk_->FindSdkIdx(0, 5), -1);
  EXPECT_EQ(sdk_->FindSdkIdx(0x6E0009, 3), 0);

  mt::TMtcBaseInfoList list;
  sdk_->GetAllSdkBaseInfo(list);
  ASSERT_EQ(list.mtc_list_size(), 3);
  EXPECT_EQ(list.mtc_list(0).ip(), "0.0.0.0");  // no such node here
  EXPECT_EQ(list.mtc_list(0).app_type(), mt::EmClientAppType(10));
}

TEST_F(SdkTable, SubMtListFlagsCountAndClear) {
  sdk_->GetSdkByIdx(sdk_->AllocSdk(1, 1))->subMtList = 1;
  sdk_->GetSdkByIdx(sdk_->AllocSdk(2, 1))->subMtList = 1;
  sdk_->AllocSdk(3, 1);
  EXPECT_EQ(sdk_->CountSubMtList(), 2u);
  sdk_->ClearSubMtList();
  EXPECT_EQ(sdk_->CountSubMtList(), 0u);
}

struct CipherCase {
  const char* name;
  uint32_t encType;
  uint32_t keyLen;
  uint32_t plainLen;
  uint32_t cipherLen;  // 0: no cipher
};

TEST_F(SdkTable, SessionKeyCiphersOfASlot) {
  const CipherCase rows[] = {
      {"AES 100 bytes", 2, 32, 100, 112},
      {"SM4 16 bytes", 4, 32, 16, 32},
      {"SM4 with a 16-byte key", 4, 16, 20, 32},
      {"no cipher", 0, 32, 16, 0},
      {"unknown cipher", 3, 32, 16, 0},
      {"AES with a short key", 2, 16, 16, 0},
      {"no key", 2, 0, 16, 0},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.name);
    TSdkInfo slot;
    slot.used = 1;
    slot.encType = c.encType;
    slot.enKeyLen = c.keyLen;
    for (uint32_t i = 0; i < c.keyLen; ++i) slot.encKey[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(CConnectSdkMng::HasSessionKey(&slot), c.keyLen != 0 && c.encType != 0);
    std::vector<uint8_t> plain(c.plainLen, 0x42);
    std::vector<uint8_t> cipher(c.plainLen + 32);
    uint32_t len = static_cast<uint32_t>(cipher.size());
    EXPECT_EQ(CConnectSdkMng::EncryptMsg(&slot, plain.data(), c.plainLen, cipher.data(), len), c.cipherLen != 0);
    EXPECT_EQ(len, c.cipherLen);
    if (c.cipherLen == 0) continue;
    std::vector<uint8_t> back(c.cipherLen);
    uint32_t backLen = static_cast<uint32_t>(back.size());
    ASSERT_TRUE(CConnectSdkMng::DecryptMsg(&slot, cipher.data(), len, back.data(), backLen));
    back.resize(backLen);
    EXPECT_EQ(back, plain);
    // A cut ciphertext and one that would not fit are refused.
    backLen = static_cast<uint32_t>(back.size());
    EXPECT_FALSE(CConnectSdkMng::DecryptMsg(&slot, cipher.data(), len - 1, back.data(), backLen));
    uint32_t small = c.plainLen;  // no room for the padding
    EXPECT_FALSE(CConnectSdkMng::EncryptMsg(&slot, plain.data(), c.plainLen, cipher.data(), small));
    EXPECT_EQ(small, 0u);
  }
}

}  // namespace
