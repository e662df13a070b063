// Call control: the conference's encryption state and the QT key exchange.
//
// Channel keys are never written to the log: the handlers log the call state
// and the number of channel keys only, and every record that carries keys is
// printed through DescribeRecord, which masks them.

#include <string.h>

#include <string>

#include "conf/mtcall.h"
#include "modules/mtservicesechandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace mtcallenc {

// Route rows of the encryption share.
const TMtMsgRoute<CMtCall> kEncryptRoutes[] = {
    {ev::Ev_MT_BLL_Conf_CallEncrypt_Req, &CMtCall::OnUIGetCallEncrypt_Req},
    {ev::Ev_MT_BLL_Conf_GetEncryptType_Req, &CMtCall::OnGetEncryptTypeReq},
    {ev::Ev_Mtpa_TerGetPeerDevId_Rsp, &CMtCall::OnTerGetPeerDevId_Rsp},
    {ev::Ev_MT_GetQtKey_Ntf, &CMtCall::OnGetQtKey_Ntf},
    {ev::Ev_Mtpa_Reinvite_Ntf, &CMtCall::OnReinvite_Ntf},
    {ev::Ev_MT_Re200ok_Cmd, &CMtCall::OnRe200ok_Cmd},
};

// SRTP crypto type that stands for "encrypted, type unknown".
constexpr uint32_t kEncAnyType = 1;

}  // namespace mtcallenc

void CMtCall::RegEncryptRoutes() { (void)RegRoutes(mtcallenc::kEncryptRoutes); }

// ---------------------------------------------------------------- encryption state

void CMtCall::NotifyConfEncType(uint32_t encType) {
  if (encType != 0) {
    m_emEncryptType = encType;
    m_bEncrypt = 1;
  } else if (m_bEncrypt != 0) {
    m_emEncryptType = mtcallenc::kEncAnyType;
  }
  mt::TU32 type;
  type.set_value(m_emEncryptType);
  if (mtDscSetData("emMt_Rt_EncryptType", &type) != 0) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChan::NotifyConfEncType] emMt_Rt_EncryptType could not be written\n");
  }
  mt::TBOOL32 encrypted;
  encrypted.set_value(m_bEncrypt != 0);
  NotifySubscribers(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf, {&encrypted, &type});
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::NotifyConfEncType]m_bEncrypt=%d, m_emEncryptType=%d", m_bEncrypt,
              m_emEncryptType);
}

uint32_t CMtCall::OnUIGetCallEncrypt_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TBOOL32 encrypted;
  encrypted.set_value(m_bEncrypt != 0);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_CallEncrypt_Rsp, {&encrypted});
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnUIGetCallEncrypt_Req] m_bEncrypt=%d", m_bEncrypt);
  return 1;
}

uint32_t CMtCall::OnGetEncryptTypeReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TU32 type;
  type.set_value(m_emEncryptType);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_GetEncryptType_Rsp, {&type});
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::OnGetEncryptTypeReq] dwEncryptType: %d", m_emEncryptType);
  return 1;
}

// ---------------------------------------------------------------- QT keys

uint32_t CMtCall::OnTerGetPeerDevId_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnTerGetPeerDevId_Rsp]...");
  const auto* devId = msg->GetBody<mt::TString>(0);
  if (devId == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnTerGetPeerDevId_Rsp] no TString body, dropped\n");
    return 1;
  }
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  sec->KillTimer(CMtServiceSecHandler::kQtPreCallTimer);
  if (devId->value().empty()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnTerGetPeerDevId_Rsp] no DevId");
    sec->m_bQtPreCallWaiting = 0;
    return 1;
  }
  NotifySubscribers(ev::Ev_MT_GetLocalKey_Cmd, {devId});
  return 1;
}

uint32_t CMtCall::OnGetQtKey_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* keys = msg->GetBody<mt::TMtKeyIdAndKey>(0);
  // The keys themselves stay out of the log: only how many there are.
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnGetQtKey_Ntf] m_emCallState = %d (%s), chankeys=%d", GetCallState(),
              CallStateName(), keys != nullptr ? keys->chankey_size() : -1);
  if (keys == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnGetQtKey_Ntf] no TMtKeyIdAndKey body, dropped\n");
    return 1;
  }
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  switch (GetCallState()) {
    case mt::emCallConnected:
    case mt::emCallP2P:
    case mt::emCallMCC: {
      CMtMsg reinvite;
      reinvite.SetMsgId(ev::Ev_Mtpa_Reinvite_Cmd);
      reinvite.AddBody(*keys);
      PostMsgToPa(reinvite);
      return 1;
    }
    case mt::emCallIncoming:
      // Only the answer that asked for keys takes them: keys from anyone
      // else must not answer a call the user has not accepted.
      if (m_bQtAnswerWaitsKeys == 0) {
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnGetQtKey_Ntf] no answer waits for keys, dropped");
        return 1;
      }
      m_bQtAnswerWaitsKeys = 0;
      WipeCallKeys();
      *m_tCallParam.mutable_keyid_and_key() = *keys;
      HandleAcceptCall();
      return 1;
    case mt::emCallIdle: {
      // Only a prepared QT call is placed by keys: keys from anyone else
      // must not make the terminal call.
      if (sec->m_bQtPreCallWaiting == 0) {
        MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnGetQtKey_Ntf] no QT call is prepared, dropped");
        return 1;
      }
      WipeCallKeys();
      *m_tCallParam.mutable_keyid_and_key() = *keys;
      m_tCallParam.set_callid(sec->m_achQtCallGuid);
      sec->m_bQtPreCallWaiting = 0;
      CMtMsg call;
      call.SetMsgId(ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
      call.AddBody(m_tCallParam);
      (void)MakeCall(&call);
      return 1;
    }
    default:
      return 1;
  }
}

uint32_t CMtCall::OnReinvite_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnReinvite_Ntf]...");
  const auto* keys = msg->GetBody<mt::TMtKeyIdAndKey>(0);
  if (keys == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnReinvite_Ntf] no TMtKeyIdAndKey body, dropped\n");
    return 1;
  }
  NotifySubscribers(ev::Ev_MT_ReSetPeerKey_Cmd, {keys});
  return 1;
}

uint32_t CMtCall::OnRe200ok_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnRe200ok_Cmd]...");
  RelayToPa(*msg, ev::Ev_Mtpa_Re200ok_Cmd);
  return 1;
}

void CMtCall::WipeCallKeys() {
  if (!m_tCallParam.has_keyid_and_key()) return;
  for (mt::TMtOneChanKey& chan : *m_tCallParam.mutable_keyid_and_key()->mutable_chankey()) {
    if (!chan.has_key()) continue;
    std::string* key = chan.mutable_key();
    explicit_bzero(key->data(), key->size());
  }
  m_tCallParam.clear_keyid_and_key();
}
