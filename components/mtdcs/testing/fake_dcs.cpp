// Placeholder: the C++ side of the fake data-conference server.

#include "mtdcstest/fake_dcs.h"

#include "zurtest/peer_process.h"

namespace mtdcstest {

FakeDcs::FakeDcs() = default;
FakeDcs::~FakeDcs() = default;
bool FakeDcs::Start() { return false; }
void FakeDcs::Stop() {}
uint16_t FakeDcs::Port() const { return 0; }
uint16_t FakeDcs::TlsPort() const { return 0; }
std::string FakeDcs::CaFile() const { return caFile_; }
bool FakeDcs::Script(const std::string&, const std::string&, bool) { return false; }
bool FakeDcs::Send(const std::string&, const std::string&) { return false; }
bool FakeDcs::Close(const std::string&) { return false; }
bool FakeDcs::Refuse(bool) { return false; }
std::vector<DcsFrame> FakeDcs::Frames() { return {}; }
std::vector<DcsFrame> FakeDcs::WaitFrames(size_t, std::chrono::milliseconds) { return {}; }
size_t FakeDcs::OpenConnections() { return 0; }
std::string FakeDcs::Log() const { return {}; }

}  // namespace mtdcstest
