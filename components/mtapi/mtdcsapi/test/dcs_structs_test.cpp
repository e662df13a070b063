// The package's own records and their converters: the sizes the desktop
// side lays them out with, the operation header's page address (its oper is
// the command's), the operator list, and the control object's timer.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapitesting/api_records.h"
#include "mtdcsapi.h"
#include "mtdcsctrl.h"
#include "structdcs.pb.h"

namespace dcs_structs_test {

using mtapitesting::Put;
using mtapitesting::Zeroed;

static_assert(sizeof(TDCSFileInfo_Api) == 652, "the file record of the transfers");
static_assert(offsetof(TDCSFileInfo_Api, achWbpicentityid) == 513);
static_assert(offsetof(TDCSFileInfo_Api, achTabid) == 578);
static_assert(offsetof(TDCSFileInfo_Api, bElementcachefile) == 644);
static_assert(offsetof(TDCSFileInfo_Api, dwFileSize) == 648);
static_assert(sizeof(TDCSFileLoadResult_Api) == 652);
static_assert(offsetof(TDCSFileLoadResult_Api, achFilenamepath) == 8);
static_assert(sizeof(TDCSOperReq_Api) == 136 && sizeof(TDCSOperReq_Api) == sizeof(TDCSSwitchReq_Api));
static_assert(sizeof(TDCSOperator_Api) == sizeof(TDCSMemberInfo_Api));
static_assert(sizeof(TDCSDelWhiteBoardInfo_Api) == 195);
static_assert(offsetof(TDCSDelWhiteBoardInfo_Api, achFrome164) == 130);
static_assert(sizeof(TDcsCacheElementParseResult_Api) == 76);
static_assert(offsetof(TDcsCacheElementParseResult_Api, dwMsgSequence) == 68);

// The page address only: the oper set before stays.
TEST(DcsStructs, TheOperationHeaderConverterLeavesTheOperAlone) {
  auto req = Zeroed<TDCSOperReq_Api>();
  Put(req->achConfe164, "0512110001");
  std::memset(req->achTabid, 't', sizeof req->achTabid);  // no zero: read within the field
  req->dwWbpageid = 6;
  mt::TDCSOperReq rec;
  rec.set_oper(mt::emWbPitchPicDel);
  EXPECT_EQ(Api2Pb_DcsOperReq(req.get(), &rec), 1);
  EXPECT_EQ(rec.oper(), mt::emWbPitchPicDel);
  EXPECT_EQ(rec.confe164(), "0512110001");
  EXPECT_EQ(rec.tabid(), std::string(sizeof req->achTabid, 't'));
  EXPECT_EQ(rec.wbpageid(), 6u);
  EXPECT_EQ(Api2Pb_DcsOperReq(nullptr, &rec), 0);
}

TEST(DcsStructs, TheOperatorListGoesAsOperatorsClippedToItsCapacity) {
  auto ops = Zeroed<TDCSOperator_Api>();
  Put(ops->achConfe164, "0512110001");
  ops->dwUserlistNum = 500;  // more than the list holds: its 193
  for (auto& u : ops->atUserlist) Put(u.achE164, "0512110009");
  ops->atUserlist[192].bIsconfadmin = 1;
  mt::TDCSOperator rec;
  (void)Api2Pb_DcsOperator(ops.get(), &rec);
  EXPECT_EQ(rec.confe164(), "0512110001");
  ASSERT_EQ(rec.operlist_size(), 193);
  EXPECT_TRUE(rec.operlist(192).isconfadmin());
  EXPECT_EQ(rec.operlist(0).e164(), "0512110009");
}

// The retry timer of the element downloads is bound with the object's
// message map.
TEST(DcsStructs, TheControlObjectBindsTheRetryTimer) {
  IMtApiIF* made = nullptr;
  ASSERT_EQ(CreateDcsObject(CLSID_CMtDcsCtrl, &made, nullptr), 0u);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsTimerRegistered(kDcsRetryDownloadTimer));
  EXPECT_EQ(kDcsRetryDownloadTimer, 29506u);
  EXPECT_EQ(made->GetMsgNames().size(), 50u) << "the 50 bus names";
  (void)made->Exit();
  EXPECT_TRUE(made->GetMsgNames().empty());
  EXPECT_EQ(made->Release(), 0);
}

// An object no session bound posts nothing: its requests answer 1.
TEST(DcsStructs, AnUnboundObjectsRequestsAnswerOne) {
  IMtApiIF* made = nullptr;
  ASSERT_EQ(CreateDcsObject(CLSID_CMtDcsCtrl, &made, nullptr), 0u);
  auto* ctrl = static_cast<IMtDcsCtrl*>(made);
  auto req = Zeroed<TDCSOperReq_Api>();
  auto reg = Zeroed<TDCSRegInfo_Api>();
  EXPECT_EQ(ctrl->DCSLogoutReq(), 1u);
  EXPECT_EQ(ctrl->DCSLoginSrvReq(reg.get()), 1u);
  EXPECT_EQ(ctrl->DCSGetConfAddrReq("1"), 1u);
  EXPECT_EQ(ctrl->DCSQuitConfReq("1", 0), 1u);
  EXPECT_EQ(ctrl->DCSOperClearScreenCmd(req.get()), 1u);
  EXPECT_EQ(ctrl->DCSOper100ProportionScreenCmd(req.get(), nullptr), 1u);
  EXPECT_EQ(made->Release(), 0);
}

}  // namespace dcs_structs_test
