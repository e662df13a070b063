#pragma once
// Test support: the fake web-API server (testing/fake_webapi_server.py) run
// for one fixture on a free loopback port, HTTP or HTTPS with zurtest's CA.
//
//   webapitest::FakeWebApi fake;
//   ASSERT_TRUE(fake.Start(/*https=*/true));
//   fake.SetRoutes(R"([{"method":"POST","path":"/api5/sloginNew","body":"<ok/>",
//                       "set_cookies":["SID=1; Path=/api"]}])");
//   ... requests to fake.BaseUrl() + "/api5/sloginNew", trusting fake.CaFile() ...
//   std::vector<webapitest::FakeRequest> seen = fake.Requests();
//
// Route files (testing/routes/<name>.json) hold the platform's answers of
// one area; a test loads them by name, or names some of their routes (the
// variants: error documents, other page counts, a large organization):
//
//   fake.LoadRoutes("organization");                       // the defaults
//   fake.LoadRoutes("organization", {"dept_all_users_20000"});
//   fake.LoadRoutes("errors", {"http_500"}, "/api5/department/getGroup");
//
// The routes' JSON form is described at the top of the server's script. The
// control calls block (bounded) and fail the running test when the server
// does not answer them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zurtest {
class PeerProcess;
}

namespace webapitest {

// One part of a multipart upload the fake received.
struct FakePart {
  std::string name;
  std::string filename;
  size_t size = 0;
  std::string sha256;  // lower-case hex
  std::string value;   // text fields (no file name) only
};

// One request the fake received.
struct FakeRequest {
  std::string method;
  std::string path;
  std::string query;  // the raw text after "?"
  std::map<std::string, std::string> headers;
  std::string body;   // "" for multipart
  std::vector<FakePart> parts;
  std::string route;  // the "name" of the route that answered ("" for none or an unnamed one)
  // A header's value by name, letter case ignored ("" when absent).
  std::string Header(const std::string& name) const;
};

// One control call of a fake server: `method` ("GET" or "POST" with a JSON
// body) to baseUrl + path, trusting caFile for an https base ("" for http).
// True on HTTP 200, the body in *answer (may be null); otherwise false and the
// running test fails with `who` named.
bool FakeControlCall(const std::string& who, const std::string& baseUrl, const std::string& caFile,
                     const std::string& method, const std::string& path, const std::string& body,
                     std::string* answer);

class FakeWebApi {
 public:
  FakeWebApi();
  ~FakeWebApi();
  FakeWebApi(const FakeWebApi&) = delete;
  FakeWebApi& operator=(const FakeWebApi&) = delete;

  // Starts the fake (HTTPS with zurtest::TestCa's server certificate). Extra
  // arguments go to the script (--routes FILE, --log FILE). False, and the
  // test failed, when it does not come up.
  bool Start(bool https, const std::vector<std::string>& extraArgs = {});
  void Stop();

  // The fake's process id (its process group's too); 0 when not running.
  int Pid() const;
  // What the fake wrote on stdout and stderr so far (its access lines among it).
  std::string Log() const;
  uint16_t Port() const { return port_; }
  bool https() const { return https_; }
  // "127.0.0.1".
  std::string Host() const { return "127.0.0.1"; }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string BaseUrl() const;
  // The CA file a client trusts for the fake's certificate ("" over HTTP).
  std::string CaFile() const;
  // The script's path.
  static std::string ScriptPath();

  // Control: replace the routes (a JSON list), add one route (object) or
  // several (list), reset routes and log. False (and the test failed) on error.
  bool SetRoutes(const std::string& json);
  bool AddRoute(const std::string& json);
  bool Reset();
  // Answers the requests a route holds under `hold` (its "hold" key) and
  // lets later ones pass. False (and the test failed) on error.
  bool Release(const std::string& hold);
  // Loads routes of the route file `file`: every route but the variants,
  // or with `names` those routes (variants included). They go before the
  // routes already set (a variant takes the place of a route of its path).
  // `path` non-empty: every loaded route serves that path. `generate`
  // non-empty: a JSON object whose members are put over each loaded
  // route's generator (e.g. R"({"count": 20})"). False (and the test
  // failed) on an unknown file or name.
  bool LoadRoutes(const std::string& file, const std::vector<std::string>& names = {},
                  const std::string& path = "", const std::string& generate = "");
  // The folder of the route files.
  static std::string RoutesDir();
  // The requests received since the start or the last reset.
  std::vector<FakeRequest> Requests();
  // Waits (bounded, in the server) until it has received `count` requests;
  // the test fails when they do not come within `timeoutMs`.
  std::vector<FakeRequest> WaitRequests(size_t count, int timeoutMs = 10000);

 private:
  bool Control(const std::string& method, const std::string& path, const std::string& body, std::string* answer);
  static std::vector<FakeRequest> ParseLog(const std::string& text);

  std::unique_ptr<zurtest::PeerProcess> peer_;
  uint16_t port_ = 0;
  bool https_ = false;
};

}  // namespace webapitest
