#pragma once
// The local address book: a tree of groups with contacts, held in memory
// and mirrored in its XML file (by default "LocalRoster.xml" under the
// configuration base). It answers the 18 Ev_MT_AddrBook... requests of the
// bus and gives the call records the name of a call's peer.
//
// Paths of the file are names below the configuration base (see
// CMtRecordAbstractHandler::PathUnderBase); an import reads any file the
// desktop side names and saves its content under the book's own path.
// Every save writes a temporary file beside the book and renames it over
// the old one (mode 0600).

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "mtxml/localroster.h"
#include "record_handler.h"
#include "structcontacts.pb.h"

class CMtLocalRosterHandler : public CMtRecordAbstractHandler {
 public:
  // The default file name, below the configuration base.
  static constexpr char kDefaultRosterPath[] = "LocalRoster.xml";
  static constexpr uint32_t kMaxRosterNum = 1000;
  static constexpr uint32_t kRootGroupParent = 99999;
  static constexpr uint32_t kRosterPageSize = 30;
  // The pause after each full page of a group's contacts, and its timer.
  static constexpr uint32_t kMemberPagePauseMs = 10;
  static constexpr uint32_t kMemberPageTimer = 29413;

  // Binds the 18 names and the page timer.
  CMtLocalRosterHandler();
  ~CMtLocalRosterHandler() override;

  // The record instance, whose timer spaces the pages of a group's
  // contacts. Pages still waiting are dropped (the timer of an earlier
  // instance is gone).
  void SetTimerOwner(CInstance* owner);

  // One Ev_MT_Subscribe_Cmd with the 18 names in their order.
  void SubscribeMsg() override;

  // The name of the first contact (key order) that matches the call
  // record (see the .cpp); name is unchanged without a match. 1.
  uint32_t GetRosterNameByRecord(const mt::TMTCallRecord& record, std::string& name) const;

  // Validation: mode 0 add, 1 modify; 0 or an EmMtRecordErr code.
  [[nodiscard]] uint32_t CheckGroupInfo(uint32_t mode, const mt::TAddrBookGroupInfo& group) const;
  [[nodiscard]] uint32_t CheckRosterInfo(uint32_t mode, const mt::TAddrBookRosterInfo& roster) const;

  // The file at m_strPath into the maps (appending; callers empty them
  // first), and the maps into the file.
  void Load();
  void Save();

  // A serial number (CMtRecordAbstractHandler::DrawSerial); every draw is
  // probed against the book by the adds, so that a new entry never replaces
  // another.
  static uint32_t GetRandNum();

  // ---- requests (bound in the route table, in the order of the
  // subscription)
  uint32_t AddGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t DelGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ModifyGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t AddRoster(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t DelRoster(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ModifyRoster(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetRosterInfoByIndex(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetRosterInfoByGroupSn(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetGroupInfoByGroupSn(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetGroupInfoByIndex(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t SetLocalRosterPath(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t LoadLocalRosterInfo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Search(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetTotalNum(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetNumByGroupSn(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Init(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Clear(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetLocalContact(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnMemberPageTimer(CMessage* msg);

  // ---- state (read by the tests)
  std::map<uint32_t, mt::TAddrBookGroupInfo> m_mapGroup;
  std::map<uint32_t, mt::TAddrBookRosterInfo> m_mapRoster;
  TAddrBookFileImage m_tFileImage;
  // The book's file: its name below the configuration base (at most 256
  // bytes) and the full path it resolves to.
  std::string m_strName;
  std::string m_strPath;

 private:
  // The book's name becomes `name` when it is a name below the
  // configuration base of at most 256 bytes; otherwise a WARN naming the
  // method, and the book keeps its file.
  bool SetPathName(std::string_view name, const char* method);
  // m_strPath, resolved from m_strName on first use; false when it cannot be.
  bool CurrentPath(std::string& path);
  // Both maps and the image emptied; the root group when no group is left.
  void EnsureRootGroup();
  // The maps from the image, keyed by position.
  void FillFromImage();
  // A serial number that no group (no contact) has yet.
  uint32_t NewGroupSn() const;
  uint32_t NewRosterSn() const;

  // One answer to Ev_MT_AddrBookGetRosterInfoByGroupSn_Req still going
  // out: the requester (session and path), the full pages not sent yet
  // (each is followed by the pause), the last page unless the contacts
  // ended with a full one, and the group of the final answer.
  struct TMemberPaging {
    CMtMsg requester;
    std::deque<mt::TAddrBookRosterList> fullPages;
    bool hasTail = false;
    mt::TAddrBookRosterList tail;
    uint32_t groupsn = 0;
  };
  // Sends what the first answer has next: a full page (then the pause), or
  // its last page and final answer and goes on with the next answer.
  void SendNextMemberPages();

  CInstance* m_pTimerOwner = nullptr;
  std::deque<TMemberPaging> m_dqMemberPaging;

  static const TMtMsgRoute<CMtLocalRosterHandler> kRoutes[];
  static const TMtTimerRoute<CMtLocalRosterHandler> kTimers[];
};
