#pragma once
// The course the organization controllers share: take the connection, run
// the body under a guard, log the outcome with the operation's label.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_guard.h"

namespace orb::orgcourse {

inline std::string Text(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}

inline void LogSuccess(std::string_view label) { store::Log(Text(label, ":success")); }
inline void LogFailure(std::string_view failText, store::Context& ctx) { store::Log(Text(failText, ctx.lastError())); }
inline std::string FailText(std::string_view label) { return Text(label, ":fail = "); }

// Runs body(); a failure raised inside is logged as the prefix followed by
// the failure's name, ":" and its reason, and the operation answers
// `fallback`.
template <class T, class Body>
T Guarded(std::string_view prefix, T fallback, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    store::LogCaught(prefix, e);
    return fallback;
  }
}
template <class Body>
void GuardedVoid(std::string_view prefix, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    store::LogCaught(prefix, e);
  }
}
inline std::string GuardPrefix(std::string_view label) { return Text(label, ":"); }

// The "or" of the terms [begin, end), joined as a balanced tree: SQLite
// bounds an expression's depth (1000), a flat chain's depth is its length.
inline store::Where AnyOf(std::vector<store::Where>& terms, size_t begin, size_t end) {
  if (end - begin == 1) return std::move(terms[begin]);
  const size_t middle = begin + (end - begin) / 2;
  store::Where left = AnyOf(terms, begin, middle);
  return std::move(left) || AnyOf(terms, middle, end);
}

template <class R>
void InsertOne(const store::Entity<R>& entity, const R& record, store::Context* given, std::string_view label) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return;
  GuardedVoid(GuardPrefix(label), [&] {
    if (store::Insert(*ctx, entity, record))
      LogSuccess(label);
    else
      LogFailure(FailText(label), *ctx);
  });
}

// True when the whole list was saved.
template <class R>
bool InsertList(const store::Entity<R>& entity, const std::vector<R>& records, store::Context* given,
                std::string_view label) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return false;
  return Guarded(GuardPrefix(label), false, [&] {
    if (store::InsertAll(*ctx, entity, records)) {
      LogSuccess(label);
      return true;
    }
    LogFailure(FailText(label), *ctx);
    return false;
  });
}

template <class R>
std::optional<R> SelectFirst(const store::Entity<R>& entity, const store::Where& where, store::Context* given,
                             std::string_view label) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return std::nullopt;
  return Guarded(GuardPrefix(label), std::optional<R>(), [&] { return store::SelectOne(*ctx, entity, where); });
}

template <class R>
std::optional<std::vector<R>> SelectList(const store::Entity<R>& entity, const store::Fetch& fetch,
                                         store::Context* given, std::string_view label) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return std::nullopt;
  return Guarded(GuardPrefix(label), std::optional<std::vector<R>>(std::vector<R>()),
                 [&] { return std::optional<std::vector<R>>(store::Select(*ctx, entity, fetch)); });
}

inline uint64_t CountOf(const store::EntityBase& entity, const store::Where& where, store::Context* given,
                        std::string_view label) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return 0;
  return Guarded(GuardPrefix(label), uint64_t{0}, [&] { return store::Count(*ctx, entity, where); });
}

// Writes the record into every row of its key: false at once, with nothing
// logged, when no row has the key.
template <class R>
bool UpdateByKey(const store::Entity<R>& entity, const R& record, const store::Where& key, store::Context* given,
                 std::string_view label, std::string_view failText) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return false;
  return Guarded(GuardPrefix(label), false, [&] {
    const int64_t changed = store::UpdateAll(*ctx, entity, record, key);
    if (changed == 0) return false;
    if (changed < 0) {
      LogFailure(failText, *ctx);
      return false;
    }
    LogSuccess(label);
    return true;
  });
}

// Empties the entity; an empty one logs "<label>为空".
inline void DeleteAll(const store::EntityBase& entity, store::Context* given, std::string_view label) {
  store::Context* ctx = store::Resolve(given, label);
  if (!ctx) return;
  GuardedVoid(GuardPrefix(label), [&] {
    const int64_t deleted = store::Delete(*ctx, entity, store::Where());
    if (deleted == 0)
      store::Log(Text(label, "为空"));
    else if (deleted < 0)
      LogFailure(FailText(label), *ctx);
    else
      LogSuccess(label);
  });
}

}  // namespace orb::orgcourse
