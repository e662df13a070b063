#pragma once
// The security library "zrtsecbiz": the terminal's certificates and key
// pairs (in files or in the containers of a secure key), the CA store and
// the revocation lists, certificate requests, peer verification, the
// strong-authentication messages and the national-cipher self-tests.
//
// Flat functions returning 0 or a code of sec_errors.h. The library keeps
// its state in the process and takes no locks: one caller at a time (the
// security service's task).
//
// Two modes: file mode (keys and certificates are PEM files named by the
// current certificate configuration, key zone 1 only) and secure-key mode
// (entered for good once the secure-key engine is asked for; the
// configured files then hold copies of the containers' contents).

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "zrtsecbiz/sec_errors.h"

typedef struct evp_pkey_st EVP_PKEY;

// ---- records ---------------------------------------------------------------------

// The files of one application type: 13 texts of 128 bytes, named as the
// keys of secbizserver.ini.
struct TSecCertConfig {
  char tls_ca_file[128];
  char tls_ca_path[128];
  char tls_crl_path[128];
  char tls_cert_file[128];
  char tls_private_key_file[128];
  char tls_private_key_passwd[128];  // the password, or a file name containing ".pwd"
  char tls_enc_cert_file[128];
  char tls_enc_private_key_file[128];
  char tls_enc_private_key_passwd[128];
  char tls_sign_cert_file[128];
  char tls_sign_private_key_file[128];
  char tls_sign_private_key_passwd[128];
  char config_checksum_file[128];
};

// Eight texts of 64 bytes: C, ST, L, O, OU, CN, serial number, e-mail.
struct TSecDistinctName {
  char country_name[64];
  char state_or_province_name[64];
  char locality_name[64];
  char organization_name[64];
  char organization_unit_name[64];
  char common_name[64];
  char serial_number[64];
  char email_address[64];
};

// ASN.1 time texts (UTCTime YYMMDDHHMMSSZ or GeneralizedTime YYYYMMDDHHMMSSZ).
struct TSecCertValidity {
  char not_before[32];
  char not_after[32];
};

// How a certificate was handed in.
enum EmSecCertFormat : int32_t {
  emSecCertFormatUnknown = 0,
  emSecCertFormatPem = 1,
  emSecCertFormatDer = 2,
  emSecCertFormatPkcs12 = 3,
  emSecCertFormatBase64 = 4,
};

// A parsed certificate.
struct TSecCertInfo {
  int32_t version;           // 0 for v1, 2 for v3
  char serial_number[48];    // hexadecimal
  char sign_alg[32];         // short name of the signature algorithm
  TSecDistinctName issuer;
  char not_before[32];       // GeneralizedTime YYYYMMDDHHMMSSZ (UTC)
  char not_after[32];
  TSecDistinctName subject;
  char pubkey_alg[32];       // "ECC", "RSA-2048", "DSA-1024", "DH", "UNKNOWN"
  uint8_t fingerprint[20];   // SHA-1 of the DER certificate: the certificate's id
  int32_t format;            // EmSecCertFormat
};

// The strong-authentication message record (BuildAuthMsgXml, ParseAuthMsgXml).
struct TSecAuthCmdMsg {
  char autherName[32];
  char autheeName[32];
};
struct TSecAuthRequestMsg {
  char userName[32];
  char password[32];
  int32_t authType;
};
struct TSecAuthResultMsg {
  char userName[32];
  int32_t authResult;
  int32_t resultInfo;
};
struct TSecAuthCancelMsg {
  int32_t cancelReason;
  char autherName[32];
  char autheeName[32];
};
struct TSecAuthMsg {
  int32_t isAuthForCall;
  char callId[48];
  int32_t msgType;  // 1 command, 2 request, 3 result, 4 response, 5 cancel
  union {
    TSecAuthCmdMsg cmd;
    TSecAuthRequestMsg request;
    TSecAuthResultMsg result;  // types 3 and 4
    TSecAuthCancelMsg cancel;
  } body;
};

// What a deployment gives the library in place of built-in secrets (the
// security service reads them from its settings before starting the
// library). An empty text means "not set".
struct TSecDeploymentSettings {
  char admin_pin[64];              // PIN pair of the secure key's applications
  char user_pin[64];
  char default_key_password[128];  // default of tls_private_key_passwd
  uint8_t pwd_file_key[32];        // key of the ".pwd" password files
  int32_t pwd_file_key_set;        // non-zero when pwd_file_key holds a key
  char softkey_dir[256];           // the software token's directory when no driver parameter names one
};

// ---- start, stop, diagnostics (core) ----------------------------------------------

typedef void (*PfZrtSecLogSink)(void* context, int32_t level, const char* text);

// Installs the deployment's settings (copied); call before the first start.
void ZrtSecSetDeploymentSettings(const TSecDeploymentSettings* settings);
[[nodiscard]] int32_t ZrtSecBizInit(void* context, PfZrtSecLogSink sink);
[[nodiscard]] int32_t ZrtSecBizTerminalInit();  // ZrtSecBizInit without a sink
int32_t ZrtSecBizFinish();
const char* ZrtSecBizGetVersion();
void ZrtSecBizPrintVersion();
const char* ZrtSecBizGetErrorText(int32_t code);

// ---- secure key and device ---------------------------------------------------------

[[nodiscard]] int32_t ZrtSecOpenSecureKey();  // the driver of ZrtSecSetDefaultKeyDriver ("ccore")
[[nodiscard]] int32_t ZrtSecOpenSecureKeyEx(const char* driver, const char* param);
// The driver ZrtSecOpenSecureKey opens ("ccore" unless a setting names another).
void ZrtSecSetDefaultKeyDriver(const char* driver);
[[nodiscard]] int32_t ZrtSecInitSecureKey(const char* authKey, int32_t deleteAppFirst, int32_t createKeyFile);
int32_t ZrtSecCloseSecureKey();
[[nodiscard]] int32_t ZrtSecOpenSecureDevice();
int32_t ZrtSecCloseSecureDevice();
[[nodiscard]] int32_t ZrtSecSwitchKeyZone(uint32_t zone);
[[nodiscard]] int32_t ZrtSecSetCurrentApp(int32_t type);
[[nodiscard]] int32_t ZrtSecSetCurrentAppEx(int32_t type, int32_t openApp);
[[nodiscard]] int32_t ZrtSecGetKeySerialNumber(char* buffer, int32_t length);

// Transfers with the secure key.
[[nodiscard]] int32_t ExportPrivateKeyFromSeckey(char* buffer, int32_t* length, int32_t isSign, EVP_PKEY** key);
[[nodiscard]] int32_t ZrtSecExportDeviceCertificateDER(uint8_t* buffer, int32_t* length, int32_t isSign);
[[nodiscard]] int32_t ImportCertificate(const uint8_t* der, int32_t length, int32_t isSign);
[[nodiscard]] int32_t ImportPrivateKey(const uint8_t* data, int32_t length, int32_t keyType, int32_t isSign);

// Symmetric cipher: algorithm 0x400 SM4 (mode 1 ECB, 2 CBC), 0x80000200 AES
// (mode 1 ECB, 2 CBC, 3 CFB1). Without an output buffer the needed size is
// stored in *outLength.
inline constexpr uint32_t kZrtSecAlgSm4 = 0x400;
inline constexpr uint32_t kZrtSecAlgAes = 0x80000200;
[[nodiscard]] int32_t ZrtSecCipher(const uint8_t* key, int32_t keyLength, uint32_t algorithm, int32_t mode,
                                   const uint8_t* iv, int32_t encrypt, int32_t padding, const uint8_t* input,
                                   int32_t inputLength, uint8_t* output, int32_t* outLength);
[[nodiscard]] int32_t AesCipher(const uint8_t* key, int32_t keyLength, int32_t mode, const uint8_t* iv,
                                int32_t encrypt, int32_t padding, const uint8_t* input, int32_t inputLength,
                                uint8_t* output, int32_t* outLength);

// Only logs the address ("Connect to SecBizServer: ..."); returns 0.
int32_t ZrtSecConnectSecBizServer(uint32_t ip, uint16_t port);

// Entry points of the peer verification and the strong-authentication
// messages (same arguments and results as the functions they forward to).
int32_t ZrtSecSetAllowedPeerTypes(uint32_t types);
int32_t ZrtSecVerifyPeerCert(int32_t skip, uint32_t types, const uint8_t* cert, int32_t length);
int32_t ZrtSecBuildAuthMsgXml(const TSecAuthMsg* msg, char* out, int32_t size);
int32_t ZrtSecParseAuthMsgXml(const char* text, TSecAuthMsg* msg);
// Authentication entry points this platform does not offer: 0x8010240 (or no object).
int32_t ZrtSecStartDynPwdAuth(const char* user, const char* password);
int32_t ZrtSecCancelDynPwdAuth(const char* user);
int32_t ZrtSecGetDynPwdAuthResult(const char* user);
void* ZrtSecCreateAuthSession();

// ---- certificate configuration and password file ----------------------------------

[[nodiscard]] int32_t ZrtSecSetCertConfig(const TSecCertConfig* config);
[[nodiscard]] int32_t ZrtSecReadCertConfig(TSecCertConfig* config, const char* path);
[[nodiscard]] int32_t SetPrivateKeyPassword(const char* password);
int32_t WriteDevicePrivateKeyToFile(const char* path, int32_t isSign);
[[nodiscard]] int32_t WriteDeviceCertificateToFile(const char* path, int32_t isSign);

// ---- certificates and key pairs ------------------------------------------------------

[[nodiscard]] int32_t ZrtSecParseCertificate(const uint8_t* data, int32_t length, TSecCertInfo* info);
[[nodiscard]] int32_t ZrtSecParseCertWithKey(const uint8_t* data, int32_t length, const char* password,
                                             TSecCertInfo* info);
// keyType: 0 the kind of the existing key, 1 RSA-2048, 2 SM2.
[[nodiscard]] int32_t ZrtSecGenerateKeyPair(int32_t keyType);
[[nodiscard]] int32_t ZrtSecCreateCertificateRequest(const TSecDistinctName* subject, char* buffer, int32_t* length);
[[nodiscard]] int32_t ZrtSecCreateSelfSignCertificate(const TSecDistinctName* subject,
                                                      const TSecCertValidity* validity, char* buffer,
                                                      int32_t* length);
[[nodiscard]] int32_t ZrtSecImportDeviceCertificate(const uint8_t* data, int32_t length, int32_t isSign);
[[nodiscard]] int32_t ZrtSecImportDeviceCertWithKey(const uint8_t* data, int32_t length, const char* password);
[[nodiscard]] int32_t ZrtSecImportDeviceKeyPair(const uint8_t* data, int32_t length, const char* password,
                                                int32_t isSign);
[[nodiscard]] int32_t ZrtSecExportDeviceCertificate(char* buffer, int32_t* length, int32_t isSign);
[[nodiscard]] int32_t ZrtSecExportDeviceKeyPair(char* buffer, int32_t* length, const char* password,
                                                int32_t isSign);
[[nodiscard]] int32_t DecryptRandAsymEnc(int32_t isSign, int32_t* ok);

// ---- settings file, integrity check, self-tests --------------------------------------

[[nodiscard]] int32_t SecIniParseFile(const char* path);
int32_t SecIniRelease();
[[nodiscard]] int32_t SecIniGetValue(const char* key, char* value /* 64 bytes */);
[[nodiscard]] int32_t SecIniGetInteger(const char* text, int32_t* value);
const TSecCertConfig* GetSecBizServerConfig();
[[nodiscard]] int32_t SecFileUpdateCheckSumFile(const char* file, const char* checksumFile);
// Digest types: 1 SM3, 2 SHA-1, 4 SHA-256. 0 when the file matches its line, -1 otherwise.
int32_t SecCertConfigFileIntegrityCheck(const char* file, const char* checksumFile, int32_t digestType);
[[nodiscard]] int32_t ZrtSecCertConfigFileIntegrityCheck();
// Algorithm ids: 1 SM3, 0x100 SM1, 0x400 SM4, 0x20100 SM2 (both), 0x20200 SM2 sign, 0x20800 SM2 encryption.
[[nodiscard]] int32_t ZrtSecAlgorithmSelfTest(uint32_t algorithm);
[[nodiscard]] int32_t ZrtSecRandomSelfTest();
[[nodiscard]] int32_t ZrtSecRandomSampleTest(int32_t testClass, int32_t row);

// ---- CA store and CRL files ------------------------------------------------------------

inline constexpr int32_t kZrtSecMaxCaCerts = 64;
[[nodiscard]] int32_t ZrtSecImportCACertFile(const uint8_t* data, int32_t length);
[[nodiscard]] int32_t ZrtSecExportAllCACert(char* buffer, int32_t* length);
[[nodiscard]] int32_t ZrtSecGetCACertIDList(uint8_t (*ids)[20], int32_t* count);
[[nodiscard]] int32_t ZrtSecGetCACertByID(const uint8_t* id, char* buffer, int32_t* length);
[[nodiscard]] int32_t ZrtSecAddNewCACert(const uint8_t* data, int32_t length, uint8_t* id /* 20 bytes or null */);
[[nodiscard]] int32_t ZrtSecDeleteCACertByID(const uint8_t* id);
[[nodiscard]] int32_t ZrtSecImportCrlFile(const uint8_t* caId, const uint8_t* data, int32_t length);
[[nodiscard]] int32_t ZrtSecDeleteCrlFile(const uint8_t* caId);
[[nodiscard]] int32_t ZrtSecGetCrlFileStatus(const uint8_t* caId, int64_t* size, char* time /* >= 20 bytes */);

// ---- peer verification and CRL conversion (SecAuthn) ---------------------------------

typedef int32_t (*PfSecAuthnVerify)(const uint8_t* cert, int32_t length);
typedef void (*PfSecAuthnLog)(int32_t level, const char* format, va_list args);
int32_t SecAuthnSetCertConfig(const char* caFile, const char* caPath, const char* crlPath);
int32_t SecAuthnTransformCRLFile(const uint8_t* input, int32_t inputLength, uint8_t* output, int32_t* length);
int32_t SecAuthnSetAllowedTypes(uint32_t types);
int32_t SecAuthnSetVerifyCallback(PfSecAuthnVerify check);
int32_t SecAuthnVerifyPeerCert(int32_t skip, uint32_t types, const uint8_t* cert, int32_t length);
const char* SecAuthnGetErrorText(int32_t code);
int32_t SecAuthnSetLogCallback(PfSecAuthnLog sink);
void SecAuthnLog(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- strong-authentication messages ----------------------------------------------------

namespace zrtsec {
// 0 and the text (NUL-filled to size); 0x8010235 no record or a bad type;
// 0x8010234 the text does not fit.
int32_t BuildAuthMsgXml(const TSecAuthMsg* msg, char* out, int32_t size);
// 0 and the record; 0x8010230 no text or record; 0x8010231 not XML;
// 0x8010232 not the message tree; 0x8010233 event id not 1500; 0x8010235 bad type.
int32_t ParseAuthMsgXml(const char* text, TSecAuthMsg* msg);
}  // namespace zrtsec
