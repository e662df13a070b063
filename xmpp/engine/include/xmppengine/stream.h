#pragma once
// Streams and file-system operations of the engine: file streams, a tar
// stream that packs a folder for reading or unpacks into a folder on writing
// (libarchive, ustar), and the file operations the file transfer needs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "xmppengine/sigslot.h"

namespace talk_base {

enum StreamState { SS_CLOSED = 0, SS_OPENING = 1, SS_OPEN = 2 };
enum StreamResult { SR_ERROR = 0, SR_SUCCESS = 1, SR_BLOCK = 2, SR_EOS = 3 };

class StreamInterface : public sigslot::has_slots<> {
 public:
  ~StreamInterface() override = default;
  virtual StreamState GetState() const = 0;
  virtual StreamResult Read(void* buffer, size_t len, size_t* read, int* error) = 0;
  virtual StreamResult Write(const void* data, size_t len, size_t* written, int* error) = 0;
  virtual void Close() = 0;
  // Total size when known.
  virtual bool GetSize(size_t* size) const { return false; }
  virtual bool GetPosition(size_t* position) const { return false; }
};

// A stream that wraps (and owns, when told) another.
class StreamAdapterInterface : public StreamInterface {
 public:
  explicit StreamAdapterInterface(StreamInterface* stream, bool owned = true);
  ~StreamAdapterInterface() override;
  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override;
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override;
  void Close() override;
  bool GetSize(size_t* size) const override;
  bool GetPosition(size_t* position) const override;
  StreamInterface* stream() const { return stream_; }
  // Hands the wrapped stream back (not deleted any more).
  StreamInterface* Detach();

 private:
  StreamInterface* stream_;
  bool owned_;
};

class FileStream : public StreamInterface {
 public:
  FileStream();
  ~FileStream() override;
  // fopen modes ("rb", "wb", "ab"). False (with errno in *error) when it fails.
  bool Open(const std::string& path, const char* mode, int* error = nullptr);
  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override;
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override;
  void Close() override;
  bool GetSize(size_t* size) const override;
  bool GetPosition(size_t* position) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Read mode: the bytes of a ustar archive of `folder`'s contents (entry names
// relative to the folder's parent, so the folder's own name leads every
// entry), made as they are read. Write mode: the archive written is unpacked
// under `folder`; entries that leave it ("..", absolute names, links out) are
// refused and end the stream with an error.
class TarStream : public StreamInterface {
 public:
  TarStream();
  ~TarStream() override;
  // `flags` is the transfer's tar flag, kept for the caller (TarFlags()).
  bool Open(const std::string& folder, bool read, int flags = 0);
  int TarFlags() const;
  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override;
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override;
  void Close() override;

  // Each entry as it starts (name relative to the archive root).
  sigslot::signal1<const std::string&> SignalNextEntry;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace Filesystem {
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);
bool IsAbsent(const std::string& path);
bool CreateFolder(const std::string& path);  // with its parents
bool DeleteFile(const std::string& path);
bool DeleteFolderAndContents(const std::string& path);
// A rename; across file systems a copy and a delete (files and folders).
bool MoveFile(const std::string& from, const std::string& to);
bool MoveFolder(const std::string& from, const std::string& to);
bool GetFileSize(const std::string& path, size_t* size);
// The system's temporary folder ($TMPDIR, else /tmp) with `append` added and
// created when asked; false when there is none.
bool GetTemporaryFolder(std::string* path, bool create, const std::string* append);
}  // namespace Filesystem

}  // namespace talk_base
