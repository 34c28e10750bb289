// The time-sync target clock: a frequency turned into a period, and the
// software-defined pin's delay, half that period counted in ticks of the
// system timer.

#include "vek/src/adapter/adapter_interface.h"

namespace {

// The debug category the time-sync set-up traces under.
const uint32_t kTimesyncTrace = 0x00100000u;

}  // namespace

VekStatus _VekModuleTimesyncSetupTargetTimeClock(VekAdapterHandle handle, TimesyncValue frequency,
                                                 uint8_t sdpOutput) {
  if (!VEK_HANDLE_VALID(handle)) {
    VekMaskedDebugPrint(kTimesyncTrace, "Sdp Delay = %d\n", 0);
    return VEK_INVALID_PARAMETER;
  }
  TimesyncParams& params = handle->Timesync;
  TimesyncValue period = {};
  // A frequency with no period (0) and values that cannot be brought to one
  // exponent cannot be compared.
  bool converted = _VekTimesyncConvertFrequency(static_cast<uint64_t>(frequency.Count),
                                                static_cast<uint32_t>(frequency.Exponent),
                                                &period) == VEK_SUCCESS;
  TimesyncValue resolution = params.SystemTimerResolution;
  bool comparable = converted && _VekTimesyncConvertPeriod(&resolution, &period) == VEK_SUCCESS;
  uint64_t delay = !comparable
                       ? 0
                       : _VekTimesyncCalculateDelay(static_cast<uint64_t>(resolution.Count),
                                                    static_cast<uint32_t>(resolution.Exponent),
                                                    static_cast<uint64_t>(period.Count),
                                                    static_cast<uint32_t>(period.Exponent)) /
                             2;

  VekStatus result = VEK_SUCCESS;
  // A period shorter than one tick of the timer cannot be produced.
  if (!comparable ||
      static_cast<uint64_t>(period.Count) < static_cast<uint64_t>(resolution.Count)) {
    params.SdpOutput = 0;
    params.SdpDelay = 0;
    result = VEK_INVALID_PARAMETER;
  } else {
    params.TargetTimeClockPeriod = period;
    params.SdpOutput = sdpOutput;
    params.SdpDelay = delay;
  }
  VekMaskedDebugPrint(kTimesyncTrace, "Sdp Delay = %d\n", static_cast<int>(delay));
  return result;
}
