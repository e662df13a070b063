#pragma once
// The WebSocket client library ("websocketapi"): any number of client
// sessions behind a few flat functions. A session is named by its key, the
// host, the port and a caller-chosen connection type ("host:port|type"); its
// events reach the callback given with its connect.
//
//   InitWebSocket(option);                          // once; TLS or plain for every session
//   ConnectWebSocket("127.0.0.1", 8080, 0, &OnWs);  // event 1 later: session id, 0 on failure
//   SendWebSocketMsg(id, "{...}\n");                 // queued; written by the socket task
//   CloseWebSocket(id);                              // event 3 later
//   DestoryWebSocket();                              // every session closed, the tasks ended
//
// Requests never wait for the network: they are queued and the socket task
// (the wrapper's worker thread "WSSocketProc") is woken to do them. Every
// connect that returns 0 brings exactly one connect event (event 1, with a
// session id, or 0 when the session could not be opened); an established
// session ends with exactly one closed event (event 3). Each complete
// message of the server arrives as one data event (at most the wrapper's
// kWssMaxMessageBytes; a larger one closes the session).
//
// Callbacks run on the socket task without any lock of the library held, so
// they may call SendWebSocketMsg and CloseWebSocket; their data pointer is
// valid only during the call.
//
// Codes of every function: 0 success, 1 not initialised, 2 creating the
// client failed (or a request the library cannot take: no callback, a
// missing or too long host, a teardown on its way), 3 duplicate connect, 4
// session not connected, 5 the session's write queue is full (the message
// was not queued), 7 unknown session id.

#include <cstdint>
#include <string>

inline constexpr uint32_t kWsOk = 0;
inline constexpr uint32_t kWsNotInited = 1;
inline constexpr uint32_t kWsCreateFailed = 2;
inline constexpr uint32_t kWsDuplicateConnect = 3;
inline constexpr uint32_t kWsNotConnected = 4;
// The session's write queue holds the wrapper's kWssMaxQueuedFrames: the
// message was not queued (the caller may retry once the peer has read).
inline constexpr uint32_t kWsQueueFull = 5;
inline constexpr uint32_t kWsUnknownSession = 7;

// Events of the user callback.
enum EmWsEvent : uint32_t {
  emWsEventOther = 0,    // anything else the library reports
  emWsEventConnect = 1,  // data: TWsConnInfo; session id 0: the connection failed
  emWsEventData = 2,     // data: the message's bytes (not zero-terminated)
  emWsEventClosed = 3,   // data: TWsConnInfo with session id 0
};

// The data of the connect and closed events.
struct TWsConnInfo {
  uint64_t u64SessionID = 0;
  std::string strHost;
  uint16_t wPort = 0;
  uint32_t dwType = 0;
};

// The one argument of the user callback.
struct TWsCallbackMsg {
  uint32_t dwEvent = emWsEventOther;
  const void* pData = nullptr;
  uint32_t dwLen = 0;
};

using PfWsUserCallBack = void (*)(TWsCallbackMsg msg);

// How the sessions of this initialisation connect.
struct TWsInitOption {
  // wss: the server's certificate is verified (chain, dates, host) against
  // strCaFile, or the system's trusted certificates when it is empty. false:
  // plain ws.
  bool bTls = true;
  std::string strCaFile;
};

// Starts the library (the socket task). Later calls return 0 at once and
// keep the first option. Without an option the sessions are TLS against the
// system's certificates.
uint32_t InitWebSocket();
uint32_t InitWebSocket(const TWsInitOption& option);
// Queues a connection to host:port (port taken as 16 bits). The outcome
// arrives as event 1 at callback. 3 while a session of the same key is
// connecting or established.
uint32_t ConnectWebSocket(const char* host, int port, int type, PfWsUserCallBack callback);
// The same; *stateOut (when not null) gets, under the same lock as the
// decision, the state of the key's session: with 3 the existing session's
// (0 connecting, 1 established, 2 closing), with 0 the new one's (0), else
// -1.
uint32_t ConnectWebSocket(const char* host, int port, int type, PfWsUserCallBack callback, int32_t* stateOut);
// Queues one text message on an established session; 5 when its write
// queue is full. An empty text is taken (0) and nothing is sent.
uint32_t SendWebSocketMsg(uint64_t sessionId, const char* text);
// Queues the closing of an established session; event 3 follows.
uint32_t CloseWebSocket(uint64_t sessionId);
// Closes every session (their closed or connect events run before it
// returns), ends the socket task and forgets every session. 1 when not
// initialised; 2 when, called from a callback, no thread could be started
// to finish the teardown (the library goes on running). A later
// InitWebSocket starts afresh; from a callback during the teardown it
// returns 2.
uint32_t DestoryWebSocket();

// The state of the session of a key: -1 none, 0 connecting, 1 established,
// 2 closing.
int32_t GetWebSocketState(const char* host, int port, int type);

// The session key of a host, port and type: "host:port|type".
std::string MakeWsSessionKey(const std::string& host, uint16_t port, uint32_t type);

// Where the library's log lines go (levels as the component log's: 40000
// error, 20000 info, 10000 debug). Null: nowhere. The lines never hold a
// message's text.
using PfWsLogSink = void (*)(int level, const char* line);
void WsSetLogSink(PfWsLogSink sink);
