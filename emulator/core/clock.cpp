/*
 * Keeps virtual time in nowNs_ and runs whatever falls due as it moves. Advance is the one place
 * that moves it: it picks the earliest of the interval timer and the scheduled actions, sets the
 * time to that moment, runs it and looks again until nothing is due before the target. At and
 * Cancel keep actions_ and actionTimes_ in step, the first ordered by time, the second finding
 * that time by id.
 */
#include "emulator/core/clock.h"

#include <errno.h>

namespace emu {

namespace {

uint64_t ToNs(const struct timeval& tv) {
  return static_cast<uint64_t>(tv.tv_sec) * VirtualClock::kNsPerSec +
         static_cast<uint64_t>(tv.tv_usec) * 1000ull;
}

struct timeval ToTimeval(uint64_t ns) {
  struct timeval tv;
  tv.tv_sec = static_cast<time_t>(ns / VirtualClock::kNsPerSec);
  tv.tv_usec = static_cast<suseconds_t>((ns % VirtualClock::kNsPerSec) / 1000ull);
  return tv;
}

}  // namespace

void VirtualClock::Monotonic(struct timespec* ts) const {
  ts->tv_sec = static_cast<time_t>(nowNs_ / kNsPerSec);
  ts->tv_nsec = static_cast<long>(nowNs_ % kNsPerSec);
}

void VirtualClock::Wall(struct timespec* ts) const {
  ts->tv_sec = wallBase_ + static_cast<time_t>(nowNs_ / kNsPerSec);
  ts->tv_nsec = static_cast<long>(nowNs_ % kNsPerSec);
}

void VirtualClock::Advance(uint64_t ns) {
  uint64_t target = nowNs_ + ns;
  // Nothing due on the way (a poll's delay, mostly): time only moves.
  if (!timerArmed_ && (actions_.empty() || actions_.begin()->first.first > target)) {
    nowNs_ = target;
    return;
  }
  // A handler or action that sleeps only moves time; it does not deliver
  // alarms or run actions again.
  if (inAdvance_) {
    nowNs_ = target;
    return;
  }
  inAdvance_ = true;
  for (;;) {
    bool timerDue = timerArmed_ && timerDeadlineNs_ <= target;
    bool actionDue = !actions_.empty() && actions_.begin()->first.first <= target;
    if (!timerDue && !actionDue) break;
    // At equal times the alarm goes before the action.
    if (actionDue && (!timerDue || actions_.begin()->first.first < timerDeadlineNs_)) {
      auto first = actions_.begin();
      if (first->first.first > nowNs_) nowNs_ = first->first.first;
      // Moved out and erased from both maps before it runs, so the action may add or cancel
      // others; cancelling its own id returns false.
      std::function<void()> action = std::move(first->second);
      actionTimes_.erase(first->first.second);
      actions_.erase(first);
      action();
      continue;
    }
    nowNs_ = timerDeadlineNs_ > nowNs_ ? timerDeadlineNs_ : nowNs_;
    if (timerIntervalNs_ != 0) {
      // Counts from the old deadline, so no period is lost: a 10 ms timer advanced by 35 ms fires
      // at 10, 20 and 30 ms. This happens before delivery, so the handler can set the timer anew.
      timerDeadlineNs_ += timerIntervalNs_;
    } else {
      timerArmed_ = false;
    }
    DeliverAlarm();
  }
  // A handler that slept may have moved time past the target already; it must not go back.
  if (target > nowNs_) nowNs_ = target;
  inAdvance_ = false;
}

void VirtualClock::DeliverAlarm() {
  ++alarmsDelivered;
  const struct sigaction& sa = handlers_[SIGALRM];
  if (sa.sa_flags & SA_SIGINFO) {
    if (sa.sa_sigaction != nullptr) {
      siginfo_t info = {};
      info.si_signo = SIGALRM;
      sa.sa_sigaction(SIGALRM, &info, nullptr);
    }
  } else if (sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN && sa.sa_handler != nullptr) {
    sa.sa_handler(SIGALRM);
  }
}

uint64_t VirtualClock::At(uint64_t atNs, std::function<void()> action) {
  uint64_t id = nextActionId_++;
  if (acting != nullptr) {
    // The device's own action: it acts again when the action runs, and not
    // at all once it has stopped.
    std::weak_ptr<DeviceActor> actor = *acting;
    action = [this, actor, inner = std::move(action)] {
      // The local pointer keeps the device alive while the scope below points to it.
      std::shared_ptr<DeviceActor> device = actor.lock();
      if (device && device->stopped) return;
      ActingScope scope(*this, device ? &device : nullptr);
      inner();
    };
  }
  actions_.emplace(std::make_pair(atNs, id), std::move(action));
  actionTimes_[id] = atNs;
  return id;
}

bool VirtualClock::Cancel(uint64_t id) {
  auto it = actionTimes_.find(id);
  if (it == actionTimes_.end()) return false;
  actions_.erase(std::make_pair(it->second, id));
  actionTimes_.erase(it);
  return true;
}

int VirtualClock::SetItimer(const struct itimerval* value, struct itimerval* old) {
  if (old != nullptr) {
    old->it_interval = ToTimeval(timerIntervalNs_);
    old->it_value = ToTimeval(timerArmed_ ? timerDeadlineNs_ - nowNs_ : 0);
  }
  if (value == nullptr) {
    errno = EFAULT;
    return -1;
  }
  uint64_t first = ToNs(value->it_value);
  timerIntervalNs_ = ToNs(value->it_interval);
  // As with setitimer, a zero first value disarms the timer, whatever the interval.
  timerArmed_ = first != 0;
  timerDeadlineNs_ = nowNs_ + first;
  return 0;
}

int VirtualClock::SigAction(int sig, const struct sigaction* act, struct sigaction* old) {
  // handlers_ has 65 entries, indexed by signal number; 0 is no signal.
  if (sig <= 0 || sig >= 65) {
    errno = EINVAL;
    return -1;
  }
  if (old != nullptr) *old = handlers_[sig];
  if (act != nullptr) handlers_[sig] = *act;
  return 0;
}

}  // namespace emu
