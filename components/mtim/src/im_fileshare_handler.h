#pragma once
// CMtImMsgFileShareHandler: files, folders and pictures sent to a user (one
// file-share session per suitable device of the contact, kept together in a
// send group), offline files, pictures into a chat room, accepting,
// declining and cancelling sessions, the folder for received files and the
// transfer bit rate. It also turns the client's file-share steps (which the
// relay hands to im itself) into the Ev_MT_ImFileShare*_Ntf notifications,
// under the send group's handle for the sessions of an own send.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "im_handler.h"

struct TJidRecord;          // xmpp/jinglerecords.h
struct TFileShareManifest;

// Holds back the completion of an offline file (300 ms).
inline constexpr uint32_t kImTimerOfflineFileComplete = 29517;
inline constexpr uint32_t kImOfflineFileHoldMs = 300;

// The sessions of one send (slot 0 first, empty slots 0) and the picture
// flag. The record's address is the file-manager handle of the send.
inline constexpr uint32_t kImFileManagerSlots = 10;
struct TFileManager {
  uint64_t ahSession[kImFileManagerSlots];
  uint32_t bPicture;
};

class CMtImMsgFileShareHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgFileShareHandler(CInstance* owner);
  ~CMtImMsgFileShareHandler() override;
  void SubscribeMsg() override;

  // The file-manager handle of a group.
  static uint64_t HandleOf(const TFileManager* group) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(group));
  }

  // What the handler holds (for the tests and the debug shell; im task).
  size_t GroupCount() const { return m_vecFileManager.size(); }
  // The group of that file-manager handle, or null.
  const TFileManager* FindGroup(uint64_t handle) const;
  // True while an offline completion is held back.
  bool HoldsOfflineCompletion() const { return !m_strOfflineFileMsg.empty(); }

  // The two session calls of a send, LibJingleEx::CreateSession and
  // LibJingleEx::CancelSession unless a test gives others (null: back to
  // the client's). Set while im is idle.
  struct TSessionCalls {
    uint32_t (*create)(void* client, void** session, const TJidRecord* peer, const TFileShareManifest* manifest,
                       const char* folder);
    uint32_t (*cancel)(void* session, uint32_t hasReceived);
  };
  static void SetSessionCallsForTest(const TSessionCalls* calls);

  static const TMtMsgRoute<CMtImMsgFileShareHandler> kRoutes[];
  static const TMtTimerRoute<CMtImMsgFileShareHandler> kTimers[];

 private:
  uint32_t OnQueryFileShare(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryAcceptFile(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryCancelFile(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQuerySetFileSavePath(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryGroupChatFileShare(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQuerySetFileTransferBitRate(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnHandleFileShareNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnHandleOfflineFileShareNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnImNotifyOfflineFileMsgOverflowNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnTimerOfflineFileComplete(CMessage* msg);

  // The online send to the devices in the resource table (count entries);
  // answers the request itself.
  void SendToDevices(CMtMsg& msg, uint32_t handle, void* client, const void* jid, const void* resources,
                     uint32_t count);
  // Posts the answer Ev_MT_ImSendFile_Rsp [0, handle, file-manager handle, request].
  void PostSendFileAnswer(const CMtMsg& req, uint32_t handle, uint64_t fileManager);
  // The step of a group's session; true when N is to be posted.
  bool GroupStep(uint32_t step, uint64_t session, TFileManager* group);
  // Takes the group out of the list and frees it.
  void FreeGroup(TFileManager* group);
  // Runs a held completion through OnHandleFileShareNtf (decoded), then
  // forgets it; false when nothing decodable was held.
  bool RunHeldCompletion();

  std::vector<std::unique_ptr<TFileManager>> m_vecFileManager;  // creation order
  std::string m_strOfflineFileMsg;  // one encoded Ev_MT_ImHandleFileShare_Ntf, or empty
};
