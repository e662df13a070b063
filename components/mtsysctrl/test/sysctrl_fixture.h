#pragma once
// Helpers of the service manager's tests.

#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "zurtest/temp_dir.h"

namespace google::protobuf {
class Message;
}

// A bus message with the given bodies.
CMtMsg MakeMsg(const std::string& name, const std::vector<const google::protobuf::Message*>& bodies = {});

// A fresh directory under the temp folder, removed by the destructor.
using zurtest::TempDir;

// Brings the platform (telnet off) and an in-process data store on an
// ephemeral port up once per test program; both stop after the last test.
void StartDataStoreOnce();

// Directory of the running test program (where the test module is built).
std::string TestBinaryDir();
