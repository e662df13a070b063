#pragma once
// IMtRmtDataShare: the data share of a session whose terminal runs in
// another process. Its getters (IMtDataShare's) answer from a cache that the
// terminal's notifications and responses fill; the requests it adds ask the
// terminal for one item now, and the answer reaches the cache later.

#include "imtdatashare.h"

class IMtRmtDataShare : public IMtDataShare {
 public:
  // ---- requests (generated from tables/rmtcache.tsv)
#include "imtrmtdatashare_requests.inc"
};
