#pragma once
// The server's messages in: the dispatcher picks one reader by "msgtype";
// the reader fills the result records and calls the result callback once.

#include <string>

#include <json/value.h>

// Calls the reader whose msgtype equals `msgtype` (case-sensitive); an
// unknown one is dropped after the log line.
void MtDcsCallBackMsgHandle(const std::string& msgtype, const Json::Value& root);
