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
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orb::chatpictures {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
[[nodiscard]] bool IsValidUtf8(std::string_view text);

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

// One picture a peer announced in a message, waiting for its transfer.
struct PictureAnnouncement {
  std::string sender;     // the announcing JID, bare
  std::string roomId;     // the room it was announced in; empty in a one-to-one chat
  std::string peerName;   // the name as the peer wrote it
  std::string localName;  // the file name we use for it
  uint32_t contextId = 0;  // context id of the message that shows it
};

// The announced pictures by (sender, name), oldest first. Bounded: a new
// announcement beyond kMaxEntries drops the oldest; a repeat of the same
// (sender, name) replaces the earlier one. Not thread-safe: the chat model
// keeps it on its queue.
class PictureAnnouncements {
 public:
  static constexpr std::size_t kMaxEntries = 256;

  void announce(std::string_view sender, std::string_view roomId, std::string_view peerName, uint32_t contextId,
                std::string localName);
  // The one-to-one announcement of `name` by `peer` (taken out), else nothing.
  std::optional<PictureAnnouncement> takeP2p(std::string_view peer, std::string_view name);
  // The announcement of `name` by `sender` in room `roomId` (taken out).
  std::optional<PictureAnnouncement> takeRoom(std::string_view sender, std::string_view roomId,
                                              std::string_view name);
  // Drops the announcements shown by the message of this context id.
  void removeByContextId(uint32_t contextId);
  // Announced peer names with their context ids (the view of the model's
  // receivePicContextIDDictionary; a name announced twice shows its newest).
  std::map<std::string, uint32_t> contextIdsByName() const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();

 private:
  using Key = std::pair<std::string, std::string>;  // (bare sender, peer name)
  std::optional<PictureAnnouncement> take(const Key& key, std::string_view roomId, bool room);
  std::list<PictureAnnouncement> entries_;
  std::map<Key, std::list<PictureAnnouncement>::iterator> index_;
};

}  // namespace orb::chatpictures
