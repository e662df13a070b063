// RSA-2048 key pairs generated ahead of need (see keyahead.h).
#include "mtutils/keyahead.h"

#include <pthread.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <utility>

#include "mtutils/mtcrypto.h"

namespace MTUTILS {

namespace mtutils_keyahead {

constexpr uint32_t kRoom = 4096;  // what each of the caller's buffers holds
constexpr unsigned kBits = 2048;  // public exponent 65537 (OpenSSL's default)

// The key's two DER forms into the caller's buffers; false when either
// fails or does not fit.
bool WriteDer(EVP_PKEY* key, uint8_t* public_der, uint32_t* public_length, uint8_t* private_der,
              uint32_t* private_length) {
  const int public_size = i2d_PUBKEY(key, nullptr);
  const int private_size = i2d_PrivateKey(key, nullptr);
  if (public_size <= 0 || private_size <= 0 || static_cast<uint32_t>(public_size) > kRoom ||
      static_cast<uint32_t>(private_size) > kRoom) {
    return false;
  }
  unsigned char* p = public_der;
  unsigned char* q = private_der;
  if (i2d_PUBKEY(key, &p) != public_size || i2d_PrivateKey(key, &q) != private_size) return false;
  *public_length = static_cast<uint32_t>(public_size);
  *private_length = static_cast<uint32_t>(private_size);
  return true;
}

}  // namespace mtutils_keyahead

CRsaKeyAhead::CRsaKeyAhead() {
  // OpenSSL's own clean-up at exit is registered before this object's end,
  // so it runs after it: a static object's generation never outlives it.
  OPENSSL_init_crypto(0, nullptr);
}

CRsaKeyAhead::~CRsaKeyAhead() { Stop(); }

void CRsaKeyAhead::Start() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stop) return;  // a Stop is under way on another thread
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  if (m_ready == nullptr && !m_generating) m_want = true;
  m_cv.notify_all();
}

void CRsaKeyAhead::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) {
      EVP_PKEY_free(m_ready);
      m_ready = nullptr;
      return;
    }
    m_stop = true;
    m_want = false;
    thread = std::move(m_thread);
  }
  m_cv.notify_all();
  thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  EVP_PKEY_free(m_ready);  // clears the private numbers
  m_ready = nullptr;
  m_generating = false;
  m_stop = false;
  m_cv.notify_all();
}

// OpenSSL calls it as the prime search goes on: 0 abandons the generation.
int CRsaKeyAhead::Progress(EVP_PKEY_CTX* ctx) {
  const auto* self = static_cast<const CRsaKeyAhead*>(EVP_PKEY_CTX_get_app_data(ctx));
  return self->m_stop.load(std::memory_order_relaxed) ? 0 : 1;
}

void CRsaKeyAhead::Run() {
  pthread_setname_np(pthread_self(), "rsakeyahead");
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_cv.wait(lock, [&] { return m_stop || (m_want && m_ready == nullptr); });
    if (m_stop) return;
    m_want = false;
    m_generating = true;
    m_failed = false;
    const uint64_t serial = ++m_generations;
    m_cv.notify_all();
    lock.unlock();

    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) {
      EVP_PKEY_CTX_set_app_data(ctx, this);
      EVP_PKEY_CTX_set_cb(ctx, &CRsaKeyAhead::Progress);
      if (EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, static_cast<int>(mtutils_keyahead::kBits)) != 1 ||
          EVP_PKEY_generate(ctx, &key) != 1) {
        EVP_PKEY_free(key);
        key = nullptr;
      }
      EVP_PKEY_CTX_free(ctx);
    }

    lock.lock();
    m_generating = false;
    if (key != nullptr && !m_stop) {
      m_ready = key;
      m_readySerial = serial;
    } else {
      EVP_PKEY_free(key);
      m_failed = key == nullptr && !m_stop;
    }
    m_cv.notify_all();
  }
}

int CRsaKeyAhead::Take(uint8_t* public_der, uint32_t* public_length, uint8_t* private_der, uint32_t* private_length,
                       TKeyPairOrigin* origin) {
  if (public_length != nullptr) *public_length = 0;
  if (private_length != nullptr) *private_length = 0;
  if (public_der == nullptr || public_length == nullptr || private_der == nullptr || private_length == nullptr) return 1;

  TKeyPairOrigin from;
  EVP_PKEY* key = nullptr;
  bool own = false;  // generate on this thread
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    from.readyWhenAsked = m_ready != nullptr;
    // A request the thread has not picked up yet (the key before this one
    // was taken a moment ago) is as good as under way: it is waited for too.
    const auto asked = [&] { return m_want && m_thread.joinable() && !m_stop; };
    if (m_ready == nullptr && (m_generating || asked())) {
      // The one generation under way, and no other.
      m_cv.wait(lock, [&] { return m_ready != nullptr || m_stop || (!m_generating && !asked()); });
    }
    if (m_ready != nullptr) {
      key = std::exchange(m_ready, nullptr);
      from.serial = m_readySerial;
      from.madeOn = m_thread.get_id();
      if (m_thread.joinable() && !m_stop) m_want = true;  // the next one, at once
      m_cv.notify_all();
    } else if (m_failed) {
      m_failed = false;  // that generation was this handshake's: no second one now
      if (m_thread.joinable() && !m_stop) m_want = true;
      m_cv.notify_all();
    } else {
      // Nothing under way (never started, or stopped): this thread
      // generates.
      m_want = false;
      own = true;
      from.serial = ++m_generations;
      from.madeOn = std::this_thread::get_id();
    }
  }

  if (own) {
    GenRsaKeyPair(public_der, public_length, private_der, private_length);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable() && !m_stop && m_ready == nullptr && !m_generating) m_want = true;
    m_last = from;
    m_cv.notify_all();
    if (origin != nullptr) *origin = from;
    return 1;
  }
  if (key != nullptr) {
    if (!mtutils_keyahead::WriteDer(key, public_der, public_length, private_der, private_length)) {
      *public_length = 0;
      *private_length = 0;
    }
    EVP_PKEY_free(key);
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_last = from;
  if (origin != nullptr) *origin = from;
  return 1;
}

bool CRsaKeyAhead::WaitReady(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, limit, [&] { return m_ready != nullptr; });
}

bool CRsaKeyAhead::WaitGenerating(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cv.wait_for(lock, limit, [&] { return m_generating || m_ready != nullptr; });
}

std::string CRsaKeyAhead::ReadyPublicKey() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_ready == nullptr) return {};
  const int size = i2d_PUBKEY(m_ready, nullptr);
  if (size <= 0) return {};
  std::string der(static_cast<size_t>(size), '\0');
  auto* p = reinterpret_cast<unsigned char*>(der.data());
  if (i2d_PUBKEY(m_ready, &p) != size) return {};
  return der;
}

uint64_t CRsaKeyAhead::Generations() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_generations;
}

TKeyPairOrigin CRsaKeyAhead::LastOrigin() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_last;
}

std::thread::id CRsaKeyAhead::ThreadId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_thread.get_id();
}

}  // namespace MTUTILS
