// The XML-RPC library's element access by index, on which the store builds
// its parameters and results: an empty value becomes an array, an array
// grows to index + 1, any other type is a type error.

#include <gtest/gtest.h>

#include <string>

#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcValue.h>

namespace {

TEST(XmlRpcArrayAccess, EmptyValueBecomesAGrowingArray) {
  XmlRpc::XmlRpcValue v;
  v[1] = 2;
  ASSERT_EQ(v.getType(), XmlRpc::XmlRpcValue::TypeArray);
  EXPECT_EQ(v.size(), 2);
  EXPECT_EQ(v[0].getType(), XmlRpc::XmlRpcValue::TypeInvalid);
  v[0] = 0;
  v[3] = std::string("k");
  EXPECT_EQ(v.size(), 4);
  EXPECT_EQ(static_cast<int&>(v[1]), 2);
}

TEST(XmlRpcArrayAccess, OtherTypesRaiseTheTypeError) {
  XmlRpc::XmlRpcValue v(7);
  try {
    v[0] = 1;
    FAIL() << "no exception";
  } catch (const XmlRpc::XmlRpcException& e) {
    EXPECT_EQ(e.getMessage(), "type error: expected an array");
  }
}

}  // namespace
