#pragma once
// The API records the login model keeps between its steps (private to the
// model's sources).

#include "mtapi/apistruct_structcfg.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"

namespace orb {

struct LoginModel::Records {
  TMtXAPSvr_Api apsServer{};
  TMtUserPrevilege_Api previlege{};
  SystemFacts facts;  // the network readers' facts (the machine when empty)
};

}  // namespace orb
