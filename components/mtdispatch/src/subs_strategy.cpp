// Subscription sets and the ordered subscription map of the bus.

#include <cstdio>
#include <string>

#include "msg_bus.h"
#include "mtlog/mtlog.h"
#include "zur/os.h"

// ---------------------------------------------------------------- sets

void SubsBitsClearAll(TSubsBits& bits) { bits.abyBits.fill(0); }

bool SubsBitsSet(TSubsBits& bits, uint32_t index) {
  if (index >= kSessionTableSize) return false;
  bits.abyBits[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
  return true;
}

bool SubsBitsClear(TSubsBits& bits, uint32_t index) {
  if (index >= kSessionTableSize) return false;
  bits.abyBits[index / 8] &= static_cast<uint8_t>(~(1u << (index % 8)));
  return true;
}

bool SubsBitsTest(const TSubsBits& bits, uint32_t index) {
  if (index >= kSessionTableSize) return false;
  return (bits.abyBits[index / 8] >> (index % 8)) & 1u;
}

uint8_t SubsBitsByte(const TSubsBits& bits, uint32_t index) {
  if (index >= kSessionTableSize) return 0;
  return bits.abyBits[index / 8];
}

bool SubsBitsAny(const TSubsBits& bits) {
  for (uint8_t b : bits.abyBits)
    if (b) return true;
  return false;
}

namespace {

// "%03d  " for each of the 32 bytes.
std::string FormatBits(const TSubsBits& bits) {
  std::string out;
  char cell[8];
  for (uint8_t b : bits.abyBits) {
    std::snprintf(cell, sizeof(cell), "%03d  ", b);
    out += cell;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- map

int CSTLRBTreeSubsStrategy::AddSubscriber(const std::string& name, uint32_t index) {
  if (index >= kSessionTableSize) return 0;
  std::lock_guard<std::mutex> lock(m_tLock);
  SubsBitsSet(m_mapSubs[name], index);
  return 1;
}

int CSTLRBTreeSubsStrategy::GetSubscribers(const std::string& name, TSubsBits& out) {
  std::lock_guard<std::mutex> lock(m_tLock);
  if (m_mapSubs.empty()) return 0;
  const auto it = m_mapSubs.find(name);
  if (it == m_mapSubs.end()) return 0;
  out = it->second;
  return 1;
}

int CSTLRBTreeSubsStrategy::RemoveSubscriber(const std::string& name, uint32_t index) {
  std::lock_guard<std::mutex> lock(m_tLock);
  if (m_mapSubs.empty()) return 1;
  if (index >= kSessionTableSize) return 0;
  const auto it = m_mapSubs.find(name);
  if (it == m_mapSubs.end()) return 1;
  SubsBitsClear(it->second, index);
  return 1;
}

void CSTLRBTreeSubsStrategy::RemoveSubscriberFromAll(uint32_t index) {
  std::lock_guard<std::mutex> lock(m_tLock);
  for (auto& entry : m_mapSubs) SubsBitsClear(entry.second, index);
}

void CSTLRBTreeSubsStrategy::RemoveAll() {
  std::lock_guard<std::mutex> lock(m_tLock);
  m_mapSubs.clear();
}

std::map<std::string, TSubsBits, std::less<>> CSTLRBTreeSubsStrategy::Snapshot() {
  std::lock_guard<std::mutex> lock(m_tLock);
  return m_mapSubs;
}

void CSTLRBTreeSubsStrategy::ShowAll() {
  const auto copy = Snapshot();
  for (const auto& [name, bits] : copy) {
    mtPrintfRaw("msgid:%s,record:%s\n", name.c_str(), FormatBits(bits).c_str());
    ZurDelay(10);
  }
  mtPrintfRaw("total count:%d\n", static_cast<int>(copy.size()));
}

void CSTLRBTreeSubsStrategy::ShowMsg(const std::string& name) {
  TSubsBits bits;
  if (!GetSubscribers(name, bits)) return;
  mtPrintfRaw("%s", FormatBits(bits).c_str());
}
