#include "openssl_cli_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

int RunProgram(const std::vector<std::string>& argv, const std::string& log_path) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool OpensslCliTest::OpensslAvailable() {
  static const bool available = RunProgram({"openssl", "version"}, "/dev/null") == 0;
  return available;
}

void OpensslCliTest::SetUp() {
  TempDirTest::SetUp();
  if (!OpensslAvailable()) FAIL() << "the openssl tool is not installed (tools/install-deps.sh installs it)";
}

bool OpensslCliTest::Openssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = Path("openssl.log");
  const bool ok = RunProgram(argv, log) == 0;
  if (!ok) ADD_FAILURE() << "openssl failed: " << ReadFile("openssl.log");
  return ok;
}

std::string OpensslCliTest::WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
  return WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> OpensslCliTest::ReadBytes(const std::string& name) const {
  const std::string all = ReadFile(name);
  return std::vector<unsigned char>(all.begin(), all.end());
}

std::string ToHexText(const unsigned char* bytes, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}
