#pragma once
// A rolling log file that is the owner's alone: log4cplus's rolling file
// appender whose every open, the first and each after a roll-over, makes the
// file 0600 first. The component log's file (FileLog) is one; a library with
// a log file of its own may take another.

#include <memory>
#include <string>

namespace log4cplus {
class Appender;
}

// An appender writing `file`: at most maxSize bytes a file, and maxBackups
// older files beside it (file.1 the newest). Hold it in a
// log4cplus::SharedAppenderPtr (release() into it).
//
// Without refuseLinks, missing directories of the path are made 0700 and an
// existing file of ours loses any group or other access (a link at the name
// is followed). With refuseLinks, no directory is made and nothing but a
// regular file at the name is opened, set to 0600: null when the name is not
// such a file at first; a later open that finds none writes nothing.
std::unique_ptr<log4cplus::Appender> mtLogMakePrivateRollingAppender(const std::string& file, long maxSize,
                                                                     int maxBackups, bool refuseLinks);
