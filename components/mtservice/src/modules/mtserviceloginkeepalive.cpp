// Module 8, the address server's keep-alive replies: the new address list,
// the change of address server, and the detection of changed servers with
// the delayed announcement during a call or data conference.
//
// The reply callback runs on the web-API client's thread and only copies the
// reply into a THttpCBParam and posts it to the module; everything else runs
// on the service's task. Reply bodies carry tokens and passwords: they are
// never logged, only their lengths.

#include "modules/mtserviceloginhandler.h"
#include "modules/mtserviceloginjson.h"

#include <json/json.h>

#include <string>

#include "modules/mtserviceloginstatic.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace {

// The server entries compared, in the order of the comparison (weibo and
// the CVS server are not compared).
constexpr ELoginJsonSrv kLoginKeepAliveCompared[] = {
    kLoginJsonSrvNms,     kLoginJsonSrvNts,     kLoginJsonSrvSus, kLoginJsonSrvPlatApi, kLoginJsonSrvMeeting,
    kLoginJsonSrvXmpp,    kLoginJsonSrvNtp,     kLoginJsonSrvVrs, kLoginJsonSrvDcs,     kLoginJsonSrvNonH323,
    kLoginJsonSrvStdH323, kLoginJsonSrvSip,     kLoginJsonSrvNs,  kLoginJsonSrvKis,     kLoginJsonSrvWebrtc,
};

// The entry X as an announced server of type T.
mt::TMTServerAddr LoginKeepAliveAnnounced(const mt::TMTServerAddress& x, uint32_t type) {
  mt::TMTServerAddr out;
  out.set_emtype(static_cast<mt::EmServerType>(type));
  out.set_domain(x.domain());
  out.set_ipv4(x.ip());
  out.set_ipv6(x.ipv6());
  out.set_port(x.port());
  return out;
}

bool LoginKeepAliveSameEntry(const mt::TMTServerAddress& a, const mt::TMTServerAddress& b) {
  // ipv6 and sino_tls_port are not compared.
  return a.ip() == b.ip() && a.port() == b.port() && a.domain() == b.domain() && a.tls_port() == b.tls_port();
}

// A data conference runs (emMt_Rt_DCSSrvState in_conf).
bool LoginKeepAliveInDcsConf() {
  mt::TDCSSrvState dcs;
  (void)mtDscGetData("emMt_Rt_DCSSrvState", &dcs);  // no record: no data conference
  return dcs.in_conf();
}

mt::EmMtCallState LoginKeepAliveCallState() {
  mt::TMtCallLinkSate call;
  (void)mtDscGetData("emMt_Rt_CallInfo", &call);  // no record: no call
  return call.call_state();
}

}  // namespace

// ---------------------------------------------------------------- the reply callback

void CMtServiceLoginHandler::APSKeepAliveCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen,
                                                  const char* head, int32_t headLen) {
  // On the web-API client's thread: copy and post, nothing else. The body
  // and the header carry the token: only their lengths are printed.
  MT_LOG_DEBUG(kMdlMtService, "[APSKeepAliveCallBack] ptParam: error: %d code: %u body_len: %u head_len: %u",
               static_cast<int>(error), code, bodyLen > 0 ? static_cast<unsigned>(bodyLen) : 0u,
               headLen > 0 ? static_cast<unsigned>(headLen) : 0u);
  MT_LOG_INFO(kMdlMtService, "[APSKeepAliveCallBack] post apsKeepAliveCB_Cmd to self ");
  LoginJsonPostFromCallback("APSKeepAliveCallBack", ev::Ev_MT_ApsKeepAliveCB_Cmd, error, code, body, bodyLen, head,
                            headLen, nullptr, 0);
}

// ---------------------------------------------------------------- the reply on the service's task

uint32_t CMtServiceLoginHandler::OnApsKeepAliveCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t) {
  if (!LoginJsonFromService("OnApsKeepAliveCBCmd", msg, srcId)) return 1;  // only the callback posts it
  const auto* param = msg != nullptr ? msg->GetBody<mt::THttpCBParam>(0) : nullptr;
  if (param == nullptr) return 1;
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(false);
  err.set_http_errcode(param->code());

  if (param->code() == 200 && !param->body_data().empty() && param->body_len() != 0) {
    const std::string& body = param->body_data();
    MT_LOG_DEBUG(kMdlMtService, "[OnApsKeepAliveCBCmd] info from APSKeepAliveCallBack:\n%zu bytes", body.size());
    Json::Value doc;
    if (!LoginJsonParse(body, doc)) {
      MT_LOG_ERROR(kMdlMtService, "[OnApsKeepAliveCBCmd] json parse error[%zu bytes] set keep_alive timer again",
                   body.size());
    } else {
      const uint32_t id = LoginJsonErrorId(doc);
      err.set_aps_errcode(MapApsErrId(id));
      if (!CheckApsErrIdAndRelogin(err, id)) {
        MT_LOG_INFO(kMdlMtService, "[OnApsKeepAliveCBCmd] dwError = %u, return", id);
        return 1;  // the login starts again; the keep-alive timer stays stopped
      }
      const Json::Value& change = LoginJsonMember(doc, "m_bServerChange");
      const Json::Value& info = LoginJsonMember(doc, "m_tSrvInfo");
      if (!change.isBool() || !change.asBool()) {
        MT_LOG_INFO(kMdlMtService, "[OnApsKeepAliveCBCmd] not change, set keep_alive timer again");
      } else if (!info.isObject()) {
        MT_LOG_ERROR(kMdlMtService, "[OnApsKeepAliveCBCmd] m_tSrvInfo is error, set keep_alive timer again ");
      } else {
        mt::TMTSrvInfoFromAps svrs;
        // Emptied as a read-modify-write: the store takes no empty value for
        // a key that holds nothing yet as a plain write.
        mt::TMtAPSAddrFromSrv none;
        if (mtDscUpdate("emMt_Rt_APS", &none, [](mt::TMtAPSAddrFromSrv& r) {
              r.Clear();
              return true;
            }) != 0) {
          MT_LOG_ERROR(kMdlMtService, "[OnApsKeepAliveCBCmd] emMt_Rt_APS not emptied");
        }
        const Json::Value& list = LoginJsonMember(info, "m_tApsBackupList");
        if (list.isNull()) {
          MT_LOG_ERROR(kMdlMtService, "[OnApsKeepAliveCBCmd] m_tApsBackupList is null");
        } else if (ParseAndStoreAPSAddrs(list, svrs)) {
          mt::TMtAPSSvrAddr cur;
          (void)mtDscGetData("emMt_Rt_CurAPS", &cur);  // no record: an address that is in no list
          if (!IsCurApsInNewApsList(cur) && svrs.aps_list_size() > 0) {
            const mt::TMTServerAddress first = svrs.aps_list(0);
            PostChangeApsNtf(first);
            return 1;  // the module logs in at the new address; no comparison
          }
        }
        FillSrvInfoFromAps(info, svrs);
        const bool changed = CheckTMTSrvInfoFromApsChanges(svrs);
        m_tSrvInfoFromAps = svrs;
        if (changed) {
          MT_LOG_INFO(kMdlMtService, "[OnApsKeepAliveCBCmd] post _SrvAddrsChanged_Ntf:[%s] ",
                      LoginJsonRecordText(m_tChangedSrvAddrs).c_str());
          CMtMsg ntf;
          ntf.SetMsgId(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
          ntf.AddBody(m_tChangedSrvAddrs);
          (void)PostMsgToDispatch(ntf, emRouteNotify, 0);  // a failure is logged
        }
      }
    }
  } else {
    MT_LOG_ERROR(kMdlMtService, "[OnApsKeepAliveCBCmd] recieve nError[%d] http dwCode[%d] , try another ip\n",
                 static_cast<int>(param->error()), static_cast<int>(param->code()));
    KeepApsLoginFailure(err);
    mt::TMtAPSSvrAddr cur;
    if (mtDscUpdate("emMt_Rt_CurAPS", &cur, [](mt::TMtAPSSvrAddr& r) {
          r.set_is_recover(false);
          return true;
        }) != 0) {
      MT_LOG_ERROR(kMdlMtService, "[OnApsKeepAliveCBCmd] emMt_Rt_CurAPS not updated");
    }
    m_bRecoverAps = 0;
    if (LoginKeepAliveCallState() == mt::emCallIdle) {
      NotifySubscribers(ev::Ev_MT_GotoLoginAps, {});
      return 1;  // the keep-alive timer stays stopped
    }
    // During a call the address server stays in use.
  }

  SetAPSKeepAliveTimer();
  MT_LOG_INFO(kMdlMtService, "[OnApsKeepAliveCBCmd] Nothing has changed, set aps keep_alive timer again ");
  return 1;
}

bool CMtServiceLoginHandler::IsCurApsInNewApsList(const mt::TMtAPSSvrAddr& cur) {
  mt::TMtAPSAddrFromSrv list;
  (void)mtDscGetData("emMt_Rt_APS", &list);  // no record: an empty list
  for (const mt::TMtAPSSvrAddr& e : list.srv_list()) {
    if (e.aps_login_ip() == cur.aps_login_ip() && e.aps_login_port() == cur.aps_login_port() &&
        e.priority() == cur.priority()) {
      MT_LOG_INFO(kMdlMtService, "[IsCurApsInNewApsList] find the same aps_addr CurAPS.recover[%d]",
                  cur.is_recover() ? 1 : 0);
      return true;
    }
  }
  MT_LOG_INFO(kMdlMtService, "[IsCurApsInNewApsList] something has changed CurAPS[%s]",
              LoginJsonRecordText(cur).c_str());
  return false;
}

// ---------------------------------------------------------------- server changes

bool CMtServiceLoginHandler::CheckTMTSrvInfoFromApsChanges(const mt::TMTSrvInfoFromAps& svrs) {
  m_tChangedSrvAddrs.Clear();
  if (LoginKeepAliveInDcsConf()) {
    m_emSrvChangeDefer = EmSrvChangeDefer::kDataConf;
    MT_LOG_WARN(kMdlMtService, "[CheckTMTSrvInfoFromApsChanges] there is a dcs_conf now!");
  } else if (const mt::EmMtCallState state = LoginKeepAliveCallState(); state != mt::emCallIdle) {
    m_emSrvChangeDefer = EmSrvChangeDefer::kCall;
    MT_LOG_WARN(kMdlMtService, "[CheckTMTSrvInfoFromApsChanges] Can't changeGK, callstate[%d]",
                static_cast<int>(state));
  } else {
    m_emSrvChangeDefer = EmSrvChangeDefer::kNone;
  }
  for (const ELoginJsonSrv index : kLoginKeepAliveCompared) {
    const TLoginJsonSrvRow& row = kLoginJsonSrvRows[index];
    // A missing entry compares as an empty one (the accessor's default).
    const mt::TMTServerAddress& now = (svrs.*row.get)();
    const mt::TMTServerAddress& before = (m_tSrvInfoFromAps.*row.get)();
    if (LoginKeepAliveSameEntry(now, before)) continue;
    (void)AddChangedSrvToList(now, static_cast<uint32_t>(row.type));
    MT_LOG_INFO(kMdlMtService, "[CheckTMTSrvInfoFromApsChanges] %s is changed", row.name);
  }
  m_emSrvChangeDefer = EmSrvChangeDefer::kNone;
  if (!m_mapDelayedSrvAddr.empty()) SetTimer(kApsDelayLogoutTimer, kApsDelayLogoutMs);
  return m_tChangedSrvAddrs.server_addr_size() > 0;
}

uint32_t CMtServiceLoginHandler::AddChangedSrvToList(const mt::TMTServerAddress& addr, uint32_t type) {
  const bool callBound =
      type == mt::emSIP || type == mt::emNonH323 || type == mt::emStdH323 || type == mt::emWebRtc;
  const bool held = (m_emSrvChangeDefer == EmSrvChangeDefer::kDataConf && (callBound || type == mt::emDCS)) ||
                    (m_emSrvChangeDefer == EmSrvChangeDefer::kCall && callBound);
  if (held) {
    MT_LOG_INFO(kMdlMtService, "[AddChangedSrvToList] delay EmServerType_Name[%s]",
                mt::EmServerType_Name(static_cast<mt::EmServerType>(type)).c_str());
    m_mapDelayedSrvAddr[type] = addr;  // a change held earlier gives way to this one
    return 1;
  }
  // Announced now: a change of the same server held earlier is older than
  // this one and must not be announced and stored over it later.
  m_mapDelayedSrvAddr.erase(type);
  *m_tChangedSrvAddrs.add_server_addr() = LoginKeepAliveAnnounced(addr, type);
  (void)SaveServerAddr(type, addr);  // types of the table are all stored
  return 1;
}

int CMtServiceLoginHandler::OnAPSDelayLogoutTimeOut(CMessage*) {
  KillTimer(kApsDelayLogoutTimer);
  const bool inDcs = LoginKeepAliveInDcsConf();
  const bool busy = inDcs || LoginKeepAliveCallState() != mt::emCallIdle;
  MT_LOG_INFO(kMdlMtService, "[OnAPSDelayLogoutTimeOut] dcs_inConf[%d], bInConf[%d] \n", inDcs ? 1 : 0,
              busy ? 1 : 0);
  if (busy) {
    SetTimer(kApsDelayLogoutTimer, kApsDelayLogoutMs);
    return 1;
  }
  m_tChangedSrvAddrs.Clear();
  for (const auto& [type, addr] : m_mapDelayedSrvAddr) {  // ascending server type
    *m_tChangedSrvAddrs.add_server_addr() = LoginKeepAliveAnnounced(addr, type);
    (void)SaveServerAddr(type, addr);
  }
  m_mapDelayedSrvAddr.clear();
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf);
  ntf.AddBody(m_tChangedSrvAddrs);
  (void)PostMsgToDispatch(ntf, emRouteNotify, 0);  // also when empty; a failure is logged
  return 1;
}
