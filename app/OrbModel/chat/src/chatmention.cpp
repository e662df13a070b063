// The mention rendering (see chatmention.h).
#include "chatmention.h"

#include <optional>
#include <set>

#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"

namespace orb::chatmention {

namespace mentiondetail {

size_t countOf(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

bool looksLikeJid(std::string_view jid) {
  for (unsigned char c : jid) {
    if (c <= 0x20 || c == 0x7F || c == '<') return false;
  }
  return true;
}

// The contact a mentioned JID names (nothing: unknown).
std::optional<ContactData> resolve(const std::string& jid, const std::string& me) {
  if (!me.empty() && jid == me) {
    if (std::shared_ptr<const ContactData> own = OrbModel::getLoginUserContactData()) return *own;
    return ContactEntityController::selectContactByJid(jid);
  }
  if (std::optional<ContactData> contact = ContactEntityController::selectContactByJid(jid)) return contact;
  if (std::optional<OrganizationUserData> user = OrganizationUserEntityController::selectOrganizationUserByJid(jid)) {
    ContactData contact;
    contact.jid = user->jid;
    contact.name = user->name;
    contact.e164 = user->e164;
    return contact;
  }
  return std::nullopt;
}

}  // namespace mentiondetail


std::string renderMentions(std::string_view text, bool* hasAt,
                           const std::function<void(std::shared_ptr<ContactData>)>& query) {
  if (text == kEveryoneMarker) {
    if (hasAt != nullptr) *hasAt = true;
    return std::string(kEveryoneText);
  }
  std::string out(text);
  const bool everyone = out.find(kEveryoneMarker) != std::string::npos;
  for (size_t at = out.find(kEveryoneMarker); at != std::string::npos; at = out.find(kEveryoneMarker, at)) {
    out.replace(at, kEveryoneMarker.size(), kEveryoneText);
    at += kEveryoneText.size();
  }
  const size_t mentions = mentiondetail::countOf(out, kMemberOpening);
  if (hasAt != nullptr) *hasAt = everyone || mentions > 0;
  if (mentions == 0) return out;
  const std::string me = OrbModel::getLoginUserJid();

  std::set<std::string> queried;
  size_t at = out.find(kMemberOpening);
  while (at != std::string::npos) {
    const size_t jidAt = at + kMemberOpening.size();
    // The JID runs up to the closing ">" (blanks, controls or a "<" in it:
    // no mention).
    const size_t close = out.find('>', jidAt);
    if (close == std::string::npos || close == jidAt || close - jidAt > kMaxJidBytes ||
        !mentiondetail::looksLikeJid(std::string_view(out).substr(jidAt, close - jidAt))) {
      at = out.find(kMemberOpening, jidAt);
      continue;
    }
    const std::string jid = out.substr(jidAt, close - jidAt);
    if (std::optional<ContactData> contact = mentiondetail::resolve(jid, me)) {
      const std::string label = "@" + (contact->name && !contact->name->empty()   ? *contact->name
                                       : contact->e164 && !contact->e164->empty() ? *contact->e164
                                                                                  : jid);
      out.replace(at, close + 1 - at, label);
      at = out.find(kMemberOpening, at + label.size());
      continue;
    }
    // Unknown: the mention stays; its JID is asked for once.
    if (query && queried.size() < kMaxQueries && queried.insert(jid).second) {
      auto unknown = std::make_shared<ContactData>();
      unknown->jid = jid;
      query(std::move(unknown));
    }
    at = out.find(kMemberOpening, close + 1);
  }
  return out;
}

}  // namespace orb::chatmention
