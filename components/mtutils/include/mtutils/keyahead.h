// RSA-2048 key pairs generated ahead of need, on a thread of their own.
//
// A generation takes tens to hundreds of milliseconds of one processor. A
// caller that needs a fresh key pair at a moment someone waits for (a
// session's handshake at start) takes the one made ahead instead; the next
// one is begun at once, so each key pair is handed out once.
//
//   MTUTILS::CRsaKeyAhead keys;
//   keys.Start();                        // early: the first generation begins
//   ...
//   keys.Take(pub, &pubLen, pri, &priLen);  // when the key is needed
//
// Take never waits for a generation that has not begun: with nothing under
// way (Start never called, or Stop called) it generates on the caller's
// thread, and a request the thread has not picked up yet is taken over by
// the caller. When the key is still being generated it waits for that one
// generation only. Stop (and the destructor) abandon a generation under way
// (OpenSSL's progress callback tells it to give up) and join the thread; the
// key held is freed with its private numbers cleared.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;

namespace MTUTILS {

// Where a key pair handed out by CRsaKeyAhead::Take was made.
struct TKeyPairOrigin {
  std::thread::id madeOn;       // the thread that generated it
  bool readyWhenAsked = false;  // complete when Take was called
  uint64_t serial = 0;          // 1 for the object's first generation, then 2, ...
};

class CRsaKeyAhead {
 public:
  CRsaKeyAhead();
  ~CRsaKeyAhead();
  CRsaKeyAhead(const CRsaKeyAhead&) = delete;
  CRsaKeyAhead& operator=(const CRsaKeyAhead&) = delete;

  // Begins a generation on the object's thread (made at the first call)
  // unless a key is ready or one is under way. After Stop, starts again.
  void Start();
  // Abandons a generation under way, joins the thread and frees the key
  // held. Take then generates on the caller until Start is called again.
  void Stop();

  // A fresh key pair as GenRsaKeyPair gives it (public key as
  // SubjectPublicKeyInfo DER, private key as PKCS#1 DER; each buffer must
  // hold 4096 bytes), then the next generation begins (when started).
  // Returns 1; both lengths are 0 when no key could be made. origin, when
  // given, tells where the key was made.
  int Take(uint8_t* public_der, uint32_t* public_length, uint8_t* private_der, uint32_t* private_length,
           TKeyPairOrigin* origin = nullptr);

  // Waits at most limit for the key made ahead; true when one is ready.
  bool WaitReady(std::chrono::milliseconds limit);
  // Waits at most limit until a generation runs on the object's thread;
  // true when one does (or a key is ready).
  bool WaitGenerating(std::chrono::milliseconds limit);
  // The public key (DER) of the key ready now; empty when none is.
  std::string ReadyPublicKey() const;
  // Generations begun so far, on the object's thread and on callers.
  uint64_t Generations() const;
  // The origin of the key pair Take handed out last (default when none).
  TKeyPairOrigin LastOrigin() const;
  // The object's thread (default id while it has none).
  std::thread::id ThreadId() const;

 private:
  void Run();
  static int Progress(EVP_PKEY_CTX* ctx);

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::thread m_thread;
  EVP_PKEY* m_ready = nullptr;  // the key made ahead, owned
  uint64_t m_readySerial = 0;
  bool m_want = false;        // the thread is asked for a generation
  bool m_generating = false;  // the thread generates now
  bool m_failed = false;      // the thread's last generation made no key
  std::atomic<bool> m_stop{false};  // also read by the generation's progress callback
  uint64_t m_generations = 0;
  TKeyPairOrigin m_last;
};

}  // namespace MTUTILS
