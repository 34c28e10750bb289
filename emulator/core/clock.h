// Virtual clock of the emulated platform: sleeps and time-outs advance it at
// once, so a 20 s poll or a 10 s reply time-out costs no real time.
#pragma once

#include <signal.h>
#include <stdint.h>
#include <sys/time.h>
#include <time.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace emu {

// A device that acts on the platform (answers an access, runs an action it
// scheduled). Once it has stopped (it fell off the bus) the actions it
// scheduled never run, and the DMA it would still do reaches nothing.
struct DeviceActor {
  bool stopped = false;
};

class VirtualClock {
 public:
  static constexpr uint64_t kNsPerSec = 1000000000ull;

  // Monotonic nanoseconds since the platform was powered on.
  uint64_t NowNs() const { return nowNs_; }
  const uint64_t* NowPointer() const { return &nowNs_; }
  // Wall-clock seconds since the epoch.
  time_t WallSeconds() const { return wallBase_ + static_cast<time_t>(nowNs_ / kNsPerSec); }
  void Monotonic(struct timespec* ts) const;
  void Wall(struct timespec* ts) const;

  // Moves time forward, firing the interval timer and the actions on the
  // way, each at its own time, in time order.
  void Advance(uint64_t ns);
  void AdvanceTo(uint64_t ns) {
    if (ns > nowNs_) Advance(ns - nowNs_);
  }

  // Each read of the clock moves it on by this much, so that a loop that
  // polls without sleeping still reaches its time-out.
  uint64_t readTickNs = 1000;
  void Tick() { Advance(readTickNs); }

  void SetWallBase(time_t epochSeconds) { wallBase_ = epochSeconds; }

  // Runs the action once when time reaches atNs, for models that finish
  // their work after a delay; a time already past runs it at the next
  // advance. Actions due at one instant run in the order they were given;
  // an action may add others. The id cancels it; 0 is never an id.
  uint64_t At(uint64_t atNs, std::function<void()> action);
  uint64_t After(uint64_t delayNs, std::function<void()> action) {
    return At(nowNs_ + delayNs, std::move(action));
  }
  // False when the action has run or was cancelled already.
  bool Cancel(uint64_t id);
  size_t PendingActions() const { return actions_.size(); }

  // ITIMER_REAL with the handler the program installed for SIGALRM.
  int SetItimer(const struct itimerval* value, struct itimerval* old);
  int SigAction(int sig, const struct sigaction* act, struct sigaction* old);
  // The device acting now, set for the length of its work (ActingScope);
  // the actions given while it is set are that device's own.
  const std::shared_ptr<DeviceActor>* acting = nullptr;
  bool ActorStopped() const { return acting != nullptr && (*acting)->stopped; }

  // The handler the program installed for a signal (for tests).
  const struct sigaction& Handler(int sig) const {
    return handlers_[sig > 0 && sig < 65 ? sig : 0];
  }
  // How many times the alarm handler ran.
  uint64_t alarmsDelivered = 0;

 private:
  // What every advance looks at comes first, together.
  uint64_t nowNs_ = 5 * kNsPerSec;
  bool timerArmed_ = false;
  bool inAdvance_ = false;
  uint64_t timerDeadlineNs_ = 0;
  uint64_t timerIntervalNs_ = 0;
  // Actions by (time, id); ids grow, so one instant keeps its order.
  std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> actions_;
  std::map<uint64_t, uint64_t> actionTimes_;  // id -> time
  uint64_t nextActionId_ = 1;
  // 2026-12-21 10:00:00 UTC, a fixed instant so that dated file names and
  // time stamps are repeatable.
  time_t wallBase_ = 1797847200;
  struct sigaction handlers_[65] = {};

  void DeliverAlarm();
};

// Marks a device as the one acting for the scope.
class ActingScope {
 public:
  ActingScope(VirtualClock& clock, const std::shared_ptr<DeviceActor>* actor)
      : clock_(clock), previous_(clock.acting) {
    clock.acting = actor;
  }
  ~ActingScope() { clock_.acting = previous_; }
  ActingScope(const ActingScope&) = delete;
  ActingScope& operator=(const ActingScope&) = delete;

 private:
  VirtualClock& clock_;
  const std::shared_ptr<DeviceActor>* previous_;
};

}  // namespace emu
