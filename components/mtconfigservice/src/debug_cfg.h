#pragma once
// The debug configuration: a small JSON file of expert settings (codec
// removals, dynamic payload types, registration time-out, SIP call ports,
// quantum-key user names...) read once at service start.
//
// LoadMtDbgCfg reads "<conf base>/conf/mtdbgcfg.json" (system file 2, at most
// 4096 bytes) and writes 23 keys into the data store, each from the file
// where the file gives it and from a built-in default otherwise, so they are
// set at every start, with or without a file, over whatever the database
// load put there.
//
// It never throws and never stops the start: a missing or oversized file
// gives every default; a document that does not parse keeps the sections
// that parsed before the error; a member of the wrong JSON type leaves its
// section at the default.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Message;
}

// Reads the file and writes the 23 keys. Run once by the service start,
// after the database load and before the application is created.
void LoadMtDbgCfg();

// The records the debug configuration gives, one per key of MtDbgCfgKeys()
// and in that order, from the bytes of a file as LoadMtDbgCfg reads them:
// more than 4096 bytes give every default, the text ends at the first NUL
// byte, a document that does not parse keeps the sections before the error.
// Writes nothing.
std::vector<std::unique_ptr<google::protobuf::Message>> MtDbgCfgRecords(std::string_view fileBytes);

// The data-store keys LoadMtDbgCfg writes, in the order it writes them.
std::span<const char* const> MtDbgCfgKeys();

// The defaults of the two quantum-key user names (a user, "@", a domain).
extern const char kMtDbgCfgDefaultQtLoginUser[];
extern const char kMtDbgCfgDefaultQtPeerUser[];
