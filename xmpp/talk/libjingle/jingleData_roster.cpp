// The client data's roster: roster groups with their members, the contacts'
// roster fields, the DMS roster (groups and ten member blocks), the queries
// of the flat API over them and the roster file.

#include <cstring>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleData_impl.h"
#include "talk/libjingle/utilsFunc.h"

bool IsUnlinkedRosterItem(const TRosterMember& member) {
  return member.dwType == 0 && (member.dwSubscription & ROSTER_SUB_TO) == 0 && member.dwAsk == 0;
}

namespace jingle_data_roster {
std::string RosterFileName(const char* /*config_path*/, const std::string& /*bare_jid*/) { return {}; }
}  // namespace jingle_data_roster

const char* CJingleData::GetDisplayName(const TJidRecord& /*jid*/) { return nullptr; }
TRosterGroup* CJingleData::AddGroup(const char* /*name*/, uint32_t* /*created*/) { return nullptr; }
TRosterGroup* CJingleData::FindGroup(uint32_t /*group_id*/) { return nullptr; }
TRosterGroup* CJingleData::FindGroupByName(const char* /*name*/) { return nullptr; }
uint32_t CJingleData::RemoveGroup(TRosterGroup* /*group*/) { return 0; }
uint32_t CJingleData::AddMember(TRosterGroup* /*group*/, TRosterMember* /*member*/, TRosterMember* /*old_copy*/,
                                uint32_t* /*changed*/, uint32_t* /*became_visible*/, uint32_t* /*became_hidden*/) {
  return 0;
}
TRosterMember* CJingleData::FindMemberById(uint32_t /*member_id*/, TRosterGroup** /*group*/) { return nullptr; }
void CJingleData::RemoveContact(const TJidRecord& /*jid*/) {}
void CJingleData::SendDeleteGroupNotify(const char* /*group_name*/) {}
uint32_t CJingleData::CountVisibleMembers() { return 0; }
uint32_t CJingleData::CountDmsGroups() { return 0; }
void CJingleData::Notify(uint32_t /*id*/, const void* /*data*/, uint32_t /*len*/) {}
uint32_t CJingleData::DmsQuerySubGroups(uint64_t /*parent_id*/, TDmsGroup* /*items*/, uint32_t* /*count*/,
                                        uint32_t* /*start*/) {
  return JINGLE_ERR_DMS_NOT_READY;
}
uint32_t CJingleData::DmsQueryMembers(uint32_t /*group_id*/, TDmsMember* /*items*/, uint32_t* /*count*/,
                                      const uint32_t* /*start*/, uint32_t* /*next*/) {
  return JINGLE_ERR_DMS_NOT_READY;
}
uint32_t CJingleData::DmsGetPresenceByGroup(TDmsPresence* /*items*/, uint32_t* /*count*/, uint32_t /*group_id*/,
                                            uint32_t* /*position*/) {
  return JINGLE_ERR_DMS_NOT_READY;
}
uint32_t CJingleData::DmsGetPresenceByGroup2(const char* /*resources*/, uint32_t /*resource_count*/,
                                             TMemberCapability* /*items*/, uint32_t* /*count*/,
                                             uint32_t /*group_id*/, uint32_t* /*position*/) {
  return JINGLE_ERR_DMS_NOT_READY;
}
uint32_t CJingleData::GetMemberCapabilities(const char* /*resources*/, uint32_t /*resource_count*/,
                                            const TJidRecord& /*jid*/, TMemberCapability* /*out*/) {
  return JINGLE_ERR_NOT_IN_ROSTER;
}
bool CJingleData::IsDmsReady() { return false; }
TDmsMember* CJingleData::FindDmsMember(uint64_t /*serial*/, int32_t* /*block*/) { return nullptr; }
int32_t CJingleData::AddDmsMember(const TDmsMember& /*member*/, uint32_t* /*mask*/) { return -1; }
int32_t CJingleData::DelDmsMember(uint64_t /*serial*/) { return -1; }
uint32_t CJingleData::ModifyDmsMember(const TDmsMember& /*member*/) { return 0; }
bool CJingleData::IsDmsMemberInGroup(uint64_t /*group_serial*/, const TDmsMember& /*member*/) { return false; }
void CJingleData::GetDmsMemberIds(const char* /*jid_text*/, std::vector<uint32_t>* ids) {
  if (ids != nullptr) ids->clear();
}
TDmsGroup* CJingleData::FindDmsGroup(uint64_t /*serial*/) { return nullptr; }
uint32_t CJingleData::GetRosterData(char* /*version*/, uint32_t /*size*/) { return 0; }
void CJingleData::SaveRoster2File() {}
void CJingleData::ClearRosterLists() {}
void CJingleData::ResetRosterSession() {}
