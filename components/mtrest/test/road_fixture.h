#pragma once
// The REST service on the real bus with a real data store, talking HTTPS to
// the fake web-API server: the platform keys point at the fake, its test CA
// is the service's CA file, and a fake peer sends the requests with a
// session id and a request path.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "webapitest/fake_webapi.h"
#include "zurtest/scoped_env.h"

namespace google::protobuf {
class Message;
}

namespace roadtest {

inline constexpr char kRoadUser[] = "alice";
inline constexpr char kRoadPassword[] = "pw-Secret-9";
inline constexpr char kRoadToken[] = "tok-7f3a9c";
inline constexpr char kRoadClientName[] = "road-client";
inline constexpr char kRoadClientSecret[] = "road-client-secret";
inline constexpr char kRoadSession[] = "ui-7";
inline constexpr char kRoadSessionCookie[] = "SESSIONID=s-42";

class RoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The routes of a platform that answers everything of the main road
  // (login through the Digest_SM3 round); more routes go after them.
  static std::string MainRoutes(const std::string& extra = "");
  // Writes the platform keys pointing at host:port (https).
  void PointAtFake(const std::string& host, uint16_t port);
  // Starts "rest" on the bus.
  void StartRest();

  // Sends a request as the peer, with the session id and a two-hop path.
  void Send(const std::string& name, const google::protobuf::Message* body = nullptr);
  // The answer on the request's route: the peer gets it with the request's path.
  mtbustest::Expectation AwaitAnswer(const std::string& name);
  // Sends the login command with the road user's name and password.
  void SendLogin();
  // Token and login through the digest round, both answered with 1000.
  void LogIn();
  // The main road's routes, then the platform answers of the route files
  // (webapitest::FakeWebApi::LoadRoutes, every route but the variants);
  // "rest" started and logged in.
  void StartLoggedIn(std::initializer_list<const char*> routeFiles);
  // Runs the bus until `last` has come `times` times (at most `limit`) and
  // it is idle; then takes every message the peer received, oldest first.
  // A failure names what came when `last` did not.
  std::vector<mtbustest::Expectation> AnswersUntil(const std::string& last,
                                                   std::chrono::milliseconds limit = std::chrono::milliseconds(30000),
                                                   size_t times = 1);
  // Starts "rest" at a platform whose login connection drops, takes the
  // token and sends the login, which fails without an answer (errorid 0)
  // and brings a server-state notice; the retry is armed.
  void LogInWithoutAnAnswer();

  static webapitest::FakeWebApi& Fake() { return *s_fake; }

  std::unique_ptr<mtbustest::BusHarness> bus_;
  mtbustest::FakePeer peer_;
  // The service's settings for the test (CA file of the fake, client
  // credential); a test may set more. Put back at the end.
  std::optional<zurtest::ScopedEnv> env_;
  const std::vector<std::string> path_{"ui-7", "mtservice-1"};

 private:
  static std::unique_ptr<webapitest::FakeWebApi> s_fake;
  bool dataStoreUp_ = false;
};

// Runs the bus until done() holds (at most `limit` of real time), moving
// the virtual clock 1 ms past each pause the organization task makes after
// a department page. False when the limit passed.
bool RoadRunPastOrgPauses(mtbustest::BusHarness& bus, const std::function<bool()>& done,
                          std::chrono::milliseconds limit);

// The errorid of body 0 (a TRestErrorInfo); 0xFFFFFFFF when there is none.
uint32_t RoadErrorId(const mtbustest::Expectation& answer);
// The entries of the first repeated field of body `index` (a page's list);
// -1 when there is no such body or it has no repeated field.
int RoadListSize(const mtbustest::Expectation& answer, uint32_t index);
// The names of the messages, in order.
std::vector<std::string> RoadNames(const std::vector<mtbustest::Expectation>& answers);
// The requests the fake received for `path`, in order.
std::vector<webapitest::FakeRequest> RoadRequestsAt(const std::vector<webapitest::FakeRequest>& seen,
                                                    const std::string& path);

}  // namespace roadtest
