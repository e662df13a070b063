// The agenda history on a real store file: the controller and the operation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orb/store/agendahistorystore.h"
#include "store_fixture.h"

namespace agenda_store_test {

using orb::AgendaHistoryArray;
using orb::AgendaHistoryData;
using orb::AgendaHistoryEntitiyController;
using orb::AgendaHistoryOperation;
using orb::OptNumber;

AgendaHistoryData Notice(OptNumber contextId, std::string time, std::string name) {
  AgendaHistoryData a;
  a.contextId = contextId;
  // 4000000000 is above 2147483647, so reading it back unchanged shows that the id is not squeezed
  // into a signed 32-bit value.
  a.agendaId = 4000000000;  // an unsigned 32-bit meeting id
  a.type = 3;
  a.time = std::move(time);
  a.name = std::move(name);
  return a;
}

std::vector<std::string> Names(const std::optional<AgendaHistoryArray>& list) {
  std::vector<std::string> out;
  // An absent list and an empty one both give an empty vector; tests that care about the
  // difference check has_value themselves.
  if (list) {
    for (const AgendaHistoryData& a : *list) out.push_back(a.name.value_or("<none>"));
  }
  return out;
}

class AgendaStoreTest : public orbstoretest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  void Insert(const AgendaHistoryData& a) { AgendaHistoryEntitiyController::insertAgendaHistory(a, &Ctx()); }
  std::optional<AgendaHistoryArray> All() { return AgendaHistoryEntitiyController::selectAllAgendaHistory(&Ctx()); }
};

TEST_F(AgendaStoreTest, TheListOfAnEmptyStoreIsAbsent) {
  EXPECT_FALSE(All().has_value());
  // The operation must report the same absence as the controller, not an empty list.
  auto op = AgendaHistoryOperation::create();
  op->operationType = AgendaHistoryOperation::selectAllAgendaHistoryType;
  Run(op);
  EXPECT_FALSE(op->selectedHistoryArray.has_value());
}

TEST_F(AgendaStoreTest, ListsNewestFirstWithEveryField) {
  // The insertion order differs from the order of time, so the expected list can only come from
  // sorting. Records 1 and 3 share a day and are told apart by the hour.
  Insert(Notice(1, "2026-12-30 08:00", "old"));
  Insert(Notice(2, "2026-12-31 08:00", "new"));
  Insert(Notice(3, "2026-12-30 20:00", "middle"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>(3, "insertAgendaHistory:保存成功")));
  auto list = All();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"new", "middle", "old"}));
  ASSERT_TRUE(list.has_value());
  const AgendaHistoryData& first = list->front();
  EXPECT_EQ(first.contextId, OptNumber(2));
  EXPECT_EQ(first.agendaId, OptNumber(4000000000));
  EXPECT_EQ(first.type, OptNumber(3));
  EXPECT_EQ(first.time, "2026-12-31 08:00");
}

TEST_F(AgendaStoreTest, OneDeleteTakesEveryRecordOfTheContextIdAndAnUnknownOneNothing) {
  Insert(Notice(7, "t1", "a"));
  Insert(Notice(7, "t2", "b"));
  Insert(Notice(8, "t3", "c"));
  // A record without a context id must survive the delete by 7: absent does not match a number.
  Insert(Notice(std::nullopt, "t4", "no id"));
  ClearLog();

  // Only the context id of the argument matters; the empty time and name belong to no stored
  // record. An id that is not found removes nothing and logs nothing.
  AgendaHistoryEntitiyController::deleteAgendaHistory(Notice(9, "", ""), &Ctx());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(All()->size(), 4u);

  AgendaHistoryEntitiyController::deleteAgendaHistory(Notice(7, "", ""), &Ctx());
  // The times compare as text, newest first, so "t4" comes before "t3".
  EXPECT_EQ(Names(All()), (std::vector<std::string>{"no id", "c"}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"deleteAgendaHistory:成功"}));
}

TEST_F(AgendaStoreTest, DeleteAllOnAnEmptyStoreLogsSuccess) {
  // Unlike the delete by context id, clearing logs success even when there was nothing to remove.
  AgendaHistoryEntitiyController::deleteAllAgendaHistory(&Ctx());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"deleteAllAgendaHistory:成功"}));
  Insert(Notice(1, "t", "a"));
  AgendaHistoryEntitiyController::deleteAllAgendaHistory(&Ctx());
  EXPECT_FALSE(All().has_value());
}

TEST_F(AgendaStoreTest, TheOperationWorksInItsOwnThreadsConnection) {
  // Each Run finishes before the next operation is made, so the select is certain to see the
  // inserted record.
  auto insert = AgendaHistoryOperation::create();
  insert->operationType = AgendaHistoryOperation::insertAgendaHistoryType;
  insert->agendaHistoryData = Notice(5, "t5", "weekly");
  Run(insert);
  auto list = AgendaHistoryOperation::create();
  list->operationType = AgendaHistoryOperation::selectAllAgendaHistoryType;
  Run(list);
  EXPECT_EQ(Names(list->selectedHistoryArray), (std::vector<std::string>{"weekly"}));

  auto remove = AgendaHistoryOperation::create();
  remove->operationType = AgendaHistoryOperation::deleteAgendaHistoryType;
  remove->agendaHistoryData.contextId = 5;
  Run(remove);
  // The delete before has already emptied the store, and this one still logs. The select adds no
  // line, which leaves three lines for four operations.
  auto clear = AgendaHistoryOperation::create();
  clear->operationType = AgendaHistoryOperation::deleteAllAgendaHistoryType;
  Run(clear);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"insertAgendaHistory:保存成功", "deleteAgendaHistory:成功",
                                                  "deleteAllAgendaHistory:成功"}));

  // Types the operation has no work for. The data is filled in so that an insert by mistake would
  // show in the final check, which expects the list to be absent.
  for (int32_t type : {-1, 4, 77}) {
    SCOPED_TRACE(type);
    auto op = AgendaHistoryOperation::create();
    op->operationType = type;
    op->agendaHistoryData = Notice(6, "t6", "ignored");
    Run(op);
    EXPECT_FALSE(op->selectedHistoryArray.has_value());
  }
  EXPECT_FALSE(All().has_value());
}

}  // namespace agenda_store_test
