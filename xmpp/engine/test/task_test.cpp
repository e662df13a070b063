// The task runner: step order, states, the sweep of done tasks and aborts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xmppengine/task.h"

namespace task_test {

using talk_base::Task;
using talk_base::TaskParent;
using talk_base::TaskRunner;

class Runner : public TaskRunner {
 public:
  ~Runner() override { DeleteAllChildren(); }
  void WakeTasks() override { ++wakes; }
  int64_t CurrentTime() override { return 0; }
  int wakes = 0;
};

// A task that writes what happens to it into a shared log and returns the
// states of a script, one per step.
class Scripted : public Task {
 public:
  Scripted(TaskParent* parent, std::string name, std::vector<std::string>* log, std::vector<int> script)
      : Task(parent), name_(std::move(name)), log_(log), script_(std::move(script)) {}
  ~Scripted() override { log_->push_back(name_ + ":deleted"); }
  std::function<void()> on_step;  // runs inside each step

 protected:
  int ProcessStart() override { return Next("start"); }
  int Process(int state) override {
    if (state == STATE_RESPONSE) return Task::Process(state);
    return Next("process" + std::to_string(state));
  }
  int ProcessResponse() override { return Next("response"); }
  void Stop() override { log_->push_back(name_ + ":stop" + (HasError() ? "(error)" : "")); }

 private:
  int Next(const std::string& what) {
    log_->push_back(name_ + ":" + what);
    if (on_step) on_step();
    if (script_.empty()) return STATE_BLOCKED;
    int next = script_.front();
    script_.erase(script_.begin());
    return next;
  }
  std::string name_;
  std::vector<std::string>* log_;
  std::vector<int> script_;
};

using Log = std::vector<std::string>;

TEST(TaskTest, StepsInWakeOrderUntilNoneIsWoken) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* a = new Scripted(&runner, "a", &log, {Task::STATE_BLOCKED});
  auto* b = new Scripted(&runner, "b", &log, {Task::STATE_BLOCKED});
  auto* c = new Scripted(&runner, "c", &log, {Task::STATE_BLOCKED, Task::STATE_BLOCKED});
  // a wakes c during its step: c is stepped in the same run, after b.
  a->on_step = [&] { c->Wake(); };
  c->Start();
  a->Start();
  b->Start();
  a->Start();  // a second start does nothing
  EXPECT_GT(runner.wakes, 0);
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"c:start", "a:start", "b:start", "c:start"}));
  log.clear();
  runner.RunTasks();  // nobody woken
  EXPECT_TRUE(log.empty());
}

TEST(TaskTest, WakeBeforeStartDoesNothing) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* a = new Scripted(&runner, "a", &log, {});
  a->Wake();
  runner.RunTasks();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(a->GetState(), Task::STATE_INIT);
}

TEST(TaskTest, StatesChainAndBlockedStateIsSteppedAgain) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* t = new Scripted(&runner, "t", &log,
                         {Task::STATE_NEXT, Task::STATE_BLOCKED, Task::STATE_RESPONSE, Task::STATE_DONE});
  t->Start();
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"t:start", "t:process5"}));
  EXPECT_EQ(t->GetState(), Task::STATE_NEXT);
  EXPECT_FALSE(t->IsDone());
  log.clear();
  t->Wake();
  runner.RunTasks();
  // Done: stopped once, and deleted at the end of the run.
  EXPECT_EQ(log, (Log{"t:process5", "t:response", "t:stop", "t:deleted"}));
  EXPECT_TRUE(runner.AllChildrenDone());
}

TEST(TaskTest, DoneTaskIsDeletedOnlyAfterTheRun) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* a = new Scripted(&runner, "a", &log, {Task::STATE_DONE});
  auto* b = new Scripted(&runner, "b", &log, {Task::STATE_BLOCKED});
  bool a_seen_done = false;
  b->on_step = [&] {
    // a finished earlier in this run: it is done but still there.
    a_seen_done = a->IsDone();
  };
  a->Start();
  b->Start();
  runner.RunTasks();
  EXPECT_TRUE(a_seen_done);
  EXPECT_EQ(log, (Log{"a:start", "a:stop", "b:start", "a:deleted"}));
}

TEST(TaskTest, ErrorStateIsReported) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* parent = new Scripted(&runner, "p", &log, {Task::STATE_BLOCKED});
  auto* child = new Scripted(parent, "c", &log, {Task::STATE_ERROR});
  parent->Start();
  child->Start();
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"p:start", "c:start", "c:stop(error)", "c:deleted"}));
  EXPECT_FALSE(parent->AnyChildError());  // swept: no child left
  EXPECT_TRUE(parent->AllChildrenDone());
}

TEST(TaskTest, AnyChildErrorBeforeTheSweep) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* parent = new Scripted(&runner, "p", &log, {Task::STATE_BLOCKED, Task::STATE_BLOCKED});
  auto* child = new Scripted(parent, "c", &log, {Task::STATE_ERROR});
  bool any_error = false, all_done = false;
  parent->on_step = [&] {
    any_error = parent->AnyChildError();
    all_done = parent->AllChildrenDone();
  };
  child->Start();
  parent->Start();  // stepped after the child in the same run
  runner.RunTasks();
  EXPECT_TRUE(any_error);
  EXPECT_TRUE(all_done);
}

TEST(TaskTest, AbortEndsTheTaskAndItsChildren) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* p = new Scripted(&runner, "p", &log, {});
  auto* c1 = new Scripted(p, "c1", &log, {});
  auto* c2 = new Scripted(p, "c2", &log, {});
  new Scripted(c2, "g", &log, {});
  auto* other = new Scripted(&runner, "o", &log, {});
  p->Start();
  c1->Start();
  other->Start();
  runner.RunTasks();
  log.clear();
  int wakes = runner.wakes;
  c1->Wake();  // queued, then aborted: never stepped
  p->Abort();
  p->Abort();  // once
  EXPECT_GT(runner.wakes, wakes);
  EXPECT_TRUE(p->IsDone());
  EXPECT_TRUE(c1->IsDone());
  EXPECT_TRUE(c2->IsDone());
  EXPECT_FALSE(p->HasError());
  EXPECT_EQ(log, (Log{"p:stop", "c1:stop", "c2:stop", "g:stop"}));
  log.clear();
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"p:deleted", "c2:deleted", "g:deleted", "c1:deleted"}));
  EXPECT_FALSE(other->IsDone());
  EXPECT_FALSE(runner.AllChildrenDone());
}

TEST(TaskTest, AbortWithoutWakeLeavesTheRunnerAlone) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* t = new Scripted(&runner, "t", &log, {});
  int wakes = runner.wakes;
  t->Abort(true);
  EXPECT_EQ(runner.wakes, wakes);
  EXPECT_EQ(log, (Log{"t:stop"}));
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"t:stop", "t:deleted"}));
}

TEST(TaskTest, AbortFromItsOwnStep) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* t = new Scripted(&runner, "t", &log, {Task::STATE_NEXT, Task::STATE_NEXT});
  t->on_step = [&] { t->Abort(); };
  t->Start();
  runner.RunTasks();
  // No further step after the abort; deleted after the run, not inside it.
  EXPECT_EQ(log, (Log{"t:start", "t:stop", "t:deleted"}));
}

TEST(TaskTest, DeletedQueuedTaskIsNotStepped) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* a = new Scripted(&runner, "a", &log, {});
  auto* b = new Scripted(&runner, "b", &log, {});
  new Scripted(b, "bc", &log, {});
  a->on_step = [&] { delete b; };
  a->Start();
  b->Start();
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"a:start", "b:deleted", "bc:deleted"}));
}

TEST(TaskTest, RunTasksInsideAStepDoesNothing) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* a = new Scripted(&runner, "a", &log, {Task::STATE_DONE});
  auto* b = new Scripted(&runner, "b", &log, {});
  b->on_step = [&] { runner.RunTasks(); };
  a->Start();
  b->Start();
  runner.RunTasks();
  EXPECT_EQ(log, (Log{"a:start", "a:stop", "b:start", "a:deleted"}));
}

TEST(TaskTest, RunnerDeletesItsTasks) {
  Log log;
  {
    Runner runner;
    auto* a = new Scripted(&runner, "a", &log, {});
    new Scripted(a, "ac", &log, {});
    a->Start();  // still queued when the runner goes
  }
  EXPECT_EQ(log, (Log{"a:deleted", "ac:deleted"}));
}

TEST(TaskTest, ChildrenKnowTheRunner) {
  Log log;  // outlives the runner, whose tasks write into it
  Runner runner;
  auto* a = new Scripted(&runner, "a", &log, {});
  auto* b = new Scripted(a, "b", &log, {});
  EXPECT_EQ(a->GetRunner(), &runner);
  EXPECT_EQ(b->GetRunner(), &runner);
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(runner.GetRunner(), &runner);
  EXPECT_EQ(runner.GetParent(), nullptr);
}

}  // namespace task_test
