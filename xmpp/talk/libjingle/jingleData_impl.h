#pragma once
// The private fields of the client data object (jingleData*.cpp only).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "zur/os.h"

struct CJingleData::Impl {
  TLoginSettings login = {};

  std::recursive_mutex data_lock;
  std::recursive_mutex time_lock;
  std::recursive_mutex state_lock;
  std::recursive_mutex login_lock;
  std::recursive_mutex encrypt_lock;
  std::recursive_mutex pipe_lock;
  // Serialises the ends of a session (SetLogoutOK): never taken under the
  // data lock.
  std::mutex session_end_lock;

  char stun_host[32] = {};
  uint16_t stun_port = 0;
  char relay_host[32] = {};
  uint32_t file_share = 1;
  uint32_t audio = 0;
  uint32_t video = 0;
  uint32_t call = 0;
  char enterprise_name[64] = {};
  char pic_path[256] = {};
  char config_path[256] = {};
  std::vector<TRoomPair> screened;  // screened rooms
  uint32_t notify_quit_chatroom = 0;
  std::string encrypt_local_user;

  std::atomic<uint32_t> inited{0};  // read without a lock (IsLoginReady under the login lock)
  uint32_t logged_in = 0;
  uint32_t pipe_broken = 0;
  uint64_t app_handle = 0;
  uint32_t server_time_known = 0;
  uint64_t server_time = 0;
  uint64_t server_tick = 0;
  int64_t tz_offset = 0;  // seconds west of UTC
  char temp_path[256] = {};
  char p2p_addresses[256] = {};  // not cleared at logout
  char file_save_path[256] = {};
  uint32_t ready = 0;
  TJidRecord self_jid = {};
  ZurSemHandle start_sem = nullptr;
  std::atomic<uint64_t> start_sem_gives{0};  // every give of start_sem (the waits look at it)
  uint32_t if_state = STATE_IDLE;
  uintptr_t encrypt = 0;
  CXmppApp* worker = nullptr;
  uint64_t stream_bit_rate = 0;
  std::string conference_jid;  // the worker's copy of the login's conference service
  std::vector<std::pair<std::string, std::string>> deny_list;  // (node, domain)
  // New presence-table records since the last drop of old strangers.
  size_t members_added_since_sweep = 0;
};
