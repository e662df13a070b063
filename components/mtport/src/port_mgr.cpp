// The port manager, its key table and the component's entry functions.

#include "port_mgr.h"

#include <mutex>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtport/mtport.h"
#include "port.pb.h"
#include "zur/log.h"

namespace {

// The keys in table order: the order fixes every key's offsets (the sums of
// the counts before it). 21 TCP and 159 UDP ports in all.
struct PortKeyRow {
  const char* key;
  uint16_t tcpCount;
  uint16_t udpCount;
};
constexpr PortKeyRow kPortKeys[] = {
    {"PORTS_H323TcpPortRange", 10, 0},
    {"PORTS_H323NonStandCallingPort", 10, 0},
    {"PORTS_RecvAud0", 0, 2},
    {"PORTS_RecvVid0", 0, 2},
    {"PORTS_RecvAssVid", 0, 2},
    {"PORTS_RecvAssAud", 0, 0},
    {"PORTS_LocalAssV4Forword", 0, 2},
    {"PORTS_RecvFecc", 0, 2},
    {"PORTS_SendFecc", 0, 0},
    {"PORTS_BFCP", 1, 1},
    {"PORTS_SendAud0", 0, 2},
    {"PORTS_SendVid0", 0, 2},
    {"PORTS_SendAssVid", 0, 2},
    {"PORTS_SendAssAud", 0, 0},
    {"PORTS_RecvVidMul", 0, 0},
    {"PORTS_SendVidMul", 0, 0},
    {"PORTS_RecvAudMul", 0, 0},
    {"PORTS_SendAudMul", 0, 0},
    {"PORTS_H323PXY", 0, 40},
    {"PORTS_DisplayToRecvAss", 0, 2},
    {"PORTS_AudLoop", 0, 4},
    {"PORTS_VidLoop", 0, 8},
    {"PORTS_EncAud_Forward", 0, 4},
    {"PORTS_EncVid_Forward", 0, 4},
    {"PORTS_EncAssVid_Forward", 0, 4},
    {"PORTS_EncAssAud_Forward", 0, 0},
    {"PORTS_DecAud_Forward", 0, 4},
    {"PORTS_DecVid_Forward", 0, 4},
    {"PORTS_DecAssVid_Forward", 0, 4},
    {"PORTS_DecAssAud_Forward", 0, 0},
    {"PORTS_MTMC_LocalEPMt", 0, 12},
    {"PORTS_MTMC_InnerMCNetBuf", 0, 12},
    {"PORTS_MTMC_InnerMCAvSW", 0, 6},
    {"PORTS_MTMC_InnerMcRcvAddr", 0, 32},
    {"PORT_MTMC_InnerMcAssRcvAddr", 0, 2},
};

struct PortEntry {
  uint32_t tcpOffset;
  uint32_t tcpCount;
  uint32_t udpOffset;
  uint32_t udpCount;
};
PortEntry Unpack(uint64_t entry) {
  return {static_cast<uint32_t>(entry & 0xFFFF), static_cast<uint32_t>((entry >> 16) & 0xFFFF),
          static_cast<uint32_t>((entry >> 32) & 0xFFFF), static_cast<uint32_t>((entry >> 48) & 0xFFFF)};
}

// The ports first .. first + count - 1.
PortList Run(uint32_t first, uint32_t count) {
  PortList ports;
  for (uint32_t p = first; p < first + count && p <= CPortPool::kLastPort; ++p) ports.push_back(static_cast<uint16_t>(p));
  return ports;
}

}  // namespace

struct CPortMgr::Record {
  mt::port::TPort port;
  int bV4 = 1;
};

CPortMgr& CPortMgr::GetInstance() {
  static CPortMgr manager;
  return manager;
}

CPortMgr::CPortMgr() : randomRecord_(std::make_unique<RecordMap>()), fixedRecord_(std::make_unique<RecordMap>()) {}

CPortMgr::~CPortMgr() = default;

int CPortMgr::Init(int bRandom, uint16_t tcpBase, uint16_t udpBase) {
  std::lock_guard<std::mutex> lock(mu_);
  random_ = static_cast<uint32_t>(bRandom);
  tcpBase_ = tcpBase;
  udpBase_ = udpBase;
  InitPortTable();
  return 1;
}

void CPortMgr::InitPortTable() {
  tcpOffset_ = 0;
  udpOffset_ = 0;
  for (const PortKeyRow& row : kPortKeys) AddPortKey(row.key, row.tcpCount, row.udpCount);
}

void CPortMgr::AddPortKey(const char* key, uint16_t tcpCount, uint16_t udpCount) {
  table_[key] = uint64_t{tcpOffset_} | (uint64_t{tcpCount} << 16) | (uint64_t{udpOffset_} << 32) |
                (uint64_t{udpCount} << 48);
  tcpOffset_ = static_cast<uint16_t>(tcpOffset_ + tcpCount);
  udpOffset_ = static_cast<uint16_t>(udpOffset_ + udpCount);
}

bool CPortMgr::FindKey(const std::string& key, uint64_t* entry) const {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = table_.find(key);
  if (it == table_.end()) return false;
  *entry = it->second;
  return true;
}

int CPortMgr::GetPort(const std::string& key, mt::port::TPort* out, int bV4) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = table_.find(key);
  if (it == table_.end()) return 0;
  const uint64_t entry = it->second;
  const PortEntry e = Unpack(entry);
  mt::port::TPort answer;

  if (random_ == 0) {
    if (uint32_t{tcpBase_} + e.tcpOffset + e.tcpCount > 65536 || uint32_t{udpBase_} + e.udpOffset + e.udpCount > 65536) {
      return 0;
    }
    answer.set_tcp_start(tcpBase_ + e.tcpOffset);
    answer.set_tcp_count(e.tcpCount);
    answer.set_udp_start(udpBase_ + e.udpOffset);
    answer.set_udp_count(e.udpCount);
    out->CopyFrom(answer);
    SaveRecordLocked(key, answer, 0, bV4);
    return 1;
  }

  PortList tcp;
  PortList udp;
  if (!pool_.AllocTcp(static_cast<uint32_t>(entry), &tcp, 0, 1, bV4)) return 0;
  if (!pool_.AllocUdp(entry, &udp, 0, 1, bV4)) {
    pool_.FreeTcp(tcp, bV4);
    return 0;
  }
  if (!tcp.empty()) answer.set_tcp_start(tcp.front());
  answer.set_tcp_count(e.tcpCount);
  if (!udp.empty()) answer.set_udp_start(udp.front());
  answer.set_udp_count(e.udpCount);
  MT_LOG_DEBUG(kMdlPort, "[CPortMgr::GetPort]key=%s ", key.c_str());
  MT_LOG_DEBUG(kMdlPort, "[CPortMgr::GetPort]ptPort =%s ", DescribeRecord(answer).c_str());

  // The new ports are taken before the last answer's are given back, so an
  // answer never repeats a port of the one before. The old ports go back to
  // the bitmaps of the family they were taken from.
  if (const Record* before = FindRecordLocked(key, 1); before != nullptr) {
    const mt::port::TPort& old = before->port;
    if (old.has_tcp_start()) pool_.FreeTcp(Run(old.tcp_start(), old.tcp_count()), before->bV4);
    if (old.has_udp_start()) pool_.FreeUdp(Run(old.udp_start(), old.udp_count()), before->bV4);
  }
  out->CopyFrom(answer);
  SaveRecordLocked(key, answer, 1, bV4);
  return 1;
}

const CPortMgr::Record* CPortMgr::FindRecordLocked(const std::string& key, int bRandom) const {
  const RecordMap& map = bRandom ? *randomRecord_ : *fixedRecord_;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

void CPortMgr::SaveRecordLocked(const std::string& key, const mt::port::TPort& answer, int bRandom, int bV4) {
  Record& record = (bRandom ? *randomRecord_ : *fixedRecord_)[key];
  record.port.CopyFrom(answer);
  record.bV4 = bV4;
}

bool CPortMgr::FindRecord(const std::string& key, int bRandom, mt::port::TPort* out) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Record* record = FindRecordLocked(key, bRandom);
  if (record == nullptr) return false;
  out->CopyFrom(record->port);
  return true;
}

void CPortMgr::SaveRecord(const std::string& key, const mt::port::TPort& answer, int bRandom, int bV4) {
  std::lock_guard<std::mutex> lock(mu_);
  SaveRecordLocked(key, answer, bRandom, bV4);
}

void CPortMgr::ShowRecord() const {
  std::lock_guard<std::mutex> lock(mu_);
  ZurPrintf(1, 0, "randum:%u\n", random_);
  ZurPrintf(1, 0, "tcp start port:%u\n", static_cast<unsigned>(tcpBase_));
  ZurPrintf(1, 0, "udp start port:%u\n", static_cast<unsigned>(udpBase_));
  DumpRecordLocked(static_cast<int>(random_));
}

void CPortMgr::DumpRecord(int bRandom) const {
  std::lock_guard<std::mutex> lock(mu_);
  DumpRecordLocked(bRandom);
}

void CPortMgr::DumpRecordLocked(int bRandom) const {
  if (bRandom) {
    ZurPrintf(1, 0, "=============================================\n");
    for (const auto& [key, record] : *randomRecord_) {
      ZurPrintf(1, 0, "key:%s\n", key.c_str());
      ZurPrintf(1, 0, "port:\n%s\n", DescribeRecord(record.port).c_str());
      ZurPrintf(1, 0, "---------------------------------------------\n");
    }
    return;
  }
  ZurPrintf(1, 0, "======================begin dump fixed port=======================\n");
  for (const auto& [key, record] : *fixedRecord_) {
    ZurPrintf(1, 0, "---------------------------------------------\n");
    ZurPrintf(1, 0, "key:%s\n", key.c_str());
    ZurPrintf(1, 0, "port:\n%s\n\n", DescribeRecord(record.port).c_str());
  }
  ZurPrintf(1, 0, "======================end dump fixed port=======================\n");
}

void CPortMgr::ShowPool() const {
  std::unique_ptr<CPortPool> copy;
  {
    std::lock_guard<std::mutex> lock(mu_);
    copy = std::make_unique<CPortPool>(pool_);
  }
  copy->ShowPool();
}

// ---- entry functions --------------------------------------------------------

int mtPortInit(int bRandom, uint16_t tcpBase, uint16_t udpBase) {
  static std::once_flag once;
  std::call_once(once, [] { mtLogRegModule(kMdlPort, "mtport", 0); });
  mtPortRegCmd();
  return CPortMgr::GetInstance().Init(bRandom, tcpBase, udpBase);
}

int mtGetPort(const char* key, mt::port::TPort* port, int bV4) {
  if (key == nullptr || port == nullptr) return 0;
  return CPortMgr::GetInstance().GetPort(std::string(key), port, bV4);
}
