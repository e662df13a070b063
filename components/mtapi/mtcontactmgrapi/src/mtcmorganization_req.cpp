// IMtOrganazation: the requests written by hand, those whose user-domain
// text is optional (the others are rows of tables/cm/commands_org.tsv).

#include <cstdint>

#include "mtcmorganization.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "structbase.pb.h"

// The department id, then the user-domain id only when one is given.
uint32_t IMtOrganazation::RestGetDepartmentAllUserReq(uint32_t a0, const char* a1) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req);
  msg.AddBody(mtpkg::U32Body(a0));
  if (a1 != nullptr) msg.AddBody(mtpkg::TextBody(a1));
  return PostMsgToDispatch(msg);
}

// The user-domain id, an empty text when none is given.
uint32_t IMtOrganazation::RestGetCompanyEmployeeCountReq(const char* a0) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req);
  msg.AddBody(mtpkg::TextBody(a0 != nullptr ? a0 : ""));
  return PostMsgToDispatch(msg);
}
