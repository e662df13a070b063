#pragma once
// IMtDataShare: the configuration interface of one API session.
//
// Setters post one configuration command each and answer at once (0 posted,
// else the post's code); notification handlers turn the terminal's
// configuration notifications into numbered observer events; getters answer
// the item's current value. The setters and the notification handlers are
// implemented once, here, from the data share's row table; the getters are
// pure here and answered by the local share (CMtLocDataShare: the
// terminal's data store) or the remote share (a cache of bus messages).
//
// The declarations come from the table (tables/datashare.tsv) through the
// generator (imtdatashare_ops.inc): setters and getters interleaved in the
// interface's order, which binds every implementation, then the handlers.

#include "mtapi/mtapi_imtobject.h"
#include "mtapi/mtapi_cfgset.h"  // the by-value argument structs of the setters
#include "mtapi/mtapi_structs.h"

class CMtMsg;

class IMtDataShare : public IMtApiIF {
 public:
  // ---- setters and getters (pure), then the notification handlers (generated)
#include "imtdatashare_ops.inc"

  // Binds every notification name of the table to its handler.
  virtual uint32_t RegMsgHandlers();
};
