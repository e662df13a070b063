// Jabber ids.
#include "xmppengine/jid.h"

namespace buzz {

namespace jid_cpp {

// Parses, checks, compares and prints Jabber ids of the form node@domain/resource. Both
// constructors lowercase node and domain, keep the resource's case, then run the part checks; a
// failure clears all three parts, and the comparisons and Str() rely on that.
constexpr size_t kMaxPartBytes = 1023;

// Folds only A-Z, whatever the locale; bytes of multi-byte UTF-8 characters pass unchanged.
std::string LowerAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Takes unsigned char so that bytes from 0x80 up do not turn negative and count as controls.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// An empty node passes, since a domain may stand alone; the limit counts bytes, not characters.
bool NodeOk(const std::string& node) {
  if (node.size() > kMaxPartBytes) return false;
  for (unsigned char c : node) {
    if (IsControl(c)) return false;
    switch (c) {
      case ' ': case '"': case '&': case '\'': case '/': case ':': case '<': case '>': case '@':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool DomainOk(const std::string& domain) {
  if (domain.empty() || domain.size() > kMaxPartBytes) return false;
  for (unsigned char c : domain) {
    if (IsControl(c)) return false;
    switch (c) {
      // Unlike in a node, ':' is allowed here, so "host:5222" passes.
      case ' ': case '"': case '&': case '\'': case '/': case '<': case '>': case '@': case '\\':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool ResourceOk(const std::string& resource) {
  if (resource.size() > kMaxPartBytes) return false;
  for (unsigned char c : resource) {
    if (IsControl(c)) return false;
  }
  return true;
}

}  // namespace jid_cpp

Jid::Jid(const std::string& text) {
  // The resource is everything after the first slash (it may hold '@' and
  // '/'); the node is what comes before an '@' ahead of that slash.
  size_t slash = text.find('/');
  std::string bare = slash == std::string::npos ? text : text.substr(0, slash);
  // With "a@b@c" the domain becomes "b@c", which DomainOk refuses.
  size_t at = bare.find('@');
  bool empty_part = false;
  if (at != std::string::npos) {
    node_ = jid_cpp::LowerAscii(bare.substr(0, at));
    domain_ = jid_cpp::LowerAscii(bare.substr(at + 1));
    // Remembered because NodeOk and ResourceOk accept empty parts: "@host" and "host/" must fail,
    // though "host" is valid.
    empty_part = node_.empty();
  } else {
    domain_ = jid_cpp::LowerAscii(bare);
  }
  if (slash != std::string::npos) {
    resource_ = text.substr(slash + 1);
    empty_part = empty_part || resource_.empty();
  }
  valid_ = !empty_part && jid_cpp::NodeOk(node_) && jid_cpp::DomainOk(domain_) && jid_cpp::ResourceOk(resource_);
  if (!valid_) node_.clear(), domain_.clear(), resource_.clear();
}

// Here an empty node or resource simply means that part is absent, which BareJid() uses to drop
// the resource.
Jid::Jid(const std::string& node, const std::string& domain, const std::string& resource)
    : node_(jid_cpp::LowerAscii(node)), domain_(jid_cpp::LowerAscii(domain)), resource_(resource) {
  valid_ = jid_cpp::NodeOk(node_) && jid_cpp::DomainOk(domain_) && jid_cpp::ResourceOk(resource_);
  if (!valid_) node_.clear(), domain_.clear(), resource_.clear();
}

Jid Jid::BareJid() const {
  if (!valid_) return Jid();
  return Jid(node_, domain_, std::string());
}

// Invalid ids never match here, whereas operator== treats two ids that failed to parse as equal.
bool Jid::BareEquals(const Jid& other) const {
  return valid_ && other.valid_ && node_ == other.node_ && domain_ == other.domain_;
}

std::string Jid::Str() const {
  if (!valid_) return std::string();
  std::string out;
  if (!node_.empty()) out = node_ + "@";
  out += domain_;
  if (!resource_.empty()) out += "/" + resource_;
  return out;
}

bool Jid::operator==(const Jid& other) const {
  return valid_ == other.valid_ && node_ == other.node_ && domain_ == other.domain_ && resource_ == other.resource_;
}

}  // namespace buzz
