#pragma once
// Session slots of the access gateway (the SDK table) and their ciphers.
// Touched only on the gateway's task (the debug dump reads without a lock).

#include <cstdint>
#include <map>

namespace mt {
class TMtcBaseInfo;
class TMtcBaseInfoList;
class THandShakeParam;
class TMtcLoginParam;
}  // namespace mt

inline constexpr uint32_t kSdkNum = 30;
inline constexpr uint32_t kSdkNonceLen = 17;
inline constexpr uint32_t kSdkKeyMax = 64;      // session key bytes (plus a NUL)
inline constexpr uint32_t kSdkPriKeyMax = 4096;  // handshake private key (DER)
inline constexpr uint32_t kSdkUserMax = 64;      // user name with its NUL

// One session slot. Free values as set by Reset().
struct TSdkInfo {
  uint32_t used = 0;
  uint32_t bLogin = 0;
  uint32_t srcId = 0;
  uint32_t srcNod = 0;
  char username[kSdkUserMax] = {};
  uint32_t emAppType = 10;   // EmClientAppType, emClientAppMTCEnd
  uint32_t emAuthType = 3;   // EmAuthType, emAuthEnd
  uint8_t nonce[kSdkNonceLen] = {};
  uint8_t encKey[kSdkKeyMax + 1] = {};
  uint32_t enKeyLen = 0;
  uint32_t digest = 1;       // EmDigestType, emMd5
  uint32_t pubpritype = 1;   // EmPubPriType, emRsa
  uint32_t encType = 0;      // EmEncryptArithmetic, emEncryptNone
  uint8_t priKey[kSdkPriKeyMax] = {};
  uint16_t priKeyLen = 0;
  uint32_t subMtList = 0;    // asked for the conference terminal list

  void Reset() { *this = TSdkInfo{}; }
};

namespace MTUTILS {
class CRsaKeyAhead;
}

// The RSA key pairs of the handshakes, each generated ahead on a thread of
// its own: MtAccessStart begins the first, each handshake takes the one
// ready (or waits for the one under way) and the next begins at once, so no
// two sessions share a key. MtAccessStop abandons a generation under way.
MTUTILS::CRsaKeyAhead& AccessHandshakeKeys();

class CConnectSdkMng {
 public:
  // Process-wide table, created on first use.
  static CConnectSdkMng* GetInstance();
  static void DestroyInstance();

  // Every slot back to its free values, key map emptied.
  void InitSdkTable();

  // Index of the key's slot, taking the lowest free slot for a new key; -1
  // when the table is full. An existing key keeps its slot as it stands.
  int AllocSdk(uint32_t srcId, uint32_t srcNode);
  // srcId != 0: the exact key; srcId == 0: the first key (in key order) of
  // that node. -1 when none.
  int FindSdkIdx(uint32_t srcId, uint32_t srcNode) const;
  TSdkInfo* GetSdk(uint32_t srcId, uint32_t srcNode);
  TSdkInfo* GetSdkByIdx(int idx);  // null outside 0..29 or when free
  // The used slot idx starts over for a new session of the same key: its
  // login, user, types, nonce, key pair, session key and flags go back to
  // their free values; it keeps its key and its place in the key map.
  void RestartSdk(int idx);

  void GetSdkBaseInfo(const TSdkInfo* slot, mt::TMtcBaseInfo& info) const;
  void GetAllSdkBaseInfo(mt::TMtcBaseInfoList& list) const;
  uint32_t CountSubMtList() const;
  void ClearSubMtList();

  // Used, a key length and a cipher.
  static bool HasSessionKey(const TSdkInfo* slot);
  // Session-key cipher (encType 2 AES-256-CBC zero IV, 4 SM4-ECB; PKCS#7).
  // outLen: in the room of out, out the bytes written. false (outLen 0) for
  // another cipher, no key, or a failure (also when the output would not fit).
  static bool EncryptMsg(const TSdkInfo* slot, const uint8_t* in, uint32_t inLen, uint8_t* out,
                         uint32_t& outLen);
  static bool DecryptMsg(const TSdkInfo* slot, const uint8_t* in, uint32_t inLen, uint8_t* out,
                         uint32_t& outLen);

  // ---- handshake and login fields (defined by the login sources)
  // Fresh key pair and nonce into the slot; fills the handshake reply.
  bool BuildHandShakeParam(TSdkInfo* slot, mt::THandShakeParam& param);
  // Types, user, nonce check and the session key from enc_key.
  bool SetLoginParam(TSdkInfo* slot, const mt::TMtcLoginParam& param);

  // A node went down: share-state and stream notices, then the slot is freed.
  int OnHandleZurDisconnect(int idx);
  void ShowAllSdk() const;

 private:
  // Slot idx taken by the key: every field at its free value (the keys wiped
  // first), then used, with the key's id and node.
  void InitSlot(int idx, uint32_t srcId, uint32_t srcNode);
  static uint64_t Key(uint32_t srcId, uint32_t srcNode) {
    return (static_cast<uint64_t>(srcNode) << 32) | srcId;  // node first, then id
  }
  TSdkInfo m_atSdk[kSdkNum];
  // Peer address of each slot's node as it was at the hand-shake: a node that
  // went down no longer tells it, and the leaving session's notices need it.
  uint32_t m_adwPeerIp[kSdkNum] = {};
  std::map<uint64_t, int> m_mapKey;
};
