// The layer between family Quarn's hardware code and the library: the one
// road every admin command takes (the OS network driver, the tools queue
// with its recovery, or the PF's own queue), the sharing of the tools queue
// with other agents, the admin and control-queue operations of the table,
// and the services the hardware code expects of the operating system.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "vek/adapters/module5/module5.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/adapter_attach.h"

namespace {

constexpr uint32_t kBusyRetries = 4000;
constexpr uint32_t kBusyRetryMs = 5;
constexpr uint32_t kCriticalErrorRetries = 4;
constexpr uint32_t kReceiveBufferSize = 4096;

bool UsesOsDriver(AdapterStructure* adapter) {
  return VekIsDriverlessMode() && QuarnDriverConnected(adapter);
}

// The tools send queue's registers point at this adapter's ring.
bool ToolsQueueIsOurs(AdapterStructure* adapter, QuarnHw* hw) {
  uint64_t base = static_cast<uint64_t>(_VekReadMacReg(adapter, QUARN_TOOLS_ATQ_BAH)) << 32 |
                  _VekReadMacReg(adapter, QUARN_TOOLS_ATQ_BAL);
  return base == hw->aq.asq.desc_buf.pa;
}

// One call to the OS driver, repeated while it answers busy.
template <class Call>
VekStatus WhileDriverBusy(Call call) {
  VekStatus status = VEK_FLASH_BUSY;
  for (uint32_t attempt = 0; attempt < kBusyRetries; ++attempt) {
    status = call();
    if (status != VEK_FLASH_BUSY) break;
    VekDelayMilliseconds(kBusyRetryMs);
  }
  return status;
}

}  // namespace

bool QuarnDriverConnected(AdapterStructure* adapter) {
  return adapter != nullptr && adapter->OsDriverSocket >= 0;
}

bool QuarnDebugFirmware(AdapterStructure* adapter) {
  QuarnHw* hw = QuarnHwOf(adapter);
  return hw != nullptr && hw->shared.direct_register_access != 0;
}

VekStatus QuarnAqStatus(QuarnStatus status) {
  switch (status) {
    case QUARN_SUCCESS:
      return VEK_SUCCESS;
    case QUARN_ERR_AQ_TIMEOUT:
      return VEK_AQ_COMMAND_TIMEOUT;
    case QUARN_ERR_AQ_ERROR:
      return VEK_AQ_COMMAND_FAILED;
    case QUARN_ERR_AQ_CRITICAL:
      return VEK_AQ_CRITICAL_ERROR;
    default:
      return VEK_AQ_SEND_COMMAND_FAILED;
  }
}

/* ------------------------------------------------------------------------ */
/* The road of every admin command                                          */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_asq_send_command(QuarnHw* hw, AdminQDescriptor* desc, void* buff,
                                   uint16_t buff_size, QuarnAsqCmdDetails* cmd_details) {
  AdapterStructure* adapter = hw->back;
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  const uint8_t wasUp = iface->AqUp;

  if (VekIsDriverlessMode()) {
    uint16_t size = buff_size;
    VekStatus status = _VekQuarnBaseDriverExecuteAqCommand(adapter, desc, buff, &size, 1);
    return status != VEK_SUCCESS ? QUARN_ERR_AQ_ERROR : QUARN_SUCCESS;
  }
  if (!hw->use_tools_aq) return quarn_asq_send_command_sc(hw, desc, buff, buff_size, cmd_details);

  // A critical error of the tools queue: the firmware went through a reset
  // behind our back; take the queue and the flash ownership again.
  AdminQDescriptor original = *desc;
  QuarnStatus status = quarn_asq_send_command_sc(hw, desc, buff, buff_size, cmd_details);
  for (uint32_t retry = 0; status == QUARN_ERR_AQ_CRITICAL && retry < kCriticalErrorRetries;
       ++retry) {
    VekDelayMilliseconds(500);
    // Best effort: the acquisition below fails on a firmware that did not
    // come back.
    (void)_VekQuarnWaitForResetCompletion(adapter);
    (void)_VekQuarnReleaseToolsAq(adapter);
    if (!wasUp) iface->AqUp = 1;
    VekStatus acquired = _VekQuarnAquireToolsAq(adapter);
    if (acquired != VEK_SUCCESS) {
      if (!wasUp) iface->AqUp = 0;
      return static_cast<QuarnStatus>(acquired);
    }
    if (adapter->Flash.ReadOwnershipHeld || adapter->Flash.WriteOwnershipHeld) {
      uint8_t write = adapter->Flash.WriteOwnershipHeld;
      if (_VekModuleReleaseFlashOwnership(adapter) != VEK_SUCCESS) {
        // The restarted firmware holds nothing for us any more, whatever it
        // answered: the hold ends here and the ownership is taken anew.
        (void)_VekQuarnEndToolsAqUse(adapter);
        adapter->Flash.ReadOwnershipHeld = 0;
        adapter->Flash.WriteOwnershipHeld = 0;
      }
      // Best effort: the command sent again fails without the ownership.
      (void)_VekModuleAcquireFlashOwnership(adapter, write);
    }
    *desc = original;
    status = quarn_asq_send_command_sc(hw, desc, buff, buff_size, cmd_details);
  }
  return status;
}

VekStatus _VekQuarnBaseDriverExecuteAqCommand(VekAdapterHandle handle, AdminQDescriptor* desc,
                                              void* buffer, uint16_t* bufferSize,
                                              uint8_t waitAgain) {
  const uint32_t n = bufferSize != nullptr ? *bufferSize : 0;
  if (n > 0 && buffer == nullptr) return VEK_INVALID_PARAMETER;
  desc->DataLength = static_cast<uint16_t>(n);

  const uint32_t blockSize = VEK_ADMINQ_DESCRIPTOR_SIZE + n;
  uint8_t* block = static_cast<uint8_t*>(QUARN_ALLOCATE(blockSize));
  if (block == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_HW_CODE,
                        "Error - Can't allocate memory for AQ descriptor buffer for communication "
                        "with Base Driver.\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  memcpy(block, desc, VEK_ADMINQ_DESCRIPTOR_SIZE);
  if (n > 0) memcpy(block + VEK_ADMINQ_DESCRIPTOR_SIZE, buffer, n);

  VekStatus result = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 4000, 20000);
  if (result != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "Error - previous operation was not completed.\n");
    QUARN_FREE(block);
    return result;
  }

  const uint16_t opcode = desc->Opcode;
  VekStatus sendStatus = WhileDriverBusy([&] {
    VekMaskedDebugPrint(VEK_DEBUG_HW_CODE,
                        "Send AQ command 0x%04X via Base Driver, data length: 0x%d.\n", opcode, n);
    return _VekBaseDriverSendCommand(handle, block, blockSize);
  });
  if (sendStatus != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "Error - Can't execute AQ command via Base Driver.\n");
  }

  if (waitAgain) {
    result = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 4000, 20000);
    if (result != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "Error - previous operation was not completed.\n");
    }
  }

  if (result == VEK_SUCCESS) {
    result = WhileDriverBusy(
        [&] { return _VekBaseDriverReceiveWriteback(handle, block, VEK_ADMINQ_DESCRIPTOR_SIZE); });
    if (result != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_HW_CODE,
                          "Error - Can't read write-back AQ descriptor via Base Driver.\n");
    } else {
      memcpy(desc, block, VEK_ADMINQ_DESCRIPTOR_SIZE);
      if (desc->Opcode != opcode) {
        VekMaskedDebugPrint(VEK_DEBUG_HW_CODE,
                            "Error - received opcode from write-back descriptor doesn't mach sent "
                            "AQ command opcode.\n");
        result = VEK_AQ_COMMAND_FAILED;
      }
    }
  }

  if (result == VEK_SUCCESS) {
    VekMaskedDebugPrint(
        VEK_DEBUG_HW_CODE,
        "Get AQ command 0x%04X writeback-descriptor via Base Driver, data length: 0x%d.\n", opcode,
        desc->DataLength);
    // Never more than the caller's buffer holds.
    const uint32_t returned = desc->DataLength;
    const uint32_t copied = returned < n ? returned : n;
    result = WhileDriverBusy([&] {
      return _VekBaseDriverReceiveWriteback(handle, block, VEK_ADMINQ_DESCRIPTOR_SIZE + copied);
    });
    if (result != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_HW_CODE,
                          "Error - Can't read write-back AQ descriptor with data via Base "
                          "Driver.\n");
    } else {
      memcpy(desc, block, VEK_ADMINQ_DESCRIPTOR_SIZE);
      if (bufferSize != nullptr) *bufferSize = static_cast<uint16_t>(returned);
      if (copied > 0) memcpy(buffer, block + VEK_ADMINQ_DESCRIPTOR_SIZE, copied);
      if (desc->ReturnValue != 0) result = VEK_AQ_COMMAND_FAILED;
    }
  }

  QUARN_FREE(block);
  return sendStatus != VEK_SUCCESS ? sendStatus : result;
}

/* ------------------------------------------------------------------------ */
/* Sharing the tools queue                                                  */
/* ------------------------------------------------------------------------ */

// The tools queue's rings stay allocated; its registers are programmed only
// between acquisition and release, so that other agents may take the queue
// in between.
VekStatus _VekQuarnAquireToolsAq(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  if (UsesOsDriver(adapter)) {
    if (hw->use_tools_aq) ++iface->ToolsAqUseCount;
    return VEK_SUCCESS;
  }
  if (!hw->use_tools_aq) return VEK_SUCCESS;

  bool initialisedHere = false;
  if (!iface->AqUp) {
    if (_VekModuleInitializeAdminQ(adapter, hw->aq.num_asq_entries) != VEK_SUCCESS) {
      return VEK_RESOURCE_UNAVAILABLE;
    }
    initialisedHere = true;
  }
  if ((_VekReadMacReg(adapter, QUARN_TOOLS_ATQ_LEN) & QUARN_AQ_LEN_ENABLE) == 0) {
    // A queue whose registers do not take the rings is no queue to use.
    if (quarn_resume_aq(hw) != QUARN_SUCCESS) return VEK_RESOURCE_UNAVAILABLE;
    if (quarn_aq_set_pf_context(hw, hw->pf_id, nullptr) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: Failed to set PF context for TOOLS AQ\n");
    }
  } else if (!ToolsQueueIsOurs(adapter, hw) && !initialisedHere) {
    return VEK_RESOURCE_UNAVAILABLE;  // another agent's queue
  }
  ++iface->ToolsAqUseCount;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReleaseToolsAq(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  if (UsesOsDriver(adapter)) return VEK_SUCCESS;
  if (!iface->AqUp || !hw->use_tools_aq) return VEK_RESOURCE_UNAVAILABLE;
  const uint32_t length = _VekReadMacReg(adapter, QUARN_TOOLS_ATQ_LEN);
  const bool ours =
      length != 0xFFFFFFFFu && (length & QUARN_AQ_LEN_ENABLE) != 0 && ToolsQueueIsOurs(adapter, hw);
  if (length == 0xFFFFFFFFu || (!ours && !_VekQuarnDeviceAnswers(adapter))) {
    // A device gone from the bus (also between the reads above): nobody
    // else can hold its queue, and there is nothing left to unprogram; the
    // use still ends.
    if (iface->ToolsAqUseCount > 0) --iface->ToolsAqUseCount;
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (!ours) return VEK_RESOURCE_UNAVAILABLE;
  if (iface->ToolsAqUseCount > 0) --iface->ToolsAqUseCount;
  if (iface->ToolsAqUseCount > 0) return VEK_SUCCESS;
  // Every register is cleared; the first write that failed is the result.
  VekStatus status = VEK_SUCCESS;
  for (uint32_t reg : {QUARN_TOOLS_ARQ_LEN, QUARN_TOOLS_ARQ_T, QUARN_TOOLS_ARQ_H,
                       QUARN_TOOLS_ATQ_LEN, QUARN_TOOLS_ATQ_T, QUARN_TOOLS_ATQ_H}) {
    status = _VekFirstFailure(status, _VekModuleWriteMacRegister32(adapter, reg, 0));
  }
  // A device that went while the queue was put to rest took none of it.
  if (status == VEK_SUCCESS && !_VekQuarnDeviceAnswers(adapter)) status = VEK_HARDWARE_FAILURE;
  return status;
}

VekStatus _VekQuarnEndToolsAqUse(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (!QuarnHwOf(adapter)->use_tools_aq) return VEK_SUCCESS;
  // A stop of the admin queue in between (a reset of the queue, a firmware
  // restart) ended every hold: nothing is left to give back.
  if (QuarnInterfaceOf(adapter)->ToolsAqUseCount == 0) return VEK_SUCCESS;
  return _VekQuarnReleaseToolsAq(adapter);
}

/* ------------------------------------------------------------------------ */
/* Admin and control-queue operations                                       */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnInitializeAdminQ(VekAdapterHandle handle, uint32_t entries) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s\n", __func__);
  if (iface->AqUp) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize AQ - AQ is already running\n");
    return VEK_AQ_ALREADY_INITIALIZED;
  }
  if ((adapter->InitFlags & 0xF0000000u) == 0 || VekIsDriverlessMode()) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize AQ - adapter is in ZERO init or Driver Less "
                        "mode\n");
    return VEK_AQ_INIT_FAILED;
  }
  if (hw->use_tools_aq &&
      (_VekReadMacReg(adapter, QUARN_TOOLS_ATQ_LEN) & QUARN_AQ_LEN_ENABLE) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize Tools AQ - AQ is in use\n");
    return VEK_TOOLS_AQ_INIT_FAILED;
  }
  hw->aq.num_asq_entries = static_cast<uint16_t>(entries);
  hw->aq.num_arq_entries = static_cast<uint16_t>(entries);
  QuarnStatus status = quarn_init_adminq(hw);
  if (status != QUARN_SUCCESS) {
    // Teardown of a failed bring-up: the failure is the result.
    (void)_VekModuleWriteMacRegister32(adapter, QUARN_TOOLS_ATQ_LEN, 0);
    (void)_VekModuleWriteMacRegister32(adapter, QUARN_TOOLS_ARQ_LEN, 0);
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize Admin Queue (HW status: 0x%x)\n", status);
    return status == QUARN_ERR_FW_API_VERSION ? VEK_AQ_API_VERSION_NOT_SUPPORTED
                                              : VEK_AQ_INIT_FAILED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Admin Queue initialized successfully\n");
  iface->AqUp = 1;
  hw->shared.pf_aq_initialized = 1;
  // A new tools queue rests unprogrammed until its first acquisition.
  // Best effort: the next acquisition takes the queue as it finds it.
  if (hw->use_tools_aq) (void)_VekQuarnReleaseToolsAq(adapter);
  // A device that went after the firmware answered took none of the
  // registers that followed; the queue is up as far as the library knows and
  // goes with the next shutdown.
  if (!_VekQuarnDeviceAnswers(adapter)) return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnShutdownAdminQ(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  if (iface->ToolsAqUseCount > 0) {
    iface->ToolsAqUseCount = 1;
    (void)_VekQuarnReleaseToolsAq(adapter);  // teardown: the queue stops in any case
  }
  if (!iface->AqUp) return VEK_SUCCESS;
  if (quarn_shutdown_adminq(&iface->Hw) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to stop Admin Queue\n");
    return VEK_AQ_COMMAND_FAILED;
  }
  iface->AqUp = 0;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSendAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* descriptor,
                                 uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                                 uint8_t async) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  VekStatus result;
  uint32_t length;
  bool acquired = false;
  if (hw->use_tools_aq) {
    result = _VekQuarnAquireToolsAq(adapter);
    acquired = result == VEK_SUCCESS;
    length = _VekReadMacReg(adapter, QUARN_TOOLS_ATQ_LEN);
  } else {
    length = _VekReadMacReg(adapter, QUARN_PF_ATQ_LEN);
    result = VEK_FEATURE_NOT_ENABLED_IN_HW;
  }

  if (descriptorSize != VEK_ADMINQ_DESCRIPTOR_SIZE || bufferSize > 0xFFFF) {
    result = VEK_INVALID_PARAMETER;
  } else if (iface->AqUp && (length & QUARN_AQ_LEN_ENABLE) != 0) {
    QuarnAsqCmdDetails details = {};
    QuarnAsqCmdDetails* detailsPointer = nullptr;
    if (async) {
      details.cookie = static_cast<uint64_t>(descriptor->CookieHigh) << 32 | descriptor->CookieLow;
      details.async = 1;
      details.postpone = 1;
      detailsPointer = &details;
    }
    QuarnStatus status = quarn_asq_send_command(hw, descriptor, buffer,
                                                static_cast<uint16_t>(bufferSize), detailsPointer);
    result = QuarnAqStatus(status);
    switch (status) {
      case QUARN_SUCCESS:
        break;
      case QUARN_ERR_AQ_TIMEOUT:
        VekMaskedDebugPrint(VEK_DEBUG_ERROR, "ERROR: Send Admin Queue timeout\n");
        break;
      case QUARN_ERR_AQ_ERROR:
        VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                            "ERROR: Admin Queue command failed (AQ retval: 0x%X)\n",
                            descriptor->ReturnValue);
        break;
      case QUARN_ERR_AQ_CRITICAL:
        VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                            "ERROR: Admin Queue critical error (AQ retval: 0x%X)\n",
                            descriptor->ReturnValue);
        break;
      default:
        VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                            "ERROR: Send Admin Queue command failed (HW error 0x%X)\n", status);
        break;
    }
  }
  if (acquired) result = _VekFirstFailure(result, _VekQuarnEndToolsAqUse(adapter));
  return result;
}

VekStatus _VekQuarnClearSendAdminQ(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnHw* hw = QuarnHwOf(adapter);
  if (!hw->use_tools_aq) {
    quarn_clean_asq(hw);
    return VEK_SUCCESS;
  }
  VekStatus status = _VekQuarnAquireToolsAq(adapter);
  if (status == VEK_SUCCESS) {
    quarn_clean_asq(hw);
    status = _VekQuarnEndToolsAqUse(adapter);
  }
  return status;
}

VekStatus _VekQuarnReceiveAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* descriptor,
                                    uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                                    uint32_t* pending) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnHw* hw = QuarnHwOf(adapter);
  if (descriptorSize != VEK_ADMINQ_DESCRIPTOR_SIZE) return VEK_INVALID_PARAMETER;
  uint8_t* message = static_cast<uint8_t*>(QUARN_ALLOCATE(kReceiveBufferSize));
  if (message == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  if (hw->use_tools_aq) {
    VekStatus acquired = _VekQuarnAquireToolsAq(adapter);
    if (acquired != VEK_SUCCESS) {
      QUARN_FREE(message);
      return acquired;
    }
  }
  QuarnArqEventInfo event = {};
  event.buf_len = kReceiveBufferSize;
  event.msg_buf = message;
  uint16_t stillPending = 0;
  QuarnStatus status = quarn_clean_arq_element(hw, &event, &stillPending);
  *descriptor = event.desc;
  if (buffer != nullptr && bufferSize != 0) {
    memcpy(buffer, message, bufferSize < kReceiveBufferSize ? bufferSize : kReceiveBufferSize);
  }
  if (pending != nullptr) *pending = stillPending;
  VekStatus result = status == QUARN_ERR_AQ_NO_WORK ? VEK_NO_RECEIVE_PENDING
                     : status != QUARN_SUCCESS      ? VEK_AQ_COMMAND_FAILED
                                                    : VEK_SUCCESS;
  // The slot goes back to the firmware with a register write; a device gone
  // from the bus took none.
  if (result == VEK_SUCCESS && !_VekQuarnDeviceAnswers(adapter)) result = VEK_HARDWARE_FAILURE;
  if (hw->use_tools_aq) result = _VekFirstFailure(result, _VekQuarnEndToolsAqUse(adapter));
  QUARN_FREE(message);
  return result;
}

// Module 5 has one control queue, the admin queue (kind 1).
VekStatus _VekQuarnInitializeControlQ(VekAdapterHandle handle, uint32_t kind, uint32_t entries) {
  return kind == 1 ? _VekQuarnInitializeAdminQ(handle, entries) : VEK_INVALID_PARAMETER;
}

VekStatus _VekQuarnShutdownControlQ(VekAdapterHandle handle, uint32_t kind) {
  return kind == 1 ? _VekQuarnShutdownAdminQ(handle) : VEK_INVALID_PARAMETER;
}

VekStatus _VekQuarnSendControlQCmd(VekAdapterHandle handle, uint32_t kind,
                                   AdminQDescriptor* descriptor, uint32_t descriptorSize,
                                   void* buffer, uint32_t bufferSize, uint8_t async) {
  return kind == 1
             ? _VekQuarnSendAdminQCmd(handle, descriptor, descriptorSize, buffer, bufferSize, async)
             : VEK_INVALID_PARAMETER;
}

VekStatus _VekQuarnClearSendControlQ(VekAdapterHandle handle, uint32_t kind) {
  return kind == 1 ? _VekQuarnClearSendAdminQ(handle) : VEK_INVALID_PARAMETER;
}

VekStatus _VekQuarnReceiveControlQCmd(VekAdapterHandle handle, uint32_t kind,
                                      AdminQDescriptor* descriptor, uint32_t descriptorSize,
                                      void* buffer, uint32_t bufferSize, uint32_t* pending) {
  return kind == 1 ? _VekQuarnReceiveAdminQCmd(handle, descriptor, descriptorSize, buffer,
                                               bufferSize, pending)
                   : VEK_INVALID_PARAMETER;
}

uint8_t _VekQuarnIsControlQSupported(VekAdapterHandle handle, uint32_t kind) {
  (void)handle;
  return kind == 1 ? 1 : 0;
}

VekStatus _VekQuarnResetAdminQ(VekAdapterHandle handle) {
  VekStatus status = _VekModuleShutdownAdminQ(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekQuarnWaitForResetCompletion(handle);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleInitializeAdminQ(handle, QuarnHwOf(handle)->aq.num_asq_entries);
}

/* ------------------------------------------------------------------------ */
/* Operating-system services of the hardware code                           */
/* ------------------------------------------------------------------------ */

void quarn_debug(QuarnHw* hw, uint32_t mask, const char* format, ...) {
  (void)hw;
  (void)mask;
  // Nothing is formatted for a message the log would not print: the
  // admin-queue path writes several for every command.
  if ((VEK_DEBUG_HW_CODE & Global_DebugPrintMask) == 0 &&
      (VEK_DEBUG_HW_CODE & Global_SdkDebugPrintMask) == 0) {
    return;
  }
  char text[500];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  VekMaskedDebugPrint(VEK_DEBUG_HW_CODE, "%s", text);
}

void quarn_memset_tull(void* buffer, uint8_t fill, uint32_t length, uint32_t kind) {
  if (buffer == nullptr) return;
  if (kind == QUARN_NONDMA_MEM) {
    memset(buffer, fill, length);
  } else if (kind == QUARN_DMA_MEM) {
    VekKMemset(buffer, fill, length);
  }
}

void quarn_memcpy_tull(void* dest, const void* src, uint32_t length, uint32_t direction) {
  if (dest == nullptr || src == nullptr) return;
  switch (direction) {
    case QUARN_NONDMA_TO_NONDMA:
      VekMemoryCopy(dest, src, length);
      break;
    case QUARN_NONDMA_TO_DMA:
      VekUtoKMemcpy(dest, src, length);
      break;
    case QUARN_DMA_TO_DMA:
      VekKtoKMemcpy(dest, src, length);
      break;
    case QUARN_DMA_TO_NONDMA:
      VekKtoUMemcpy(dest, src, length);
      break;
    default:
      break;
  }
}

QuarnStatus quarn_allocate_virt_mem(QuarnHw* hw, QuarnVirtMem* mem, uint32_t size) {
  if (size == 0 || hw == nullptr || hw->back == nullptr || mem == nullptr) return QUARN_ERR_PARAM;
  void* block = QUARN_ALLOCATE(size);
  if (block == nullptr) return QUARN_ERR_NO_MEMORY;
  mem->va = block;
  mem->size = size;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_free_virt_mem(QuarnHw* hw, QuarnVirtMem* mem) {
  if (mem == nullptr || hw == nullptr || hw->back == nullptr) return QUARN_ERR_PARAM;
  QUARN_FREE(mem->va);
  mem->va = nullptr;
  mem->size = 0;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_allocate_dma_mem(QuarnHw* hw, QuarnDmaMem* mem, uint32_t kind, uint64_t size,
                                   uint32_t alignment) {
  (void)kind;
  if (size == 0 || hw == nullptr || hw->back == nullptr || mem == nullptr) return QUARN_ERR_PARAM;
  if (size > 0xFFFFFFFFull) return QUARN_ERR_NO_MEMORY;
  uint64_t physical = 0;
  void* block = _VekAllocateDeviceDmaMemory(hw->back, static_cast<uint32_t>(size), alignment,
                                            &physical, QUARN_TXRX_SOURCE, __LINE__);
  if (block == nullptr) return QUARN_ERR_NO_MEMORY;
  mem->va = block;
  mem->pa = physical;
  mem->size = static_cast<uint32_t>(size);
  return QUARN_SUCCESS;
}

QuarnStatus quarn_free_dma_mem(QuarnHw* hw, QuarnDmaMem* mem) {
  if (mem == nullptr || hw == nullptr || hw->back == nullptr) return QUARN_ERR_PARAM;
  _VekFreeDeviceDmaMemory(hw->back, mem->va, QUARN_TXRX_SOURCE, __LINE__);
  mem->va = nullptr;
  mem->pa = 0;
  mem->size = 0;
  return QUARN_SUCCESS;
}

// Module 5 takes no locks.
void quarn_init_spinlock_tull(QuarnSpinlock* lock) { (void)lock; }
void quarn_acquire_spinlock_tull(QuarnSpinlock* lock) { (void)lock; }
void quarn_release_spinlock_tull(QuarnSpinlock* lock) { (void)lock; }
void quarn_destroy_spinlock_tull(QuarnSpinlock* lock) { (void)lock; }
