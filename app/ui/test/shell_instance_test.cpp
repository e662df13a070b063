// The single instance over real local sockets: the private folder, the hand
// over of a link and of the reopen request, the 4 KiB bound, the peer's user
// check (a faked credential source, and the real one with our own user),
// the silent peer dropped, a stale socket file, and a second real `orb`
// handing its link over and ending with 0.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <string>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "shell/instancemessage.h"
#include "shell/singleinstance.h"
#include "shell_fixture.h"
#include "zurtest/run_program.h"
#include "zurtest/scoped_env.h"

namespace shell_instance_test {

// build/bin/orb, beside the test program's folder (build/tests).
std::string OrbProgram() {
  // readlink does not terminate the buffer, so the string is built from the returned length.
  // Working from the test program's own path makes the result independent of the current folder:
  // /b/tests/t gives /b/tests/../bin/orb. When the link cannot be read, the bare name is returned.
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "orb";
  const std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/')) + "/../bin/orb";
}

using orbui::InstanceMessage;
using orbui::SingleInstance;

// The listening instance lives on the test's thread and needs its event loop to answer. The client
// half of an exchange therefore blocks on another thread while this one sits in waitFor; a
// blocking client call made here would hold up the very side it waits for.
class ShellInstanceTest : public shelltest::ShellTest {
 protected:
  // Spelled out from runtimeDir() rather than asked of SingleInstance, so that Listening() has an
  // independent value to compare defaultSocketPath with.
  QString Path() const { return QString::fromStdString(runtimeDir() + "/orb/instance"); }

  // A listening instance on the private default path.
  std::unique_ptr<SingleInstance> Listening() {
    QString why;
    const QString path = SingleInstance::defaultSocketPath(&why);
    EXPECT_EQ(path, Path()) << why.toStdString();
    auto instance = std::make_unique<SingleInstance>(path);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one. A failed listen is reported here and the test goes on
    // with an instance that does not listen.
    EXPECT_TRUE(instance->listen(&why)) << why.toStdString();
    return instance;
  }

  // Sends raw bytes from a thread of its own (the listening side needs this
  // thread's event loop) and returns what came back.
  std::string SendRaw(const QString& path, const std::string& bytes) {
    std::string reply;
    bool done = false;
    std::thread client([&] {
      QLocalSocket socket;
      socket.connectToServer(path);
      if (socket.waitForConnected(5000)) {
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        (void)socket.waitForBytesWritten(5000);
        // The answer may come in pieces, so reading goes on until the other side closes or five
        // seconds pass without data. Bytes that arrived together with the close are still buffered
        // when the state changes, and the read after the loop collects them.
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(5000)) {
          reply += socket.readAll().toStdString();
        }
        if (socket.isOpen()) reply += socket.readAll().toStdString();
      }
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    // The thread writes into locals of this function, so it has to be joined before they go out of
    // scope and before the reply is returned. An empty reply means that the peer closed without a
    // word, or that no connection came about.
    client.join();
    return reply;
  }

  // SingleInstance::handOver from a thread of its own.
  SingleInstance::HandOver HandOver(const QString& path, const InstanceMessage& message, std::string* reply,
                                    std::string* why = nullptr) {
    bool done = false;
    SingleInstance::HandOver result = SingleInstance::HandOver::kNobodyListens;
    std::thread client([&] {
      result = SingleInstance::handOver(path, message, 5000, reply, why);
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    client.join();
    return result;
  }
};

// Covers the folder in three states: missing, present with too wide a mode, and replaced by a
// symbolic link. The first two end with a folder of mode 0700, the third with an empty result and
// a reason.
TEST_F(ShellInstanceTest, ThePrivateFolderIsMadeOursAndClosedToOthers) {
  QString why;
  const std::string folder = runtimeDir() + "/orb";
  EXPECT_EQ(SingleInstance::socketFolder(&why).toStdString(), folder) << why.toStdString();
  EXPECT_EQ(shelltest::ModeOf(folder), 0700u);

  // Opened up by someone: closed again.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(SingleInstance::socketFolder(&why).toStdString(), folder);
  EXPECT_EQ(shelltest::ModeOf(folder), 0700u);

  // A link in its place is refused.
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  // The link points at a folder that exists and is writable, so a check that followed links would
  // find a usable folder. The refusal shows that the entry itself is looked at.
  ASSERT_EQ(::symlink("/tmp", folder.c_str()), 0);
  EXPECT_TRUE(SingleInstance::socketFolder(&why).isEmpty());
  EXPECT_NE(why.toStdString().find("not a folder of this user"), std::string::npos);
  // The refusal carries through to the socket path: it comes back empty rather than pointing
  // through the link.
  EXPECT_TRUE(SingleInstance::defaultSocketPath(&why).isEmpty());
  ASSERT_EQ(::unlink(folder.c_str()), 0);
}

TEST_F(ShellInstanceTest, WithoutARuntimeFolderTheSocketLivesInAPrivateFolderOfTmpNamedByTheUser) {
  const std::string folder = "/tmp/orb-" + std::to_string(::getuid());
  // This folder lies outside the test's runtime folder and may already be in use by the same user.
  // ModeOf gives 0 when lstat fails, so a nonzero mode means it was there before, and then it is
  // left in place at the end.
  const bool existed = shelltest::ModeOf(folder) != 0;
  zurtest::ScopedEnv env;
  env.Unset("XDG_RUNTIME_DIR");
  QString why;
  EXPECT_EQ(SingleInstance::defaultSocketPath(&why).toStdString(), folder + "/instance") << why.toStdString();
  EXPECT_EQ(shelltest::ModeOf(folder), 0700u);
  if (!existed) (void)::rmdir(folder.c_str());
}

TEST_F(ShellInstanceTest, ASecondStartHandsOverItsLinkAndTheReopenRequest) {
  auto instance = Listening();
  // The spies are attached before anything is sent, since a spy records only what is emitted after
  // its construction.
  QSignalSpy links(instance.get(), &SingleInstance::openLinkRequested);
  QSignalSpy reopens(instance.get(), &SingleInstance::reopenRequested);

  InstanceMessage open;
  open.kind = InstanceMessage::Kind::kOpen;
  // The link holds an escaped space and several ampersands, and is compared in its raw form below,
  // so any decoding or splitting on the way would show.
  open.link = "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=a%20b&isAnonymous=0";
  std::string reply;
  ASSERT_EQ(HandOver(Path(), open, &reply), SingleInstance::HandOver::kTaken);
  ASSERT_TRUE(waitFor([&] { return links.count() == 1; }));
  EXPECT_EQ(links.at(0).at(0).toString().toStdString(), open.link);
  EXPECT_EQ(reply, "ok\n");

  // A default-built message is the reopen request. The link count staying at 1 afterwards shows
  // that it was not taken for an empty link.
  ASSERT_EQ(HandOver(Path(), InstanceMessage{}, &reply), SingleInstance::HandOver::kTaken);
  ASSERT_TRUE(waitFor([&] { return reopens.count() == 1; }));
  EXPECT_EQ(links.count(), 1);
}

TEST_F(ShellInstanceTest, OneMessageOfAtMost4KiBIsTaken) {
  auto instance = Listening();
  QSignalSpy links(instance.get(), &SingleInstance::openLinkRequested);
  QSignalSpy refused(instance.get(), &SingleInstance::connectionRefused);

  // Exactly 4096 bytes with its line end: taken.
  const std::string head = "ORB1 open ";
  const std::string link = "QuorvanOrbMac://" + std::string(orbui::kMaxInstanceMessageBytes - head.size() - 17, 'x');
  ASSERT_EQ(head.size() + link.size() + 1, orbui::kMaxInstanceMessageBytes);
  EXPECT_EQ(SendRaw(Path(), head + link + "\n"), "ok\n");
  ASSERT_TRUE(waitFor([&] { return links.count() == 1; }));
  EXPECT_EQ(links.at(0).at(0).toString().size(), static_cast<qsizetype>(link.size()));

  // One byte more: refused, nothing taken.
  EXPECT_EQ(SendRaw(Path(), head + link + "y\n"), "refused\n");
  ASSERT_TRUE(waitFor([&] { return refused.count() == 1; }));
  EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("message longer than 4096 bytes"));

  // Two messages, or bytes that are not a message: refused.
  EXPECT_EQ(SendRaw(Path(), "ORB1 reopen\nORB1 reopen\n"), "refused\n");
  EXPECT_EQ(SendRaw(Path(), "GET / HTTP/1.0\n"), "refused\n");
  EXPECT_EQ(links.count(), 1);
  // The sending side will not send an over-long link at all.
  InstanceMessage tooLong;
  tooLong.kind = InstanceMessage::Kind::kOpen;
  tooLong.link = link + "y";
  // This link has 4086 bytes, one more than fits beside the head and the line end, so encoding
  // yields no value instead of a shortened message.
  EXPECT_FALSE(orbui::encodeInstanceMessage(tooLong).has_value());
}

TEST_F(ShellInstanceTest, ALinkThatCannotBeSentIsRefusedWithItsReason) {
  auto instance = Listening();
  QSignalSpy links(instance.get(), &SingleInstance::openLinkRequested);
  const std::string join = "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567";
  // A line end closes a message, so a link containing one would be cut off at that point. The last
  // link has no control characters, which lets it reach the length limit: 4096 - 10 for the head -
  // 1 for the line end = 4085.
  const struct {
    std::string link;
    std::string why;
  } cases[] = {
      {join + "\n&meetingName=x", "the link holds a line break or another control character"},
      {join + "\t", "the link holds a line break or another control character"},
      {join + std::string(orbui::kMaxInstanceMessageBytes, 'x'), "the link is longer than 4085 bytes"},
  };
  for (const auto& c : cases) {
    InstanceMessage open;
    open.kind = InstanceMessage::Kind::kOpen;
    open.link = c.link;
    std::string reply;
    std::string why;
    // A listener is running at this path, so kRefused is told apart from kNobodyListens, and the
    // reason must name the fault in the link itself.
    EXPECT_EQ(HandOver(Path(), open, &reply, &why), SingleInstance::HandOver::kRefused) << c.why;
    EXPECT_EQ(why, c.why);
  }
  // Nothing but a refusal either when the running program turns a message
  // down, and when nobody listens the start is told so.
  std::string why;
  std::string reply;
  const QString nobody = QString::fromStdString(runtimeDir() + "/nobody");
  EXPECT_EQ(HandOver(nobody, InstanceMessage{}, &reply, &why), SingleInstance::HandOver::kNobodyListens);
  // Lets anything still queued for the instance be delivered first; without it the zero below
  // could merely mean that the signal had not arrived yet.
  QCoreApplication::processEvents();
  EXPECT_EQ(links.count(), 0);
}

TEST_F(ShellInstanceTest, OnlyPeersOfOurOwnUserAreHeard) {
  // The real credential source on a connected pair: our own user.
  int pair[2];
  // Both ends of the pair belong to this process, so the peer's user is known to be our own
  // without a listener or a second program.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(SingleInstance::peerUidOf(pair[0]), std::optional<uid_t>(::getuid()));
  EXPECT_TRUE(SingleInstance::peerMayTalk(pair[0], nullptr, ::getuid()));
  ::close(pair[0]);
  ::close(pair[1]);
  // A descriptor that cannot be asked gives no value, rather than a number that could be mistaken
  // for a user.
  EXPECT_FALSE(SingleInstance::peerUidOf(-1).has_value());

  auto instance = Listening();
  QSignalSpy reopens(instance.get(), &SingleInstance::reopenRequested);
  QSignalSpy refused(instance.get(), &SingleInstance::connectionRefused);
  struct Case {
    const char* what;
    std::optional<uid_t> uid;
  };
  // Missing credentials count as a stranger: both cases must end with the same refusal text.
  const Case cases[] = {{"another user", ::getuid() + 1}, {"no credentials", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that the count of 1 awaited below belongs to this case and not to
    // the one before.
    refused.clear();
    instance->setPeerUidSource([&c](qintptr) { return c.uid; });
    // The message itself is well formed, so only the peer's user can be the cause. The reply is
    // empty, not "refused", as the connection is closed without an answer.
    EXPECT_EQ(SendRaw(Path(), "ORB1 reopen\n"), "");
    ASSERT_TRUE(waitFor([&] { return refused.count() == 1; }));
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("peer of another user"));
  }
  EXPECT_EQ(reopens.count(), 0);

  // Our own user through the same seam: heard.
  instance->setPeerUidSource([](qintptr fd) { return SingleInstance::peerUidOf(fd); });
  EXPECT_EQ(SendRaw(Path(), "ORB1 reopen\n"), "ok\n");
  EXPECT_TRUE(waitFor([&] { return reopens.count() == 1; }));
}

TEST_F(ShellInstanceTest, APeerThatSaysNothingIsDroppedAfterFiveSeconds) {
  auto instance = Listening();
  QSignalSpy refused(instance.get(), &SingleInstance::connectionRefused);
  QLocalSocket silent;
  silent.connectToServer(Path());
  ASSERT_TRUE(silent.waitForConnected(5000));
  // A client can be connected to a local socket before the server has accepted it. The clock may
  // be moved only once the instance counts the connection, or the idle time would not yet be
  // running.
  ASSERT_TRUE(waitFor([&] { return instance->connectionCount() == 1; }));
  // The manual clock lets both sides of the limit be checked exactly: one millisecond short of
  // kIdleMs nothing happens, and the next one drops the peer.
  advance(SingleInstance::kIdleMs - 1);
  EXPECT_EQ(refused.count(), 0);
  advance(1);
  ASSERT_EQ(refused.count(), 1);
  EXPECT_TRUE(refused.at(0).at(0).toString().startsWith(QStringLiteral("no message within")));
  // The state is looked at first because the socket may already have noticed the close; otherwise
  // the short wait lets it notice, and waitFor repeats this until it has.
  EXPECT_TRUE(waitFor([&] { return silent.state() == QLocalSocket::UnconnectedState || silent.waitForDisconnected(10); }));
}

TEST_F(ShellInstanceTest, WithNobodyListeningTheStartListensEvenOverAStaleSocketFile) {
  QString why;
  const QString path = SingleInstance::defaultSocketPath(&why);
  // Asking for the default path beforehand has made the folder this file goes into. The stream is
  // a temporary, so the file is written and closed by the end of the statement, and a plain bind
  // to that name would fail because it exists.
  std::ofstream(path.toStdString()) << "left from a run that ended";
  SingleInstance first(path);
  EXPECT_EQ(first.claim(InstanceMessage{}), SingleInstance::Claim::kPrimary);
  EXPECT_TRUE(first.listening());

  // With no path there is nobody to ask and nothing to listen on. The claim then reports kAlone,
  // which is distinct from being the primary one.
  SingleInstance alone(QString{});
  EXPECT_EQ(alone.claim(InstanceMessage{}), SingleInstance::Claim::kAlone);
}

// Runs the real program as a child process. In the hand-over tests this process plays the running
// orb through Listening(), and the child comes upon it at the default socket path.
class ShellSecondOrbTest : public ShellInstanceTest {
 protected:
  // Runs build/bin/orb with these arguments to its end (bounded); its wait
  // status, or nullopt when it did not end.
  std::optional<int> RunOrb(const std::vector<std::string>& args, const std::string& program = OrbProgram()) {
    const std::string out = runtimeDir() + "/second_orb.log";
    // Opened for appending, so when a test runs the program twice, Output() holds the text of both
    // runs.
    const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0600);
    EXPECT_GE(log, 0);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = 0;
    // Each argument as it is, never through a shell.
    EXPECT_EQ(zurtest::SpawnProgram(argv, log, &pid), 0);
    ::close(log);
    int status = 0;
    // Polled with WNOHANG so that the event loop keeps turning: the child may be waiting for an
    // answer from the instance in this very process, and a blocking waitpid would starve it. A
    // result of 0 means it still runs.
    if (waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30'000)) return status;
    ::kill(pid, SIGKILL);
    (void)::waitpid(pid, &status, 0);
    // By now the child has been killed and reaped, so a run that hangs leaves no process behind
    // for the next test.
    return std::nullopt;
  }
  std::string Output() const {
    // Read afresh from the start on each call, which makes it usable as a condition to poll. A
    // file that is not there yet reads as empty text.
    std::ifstream in(runtimeDir() + "/second_orb.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// The children of a process (from /proc/<pid>/stat: the field after the
// command's closing parenthesis and the state).
std::vector<int> ChildrenOf(int parent) {
  std::vector<int> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Process folders have purely numeric names; entries such as "self" or "meminfo" are passed
    // over.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself hold spaces and parentheses, so the last one is searched for. In
    // "42 (a) b) S 17 ..." the text after it is " S 17 ...", giving state S and parent 17. A
    // process that ended since the listing leaves empty text and is skipped.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      out.push_back(std::stoi(name));
    }
  }
  return out;
}

// A process that has ended but was not yet reaped still has its /proc entry and counts as alive
// here.
bool Alive(int pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST_F(ShellSecondOrbTest, SigtermEndsARunningOrbAndItsBridgeWithZeroWithinTenSeconds) {
  const std::string out = runtimeDir() + "/second_orb.log";
  const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_TRUNC, 0600);
  ASSERT_GE(log, 0);
  // Its own data folder: its application log is read there (its terminal
  // carries only its messages to the user).
  const std::string data = runtimeDir() + "/sigterm-data";
  // Emptied first, because the start is recognised by a line in the log and one left from an
  // earlier run would match at once.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  const std::string appLog = data + "/orb/Config/log/mtlog.txt";
  const auto AppLog = [&appLog] {
    std::ifstream in(appLog);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  pid_t pid = 0;
  {
    // The block confines the changed data folder to the spawn; the child takes the environment it
    // is started with.
    zurtest::ScopedEnv env({{"XDG_DATA_HOME", data}});
    ASSERT_EQ(zurtest::SpawnProgram({OrbProgram()}, log, &pid), 0);
  }
  ::close(log);
  const bool started = waitFor([&] { return AppLog().find("StartMtService") != std::string::npos; }, 30'000);
  // Killed before the assertion, since a failed ASSERT leaves the test at once and the program
  // would go on running.
  if (!started) ::kill(pid, SIGKILL);
  ASSERT_TRUE(started) << Output() << AppLog();
  // Taken while orb still lives: once it ends, its children get another parent and could no longer
  // be found by its pid.
  const std::vector<int> children = ChildrenOf(pid);
  EXPECT_FALSE(children.empty()) << "the bridge runs as orb's child";

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  const auto sent = std::chrono::steady_clock::now();
  const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10'000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    (void)::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "orb still runs 10 s after SIGTERM\n" << Output();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
  // WIFEXITED matters as much as the code: a program that simply died of SIGTERM would count as
  // signalled, not exited. The log line checked next shows that the termination path was run.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << Output();
  EXPECT_NE(AppLog().find("applicationWillTerminate"), std::string::npos) << AppLog();
  EXPECT_EQ(Output().find("StartMtService"), std::string::npos) << "the console log on orb's terminal\n" << Output();
  for (const int child : children) {
    // The children may outlast orb for a moment, so each gets up to ten more seconds to disappear.
    EXPECT_TRUE(waitFor([&] { return !Alive(child); }, 10'000)) << "orb's child " << child << " is left";
  }
}

TEST_F(ShellSecondOrbTest, AnOrbWhoseStackCannotStartNamesTheStepAndEndsWithOne) {
  // The program under another name in a folder without the media bridge
  // beside it (a hard link: the program finds its bridge from its own path).
  const std::string folder = OrbProgram().substr(0, OrbProgram().rfind("/bin/")) + "/tests/orbui-output/shell-lone-" +
                             std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string lone = folder + "/orb";
  (void)::unlink(lone.c_str());
  // A symbolic link would not do: /proc/self/exe resolves it to the real program, which has its
  // bridge beside it.
  ASSERT_EQ(::link(OrbProgram().c_str(), lone.c_str()), 0) << std::strerror(errno);

  // It names the step and keeps its window that says why up; a stop
  // signal then ends it, still with 1.
  const std::string out = runtimeDir() + "/second_orb.log";
  const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_TRUNC, 0600);
  ASSERT_GE(log, 0);
  pid_t pid = 0;
  ASSERT_EQ(zurtest::SpawnProgram({lone}, log, &pid), 0);
  ::close(log);
  const bool named = waitFor(
      [&] { return Output().find("orb: the stack did not start: MtRtcMpStart failed") != std::string::npos; }, 30'000);
  int status = 0;
  // Each step depends on the one before: the signal goes out only after the message was seen, and
  // the wait starts only if the signal was sent. Any failure leaves ended false, and the child is
  // killed below.
  const bool ended = named && ::kill(pid, SIGTERM) == 0 &&
                     waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10'000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    (void)::waitpid(pid, &status, 0);
  }
  (void)::unlink(lone.c_str());
  (void)::rmdir(folder.c_str());
  // The assertions stand after the clean-up, so a failure leaves neither the child nor the linked
  // program behind.
  ASSERT_TRUE(named) << Output();
  ASSERT_TRUE(ended) << "orb did not end\n" << Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << Output();
}

TEST_F(ShellSecondOrbTest, ASecondOrbHandsItsLinkOrTheReopenToTheRunningOneAndEndsWithZero) {
  auto instance = Listening();
  QSignalSpy links(instance.get(), &SingleInstance::openLinkRequested);
  QSignalSpy reopens(instance.get(), &SingleInstance::reopenRequested);
  // The space and the semicolon would split this argument in a shell; the link must reach the
  // running instance unchanged.
  const std::string link = "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1239990001&meetingName=a b;x&isAnonymous=0";

  std::optional<int> status = RunOrb({link});
  ASSERT_TRUE(status.has_value()) << "the second orb did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ASSERT_TRUE(waitFor([&] { return links.count() == 1; }));
  EXPECT_EQ(links.at(0).at(0).toString().toStdString(), link);

  // No link: the running one brings its window back.
  status = RunOrb({});
  ASSERT_TRUE(status.has_value()) << "the second orb did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  ASSERT_TRUE(waitFor([&] { return reopens.count() == 1; }));
  EXPECT_EQ(links.count(), 1);
}

TEST_F(ShellSecondOrbTest, ASecondOrbWhoseLinkCannotBeHandedOverSaysWhyAndEndsWithTwo) {
  auto instance = Listening();
  QSignalSpy links(instance.get(), &SingleInstance::openLinkRequested);
  // The argument holds a real line break, which cannot be carried in a one-line message, so the
  // second orb must fail on its own side even though a listener is ready.
  const std::optional<int> status = RunOrb({"QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1239990001\nx"});
  ASSERT_TRUE(status.has_value()) << "the second orb did not end";
  // The exit status tells the outcomes apart: 0 for a link handed over, 2 for one that was not
  // taken.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "status " << *status << "\n" << Output();
  EXPECT_NE(Output().find("orb: the running orb did not take the link: the link holds a line break"),
            std::string::npos)
      << Output();
  EXPECT_EQ(Output().find("message handed over"), std::string::npos) << Output();
  // Gives a link that was sent after all the chance to show up before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(links.count(), 0);
}

}  // namespace shell_instance_test
