// File, directory and process helpers.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mtblock/mtblock.h"
#include "mtutils/mterrcode.h"

int mtGetCwd(char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 1;
  return getcwd(buffer, size) != nullptr ? 0 : 1;
}

int mtIsFileExist(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0 ? 1 : 0;
}

int mtIsDirExist(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

uint32_t mtMakeDir(const char* path) {
  if (path == nullptr) return 1;
  if (mtIsFileExist(path)) return MTUTILS_ERR_EXIST;
  return mkdir(path, 0777) == 0 ? 0 : 1;
}

uint32_t mtMakeDirs(const char* path) {
  if (path == nullptr) return MTUTILS_ERR_FILE;
  std::string p = path;
  if (p.size() >= 257 || p.empty()) return MTUTILS_ERR_FILE;
  if (p.back() != '/' && p.size() < 256) p += '/';
  // Each prefix up to and including the next "/".
  for (size_t slash = p.find('/'); slash != std::string::npos; slash = p.find('/', slash + 1)) {
    const std::string prefix = p.substr(0, slash + 1);
    if (mtIsFileExist(prefix.c_str())) continue;
    const uint32_t rc = mtMakeDir(prefix.c_str());
    if (rc != 0 && rc != MTUTILS_ERR_EXIST) return MTUTILS_ERR_FILE;
  }
  return 0;
}

uint32_t mtCreateFile(const char* path) {
  if (path == nullptr) return MTUTILS_ERR_FILE;
  if (mtIsFileExist(path)) return MTUTILS_ERR_EXIST;
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return MTUTILS_ERR_FILE;
  close(fd);
  return 0;
}

int mtRenameFile(const char* from, const char* to) {
  return from != nullptr && to != nullptr && std::rename(from, to) == 0 ? 0 : 1;
}

int mtRemoveFile(const char* path) { return path != nullptr && std::remove(path) == 0 ? 0 : 1; }

int mtSetFileMode(const char* path, int flag) {
  if (path == nullptr) return 1;
  return chmod(path, flag == 0 ? 0777 : 0) == 0 ? 0 : 1;
}

int mtGetFileSize(const char* path, uint64_t* size) {
  if (path == nullptr || size == nullptr) return 1;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st {};
  const int rc = fstat(fd, &st);
  close(fd);
  if (rc != 0) return 1;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

uint32_t mtExec(const char* program, const char* argument, int* pid) {
  if (program == nullptr) return MTUTILS_ERR_INPUT;
  // Everything the child needs is made before the fork: after it, the
  // child of a threaded process only calls execve and _exit.
  std::string arg = argument != nullptr ? argument : "";
  char* argv[] = {arg.data(), nullptr};
  char* envp[] = {nullptr};
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execve(program, argv, envp);
    _exit(127);  // the program could not be started
  }
  if (pid != nullptr) *pid = static_cast<int>(child);
  return 0;
}
