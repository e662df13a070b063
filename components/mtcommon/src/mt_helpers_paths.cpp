// System directory and file paths under the configuration and log bases.

#include <cstring>

#include "mtblock/mtblock.h"
#include "mtcommon/mthelpers.h"

namespace {

constexpr size_t kBaseSize = 128;  // at most 127 characters
constexpr size_t kPathSize = 256;

struct PathRow {
  uint32_t type;
  const char* path;
};

// EmMtPathType rows, below the configuration base.
constexpr PathRow kDirRows[] = {
    {2, "/conf/"},           // emMtPathConfig
    {5, "/conf/sec/"},       // emMtPathSec
    {6, "/conf/sec/mt/"},    // emMtPathSecMT
    {7, "/conf/sec/enc/"},   // emMtPathSecEnc
    {8, "/conf/sec/sign/"},  // emMtPathSecSign
    {11, "./conf/netlog/"},  // emMtPathNetLog (relative until a base is set)
};

// EmMtFile rows, below the configuration base.
constexpr PathRow kFileRows[] = {
    {1, "/conf/mtcfg.db"},             // emMtConfigFile
    {2, "/conf/mtdbgcfg.json"},        // emMtDebugConfigFile
    {4, "/Update/upgrade.stat"},       // emMtUpgradeStateFile
    {7, "/conf/mtcfg.corrupt"},        // emMtCorruptConfigFile
    {10, "/conf/zrtca.pem"},           // emMtLocalCARASCertFile
    {11, "/conf/dvcasm2.pem"},         // emMtLocalCASM2CertFile
    {12, "/conf/sec/calist.pem"},      // emMtSecCACertFile
    {13, "/conf/sec/mt/mtcrt.pem"},    // emMtSecDeviceCertFile
    {14, "/conf/sec/mt/mtkey"},        // emMtSecPrivkeyFile
    {15, "/conf/sec/sign/mtcrt.pem"},  // emMtSecSignCertFile
    {16, "/conf/sec/sign/mtkey"},      // emMtSecSignPrivKeyFile
    {17, "/conf/sec/enc/mtcrt.pem"},   // emMtSecEncCertFile
    {18, "/conf/sec/enc/mtkey"},       // emMtSecEncPrivKeyFile
};

constexpr uint32_t kLogDirType = 3;   // emMtPathLog
constexpr uint32_t kLogFileType = 9;  // emMtLogFile
constexpr const char* kLogDir = "/log/";
constexpr const char* kLogFile = "/log/mtlog.txt";

constexpr size_t kDirCount = sizeof(kDirRows) / sizeof(kDirRows[0]);
constexpr size_t kFileCount = sizeof(kFileRows) / sizeof(kFileRows[0]);

// Process-wide state, written during start-up only.
char g_conf_base[kBaseSize] = {};
char g_log_base[kBaseSize] = {};
bool g_paths_made = false;
char g_dir_paths[kDirCount][kPathSize] = {};
char g_file_paths[kFileCount][kPathSize] = {};
char g_log_dir[kPathSize] = {};
char g_log_file[kPathSize] = {};

void StoreBase(char (&base)[kBaseSize], const char* path) {
  if (path == nullptr) path = "";
  const size_t n = strnlen(path, kBaseSize - 1);
  std::memcpy(base, path, n);
  base[n] = '\0';
}

// base + path, always with one "/" between them: a row that starts with "./"
// names the same place below the base ("<base>/conf/netlog/"), never a
// sibling of the base such as "<base>./conf/netlog/".
void Join(char (&out)[kPathSize], const char* base, const char* path) {
  const size_t b = std::strlen(base);  // < 128
  if (b > 0 && path[0] == '.' && path[1] == '/') path += base[b - 1] == '/' ? 2 : 1;
  const size_t p = std::strlen(path);  // <= 24
  std::memcpy(out, base, b);
  size_t n = b;
  if (b > 0 && base[b - 1] != '/' && path[0] != '/') out[n++] = '/';
  std::memcpy(out + n, path, p);
  out[n + p] = '\0';
}

// The path of a row: the full one once the paths are made, else the bare one.
const char* DirPath(size_t i) { return g_paths_made ? g_dir_paths[i] : kDirRows[i].path; }
const char* FilePath(size_t i) { return g_paths_made ? g_file_paths[i] : kFileRows[i].path; }
const char* LogDirPath() { return g_paths_made ? g_log_dir : kLogDir; }
const char* LogFilePath() { return g_paths_made ? g_log_file : kLogFile; }

int CopyOut(const char* path, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 1;
  const size_t n = std::strlen(path);
  // A cut path names another file: refuse rather than hand it out.
  if (n + 1 > size) return 0;
  std::memcpy(buffer, path, n + 1);
  return 1;
}

const char* FindFile(uint32_t type, int logFlag) {
  if (logFlag != 0) return type == kLogFileType ? LogFilePath() : nullptr;
  for (size_t i = 0; i < kFileCount; ++i) {
    if (kFileRows[i].type == type) return FilePath(i);
  }
  return nullptr;
}

const char* FindDir(uint32_t type, int logFlag) {
  if (logFlag != 0) return type == kLogDirType ? LogDirPath() : nullptr;
  for (size_t i = 0; i < kDirCount; ++i) {
    if (kDirRows[i].type == type) return DirPath(i);
  }
  return nullptr;
}

}  // namespace

void MtSetSysPathPrefix(const char* path, uint32_t kind) {
  StoreBase(kind == kMtSysPathConf ? g_conf_base : g_log_base, path);
}

void MtSetSysBaseDir(const char* path, int isLog) { MtSetSysPathPrefix(path, isLog != 0 ? kMtSysPathLog : kMtSysPathConf); }

int MtInitSysPaths() {
  // The full paths are built from the bare rows each time, so a second call
  // (new bases) never prefixes a path twice.
  for (size_t i = 0; i < kDirCount; ++i) Join(g_dir_paths[i], g_conf_base, kDirRows[i].path);
  for (size_t i = 0; i < kFileCount; ++i) Join(g_file_paths[i], g_conf_base, kFileRows[i].path);
  Join(g_log_dir, g_log_base, kLogDir);
  Join(g_log_file, g_log_base, kLogFile);
  g_paths_made = true;
  // Directories are made only below a base that is set: with an empty base
  // the table paths would name directories at the file-system root.
  if (g_conf_base[0] != '\0') {
    for (size_t i = 0; i < kDirCount; ++i) (void)mtMakeDirs(g_dir_paths[i]);
  }
  if (g_log_base[0] != '\0') (void)mtMakeDirs(g_log_dir);
  return 1;
}

int MtMakeSysPaths() { return MtInitSysPaths(); }

int MtGetSysFilePath(uint32_t type, char* buffer, uint32_t size, int logFlag) {
  const char* path = FindFile(type, logFlag);
  return path == nullptr ? 0 : CopyOut(path, buffer, size);
}

int MtGetSysDirPath(uint32_t type, char* buffer, uint32_t size, int logFlag) {
  const char* path = FindDir(type, logFlag);
  return path == nullptr ? 0 : CopyOut(path, buffer, size);
}

int MtGetSysDirPathChecked(uint32_t type, char* buffer, uint32_t size, int logFlag) {
  if (buffer == nullptr) return 0;
  return MtGetSysDirPath(type, buffer, size, logFlag);
}

int MtGetFileDir(const char* path, uint32_t length, char* destination) {
  if (path == nullptr || length == 0 || destination == nullptr) return 0;
  const size_t n = strnlen(path, length);
  size_t end = 0;  // one past the last "/"
  for (size_t i = 0; i < n; ++i) {
    if (path[i] == '/') end = i + 1;
  }
  if (end > 0) std::memcpy(destination, path, end);
  return 1;
}
