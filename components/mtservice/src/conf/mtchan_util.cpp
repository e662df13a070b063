// Small helpers the channels and the channel manager share: the PC RTCP
// address check, flag reads, channel type names and the small records of
// the channels.

#include "conf/mtchan.h"

#include "mtdsc/mtdsc.h"
#include "structcfg.pb.h"
#include "mtenumname.h"

bool MtIsUsablePcRtcpAddr(const mt::TNetAddr& addr) {
  if (addr.has_ip_type() && addr.ip_type() != mt::emIpV4) return false;
  const uint32_t ip = addr.ip();  // first octet in the lowest byte
  const uint32_t first = ip & 0xFF;
  if (ip == 0 || ip == 0xFFFFFFFF) return false;
  if (first >= 224 && first <= 239) return false;  // multicast
  return addr.port() >= 1 && addr.port() <= 65535;
}

bool MtChanReadFlag(const char* key) {
  mt::TBOOL32 flag;
  return mtDscGetData(key, &flag) == 0 && flag.value();
}

const char* MtChanTypeName(uint32_t type) { return MtEnumName(mt::EmMtChanType_descriptor(), type); }

const char* MtChanStateName(uint32_t state) { return MtEnumName(mt::EmMtChanState_descriptor(), state); }

bool CMtChan::SameConnection(const mt::TMtChanAddr& addr, const google::protobuf::Message& held,
                             const google::protobuf::Message& offered) const {
  return m_tChanAddr.SerializeAsString() == addr.SerializeAsString() &&
         held.SerializeAsString() == offered.SerializeAsString();
}

mt::TDynamicPayload CMtChan::DynPayload(uint32_t remote, uint32_t real) {
  mt::TDynamicPayload entry;
  entry.set_mtkeyrmtactivept(remote);
  entry.set_mtkeyrealpt(real);
  return entry;
}
