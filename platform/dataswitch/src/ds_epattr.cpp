// Endpoint attributes: the public setters and getters of a caller's endpoint,
// the conversions between the public form, the command form (attributes in
// place) and a rule's stored form (attributes from the instance's pools).

#include <cstring>
#include <new>

#include "ds_internal.h"

namespace {

// A public endpoint's attribute record that the library allocated: the
// existing block when its bit is already set, else a new cleared one.
template <class T>
T* dsEpAttrBlock(TDSNetAddr* ep, T* TDSNetAddr::*ptr, uint32_t bit) {
  if ((ep->flags & bit) != 0 && ep->*ptr != nullptr) return ep->*ptr;
  T* block = new (std::nothrow) T{};
  ep->*ptr = block;
  return block;
}

template <class T>
uint32_t dsEpAttrStore(TDSNetAddr* ep, T* TDSNetAddr::*ptr, uint32_t bit, const T& value) {
  T* block = dsEpAttrBlock(ep, ptr, bit);
  if (block == nullptr) return 0;
  *block = value;
  ep->flags |= bit;
  return 1;
}

template <class T>
void dsEpAttrFree(TDSNetAddr* ep, T* TDSNetAddr::*ptr, uint32_t bit) {
  if ((ep->flags & bit) != 0) delete (ep->*ptr);
  ep->*ptr = nullptr;
}

bool dsEpAttrFixSsrcOk(const TDSFixSsrcAttr* a) { return !(a->isValidSSRC != 0 && a->ssrc == 0); }
bool dsEpAttrFrameCbOk(const TDSFrameCbAttr* a) {
  return (a->type & (DS_FRAMECB_SSRC_CHANGE | DS_FRAMECB_KEYFRAME_SWITCH)) != 0;
}
bool dsEpAttrKeepAliveOk(const TDSKeepAliveAttr* a) { return !(a->enable != 0 && a->type != 1); }

// The cipher configuration a rule can run with (only an enabled one is checked).
bool dsEpAttrCipherOk(const TDSCipherAttr* a) {
  if (a->enable != 1) return true;
  if (a->policy == DS_CIPHERPOLICY_H235) {
    if (a->isCipher == 1) {
      return a->keytype == DS_SECKEY_TYPE_STATIC && a->cipherAlgId == DS_SEC_ALG_AES_128 &&
             a->cipherMod == H235_AES_CBC && a->keylen == 16;
    }
    return true;
  }
  if (a->policy != DS_CIPHERPOLICY_SRTP) return false;
  if (a->isCipher == 1) {
    if (a->keytype == DS_SECKEY_TYPE_DYNAMIC) {
      if (a->rekey_mode != 1 && a->rekey_mode != 2) return false;
      if (a->alloc_key == nullptr || a->find_key == nullptr) return false;
    } else if (a->keytype != DS_SECKEY_TYPE_STATIC) {
      return false;
    }
    switch (a->cipherAlgId) {
      case DS_SEC_ALG_AES_128:
        if (!((a->cipherMod == SRTP_AES_ICM && a->keylen == 30) || (a->cipherMod == SRTP_AES_GCM && a->keylen == 28)))
          return false;
        break;
      case DS_SEC_ALG_AES_256:
        if (!((a->cipherMod == SRTP_AES_ICM && a->keylen == 46) || (a->cipherMod == SRTP_AES_GCM && a->keylen == 44)))
          return false;
        break;
      case DS_SEC_ALG_SM_4:
        if (!(a->cipherMod == SRTP_SM4_CM && a->keylen == 30)) return false;
        break;
      case DS_SEC_ALG_SM_1:
        if (!(a->cipherMod == SRTP_SM1_CM && a->keylen == 30)) return false;
        break;
      default:
        return false;
    }
  }
  if (a->isAuth == 1) {
    if (a->auth_alg_id == DS_AUTH_ALG_SHA1) return true;
    if (a->auth_alg_id == DS_AUTH_ALG_SM_3 &&
        (a->cipherAlgId == DS_SEC_ALG_SM_4 || a->cipherAlgId == DS_SEC_ALG_SM_1))
      return true;
    return false;
  }
  return true;
}

// Media attribute as the switch stores it: the payload type's table values.
bool dsEpAttrMediaBuild(const TDSMediaAttr* in, TDSMediaAttr* out) {
  if (!dsIsAudioPtValue(in->mediaType)) return false;
  if ((in->mediaType == 102 || in->mediaType == 103) && in->channels != 1 && in->channels != 2) return false;
  *out = TDSMediaAttr{};
  out->mediaType = in->mediaType;
  out->channels = in->channels;
  out->codecType = dsAudioCodecType(in);
  dsSetAudioDefaults(out);
  return true;
}

}  // namespace

// ---- public setters ---------------------------------------------------------------

uint32_t dsSetFixSsrcAttr(TDSNetAddr* ep, const TDSFixSsrcAttr* attr) {
  if (ep == nullptr || attr == nullptr || !dsEpAttrFixSsrcOk(attr)) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptFixSsrcAttr, DS_EP_FIXSSRC, *attr);
}

uint32_t dsSetDumpFlag(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  ep->flags |= DS_EP_DUMP;
  return 1;
}

uint32_t dsSetFilterFecFlag(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  ep->flags |= DS_EP_FILTER_FEC;
  return 1;
}

uint32_t dsSetModPayloadFlag(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  ep->flags |= DS_EP_MOD_PAYLOAD;
  return 1;
}

uint32_t dsSetFrameCbAttr(TDSNetAddr* ep, const TDSFrameCbAttr* attr) {
  if (ep == nullptr || attr == nullptr || !dsEpAttrFrameCbOk(attr)) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptFrameCbAttr, DS_EP_FRAMECB, *attr);
}

uint32_t dsSetFixPtAttr(TDSNetAddr* ep, const TDSFixPtAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptFixPtAttr, DS_EP_FIXPT, *attr);
}

uint32_t dsSetCipherAttr(TDSNetAddr* ep, const TDSCipherAttr* attr) {
  if (ep == nullptr) return 0;
  // Nothing to protect: accepted without a change.
  if (attr == nullptr || attr->enable != 1) return 1;
  if (!dsEpAttrCipherOk(attr)) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptCipherAttr, DS_EP_CIPHER, *attr);
}

uint32_t dsSetFilterRedFlag(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  ep->flags |= DS_EP_FILTER_RED;
  return 1;
}

uint32_t dsSetAttrBit8(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  ep->flags |= DS_EP_PAYLOAD_HOLE;
  return 1;
}

uint32_t dsSetAttrBit9(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  ep->flags |= DS_EP_BIT9;
  return 1;
}

uint32_t dsSetMuteAttr(TDSNetAddr* ep, const TDSMuteAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptMuteAttr, DS_EP_MUTE, *attr);
}

uint32_t dsSetSilentAttr(TDSNetAddr* ep, const TDSSilentAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptSilentAttr, DS_EP_SILENT, *attr);
}

uint32_t dsSetKeepAliveAttr(TDSNetAddr* ep, const TDSKeepAliveAttr* attr) {
  if (ep == nullptr || attr == nullptr || !dsEpAttrKeepAliveOk(attr)) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptKeepAliveAttr, DS_EP_KEEPALIVE, *attr);
}

uint32_t dsSetMediaAttr(TDSNetAddr* ep, const TDSMediaAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  TDSMediaAttr m{};
  if (!dsEpAttrMediaBuild(attr, &m)) return 0;
  return dsEpAttrStore(ep, &TDSNetAddr::ptMediaAttr, DS_EP_MEDIA, m);
}

uint32_t dsSetKfrAttr(TDSNetAddr* ep, const TDSKfrAttr* attr) {
  if (ep == nullptr || attr == nullptr || attr->pdsKFREvtCB == nullptr) return 0;
  TDSKfrAttr k{};
  k.isDropKFR = attr->isDropKFR;
  k.pAppData = attr->pAppData;
  k.pdsKFREvtCB = attr->pdsKFREvtCB;
  return dsEpAttrStore(ep, &TDSNetAddr::ptKfrAttr, DS_EP_KFR, k);
}

uint32_t dsCopyNetAddrAttr(TDSNetAddr* dst, const TDSNetAddr* src) {
  if (dst == nullptr || src == nullptr) return 0;
  if (dst == src) return 1;
  const TDSNetAddr s = *src;  // the source's pointers and flags as they were
  dst->flags = 0;
  const uint32_t f = s.flags;
  // Only the attributes with a record are copied; the flag-only bits stay clear.
  if ((f & DS_EP_FIXSSRC) && s.ptFixSsrcAttr != nullptr) dsSetFixSsrcAttr(dst, s.ptFixSsrcAttr);
  if ((f & DS_EP_FRAMECB) && s.ptFrameCbAttr != nullptr) dsSetFrameCbAttr(dst, s.ptFrameCbAttr);
  if ((f & DS_EP_FIXPT) && s.ptFixPtAttr != nullptr) dsSetFixPtAttr(dst, s.ptFixPtAttr);
  if ((f & DS_EP_CIPHER) && s.ptCipherAttr != nullptr) dsSetCipherAttr(dst, s.ptCipherAttr);
  if ((f & DS_EP_MUTE) && s.ptMuteAttr != nullptr) dsSetMuteAttr(dst, s.ptMuteAttr);
  if ((f & DS_EP_SILENT) && s.ptSilentAttr != nullptr) dsSetSilentAttr(dst, s.ptSilentAttr);
  // Keepalive, media and kfr records are copied unchanged.
  if (f & DS_EP_KEEPALIVE) dsSetKeepAliveBlock(dst, s.ptKeepAliveAttr);
  if (f & DS_EP_MEDIA) dsSetMediaBlock(dst, s.ptMediaAttr);
  if (f & DS_EP_KFR) dsSetKfrBlock(dst, s.ptKfrAttr);
  return 1;
}

uint32_t dsClearNetAddrAttr(TDSNetAddr* ep) {
  if (ep == nullptr) return 0;
  dsFreeNetAddrAttrs(ep);
  return 1;
}

uint32_t dsIsModPayload(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_MOD_PAYLOAD : 0; }
uint32_t dsIsFrameCb(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_FRAMECB : 0; }
uint32_t dsIsFixPt(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_FIXPT : 0; }
uint32_t dsIsFilterRed(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_FILTER_RED : 0; }
uint32_t dsIsAttrBit9(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_BIT9 : 0; }
uint32_t dsIsMute(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_MUTE : 0; }
uint32_t dsIsSilent(const TDSNetAddr* ep) { return ep != nullptr ? ep->flags & DS_EP_SILENT : 0; }
TDSFrameCbAttr* dsGetFrameCbAttr(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_FRAMECB) ? ep->ptFrameCbAttr : nullptr;
}
TDSFixPtAttr* dsGetFixPtAttr(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_FIXPT) ? ep->ptFixPtAttr : nullptr;
}
TDSMuteAttr* dsGetMuteAttr(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_MUTE) ? ep->ptMuteAttr : nullptr;
}
TDSSilentAttr* dsGetSilentAttr(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_SILENT) ? ep->ptSilentAttr : nullptr;
}

// ---- conversions ------------------------------------------------------------------

void dsNetAddrToCmd(const TDSNetAddr* ep, TDSCmdNetAddr* out) {
  if (ep == nullptr || out == nullptr) return;
  std::memset(out, 0, sizeof *out);
  out->id = ep->id;
  out->ifindex = ep->ifindex;
  std::memcpy(&out->addr, &ep->addr, sizeof out->addr);
  out->flag = ep->flags;
  const uint32_t f = ep->flags;
  if ((f & DS_EP_FIXSSRC) && ep->ptFixSsrcAttr) out->fixSsrc = *ep->ptFixSsrcAttr;
  if ((f & DS_EP_FRAMECB) && ep->ptFrameCbAttr) out->frameCb = *ep->ptFrameCbAttr;
  if ((f & DS_EP_FIXPT) && ep->ptFixPtAttr) out->fixPt = *ep->ptFixPtAttr;
  if ((f & DS_EP_CIPHER) && ep->ptCipherAttr) out->cipher = *ep->ptCipherAttr;
  if ((f & DS_EP_MUTE) && ep->ptMuteAttr) out->mute = *ep->ptMuteAttr;
  if ((f & DS_EP_SILENT) && ep->ptSilentAttr) out->silent = *ep->ptSilentAttr;
  if ((f & DS_EP_KEEPALIVE) && ep->ptKeepAliveAttr) out->keepAlive = *ep->ptKeepAliveAttr;
  if ((f & DS_EP_MEDIA) && ep->ptMediaAttr) out->media = *ep->ptMediaAttr;
  if ((f & DS_EP_KFR) && ep->ptKfrAttr) out->kfr = *ep->ptKfrAttr;
}

void dsCmdEpToNetAddr(TDSCmdNetAddr* cmdEp, TDSNetAddr* out) {
  if (cmdEp == nullptr || out == nullptr) return;
  *out = TDSNetAddr{};
  out->id = cmdEp->id;
  std::memcpy(&out->addr, &cmdEp->addr, sizeof out->addr);
  out->ifindex = cmdEp->ifindex;
  out->flags = cmdEp->flag;
  const uint32_t f = cmdEp->flag;
  if (f & DS_EP_FIXSSRC) out->ptFixSsrcAttr = &cmdEp->fixSsrc;
  if (f & DS_EP_FRAMECB) out->ptFrameCbAttr = &cmdEp->frameCb;
  if (f & DS_EP_FIXPT) out->ptFixPtAttr = &cmdEp->fixPt;
  if (f & DS_EP_CIPHER) out->ptCipherAttr = &cmdEp->cipher;
  if (f & DS_EP_MUTE) out->ptMuteAttr = &cmdEp->mute;
  if (f & DS_EP_SILENT) out->ptSilentAttr = &cmdEp->silent;
  if (f & DS_EP_KEEPALIVE) out->ptKeepAliveAttr = &cmdEp->keepAlive;
  if (f & DS_EP_MEDIA) out->ptMediaAttr = &cmdEp->media;
  if (f & DS_EP_KFR) out->ptKfrAttr = &cmdEp->kfr;
}

void dsCmdToNetAddrs(TDSCommand* cmd, TDSNetAddr* src, TDSNetAddr* mod, TDSNetAddr* dst) {
  if (cmd == nullptr) return;
  dsCmdEpToNetAddr(&cmd->Src, src);
  dsCmdEpToNetAddr(&cmd->Mod, mod);
  dsCmdEpToNetAddr(&cmd->Dst, dst);
}

void dsRuleToNetAddr(const TDSNetAddr* stored, TDSNetAddr* out) {
  if (stored == nullptr || out == nullptr) return;
  *out = *stored;
}

namespace {

template <class T>
bool dsEpAttrPooled(DsPool<T>& pool, const TDSNetAddr* ep, T* TDSNetAddr::*ptr, uint32_t bit, TDSNetAddr* out) {
  out->*ptr = nullptr;
  if ((ep->flags & bit) == 0) return true;
  T* block = pool.Take();
  if (block == nullptr) return false;
  if (ep->*ptr != nullptr) *block = *(ep->*ptr);
  out->*ptr = block;
  return true;
}

template <class T>
void dsEpAttrUnpool(DsPool<T>& pool, TDSNetAddr* ep, T* TDSNetAddr::*ptr, uint32_t bit) {
  if ((ep->flags & bit) != 0) pool.Give(ep->*ptr);
  ep->*ptr = nullptr;
}

}  // namespace

int dsNetAddrCopyPooled(int32_t instIdx, const TDSNetAddr* ep, TDSNetAddr* out) {
  if (ep == nullptr || out == nullptr || instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES)) return 0;
  CSockSwitch& in = DsInstances()[instIdx];
  const TDSNetAddr e = *ep;  // ep and out may be the same record
  *out = TDSNetAddr{};
  out->id = e.id;
  out->ifindex = e.ifindex;
  std::memcpy(&out->addr, &e.addr, sizeof out->addr);
  out->flags = e.flags;
  bool ok = dsEpAttrPooled(in.fixSsrcPool, &e, &TDSNetAddr::ptFixSsrcAttr, DS_EP_FIXSSRC, out);
  ok = ok && dsEpAttrPooled(in.frameCbPool, &e, &TDSNetAddr::ptFrameCbAttr, DS_EP_FRAMECB, out);
  ok = ok && dsEpAttrPooled(in.fixPtPool, &e, &TDSNetAddr::ptFixPtAttr, DS_EP_FIXPT, out);
  ok = ok && dsEpAttrPooled(in.cipherAttrPool, &e, &TDSNetAddr::ptCipherAttr, DS_EP_CIPHER, out);
  ok = ok && dsEpAttrPooled(in.mutePool, &e, &TDSNetAddr::ptMuteAttr, DS_EP_MUTE, out);
  ok = ok && dsEpAttrPooled(in.silentPool, &e, &TDSNetAddr::ptSilentAttr, DS_EP_SILENT, out);
  ok = ok && dsEpAttrPooled(in.keepAlivePool, &e, &TDSNetAddr::ptKeepAliveAttr, DS_EP_KEEPALIVE, out);
  ok = ok && dsEpAttrPooled(in.mediaPool, &e, &TDSNetAddr::ptMediaAttr, DS_EP_MEDIA, out);
  ok = ok && dsEpAttrPooled(in.kfrPool, &e, &TDSNetAddr::ptKfrAttr, DS_EP_KFR, out);
  if (!ok) {
    dsFreeNetAddrAttrsPooled(instIdx, out);
    return 0;
  }
  return 1;
}

void dsFreeNetAddrAttrsPooled(int32_t instIdx, TDSNetAddr* ep) {
  if (ep == nullptr || instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES)) return;
  CSockSwitch& in = DsInstances()[instIdx];
  dsEpAttrUnpool(in.fixSsrcPool, ep, &TDSNetAddr::ptFixSsrcAttr, DS_EP_FIXSSRC);
  dsEpAttrUnpool(in.frameCbPool, ep, &TDSNetAddr::ptFrameCbAttr, DS_EP_FRAMECB);
  dsEpAttrUnpool(in.fixPtPool, ep, &TDSNetAddr::ptFixPtAttr, DS_EP_FIXPT);
  dsEpAttrUnpool(in.cipherAttrPool, ep, &TDSNetAddr::ptCipherAttr, DS_EP_CIPHER);
  dsEpAttrUnpool(in.mutePool, ep, &TDSNetAddr::ptMuteAttr, DS_EP_MUTE);
  dsEpAttrUnpool(in.silentPool, ep, &TDSNetAddr::ptSilentAttr, DS_EP_SILENT);
  dsEpAttrUnpool(in.keepAlivePool, ep, &TDSNetAddr::ptKeepAliveAttr, DS_EP_KEEPALIVE);
  dsEpAttrUnpool(in.mediaPool, ep, &TDSNetAddr::ptMediaAttr, DS_EP_MEDIA);
  dsEpAttrUnpool(in.kfrPool, ep, &TDSNetAddr::ptKfrAttr, DS_EP_KFR);
  ep->flags = 0;
}

void dsFreeNetAddrAttrs(TDSNetAddr* ep) {
  if (ep == nullptr) return;
  dsEpAttrFree(ep, &TDSNetAddr::ptFixSsrcAttr, DS_EP_FIXSSRC);
  dsEpAttrFree(ep, &TDSNetAddr::ptFrameCbAttr, DS_EP_FRAMECB);
  dsEpAttrFree(ep, &TDSNetAddr::ptFixPtAttr, DS_EP_FIXPT);
  dsEpAttrFree(ep, &TDSNetAddr::ptCipherAttr, DS_EP_CIPHER);
  dsEpAttrFree(ep, &TDSNetAddr::ptMuteAttr, DS_EP_MUTE);
  dsEpAttrFree(ep, &TDSNetAddr::ptSilentAttr, DS_EP_SILENT);
  dsEpAttrFree(ep, &TDSNetAddr::ptKeepAliveAttr, DS_EP_KEEPALIVE);
  dsEpAttrFree(ep, &TDSNetAddr::ptMediaAttr, DS_EP_MEDIA);
  dsEpAttrFree(ep, &TDSNetAddr::ptKfrAttr, DS_EP_KFR);
  ep->flags = 0;
}

int dsSetKeepAliveBlock(TDSNetAddr* ep, const TDSKeepAliveAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  return static_cast<int>(dsEpAttrStore(ep, &TDSNetAddr::ptKeepAliveAttr, DS_EP_KEEPALIVE, *attr));
}

int dsSetMediaBlock(TDSNetAddr* ep, const TDSMediaAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  return static_cast<int>(dsEpAttrStore(ep, &TDSNetAddr::ptMediaAttr, DS_EP_MEDIA, *attr));
}

int dsSetKfrBlock(TDSNetAddr* ep, const TDSKfrAttr* attr) {
  if (ep == nullptr || attr == nullptr) return 0;
  return static_cast<int>(dsEpAttrStore(ep, &TDSNetAddr::ptKfrAttr, DS_EP_KFR, *attr));
}

// ---- attribute tests and endpoint classes --------------------------------------------

bool dsHasKeepAlive(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_KEEPALIVE) != 0 && ep->ptKeepAliveAttr != nullptr;
}
bool dsHasMedia(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->flags & DS_EP_MEDIA) != 0 && ep->ptMediaAttr != nullptr;
}
bool dsHasKfr(const TDSNetAddr* ep) { return ep != nullptr && (ep->flags & DS_EP_KFR) != 0 && ep->ptKfrAttr != nullptr; }
uint32_t dsKeepAliveValue(const TDSNetAddr* ep) { return dsHasKeepAlive(ep) ? ep->ptKeepAliveAttr->enable : 0; }
bool dsIsAudioEp(const TDSNetAddr* ep) { return dsHasMedia(ep) && dsIsAudioPt(ep->ptMediaAttr); }
bool dsIsAudioKeepAliveEp(const TDSNetAddr* ep) { return dsKeepAliveValue(ep) != 0 && dsIsAudioEp(ep); }

bool dsEpById(const TDSNetAddr* ep) { return ep != nullptr && ep->id != 0; }
bool dsEpByAddr(const TDSNetAddr* ep) { return ep != nullptr && ep->id == 0 && dsAddrHasPort(&ep->addr); }
bool dsEpIsAny(const TDSNetAddr* ep) { return ep != nullptr && !dsEpById(ep) && !dsEpByAddr(ep); }
bool dsEpIsDecryptSrc(const TDSNetAddr* ep) {
  if (ep == nullptr || (ep->flags & DS_EP_CIPHER) == 0 || ep->ptCipherAttr == nullptr) return false;
  const TDSCipherAttr* c = ep->ptCipherAttr;
  return (c->policy == DS_CIPHERPOLICY_H235 || c->policy == DS_CIPHERPOLICY_SRTP) && c->isCipher != 0;
}
bool dsEpDstKnown(const TDSNetAddr* ep) {
  return ep != nullptr && (ep->id != 0 || (ep->flags & DS_EP_DUMP) != 0 || dsAddrHasPort(&ep->addr));
}
bool dsEpEqual(const TDSNetAddr* a, const TDSNetAddr* b) {
  if (a == nullptr || b == nullptr) return false;
  return a->id == b->id && dsAddrEqual(&a->addr, &b->addr);
}
void dsEpHead(const TDSNetAddr* ep, TDSEpHead* out) {
  if (out == nullptr) return;
  std::memset(out, 0, sizeof *out);
  if (ep == nullptr) return;
  out->id = ep->id;
  std::memcpy(&out->addr, &ep->addr, sizeof out->addr);
  out->ifindex = ep->ifindex;
  out->flags = ep->flags;
}
