#pragma once
// IMtAudio: the audio object: microphone mute, speaker quiet and the audio devices.
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtAudio.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class IMtAudio : public IMtApiIF {
 public:
#include "mtapi/gen_CMtAudio.inc"
};

class CMtAudio final : public mtpkg::CMtPackageMember<IMtAudio, VcObjectTraits, IID_IMtAudio> {};
