// The members of the data-conference structs that follow no table rule:
// the data-conference enumerations cross the API in a reduced form.

#include "apiconv_custom.h"

#include <algorithm>

#include "apiconv_util.h"
#include "structdcs.pb.h"

namespace apicustom {

namespace {

// Terminal type: 0 to 8 pass; above, 9 (the end mark) out and 255 in.
int32_t DcsTypeIn(int value) { return value >= 0 && value <= 8 ? value : 255; }
int32_t DcsTypeOut(int32_t value) { return value >= 0 && value <= 8 ? value : mt::emTypeButt; }
// Conference mode: managed (1) or automatic (2); the stop mode never
// reaches the struct.
int32_t ConfModeIn(int value) { return value == mt::emConfModeAuto ? mt::emConfModeAuto : mt::emConfModeManage; }
int32_t ConfModeOut(int32_t value) { return value == mt::emConfModeManage ? mt::emConfModeManage : mt::emConfModeAuto; }
// Conference type: 1 (multi-party) or 0.
int32_t ConfTypeIn(int value) { return value == mt::emConfTypeMCC ? mt::emConfTypeMCC : 0; }
int32_t ConfTypeOut(int32_t value) { return value == mt::emConfTypeMCC ? mt::emConfTypeMCC : 0; }
// Whiteboard mode: 1 (document) or 0.
int32_t WbModeIn(int value) { return value == mt::emWBModeDOC ? mt::emWBModeDOC : 0; }
int32_t WbModeOut(int32_t value) { return value == mt::emWBModeDOC ? mt::emWBModeDOC : 0; }
// Connection result: 2 to 6 pass, anything else is 1.
int32_t ConnectErrIn(int value) { return value >= 2 && value <= 6 ? value : 1; }

}  // namespace

int In_TDCSBoardInfo_Api_emWbmode(const mt::TDCSBoardInfo& src, TDCSBoardInfo_Api& dst) {
  dst.emWbmode = WbModeIn(static_cast<int>(src.wbmode()));
  return 1;
}

int Out_TDCSBoardInfo_Api_emWbmode(const TDCSBoardInfo_Api& src, mt::TDCSBoardInfo* dst) {
  const int32_t value = WbModeOut(src.emWbmode);
  if (!mt::EmMtDcsWbMode_IsValid(value)) return 0;
  dst->set_wbmode(static_cast<mt::EmMtDcsWbMode>(value));
  return 1;
}

int In_TDCSConfInfo_Api_emConfmode(const mt::TDCSConfInfo& src, TDCSConfInfo_Api& dst) {
  dst.emConfmode = ConfModeIn(static_cast<int>(src.confmode()));
  return 1;
}

int Out_TDCSConfInfo_Api_emConfmode(const TDCSConfInfo_Api& src, mt::TDCSConfInfo* dst) {
  const int32_t value = ConfModeOut(src.emConfmode);
  if (!mt::EmMtDcsConfMode_IsValid(value)) return 0;
  dst->set_confmode(static_cast<mt::EmMtDcsConfMode>(value));
  return 1;
}

int In_TDCSConfInfo_Api_emConftype(const mt::TDCSConfInfo& src, TDCSConfInfo_Api& dst) {
  dst.emConftype = ConfTypeIn(static_cast<int>(src.conftype()));
  return 1;
}

int Out_TDCSConfInfo_Api_emConftype(const TDCSConfInfo_Api& src, mt::TDCSConfInfo* dst) {
  const int32_t value = ConfTypeOut(src.emConftype);
  if (!mt::EmMtDcsConfType_IsValid(value)) return 0;
  dst->set_conftype(static_cast<mt::EmMtDcsConfType>(value));
  return 1;
}

int In_TDCSConfUserInfo_Api_emMttype(const mt::TDCSConfUserInfo& src, TDCSConfUserInfo_Api& dst) {
  dst.emMttype = DcsTypeIn(static_cast<int>(src.mttype()));
  return 1;
}

int Out_TDCSConfUserInfo_Api_emMttype(const TDCSConfUserInfo_Api& src, mt::TDCSConfUserInfo* dst) {
  const int32_t value = DcsTypeOut(src.emMttype);
  if (!mt::EmMtDcsType_IsValid(value)) return 0;
  dst->set_mttype(static_cast<mt::EmMtDcsType>(value));
  return 1;
}

int In_TDCSConnectResult_Api_emErrorcode(const mt::TDCSConnectResult& src, TDCSConnectResult_Api& dst) {
  dst.emErrorcode = ConnectErrIn(static_cast<int>(src.errorcode()));
  return 1;
}

int In_TDCSCreateConfResult_Api_emConfmode(const mt::TDCSCreateConfResult& src, TDCSCreateConfResult_Api& dst) {
  dst.emConfmode = ConfModeIn(static_cast<int>(src.confmode()));
  return 1;
}

int In_TDCSCreateConfResult_Api_emConftype(const mt::TDCSCreateConfResult& src, TDCSCreateConfResult_Api& dst) {
  dst.emConftype = ConfTypeIn(static_cast<int>(src.conftype()));
  return 1;
}

int Out_TDCSCreateConf_Api_emAdminmttype(const TDCSCreateConf_Api& src, mt::TDCSCreateConf* dst) {
  const int32_t value = DcsTypeOut(src.emAdminmttype);
  if (!mt::EmMtDcsType_IsValid(value)) return 0;
  dst->set_adminmttype(static_cast<mt::EmMtDcsType>(value));
  return 1;
}

int Out_TDCSCreateConf_Api_emConfmode(const TDCSCreateConf_Api& src, mt::TDCSCreateConf* dst) {
  const int32_t value = ConfModeOut(src.emConfmode);
  if (!mt::EmMtDcsConfMode_IsValid(value)) return 0;
  dst->set_confmode(static_cast<mt::EmMtDcsConfMode>(value));
  return 1;
}

int Out_TDCSCreateConf_Api_emConftype(const TDCSCreateConf_Api& src, mt::TDCSCreateConf* dst) {
  const int32_t value = ConfTypeOut(src.emConftype);
  if (!mt::EmMtDcsConfType_IsValid(value)) return 0;
  dst->set_conftype(static_cast<mt::EmMtDcsConfType>(value));
  return 1;
}

int Out_TDCSRegInfo_Api_emMttype(const TDCSRegInfo_Api& src, mt::TDCSRegInfo* dst) {
  const int32_t value = DcsTypeOut(src.emMttype);
  if (!mt::EmMtDcsType_IsValid(value)) return 0;
  dst->set_mttype(static_cast<mt::EmMtDcsType>(value));
  return 1;
}

int In_TDCSSetConfInfoResult_Api_emConfmode(const mt::TDCSSetConfInfoResult& src, TDCSSetConfInfoResult_Api& dst) {
  dst.emConfmode = ConfModeIn(static_cast<int>(src.confmode()));
  return 1;
}

int In_TDCSSetConfInfoResult_Api_emConftype(const mt::TDCSSetConfInfoResult& src, TDCSSetConfInfoResult_Api& dst) {
  dst.emConftype = ConfTypeIn(static_cast<int>(src.conftype()));
  return 1;
}

}  // namespace apicustom

// The operator list of a member record: the users as operators, appended
// behind those the record holds.
int Api2Pb_TDCSOperator(const TDCSMemberInfo_Api* src, mt::TDCSOperator* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  apiconv::AssignText(dst->mutable_confe164(), src->achConfe164, sizeof(src->achConfe164));
  const uint32_t n = std::min<uint32_t>(src->dwUserlistNum, 193);
  for (uint32_t i = 0; i < n; ++i) {
    const TDCSConfUserInfo_Api& user = src->atUserlist[i];
    mt::TDCSConfUserInfo* e = dst->add_operlist();
    apiconv::AssignText(e->mutable_e164(), user.achE164, sizeof(user.achE164));
    apiconv::AssignText(e->mutable_name(), user.achName, sizeof(user.achName));
    if (apicustom::Out_TDCSConfUserInfo_Api_emMttype(user, e) == 0) ok = 0;
    e->set_online(user.bOnline != 0);
    e->set_isoper(user.bIsoper != 0);
    e->set_isconfadmin(user.bIsconfadmin != 0);
  }
  return ok;
}
