#pragma once
// The one mention rendering of the chat models (the chat model's messages,
// the chat-record window, the conversation list): the room's everyone
// mention "<\@00000000-0000-0000-0000-000000000000@>" and the member
// mentions "<\@JID>" turned into "@" and a name.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "orb/modeldata.h"

namespace orb::chatmention {

inline constexpr std::string_view kEveryoneMarker = "<\\@00000000-0000-0000-0000-000000000000@>";
inline constexpr std::string_view kEveryoneText = "@所有人";
inline constexpr std::string_view kMemberOpening = "<\\@";
// A member mention's JID: the bytes up to the closing ">", at most this many.
inline constexpr size_t kMaxJidBytes = 64;
// Platform queries one text may start (one per distinct unknown JID).
inline constexpr size_t kMaxQueries = 20;

// Where the renderings differ.
struct MentionRule {
  // Every everyone mention inside a text is rendered (else only a text that
  // is the everyone mention alone).
  bool everyoneInText = true;
  // A JID that is no stored contact is looked for among the organization's
  // users too.
  bool organizationUsers = true;
};

// The text with its mentions rendered. A text that is the everyone mention
// alone becomes "@所有人", and so (by the rule) does every everyone mention
// in it. Each member mention, read from its opening up to the closing ">"
// (at most kMaxJidBytes, no blank, control character or "<": else it is no
// mention and stays as it is), whose JID is the user's own (the login
// contact, else the stored contact), a stored contact or (by the rule) an
// organization user becomes "@" and the name (else the E.164 number, else
// the JID). An unknown JID keeps its mention and is handed once to query,
// for at most kMaxQueries JIDs; the mentions behind it are still rendered.
// hasAt (when given) is set when the text held an everyone mention or any
// member opening. Reads the stores on the calling thread's connection (a
// model's queue, never the main thread).
std::string renderMentions(std::string_view text, bool* hasAt,
                           const std::function<void(std::shared_ptr<ContactData>)>& query, MentionRule rule = {});

}  // namespace orb::chatmention
