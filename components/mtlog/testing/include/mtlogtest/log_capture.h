#pragma once
// Test support: the log records that reach log4cplus, kept as text while the
// appender is attached ("<logger> <message>\n" a record).
//
//   auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
//   log4cplus::Logger::getRoot().addAppender(log4cplus::SharedAppenderPtr(capture));
//   ...
//   EXPECT_NE(capture->Text().find("..."), std::string::npos);
//   EXPECT_TRUE(capture->WaitFor("...", 10s));   // a record of another thread, bounded
//   for (const std::string& record : mtlogtest::Records(capture->Text())) ...

#include <log4cplus/appender.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mtlogtest {

// The records of a capture's text, whole and in order: a record runs up to
// the next line that starts with a module name ("MDL_"), so a message's own
// line ends stay in its record.
inline std::vector<std::string> Records(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\nMDL_", pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    out.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// The records of the text that hold none of the expected parts, each
// ending with a line end; "" when every record was expected (the ERROR
// records a fixture checks at its end).
inline std::string RecordsWithout(std::string_view text, const std::vector<std::string>& expected) {
  std::string out;
  for (const std::string& record : Records(text)) {
    bool known = false;
    for (const std::string& part : expected) known = known || record.find(part) != std::string::npos;
    if (!known) out += record + "\n";
  }
  return out;
}

class LogCapture : public log4cplus::Appender {
 public:
  // Keeps records of at least `least` (every record by default).
  explicit LogCapture(log4cplus::LogLevel least = log4cplus::ALL_LOG_LEVEL) : least_(least) {}
  ~LogCapture() override { destructorImpl(); }
  void close() override {}
  std::string Text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }
  // Waits up to `limit` until the text holds `part`; false when it does not.
  bool WaitFor(const std::string& part, std::chrono::milliseconds limit) {
    return WaitUntil([&part](const std::string& text) { return text.find(part) != std::string::npos; }, limit);
  }
  // Waits up to `limit` until done(text) holds; done runs under the
  // capture's lock and must not log.
  template <class Done>
  bool WaitUntil(Done done, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    return appended_.wait_for(lock, limit, [&] { return done(static_cast<const std::string&>(text_)); });
  }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& e) override {
    if (e.getLogLevel() < least_) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      text_ += e.getLoggerName() + " " + e.getMessage() + "\n";
    }
    appended_.notify_all();
  }

 private:
  const log4cplus::LogLevel least_;
  std::mutex mu_;
  std::condition_variable appended_;
  std::string text_;
};

// Takes the console appenders off the root logger while a capture holds
// the records a test provokes (an expected ERROR line on the console would
// read as a fault); Restore puts them back.
class ConsoleAppendersOff {
 public:
  ConsoleAppendersOff() {
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    for (log4cplus::SharedAppenderPtr& appender : root.getAllAppenders()) {
      if (dynamic_cast<log4cplus::ConsoleAppender*>(appender.get()) == nullptr) continue;
      consoles_.push_back(appender);
      root.removeAppender(appender);
    }
  }
  ~ConsoleAppendersOff() { Restore(); }
  ConsoleAppendersOff(const ConsoleAppendersOff&) = delete;
  ConsoleAppendersOff& operator=(const ConsoleAppendersOff&) = delete;

  void Restore() {
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    for (log4cplus::SharedAppenderPtr& console : consoles_) root.addAppender(console);
    consoles_.clear();
  }

 private:
  std::vector<log4cplus::SharedAppenderPtr> consoles_;
};

}  // namespace mtlogtest
