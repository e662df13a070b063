// The task runner and its tasks.
#include "xmppengine/task.h"

#include <algorithm>

namespace talk_base {

// ---- TaskParent ---------------------------------------------------------------

TaskParent::TaskParent(TaskParent* parent) : parent_(parent), runner_(parent ? parent->runner_ : nullptr) {}

TaskParent::~TaskParent() { DeleteAllChildren(); }

bool TaskParent::AllChildrenDone() const {
  for (const Task* child : children_) {
    if (!child->IsDone()) return false;
  }
  return true;
}

bool TaskParent::AnyChildError() const {
  for (const Task* child : children_) {
    if (child->HasError()) return true;
  }
  return false;
}

void TaskParent::AddChild(Task* child) { children_.push_back(child); }

void TaskParent::RemoveChild(Task* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

void TaskParent::AbortAllChildren() {
  // A child's Stop may add or remove tasks: walk a copy, skipping the ones
  // that left meanwhile.
  std::vector<Task*> children = children_;
  for (Task* child : children) {
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) child->Abort(true);
  }
}

void TaskParent::SweepChildren() {
  std::vector<Task*> done;
  for (auto it = children_.begin(); it != children_.end();) {
    if ((*it)->IsDone()) {
      done.push_back(*it);
      it = children_.erase(it);
    } else {
      ++it;
    }
  }
  for (Task* child : done) {
    child->parent_ = nullptr;  // already out of the list
    delete child;
  }
  std::vector<Task*> rest = children_;
  for (Task* child : rest) {
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) child->SweepChildren();
  }
}

void TaskParent::DeleteAllChildren() {
  while (!children_.empty()) {
    Task* child = children_.back();
    children_.pop_back();
    child->parent_ = nullptr;
    delete child;
  }
}

// ---- TaskRunner ---------------------------------------------------------------

TaskRunner::TaskRunner() : TaskParent(nullptr) { runner_ = this; }

TaskRunner::~TaskRunner() {
  // The children leave the queue as they go: delete them while it exists.
  DeleteAllChildren();
  woken_.clear();
}

void TaskRunner::Woken(Task* task) {
  if (std::find(woken_.begin(), woken_.end(), task) != woken_.end()) return;
  woken_.push_back(task);
  if (!running_) WakeTasks();
}

void TaskRunner::Forget(Task* task) {
  auto it = std::find(woken_.begin(), woken_.end(), task);
  if (it != woken_.end()) woken_.erase(it);
}

void TaskRunner::RunTasks() {
  if (running_) return;
  running_ = true;
  // A task woken by another's step (or by its own) is stepped in this run.
  while (!woken_.empty()) {
    Task* task = woken_.front();
    woken_.erase(woken_.begin());
    task->Step();
  }
  running_ = false;
  // No task method is on the stack now: done tasks can go.
  SweepChildren();
}

// ---- Task ----------------------------------------------------------------------

Task::Task(TaskParent* parent) : TaskParent(parent) {
  if (parent) parent->AddChild(this);
}

Task::~Task() {
  // Children first: they may still look at this task's runner.
  DeleteAllChildren();
  if (GetRunner()) GetRunner()->Forget(this);
  if (GetParent()) GetParent()->RemoveChild(this);
}

void Task::Start() {
  if (started_ || done_) return;
  started_ = true;
  state_ = STATE_START;
  Wake();
}

void Task::Wake() {
  if (!started_ || done_ || !GetRunner()) return;
  GetRunner()->Woken(this);
}

void Task::Abort(bool nowake) {
  if (done_) return;
  done_ = true;
  aborted_ = true;
  state_ = STATE_DONE;
  if (GetRunner()) GetRunner()->Forget(this);
  Stop();
  AbortAllChildren();
  // The runner's next run deletes the task.
  if (!nowake && GetRunner() && !GetRunner()->running_) GetRunner()->WakeTasks();
}

int Task::Process(int state) {
  if (state == STATE_RESPONSE) return ProcessResponse();
  return STATE_BLOCKED;
}

void Task::Step() {
  if (done_) return;
  blocked_ = false;
  for (;;) {
    int next = state_ == STATE_START ? ProcessStart() : Process(state_);
    if (done_) return;  // aborted from inside the step
    if (next == STATE_BLOCKED) {
      blocked_ = true;
      return;
    }
    state_ = next;
    if (next == STATE_DONE || next == STATE_ERROR) {
      done_ = true;
      error_ = next == STATE_ERROR;
      Stop();
      AbortAllChildren();
      return;
    }
  }
}

}  // namespace talk_base
