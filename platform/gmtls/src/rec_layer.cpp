// The record layer: framing, version checks, the change-cipher-spec switch
// and fragmentation over a StreamIo.

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "gmtls/errors.h"
#include "gmtls/record.h"

namespace gmtls {

void FdStreamIo::SetDeadline(int64_t deadline_ms, MonotonicMs clock) {
  has_deadline_ = true;
  deadline_ms_ = deadline_ms;
  clock_ = std::move(clock);
  timed_out_ = false;
}

void FdStreamIo::ClearDeadline() {
  has_deadline_ = false;
  clock_ = nullptr;
}

bool FdStreamIo::Left(int64_t* left) {
  const int64_t now = clock_ ? clock_()
                             : std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
  *left = deadline_ms_ - now;
  if (*left <= 0) {
    timed_out_ = true;
    errno = ETIMEDOUT;
    return false;
  }
  return true;
}

namespace gmtls_rec_layer {

// One poll of a wait for the deadline: `left` at most, a slice of a
// caller's clock.
int PollSlice(int fd, short events, int64_t left, bool caller_clock) {
  const int64_t wait =
      caller_clock ? std::min<int64_t>(left, FdStreamIo::kDeadlineSliceMs) : std::min<int64_t>(left, INT_MAX);
  pollfd p = {fd, events, 0};
  return ::poll(&p, 1, static_cast<int>(wait));
}

}  // namespace gmtls_rec_layer

bool FdStreamIo::Wait(short events) {
  for (;;) {
    int64_t left = 0;
    if (!Left(&left)) return false;
    const int rc = gmtls_rec_layer::PollSlice(fd_, events, left, static_cast<bool>(clock_));
    if (rc > 0) return true;  // ready, or hung up or failed: the call says which
    if (rc < 0 && errno != EINTR) return false;
  }
}

bool FdStreamIo::Expired() {
  int64_t left = 0;
  return has_deadline_ && !Left(&left);
}

long FdStreamIo::OnSocketUntilDeadline(short events, uint8_t* buf, size_t len) {
  // After the socket is reported ready the attempt follows at once, as a
  // read or write follows its wait.
  const bool receive = events == POLLIN;
  bool ready = false;
  int64_t left = 0;
  for (;;) {
    const bool woke = ready;
    ready = false;
    if (!woke && !Left(&left)) return -1;
    const ssize_t n = receive ? ::recv(fd_, buf, len, MSG_DONTWAIT) : ::send(fd_, buf, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0 || (receive && n == 0)) return static_cast<long>(n);
    if (n == 0) return -1;
    if (errno == ENOTSOCK) return kNotSocket;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (woke) continue;  // reported ready with nothing there (or no room): the deadline again
    const int rc = gmtls_rec_layer::PollSlice(fd_, events, left, static_cast<bool>(clock_));
    if (rc > 0) {
      ready = true;  // ready, or hung up or failed: the attempt says which
    } else if (rc < 0 && errno != EINTR) {
      return -1;
    }
  }
}

long FdStreamIo::Read(uint8_t* buf, size_t len) {
  if (has_deadline_ && !not_socket_) {
    const long n = OnSocketUntilDeadline(POLLIN, buf, len);
    if (n != kNotSocket) return n;
    not_socket_ = true;
  }
  for (;;) {
    if (has_deadline_ && !Wait(POLLIN)) return -1;
    const ssize_t n = ::read(fd_, buf, len);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR && !(has_deadline_ && errno == EAGAIN)) return -1;
  }
}

long FdStreamIo::Write(const uint8_t* buf, size_t len) {
  if (has_deadline_ && !not_socket_) {
    // Under a deadline a write takes what the descriptor has room for.
    const long n = OnSocketUntilDeadline(POLLOUT, const_cast<uint8_t*>(buf), len);
    if (n != kNotSocket) return n;
    not_socket_ = true;
  }
  const int flags = MSG_NOSIGNAL | (has_deadline_ ? MSG_DONTWAIT : 0);
  for (;;) {
    if (has_deadline_ && !Wait(POLLOUT)) return -1;
    // A socket whose peer has gone fails with EPIPE instead of raising SIGPIPE.
    ssize_t n = ::send(fd_, buf, len, flags);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, buf, len);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EINTR || (has_deadline_ && (errno == EAGAIN || errno == EWOULDBLOCK)))) continue;
    return -1;
  }
}

namespace gmtls_rec_layer {

bool KnownType(uint8_t t) {
  return t == kContentChangeCipherSpec || t == kContentAlert || t == kContentHandshake ||
         t == kContentApplicationData;
}

}  // namespace gmtls_rec_layer

RecordLayer::RecordLayer(StreamIo* io) : io_(io) {}

RecordLayer::~RecordLayer() {
  if (in_used_ != 0) OPENSSL_cleanse(in_.data(), in_used_);
  if (!out_.empty()) OPENSSL_cleanse(out_.data(), out_.size());
}

void RecordLayer::SetVersion(uint16_t version, bool strict) {
  version_ = version;
  strict_version_ = strict;
}

void RecordLayer::SetPendingRead(std::unique_ptr<RecordCipher> cipher) { pending_read_ = std::move(cipher); }
void RecordLayer::SetPendingWrite(std::unique_ptr<RecordCipher> cipher) { pending_write_ = std::move(cipher); }
void RecordLayer::SetPending(RecordCiphers ciphers) {
  pending_read_ = std::move(ciphers.read);
  pending_write_ = std::move(ciphers.write);
}

bool RecordLayer::ActivateRead() {
  if (!pending_read_) {
    GMTLS_ERR(SSL_F_TLS1_CHANGE_CIPHER_STATE, GMTLS_R_INTERNAL_ERROR);
    return false;
  }
  read_ = std::move(pending_read_);
  read_seq_ = 0;
  return true;
}

bool RecordLayer::ActivateWrite() {
  if (!pending_write_) {
    GMTLS_ERR(SSL_F_TLS1_CHANGE_CIPHER_STATE, GMTLS_R_INTERNAL_ERROR);
    return false;
  }
  write_ = std::move(pending_write_);
  write_seq_ = 0;
  return true;
}

RecordStatus RecordLayer::Refuse(AlertDescription alert, int reason) {
  alert_ = alert;
  refused_ = true;
  GMTLS_ERR(SSL_F_SSL3_GET_RECORD, reason);
  return RecordStatus::kFatal;
}

RecordStatus RecordLayer::WriteAll(const uint8_t* data, size_t len) {
  while (len > 0) {
    const long n = io_->Write(data, len);
    if (n <= 0 || static_cast<size_t>(n) > len) return RecordStatus::kIoError;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return RecordStatus::kOk;
}

RecordStatus RecordLayer::WriteOne(uint8_t type, const uint8_t* data, size_t len) {
  size_t frag_len = len;
  if (write_) {
    if (write_seq_ == UINT64_MAX) {
      GMTLS_ERR(SSL_F_SSL3_WRITE_BYTES, GMTLS_R_INTERNAL_ERROR);
      return RecordStatus::kIoError;
    }
    out_.resize(kRecordHeaderLen + write_->SealedLen(len));
    if (!write_->Seal(write_seq_, type, version_, data, len, out_.data() + kRecordHeaderLen, &frag_len)) {
      GMTLS_ERR(SSL_F_TLS1_ENC, GMTLS_R_EVP_LIB);
      return RecordStatus::kIoError;
    }
    ++write_seq_;
  } else {
    out_.resize(kRecordHeaderLen + len);
    if (len) std::memcpy(out_.data() + kRecordHeaderLen, data, len);
  }
  uint8_t* h = out_.data();
  h[0] = type;
  h[1] = static_cast<uint8_t>(version_ >> 8);
  h[2] = static_cast<uint8_t>(version_);
  h[3] = static_cast<uint8_t>(frag_len >> 8);
  h[4] = static_cast<uint8_t>(frag_len);
  const RecordStatus st = WriteAll(out_.data(), kRecordHeaderLen + frag_len);
  return st;
}

RecordStatus RecordLayer::Write(uint8_t type, const uint8_t* data, size_t len) {
  if (len == 0) return WriteOne(type, data, 0);
  while (len > 0) {
    const size_t n = len < kMaxPlaintextLen ? len : kMaxPlaintextLen;
    const RecordStatus st = WriteOne(type, data, n);
    if (st != RecordStatus::kOk) return st;
    data += n;
    len -= n;
  }
  return RecordStatus::kOk;
}

RecordStatus RecordLayer::SendChangeCipherSpec() {
  static const uint8_t kCcs = 1;
  const RecordStatus st = WriteOne(kContentChangeCipherSpec, &kCcs, 1);
  if (st != RecordStatus::kOk) return st;
  return ActivateWrite() ? RecordStatus::kOk : RecordStatus::kIoError;
}

RecordStatus RecordLayer::SendAlert(AlertLevel level, AlertDescription description) {
  const uint8_t body[2] = {static_cast<uint8_t>(level), static_cast<uint8_t>(description)};
  return WriteOne(kContentAlert, body, sizeof(body));
}

RecordStatus RecordLayer::Intake(const uint8_t* data, size_t len, size_t* consumed, Record* out) {
  if (refused_) return RecordStatus::kFatal;  // nothing more is read after a refusal
  if (len < kRecordHeaderLen) return RecordStatus::kNeedMore;
  const uint8_t type = data[0];
  const uint16_t version = static_cast<uint16_t>((data[1] << 8) | data[2]);
  const size_t frag_len = (static_cast<size_t>(data[3]) << 8) | data[4];
  if (!gmtls_rec_layer::KnownType(type)) return Refuse(kAlertUnexpectedMessage, SSL_R_UNEXPECTED_RECORD);
  if (strict_version_ ? version != version_ : ((version >> 8) != 3 && version != 0x0101)) {
    return Refuse(kAlertProtocolVersion, SSL_R_WRONG_VERSION_NUMBER);
  }
  if (read_ ? frag_len > kMaxCiphertextLen : frag_len > kMaxPlaintextLen) {
    return Refuse(kAlertRecordOverflow, read_ ? SSL_R_ENCRYPTED_LENGTH_TOO_LONG : SSL_R_PACKET_LENGTH_TOO_LONG);
  }
  if (len - kRecordHeaderLen < frag_len) return RecordStatus::kNeedMore;

  out->type = type;
  out->version = version;
  out->data.assign(data + kRecordHeaderLen, data + kRecordHeaderLen + frag_len);
  if (read_) {
    if (read_seq_ == UINT64_MAX) return Refuse(kAlertInternalError, GMTLS_R_INTERNAL_ERROR);
    size_t plain = 0;
    if (!read_->Open(read_seq_, type, version, out->data.data(), frag_len, &plain)) {
      OPENSSL_cleanse(out->data.data(), out->data.size());
      out->data.clear();
      return Refuse(kAlertBadRecordMac, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
    }
    ++read_seq_;
    if (plain > kMaxPlaintextLen) return Refuse(kAlertRecordOverflow, SSL_R_DATA_LENGTH_TOO_LONG);
    out->data.resize(plain);
  }
  if (type == kContentChangeCipherSpec && (out->data.size() != 1 || out->data[0] != 1)) {
    return Refuse(kAlertDecodeError, SSL_R_BAD_CHANGE_CIPHER_SPEC);
  }
  if (type == kContentAlert && out->data.size() != 2) return Refuse(kAlertDecodeError, SSL_R_LENGTH_MISMATCH);
  *consumed = kRecordHeaderLen + frag_len;
  return RecordStatus::kOk;
}

RecordStatus RecordLayer::Read(Record* out) {
  // Bytes read ahead hold the next record, or part of it: they are taken
  // only while a read could still be, as the read that would have brought
  // them would have failed.
  if (!refused_ && in_end_ > in_at_ && io_->Expired()) return RecordStatus::kIoError;
  for (;;) {
    size_t consumed = 0;
    const size_t have = in_end_ - in_at_;
    const RecordStatus st = Intake(in_.data() + in_at_, have, &consumed, out);
    if (st == RecordStatus::kOk) {
      in_at_ += consumed;
      if (in_at_ == in_end_) in_at_ = in_end_ = 0;
      return st;
    }
    if (st != RecordStatus::kNeedMore) return st;
    // At least the rest of this record (its header, then its fragment).
    // Until this side protects its own records (its ChangeCipherSpec), the
    // peer can send only handshake records, and a read takes whatever else
    // the stream has room for: a flight comes in one read. From then on
    // the peer's application data may follow, and a read takes exactly the
    // rest of the record, as a read without read-ahead does: a caller that
    // waits for the descriptor before it reads finds the next record still
    // in the stream, not held here where the descriptor cannot show it.
    size_t need = kRecordHeaderLen;
    if (have >= kRecordHeaderLen) need += (static_cast<size_t>(in_[in_at_ + 3]) << 8) | in_[in_at_ + 4];
    if (in_.empty()) in_.resize(kRecordHeaderLen + kMaxCiphertextLen);
    if (in_.size() - in_at_ < need) {
      std::memmove(in_.data(), in_.data() + in_at_, have);
      in_at_ = 0;
      in_end_ = have;
    }
    const size_t room = write_ == nullptr ? in_.size() - in_end_ : need - have;
    const long n = io_->Read(in_.data() + in_end_, room);
    if (n <= 0 || static_cast<size_t>(n) > room) {
      if (n == 0 && have == 0) return RecordStatus::kEof;
      if (n == 0) GMTLS_ERR(SSL_F_SSL3_GET_RECORD, SSL_R_LENGTH_TOO_SHORT);
      return RecordStatus::kIoError;
    }
    in_end_ += static_cast<size_t>(n);
    in_used_ = std::max(in_used_, in_end_);
  }
}

}  // namespace gmtls
