// Media cipher processors: the factory that picks a processor for a protected
// endpoint, the decrypt hook of the forwarding path and the encrypt hook of
// the send path. The processors pass every packet through unchanged; a
// protected leg is therefore forwarded as it was received, which each
// processor says once, when it is made.

#include "ds_cipher.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The processor's own copy of a cipher configuration: it never shares the
// caller's key-id buffer.
void dsCipherCopyConfig(dsCipherProc* proc, const TDSCipherAttr* cfg) {
  std::memcpy(&proc->cfg_, cfg, sizeof proc->cfg_);
  proc->cfg_.id_buf = nullptr;
  proc->cfg_.len_after_id = 0;
}

int dsCipherPassEncrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) {
  if (in == nullptr || out == nullptr || outLen == nullptr) return 0;
  if (out != in) {
    if (*outLen < inLen) return 0;
    std::memmove(out, in, inLen);
  }
  *outLen = inLen;
  return 1;
}

int dsCipherPassDecrypt(uint8_t* in, uint32_t len, uint8_t* out) {
  if (in == nullptr) return 0;
  if (out != nullptr && out != in) std::memmove(out, in, len);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Processors.

dsCipherProc::~dsCipherProc() {
  std::free(cfg_.id_buf);
  cfg_.id_buf = nullptr;
}

int dsH235CipherProc::Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) {
  return dsCipherPassEncrypt(in, inLen, out, outLen);
}
int dsH235CipherProc::Decrypt(uint8_t* in, uint32_t len, uint8_t* out) { return dsCipherPassDecrypt(in, len, out); }
void dsH235CipherProc::Dump(TDSText*, const char*) {}
int dsH235CipherProc::Check() { return 1; }

int dsSrtpCipherProc::Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) {
  return dsCipherPassEncrypt(in, inLen, out, outLen);
}
int dsSrtpCipherProc::Decrypt(uint8_t* in, uint32_t len, uint8_t* out) { return dsCipherPassDecrypt(in, len, out); }
void dsSrtpCipherProc::Dump(TDSText*, const char*) {}
int dsSrtpCipherProc::Check() { return 1; }

int dsSrtcpCipherProc::Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) {
  return dsCipherPassEncrypt(in, inLen, out, outLen);
}
int dsSrtcpCipherProc::Decrypt(uint8_t* in, uint32_t len, uint8_t* out) { return dsCipherPassDecrypt(in, len, out); }
void dsSrtcpCipherProc::Dump(TDSText*, const char*) {}
int dsSrtcpCipherProc::Check() { return 1; }

// ---------------------------------------------------------------------------
// Factory.

dsCipherProc* dsCipherProc::Create(const TDSNetAddr* ep, int32_t id, int bRtp) {
  if (ep == nullptr || ep->ptCipherAttr == nullptr || (ep->flags & DS_EP_CIPHER) == 0) return nullptr;
  const TDSCipherAttr* cfg = ep->ptCipherAttr;
  dsCipherProc* proc = nullptr;
  switch (cfg->policy) {
    case DS_CIPHERPOLICY_SRTP:
      dsLog(DS_LOG_DBG, "createCipherProc id[%d] bRtp[%d]\n", id, bRtp);
      if (bRtp) {
        proc = new (std::nothrow) dsSrtpCipherProc();
      } else {
        proc = new (std::nothrow) dsSrtcpCipherProc();
      }
      break;
    case DS_CIPHERPOLICY_H235:
      proc = new (std::nothrow) dsH235CipherProc();
      break;
    default:
      return nullptr;
  }
  if (proc == nullptr) return nullptr;
  proc->id_ = id;
  dsCipherCopyConfig(proc, cfg);
  proc->created_ = 1;
  dsLog(DS_LOG_DBG, "dsCipherProc::Create ret[%d] m_cipher[%p] keytype[%d] \n", 1, static_cast<void*>(&proc->cfg_),
        proc->cfg_.keytype);
  dsLog(DS_LOG_SYS, "cipher proc id[%d] policy[%d] bRtp[%d]: no protection built in, the leg is forwarded as received\n",
        id, cfg->policy, bRtp ? 1 : 0);
  return proc;
}

dsCipherProc* dsCreateCipherProc(const TDSNetAddr* ep, int32_t id, uint32_t flags) {
  return dsCipherProc::Create(ep, id, static_cast<int>(flags & 1u));
}

int dsCreateSrcCipherProc(TDSSrcItem* item, int32_t id, uint32_t flags) {
  if (item == nullptr) return 0;
  const TDSNetAddr* ep = item->list.src != nullptr ? item->list.src : &item->src;
  dsCipherProc* proc = dsCipherProc::Create(ep, id, static_cast<int>(flags & 1u));
  if (proc != nullptr) {
    delete item->cipher;  // an entry holds one source processor
    item->cipher = proc;
  }
  return 0;
}

int dsSetSrcCipherProc(TDSSrcItem* item, dsCipherProc* proc) {
  if (item == nullptr || proc == nullptr) return 0;
  const TDSNetAddr* ep = item->list.src != nullptr ? item->list.src : &item->src;
  if (ep->ptCipherAttr == nullptr || (ep->flags & DS_EP_CIPHER) == 0) return 0;
  const uint8_t policy = ep->ptCipherAttr->policy;
  if (policy != DS_CIPHERPOLICY_H235 && policy != DS_CIPHERPOLICY_SRTP) return 0;
  delete item->cipher;
  item->cipher = proc;
  return 0;
}

bool dsIsCipherPolicyKnown(const TDSNetAddr* ep) {
  if (ep == nullptr || ep->ptCipherAttr == nullptr || (ep->flags & DS_EP_CIPHER) == 0) return true;  // policy 0
  return ep->ptCipherAttr->policy < 3;
}

// ---------------------------------------------------------------------------
// Hooks.

int dsDecryptPacket(dsCipherProc* proc, uint8_t* pkt, uint32_t len, uint8_t* out, uint32_t* outLen,
                    TDSFwList* /*rules*/, TDSPktInfo* info) {
  if (info != nullptr && (info->kind == DS_PKT_RTP_HOLE || info->kind == DS_PKT_RTCP_HOLE ||
                          info->kind == DS_PKT_RTP_HOLE_EPID || info->kind == DS_PKT_RTCP_HOLE_EPID)) {
    info->bDecrypted = 1;
    return 1;
  }
  if (proc == nullptr) return 0;
  if (proc->created_ == 0) {
    dsLog(DS_LOG_ERR, "decrypted: the proc is not correctly create!\n");
    return 0;
  }
  // In place: the length stays the caller's.
  if (proc->Decrypt(pkt, len, out != nullptr ? out : pkt)) {
    if (outLen != nullptr) *outLen = len;
    if (info != nullptr) info->bDecrypted = 1;
    return 1;
  }
  char dst[128] = "";
  char src[128] = "";
  if (info != nullptr) {
    dsAddrToStr(&info->dst, dst, sizeof dst);
    dsAddrToStr(&info->src, src, sizeof src);
  }
  dsLog(DS_LOG_DBG, "decrypted failed! grp info rtcp[%d] dst info addr[%s] src info addr[%s]\n",
        info != nullptr ? info->bRtcp : 0, dst, src);
  return 0;
}

int dsEncryptPacket(TDSRule* rule, const TDSNetAddr* /*ep*/, uint8_t* pkt, uint32_t len, uint8_t* out,
                    uint32_t* outLen) {
  if (rule == nullptr || rule->dstInfo == nullptr || rule->dstInfo->cipher == nullptr) return 0;
  dsCipherProc* proc = rule->dstInfo->cipher;
  if (proc->created_ == 0) {
    dsLog(DS_LOG_ERR, "encrypted: the proc is not correctly create!\n");
    return 0;
  }
  return proc->Encrypt(pkt, len, out, outLen);
}

uint32_t getRtpHdrLen(const uint8_t* pkt, uint32_t len) {
  if (pkt == nullptr || len < 4 || (pkt[0] & 0xc0) != 0x80) {
    dsLog(DS_LOG_ERR, "getRtpHdrLen inputLen[%d] input0[%d]\n", static_cast<int>(len),
          pkt != nullptr && len > 0 ? pkt[0] : 0);
    return 0;
  }
  if (dsIsRtcpPt(pkt[1])) {
    dsLog(DS_LOG_ERR, "getRtpHdrLen failed!");
    return 0;
  }
  // The receive path's parser, bounded by len; it only reads the packet.
  TDSPktInfo info{};
  info.data = const_cast<uint8_t*>(pkt);
  info.len = len;
  if (!ParseRtpHdr(&info)) {
    dsLog(DS_LOG_ERR, "getRtpHdrLen failed!");
    return 0;
  }
  return info.hdrLen;
}
