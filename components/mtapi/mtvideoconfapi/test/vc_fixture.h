#pragma once
// Test support of the video-conference package: the objects' fixture of the
// base package (the real API of this process, session 1 logged in at the
// fake access application) with the package started after it, as the
// desktop starts it; the subscription its start posted is taken.
//
//   class MyTest : public vctest::VcApiTest {};
//   TEST_F(MyTest, Accept) {
//     const objtest::CmdRow cmds[] = {{"accept", [] { return ZrtMt_AcceptCmd(1); }, 0, ev::Ev_MT_BLL_Conf_AcceptCall_Cmd}};
//     RunCmdRows(cmds);
//   }
//
// VcConfObjectTest adds session 1's conference object (Conf()), held from
// the set-up to the tear-down, and can point its posts at no usable
// destination (each post then fails and logs its refusal) and back.

#include <cstdint>
#include <memory>
#include <string>

#include "mtvc_objref.h"
#include "obj_fixture.h"

class IMtConf;
struct TDevInfoList_Api;

namespace vctest {

class VcApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A device-list getter of the entry table (the session id last).
  using DevListGetter = uint32_t (*)(TDevInfoList_Api*, uint32_t);
  // `get` of session 1 answers 0 and an all-zero list: no list came yet.
  static void ExpectNoDevicesYet(DevListGetter get);
  // The one event `eventId` a list of more than 64 devices posted: the
  // whole record (24,705 bytes) holding the first 64, which `get` answers
  // after it; nullptr (and the failure) when it is not so.
  static std::unique_ptr<TDevInfoList_Api> CappedDevListPostedAndKept(uint32_t eventId, DevListGetter get);
};

class VcConfObjectTest : public VcApiTest {
 protected:
  VcConfObjectTest();
  ~VcConfObjectTest() override;
  void SetUp() override;
  void TearDown() override;
  IMtConf& Conf();

  // The object's session with no usable destination, and the session it had.
  void PostNowhere();
  void PostToThePeerAgain();
  // The refused posts' records in an error log's text.
  static size_t RefusedPosts(const std::string& log);

 private:
  std::unique_ptr<MtVcObjRef<IMtConf>> conf_;
  uint32_t tag_ = 0, src_ = 0, node_ = 0, dst_ = 0, keyType_ = 0;
  uint8_t key_[65] = {};
  uint16_t keyLen_ = 0;
};

}  // namespace vctest
