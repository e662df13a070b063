#pragma once
// Test support: a method set of the seven media method names that answer as
// the media methods do (or as a test tells them), keep the parameters they
// received, and can be held inside a call. Installed through
// RpcServerSetMethodSet like the real set, which lives in another component.

#include <cstddef>
#include <string>

#include <xmlrpcpp/XmlRpcValue.h>

#include "mtrpcserver/mtrpcserver.h"

namespace rpc_test_methods {

// The set: install adds the seven methods, release counts.
extern const TRpcServerMethodSet kSet;

// Back to the media methods' answers: int 0 from the switch methods, int 1
// from the dump methods, [1, TPort{60030, 2, 60050, 0}] from "GetPort";
// counts and kept parameters cleared, nothing held.
void Reset();

// The next calls of `method` answer this value, or a fault with this code.
void AnswerValue(const std::string& method, const XmlRpc::XmlRpcValue& value);
void AnswerFault(const std::string& method, int code);

// Calls of `method` so far, and the parameters of the last one.
int Calls(const std::string& method);
XmlRpc::XmlRpcValue LastParams(const std::string& method);
// Calls of every method so far.
int AllCalls();

// From now on a call of `method` waits inside the method until Let().
void Hold(const std::string& method);
// Waits (at most 10 s) until a held call is inside its method.
bool WaitHeld();
void Let();

// Releases so far, and whether one ran while a method was running.
int Releases();
bool ReleasedDuringACall();

}  // namespace rpc_test_methods
