// The CA store and the CRL files: the CA file of the current certificate
// configuration (PEM certificate blocks; list, find, add, delete, export,
// replace) and one CRL file per CA certificate in its CRL directory
// (import, delete, status).
//
// The CA file is read in pieces of at most 127 characters; a block starts
// at a piece holding the BEGIN marker and ends at the next piece holding
// the END marker. A rewritten CA file or CRL file is written beside the old
// one and renamed over it, so a failed write never leaves half a file.

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "sec_internal.h"

using zrtsec_internal::kSecLogError;
using zrtsec_internal::kSecLogInfo;
using zrtsec_internal::SecFail;
using zrtsec_internal::SecLog;

namespace {

// A PEM line of 64 characters and its newline fits one piece, so markers normally arrive whole. A
// longer line is split: 300 characters come as pieces of 127, 127 and 46.
constexpr size_t kCaPiece = 128;      // fgets area: 127 characters and the NUL
// ZrtSecAddNewCACert applies the same limit as the block scan, so whatever it appends can be read
// back by the other functions.
constexpr size_t kCaBlockMax = 8191;  // characters of one block, END line included
constexpr int32_t kCaIdLength = 20;
constexpr const char kCaBeginMarker[] = "-----BEGIN CERTIFICATE-----";
constexpr const char kCaEndMarker[] = "-----END CERTIFICATE-----";

// Looked up from the current configuration on each call, so a changed configuration takes effect
// with the next operation.
std::string CaFilePath() { return zrtsec_internal::SecText(zrtsec_internal::SecState().Current().tls_ca_file); }

// Has to give the same name as SecAuthnCrlFilePath, which the peer check uses to find the file:
// the directory, 40 hexadecimal digits and ".crl". The "/" is added unconditionally; a directory
// that already ends with one yields "//", which POSIX treats as a single separator.
std::string CaCrlFilePath(const uint8_t* caId) {
  return zrtsec_internal::SecText(zrtsec_internal::SecState().Current().tls_crl_path) + "/" +
         zrtsec_internal::SecHex(caId, kCaIdLength) + ".crl";
}

// False on any failure of stat, not just for an absent file.
bool CaFileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Closes the file on every return path; unique_ptr does not call it for a null pointer, so a
// failed fopen needs no special case.
struct CaFileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
using CaFile = std::unique_ptr<FILE, CaFileClose>;

// What one step of the block scan found.
enum class CaScanStep {
  kBlock,      // a complete block: block()
  kTooLong,    // a block grew beyond 8191 characters and was dropped; end_read() tells
               // whether the piece that overflowed was its END piece
  kEnd,        // end of the file (an unfinished block is dropped)
  kReadError,  // the file could not be read to its end
};

// Walks the file once from its current position, one result per Next(). It borrows the FILE, which
// must stay open while the reader is in use. The result of a scan is final at kEnd or kReadError;
// after kBlock and kTooLong the caller may go on.
class CaBlockReader {
 public:
  explicit CaBlockReader(FILE* file) : file_(file) {}

  CaScanStep Next() {
    char piece[kCaPiece];
    while (std::fgets(piece, sizeof piece, file_) != nullptr) {
      const size_t n = std::strlen(piece);
      if (!in_block_) {
        // Text outside blocks is passed over here, such as blank lines or remarks between
        // certificates. Anything before the marker in the same piece becomes part of the block.
        if (std::strstr(piece, kCaBeginMarker) != nullptr) {
          in_block_ = true;
          block_.assign(piece, n);
        }
        continue;
      }
      const bool end = std::strstr(piece, kCaEndMarker) != nullptr;
      // Checked before appending, so block_ never exceeds the limit: 8126 characters plus a piece
      // of 65 make 8191 and still fit, while 8127 plus 65 drop the block. With in_block_ cleared,
      // the rest of the dropped block counts as outside text and the scan resumes at the next
      // BEGIN marker.
      if (block_.size() + n > kCaBlockMax) {
        in_block_ = false;
        end_read_ = end;
        block_.clear();
        return CaScanStep::kTooLong;
      }
      block_.append(piece, n);
      if (end) {
        in_block_ = false;
        return CaScanStep::kBlock;
      }
    }
    // fgets returns null both at the end of the file and on an error; only ferror tells them
    // apart. Callers that rewrite the file depend on this, since a partial read taken for the end
    // would lose certificates.
    return std::ferror(file_) != 0 ? CaScanStep::kReadError : CaScanStep::kEnd;
  }

  // Holds the whole block after kBlock only, and the next call of Next() may overwrite it, so use
  // or copy it first.
  const std::string& block() const { return block_; }
  bool end_read() const { return end_read_; }

 private:
  FILE* file_;
  bool in_block_ = false;
  bool end_read_ = false;
  std::string block_;
};

// The id of a block: 0 and the fingerprint, or the parser's code.
int32_t CaBlockId(const std::string& block, uint8_t id[kCaIdLength]) {
  TSecCertInfo info{};
  // The id is left untouched when parsing fails, so callers must test the result before comparing
  // or copying it.
  const int32_t rc =
      ZrtSecParseCertificate(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int32_t>(block.size()), &info);
  if (rc == 0) std::memcpy(id, info.fingerprint, kCaIdLength);
  return rc;
}

// Opens the CA file to read; 0, or the warning and 0x8010006 when it is
// missing (*missing set), or 0x8010009.
int32_t CaOpenForRead(const std::string& path, CaFile* file, bool* missing) {
  *missing = false;
  if (!CaFileExists(path)) {
    *missing = true;
    SecLog(kSecLogError, "Warning: CA file %s not existed.", path.c_str());
    return ZRTSEC_ERR_CA_FILE_MISSING;
  }
  // The file existed a moment ago, so a failure here is reported as an open error and *missing
  // stays false. Callers that treat a missing store as empty still see this one as an error.
  file->reset(std::fopen(path.c_str(), "rb"));
  if (*file == nullptr) return SecFail(ZRTSEC_ERR_CA_FILE_OPEN_READ, "open CA file %s to read fail", path.c_str());
  return 0;
}

// After a change of the CA file: its checksum line, when one is kept.
int32_t CaUpdateChecksum(const std::string& path) {
  // An empty name means that no checksum is kept, which counts as success. On failure the CA file
  // has already been changed and stays so; the caller gets the checksum error.
  const std::string checksum = zrtsec_internal::SecText(zrtsec_internal::SecState().Current().config_checksum_file);
  if (checksum.empty()) return 0;
  const int32_t rc = SecFileUpdateCheckSumFile(path.c_str(), checksum.c_str());
  if (rc != 0) return SecFail(rc, "[%07x]SecFileUpdateCheckSumFile %s error", rc, path.c_str());
  return 0;
}

}  // namespace

int32_t ZrtSecImportCACertFile(const uint8_t* data, int32_t length) {
  // A length of 0 is accepted even with null data, so a caller can ask for empty content.
  if (length < 0 || (data == nullptr && length > 0)) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecImportCACertFile: invalid param", ZRTSEC_ERR_PARAM);
  }
  const std::string path = CaFilePath();
  switch (zrtsec_internal::SecPutFile(path, data, static_cast<size_t>(length), 0644, true)) {
    case zrtsec_internal::SecFileWrite::kOpenFailed:
      return SecFail(ZRTSEC_ERR_CA_FILE_OPEN_WRITE, "[%07x]open CA file %s error", ZRTSEC_ERR_CA_FILE_OPEN_WRITE,
                     path.c_str());
    case zrtsec_internal::SecFileWrite::kWriteFailed:
      return SecFail(ZRTSEC_ERR_CA_FILE_WRITE, "[%07x]write CA file %s error", ZRTSEC_ERR_CA_FILE_WRITE, path.c_str());
    case zrtsec_internal::SecFileWrite::kOk:
      break;
  }
  SecLog(kSecLogInfo, "Import CA certificate file OK");
  return 0;
}

int32_t ZrtSecExportAllCACert(char* buffer, int32_t* length) {
  if (length == nullptr)
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecExportAllCACert: invalid param", ZRTSEC_ERR_PARAM);
  // *length is the buffer's capacity on entry and the number of bytes on return. It is cleared at
  // once so that the early returns report 0.
  const int32_t capacity = *length;
  *length = 0;
  const std::string path = CaFilePath();
  CaFile file;
  bool missing = false;
  const int32_t rc = CaOpenForRead(path, &file, &missing);
  // A missing CA file counts as an empty store: success with length 0, after the logged warning.
  if (missing) return 0;
  if (rc != 0) return rc;
  struct stat st {};
  // Measured through the open handle, so size and content belong to the same file even if a
  // rewrite renames a new one over the path meanwhile. The upper bound keeps the cast to int32_t
  // exact.
  if (fstat(fileno(file.get()), &st) != 0 || st.st_size > INT32_MAX) {
    return SecFail(ZRTSEC_ERR_CA_FILE_OPEN_READ, "open CA file %s to read fail", path.c_str());
  }
  const auto size = static_cast<int32_t>(st.st_size);
  // Size query: call with a null buffer first, then again with at least that capacity. No
  // terminating NUL is counted or written.
  if (buffer == nullptr) {
    *length = size;
    return 0;
  }
  if (capacity < size) {
    return SecFail(ZRTSEC_ERR_BUFFER_SHORT, "[%07x]buffer for CA certificates is too short", ZRTSEC_ERR_BUFFER_SHORT);
  }
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file.get());
  int32_t result = 0;
  if (got == 0) {
    result = SecFail(ZRTSEC_ERR_CA_FILE_READ, "[%07x]read CA file %s error", ZRTSEC_ERR_CA_FILE_READ, path.c_str());
  }
  SecLog(kSecLogInfo, "Export CA certificate file OK");
  *length = static_cast<int32_t>(got);
  return result;
}

// There is no capacity argument, so a non-null ids must have room for kZrtSecMaxCaCerts entries.
// With null ids the certificates are only counted.
int32_t ZrtSecGetCACertIDList(uint8_t (*ids)[20], int32_t* count) {
  if (count == nullptr)
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecGetCACertIDList: invalid param", ZRTSEC_ERR_PARAM);
  *count = 0;
  const std::string path = CaFilePath();
  CaFile file;
  bool missing = false;
  const int32_t rc = CaOpenForRead(path, &file, &missing);
  if (missing) return 0;
  if (rc != 0) return rc;
  CaBlockReader reader(file.get());
  int32_t n = 0;
  for (;;) {
    switch (reader.Next()) {
      case CaScanStep::kBlock: {
        uint8_t id[kCaIdLength];
        // One block that does not parse ends the listing with an error; *count then tells how many
        // ids before it are valid.
        if (CaBlockId(reader.block(), id) != 0) {
          *count = n;
          return SecFail(ZRTSEC_ERR_CA_FILE_READ, "[%07x]read CA file %s error", ZRTSEC_ERR_CA_FILE_READ, path.c_str());
        }
        if (ids != nullptr) std::memcpy(ids[n], id, kCaIdLength);
        // Stops as soon as the limit is reached, which keeps ids[n] within the caller's array;
        // later blocks are not read, and the call still succeeds.
        if (++n == kZrtSecMaxCaCerts) {
          SecLog(kSecLogInfo, "Get CA certificate ID list OK");
          *count = n;
          return 0;
        }
        break;
      }
      // An overlong block is skipped and not counted, and the listing goes on behind it.
      case CaScanStep::kTooLong:
        break;
      case CaScanStep::kEnd:
        SecLog(kSecLogInfo, "Get CA certificate ID list OK");
        *count = n;
        return 0;
      // *count stays 0 here, even if some ids were already copied.
      case CaScanStep::kReadError:
        SecFail(ZRTSEC_ERR_CA_FILE_READ, "[%07x]read CA file %s error", ZRTSEC_ERR_CA_FILE_READ, path.c_str());
        SecLog(kSecLogInfo, "Get CA certificate ID list OK");
        return ZRTSEC_ERR_CA_FILE_READ;
    }
  }
}

// Also the existence test of the other functions: with a null buffer, a length above 0 means
// found. A certificate that is not in the file gives 0 with length 0, so the return code alone
// does not tell; a missing CA file gives ZRTSEC_ERR_CA_FILE_MISSING.
int32_t ZrtSecGetCACertByID(const uint8_t* id, char* buffer, int32_t* length) {
  if (id == nullptr || length == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecGetCACertByID: invalid param", ZRTSEC_ERR_PARAM);
  }
  const int32_t capacity = *length;
  *length = 0;
  const std::string path = CaFilePath();
  CaFile file;
  bool missing = false;
  const int32_t rc = CaOpenForRead(path, &file, &missing);
  if (rc != 0) return rc;
  CaBlockReader reader(file.get());
  for (;;) {
    switch (reader.Next()) {
      case CaScanStep::kBlock: {
        uint8_t block_id[kCaIdLength];
        // The break leaves only the switch, so the scan moves to the next block. Unlike in the
        // listing, a block that does not parse is passed over, and a certificate behind it can
        // still be found.
        if (CaBlockId(reader.block(), block_id) != 0 || std::memcmp(block_id, id, kCaIdLength) != 0) break;
        const std::string& block = reader.block();
        const auto size = static_cast<int32_t>(block.size());
        if (buffer == nullptr) {
          *length = size;
        } else if (capacity >= size) {
          std::memcpy(buffer, block.data(), block.size());
          *length = size;
        }
        return 0;
      }
      case CaScanStep::kTooLong:
        SecLog(kSecLogInfo, "one CA certificate length reach max: %d", static_cast<int>(kCaBlockMax + 1));
        break;
      case CaScanStep::kEnd:
        return 0;
      case CaScanStep::kReadError:
        return SecFail(ZRTSEC_ERR_CA_FILE_READ, "[%07x]read CA file %s error", ZRTSEC_ERR_CA_FILE_READ, path.c_str());
    }
  }
}

int32_t ZrtSecAddNewCACert(const uint8_t* data, int32_t length, uint8_t* id) {
  // Cleared first, so a call refused before the append leaves 20 zero bytes instead of the
  // caller's old content.
  if (id != nullptr) std::memset(id, 0, kCaIdLength);
  X509* cert = nullptr;
  int32_t format = 0;
  std::string pem;
  // The input is parsed and written out again as PEM, so the store gets one form whatever form
  // came in. Null or empty input skips this and ends in the error for an empty pem below.
  if (data != nullptr && length > 0 && zrtsec_internal::PreprocessCertificate(data, length, &cert, &format) == 0) {
    BIO* mem = BIO_new(BIO_s_mem());
    char* text = nullptr;
    if (mem != nullptr && PEM_write_bio_X509(mem, cert) == 1) {
      // text points into the memory BIO, so it has to be copied before BIO_free.
      const long n = BIO_get_mem_data(mem, &text);
      if (n > 0) pem.assign(text, static_cast<size_t>(n));
    }
    BIO_free(mem);
    X509_free(cert);
  }
  if (pem.empty()) {
    return SecFail(ZRTSEC_ERR_CERT_DATA_WRITE, "[%07x]ZrtSecAddNewCACert->PEM_write_bio_X509 error, reason: %s",
                   ZRTSEC_ERR_CERT_DATA_WRITE, zrtsec_internal::SecSslReason());
  }
  // A longer block would be dropped by CaBlockReader, and the certificate could then be neither
  // listed nor found by its id.
  if (pem.size() > kCaBlockMax) {
    return SecFail(ZRTSEC_ERR_CERT_TOO_LONG, "[%07x]ZrtSecAddNewCACert: CA certificate too long",
                   ZRTSEC_ERR_CERT_TOO_LONG);
  }
  uint8_t new_id[kCaIdLength];
  // Computed from the very text that will be stored, the same way the scans do it, so the returned
  // id matches later lookups.
  int32_t rc = CaBlockId(pem, new_id);
  if (rc != 0) return rc;
  int32_t found = 0;
  rc = ZrtSecGetCACertByID(new_id, nullptr, &found);
  // A missing file is no obstacle, because the open below creates it. Other errors stop here, as
  // they leave open whether the certificate is already stored.
  if (rc != 0 && rc != ZRTSEC_ERR_CA_FILE_MISSING) return rc;
  if (rc == 0 && found > 0) {
    return SecFail(ZRTSEC_ERR_CERT_EXISTS, "[%07x]add new CA cert fail: certificate existed already",
                   ZRTSEC_ERR_CERT_EXISTS);
  }
  const std::string path = CaFilePath();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    return SecFail(ZRTSEC_ERR_CA_FILE_OPEN_WRITE, "[%07x]open CA file %s to append error",
                   ZRTSEC_ERR_CA_FILE_OPEN_WRITE, path.c_str());
  }
  // A failed append is cut off again: the file keeps only whole blocks.
  struct stat st {};
  // The size to return to if the append fails; -1 when it is unknown, and then nothing is cut off.
  const off_t before = fstat(fd, &st) == 0 ? st.st_size : -1;
  // The leading newline puts the BEGIN marker on a line of its own even if the file lacks a final
  // newline. Otherwise it could share a piece with the previous END marker, and the scan, which
  // takes that piece as the end of a block, would miss the new one.
  const std::string record = "\n" + pem;
  size_t done = 0;
  bool ok = true;
  // write may take only part of the data: if 1000 of 1201 bytes go out, the next turn sends the
  // remaining 201 from offset 1000.
  while (ok && done < record.size()) {
    const ssize_t n = write(fd, record.data() + done, record.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (!ok) {
    // With 5000 bytes before and 700 of the new record written, the file goes back to 5000 bytes.
    if (before >= 0) (void)ftruncate(fd, before);
    close(fd);
    return SecFail(ZRTSEC_ERR_CA_FILE_WRITE, "[%07x]write CA file %s fwrite error", ZRTSEC_ERR_CA_FILE_WRITE,
                   path.c_str());
  }
  if (id != nullptr) std::memcpy(id, new_id, kCaIdLength);
  // close can be the first call to report a delayed write error, so its result counts as part of
  // the write.
  if (close(fd) != 0) {
    return SecFail(ZRTSEC_ERR_CA_FILE_WRITE, "[%07x]write CA file %s fwrite error", ZRTSEC_ERR_CA_FILE_WRITE,
                   path.c_str());
  }
  rc = CaUpdateChecksum(path);
  if (rc != 0) return rc;
  SecLog(kSecLogInfo, "Add new CA certificate OK");
  return 0;
}

// Looks the id up first, so that an unknown id never causes a rewrite, then collects the other
// blocks in memory and replaces the file. Errors during the scan return before anything is written
// and leave the old file as it was.
int32_t ZrtSecDeleteCACertByID(const uint8_t* id) {
  if (id == nullptr) return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecDeleteCACertByID: invalid param", ZRTSEC_ERR_PARAM);
  int32_t found = 0;
  int32_t rc = ZrtSecGetCACertByID(id, nullptr, &found);
  if (rc != 0) return rc;
  if (found == 0) {
    return SecFail(ZRTSEC_ERR_CERT_MISSING, "[%07x]delete CA certificate fail: cert not existed",
                   ZRTSEC_ERR_CERT_MISSING);
  }
  const std::string path = CaFilePath();
  CaFile file;
  bool missing = false;
  rc = CaOpenForRead(path, &file, &missing);
  if (rc != 0) return rc;
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0 || st.st_size == 0) {
    return SecFail(ZRTSEC_ERR_CA_FILE_OPEN_READ, "[%07x]open CA file %s to read error", ZRTSEC_ERR_CA_FILE_OPEN_READ,
                   path.c_str());
  }
  std::string kept;
  try {
    // The blocks kept come from this file, so its size is enough for all of them. Reserving it
    // here puts the large allocation in the one place where bad_alloc is handled.
    kept.reserve(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]malloc failed", ZRTSEC_ERR_MEMORY);
  }
  CaBlockReader reader(file.get());
  for (bool scanning = true; scanning;) {
    switch (reader.Next()) {
      case CaScanStep::kBlock: {
        uint8_t block_id[kCaIdLength];
        rc = CaBlockId(reader.block(), block_id);
        // Without an id it cannot be told whether this block is the one to delete, so the whole
        // operation stops.
        if (rc != 0) return SecFail(rc, "[%07x]parse CA certificate fail", rc);
        // Each block with this id is left out, so duplicates go together: A, B, A becomes B. Text
        // between blocks is not carried over, including the blank line that an append puts before
        // its block.
        if (std::memcmp(block_id, id, kCaIdLength) != 0) kept += reader.block();
        break;
      }
      // The reader has already discarded the text of this block, so going on would silently remove
      // that certificate from the rewritten file. Listing can skip it; deleting cannot.
      case CaScanStep::kTooLong:
        if (reader.end_read()) {
          return SecFail(ZRTSEC_ERR_CERT_TOO_LONG, "[%07x]ZrtSecDeleteCACertByID fail: one ca certificate is too long",
                         ZRTSEC_ERR_CERT_TOO_LONG);
        }
        return SecFail(ZRTSEC_ERR_CERT_TOO_LONG, "[%07x]ZrtSecDeleteCACertByID fail: one ca certifiate is too long",
                       ZRTSEC_ERR_CERT_TOO_LONG);
      case CaScanStep::kEnd:
        scanning = false;
        break;
      case CaScanStep::kReadError:
        return SecFail(ZRTSEC_ERR_CA_FILE_READ, "[%07x]read CA file %s error", ZRTSEC_ERR_CA_FILE_READ, path.c_str());
    }
  }
  file.reset();
  // Removing the last certificate writes an empty file rather than unlinking it, so later lookups
  // report the certificate as absent, not the CA file as missing.
  switch (zrtsec_internal::SecPutFile(path, kept.data(), kept.size(), 0644, true)) {
    case zrtsec_internal::SecFileWrite::kOpenFailed:
      return SecFail(ZRTSEC_ERR_CA_FILE_OPEN_WRITE, "[%07x]open CA file %s to write error",
                     ZRTSEC_ERR_CA_FILE_OPEN_WRITE, path.c_str());
    case zrtsec_internal::SecFileWrite::kWriteFailed:
      return SecFail(ZRTSEC_ERR_CA_FILE_WRITE, "[%07x]write CA file %s error", ZRTSEC_ERR_CA_FILE_WRITE, path.c_str());
    case zrtsec_internal::SecFileWrite::kOk:
      break;
  }
  rc = CaUpdateChecksum(path);
  if (rc != 0) return rc;
  SecLog(kSecLogInfo, "Delete CA certificate by ID OK");
  return 0;
}

int32_t ZrtSecImportCrlFile(const uint8_t* caId, const uint8_t* data, int32_t length) {
  if (caId == nullptr) return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecImportCrlFile: invalid param", ZRTSEC_ERR_PARAM);
  int32_t found = 0;
  int32_t rc = ZrtSecGetCACertByID(caId, nullptr, &found);
  if (rc != 0) return rc;
  // A CRL is stored only for a CA certificate in the store, since the file is named after that
  // certificate's id.
  if (found == 0) {
    return SecFail(ZRTSEC_ERR_CA_CERT_MISSING, "[%07x]ZrtSecImportCrlFile: CA certificate by ID: %s not existed",
                   ZRTSEC_ERR_CA_CERT_MISSING, zrtsec_internal::SecHex(caId, kCaIdLength).c_str());
  }
  int32_t pem_length = 0;
  // First of two passes: with a null output the conversion only reports the PEM length. The second
  // pass takes that value as the buffer's capacity and sets it to the length written. Null or
  // empty data is refused here too.
  if (SecAuthnTransformCRLFile(data, length, nullptr, &pem_length) != 0) {
    return SecFail(ZRTSEC_ERR_CRL_INVALID, "[%07x]ZrtSecImportCrlFile: CRL file data is invalid",
                   ZRTSEC_ERR_CRL_INVALID);
  }
  std::vector<uint8_t> pem;
  try {
    pem.resize(static_cast<size_t>(pem_length));
  } catch (const std::bad_alloc&) {
    return SecFail(ZRTSEC_ERR_MEMORY, "[%07x]ZrtSecImportCrlFile: alloc memory fail", ZRTSEC_ERR_MEMORY);
  }
  if (SecAuthnTransformCRLFile(data, length, pem.data(), &pem_length) != 0 || pem_length == 0) {
    return SecFail(ZRTSEC_ERR_CRL_INVALID, "[%07x]CRL file data is invalid", ZRTSEC_ERR_CRL_INVALID);
  }
  const std::string path = CaCrlFilePath(caId);
  rc = 0;
  switch (zrtsec_internal::SecPutFile(path, pem.data(), static_cast<size_t>(pem_length), 0644, true)) {
    case zrtsec_internal::SecFileWrite::kOpenFailed:
      return SecFail(ZRTSEC_ERR_CRL_OPEN_WRITE, "[%07x]open CRL file %s to write error", ZRTSEC_ERR_CRL_OPEN_WRITE,
                     path.c_str());
    case zrtsec_internal::SecFileWrite::kWriteFailed:
      rc = SecFail(ZRTSEC_ERR_CRL_WRITE, "[%07x]write CRL file %s error", ZRTSEC_ERR_CRL_WRITE, path.c_str());
      break;
    case zrtsec_internal::SecFileWrite::kOk:
      break;
  }
  SecLog(kSecLogInfo, "Import CRL file OK");
  return rc;
}

// The CA certificate need not be in the store, so a CRL file can still be removed after its
// certificate was deleted. A file that is already gone counts as success.
int32_t ZrtSecDeleteCrlFile(const uint8_t* caId) {
  if (caId == nullptr) return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecDeleteCrlFile: invalid param", ZRTSEC_ERR_PARAM);
  const std::string path = CaCrlFilePath(caId);
  if (!CaFileExists(path)) {
    SecLog(kSecLogInfo, "Delete CRL file %s not existed.", path.c_str());
    return 0;
  }
  if (unlink(path.c_str()) != 0) {
    return SecFail(ZRTSEC_ERR_CRL_DELETE, "[%07x]delete CRL file %s fail", ZRTSEC_ERR_CRL_DELETE, path.c_str());
  }
  SecLog(kSecLogInfo, "Delete CRL file %s OK", path.c_str());
  return 0;
}

int32_t ZrtSecGetCrlFileStatus(const uint8_t* caId, int64_t* size, char* time) {
  // Cleared before the argument check, so whichever outputs were passed are defined on every error
  // return.
  if (size != nullptr) *size = 0;
  if (time != nullptr) time[0] = '\0';
  if (caId == nullptr || size == nullptr || time == nullptr) {
    return SecFail(ZRTSEC_ERR_PARAM, "[%07x]ZrtSecGetCrlFileStatus: invalid param", ZRTSEC_ERR_PARAM);
  }
  int32_t found = 0;
  const int32_t rc = ZrtSecGetCACertByID(caId, nullptr, &found);
  if (rc != 0) return rc;
  // Two kinds of absence have their own codes: no such CA certificate here, and no CRL file for it
  // at the stat below.
  if (found == 0) {
    return SecFail(ZRTSEC_ERR_CA_CERT_MISSING, "[%07x]CA certificate by ID: %s not existed", ZRTSEC_ERR_CA_CERT_MISSING,
                   zrtsec_internal::SecHex(caId, kCaIdLength).c_str());
  }
  const std::string path = CaCrlFilePath(caId);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return SecFail(ZRTSEC_ERR_CRL_STATUS, "[%07x]get CRL file: %s status fail", ZRTSEC_ERR_CRL_STATUS, path.c_str());
  }
  struct tm local {};
  const time_t modified = st.st_mtime;
  // The time is given in the local time zone; localtime_r fills the caller's own struct, so
  // concurrent calls do not share a result.
  localtime_r(&modified, &local);
  *size = static_cast<int64_t>(st.st_size);
  char text[80];
  // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // The caller's area must hold 20 bytes: 19 characters such as "2000-01-05 09:07:03" and the NUL.
  zrtsec_internal::SecCopy(time, 20, text);
  return 0;
}
