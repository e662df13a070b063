#pragma once
// What the peer-verification functions (sec_authn.cpp) share with the rest
// of the library and its tests: the loader of PEM certificates and CRLs,
// the log line of the TLS library's queued errors and the CRL file naming.

#include <cstdint>
#include <string>

struct stack_st_X509;
struct stack_st_X509_CRL;

// Logs the message followed by " (SSL:" and every error queued in the
// calling thread's TLS error queue (which ends up empty), at error level.
void SEC_SSL_ERROR(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads every PEM item of the file at `path`: certificates go to *certs,
// CRLs to *crls (each only when asked for; lists that are absent are
// created). 1 when a requested list holds at least one entry (entries of
// earlier calls count), else 0 (logged).
int LoadCertsAndCrls(const char* path, stack_st_X509** certs, stack_st_X509_CRL** crls);

// The CRL file of a CA certificate in the CRL directory `dir`: the
// directory, a "/" unless it ends with one, the SHA-1 digest in 40
// upper-case hexadecimal digits, then ".crl".
std::string SecAuthnCrlFilePath(const char* dir, const uint8_t digest[20]);
