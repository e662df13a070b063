#pragma once
// IMtAudio: the audio member of a session's video-conference function set.
//
// It sends the terminal's local audio commands (microphone mute, speaker
// quiet, capture and playback devices, output volume, encoder switch and
// soft volume, local sounds, microphone upgrade and version), turns the
// answers and notifications into observer events 2160-2308, and keeps both
// flags and both device lists for the getters. The handlers write them and
// the getters copy them out under ObjectLock(), never held across an
// observer call; a request alone changes nothing kept.

#include <cstdint>

#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class CMtMsg;

class IMtAudio : public IMtApiIF {
 public:
#include "mtapi/gen_CMtAudio.inc"

  // The kept microphone mute and speaker quiet flags (0 or 1).
  virtual uint32_t GetLocalMicMuteState();
  virtual uint32_t GetLocalSpkQuiteState();
  // Copies of the kept capture and playback device lists.
  virtual TDevInfoList_Api GetWaveInDevList();
  virtual TDevInfoList_Api GetWaveOutDevList();
  // Init's reset (the member frame calls it): the four kept members zeroed.
  void ResetMemberState();

 protected:
  // A flag handler: body 0 a TBOOL32, kept in *flag and posted (the
  // value posted in *posted); 0 without such a body.
  uint32_t OnFlag(CMtMsg* msg, BOOL32* flag, uint32_t event, BOOL32* posted);
  // A list handler: body 0 a TDevInfoList, kept in *list, then posted.
  uint32_t OnDevList(CMtMsg* msg, TDevInfoList_Api* list, uint32_t event, const char* handler);
  // A change notification: two lists in one event, nothing kept.
  uint32_t OnDevChange(CMtMsg* msg, uint32_t event, const char* handler);

  BOOL32 m_bMicMute = 0;
  BOOL32 m_bSpeakerQuiet = 0;
  TDevInfoList_Api m_tWaveInDevList{};
  TDevInfoList_Api m_tWaveOutDevList{};
};

class CMtAudio final : public mtpkg::CMtPackageMember<IMtAudio, VcObjectTraits, IID_IMtAudio> {};
