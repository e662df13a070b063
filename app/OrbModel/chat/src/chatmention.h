#pragma once
// The mention rendering of the chat-record window: the room's everyone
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

// The text with its mentions rendered. The everyone mention becomes
// "@所有人"; each member mention whose JID is the user's own (the login
// contact, else the stored contact), a stored contact or an organization
// user becomes "@" and the name (or the E.164 number when the name is
// empty, else the JID); an unknown JID keeps its mention and is handed
// once to query (at most kMaxQueries of them); a mention's JID runs up to
// the closing ">" (at most kMaxJidBytes, no blank, control or "<"). The
// chat model renders its messages by the same rule. hasAt (when
// given) is set when the text held the everyone mention or any member
// mention. Reads the stores on the calling thread's connection (never the
// main thread).
std::string renderMentions(std::string_view text, bool* hasAt,
                           const std::function<void(std::shared_ptr<ContactData>)>& query);

}  // namespace orb::chatmention
