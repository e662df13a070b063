#pragma once
// The bookkeeping of a control object's whiteboard files and the helpers its
// replay (mtdcsctrl_replay.cpp) and transfers (mtdcsctrl_transfer.cpp) share.
//
// The element replay downloads a board's element files one after the other:
// one request in flight at a time (or one retry waiting on the timer). A
// board whose index comes while another board is replayed queues behind it
// with its own files, so each board's replay is framed by its own begin
// (8123) and end (8124) events. The API task's retry timer and the HTTP
// stack's task share the state: every access holds `lock`, which is never
// held while an event is posted or the HTTP stack is called.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// One board of the replay: its tab id and the element files still to
// download, in replay order (the front is the one being downloaded).
struct DcsReplayBoard {
  std::string tabId;
  std::deque<std::string> urls;
  uint32_t elements = 0;  // elements of its files replayed so far (at most kMaxBoardElements)
};

struct DcsFileState {
  std::mutex lock;
  // The boards to replay; the front is the one being replayed (its tab id is
  // the element tab id).
  std::deque<DcsReplayBoard> boards;
  // The tab id of the element-cache index that was just downloaded: the tab
  // id GetCacheElementUrlList gives the index's board (taken there).
  std::string indexTabId;
  int32_t lastSequence = -1;  // the last replayed element's sequence; -1: none since the last end
  uint8_t retryCount = 0;     // failed attempts of the current element file
  bool busy = false;          // a request in flight or a retry armed
};

namespace dcsfiles {

// Events of the files.
inline constexpr uint32_t kEvUploadDone = 8121;
inline constexpr uint32_t kEvDownloadDone = 8122;
inline constexpr uint32_t kEvReplayBegin = 8123;
inline constexpr uint32_t kEvReplayEnd = 8124;
inline constexpr uint32_t kEvOperFirst = 8065;  // 8065 + oper for the replayed operations

// The longest URL a transfer or an element file may have (the HTTP stack's
// own limit: a longer one is refused, never cut).
inline constexpr size_t kMaxUrl = 512;
// Failed attempts of one element file before the replay ends failed, and
// the wait between two attempts.
inline constexpr uint8_t kMaxRetries = 3;
inline constexpr uint32_t kRetryMs = 5000;
// The sequence of an end event without an element.
inline constexpr uint32_t kNoSequence = 0xFFFFFFFFu;

// The bounds of a replay. A download may bring 32 MiB (the HTTP stack's
// limit), and a JSON tree costs far more than its text per small value, so
// an index or an element file is scanned before it is parsed: one with more
// JSON tokens (objects, arrays, strings and keys, numbers, literals) than
// its bound is refused unparsed. Its tree then holds at most that many
// nodes besides the text's strings.
//
// An index lists at most kMaxElementFiles files (a board's history is
// written as far fewer): the positions past it are not downloaded. An entry
// is five tokens (the object, two keys, two values).
inline constexpr uint32_t kMaxElementFiles = 4096;
inline constexpr size_t kMaxIndexTokens = 8 + 8 * size_t{kMaxElementFiles};
// An element file replays at most kMaxFileElements elements (each one
// posted as a record of up to 24 KB: the pencil's 3001 points), the first
// ones: a drawn board's file holds some ten thousand. An element is seven
// tokens (the object, three keys, three values).
inline constexpr uint32_t kMaxFileElements = 16384;
inline constexpr size_t kMaxElementFileTokens = 16 * size_t{kMaxFileElements};
// A board replays at most kMaxBoardElements elements over all its files (four
// full files): the elements after them are not replayed, its end still
// comes. The replay posts them at the pace of the downloads, whatever the
// observer's pace: this bounds what one board can post.
inline constexpr uint32_t kMaxBoardElements = 4 * kMaxFileElements;

// The JSON tokens of text, counted up to limit + 1 (the scan stops there):
// every object, array, string (keys included) and scalar outside a string.
// Text that is no JSON gives some count; the parser refuses it later.
size_t CountJsonTokens(std::string_view text, size_t limit);

inline constexpr const char* kLogModule = "MDL_MTAPI_DCS";

// An http or https URL taken apart: scheme (lower case), host (lower case,
// IPv6 without brackets), port (the scheme's default when absent) and the
// rest from the path's first slash ("" when none).
struct DcsUrl {
  std::string scheme;
  std::string host;
  uint16_t port = 0;
  std::string path;
};
// nullopt for another scheme, user information ("@" in the authority), an
// empty host, a bad port, or a character a URL cannot carry (controls,
// space, backslash).
std::optional<DcsUrl> ParseDcsUrl(std::string_view url);

// The host of the login's server address as a URL's host reads (lower case,
// no brackets, no port): "Example.COM:443" -> "example.com", "[::1]:8443"
// and a bare "::1" -> "::1". nullopt when the text names no host.
std::optional<std::string> LoginHostName(std::string_view loginAddress);

// The element files' URL prefix of an index URL: scheme, host and port (the
// index URL up to its path); nullopt when it is no http/https URL.
std::optional<std::string> ElementUrlPrefix(std::string_view indexUrl);

// Whether an element file's "source" may be joined to the prefix: it begins
// with "/" and holds no "@", "\", "..", control character or a percent
// escape of one of them ("%40", "%5C", "%2E", "%00".."%1F", "%7F").
bool ElementSourceAllowed(std::string_view source);

}  // namespace dcsfiles
