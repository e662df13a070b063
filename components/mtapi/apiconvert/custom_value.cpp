// The one-value records and the answers without content.

#include "mtapi/apiconv_value.h"

#include "structbase.pb.h"
#include "structim.pb.h"
#include "structnet.pb.h"

int Api2Pb_TU32(uint32_t value, mt::TU32* dst) {
  dst->set_value(value);
  return 1;
}

int Api2Pb_TBOOL32(int value, mt::TBOOL32* dst) {
  dst->set_value(value != 0);
  return 1;
}

int Api2Pb_TString(const char* text, mt::TString* dst) {
  dst->set_value(text);
  return 1;
}

int Api2Pb_TImSn(const char* text, mt::TImSn* dst) {
  dst->set_sn(text);
  return 1;
}

int Api2Pb_TRoomId(const char* text, mt::TRoomId* dst) {
  dst->set_roomid(text);
  return 1;
}

int Api2Pb_TImNO(const char* text, mt::TImNO* dst) {
  dst->set_no(text);
  return 1;
}

int Api2Pb_TDNSNameToIpInfo(const char* name, mt::TDNSNameToIpInfo* dst) {
  if (name == nullptr) return 0;
  dst->set_dns_name(name);
  return 1;
}

int Pb2Api_BsItem_3(const void* src, void* dst) {
  (void)src;
  (void)dst;
  return 1;
}

int Pb2Api_BsItem_4(const void* src, void* dst) {
  (void)src;
  (void)dst;
  return 1;
}
