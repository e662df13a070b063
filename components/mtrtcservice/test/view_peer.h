#pragma once
// The view tests' stand-in for the play planning: the video streams a play
// request wants (with their resolution) set as the planning sets them, and
// the retry list of failed subscriptions read. Used between runs, while the
// service's task is idle.

#include <cstdint>
#include <list>
#include <string>

#include "mtrtcconfctrl.h"

struct ViewConfPeer {
  static void Want(CMtRtcConfCtrl& conf, const std::string& id, uint32_t res) { conf.m_mapSubVideo[id] = res; }
  static std::list<std::string> SubErr(const CMtRtcConfCtrl& conf) { return conf.m_lstSubErr; }
};
