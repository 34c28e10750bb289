// Calls into the family modules' own layers that the fuzz targets make
// beside the public interface: each family's headers define the module's
// private records under the same names, so every family's calls live in a
// file of their own and are reached through these plain declarations.
#pragma once

#include <stdint.h>

#include "vek.h"

namespace fuzz {

// Module 3: a host-interface command of each length the layer takes (4 to
// 16 bytes) with its reply read back, and the driver-version message.
void TervoHostInterfaceCommands(VekAdapterHandle handle);
// Module 3: the pluggable module identified again and its EEPROM
// init-sequence found.
void TervoIdentifyModule(VekAdapterHandle handle);
// Module 3: the PBA block's size in a caller's EEPROM image.
void TervoPbaBlockSize(VekAdapterHandle handle, uint16_t* image, uint32_t words);
// Module 3: the PF's read of a VF's mailbox, plain and posted, into a
// caller's buffer of words.
void TervoReadVfMailbox(VekAdapterHandle handle, uint32_t* message, uint16_t words, uint16_t vf,
                        bool posted);

// Module 5: the bandwidth and ETS queries, each into a block of its size.
void QuarnBandwidthQueries(VekAdapterHandle handle);

// Module 7: capabilities, the switch configuration, the default topology and
// the package information list.
void BrisaQueueQueries(VekAdapterHandle handle);

// Module 0: the offset of a module in a caller's combined image (ga20 on).
void Ga20ModuleOffsetFromBuffer(VekAdapterHandle handle, uint32_t id, uint8_t* image,
                                uint32_t size);

}  // namespace fuzz
