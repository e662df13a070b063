#pragma once
// The media cipher processors. All three forward the packets unchanged: no
// protection is built in yet, and these classes are where it goes.

#include "ds_internal.h"

// Policy H.235, RTP and RTCP legs alike.
class dsH235CipherProc final : public dsCipherProc {
 public:
  int Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) override;
  int Decrypt(uint8_t* in, uint32_t len, uint8_t* out) override;
  void Dump(TDSText* t, const char* prefix) override;
  int Check() override;
};

// Policy SRTP, RTP leg.
class dsSrtpCipherProc final : public dsCipherProc {
 public:
  int Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) override;
  int Decrypt(uint8_t* in, uint32_t len, uint8_t* out) override;
  void Dump(TDSText* t, const char* prefix) override;
  int Check() override;
};

// Policy SRTP, RTCP leg.
class dsSrtcpCipherProc final : public dsCipherProc {
 public:
  int Encrypt(uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen) override;
  int Decrypt(uint8_t* in, uint32_t len, uint8_t* out) override;
  void Dump(TDSText* t, const char* prefix) override;
  int Check() override;
};
