#pragma once
// The bus core: the session table and the subscription map (subscription
// unit), the two delivery units (the header's session, then the subscribers
// of the name), the delivery records and the bus that holds them.
//
// Everything here runs on the bus application's task; the debug commands run
// on the telnet task, so the table, the map and the records each take a
// short lock (never held across a post, a print or a log write).

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtutils/mtutils.h"

class CMtMsg;
struct CMessage;

inline constexpr const char* kMdlDispatch = "MDL_MTDISPATCH";
inline constexpr uint16_t kDispatchAppId = MT_DISPATCH_APPID;
inline constexpr uint32_t kDispatchInsId = MT_DISPATCH_IID;  // application 107, instance 1
inline constexpr uint32_t kSessionTableSize = 256;
inline constexpr uint32_t kNoNode = 0xFFFFFFFF;       // free or released entry
inline constexpr uint32_t kBusEncodeBufSize = 65535;
inline constexpr uint32_t kDefaultRecordLimit = 100;

// ---------------------------------------------------------------- keys and sets

struct TAppInsNodeSession {
  uint32_t dwInsId;
  uint32_t dwNodeId;
};

// 256 bits, bit i in byte i/8 counted from the least significant bit.
struct TSubsBits {
  std::array<uint8_t, kSessionTableSize / 8> abyBits{};
};

void SubsBitsClearAll(TSubsBits& bits);
bool SubsBitsSet(TSubsBits& bits, uint32_t index);    // false for index >= 256
bool SubsBitsClear(TSubsBits& bits, uint32_t index);  // false for index >= 256
bool SubsBitsTest(const TSubsBits& bits, uint32_t index);
uint8_t SubsBitsByte(const TSubsBits& bits, uint32_t index);  // the byte holding bit index
bool SubsBitsAny(const TSubsBits& bits);

TAppInsNodeSession EmptySessionKey();  // {0, 0xFFFFFFFF}
bool SessionKeyFromId(const std::string& sessionId, TAppInsNodeSession& key);
std::string SessionIdFromKey(const TAppInsNodeSession& key);

// ---------------------------------------------------------------- subscription map

class CSubsStrategy {
 public:
  virtual ~CSubsStrategy() = default;
  virtual int AddSubscriber(const std::string& name, uint32_t index) = 0;
  virtual int GetSubscribers(const std::string& name, TSubsBits& out) = 0;
  virtual int RemoveSubscriber(const std::string& name, uint32_t index) = 0;
  virtual void ShowAll() = 0;
  virtual void ShowMsg(const std::string& name) = 0;
  // Clears one session's bit in every entry (a session that went away).
  virtual void RemoveSubscriberFromAll(uint32_t index) = 0;
  // Forgets every entry (tests).
  virtual void RemoveAll() = 0;
};

// Ordered map from message name to its set of sessions; entries stay once made.
class CSTLRBTreeSubsStrategy : public CSubsStrategy {
 public:
  int AddSubscriber(const std::string& name, uint32_t index) override;
  int GetSubscribers(const std::string& name, TSubsBits& out) override;
  int RemoveSubscriber(const std::string& name, uint32_t index) override;
  void ShowAll() override;
  void ShowMsg(const std::string& name) override;
  void RemoveSubscriberFromAll(uint32_t index) override;
  void RemoveAll() override;

  // Copy of the map (debug output).
  std::map<std::string, TSubsBits, std::less<>> Snapshot();

 private:
  std::mutex m_tLock;  // the bus task writes, the telnet task reads
  std::map<std::string, TSubsBits, std::less<>> m_mapSubs;
};

// ---------------------------------------------------------------- subscription unit

class CAbstractMsgSubsUnit {
 public:
  virtual ~CAbstractMsgSubsUnit() = default;
  virtual int SubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) { return 1; }
  virtual int UnSubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) { return 1; }
};

class CMsgSubsUnit : public CAbstractMsgSubsUnit {
 public:
  explicit CMsgSubsUnit(CSubsStrategy* map);

  int SubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int UnSubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;

  // Every live subscriber of the name, in table order; false when the name has
  // no entry or an empty set.
  bool GetDstList(const std::string& name, std::vector<TAppInsNodeSession>& out);

  bool FindOrAddSession(const TAppInsNodeSession& key, uint32_t& index);
  bool FindSession(const TAppInsNodeSession& key, uint32_t& index);
  void ReleaseSession(const TAppInsNodeSession& key);
  // Releases every session of the node and drops its subscriptions; the
  // number of sessions released.
  uint32_t ReleaseSessionByNode(uint32_t nodeId);
  bool HasSession(const TAppInsNodeSession& key);
  void ClearSessionTable();

  std::array<TAppInsNodeSession, kSessionTableSize> SnapshotTable();
  CSubsStrategy* GetMap() const { return m_pcMap; }

 private:
  int FindLocked(const TAppInsNodeSession& key) const;  // -1 when absent
  void ReleaseIndex(uint32_t index);

  CSubsStrategy* m_pcMap;  // owned by the bus
  std::mutex m_tLock;      // guards the table
  std::array<TAppInsNodeSession, kSessionTableSize> m_atSession;
};

// ---------------------------------------------------------------- delivery records

class CMsgDispatchRecord {
 public:
  struct Entry {
    std::string name;
    TAppInsNodeSession src;
    TAppInsNodeSession dst;
    TMtSysTime time;
    int type;  // 0 to the header's session, 1 to a subscriber
  };

  CMsgDispatchRecord();
  void AddRecord(std::string_view name, const TAppInsNodeSession& src,
                 const TAppInsNodeSession& dst, int type);
  void ShowRecords();
  void SetMaxCount(uint32_t count);
  std::vector<Entry> Snapshot();
  uint32_t GetMaxCount();

 private:
  void TrimLocked(size_t keep);

  std::mutex m_tLock;
  // Five parallel lists, oldest first.
  std::deque<std::string> m_dqName;
  std::deque<TAppInsNodeSession> m_dqSrc;
  std::deque<TAppInsNodeSession> m_dqDst;
  std::deque<TMtSysTime> m_dqTime;
  std::deque<int> m_dqType;
  uint32_t m_dwLimit;
};

// The process-wide default limit of new records (mtsetdisprcount).
uint32_t DispatchRecordDefaultLimit();
void SetDispatchRecordDefaultLimit(uint32_t count);

// ---------------------------------------------------------------- delivery units

class CAbstractMsgDispatchUnit {
 public:
  explicit CAbstractMsgDispatchUnit(CMsgDispatchRecord* records) : m_pcRecords(records) {}
  virtual ~CAbstractMsgDispatchUnit() = default;
  virtual int DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) { return 1; }
  virtual int DispatchZurMsg(CMessage* msg) { return 1; }

 protected:
  CMsgDispatchRecord* m_pcRecords;  // [0] delivered, [1] failed; owned by the bus
};

// Delivery to the session named in the header.
class CSessionMsgDispatchUnit : public CAbstractMsgDispatchUnit {
 public:
  using CAbstractMsgDispatchUnit::CAbstractMsgDispatchUnit;
  int DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;  // always 0
  int DispatchZurMsg(CMessage* msg) override;                               // always 0
};

// Delivery to every subscriber of the name; takes node disconnections.
class CMsgDispatchUnit : public CAbstractMsgDispatchUnit {
 public:
  CMsgDispatchUnit(CMsgDispatchRecord* records, CMsgSubsUnit* subs)
      : CAbstractMsgDispatchUnit(records), m_pcSubsUnit(subs) {}
  int DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int DispatchZurMsg(CMessage* msg) override;

 private:
  CMsgSubsUnit* m_pcSubsUnit;
  std::vector<TAppInsNodeSession> m_vDst;  // reused per message
};

// ---------------------------------------------------------------- the bus

class CMsgBus {
 public:
  static CMsgBus* Init();
  static CMsgBus* GetInstance();
  static void Destroy();

  int SubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int UnSubscribeMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int DispatchMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int DispatchMsg(CMessage* msg);

  void ShowSessionTable();
  void ShowSubsTable();
  void ShowSubsOfMsg(const char* name);
  void ShowDispatchRecord(uint32_t type);
  void SetDispatchRecordCount(uint32_t count);

  // Tests: every session, subscription and record forgotten.
  void Reset();

  CMsgSubsUnit* GetSubsUnit() const { return m_pcSubsUnit; }
  CMsgDispatchRecord& GetRecord(uint32_t type) { return m_acRecords[type]; }

  // The shared encode buffer of the delivery units (bus task only).
  char* EncodeBuffer() { return m_achBuf; }

 private:
  CMsgBus() = default;
  ~CMsgBus();

  CSubsStrategy* m_pcMap = nullptr;
  CMsgSubsUnit* m_pcSubsUnit = nullptr;
  CAbstractMsgDispatchUnit* m_apcUnits[2] = {nullptr, nullptr};
  CMsgDispatchRecord m_acRecords[2];
  char m_achBuf[kBusEncodeBufSize];
};
