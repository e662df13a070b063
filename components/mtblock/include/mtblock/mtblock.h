#pragma once
// Utility library: the block registry (which task waits in which call), the
// port checks and the port manager, file, directory and process helpers,
// and the library's start function.
//
// Codes of the file functions are those of mtutils/mterrcode.h
// (MTUTILS_ERR_EXIST, MTUTILS_ERR_INPUT, MTUTILS_ERR_FILE).

#include <cstdint>
#include <string>

struct ZurSem;

// The print function of the show operations (a printf-like function, such
// as mtPrintf of the component logging).
using MtPrintFunc = void (*)(const char* format, ...);

constexpr int kMtBlockSlotNum = 50;
constexpr int kMtBlockDescMax = 256;
constexpr int kMtTskNameNum = 512;
constexpr int kMtTskNameMax = 64;

// ---- block registry ------------------------------------------------------------------

class CBlockManage {
 public:
  explicit CBlockManage(MtPrintFunc print = nullptr);
  ~CBlockManage();
  CBlockManage(const CBlockManage&) = delete;
  CBlockManage& operator=(const CBlockManage&) = delete;

  // The first free slot, in use from now on with the task and at most 256
  // characters of the description; -1 when all 50 are in use.
  int RegBlockInfo(uint32_t taskId, const char* description);
  // 1 when freed; 0 for an index outside 0..49.
  int UnRegBlockInfo(int index);
  // Prints every slot in use through the print function.
  void ShowBlockInfo();
  // Appends the same lines to the zero-terminated text as far as it has
  // room; the smaller of the lines' total length and size.
  int ShowBlockInfo(char* text, int size);
  // Replaces the name of a known id, else appends (0 when 512 are known).
  int RegTskIdName(uint32_t taskId, const char* name);
  std::string GetTskNameById(uint32_t taskId);
  void ShowAllTskIdName();
  void SetPrint(MtPrintFunc print) { print_ = print; }

 private:
  struct Slot {
    int inUse;
    uint32_t taskId;
    char desc[kMtBlockDescMax + 1];
  };
  struct TskName {
    uint32_t taskId;
    char name[kMtTskNameMax + 1];
  };
  void Take(ZurSem* sem, const char* op);
  void Give(ZurSem* sem, const char* op);

  Slot slots_[kMtBlockSlotNum] = {};
  TskName names_[kMtTskNameNum] = {};
  int nameCount_ = 0;
  ZurSem* m_semBlockInfo = nullptr;
  ZurSem* m_semTskIdName = nullptr;
  MtPrintFunc print_ = nullptr;
};

// Flat functions over the process-wide registry (created on first use).
void mtShowBlock();
// 0, or 1 when no registry exists yet.
int mtGetBlockInfo(char* text, int size, int* outCount);
void mtSetBlockPrint(MtPrintFunc print);
int mtRegTskIdName(uint32_t taskId, const char* name);  // 0 ok, 1 failed
std::string mtGetTskNameById(uint32_t taskId);
void mtShowAllTskIdName();

// A guard that a caller keeps while it blocks in a call:
//   TMtBlockGuard g; mtBlockGuardInit(&g);
//   mtBlockGuardReg(&g, "%s:%d--->Peer::Accept()", __FILE__, __LINE__);
//   ... the blocking call ...
//   mtBlockGuardUnReg(&g);
struct TMtBlockGuard {
  int nIndex = -1;   // slot, -1 = none
  int nFailed = 0;   // latch: set when the registry was full
};
void mtBlockGuardInit(TMtBlockGuard* guard);
// 1 registered (or no format); 0 when the latch is set or the registry is full.
int mtBlockGuardReg(TMtBlockGuard* guard, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 0 when the slot was freed; 1 (and the latch cleared) for an invalid index.
int mtBlockGuardUnReg(TMtBlockGuard* guard);
// Unregisters when the latch is set.
void mtBlockGuardRelease(TMtBlockGuard* guard);

// ---- ports ---------------------------------------------------------------------------

// Bind test: 1 when binding the any-address and the port fails (in use).
int mtIsUdpPortUsed(uint16_t port, int udp, int ipv4);
// 1 when a server cannot bind the port: a bind of the any-address with
// SO_REUSEADDR, as servers set it, fails (a listener or a bound socket holds
// it). Connections in TIME_WAIT or outgoing ones that a server may bind
// beside do not count.
int mtCheckTcpPortUsed(uint16_t port, int ipv4);
// System socket table first ("/proc/net/udp" or "udp6"), then the bind test.
int mtCheckUdpPortUsed(uint16_t port, int ipv4);
// Port map: 65536 bits (8192 bytes). Left as it is; 0.
int mtGetSysTcpPortUsed(uint8_t* portMap, int ipv4);
int mtGetSysUdpPortUsed(uint8_t* portMap, int ipv4);
// The calling thread's system error number.
int mtGetLastError();

// Sockets that hold ports until released (200 slots).
class CBindPortMgr {
 public:
  static CBindPortMgr& Instance();
  CBindPortMgr();
  ~CBindPortMgr();
  CBindPortMgr(const CBindPortMgr&) = delete;
  CBindPortMgr& operator=(const CBindPortMgr&) = delete;

  // kind: SOCK_STREAM or SOCK_DGRAM. 1 when an IPv4 socket of that kind now
  // holds the port (a stream socket listens); 0 otherwise.
  int BindSocket(int kind, uint16_t port);
  // Closes and frees the first slot in use with that port.
  void ReleasePort(uint16_t port);
  int GetFreeIndex();
  int CloseSocket(int sock);  // 1 when closed

 private:
  struct Slot {
    int sock;
    uint16_t port;
    int inUse;
  };
  static constexpr int kSlots = 200;
  Slot* m_patSocket;
};

int mtBindUdpPort(uint16_t port);  // 0 held, 1 not
int mtReleasePort(uint16_t port);  // 1

// ---- files and processes -------------------------------------------------------------

int mtGetCwd(char* buffer, uint32_t size);  // 0, or 1 when it does not fit
int mtIsFileExist(const char* path);        // 1 when the path exists
int mtIsDirExist(const char* path);         // 1 when it is a directory
// MTUTILS_ERR_EXIST when the path exists; 0 made (mode 0777); 1 not made.
uint32_t mtMakeDir(const char* path);
// Makes every missing directory of the path (shorter than 257 characters);
// 0 or MTUTILS_ERR_FILE.
uint32_t mtMakeDirs(const char* path);
// MTUTILS_ERR_EXIST when the path exists; MTUTILS_ERR_FILE when it cannot
// be created; 0 after creating an empty file.
uint32_t mtCreateFile(const char* path);
int mtRenameFile(const char* from, const char* to);  // 0 / 1
int mtRemoveFile(const char* path);                  // 0 / 1
// Mode 0777 for flag 0, otherwise mode 0 (no permissions). 0 / 1.
int mtSetFileMode(const char* path, int flag);
int mtGetFileSize(const char* path, uint64_t* size);  // 0, or 1 when it cannot be opened
// Runs the program in a child with the argument as its only argument-vector
// entry and an empty environment. 0 (child id in *pid), 1 when no child can
// be made, MTUTILS_ERR_INPUT without a program.
uint32_t mtExec(const char* program, const char* argument, int* pid);
int mtGetPid();
uint32_t mtGetTid();

// ---- library start -------------------------------------------------------------------

// First call only: creates the block registry with the print function and
// registers the debug commands mtutilshelp, mtshowblock and mtutilsver. 1.
int mtUtilsInit(MtPrintFunc print);
int mtutilshelp();
int mtutilsver();
