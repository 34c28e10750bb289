// The configuration-profile walk of module 5's hardware layer: a package of
// any bytes, its profile segment found, its sections looked up and the
// profile checked against a device, all within the package's size. Input: a
// byte choosing the device-id check, then the package.
#include <stdlib.h>
#include <string.h>

#include "fuzz/fuzz_run.h"
#include "vek/adapters/module5/shared/quarn_hw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const bool rollback = stream.Below(2) == 1;
  const fuzz::Bytes content = stream.Rest();
  // A heap copy of exactly the package's size, so that a read past it is
  // a finding.
  uint8_t* package = static_cast<uint8_t*>(malloc(content.empty() ? 1 : content.size()));
  if (!content.empty()) memcpy(package, content.data(), content.size());
  const uint32_t packageSize = static_cast<uint32_t>(content.size());
  uint32_t segmentSize = 0;
  uint8_t* profile =
      quarn_find_segment_in_package(QUARN_SEGMENT_TYPE_PROFILE, package, packageSize, &segmentSize);
  if (profile != nullptr) {
    for (uint32_t type : {QUARN_SECTION_TYPE_NOTE, QUARN_SECTION_TYPE_MMIO, QUARN_SECTION_TYPE_AQ,
                          QUARN_SECTION_TYPE_RB_MMIO, QUARN_SECTION_TYPE_RB_AQ}) {
      uint8_t* section = quarn_find_section_in_profile(type, profile, segmentSize);
      if (section != nullptr && (section < profile || section + 16 > profile + segmentSize))
        abort();
    }
    // The check needs the device's identity only; it sends nothing.
    QuarnHw hw = {};
    hw.device_id = 0x1572;
    hw.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
    quarn_validate_profile(&hw, profile, segmentSize, 1, rollback);
  }
  free(package);
  return 0;
}
