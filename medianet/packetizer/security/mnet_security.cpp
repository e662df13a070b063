// The security front end: builds a security object from one crypt
// configuration (the protector of the configured kind, then the keys and
// algorithms that kind needs), protects and unprotects packets with it,
// reads its configuration back and prints it without key bytes.

#include "packetizer/security/mnet_security.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/mnet_log.h"

namespace mnet_security {

// A dynamic key re-keyed by id carries the authentication tag after its id.
void fix_rekey_lengths(mnet_crypt_stream_cfg_t* s) {
  // The configured tag length is in bits and the key wants bytes, so an 80-bit tag gives
  // lenAfterId 10. Other key types and re-key modes keep the caller's value.
  if (s->key.key_type == MNET_CRYPT_KEY_DYNAMIC && s->key.mode == MNET_REKEY_MODE_BY_ID)
    s->key.lenAfterId = static_cast<u16>(s->auth_tag_len / 8);
}

// True means the configuration is satisfied, not that an object exists: for the null algorithm
// *out is left untouched, so it must already be null. False is returned only when creation fails.
bool make_algo(mnet_crypt_algo_cfg_t* cfg, mnet_sec_algo_t** out) {
  if (cfg->algo_type == MNET_CRYPT_ALGORITHM_NULL) return true;
  *out = sec_algo_create_instance(cfg);
  return *out != nullptr;
}

// The status in rc is sticky. Once it holds an error, later calls skip the query, return 0 and
// leave that first error in place, so callers can chain several reads and test once. A missing
// algorithm also reads as 0 but is not an error.
u8 algo_type(mnet_sec_algo_t* algo, s32* rc) {
  u8 t = 0;
  if (algo && *rc == MNET_OK) *rc = sec_algo_get_type(algo, &t);
  return t;
}

// An absent key is reported as the null type with length 0, mirroring creation, which builds no
// key object for that type.
s32 key_cfg(mnet_sec_key_t* key, mnet_crypt_key_cfg_t* cfg) {
  if (!key) {
    cfg->key_type = MNET_CRYPT_KEY_NULL;
    cfg->key_len = 0;
    return MNET_OK;
  }
  return sec_key_get_cfg(key, cfg);
}

void print_rekey(const mnet_crypt_stream_cfg_t& s, s32 handle, bool rtp) {
  if (s.key.key_type != MNET_CRYPT_KEY_DYNAMIC) return;
  const char* name = rtp ? "rtp" : "rtcp";
  const mnet_crypt_key_cfg_t& k = s.key;
  if (k.mode == MNET_REKEY_MODE_BY_ID) {
    mnet_printf("[h=%d]%s_rekey(mode=%hhu, intv=%llu, idLen=%hu, lenAfterId=%hu, ctx=%p, alloc_cb=%p, find_cb=%p)\n",
                handle, name, k.mode, static_cast<unsigned long long>(k.intv), k.idLen, k.lenAfterId, k.ctx,
                reinterpret_cast<void*>(k.alloc_cb), reinterpret_cast<void*>(k.find_cb));
  } else if (k.mode == MNET_REKEY_MODE_BY_SN) {
    mnet_printf("[h=%d]%s_rekey(mode=%hhu, ctx=%p, alloc_cb=%p, find_cb=%p)\n", handle, name, k.mode, k.ctx,
                reinterpret_cast<void*>(k.alloc_cb), reinterpret_cast<void*>(k.find_cb));
  } else if (!rtp || (mnet_log_get_global_mask() & 0xFu) > 4) {
    // An unknown mode is reported unconditionally for non-RTP streams, but for RTP only when the
    // low four bits of the global log mask exceed 4.
    mnet_printf("[h=%d]%s_rekey unknown mode : %hhu\n", handle, name, k.mode);
  }
}

}  // namespace mnet_security

// Returns an object to be released with sec_destroy_instance, or null after logging the reason.
// The caller's cfg is not read-only here: the re-key lengths are written back into it.
mnet_sec_t* sec_create_instance(mnet_crypt_cfg_t* cfg) {
  if (!cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  // Zeroed memory matters: members not built below stay null, which is how the protect calls, the
  // readers and the destructor recognise an absent part.
  auto* sec = static_cast<mnet_sec_t*>(std::calloc(1, sizeof(mnet_sec_t)));
  if (!sec) {
    MNET_LOG_TRACE_RET(-1, MNET_ENOMEM);
    return nullptr;
  }
  // Must run before the keys are created, since they are built from these same key configurations.
  mnet_security::fix_rekey_lengths(&cfg->rtp);
  mnet_security::fix_rekey_lengths(&cfg->rtcp);
  const u8 kind = cfg->rtp.pkt_type;
  if (kind != MNET_CRYPT_PKT_H235 && kind != MNET_CRYPT_PKT_SRTP) {
    std::free(sec);
    MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
    return nullptr;
  }
  // From here on ok gates each stage, so the first failure skips the rest and falls through to the
  // single cleanup below.
  bool ok = (sec->pkt = sec_pkt_create_instance(cfg)) != nullptr;
  if (!ok) MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
  if (ok && cfg->rtp.key.key_type != MNET_CRYPT_KEY_NULL) {
    ok = (sec->rtp_key = sec_key_create_instance(&cfg->rtp.key)) != nullptr;
    if (!ok) MNET_LOG_TRACE_RET(-1, MNET_ERROR);
  }
  // Only H235 gets separate algorithm objects here. The && chain stops at the first failure,
  // leaving the later pointers null.
  if (ok && kind == MNET_CRYPT_PKT_H235) {
    ok = mnet_security::make_algo(&cfg->rtp.cip_algo, &sec->rtp_cip) &&
         mnet_security::make_algo(&cfg->rtp.auth_algo, &sec->rtp_auth) &&
         mnet_security::make_algo(&cfg->rtcp.cip_algo, &sec->rtcp_cip) &&
         mnet_security::make_algo(&cfg->rtcp.auth_algo, &sec->rtcp_auth);
    if (!ok) MNET_LOG_TRACE_RET(-1, MNET_ENOTSUPP);
  }
  // An RTCP key is built only for SRTP; with H235 rtcp_key stays null and reads back as the null
  // type.
  if (ok && kind == MNET_CRYPT_PKT_SRTP && cfg->rtcp.key.key_type != MNET_CRYPT_KEY_NULL) {
    ok = (sec->rtcp_key = sec_key_create_instance(&cfg->rtcp.key)) != nullptr;
    if (!ok) MNET_LOG_TRACE_RET(-1, MNET_ERROR);
  }
  if (!ok) {
    // Handles a half-built object, because each member is checked for null before it is released.
    sec_destroy_instance(sec);
    return nullptr;
  }
  return sec;
}

// Releases every part that exists and then the object itself, so the pointer must not be used
// afterwards. A null sec is logged and returned as an error.
s32 sec_destroy_instance(mnet_sec_t* sec) {
  if (!sec) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (sec->pkt) sec_pkt_destroy_instance(sec->pkt);
  for (mnet_sec_algo_t* a : {sec->rtp_cip, sec->rtp_auth, sec->rtcp_cip, sec->rtcp_auth})
    if (a) sec_algo_destroy_instance(a);
  if (sec->rtp_key) sec_key_destroy_instance(sec->rtp_key);
  if (sec->rtcp_key) sec_key_destroy_instance(sec->rtcp_key);
  std::free(sec);
  return MNET_OK;
}

s32 sec_protect(mnet_sec_t* sec, mnet_pkt_t* pkt) {
  if (!sec || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // Without a protector the packet passes through unchanged and counts as success.
  if (!sec->pkt) return MNET_OK;
  const s32 rc = sec_pkt_protect(sec->pkt, sec->rtp_key, sec->rtp_cip, sec->rtp_auth, pkt);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_unprotect(mnet_sec_t* sec, mnet_pkt_t* pkt) {
  if (!sec || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!sec->pkt) return MNET_OK;
  const s32 rc = sec_pkt_unprotect(sec->pkt, sec->rtp_key, sec->rtp_cip, sec->rtp_auth, pkt);
  // MNET_SEC_EDROP is returned to the caller like other errors but not logged here.
  if (rc < 0 && rc != MNET_SEC_EDROP) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_protect_rtcp(mnet_sec_t* sec, mnet_pkt_t* pkt) {
  if (!sec || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!sec->pkt) return MNET_OK;
  const s32 rc = sec_pkt_protect_rtcp(sec->pkt, sec->rtcp_key, sec->rtp_cip, sec->rtp_auth, pkt);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_unprotect_rtcp(mnet_sec_t* sec, mnet_pkt_t* pkt) {
  if (!sec || !pkt) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  if (!sec->pkt) return MNET_OK;
  const s32 rc = sec_pkt_unprotect_rtcp(sec->pkt, sec->rtcp_key, sec->rtp_cip, sec->rtp_auth, pkt);
  if (rc < 0) MNET_LOG_TRACE_RET(-1, rc);
  return rc;
}

s32 sec_get_crypt_cfg(mnet_sec_t* sec, mnet_crypt_cfg_t* cfg) {
  if (!sec || !cfg) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // init stays 0 until every read has succeeded, so a caller can tell a complete configuration
  // from one left partly filled by an error.
  cfg->init = 0;
  s32 rc = MNET_OK;
  u8 kind = 0;
  if (sec->pkt) rc = sec_pkt_get_type(sec->pkt, &kind);
  cfg->rtp.pkt_type = kind;
  // Only the RTP stream selects the kind; the RTCP stream reads the same.
  cfg->rtcp.pkt_type = kind;
  cfg->rtp.cip_algo.algo_type = mnet_security::algo_type(sec->rtp_cip, &rc);
  cfg->rtp.auth_algo.algo_type = mnet_security::algo_type(sec->rtp_auth, &rc);
  if (rc == MNET_OK) rc = mnet_security::key_cfg(sec->rtp_key, &cfg->rtp.key);
  if (rc == MNET_OK) rc = mnet_security::key_cfg(sec->rtcp_key, &cfg->rtcp.key);
  cfg->rtcp.cip_algo.algo_type = mnet_security::algo_type(sec->rtcp_cip, &rc);
  cfg->rtcp.auth_algo.algo_type = mnet_security::algo_type(sec->rtcp_auth, &rc);
  if (rc != MNET_OK) {
    MNET_LOG_TRACE_RET(-1, rc);
    return rc;
  }
  cfg->init = 1;
  return MNET_OK;
}

void sec_show(mnet_sec_t* sec) {
  if (!sec || !sec->pkt) return;
  u8 kind = 0;
  sec_pkt_get_type(sec->pkt, &kind);
  mnet_printf("\tpkt type: %u %s\n", kind, mnet_crypt_pkt_type_name(kind));
  sec_pkt_dump(sec->pkt, "\t\t");
  if (sec->rtp_key) {
    mnet_printf("\trtp key info:\n");
    sec_key_dump(sec->rtp_key, "\t\t");
  }
  if (sec->rtcp_key) {
    mnet_printf("\trtcp key info:\n");
    sec_key_dump(sec->rtcp_key, "\t\t");
  }
  // Pairs each heading with its algorithm so that one loop can print them and skip the absent
  // ones.
  const struct {
    const char* head;
    mnet_sec_algo_t* algo;
  } algos[] = {{"\trtp cipher algo info:\n", sec->rtp_cip},
               {"\trtp auth algo info:\n", sec->rtp_auth},
               {"\trtcp cipher algo info:\n", sec->rtcp_cip},
               {"\trtcp auth algo info:\n", sec->rtcp_auth}};
  for (const auto& a : algos) {
    if (!a.algo) continue;
    mnet_printf("%s", a.head);
    sec_algo_dump(a.algo, "\t\t");
  }
}

void sec_print_crypt_cfg(const mnet_crypt_channel_cfg_t* cfg, s32 handle) {
  if (!cfg) return;
  mnet_security::print_rekey(cfg->rtp, handle, true);
  mnet_security::print_rekey(cfg->rtcp, handle, false);
  // The feedback stream is passed as non-RTP, so its lines carry the rtcp name too.
  mnet_security::print_rekey(cfg->rtcpfb, handle, false);
}

// Writes two lowercase digits per byte and returns the digit count without the terminator. Input
// that does not fit is cut at a whole byte. On null or empty arguments it returns 0 and leaves buf
// unwritten.
u32 mnet_hex_string(char* buf, u32 size, const u8* data, u32 length) {
  if (!buf || !size || !data || !length) return 0;
  static const char kHex[] = "0123456789abcdef";
  u32 n = 0;
  // The strict comparison keeps room for the terminator: with size 5 two bytes fit (four digits
  // plus the null), with size 4 only one.
  for (u32 i = 0; i < length && n + 2 < size; ++i) {
    buf[n++] = kHex[data[i] >> 4];
    buf[n++] = kHex[data[i] & 0xF];
  }
  buf[n] = '\0';
  return n;
}

void sec_print_hex(u16 length, const u8* data) {
  // Null data is treated as empty, so just a newline is printed.
  if (!data) length = 0;
  // Two digits per byte plus the terminator: 3 bytes need 7 characters, and the resize below then
  // trims the text to 6.
  std::string text(static_cast<size_t>(length) * 2 + 1, '\0');
  const u32 n = mnet_hex_string(text.data(), static_cast<u32>(text.size()), data, length);
  text.resize(n);
  mnet_printf("%s\n", text.c_str());
}

s32 mnet_init_sec() { return mnet_sec_startup(); }
