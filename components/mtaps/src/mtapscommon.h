#pragma once
// Shared functions of the APS login client: error ids, conversions of small
// platform values, the conference-protocol flags, the table from server
// kind to data-store key, the client's settings and the masking of secrets
// in what it logs.

#include <cstdint>
#include <string>

namespace mt {
class TMtSUSAddr;
class TMTServerAddress;
}  // namespace mt
namespace google::protobuf {
class Message;
}

// ---- error ids and codes

// The APS error id as the client reports it (aps_errcode): 0, 21000,
// 22000-22007, 23001, 23002 as they are; 23003 -> 10000; 23004 -> 23005;
// anything else 1.
uint32_t MapApsErrId(uint32_t id);
// The error code of module 14, submodule 0, level group 0 and number n.
uint32_t MakeApsErrCode(uint16_t n);

// ---- small conversions

// "m_dwResourceType": 1 -> emResourceType_LimitP, 2 -> LimitPR, else None
// (EmResourceType as its number).
uint32_t ConvertResourceType(int64_t value);
// Bits of emMt_Rt_SupportConfProtocol.
inline constexpr uint32_t kApsSupportRtc = 1;
inline constexpr uint32_t kApsSupportSip = 2;
inline constexpr uint32_t kApsSupport323 = 4;
inline constexpr uint32_t kApsSupportAll = 7;
// The key's bit of the protocol (EmConfProtocol em323 1, emsip 2, emrtc 5),
// read afresh: non-zero when supported; 0 for any other protocol.
uint32_t IsSupportConfProtocol(uint32_t protocol);

// ---- server kinds

// Clears the stored address of a server kind (EmServerType): the key of the
// kind gets an empty record (SUS keeps its custom address and is re-sent as
// Ev_MT_SetSUSCfg_Cmd). 0, or MakeApsErrCode(4) for a kind above emCsv.
uint32_t ClearServerIP(uint32_t serverType);
// Posts Ev_MT_SetSUSCfg_Cmd with the record (notify mode).
void SendSetSUSCfgCmd(const mt::TMtSUSAddr& addr);
// The data-store key of a server kind; null above emCsv.
const char* ApsServerKey(uint32_t serverType);
// Stores addr under the key of its server kind as the kind's row says
// (read-modify-write of the record): domain, ip, port by the row's rule (the
// TLS port on a platform reached over HTTPS when platformTls), TLS ports,
// ipv6, password (SIP); emAPS appends one entry to emMt_Rt_APS; emVRS reads
// emMt_Cfg_VRS and writes it to both VRS keys. stored (may be null) gets the
// record written. 0, or MakeApsErrCode(4) for a kind outside the table.
uint32_t ApsStoreServerRow(uint32_t serverType, const mt::TMTServerAddress& addr, bool platformTls,
                           const std::string& password, google::protobuf::Message* stored);

// ---- data store

// Stores the whole record under key through a read-modify-write
// (mtDscUpdateData): unlike mtDscSetData, an empty record on a key the store
// does not hold yet is no failure (the store keeps no node for an empty new
// value; mtDscSetData answers 1 there). 0 stored.
int ApsDscStore(const std::string& key, const google::protobuf::Message& record);

// ---- settings (read at start from the environment; see README)

struct TApsSettings {
  // MTSTACK_APS_ALLOW_HTTP=1 turns it off: "APS needs HTTPS". While on, both
  // logins and the keep-alive go over HTTPS to the HTTPS port, whatever the
  // platform information says (a reply may raise the scheme, never lower it).
  bool bRequireHttps = true;
  // MTSTACK_APS_SECRETS_IN_URL=1: the normal login and the keep-alive put
  // their credentials in the GET query, for old servers. Off: a form body
  // of a POST.
  bool bSecretsInUrl = false;
  // MTSTACK_APS_CA_FILE: PEM CA file that HTTPS answers are checked
  // against; empty: the system store.
  std::string strCaFile;
};
const TApsSettings& ApsSettings();
void ApsLoadSettings();  // from the environment (MtApsStart)
void ApsSetSettingsForTest(const TApsSettings& settings);

// ---- secrets in logged texts

// Masks, in a text the client logs (a reply body, a query), the values of
// m_szXmppPwd, m_szOriginalPwd and m_szToken (JSON) and of PassWord and
// token (queries and forms), as well as everything loWeibo_mask_secrets
// masks.
void ApsMaskSecrets(std::string* text);
