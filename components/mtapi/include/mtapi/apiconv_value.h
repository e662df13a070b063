#pragma once
// Converters of the one-value records: the value itself (an integer or a
// zero-terminated text) into the record's single field, which is set also
// when it holds zero or an empty text. Each returns 1; the text converters
// copy up to the text's terminating zero. And the converters of the answers
// whose bodies carry nothing the desktop side reads.

#include <cstdint>

namespace mt {
class TBOOL32;
class TDNSNameToIpInfo;
class TImNO;
class TImSn;
class TRoomId;
class TString;
class TU32;
}  // namespace mt

int Api2Pb_TU32(uint32_t value, mt::TU32* dst);
// true when value is not 0.
int Api2Pb_TBOOL32(int value, mt::TBOOL32* dst);
int Api2Pb_TString(const char* text, mt::TString* dst);
int Api2Pb_TImSn(const char* text, mt::TImSn* dst);
int Api2Pb_TRoomId(const char* text, mt::TRoomId* dst);
int Api2Pb_TImNO(const char* text, mt::TImNO* dst);
// The name to resolve into dns_name; 0 (nothing written) for a null name.
int Api2Pb_TDNSNameToIpInfo(const char* name, mt::TDNSNameToIpInfo* dst);

// The DHCP lease answers' second and third bodies: nothing is converted, the
// output keeps what the caller prepared (zeros). Each returns 1.
int Pb2Api_BsItem_3(const void* src, void* dst);
int Pb2Api_BsItem_4(const void* src, void* dst);
