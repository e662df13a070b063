#pragma once
// The chat's picture and file helpers: local names for the pictures a peer
// announces, the moves inside the account's picture folders, the search of
// the Documents folder for a sent file, and the map of announced pictures
// that decides which offered picture is accepted.
//
// Names that come from a peer are used as file names only when they are one
// safe path component (orb/safename.h) and valid UTF-8; any other name gets
// a generated UUID name. Every file operation works relative to an opened
// folder: no final symbolic link is followed, a move never replaces an
// existing file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orb/chat/chatrecords.h"

namespace orb::chatpictures {

// A new random UUID text in upper case ("8-4-4-4-12" hex digits).
[[nodiscard]] std::string NewUuidText();

// The text behind the last "/" (the whole text without one).
[[nodiscard]] std::string LastPathComponent(std::string_view path);

// True when a peer's name may stand as a local picture file name.
[[nodiscard]] bool IsAcceptablePictureName(std::string_view name);

// The local file name of a picture a peer names: the name itself when it is
// acceptable, else a new "<UUID>.png".
[[nodiscard]] std::string LocalPictureName(std::string_view peerName);

// The JID without its resource, in lower case for the ASCII letters.
[[nodiscard]] std::string BareJid(std::string_view jid);

// Moves <folder>/<sourceName> to <folder>/<month>/<destName>: the month
// folder is made (0700) when missing, the source must be a regular file
// (not a link), an existing destination is never replaced. All three names
// must be safe components. False with the reason in `error` otherwise.
[[nodiscard]] bool MovePictureIntoMonth(const std::string& folder, const std::string& sourceName,
                                        const std::string& month, const std::string& destName,
                                        std::string* error);

// Removes the file <folder>/<name> (a link is removed, never followed; a
// folder is not removed). False with the reason in `error`.
[[nodiscard]] bool RemovePictureInFolder(const std::string& folder, const std::string& name, std::string* error);

// Bounds of the search for a file by name.
struct SearchLimits {
  int maxDepth = 8;             // levels of folders below the root
  std::size_t maxEntries = 10'000;  // directory entries looked at in all
};

// Searches `root` and its folders (depth first, names in byte order, no
// symbolic link followed) for a regular file called `name`: its path below
// `root` ("sub/dir/name"), or nothing. When the root itself cannot be
// listed, `error` says why.
[[nodiscard]] std::optional<std::string> FindFileByName(const std::string& root, const std::string& name,
                                                        std::string* error, SearchLimits limits = {});

// The announced pictures (the chat model's receivePicContextIDDictionary),
// oldest first, at most kMaxAnnouncements. One-to-one pictures are filed
// under the peer's bare JID (member empty), room pictures under the room id
// with the sender's bare JID as member.
inline constexpr std::size_t kMaxAnnouncements = 256;

// Adds the announcement. A repeat of the same (sender, member, name)
// replaces the older one; beyond kMaxAnnouncements the oldest go. The
// context ids of the entries that left are appended to *left (when given).
void AddAnnouncement(std::vector<ChatPictureAnnouncement>& list, ChatPictureAnnouncement announcement,
                     std::vector<uint32_t>* left);
// Takes out the announcement of exactly this (sender, member, name).
[[nodiscard]] std::optional<ChatPictureAnnouncement> TakeAnnouncement(std::vector<ChatPictureAnnouncement>& list,
                                                                      std::string_view sender,
                                                                      std::string_view member,
                                                                      std::string_view name);

}  // namespace orb::chatpictures
