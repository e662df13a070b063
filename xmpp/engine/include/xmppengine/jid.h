#pragma once
// Jabber ids: node@domain/resource. Node and domain are compared and kept in
// ASCII lower case; the resource is kept as given.

#include <string>

namespace buzz {

class Jid {
 public:
  Jid() = default;
  explicit Jid(const std::string& text);
  Jid(const std::string& node, const std::string& domain, const std::string& resource);

  const std::string& node() const { return node_; }
  const std::string& domain() const { return domain_; }
  const std::string& resource() const { return resource_; }
  // Valid: a domain, no part too long (1023 bytes), no character a part may
  // not hold (space, " & ' / : < > @ and control characters in the node;
  // space, " & ' / < > @ \ and control characters in the domain; control
  // characters in the resource), no empty node before an '@' and no empty
  // resource after a '/'. An invalid id keeps no parts (all three empty).
  bool IsValid() const { return valid_; }
  bool IsBare() const { return valid_ && resource_.empty(); }
  bool IsFull() const { return valid_ && !resource_.empty(); }
  Jid BareJid() const;
  bool BareEquals(const Jid& other) const;
  std::string Str() const;
  bool operator==(const Jid& other) const;
  bool operator!=(const Jid& other) const { return !(*this == other); }

 private:
  std::string node_;
  std::string domain_;
  std::string resource_;
  bool valid_ = false;
};

}  // namespace buzz
