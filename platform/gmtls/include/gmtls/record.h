#pragma once
// The record layer of GMSSL 1.1 and the QKN suites: TLS 1.1-style records
// (RFC 4346 section 6.2) over a byte stream.
//
// - Header: type (1), version (2), length (2); fragments of at most 2^14
//   plaintext bytes; a protected fragment of at most 2^14 + 2048 bytes.
// - Before the change-cipher-spec switch records are plaintext. After it a
//   CBC record is explicit IV || E(data || MAC || padding), the MAC over
//   seq_num (8) || type || version || length || data: HMAC-SM3 with SM4-CBC,
//   HMAC-SHA256 with AES-256-CBC, and for QTSM4-CBC the QTSM3 digest keyed
//   through digest control 1001 (qt_objects.h).
// - Opening a record checks padding and MAC without an early exit on either
//   and answers both faults with the one alert bad_record_mac.
// - The version field is 0x0101 on GMSSL records and 0x0303 on QKN records;
//   once the version is fixed a record with another one is refused.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gmtls/suites.h"

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;

namespace gmtls {

// A byte stream under the record layer (and the handshake).
struct StreamIo {
  virtual ~StreamIo() = default;
  // Up to len bytes: the count read, 0 at the end of the stream, -1 on error.
  virtual long Read(uint8_t* buf, size_t len) = 0;
  // Up to len bytes: the count written (at least 1), -1 on error.
  virtual long Write(const uint8_t* buf, size_t len) = 0;
  // True when a read now would fail for want of time however soon the bytes
  // came (a deadline that has passed): the record layer asks it before it
  // hands out a record that it read ahead, which a read at this point would
  // have brought.
  virtual bool Expired() { return false; }
};

// The milliseconds of a monotonic clock.
using MonotonicMs = std::function<int64_t()>;

// A connected socket (or pipe) descriptor; blocking; EINTR is retried; a
// write to a socket whose peer has gone fails (-1, EPIPE) without SIGPIPE.
// Does not own the descriptor.
class FdStreamIo : public StreamIo {
 public:
  explicit FdStreamIo(int fd) : fd_(fd) {}
  long Read(uint8_t* buf, size_t len) override;
  long Write(const uint8_t* buf, size_t len) override;
  bool Expired() override;
  int fd() const { return fd_; }

  // A deadline on `clock` (nullptr: the steady clock) for every read and
  // write until ClearDeadline: they wait for the descriptor no longer than
  // it, and past it fail (-1, ETIMEDOUT) with timed_out() true. A caller's
  // clock is looked at every kDeadlineSliceMs of waiting. Under a deadline
  // a socket is read and written without blocking first, and waited for
  // only when it has nothing (or no room); the deadline is looked at before
  // every attempt all the same.
  void SetDeadline(int64_t deadline_ms, MonotonicMs clock);
  void ClearDeadline();
  bool timed_out() const { return timed_out_; }
  static constexpr int kDeadlineSliceMs = 20;

 private:
  // Waits until the descriptor is ready for `events` or the deadline
  // passes (false).
  bool Wait(short events);
  // The milliseconds left before the deadline; at or past it marks the time
  // out (false, ETIMEDOUT).
  bool Left(int64_t* left);
  // A socket under a deadline: a receive (events POLLIN) or a send (POLLOUT)
  // without blocking, a wait only when there is nothing (or no room); the
  // deadline before each attempt. kNotSocket when the descriptor is none.
  static constexpr long kNotSocket = -2;
  long OnSocketUntilDeadline(short events, uint8_t* buf, size_t len);

  int fd_;
  bool not_socket_ = false;  // a receive failed with ENOTSOCK: plain reads
  bool has_deadline_ = false;
  int64_t deadline_ms_ = 0;
  MonotonicMs clock_;
  bool timed_out_ = false;
};

enum ContentType : uint8_t {
  kContentChangeCipherSpec = 20,
  kContentAlert = 21,
  kContentHandshake = 22,
  kContentApplicationData = 23,
};

enum AlertLevel : uint8_t { kAlertWarning = 1, kAlertFatal = 2 };

// Alert descriptions as TLS codes them (RFC 5246 section 7.2).
enum AlertDescription : uint8_t {
  kAlertCloseNotify = 0,
  kAlertUnexpectedMessage = 10,
  kAlertBadRecordMac = 20,
  kAlertDecryptionFailed = 21,
  kAlertRecordOverflow = 22,
  kAlertHandshakeFailure = 40,
  kAlertBadCertificate = 42,
  kAlertUnsupportedCertificate = 43,
  kAlertCertificateRevoked = 44,
  kAlertCertificateExpired = 45,
  kAlertCertificateUnknown = 46,
  kAlertIllegalParameter = 47,
  kAlertUnknownCa = 48,
  kAlertAccessDenied = 49,
  kAlertDecodeError = 50,
  kAlertDecryptError = 51,
  kAlertProtocolVersion = 70,
  kAlertInsufficientSecurity = 71,
  kAlertInternalError = 80,
  kAlertUserCanceled = 90,
  kAlertNoRenegotiation = 100,
};

inline constexpr size_t kRecordHeaderLen = 5;
inline constexpr size_t kMaxPlaintextLen = 16384;
inline constexpr size_t kMaxCiphertextLen = 16384 + 2048;

// One direction's record protection of a suite.
class RecordCipher {
 public:
  // The cipher and MAC of `suite` under the given keys; nullptr when they
  // cannot be fetched from `libctx` or a key length is wrong. The keys are
  // copied and wiped when the object goes.
  static std::unique_ptr<RecordCipher> Create(const CipherSuite& suite, const uint8_t* mac_key, size_t mac_key_len,
                                              const uint8_t* key, size_t key_len, OSSL_LIB_CTX* libctx = nullptr);
  virtual ~RecordCipher() = default;

  virtual size_t mac_size() const = 0;
  virtual size_t block_size() const = 0;
  // The largest protected fragment for plain_len bytes.
  virtual size_t SealedLen(size_t plain_len) const = 0;
  // Writes the protected fragment of `data` (type, version and sequence
  // number as the MAC covers them) to out[0..*out_len); `out` has room for
  // SealedLen(len). False on a failure of the crypto library.
  virtual bool Seal(uint64_t seq, uint8_t type, uint16_t version, const uint8_t* data, size_t len, uint8_t* out,
                    size_t* out_len) = 0;
  // Opens a protected fragment in place: the plaintext is frag[0..*plain_len).
  // False (bad_record_mac) for a wrong MAC, wrong padding or a fragment too
  // short or not whole blocks; both checks run in full either way.
  virtual bool Open(uint64_t seq, uint8_t type, uint16_t version, uint8_t* frag, size_t len, size_t* plain_len) = 0;
};

// The record keys of both directions cut from a key block (prf.h
// KeyBlockLayout order); `is_client` chooses which is the write side.
struct RecordCiphers {
  std::unique_ptr<RecordCipher> read;
  std::unique_ptr<RecordCipher> write;
};
bool CiphersFromKeyBlock(const CipherSuite& suite, const uint8_t* key_block, size_t len, bool is_client,
                         RecordCiphers* out, OSSL_LIB_CTX* libctx = nullptr);

enum class RecordStatus {
  kOk,        // a record (or a write) is done
  kNeedMore,  // Intake: the bytes hold no whole record yet
  kEof,       // the stream ended at a record boundary
  kIoError,   // the stream failed, or ended inside a record
  kFatal,     // the peer's bytes are refused: alert() is the alert to send
};

struct Record {
  uint8_t type = 0;
  uint16_t version = 0;
  std::vector<uint8_t> data;  // plaintext
};

class RecordLayer {
 public:
  explicit RecordLayer(StreamIo* io);
  ~RecordLayer();
  RecordLayer(const RecordLayer&) = delete;
  RecordLayer& operator=(const RecordLayer&) = delete;

  // The version written in record headers (0x0301 until set, as a first
  // ClientHello record carries it). Until SetVersion(v, true) any
  // incoming version with major 3 or 0x0101 is taken (the first flight);
  // afterwards only `version`.
  void SetVersion(uint16_t version, bool strict);
  uint16_t version() const { return version_; }

  // Pending states, made current by the change-cipher-spec switch.
  void SetPendingRead(std::unique_ptr<RecordCipher> cipher);
  void SetPendingWrite(std::unique_ptr<RecordCipher> cipher);
  void SetPending(RecordCiphers ciphers);
  // The switch: pending state becomes current, sequence number 0. False when
  // nothing is pending.
  bool ActivateRead();
  bool ActivateWrite();
  bool read_protected() const { return read_ != nullptr; }
  bool write_protected() const { return write_ != nullptr; }
  uint64_t read_seq() const { return read_seq_; }
  uint64_t write_seq() const { return write_seq_; }

  // Writes `data` as records of `type` of at most 2^14 bytes each (one empty
  // record for len 0) under the current write state.
  RecordStatus Write(uint8_t type, const uint8_t* data, size_t len);
  // Writes the change-cipher-spec record (the byte 1) under the current
  // write state, then switches the write state (ActivateWrite).
  RecordStatus SendChangeCipherSpec();
  RecordStatus SendAlert(AlertLevel level, AlertDescription description);

  // Reads one record from the stream and opens it. A change-cipher-spec
  // record must be the single byte 1; the caller switches the read state
  // (ActivateRead) when the handshake expects it.
  RecordStatus Read(Record* out);
  // The same on bytes in memory: kOk with the record and *consumed,
  // kNeedMore, or kFatal. After one kFatal every later Read and Intake
  // answers kFatal with the same alert (writes, such as that alert, go on).
  RecordStatus Intake(const uint8_t* data, size_t len, size_t* consumed, Record* out);

  // The alert to send after kFatal.
  AlertDescription alert() const { return alert_; }

 private:
  RecordStatus Refuse(AlertDescription alert, int reason);
  RecordStatus WriteOne(uint8_t type, const uint8_t* data, size_t len);
  RecordStatus WriteAll(const uint8_t* data, size_t len);

  StreamIo* io_;
  uint16_t version_ = 0x0301;
  bool strict_version_ = false;
  std::unique_ptr<RecordCipher> read_, write_, pending_read_, pending_write_;
  uint64_t read_seq_ = 0;
  uint64_t write_seq_ = 0;
  AlertDescription alert_ = kAlertInternalError;
  bool refused_ = false;
  // Bytes read from the stream and not yet taken as records: in_[in_at_,
  // in_end_). Before this side's records are protected a read takes what
  // the stream has, up to the buffer's room, so that a flight of handshake
  // records arrives in few reads; after, exactly the rest of one record.
  // in_used_ is how much of the buffer ever held stream bytes (wiped at the
  // end).
  std::vector<uint8_t> in_;
  size_t in_at_ = 0;
  size_t in_end_ = 0;
  size_t in_used_ = 0;
  std::vector<uint8_t> out_;  // one protected record being written
};

}  // namespace gmtls
