#pragma once
// The client's platform application "CLibJingleApp" (133): its daemon
// instance runs the login states, checks every event's body and forwards the
// requests to the worker thread; worker reports become state changes,
// client-data updates and notifications.

#include <cstdint>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"

namespace talk_base {
class MessageData;
}  // namespace talk_base

// Creates the application (once; false when the platform refuses it).
bool CreateJingleApp();
// Ends the application (the teardown of the API), so that a later
// initialisation creates it again. Waits (bounded) for its task; a task
// still busy after the bound keeps the application running, with its
// lists, until a later end or creation finds it ended.
void DestroyJingleApp();
// True while the application runs (until its task has ended).
bool IsJingleAppRunning();

// The application's own platform instance states.
enum : uint32_t { JINGLE_INS_IDLE = 0, JINGLE_INS_LOGGING = 1, JINGLE_INS_LOGOUTING = 2, JINGLE_INS_SERVICE = 3 };
// The daemon instance's state (any thread; tests and dumps).
uint32_t JingleAppState();

// Internal event of the application: a logout that gave up waiting for the
// session's end has stopped the worker itself; the instance goes back to Idle.
inline constexpr uint16_t EV_JINGLE_SESSION_ABORTED = 20098;

// ---------------------------------------------------------------- the worker path

// Every thread message of the application and of the API goes to the worker
// through here (CJingleData::PostToXmppApp). A hook, when set, sees each one
// first and may take it (returns true: it owns the data then).
using PfnJingleForwardHook = bool (*)(uint32_t message_id, talk_base::MessageData* data);
void SetJingleForwardHook(PfnJingleForwardHook hook);
void JingleForwardToXmpp(uint32_t message_id, talk_base::MessageData* data = nullptr);

// Sees every event the daemon instance takes, before it is handled (body as
// received; tests).
using PfnJingleEventObserver = void (*)(uint16_t event, const uint8_t* body, uint16_t len);
void SetJingleEventObserver(PfnJingleEventObserver observer);
// The same once the event is handled (the message is still alive: tests see
// what the handler left in it).
void SetJingleEventDoneObserver(PfnJingleEventObserver observer);

// ---------------------------------------------------------------- lists of the application

// An invitation held until the caller is ready (472 bytes).
struct THeldInvitation {
  TJidRecord inviter;
  uint32_t bPersistent;
  uint32_t dwKind;
  char szRoomName[ROOM_NAME_LEN];
  char szRoomId[64];
  char szService[64];
  uint32_t dwValue;
  uint64_t qwValue;
};
static_assert(sizeof(THeldInvitation) == 472);

// A room presence change held until the caller is ready (16976 bytes).
struct TDelayedRoomPresence {
  TJidRecord room;  // room id (node), service (domain)
  uint8_t abyFrom[192];
  TJidRecord member;
  int32_t nAffiliation;
  uint8_t abyItems[16968 - 580];
  uint32_t bRemoved;
  uint32_t bRemoved2;
};
static_assert(sizeof(TDelayedRoomPresence) == 16976);

// What the application keeps besides the client data, under the client
// data's lock (JAutoLock). The stanza tasks fill the held lists.
struct CJingleAppLists {
  std::vector<THeldInvitation*> heldInvitations;
  std::vector<TDelayedRoomPresence*> delayedPresences;
  uint32_t dwStatus = 0;        // the status last set
  uint32_t dwSecondValue = 0;   // the second value last set
  char szEnterpriseRoom[64] = {};
  void Clear();  // frees the held records, empties the lists and values
};
extern CJingleAppLists g_cJingleAppLists;

// The SIGPIPE signals recorded since the start (the API's handler only
// counts: no logout inside a signal handler).
uint32_t JingleSigPipeCount();

// ---------------------------------------------------------------- helpers of the application

// The unique file path of the file-share code: on success `path` names a
// file that did not exist (created when `create`). Returns false when no
// temporary folder can be found.
bool GetUniqueFilePath(std::string* path, bool create);

// The server-time text of the worker (UTC, "YYYYMMDDTHH:MM:SS") as seconds
// since 1970 (0 for a text that does not convert).
int64_t JingleParseServerTime(const char* text);

// The move request of a received file (made by the file-share controller,
// freed by the application once it has moved the file).
struct TJingleMoveFile {
  uint64_t dwTransferId = 0;
  std::string source;
  std::string destination;
  bool bFolder = false;
  std::string folderPath;  // removed after a folder's move
};
