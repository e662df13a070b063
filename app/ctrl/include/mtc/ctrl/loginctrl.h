#pragma once
// The login adapter: address-server (APS) login and logout, the
// network-management settings and logout, the platform web-API login and
// logout, the password change and the push-server login; their results
// become notifications 1379, 1404, 1406, 4148, 4149 and 1698.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).
//
// Every request addresses session 1. The records that carry a password
// (the APS login, the platform login, the password change) are copied for
// the call and the adapter's copy is wiped once the entry function has
// returned; the bus message the API sent still carries them.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/loginctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

struct TMtApsLoginParam_Api;
struct TMtNMSAddr_Api;
struct TModifyPwd_Api;

class CLoginCtrl : public CMtApiMsgHandler {
 public:
  CLoginCtrl();
  ~CLoginCtrl() override;

  // The requests whose entry functions take the session id first (written
  // by hand; the others are the table's).
  uint32_t LoginApsSvrCmd(TMtApsLoginParam_Api tParam);
  uint32_t SetNMSCfgCmd(TMtNMSAddr_Api tAddr);
  uint32_t UpdatePasswordReq(TModifyPwd_Api tPwd);

  // Tests: called with the adapter's copy of a record with a password right
  // after it was wiped (operation name, copy, size); null: none.
  static void SetWipedCopyHookForTest(void (*hook)(const char* operation, const void* copy, size_t size));

#include "mtc/ctrl/gen/loginctrl.inc"

};
