// The instance task (CSockSwitch::DataSwitchTaskProc): one poll loop over the
// instance's receive sockets, its inter-instance socket and its command
// channel; the statistics tick and the audio-mute pass run between polls. At
// the end the task releases everything the instance holds.
#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <zur/clock.h>
#include <zur/os.h>

#include "ds_internal.h"

namespace {

constexpr int64_t kDsTaskPollMs = 200;
constexpr uint64_t kDsMutePassMs = 5;

// What the loop polls: the command channel, the inter-instance socket, then
// the IPv4 sockets of the in-use groups in table order, then their IPv6
// sockets.
struct TDSTaskPollSet {
  std::vector<pollfd> fds;
  std::vector<TDSRcvGrp*> grps;  // per entry from index 2
  std::vector<uint32_t> sockIdx;
};

bool dsTaskGrpPolled(const TDSRcvGrp& grp) {
  // Only groups that read their datagrams are polled: a socket nobody reads
  // would keep the loop awake.
  return grp.inUse && (grp.emSwitchmode == DS_MODE_RTP || grp.emSwitchmode == DS_MODE_SIP);
}

void dsTaskBuildPollSet(CSockSwitch* inst, TDSTaskPollSet* set) {
  set->fds.clear();
  set->grps.clear();
  set->sockIdx.clear();
  set->fds.push_back(pollfd{inst->chanTask, POLLIN, 0});
  set->fds.push_back(pollfd{inst->interSock, POLLIN, 0});
  for (uint32_t fam = 0; fam < 2; ++fam) {
    for (TDSRcvGrp& grp : inst->grps) {
      if (!dsTaskGrpPolled(grp)) continue;
      const int32_t sock = fam == 0 ? grp.sock.sock4 : grp.sock.sock6;
      if (sock < 0) continue;
      set->fds.push_back(pollfd{sock, POLLIN, 0});
      set->grps.push_back(&grp);
      set->sockIdx.push_back(fam);
    }
  }
}

// The next audio-mute pass (platform ms, 0 none). Tests read it while the
// task runs.
uint64_t dsTaskNextPass(const CSockSwitch* inst) {
  return __atomic_load_n(&inst->nextMutePassMs, __ATOMIC_ACQUIRE);
}
void dsTaskSetNextPass(CSockSwitch* inst, uint64_t ms) {
  __atomic_store_n(&inst->nextMutePassMs, ms, __ATOMIC_RELEASE);
}

int64_t dsTaskPollTimeout(CSockSwitch* inst) {
  if (inst->muteTimerCount == 0 && DsListEmpty(&inst->muteTimers)) {
    dsTaskSetNextPass(inst, 0);
    return kDsTaskPollMs;
  }
  const uint64_t now = ZurClockNowMs();
  if (dsTaskNextPass(inst) == 0) dsTaskSetNextPass(inst, now + kDsMutePassMs);
  const uint64_t next = dsTaskNextPass(inst);
  if (next <= now) return 0;
  const uint64_t wait = next - now;
  return wait < static_cast<uint64_t>(kDsTaskPollMs) ? static_cast<int64_t>(wait) : kDsTaskPollMs;
}

// The audio-mute pass: every 5 ms of platform time while the instance has
// audio-mute timers.
void dsTaskMutePass(CSockSwitch* inst) {
  uint64_t next = dsTaskNextPass(inst);
  if (next == 0) return;
  const uint64_t now = ZurClockNowMs();
  if (now < next) return;
  TransAudioMuteFrame(inst);
  next += kDsMutePassMs;
  // A late pass does not try to catch up.
  if (next <= now) next = now + kDsMutePassMs;
  dsTaskSetNextPass(inst, next);
}

}  // namespace

void CSockSwitchDataSwitchTaskProc(void* param) {
  auto* inst = static_cast<CSockSwitch*>(param);
  const int32_t id = inst->m_Id;
  dsLog(DS_LOG_ALWAYS, "Starting inter server ....!\n");
  fcntl(inst->chanTask, F_SETFL, fcntl(inst->chanTask, F_GETFL) | O_NONBLOCK);
  dsLog(DS_LOG_ALWAYS, "Inter server recv connect!\n");

  std::unique_ptr<uint8_t[]> buf(new uint8_t[kDsRecvBufSize]);
  TDSTaskPollSet set;
  dsTaskBuildPollSet(inst, &set);
  bool destroyed = false;

  while (!__atomic_load_n(&inst->exitFlag, __ATOMIC_ACQUIRE)) {
    dsStatTick(inst);
    const bool measure = __atomic_load_n(&g_dsTransEnable, __ATOMIC_RELAXED) != 0;
    const uint64_t passStart = measure ? ZurTickGet() : 0;

    const int n = ZurClockPoll(set.fds.data(), set.fds.size(), dsTaskPollTimeout(inst));
    if (n < 0) {
      dsLog(DS_LOG_ERR, "CSockSwitch::DataSwitchTaskProc select Failed.ErrorNum (%d)\n", errno);
      ZurDelay(10);
    } else if (n > 0) {
      bool stale = false;
      for (const pollfd& p : set.fds) stale = stale || (p.revents & POLLNVAL) != 0;
      for (size_t k = 2; k < set.fds.size(); ++k) {
        if (!(set.fds[k].revents & (POLLIN | POLLERR | POLLHUP))) continue;
        TDSRcvGrp* grp = set.grps[k - 2];
        if (grp->emSwitchmode == DS_MODE_SIP) {
          TransSipData(inst, grp, set.sockIdx[k - 2], buf.get());
        } else if (grp->emSwitchmode == DS_MODE_RTP) {
          TransRtpRtcpData(inst, grp, set.sockIdx[k - 2], buf.get());
        }
      }
      if (set.fds[1].revents & (POLLIN | POLLERR | POLLHUP)) ProcessInterUdpData(inst, buf.get());
      if (set.fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
        destroyed = !CSockSwitchProcessInterMsg(inst) && !__atomic_load_n(&inst->exitFlag, __ATOMIC_ACQUIRE);
        // A command may have made or closed group sockets.
        stale = true;
      }
      // A descriptor closed under the set (POLLNVAL) would wake every poll.
      if (stale) dsTaskBuildPollSet(inst, &set);
    }
    dsTaskMutePass(inst);

    if (measure) {
      const auto pass = static_cast<uint32_t>(ZurTickGet() - passStart);
      if (id >= 0 && id < static_cast<int32_t>(DS_MAX_INSTANCES) && pass > g_dsMaxTransTick[id]) {
        g_dsMaxTransTick[id] = pass;
      }
    }
    if (destroyed) break;
  }

  // End of the task: release the tables and pools, close the sockets.
  dsInstReleaseTables(inst);
  dsCloseRawSockets(inst);
  dsFreeSendWork(inst);
  dsCloseSock(&inst->chanTask);
  dsCloseSock(&inst->interSock);
  if (destroyed) {
    // The destroying caller holds the instance's semaphore and may still be
    // reading the acknowledgement: it closes the callers' end itself once we
    // have stopped.
    dsInstCloseInterPeer(inst);
  } else {
    // A lost channel: no caller may be using the callers' end while it closes.
    ZurSemTake(g_dsInstSem[id]);
    dsCloseSock(&inst->chanCaller);
    dsInstCloseInterPeer(inst);
    inst->InterUdpPort = 0;
    inst->m_Id = -1;
    ZurSemGive(g_dsInstSem[id]);
  }
  dsTaskSetNextPass(inst, 0);
  inst->task = 0;
  dsLog(DS_LOG_ALWAYS, "\nDataswitch thread exit m_Id[%d]!\n", id);
  __atomic_store_n(&inst->running, 0, __ATOMIC_RELEASE);
  // The stop is given before the number goes back: the next start of the
  // slot finds it and takes it away.
  ZurSemGive(g_dsStopSem[id]);
  // The number goes back only now, so a new instance never meets this task.
  if (!destroyed) dsFreeInstNo(id + 1);
}
