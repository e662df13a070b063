/*
 * Builds and parses the bodies of handshake messages. The builders append fields to a Writer in
 * wire order and return its buffer. The parsers walk a Reader that checks the bytes left before it
 * moves, and they open a length-prefixed list as a second Reader over the same bytes. Finding the
 * outer Reader empty afterwards is how trailing bytes are caught. Bodies carry no header until
 * Frame adds it. Parsers may fill part of their output before they fail, so the output counts only
 * after true.
 */
#include "hs_msg.h"

#include <algorithm>

namespace gmtls::hs {

bool Reader::U8(uint32_t* v) {
  // On short input neither the position nor *v changes. Callers that have already checked the
  // length rely on this when they ignore the result.
  if (left() < 1) return false;
  *v = p_[at_];
  at_ += 1;
  return true;
}

bool Reader::U16(uint32_t* v) {
  if (left() < 2) return false;
  *v = (static_cast<uint32_t>(p_[at_]) << 8) | p_[at_ + 1];
  at_ += 2;
  return true;
}

bool Reader::U24(uint32_t* v) {
  if (left() < 3) return false;
  *v = (static_cast<uint32_t>(p_[at_]) << 16) | (static_cast<uint32_t>(p_[at_ + 1]) << 8) | p_[at_ + 2];
  at_ += 3;
  return true;
}

bool Reader::Take(size_t n, const uint8_t** out) {
  // Comparing n with what is left, rather than adding it to at_, keeps a huge n from wrapping
  // around.
  if (left() < n) return false;
  *out = p_ + at_;
  at_ += n;
  return true;
}

bool Reader::Take(size_t n, Bytes* out) {
  const uint8_t* p = nullptr;
  if (!Take(n, &p)) return false;
  // Copies the bytes, so unlike the pointer form the result outlives the input buffer.
  out->assign(p, p + n);
  return true;
}

bool Reader::Vector(int width, Reader* inner) {
  uint32_t n = 0;
  // A width other than 1 or 2 is read as 3. With width 2, the bytes 00 03 aa bb cc give an inner
  // reader of 3 bytes and move this one by 5. If the body is cut short, the prefix has still been
  // consumed.
  const bool ok = width == 1 ? U8(&n) : width == 2 ? U16(&n) : U24(&n);
  const uint8_t* p = nullptr;
  if (!ok || !Take(n, &p)) return false;
  *inner = Reader(p, n);
  return true;
}

Bytes Frame(uint8_t type, const Bytes& body) {
  Writer w;
  w.U8(type);
  // The length covers the body alone and must fit in 24 bits: type 1 with a 5-byte body starts 01
  // 00 00 05.
  w.U24(static_cast<uint32_t>(body.size()));
  w.Put(body);
  // bytes() returns a reference, so without the move the buffer would be copied.
  return std::move(w.bytes());
}

void PutVector16(Writer* w, const Bytes& b) {
  w->U16(static_cast<uint32_t>(b.size()));
  w->Put(b);
}

Bytes BuildClientHello(const ClientHello& hello) {
  Writer w;
  w.U16(hello.version);
  w.Put(hello.random, sizeof hello.random);
  w.U8(static_cast<uint32_t>(hello.session_id.size()));
  w.Put(hello.session_id);
  // The prefix counts bytes, not suites: two suites give 4.
  w.U16(static_cast<uint32_t>(hello.suites.size() * 2));
  for (uint16_t s : hello.suites) w.U16(s);
  w.U8(1);
  w.U8(0);  // null compression
  Writer ext;
  if (!hello.sigalgs.empty()) {
    ext.U16(kExtSignatureAlgorithms);
    // Two lengths nest here. With two schemes the list is 4 bytes, and the extension body is 6
    // because it includes the list's own 2-byte prefix.
    ext.U16(static_cast<uint32_t>(2 + hello.sigalgs.size() * 2));
    ext.U16(static_cast<uint32_t>(hello.sigalgs.size() * 2));
    for (uint16_t s : hello.sigalgs) ext.U16(s);
  }
  if (!hello.versions.empty()) {
    ext.U16(kExtSupportedVersions);
    // This list has a 1-byte prefix, so two versions make a body of 5 bytes, not 6.
    ext.U16(static_cast<uint32_t>(1 + hello.versions.size() * 2));
    ext.U8(static_cast<uint32_t>(hello.versions.size() * 2));
    for (uint16_t v : hello.versions) ext.U16(v);
  }
  // With no extensions even the block's length is left out; ParseClientHello accepts a hello that
  // ends there.
  if (!ext.bytes().empty()) PutVector16(&w, ext.bytes());
  return std::move(w.bytes());
}

bool ParseClientHello(const uint8_t* p, size_t n, ClientHello* hello) {
  Reader r(p, n);
  uint32_t version = 0;
  const uint8_t* random = nullptr;
  Reader sid(nullptr, 0), suites(nullptr, 0), comp(nullptr, 0);
  // The order of the tests is the order of the fields. At least one whole suite and one
  // compression method must be present.
  if (!r.U16(&version) || !r.Take(32, &random) || !r.Vector(1, &sid) || sid.left() > 32 || !r.Vector(2, &suites) ||
      suites.left() < 2 || suites.left() % 2 != 0 || !r.Vector(1, &comp) || comp.empty())
    return false;
  hello->version = static_cast<uint16_t>(version);
  std::copy(random, random + 32, hello->random);
  sid.Take(sid.left(), &hello->session_id);
  hello->suites.clear();
  while (!suites.empty()) {
    uint32_t s = 0;
    // The result can be ignored: the length was found even above, so two bytes are left whenever
    // the list is not empty.
    suites.U16(&s);
    hello->suites.push_back(static_cast<uint16_t>(s));
  }
  bool has_null = false;
  while (!comp.empty()) {
    uint32_t c = 1;
    comp.U8(&c);
    has_null = has_null || c == 0;
  }
  if (!has_null) return false;
  // Cleared before the early return, so a reused struct does not keep lists from an earlier hello.
  hello->sigalgs.clear();
  hello->versions.clear();
  if (r.empty()) return true;
  Reader exts(nullptr, 0);
  // The extension block must end the message exactly.
  if (!r.Vector(2, &exts) || !r.empty()) return false;
  while (!exts.empty()) {
    uint32_t type = 0;
    Reader body(nullptr, 0);
    // The body is cut out by its own length before the type is looked at, so an unknown extension
    // is stepped over whole.
    if (!exts.U16(&type) || !exts.Vector(2, &body)) return false;
    if (type == kExtSignatureAlgorithms || type == kExtSupportedVersions) {
      // signature_algorithms<2..2^16-2>, versions<2..254>.
      Reader list(nullptr, 0);
      const bool sigalgs = type == kExtSignatureAlgorithms;
      if (!body.Vector(sigalgs ? 2 : 1, &list) || !body.empty() || list.left() % 2 != 0) return false;
      if (!sigalgs && list.empty()) return false;
      std::vector<uint16_t>& out = sigalgs ? hello->sigalgs : hello->versions;
      while (!list.empty()) {
        uint32_t s = 0;
        list.U16(&s);
        out.push_back(static_cast<uint16_t>(s));
      }
    }
  }
  return true;
}

Bytes BuildServerHello(const ServerHello& hello) {
  Writer w;
  w.U16(hello.version);
  w.Put(hello.random, sizeof hello.random);
  w.U8(static_cast<uint32_t>(hello.session_id.size()));
  w.Put(hello.session_id);
  w.U16(hello.suite);
  w.U8(0);
  return std::move(w.bytes());
}

bool ParseServerHello(const uint8_t* p, size_t n, ServerHello* hello) {
  Reader r(p, n);
  uint32_t version = 0, suite = 0, comp = 0;
  const uint8_t* random = nullptr;
  Reader sid(nullptr, 0);
  if (!r.U16(&version) || !r.Take(32, &random) || !r.Vector(1, &sid) || sid.left() > 32 || !r.U16(&suite) ||
      !r.U8(&comp) || comp != 0)
    return false;
  if (!r.empty()) {
    // Extensions: none are asked for, so any that come are skipped whole.
    Reader exts(nullptr, 0);
    if (!r.Vector(2, &exts) || !r.empty()) return false;
    while (!exts.empty()) {
      uint32_t type = 0;
      Reader body(nullptr, 0);
      if (!exts.U16(&type) || !exts.Vector(2, &body)) return false;
    }
  }
  // Output is written only after the last check, so a refused message leaves *hello as it was.
  hello->version = static_cast<uint16_t>(version);
  std::copy(random, random + 32, hello->random);
  sid.Take(sid.left(), &hello->session_id);
  hello->suite = static_cast<uint16_t>(suite);
  return true;
}

Bytes BuildCertificate(const std::vector<Bytes>& ders) {
  Writer list;
  for (const Bytes& d : ders) {
    // Certificates of 500 and 600 bytes make a list of 503 + 603 = 1106 bytes, and a body of 1109
    // with the outer prefix.
    list.U24(static_cast<uint32_t>(d.size()));
    list.Put(d);
  }
  Writer w;
  w.U24(static_cast<uint32_t>(list.bytes().size()));
  w.Put(list.bytes());
  return std::move(w.bytes());
}

bool ParseCertificate(const uint8_t* p, size_t n, std::vector<Bytes>* ders) {
  Reader r(p, n);
  Reader list(nullptr, 0);
  if (!r.Vector(3, &list) || !r.empty()) return false;
  // An empty list is valid and leaves ders empty, which is how a peer says it has no certificate.
  // An empty entry within the list is refused.
  ders->clear();
  while (!list.empty()) {
    Reader one(nullptr, 0);
    if (!list.Vector(3, &one) || one.empty()) return false;
    ders->emplace_back();
    one.Take(one.left(), &ders->back());
  }
  return true;
}

Bytes BuildCertificateRequest(const CertificateRequest& request, bool tls12) {
  Writer w;
  w.U8(static_cast<uint32_t>(request.types.size()));
  w.Put(request.types.data(), request.types.size());
  // Nothing in the bytes tells whether this field is there, so builder and parser must be given
  // the same tls12.
  if (tls12) {
    w.U16(static_cast<uint32_t>(request.sigalgs.size() * 2));
    for (uint16_t s : request.sigalgs) w.U16(s);
  }
  Writer names;
  for (const Bytes& dn : request.authorities) PutVector16(&names, dn);
  PutVector16(&w, names.bytes());
  return std::move(w.bytes());
}

bool ParseCertificateRequest(const uint8_t* p, size_t n, bool tls12, CertificateRequest* request) {
  Reader r(p, n);
  Reader types(nullptr, 0), names(nullptr, 0);
  if (!r.Vector(1, &types) || types.empty()) return false;
  request->types.assign(types.here(), types.here() + types.left());
  request->sigalgs.clear();
  if (tls12) {
    Reader list(nullptr, 0);
    if (!r.Vector(2, &list) || list.empty() || list.left() % 2 != 0) return false;
    while (!list.empty()) {
      uint32_t s = 0;
      list.U16(&s);
      request->sigalgs.push_back(static_cast<uint16_t>(s));
    }
  }
  // The list of names may be empty, but its length prefix must still be present.
  if (!r.Vector(2, &names) || !r.empty()) return false;
  request->authorities.clear();
  while (!names.empty()) {
    Reader dn(nullptr, 0);
    if (!names.Vector(2, &dn) || dn.empty()) return false;
    request->authorities.emplace_back();
    dn.Take(dn.left(), &request->authorities.back());
  }
  return true;
}

Bytes BuildEcParams(const Bytes& point) {
  Writer w;
  w.U8(3);
  w.U16(0);
  // The length is one byte, so the point may have at most 255. A 65-byte point gives 69 bytes in
  // all.
  w.U8(static_cast<uint32_t>(point.size()));
  w.Put(point);
  return std::move(w.bytes());
}

Bytes BuildQknParams(const std::string& identity) {
  Writer w;
  w.U8(1);
  w.U8(0);
  // A 5-byte identity gives 01 00 00 05 and then the text, 9 bytes in all, with no terminating
  // NUL.
  w.U16(static_cast<uint32_t>(identity.size()));
  w.Put(reinterpret_cast<const uint8_t*>(identity.data()), identity.size());
  return std::move(w.bytes());
}

}  // namespace gmtls::hs
