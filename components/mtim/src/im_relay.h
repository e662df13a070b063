#pragma once
// The relay of the XMPP client's notifications to the bus: OnXmppNotify is
// the callback given to LibJingleEx::Init; it runs on the client's threads
// (worker and client application), decodes each payload record and posts
// bus messages through ImPostToDispatch. It never touches the im task's
// state; what a handler must finish goes out as an inner message that comes
// back through the bus.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "im_common.h"
#include "xmpp/jinglerecords.h"

// (id, client handle, caller's value from the login, payload, length)
void OnXmppNotify(uint32_t id, void* hApp, uint64_t context, const void* data, uint32_t len);

// The converters of the roster, file-share, configuration, meeting-notice
// and plain notices (ids 16-21, 23-25, 27-30, 35, 40, 41, 43, 56, 57, 62,
// 63, 65), and of the chat rooms (9-12, 14, 15, 36-39, 42, 44-53).
void ImRelayRosterAndFiles(uint32_t id, uint32_t hApp, const void* data, uint32_t len);
void ImRelayRooms(uint32_t id, uint32_t hApp, const void* data, uint32_t len);

// Stream reading of a payload: a copy of at most kImMaxPayload bytes (more,
// a null pointer or 0 bytes read as empty), read in order with a cursor. A
// field (or Skip) that would pass the end is not read (zero / empty) and
// moves the cursor to the end: every field after it reads as zero / empty,
// never from the bytes of the field that did not fit.
class CImPayload {
 public:
  CImPayload(const void* data, uint32_t len) {
    if (data != nullptr && len >= 1 && len <= kImMaxPayload) bytes_.assign(static_cast<const char*>(data), len);
  }
  size_t Size() const { return bytes_.size(); }
  size_t Left() const { return bytes_.size() - pos_; }
  bool Has(size_t n) const { return n <= Left(); }
  void Skip(size_t n) {
    if (Has(n)) {
      pos_ += n;
    } else {
      pos_ = bytes_.size();
    }
  }
  template <class T>
  T Num() {
    T v{};
    if (Has(sizeof(T))) {
      std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
      pos_ += sizeof(T);
    } else {
      pos_ = bytes_.size();
    }
    return v;
  }
  // A fixed field of `width` bytes holding NUL-terminated text.
  std::string Text(size_t width) {
    if (!Has(width)) {
      pos_ = bytes_.size();
      return {};
    }
    const char* p = bytes_.data() + pos_;
    pos_ += width;
    return std::string(p, strnlen(p, width));
  }
  // A record copied whole (zero-filled when the payload does not hold it).
  template <class T>
  T Record() {
    T v{};
    if (Has(sizeof(T))) {
      std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
      pos_ += sizeof(T);
    } else {
      pos_ = bytes_.size();
    }
    return v;
  }
  TJidRecord Jid() {
    TJidRecord j = Record<TJidRecord>();
    j.node[sizeof j.node - 1] = j.domain[sizeof j.domain - 1] = j.resource[sizeof j.resource - 1] = '\0';
    return j;
  }
  // The rest as text, cut to bufSize - 1 bytes (and at its first NUL).
  std::string Rest(size_t bufSize) {
    const size_t n = std::min(Left(), bufSize > 0 ? bufSize - 1 : 0);
    const char* p = bytes_.data() + pos_;
    pos_ = bytes_.size();
    return std::string(p, strnlen(p, n));
  }
  const char* Data() const { return bytes_.data(); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};
