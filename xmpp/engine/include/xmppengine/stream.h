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
// Events of an asynchronous stream (a network channel): flags of SignalEvent.
enum StreamEvent { SE_OPEN = 1, SE_READ = 2, SE_WRITE = 4, SE_CLOSE = 8 };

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

  // Asynchronous streams raise it on their owner's thread: SE_OPEN once
  // connected, SE_READ when a Read that blocked can go on, SE_WRITE when a
  // Write that blocked can, SE_CLOSE (with an error code, 0 for an orderly
  // end) once the stream is closed. Files and tar streams never block and
  // never raise it.
  sigslot::signal3<StreamInterface*, int, int> SignalEvent;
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
  // The wrapped stream's events, passed on as this stream's.
  void OnStreamEvent(StreamInterface* stream, int events, int error);
  StreamInterface* stream_;
  bool owned_;
};

// Counts the bytes read and written through it and reports the running
// total after each transfer.
class StreamCounter : public StreamAdapterInterface {
 public:
  explicit StreamCounter(StreamInterface* stream, bool owned = true);
  StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override;
  StreamResult Write(const void* data, size_t len, size_t* written, int* error) override;
  size_t GetByteCount() const { return count_; }

  sigslot::signal1<size_t> SignalUpdateByteCount;

 private:
  size_t count_ = 0;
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

// Read mode: the bytes of a ustar archive of `folder` (entry names relative
// to the folder's parent, so the folder's own name leads every entry: the
// folder itself, then its contents in name order), made as they are read.
// Only folders and regular files are packed (links and devices are left out).
// Write mode: the archive written is unpacked under `folder` as it arrives
// (an unpacking thread takes the bytes in blocks); entries that would leave it
// (absolute names, ".." components, paths through links), links and special
// files are refused and end the stream with an error. Close() waits until the
// unpacking is over; GetError() then tells whether the archive was whole.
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
  // 0, or the errno value that ended the stream (EPERM: an entry refused;
  // EINVAL: bytes that are no tar archive or one cut short; ENAMETOOLONG: a
  // name the ustar format cannot hold).
  int GetError() const;

  // Each entry as it starts (name relative to the archive root), raised on
  // the thread that calls Read, Write or Close.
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
// Copies a regular file (the target replaced), or a folder with everything
// in it (links copied as links); a partial target is removed on failure.
bool CopyFile(const std::string& from, const std::string& to);
bool CopyFolder(const std::string& from, const std::string& to);
// The system's temporary folder ($TMPDIR, else /tmp) with `append` added and
// created when asked; false when there is none.
bool GetTemporaryFolder(std::string* path, bool create, const std::string* append);
}  // namespace Filesystem

}  // namespace talk_base
