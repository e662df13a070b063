#pragma once
// The state of a handler with states (a call, a login): one enum class, a
// name table, and one way to change state, which logs the old and the new
// state under the handler's log module.
//
//   enum class LoginState { kIdle, kWaiting, kLoggedIn };
//   constexpr const char* kLoginStateNames[] = {"idle", "waiting", "logged in"};
//   TMtState<LoginState, 3> state_{"MDL_FOO", "CFooHandler", kLoginStateNames, LoginState::kIdle};
//   ...
//   if (!state_.Is(LoginState::kWaiting)) return 1;   // checked first in each handler
//   state_.EnterState(LoginState::kLoggedIn);         // "[CFooHandler] state waiting -> logged in"
//
// The enum's values must be 0..N-1, in the order of the name table.

#include <cstddef>
#include <type_traits>

// Logs "[owner] state FROM -> TO" at INFO under module.
void MtLogStateChange(const char* module, const char* owner, const char* from, const char* to);

template <class E, size_t N>
class TMtState {
  static_assert(std::is_enum_v<E>);

 public:
  constexpr TMtState(const char* module, const char* owner, const char* const (&names)[N], E initial)
      : module_(module), owner_(owner), names_(names), state_(initial) {}

  E Get() const { return state_; }
  bool Is(E state) const { return state_ == state; }
  // Name of a state; "?" for a value outside the table.
  const char* Name(E state) const {
    const auto index = static_cast<size_t>(state);
    return index < N ? names_[index] : "?";
  }
  // Enters next (logged, also when it equals the current state) and returns
  // the state it left.
  E EnterState(E next) {
    const E previous = state_;
    MtLogStateChange(module_, owner_, Name(previous), Name(next));
    state_ = next;
    return previous;
  }

 private:
  const char* module_;
  const char* owner_;
  const char* const* names_;
  E state_;
};
