#pragma once
// Data store server: the in-process key/value store and its XML-RPC server
// (methods "GetData", "SetData", "DelData") on 127.0.0.1.
//
// Access: the server answers only requests to the path "/RPC2/<token>",
// where <token> is a random text made by InitDSS. The process's own clients
// (mtdsc) pick it up through DssAccessToken(); the owner's tools read it from
// the file "<baseDir>/mtdss.token" and the port in use from
// "<baseDir>/mtdss.port" (both mode 0600: another program may hold the first
// port, and the server then listens elsewhere), e.g. in Python:
//   ServerProxy("http://127.0.0.1:%d/RPC2/%s" % (port, token))
// Other paths are answered with HTTP 403 and no method runs.

#include <cstddef>
#include <cstdint>
#include <string>

// The port the server tries first when the caller passes it (see InitDSS).
inline constexpr uint16_t kMtDssDefaultPort = 12581;
// Connections the server keeps: beyond this many the least recently active
// one is closed, and one without traffic for the idle time (platform time)
// is closed too. The in-process clients reconnect by themselves. The idle
// time is the loopback servers' one (mtxmlrpc::kLoopbackIdleTimeoutMs), the
// media RPC server's too.
inline constexpr size_t kMtDssMaxConnections = 32;
inline constexpr uint64_t kMtDssIdleTimeoutMs = 60000;
// Names of the token file and the port file under the base directory.
inline constexpr const char kMtDssTokenFileName[] = "mtdss.token";
inline constexpr const char kMtDssPortFileName[] = "mtdss.port";

// Starts the store and its server task "DSRpcServerTask" and waits until it
// listens (or gave up after 20 ports).
//  port:    in: the first port to try (12581 in the product; 0 lets the system
//           pick a free ephemeral port, for tests); out: the port in use.
//  baseDir: directory that receives the token file and, once the server
//           listens, the port file (the port as decimal text and a line
//           end); null or empty writes no file (only in-process clients can
//           then call the server). A port other than the one asked for is
//           logged as a warning.
// 1 when the task runs; 0 when it could not be started (semaphore, token,
// task) or the server is already running.
[[nodiscard]] int InitDSS(uint16_t* port, const char* baseDir);
// Restarts the server task (the stored values and the token survive); it
// first tries the port in use before. *port: the port now in use, also
// written to the port file. 1.
int ReInitDSS(uint16_t* port);
// Stops serving, waits for the server task to end, closes every socket,
// frees the store and removes the token and port files. Safe to call when
// not started.
void QuitDSS();

// The access token of the running server ("" when none). In-process only:
// never log it.
std::string DssAccessToken();
// The port of the running server (0 when none).
uint16_t DssPort();

// Debug-shell commands (registered by InitDSS).
int mtdssver();
int mtdsshelp();
int dssshowvalue(const char* key);
int dssshownodeset();
int setxmlrpclog(int level);
