// Placeholder: the server's messages in.

#include "dcsadp_readers.h"

void MtDcsCallBackMsgHandle(const std::string& /*msgtype*/, const Json::Value& /*root*/) {}
