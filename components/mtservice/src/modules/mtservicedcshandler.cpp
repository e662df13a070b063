// Module 14: the data-conference bridge. Every row forwards through the
// shared bridge forwarding; the three results below also keep the run-time
// data-conference state (emMt_Rt_DCSSrvState) after their message is posted.

#include "modules/mtservicedcshandler.h"

#include <string>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structdcs.pb.h"

namespace {

constexpr char kDcsSrvStateKey[] = "emMt_Rt_DCSSrvState";

// Body 0 of the message that arrived as `incoming`, as T, or null. A
// missing body and a body of another type are logged; the message has been
// posted already either way.
template <class T>
const T* DcsResultBody(const CMtMsg& msg, const char* incoming, const char* method) {
  if (msg.GetBodyCount() == 0) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceDcsHandler::%s] %s without a body: state not updated\n", method, incoming);
    return nullptr;
  }
  const T* body = msg.GetBody<T>(0);
  if (body == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceDcsHandler::%s] %s carries %s, not %s: state not updated\n", method,
                 incoming, std::string(msg.GetBodyTypeName(0)).c_str(),
                 T::descriptor()->full_name().c_str());
  }
  return body;
}

// What a result does to the record: in a conference or not, and the
// conference number (kept as read when `keepE164`).
struct TDcsStateChange {
  bool inConf = false;
  bool keepE164 = true;
  std::string e164;
};

// Reads, changes and writes the record as one step. server_state and
// whatever else the record holds stay as read. When the record cannot be
// read nothing is written (a write would reset server_state), and the
// failure is logged.
void DcsUpdateSrvState(const char* method, const TDcsStateChange& change) {
  mt::TDCSSrvState state;
  bool read = false;
  const int res = mtDscUpdate(kDcsSrvStateKey, &state, [&](mt::TDCSSrvState& record) {
    read = true;
    record.set_in_conf(change.inConf);
    if (!change.keepE164) record.set_conf_e164(change.e164);
    return true;
  });
  if (res == 0) return;
  if (!read) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceDcsHandler::%s] read %s failed: state not written\n", method,
                 kDcsSrvStateKey);
  } else {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceDcsHandler::%s] write %s failed\n", method, kDcsSrvStateKey);
  }
}

}  // namespace

uint32_t CMtServiceDcsHandler::OnDcsCreateConfRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? Forward(*msg) : nullptr;
  if (row == nullptr) return 0;
  const auto* result = DcsResultBody<mt::TDCSCreateConfResult>(*msg, row->incoming, "OnDcsCreateConfRsp");
  if (result == nullptr) return 0;
  TDcsStateChange change{.inConf = true, .keepE164 = false, .e164 = result->confe164()};
  if (!result->success()) {
    const uint32_t code = result->errorcode();
    if (code == 25601 || code == 24001) {
      // The conference exists already: it is ours all the same.
      MT_LOG_INFO(kMdlMtService, "[CMtServiceDcsHandler::OnDcsCreateConfRsp] errorcode[%d]\n", static_cast<int>(code));
    } else {
      change = TDcsStateChange{.inConf = false, .keepE164 = false, .e164 = ""};
    }
  }
  DcsUpdateSrvState("OnDcsCreateConfRsp", change);
  return 1;
}

uint32_t CMtServiceDcsHandler::OnDcsQuitConfRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? Forward(*msg) : nullptr;
  if (row == nullptr) return 0;
  const auto* result = DcsResultBody<mt::TMTDCSResult>(*msg, row->incoming, "OnDcsQuitConfRsp");
  if (result == nullptr) return 0;
  const bool success = result->success();
  MT_LOG_INFO(kMdlMtService, "[CMtServiceDcsHandler::OnDcsQuitConfRsp] success[%d]\n", success ? 1 : 0);
  // Left: no conference. Not left: still in it, whatever was stored.
  DcsUpdateSrvState("OnDcsQuitConfRsp", success ? TDcsStateChange{.inConf = false, .keepE164 = false, .e164 = ""}
                                                : TDcsStateChange{.inConf = true, .keepE164 = true, .e164 = ""});
  return 1;
}

uint32_t CMtServiceDcsHandler::OnDcsConfConnectedNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const TBridgeRow* row = msg != nullptr ? Forward(*msg) : nullptr;
  if (row == nullptr) return 0;
  const auto* result = DcsResultBody<mt::TDCSConnectResult>(*msg, row->incoming, "OnDcsConfConnectedNtf");
  if (result == nullptr) return 0;
  const bool success = result->success();
  MT_LOG_INFO(kMdlMtService, "[CMtServiceDcsHandler::OnDcsConfConnectedNtf] success[%d]\n", success ? 1 : 0);
  // Connected: the conference stored by the create result goes on.
  DcsUpdateSrvState("OnDcsConfConnectedNtf", success ? TDcsStateChange{.inConf = true, .keepE164 = true, .e164 = ""}
                                                     : TDcsStateChange{.inConf = false, .keepE164 = false, .e164 = ""});
  return 1;
}
