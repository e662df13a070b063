#pragma once
// Test support of the installer: Ed25519 keys made by `openssl genpkey`,
// packages (tar.xz) written with libarchive from a list of entries, and
// their detached signatures made with the test's private key.
//
//   upgradepkgtest::Keys keys(dir);                  // good and other key pairs
//   auto entries = upgradepkgtest::AppTree("V6.1.0.10");
//   upgradepkgtest::WritePackage(path, entries);
//   upgradepkgtest::SignPackage(path, keys.goodPrivate);

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zurtest/run_program.h"

namespace upgradepkgtest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Two key pairs in PEM files under dir.
struct Keys {
  std::string goodPrivate, goodPublic, otherPrivate, otherPublic;
  // The good public key's PEM text.
  std::string goodPublicPem() const { return ReadAll(goodPublic); }

  explicit Keys(const std::string& dir) {
    goodPrivate = dir + "/good.pem";
    goodPublic = dir + "/good.pub.pem";
    otherPrivate = dir + "/other.pem";
    otherPublic = dir + "/other.pub.pem";
    const std::string log = dir + "/openssl.log";
    for (const auto& [priv, pub] : {std::pair{goodPrivate, goodPublic}, std::pair{otherPrivate, otherPublic}}) {
      EXPECT_TRUE(zurtest::RunProgram({"openssl", "genpkey", "-algorithm", "ed25519", "-out", priv}, log).ok());
      EXPECT_TRUE(zurtest::RunProgram({"openssl", "pkey", "-in", priv, "-pubout", "-out", pub}, log).ok());
    }
  }
};

// The 64-byte Ed25519 signature of the bytes by the private key in the PEM file.
inline std::string Sign(const std::string& bytes, const std::string& privatePem) {
  std::string sig;
  FILE* f = std::fopen(privatePem.c_str(), "r");
  if (f == nullptr) return sig;
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (key == nullptr) return sig;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t len = 64;
  sig.resize(len);
  if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
    sig.clear();
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return sig;
}

inline void SignPackage(const std::string& package, const std::string& privatePem) {
  const std::string sig = Sign(ReadAll(package), privatePem);
  ASSERT_EQ(sig.size(), 64u);
  WriteAll(package + ".sig", sig);
}

// One entry of a package.
struct Entry {
  enum class Type { kFile, kFolder, kSymlink, kHardlink, kDevice, kFifo };
  std::string name;
  Type type = Type::kFile;
  std::string content;  // a file's bytes; a link's target
  uint32_t perm = 0644;
};

inline Entry File(std::string name, std::string content, uint32_t perm = 0644) {
  return Entry{std::move(name), Entry::Type::kFile, std::move(content), perm};
}
inline Entry Folder(std::string name) { return Entry{std::move(name), Entry::Type::kFolder, "", 0755}; }

// A small application tree of the version: VERSION, bin/orb, lib/, share/.
inline std::vector<Entry> AppTree(const std::string& version, const std::string& extra = "") {
  return {Folder("./"),
          File("./VERSION", version + "\n"),
          Folder("./bin/"),
          File("./bin/orb", "#!/bin/sh\necho orb " + version + "\n", 0775),
          File("./lib/liborb.so", std::string(4096, 'x') + extra, 0600),
          File("./share/orb/notes.txt", "notes of " + version + "\n")};
}

// Writes the entries as a tar.xz package.
inline void WritePackage(const std::string& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_add_filter_xz(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_set_format_pax_restricted(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, e.perm);
    switch (e.type) {
      case Entry::Type::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, la_int64_t(e.content.size()));
        break;
      case Entry::Type::kFolder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Entry::Type::kSymlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      case Entry::Type::kHardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        archive_entry_set_size(entry, 0);
        break;
      case Entry::Type::kDevice:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, makedev(1, 3));
        break;
      case Entry::Type::kFifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name;
    if (e.type == Entry::Type::kFile && !e.content.empty()) {
      ASSERT_EQ(archive_write_data(a, e.content.data(), e.content.size()), la_ssize_t(e.content.size()));
    }
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

}  // namespace upgradepkgtest
