// The mention rendering (see chatmention.h).
#include "chatmention.h"

#include <map>
#include <optional>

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

// A JID holds no blank, control character or "<" (so the text of another
// mention or of a picture marker is never read as one).
bool looksLikeJid(std::string_view jid) {
  for (unsigned char c : jid) {
    if (c <= 0x20 || c == 0x7F || c == '<') return false;
  }
  return true;
}

bool hasText(const OptText& t) { return t && !t->empty(); }

// The label a mentioned JID is shown with (nothing: unknown).
std::optional<std::string> labelOf(const std::string& jid, const std::string& me, const MentionRule& rule) {
  std::optional<ContactData> contact;
  if (!me.empty() && jid == me) {
    if (std::shared_ptr<const ContactData> own = OrbModel::getLoginUserContactData()) {
      contact = *own;
    } else {
      contact = ContactEntityController::selectContactByJid(jid);
    }
  } else {
    contact = ContactEntityController::selectContactByJid(jid);
    if (!contact && rule.organizationUsers) {
      if (std::optional<OrganizationUserData> user = OrganizationUserEntityController::selectOrganizationUserByJid(jid)) {
        contact.emplace();
        contact->jid = user->jid;
        contact->name = user->name;
        contact->e164 = user->e164;
      }
    }
  }
  if (!contact) return std::nullopt;
  if (hasText(contact->name)) return *contact->name;
  if (hasText(contact->e164)) return *contact->e164;
  return jid;
}

}  // namespace mentiondetail

std::string renderMentions(std::string_view text, bool* hasAt,
                           const std::function<void(std::shared_ptr<ContactData>)>& query, MentionRule rule) {
  if (text == kEveryoneMarker) {
    if (hasAt != nullptr) *hasAt = true;
    return std::string(kEveryoneText);
  }
  std::string out(text);
  const bool everyone = out.find(kEveryoneMarker) != std::string::npos;
  if (everyone && rule.everyoneInText) {
    for (size_t at = out.find(kEveryoneMarker); at != std::string::npos; at = out.find(kEveryoneMarker, at)) {
      out.replace(at, kEveryoneMarker.size(), kEveryoneText);
      at += kEveryoneText.size();
    }
  }
  const size_t openings = mentiondetail::countOf(out, kMemberOpening);
  if (hasAt != nullptr) *hasAt = everyone || openings > 0;
  if (openings == 0) return out;

  const std::string me = OrbModel::getLoginUserJid();
  // Each JID of the text is looked up (and an unknown one asked for) once.
  std::map<std::string, std::optional<std::string>> labels;
  size_t queries = 0;
  std::string rendered;
  rendered.reserve(out.size());
  size_t from = 0;
  while (true) {
    const size_t at = out.find(kMemberOpening, from);
    if (at == std::string::npos) break;
    const size_t jidAt = at + kMemberOpening.size();
    // The JID runs to the closing ">", within a JID field's width.
    const std::string_view window = std::string_view(out).substr(jidAt, kMaxJidBytes + 1);
    const size_t length = window.find('>');
    if (length == std::string_view::npos || length == 0 || !mentiondetail::looksLikeJid(window.substr(0, length))) {
      // No mention: the opening stays text, the search goes on behind it.
      rendered.append(out, from, jidAt - from);
      from = jidAt;
      continue;
    }
    const size_t close = jidAt + length;
    const std::string jid = out.substr(jidAt, length);
    auto known = labels.find(jid);
    if (known == labels.end()) {
      std::optional<std::string> label = mentiondetail::labelOf(jid, me, rule);
      if (!label && query && queries < kMaxQueries) {
        ++queries;
        auto unknown = std::make_shared<ContactData>();
        unknown->jid = jid;
        query(std::move(unknown));
      }
      known = labels.emplace(jid, std::move(label)).first;
    }
    if (known->second) {
      rendered.append(out, from, at - from);
      rendered += "@";
      rendered += *known->second;
    } else {
      rendered.append(out, from, close + 1 - from);  // the mention stays as it is
    }
    from = close + 1;
  }
  rendered.append(out, from, std::string::npos);
  return rendered;
}

}  // namespace orb::chatmention
