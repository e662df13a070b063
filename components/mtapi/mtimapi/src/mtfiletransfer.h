#pragma once
// IMtFileTransfer: the file-transfer object of a session's IM function set
// (CMtImFSet): sending, accepting and cancelling files, the save path and
// the transfer rate, and the transfer's events.
//
// Its operations and handlers are declared by gen_CMtFileTransfer.inc
// (tables/im/*_file.tsv); the frame (Init, Exit, QueryInterface) is the
// package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtim_ids.h"
#include "mtim_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtFileTransfer : public IMtApiIF {
 public:
#include "mtapi/gen_CMtFileTransfer.inc"

  // ---- written by hand (mtfiletransfer*.cpp) -----------------------------------------
  // ---- end of the hand-written block -------------------------------------------------
};

class CMtFileTransfer final
    : public mtpkg::CMtPackageMember<IMtFileTransfer, ImObjectTraits, IID_IMtFileTransfer> {};
