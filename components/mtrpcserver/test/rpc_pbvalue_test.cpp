// Schema records wrapped as XML-RPC base64 values and back, also through the
// value's XML text as it travels.

#include <gtest/gtest.h>

#include <string>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtrpcserver/rpc_pbvalue.h"
#include "port.pb.h"
#include "structcommon.pb.h"

namespace rpc_pbvalue_test {
namespace {

using XmlRpc::XmlRpcValue;

// The value as it leaves one side and is read on the other.
XmlRpcValue ThroughXml(XmlRpcValue& value) {
  const std::string xml = value.toXml();
  int offset = 0;
  return XmlRpcValue(xml, &offset);
}

TEST(RpcPbValueTest, RecordsRoundTripAsBase64) {
  mt::TNetAddr addr;
  addr.set_ip_type(mt::emIpV6);
  addr.set_ip_v6("fe80::1");
  addr.set_port(40002);
  addr.set_scopid(3);
  XmlRpcValue value;
  ASSERT_TRUE(SetPbDataToXmlRpcParam(addr, value));
  EXPECT_EQ(value.getType(), XmlRpcValue::TypeBase64);
  EXPECT_EQ(static_cast<XmlRpcValue::BinaryData&>(value).size(), addr.ByteSizeLong());

  XmlRpcValue received = ThroughXml(value);
  mt::TNetAddr back;
  ASSERT_TRUE(GetPbDataFromXmlRpcParam(received, &back));
  EXPECT_EQ(back.SerializeAsString(), addr.SerializeAsString());

  mt::port::TPort port;
  port.set_udp_start(60030);
  port.set_udp_count(2);
  port.set_tcp_start(60050);
  port.set_tcp_count(0);
  ASSERT_TRUE(SetPbDataToXmlRpcParam(port, value));
  received = ThroughXml(value);
  mt::port::TPort portBack;
  ASSERT_TRUE(GetPbDataFromXmlRpcParam(received, &portBack));
  EXPECT_EQ(portBack.udp_start(), 60030u);
  EXPECT_EQ(portBack.udp_count(), 2u);
  EXPECT_EQ(portBack.tcp_start(), 60050u);
  EXPECT_TRUE(portBack.has_tcp_count());
}

TEST(RpcPbValueTest, AnEmptyRecordIsAnEmptyBase64Value) {
  // An absent source or mod address travels as an empty record.
  XmlRpcValue value;
  ASSERT_TRUE(SetPbDataToXmlRpcParam(mt::TNetAddr(), value));
  EXPECT_EQ(value.getType(), XmlRpcValue::TypeBase64);
  EXPECT_TRUE(static_cast<XmlRpcValue::BinaryData&>(value).empty());
  XmlRpcValue received = ThroughXml(value);
  mt::TNetAddr back;
  back.set_port(9);
  ASSERT_TRUE(GetPbDataFromXmlRpcParam(received, &back));
  EXPECT_FALSE(back.has_port());
  EXPECT_EQ(back.ip_type(), mt::emIpV4);
}

TEST(RpcPbValueTest, ValuesThatAreNotARecordFail) {
  struct Case {
    const char* name;
    XmlRpcValue value;
  };
  // A length-delimited field (ip_v6) that claims more bytes than follow, and
  // a tag that ends inside its varint.
  char truncated[] = {0x1a, 0x05, 'a'};
  char endless[] = {static_cast<char>(0xff)};
  Case cases[] = {
      {"int", XmlRpcValue(1)},
      {"string", XmlRpcValue(std::string("CAE="))},
      {"none", XmlRpcValue()},
      {"truncated field", XmlRpcValue(truncated, sizeof truncated)},
      {"truncated tag", XmlRpcValue(endless, sizeof endless)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TNetAddr addr;
    EXPECT_FALSE(GetPbDataFromXmlRpcParam(c.value, &addr));
  }
  XmlRpcValue ok;
  ASSERT_TRUE(SetPbDataToXmlRpcParam(mt::TNetAddr(), ok));
  EXPECT_FALSE(GetPbDataFromXmlRpcParam(ok, nullptr));
}

}  // namespace
}  // namespace rpc_pbvalue_test
