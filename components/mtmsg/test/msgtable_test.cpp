// The message-name table and the ev:: constants: lookup by name, the body
// lists of known messages, and every listed body record against the schema
// the program registers.

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>

#include <string>
#include <string_view>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/msgtable.h"
#include "structbase.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {

std::vector<std::string> Bodies(const TMsgNameRow& row) {
  return {row.bodies, row.bodies + row.bodyCount};
}

TEST(MsgTable, KnownNamesCarryTheirBodies) {
  struct Case {
    std::string_view name;
    std::vector<std::string> bodies;
  };
  const Case cases[] = {
      {ev::Ev_MT_SrvStartResult_Ntf, {"mt.TBOOL32", "mt.TSrvKeepLiveInfo", "mt.TString"}},
      {ev::Ev_MT_SrvEndtResult_Ntf, {"mt.TBOOL32", "mt.TU32"}},
      {ev::Ev_MT_Subscribe_Cmd, {"mt.TSubsMsgID"}},
      {ev::Ev_MT_SetAecCfg_Cmd, {"mt.TAdjustAecParamCfg"}},  // a key's set command and
      {ev::Ev_MT_SetAecCfg_Ntf, {"mt.TAdjustAecParamCfg"}},  // its notification
      {ev::Ev_MT_BLL_CleanDynamicPwd_Ntf, {}},               // body not fixed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const TMsgNameRow* row = MtFindMsgName(c.name);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(c.name, row->name);
    EXPECT_EQ(c.bodies, Bodies(*row));
  }
}

TEST(MsgTable, UnknownNamesAreNotFound) {
  // Near misses of a real name: a prefix, a longer text, another case, a NUL
  // inside, another suffix; and texts that are no names at all.
  const std::string real = ev::Ev_MT_SrvStartResult_Ntf;
  std::string otherCase = real;
  otherCase[0] = 'e';
  const std::string cases[] = {real.substr(0, real.size() - 4),
                               real + " ",
                               otherCase,
                               real + std::string("\0x", 2),
                               real.substr(0, real.size() - 4) + "_NoSuch",
                               real.substr(0, 3),
                               "",
                               "\xff"};
  for (const std::string& name : cases) {
    EXPECT_EQ(nullptr, MtFindMsgName(name)) << name;
  }
}

// A constant's text is its own identifier (the preprocessor spells it).
#define EXPECT_NAMED_BY_ITSELF(constant)                                      \
  do {                                                                        \
    EXPECT_STREQ(#constant, ev::constant);                                    \
    static_assert(sizeof(ev::constant) == sizeof(#constant));                 \
    static_assert(std::string_view(ev::constant) == std::string_view(#constant)); \
  } while (0)

TEST(MsgTable, ConstantsHoldTheirOwnNames) {
  EXPECT_NAMED_BY_ITSELF(Ev_MT_SetAecCfg_Cmd);
  EXPECT_NAMED_BY_ITSELF(Ev_SysCtrl_Timer_KeepAlive);
}

// Every row: sorted and unique (the lookup relies on it), found by its own
// name, and each body record a message type registered in the program.
TEST(MsgTable, EveryRowIsFoundAndNamesRegisteredRecords) {
  ASSERT_NE(nullptr, mt::TU32::descriptor());  // the schema library is loaded
  const auto* pool = MtSchemaPool();
  const auto rows = MtAllMsgNames();
  ASSERT_GT(rows.size(), 600u);
  size_t with_bodies = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TMsgNameRow& row = rows[i];
    SCOPED_TRACE(row.name);
    if (i > 0) {
      EXPECT_LT(std::string_view(rows[i - 1].name), std::string_view(row.name));
    }
    EXPECT_EQ(&row, MtFindMsgName(row.name));
    EXPECT_EQ(row.bodyCount == 0, row.bodies == nullptr);
    if (row.bodyCount > 0) ++with_bodies;
    for (const std::string& body : Bodies(row)) {
      EXPECT_NE(nullptr, pool->FindMessageTypeByName(body)) << body;
    }
  }
  EXPECT_GT(with_bodies, 0u);
}

}  // namespace
