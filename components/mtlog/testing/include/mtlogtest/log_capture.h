#pragma once
// Test support: the log records that reach log4cplus, kept as text while the
// appender is attached ("<logger> <message>\n" a record).
//
//   auto* capture = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
//   log4cplus::Logger::getRoot().addAppender(log4cplus::SharedAppenderPtr(capture));
//   ...
//   EXPECT_NE(capture->Text().find("..."), std::string::npos);

#include <log4cplus/appender.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>
#include <string>

namespace mtlogtest {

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

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& e) override {
    if (e.getLogLevel() < least_) return;
    std::lock_guard<std::mutex> lock(mu_);
    text_ += e.getLoggerName() + " " + e.getMessage() + "\n";
  }

 private:
  const log4cplus::LogLevel least_;
  std::mutex mu_;
  std::string text_;
};

}  // namespace mtlogtest
