// The default security association that _VekSetupIpSecDefaults puts first in
// an adapter's IPsec table for test traffic. Its key is a setting of the
// library, kept here only; it is never traced.
#pragma once

#include <stdint.h>

#define VEK_IPSEC_TEST_KEY_BYTES 16

struct IpSecTestDefaults {
  uint8_t Key[VEK_IPSEC_TEST_KEY_BYTES];
  uint32_t Spi;
};

// Read by every set-up; a program may change it before opening adapters.
extern IpSecTestDefaults Global_IpSecTestDefaults;

// Where the defaults go in the 56-byte association record.
#define VEK_IPSEC_SA_KEY_OFFSET 0
#define VEK_IPSEC_SA_SPI_OFFSET 16
#define VEK_IPSEC_SA_ALL_ONES_OFFSET 32
#define VEK_IPSEC_SA_ONE_OFFSET 36
