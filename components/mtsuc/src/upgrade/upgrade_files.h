#pragma once
// The upgrade component's files: the module lists of a version
// ("version.xml" and the previous one, "version.bak.xml"), the records made
// of them, the safe save paths of the fetched files and the binary upgrade
// state file that lets an interrupted download continue.
//
// The module lists and the names and paths in them come from the upgrade
// server: the parser bounds every field, and a save path is only ever made
// below the download directory (MakeModuleSavePath).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kUpgradeModuleListFile[] = "version.xml";
inline constexpr char kUpgradeModuleListBakFile[] = "version.bak.xml";
// Type of the upgrade state file in the system-file table (MtGetSysFilePath).
inline constexpr uint32_t kUpgradeStateFileType = 4;
// Save paths (and the download directory) are at most this long.
inline constexpr size_t kUpgradePathMax = 255;

// One module of a version; also its form in the state file (428 bytes).
struct TUpgradeModuleInfo {
  uint32_t dwType;       // "type" as a decimal number; kept, not interpreted
  char achName[128];     // "name"
  char achVersion[32];   // "version"
  char achPath[256];     // "path", always ending with "/"
  uint32_t dwPathType;   // the "type" attribute of "path": 0 relative to the download directory
  uint32_t dwSize;       // "size" in bytes
};
static_assert(sizeof(TUpgradeModuleInfo) == 428);

enum EmUpgradeModuleAction : uint32_t {
  emModuleChanged = 1,  // the record is the new version's module
  emModuleAdded = 2,
  emModuleRemoved = 3,  // the record is the old version's module
};

struct TUpgradeModuleAction {
  TUpgradeModuleInfo tModule;
  uint32_t dwAction;  // EmUpgradeModuleAction
};
static_assert(sizeof(TUpgradeModuleAction) == 432);

// Head of the state file (460 bytes), then D TUpgradeModuleInfo and A
// TUpgradeModuleAction records; all numbers in the machine's byte order.
struct TUpgradeStateHead {
  uint32_t bInProgress;  // 1 while the download is unfinished
  uint32_t dwSn;         // serial number of the version being downloaded
  uint32_t bDownloadFullVer;
  uint8_t abyReserved[8];
  uint32_t dwTotalSize;
  uint32_t dwDownloadedSize;
  TUpgradeModuleInfo tCurModule;
  uint16_t wDownloadNum;
  uint16_t wActionNum;
};
static_assert(sizeof(TUpgradeStateHead) == 460);

struct TUpgradeState {
  TUpgradeStateHead tHead{};
  std::vector<TUpgradeModuleInfo> vecDownload;
  std::vector<TUpgradeModuleAction> vecAction;
};

// ---- module lists

// The largest module list read; larger ones, and ones nested or attributed
// beyond the XML pre-scan's bounds (zur/xml_text.h), are unreadable.
inline constexpr size_t kModuleListMaxBytes = 1u << 20;

enum class EmModuleListResult {
  kOk,          // the modules were appended
  kUnreadable,  // the file could not be loaded or is no XML document
  kNoModules,   // no "moudlelist" among the root's children, or it is empty
};

// Parses a module list document (bytes as they are) and appends its modules
// to `list` in document order. Nothing is appended unless kOk.
EmModuleListResult ParseModuleList(const char* text, std::vector<TUpgradeModuleInfo>& list);
// The same from a file.
EmModuleListResult LoadModuleListFile(const char* path, std::vector<TUpgradeModuleInfo>& list);
// The document of a file or text as the parser prints it ("" when none).
std::string PrintModuleListFile(const char* path);

// ---- names and save paths

// A name from a peer that may be used as the last component of a path: not
// empty, not "." or "..", no "/", no control character, shorter than `max`.
bool IsSafeBaseName(const char* name, size_t max = 128);
// The save path of a module below the download directory `dir` (ending with
// "/"): dir, the module's path without its leading slashes, then its name.
// An absolute module path (path type not 0) is placed below the directory
// as well. False (out untouched) for a name that is no safe base name, a
// path with a ".." or "." component or a control character, or a result
// longer than kUpgradePathMax.
bool MakeModuleSavePath(const std::string& dir, const TUpgradeModuleInfo& module, std::string& out);

// ---- the state file

// The state file's bytes.
std::string EncodeUpgradeState(const TUpgradeState& state);
// False (state untouched) when the bytes are shorter than the head plus the
// records it counts.
bool DecodeUpgradeState(const void* data, size_t size, TUpgradeState& state);
// Writes the whole file anew (truncated first). False when it cannot be
// opened or written.
bool WriteUpgradeStateFile(const std::string& path, const TUpgradeState& state);
enum class EmStateFileResult { kRead, kNoState, kOpenFailed };
// kNoState: too short for its head and records (nothing is taken).
EmStateFileResult ReadUpgradeStateFile(const std::string& path, TUpgradeState& state);
// The state file's path under the configuration base ("" when the system
// paths know none).
std::string UpgradeStateFilePath();
