#include "engine/spi_flash_state.h"

#include <string.h>

#include "engine/chipset_registers.h"
#include "engine/flash_descriptor.h"
#include "engine/flash_parts_file.h"
#include "engine/spi_hw_sequencing.h"

u32 g_DescriptorValid = 0;
u32 g_HwSequencingAvail = 0;
u32 g_UseHwSequencing = 0;
u32 g_TotalFlashMemorySize = 0;
u32 g_NumInstalledDevices = 0;
SpiDeviceRecord g_InstalledDevices[kMaxInstalledSpiDevices] = {};
SpiDeviceRecord* g_pSupportedDevices = nullptr;
u32 g_NumSupportedDevices = 0;
void* g_pSpiControllerWindow = nullptr;
u64 g_SpiControllerWindowPhysical = 0;

void ResetSpiFlashState() {
  g_DescriptorValid = 0;
  g_HwSequencingAvail = 0;
  g_UseHwSequencing = 0;
  g_TotalFlashMemorySize = 0;
  g_NumInstalledDevices = 0;
  memset(g_InstalledDevices, 0, sizeof(g_InstalledDevices));
  g_pSpiControllerWindow = nullptr;
  g_SpiControllerWindowPhysical = 0;
  ResetFlashPartsState();
  ResetSpiHwSequencingState();
  ResetFlashDescriptorState();
  ResetChipsetRegisterState();
}
