// Module 7's adapter operations on the control queues and the common
// hardware layer: admin and control queues, register access, the PHY
// register slots, interrupts, link, capability discovery, the LAN port and
// the switch-rule interface.

#include <string.h>

#include "vek/adapters/module7/brisa_i.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/pci_access.h"

namespace {

const uint32_t kEventBufferSize = 4096;

BrisaHw* Hw(VekAdapterHandle handle) { return BrisaHwOf(_VekHandleToStructurePtr(handle)); }

BrisaPortInfo* PfPort(BrisaHw* hw) {
  return hw->port_info != nullptr ? brisa_find_port_info_by_logical_id(hw, hw->pf_id) : nullptr;
}

BrisaStatus QueryMediaType(VekAdapterHandle handle, uint32_t* type);

// A send's hardware status as the library reports it.
VekStatus MapSendStatus(BrisaStatus status, const AdminQDescriptor* desc) {
  switch (status) {
    case BRISA_SUCCESS:
      return VEK_SUCCESS;
    case BRISA_ERR_AQ_TIMEOUT:
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: Send Admin Queue timeout\n");
      return VEK_AQ_COMMAND_TIMEOUT;
    case BRISA_ERR_AQ_ERROR:
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "ERROR: Admin Queue command failed (AQ retval: 0x%X)\n",
                          desc->ReturnValue);
      return VEK_AQ_COMMAND_FAILED;
    default:
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "ERROR: Send Admin Queue command failed (HW error 0x%X)\n", status);
      return VEK_AQ_SEND_COMMAND_FAILED;
  }
}

VekStatus SendOn(AdapterStructure* adapter, BrisaCtlQInfo* cq, AdminQDescriptor* desc, void* buffer,
                 uint32_t buffer_size, uint8_t flag) {
  // The hardware code counts buffer sizes in 16 bits: a larger one would be
  // sent cut and reported as done.
  if (buffer_size > 0xFFFF) return VEK_INVALID_PARAMETER;
  BrisaSqCmdDetails details = {};
  if (flag == 1) {
    details.cookie = (uint64_t{desc->CookieHigh} << 32) | desc->CookieLow;
  }
  BrisaStatus status =
      brisa_sq_send_command(BrisaHwOf(adapter), cq, desc, buffer,
                            static_cast<uint16_t>(buffer_size), flag == 1 ? &details : nullptr);
  return MapSendStatus(status, desc);
}

VekStatus ReceiveOn(AdapterStructure* adapter, BrisaCtlQInfo* cq, AdminQDescriptor* desc,
                    void* buffer, uint32_t buffer_size, uint32_t* pending) {
  uint8_t* event_buffer = static_cast<uint8_t*>(VEK_ALLOCATE(kEventBufferSize));
  if (event_buffer == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  BrisaRqEventInfo event = {};
  event.buf_len = kEventBufferSize;
  event.msg_buf = event_buffer;
  uint16_t left = 0;
  BrisaStatus status = brisa_clean_rq_element(BrisaHwOf(adapter), cq, &event, &left);
  *desc = event.desc;
  if (buffer != nullptr && buffer_size != 0) {
    memcpy(buffer, event_buffer, buffer_size < kEventBufferSize ? buffer_size : kEventBufferSize);
  }
  if (pending != nullptr) *pending = left;
  VEK_FREE(event_buffer);
  if (status == BRISA_ERR_AQ_NO_WORK) return VEK_NO_RECEIVE_PENDING;
  if (status != BRISA_SUCCESS) return VEK_AQ_COMMAND_FAILED;
  return VEK_SUCCESS;
}

// Whether a 32-bit access at the offset stays inside the register window.
bool InWindow(uint32_t offset) {
  return (offset & 3) == 0 && uint64_t{offset} + 4 <= BRISA_REGISTER_WINDOW_SIZE;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Queue numbers                                                            */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaQueueTypeOfNumber(uint32_t number) {
  static const uint32_t kTypes[9] = {0, 1, 2, 4, 5, 6, 7, 8, 9};
  return number < 9 ? kTypes[number] : 0;
}

uint8_t* _VekBrisaQueueRunningFlag(AdapterStructure* adapter, uint32_t number) {
  static const int kFlag[9] = {-1, 0, 1, 0, 2, 3, 4, 5, 6};
  if (number >= 9 || adapter == nullptr || adapter->ModuleBlock == nullptr) return nullptr;
  return &BrisaInterface(adapter)->queue_running[kFlag[number]];
}

bool _VekBrisaIsControlQueueEnabled(VekAdapterHandle handle, uint32_t number) {
  uint8_t* flag = _VekBrisaQueueRunningFlag(handle, number);
  return flag != nullptr && *flag != 0;
}

BrisaCtlQInfo* _VekBrisaGetControlQueueInfoPtr(VekAdapterHandle handle, uint32_t number) {
  uint32_t type = _VekBrisaQueueTypeOfNumber(number);
  if (type == 0 || handle == nullptr || handle->ModuleBlock == nullptr) return nullptr;
  return brisa_ctlq_record(Hw(handle), type);
}

VekStatus _VekBrisaAquireToolsAq(VekAdapterHandle) { return VEK_SUCCESS; }

VekStatus _VekBrisaReleaseToolsAq(VekAdapterHandle) { return VEK_SUCCESS; }

/* ------------------------------------------------------------------------ */
/* The admin queue                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaInitializeAdminQ(VekAdapterHandle handle, uint32_t entries) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s\n", __func__);
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint8_t* running = _VekBrisaQueueRunningFlag(adapter, 1);
  if (*running != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize AQ - AQ is already running\n");
    return VEK_AQ_ALREADY_INITIALIZED;
  }
  if ((adapter->InitFlags & 0xF0000000u) == 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_DEVICE_SETUP,
        "ERROR: Failed to initialize AQ - adapter is in ZERO init or Driver Less mode\n");
    return VEK_AQ_INIT_FAILED;
  }
  BrisaHw* hw = BrisaHwOf(adapter);
  hw->adminq.num_rq_entries = static_cast<uint16_t>(entries);
  hw->adminq.num_sq_entries = static_cast<uint16_t>(entries);
  BrisaStatus status = brisa_init_all_controlq(hw);
  if (status != BRISA_SUCCESS) {
    // An admin queue that came up before the mailbox failed goes down again.
    if (hw->adminq.sq.count != 0 || hw->adminq.rq.count != 0) {
      (void)brisa_shutdown_sq(hw, &hw->adminq);  // teardown of a failed bring-up goes on
      (void)brisa_shutdown_rq(hw, &hw->adminq);  // teardown of a failed bring-up goes on
    }
    brisa_wr32(hw, BRISA_PF_ATQ_LEN, 0);
    brisa_wr32(hw, BRISA_PF_ARQ_LEN, 0);
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize Admin Queue (HW status: 0x%x)\n", status);
    return status == BRISA_ERR_FW_API_VER ? VEK_AQ_API_VERSION_NOT_SUPPORTED : VEK_AQ_INIT_FAILED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Admin Queue initialized successfully\n");
  *running = 1;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaShutdownAdminQ(VekAdapterHandle handle) {
  uint8_t* running = _VekBrisaQueueRunningFlag(handle, 1);
  if (running != nullptr && *running != 0) {
    brisa_shutdown_all_controlq(Hw(handle));
    *running = 0;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSendAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* desc,
                                 uint32_t desc_size, void* buffer, uint32_t buffer_size,
                                 uint8_t flag) {
  uint32_t length = 0;
  VekStatus read = _VekModuleReadMacRegister32(handle, BRISA_PF_ATQ_LEN, &length);
  if (desc_size != VEK_ADMINQ_DESCRIPTOR_SIZE) return VEK_INVALID_PARAMETER;
  if (read != VEK_SUCCESS) return read;
  if (!_VekBrisaIsControlQueueEnabled(handle, 1) || (length & 0x80000000u) == 0) {
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  }
  return SendOn(handle, &Hw(handle)->adminq, desc, buffer, buffer_size, flag);
}

VekStatus _VekBrisaClearSendAdminQ(VekAdapterHandle handle) {
  BrisaHw* hw = Hw(handle);
  brisa_clean_sq(hw, &hw->adminq);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReceiveAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* desc,
                                    uint32_t desc_size, void* buffer, uint32_t buffer_size,
                                    uint32_t* pending) {
  if (desc_size != VEK_ADMINQ_DESCRIPTOR_SIZE) return VEK_INVALID_PARAMETER;
  return ReceiveOn(handle, &Hw(handle)->adminq, desc, buffer, buffer_size, pending);
}

/* ------------------------------------------------------------------------ */
/* Control queues                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaInitializeControlQ(VekAdapterHandle handle, uint32_t number, uint32_t entries) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP, "Entering %s\n", __func__);
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint8_t* running = _VekBrisaQueueRunningFlag(adapter, number);
  if (running != nullptr && *running != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize ControlQ - Queue is already running\n");
    return VEK_AQ_ALREADY_INITIALIZED;
  }
  if ((adapter->InitFlags & 0xF0000000u) == 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_DEVICE_SETUP,
        "ERROR: Failed to initialize ControlQ - adapter is in ZERO init or Driver Less mode\n");
    return VEK_AQ_INIT_FAILED;
  }
  BrisaCtlQInfo* cq = _VekBrisaGetControlQueueInfoPtr(handle, number);
  if (cq == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "ERROR: Invalid Control Queue selected! \n");
    return VEK_AQ_INIT_FAILED;
  }
  BrisaHw* hw = BrisaHwOf(adapter);
  cq->num_rq_entries = static_cast<uint16_t>(entries);
  cq->num_sq_entries = static_cast<uint16_t>(entries);
  BrisaStatus status = brisa_init_controlq(hw, _VekBrisaQueueTypeOfNumber(number));
  if (status != BRISA_SUCCESS) {
    brisa_wr32(hw, cq->sq.len, 0);
    brisa_wr32(hw, cq->rq.len, 0);
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "ERROR: Failed to initialize Control Queue (HW status: %s (%s))\n",
                        _VekBrisaGetStatusString(status),
                        _VekBrisaGetAdminQueueErrorString(hw->adminq.sq_last_status));
    return status == BRISA_ERR_FW_API_VER ? VEK_AQ_API_VERSION_NOT_SUPPORTED : VEK_AQ_INIT_FAILED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Admin Queue %d initialized successfully\n", number);
  *running = 1;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaShutdownControlQ(VekAdapterHandle handle, uint32_t number) {
  uint8_t* running = _VekBrisaQueueRunningFlag(handle, number);
  if (running == nullptr || *running == 0) return VEK_AQ_INIT_FAILED;
  BrisaCtlQInfo* cq = _VekBrisaGetControlQueueInfoPtr(handle, number);
  if (brisa_shutdown_controlq(Hw(handle), cq->qtype) != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to stop Admin Queue\n");
    return VEK_AQ_COMMAND_FAILED;
  }
  *running = 0;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSendControlQCmd(VekAdapterHandle handle, uint32_t number, AdminQDescriptor* desc,
                                   uint32_t desc_size, void* buffer, uint32_t buffer_size,
                                   uint8_t flag) {
  BrisaCtlQInfo* cq = _VekBrisaGetControlQueueInfoPtr(handle, number);
  if (cq == nullptr) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  uint32_t length = 0;
  VekStatus read = _VekModuleReadMacRegister32(handle, cq->sq.len, &length);
  if (desc_size != VEK_ADMINQ_DESCRIPTOR_SIZE) return VEK_INVALID_PARAMETER;
  if (read != VEK_SUCCESS) return read;
  if (!_VekBrisaIsControlQueueEnabled(handle, number) || (length & cq->sq.len_ena_mask) == 0) {
    return VEK_CQ_NOT_INITIALIZED;
  }
  return SendOn(handle, cq, desc, buffer, buffer_size, flag);
}

VekStatus _VekBrisaClearSendControlQ(VekAdapterHandle handle, uint32_t number) {
  BrisaCtlQInfo* cq = _VekBrisaGetControlQueueInfoPtr(handle, number);
  if (cq == nullptr) return VEK_INVALID_PARAMETER;
  brisa_clean_sq(Hw(handle), cq);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReceiveControlQCmd(VekAdapterHandle handle, uint32_t number,
                                      AdminQDescriptor* desc, uint32_t desc_size, void* buffer,
                                      uint32_t buffer_size, uint32_t* pending) {
  BrisaCtlQInfo* cq = _VekBrisaGetControlQueueInfoPtr(handle, number);
  if (cq == nullptr) return VEK_FEATURE_NOT_ENABLED_IN_HW;
  if (desc_size != VEK_ADMINQ_DESCRIPTOR_SIZE) return VEK_INVALID_PARAMETER;
  if (!_VekBrisaIsControlQueueEnabled(handle, number)) return VEK_CQ_NOT_INITIALIZED;
  return ReceiveOn(handle, cq, desc, buffer, buffer_size, pending);
}

uint8_t _VekBrisaIsControlQSupported(VekAdapterHandle handle, uint32_t number) {
  if (number != 1 && number != 5) return 0;
  return _VekIsAdapterStructureValid(handle, __FILE__, __LINE__) ? 1 : 0;
}

/* ------------------------------------------------------------------------ */
/* Registers, PHY and interrupts                                            */
/* ------------------------------------------------------------------------ */

uint64_t _VekBrisaGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physical) {
  if (physical != nullptr) *physical = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

VekStatus _VekBrisaReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  const uint32_t mask =
      VEK_DEBUG_ERROR | VEK_DEBUG_DESC_SETUP | VEK_DEBUG_DEVICE_SETUP | VEK_DEBUG_REG_READ;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  // The whole access must lie in the window, not only its first byte.
  if (!InWindow(offset)) {
    VEK_TRACE(mask, "Cannot access register 0x%08X - Offset is out of the range\n", offset);
    return VEK_INVALID_MAC_REGISTER;
  }
  *value = VekReadRegister32(handle->RegisterWindow + offset);
  if (*value == 0xDEADBEEFu) {
    VEK_TRACE(mask, "Cannot access register 0x%08X - (Register returned 0xDEADBEEF value)\n",
              offset);
    return VEK_INVALID_MAC_REGISTER;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!InWindow(offset)) return VEK_INVALID_MAC_REGISTER;
  VekWriteRegister32(handle->RegisterWindow + offset, value);
  return VEK_SUCCESS;
}

namespace {
VekStatus PhyNotImplemented() {
  VEK_TRACE(0xFFFFFFFFu, "Cannot access PHY, function is not implemented\n");
  return VEK_NOT_IMPLEMENTED;
}
}  // namespace

VekStatus _VekBrisaReadPhyRegister16(VekAdapterHandle, uint32_t, uint16_t*) {
  return PhyNotImplemented();
}
VekStatus _VekBrisaReadPhyRegister16Ex(VekAdapterHandle, uint32_t, uint32_t, uint16_t*) {
  return PhyNotImplemented();
}
VekStatus _VekBrisaWritePhyRegister16(VekAdapterHandle, uint32_t, uint16_t) {
  return PhyNotImplemented();
}
VekStatus _VekBrisaWritePhyRegister16Ex(VekAdapterHandle, uint32_t, uint32_t, uint16_t) {
  return PhyNotImplemented();
}

VekStatus _VekBrisaSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  uint16_t command = 0;
  VekStatus status = _VekReadPciConfig16(handle->Location, 4, &command);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY,
                        "ERROR: Couldn't read command register from pci config space \n");
    return status;
  }
  uint32_t cnf = 0;
  status = _VekModuleReadMacRegister32(handle, BRISA_PCI_CNF, &cnf);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "ERROR: Couldn't read PFPCI_CNF register \n");
    return status;
  }
  if (enable == 1) {
    command = static_cast<uint16_t>(command & ~0x400);
    cnf |= 0x4;
  } else {
    command = static_cast<uint16_t>(command | 0x400);
    cnf &= ~0x4u;
  }
  VekStatus first = _VekWritePciConfig16(handle->Location, 4, command);
  if (first != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY,
                        "ERROR: Failed to enable legacy interrupts in pci config space \n");
  }
  status = _VekModuleWriteMacRegister32(handle, BRISA_PCI_CNF, cnf);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "ERROR: Failed to enable MSI interrupts for PF %x\n",
                        Hw(handle)->pf_id);
  }
  return first != VEK_SUCCESS ? first : status;
}

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaLinkSpeedToDuplex(uint16_t link_speed) {
  switch (link_speed) {
    case 0x1:
      return 0x2;
    case 0x2:
      return 0x8;
    case 0x4:
      return 0x20;
    case 0x8:
      return 0x400;
    case 0x10:
      return 0x800;
    case 0x20:
      return 0x80;
    case 0x40:
      return 0x100;
    case 0x80:
      return 0x1000;
    case 0x100:
      return 0x200;
    case 0x200:
      return 0x2000;
    case 0x400:
      return 0x4000;
    default:
      return 0;
  }
}

uint8_t _VekBrisaGetLinkStatus(VekAdapterHandle handle) {
  const uint32_t mask = VEK_DEBUG_LINK_STATE;
  if (!_VekIsAdapterStructureValid(handle, __FILE__, __LINE__)) {
    VEK_TRACE(mask, "Adapter handle is invalid\n");
    return 0;
  }
  BrisaHw* hw = Hw(handle);
  uint8_t up = 0;
  BrisaStatus status = brisa_get_link_status(hw, hw->pf_id, &up);
  if (status != BRISA_SUCCESS) {
    VEK_TRACE(mask, "Cannot read link from shared code: %d\n", status);
    return 0;
  }
  if (up == 0 && BrisaInterface(handle)->fpga_marker != 0) {
    VEK_TRACE(mask,
              "Link not detected, but as FPGA has been detected, forcing link UP state as "
              "workaround\n");
    return 1;
  }
  return up != 0 ? 1 : 0;
}

VekStatus _VekBrisaSetLinkStatus(VekAdapterHandle handle, uint8_t up) {
  const uint32_t mask = VEK_DEBUG_LINK_STATE;
  if (!_VekIsAdapterStructureValid(handle, __FILE__, __LINE__)) {
    VEK_TRACE(mask, "Adapter handle is invalid\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  BrisaHw* hw = Hw(handle);
  uint8_t caps[BRISA_PHY_CAPS_SIZE] = {};
  BrisaStatus status =
      brisa_aq_get_phy_capabilities(hw, hw->pf_id, false, BRISA_AQC_REPORT_TOPO_CAP, caps, nullptr);
  if (status != BRISA_SUCCESS) {
    VEK_TRACE(mask, "Cannot get PHY capabilities: %d\n", status);
    return VEK_ADAPTER_INIT_FAILED;
  }
  BrisaPhyConfig cfg = {};
  memcpy(&cfg.phy_type_low, caps, 8);
  memcpy(&cfg.phy_type_high, caps + 8, 8);
  cfg.caps = up == 1 ? static_cast<uint8_t>(caps[16] | BRISA_AQC_PHY_EN_LINK)
                     : static_cast<uint8_t>(caps[16] & ~BRISA_AQC_PHY_EN_LINK);
  cfg.low_power_ctrl = 0;
  memcpy(&cfg.eee_cap, caps + 18, 2);
  memcpy(&cfg.eeer_value, caps + 20, 2);
  memcpy(&cfg.link_fec_opt, caps + 26, 2);
  status = brisa_aq_set_phy_config(hw, hw->pf_id, &cfg, nullptr);
  if (status != BRISA_SUCCESS) {
    VEK_TRACE(mask, "Cannot set PHY configuration: %d\n", status);
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  (void)settings;
  const uint32_t mask = VEK_DEBUG_LINK_STATE;
  if (!_VekIsAdapterStructureValid(handle, __FILE__, __LINE__)) {
    VEK_TRACE(mask, "Adapter handle is invalid\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  VekStatus status = VEK_SUCCESS;
  if (_VekBrisaGetLinkStatus(handle) == 1) {
    status = _VekBrisaSetLinkStatus(handle, 0);
    if (status != VEK_SUCCESS) {
      VEK_TRACE(mask, "Cannot set link DOWN: %s\n", VekGetStatusCodeDescription(status));
      return status;
    }
  }
  status = _VekBrisaSetLinkStatus(handle, 1);
  if (status != VEK_SUCCESS) {
    VEK_TRACE(mask, "Cannot set link UP: %s\n", VekGetStatusCodeDescription(status));
    return status;
  }
  if (_VekBrisaGetLinkStatus(handle) != 1) {
    VEK_TRACE(mask, "Setting link UP has been finished with success, but still there is no link\n");
    status = VEK_ADAPTER_NO_LINK;
  }
  if (state != nullptr) {
    VekStatus query = _VekBrisaGetLinkState(handle, state);
    if (status == VEK_SUCCESS) status = query;
  }
  return status;
}

VekStatus _VekBrisaGetLinkState(VekAdapterHandle handle, LinkState* state) {
  const uint32_t mask = VEK_DEBUG_LINK_STATE;
  memset(state, 0, sizeof(*state));
  state->Size = VEK_LINK_SETTINGS_SIZE;
  BrisaHw* hw = Hw(handle);
  BrisaPortInfo* pi = PfPort(hw);
  VekStatus result = VEK_SUCCESS;
  uint8_t up = 0;
  if (pi != nullptr) pi->get_link_info = 1;
  BrisaStatus status = brisa_get_link_status(hw, hw->pf_id, &up);
  state->LinkEstablished = up;
  if (status != BRISA_SUCCESS || pi == nullptr) {
    VekMaskedDebugPrint(mask, "Couldn't get link info.\n");
    result = VEK_AQ_COMMAND_FAILED;
  } else {
    state->MediaPresent = (pi->link_info.link_info >> 6) & 1;
    state->LinkEstablished = _VekBrisaGetLinkStatus(handle) == 1 ? 1 : 0;
    status = brisa_aq_get_link_info(hw, hw->pf_id, true, nullptr, nullptr);
    if (status != BRISA_SUCCESS) {
      // A query that failed is reported as one, not as a link of no speed.
      VekMaskedDebugPrint(mask, "Couldn't get link info.\n");
      result = VEK_AQ_COMMAND_FAILED;
    } else {
      state->LinkSpeedDuplex = _VekBrisaLinkSpeedToDuplex(pi->link_info.link_speed);
      // A media query that failed fails the link query: its stand-in type
      // would read as a media of unknown kind.
      if (QueryMediaType(handle, &state->MediaType) != BRISA_SUCCESS) {
        result = VEK_AQ_COMMAND_FAILED;
      }
      bool tx_pause = (pi->link_info.an_info & BRISA_AQ_LINK_PAUSE_TX) != 0;
      bool rx_pause = (pi->link_info.an_info & BRISA_AQ_LINK_PAUSE_RX) != 0;
      state->LinkFlowControl = tx_pause && rx_pause ? 3 : tx_pause ? 2 : rx_pause ? 1 : 0;
    }
  }
  VekMaskedDebugPrint(mask, "Link status: %s, speed: 0x%X, loopback: 0x%X\n",
                      state->LinkEstablished != 0 ? "UP" : "DOWN", state->LinkSpeedDuplex,
                      state->LoopbackMode);
  return result;
}

VekStatus _VekBrisaGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities) {
  if (BrisaInterface(handle)->fpga_marker != 0) {
    *capabilities = 0x28;
    return VEK_SUCCESS;
  }
  BrisaHw* hw = Hw(handle);
  if (hw->port_info == nullptr) return VEK_AQ_COMMAND_FAILED;
  uint8_t caps[BRISA_PHY_CAPS_SIZE] = {};
  if (brisa_aq_get_phy_capabilities(hw, hw->port_info[0].lport, false, BRISA_AQC_REPORT_NVM_CAP,
                                    caps, nullptr) != BRISA_SUCCESS) {
    return VEK_AQ_COMMAND_FAILED;
  }
  uint16_t word = static_cast<uint16_t>(caps[18] | (caps[19] << 8));
  uint32_t result = 0;
  if ((word & 0x0A) != 0) result |= 0x20;
  if ((word & 0x14) != 0) result |= 0x80;
  *capabilities = result;
  return VEK_SUCCESS;
}

namespace {
// The media type by the firmware's link information: 0xFFFF and the
// query's failure when it could not be asked.
BrisaStatus QueryMediaType(VekAdapterHandle handle, uint32_t* type) {
  const uint32_t mask = VEK_DEBUG_LINK_STATE;
  BrisaHw* hw = Hw(handle);
  BrisaPortInfo* pi = PfPort(hw);
  *type = 0xFFFF;
  BrisaStatus status = pi == nullptr ? BRISA_ERR_PARAM : brisa_update_link_info(hw, hw->pf_id);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(mask, "Couldn't get link info.\n");
    return status;
  }
  switch (pi->media_type) {
    case BRISA_MEDIA_FIBER:
      VekMaskedDebugPrint(mask, "Media type is fiber.\n");
      *type = 1;
      break;
    case BRISA_MEDIA_COPPER:
      VekMaskedDebugPrint(mask, "Media type is copper.\n");
      *type = 0;
      break;
    case BRISA_MEDIA_BACKPLANE:
      VekMaskedDebugPrint(mask, "Media type is backplane.\n");
      *type = 7;
      break;
    case BRISA_MEDIA_DA:
      VekMaskedDebugPrint(mask, "Media type is Direct Attach.\n");
      *type = 6;
      break;
    default:
      VekMaskedDebugPrint(mask, "Media type unknown.\n");
      break;
  }
  return BRISA_SUCCESS;
}
}  // namespace

uint32_t _VekBrisaGetMediaType(VekAdapterHandle handle) {
  uint32_t type = 0xFFFF;
  // carry-on: the slot returns a type, 0xFFFF (unknown) when it could not be asked
  (void)QueryMediaType(handle, &type);
  return type;
}

uint32_t _VekBrisaGetLinkMode(VekAdapterHandle handle) {
  uint32_t mode = _VekMakeLinkMode(0, "Unknown");
  BrisaHw* hw = Hw(handle);
  BrisaPortInfo* pi = PfPort(hw);
  if (pi != nullptr) pi->get_link_info = 1;
  if (brisa_aq_get_link_info(hw, hw->pf_id, true, nullptr, nullptr) != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_STATE, "Couldn't get link info.\n");
  }
  return mode;
}

VekStatus _VekBrisaSetMacLoopback(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle) || handle->ModuleBlock == nullptr) {
    VEK_TRACE(0x900020, "Adapter handle is not valid: %p\n", static_cast<void*>(handle));
    return VEK_INVALID_PARAMETER;
  }
  BrisaHw* hw = Hw(handle);
  BrisaStatus status = brisa_aq_set_mac_loopback(hw, enable != 0, nullptr);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(0x800020, "Cannot set MAC loopback - AQ command failed: %s (%s)\n",
                        _VekBrisaGetStatusString(status),
                        _VekBrisaGetLastAdminQueueErrorString(handle));
    return VEK_AQ_COMMAND_FAILED;
  }
  VekMaskedDebugPrint(VEK_DEBUG_TRAFFIC, "MAC Loopback successfully set to %s\n",
                      enable != 0 ? "enabled" : "disabled");
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Other operations                                                         */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaGetPhysicalFunctionIndex(VekAdapterHandle handle) { return Hw(handle)->pf_id; }

uint32_t _VekBrisaGetLanPort(VekAdapterHandle handle) {
  uint32_t value = 0;
  // carry-on: the slot returns a port, and a port that cannot be read is port 0
  (void)_VekModuleReadMacRegister32(handle, BRISA_LAN_PORT, &value);
  return value & 7;
}

VekStatus _VekBrisaReadPfPortNum(VekAdapterHandle, uint32_t pf, uint32_t* port) {
  if (port == nullptr) return VEK_INVALID_PARAMETER;
  *port = pf;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaDiscoverCapabilities(VekAdapterHandle handle) {
  VekStatus taken = _VekBrisaAquireToolsAq(handle);
  if (taken != VEK_SUCCESS) return taken;
  void* buf = VEK_ALLOCATE(4096);
  if (buf == nullptr) {
    (void)_VekBrisaReleaseToolsAq(handle);  // teardown of a failed call goes on
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  uint16_t length = 0;
  BrisaStatus status = brisa_aq_discover_capabilities(Hw(handle), buf, 4096, &length,
                                                      BRISA_AQC_OPC_LIST_FUNC_CAPS, nullptr);
  VekStatus released = _VekBrisaReleaseToolsAq(handle);
  VEK_FREE(buf);
  if (status != BRISA_SUCCESS) return VEK_AQ_COMMAND_FAILED;
  return released;
}

/* ------------------------------------------------------------------------ */
/* Switch rules                                                             */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaFillFilterInfo(const BrisaSwitchRule* rule, BrisaFilterInfo* info) {
  static const uint32_t kLookup[4] = {BRISA_SW_LKUP_MAC, BRISA_SW_LKUP_MAC_VLAN, BRISA_SW_LKUP_VLAN,
                                      BRISA_SW_LKUP_ETHERTYPE_MAC};
  if (rule->rule_type > 3 || rule->action > BRISA_DROP_PACKET || rule->value > 0xFFFF) return 1;
  uint32_t width_mask = 0;
  if (rule->action == BRISA_FWD_TO_VSI || rule->action == BRISA_FWD_TO_VSI_LIST) {
    width_mask = 0x3FF;
  } else if (rule->action == BRISA_FWD_TO_Q || rule->action == BRISA_FWD_TO_QGRP) {
    width_mask = 0x7FF;
  }
  if (rule->action != BRISA_DROP_PACKET && (rule->forward_id & ~width_mask) != 0) return 1;

  BrisaFilterInfo f = *info;
  f.lkup_type = kLookup[rule->rule_type];
  switch (rule->rule_type) {
    case 0:
      memcpy(f.l_data.mac, rule->lookup, 6);
      break;
    case 1:
      memcpy(f.l_data.mac, rule->lookup, 6);
      memcpy(&f.vlan_id, rule->lookup + 6, 2);
      break;
    case 2:
      memcpy(&f.l_data.vlan_id, rule->lookup, 2);
      break;
    default:
      memcpy(&f.l_data.eth.ethertype, rule->lookup, 2);
      memcpy(f.l_data.eth.mac, rule->lookup + 2, 6);
      break;
  }
  f.src = static_cast<uint16_t>(rule->source);
  f.fltr_act = rule->action;
  f.fwd_id = rule->action != BRISA_DROP_PACKET ? static_cast<uint16_t>(rule->forward_id) : 0;
  *info = f;
  return 0;
}

VekStatus _VekBrisaApplySwitchRules(VekAdapterHandle handle, BrisaSwitchRule* rules, uint32_t count,
                                    bool add) {
  if (rules == nullptr || count == 0) return VEK_INVALID_PARAMETER;
  BrisaFltrListItem* items =
      static_cast<BrisaFltrListItem*>(VEK_ALLOCATE(count * sizeof(BrisaFltrListItem)));
  if (items == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  BrisaListEntry lists[4];
  for (BrisaListEntry& head : lists) brisa_list_init_head(&head);
  for (uint32_t i = 0; i < count; ++i) {
    if (_VekBrisaFillFilterInfo(&rules[i], &items[i].fltr_info) != 0) {
      VEK_FREE(items);
      return VEK_INVALID_PARAMETER;
    }
    items[i].status = rules[i].status;
    brisa_list_add(&items[i].list_entry, &lists[rules[i].rule_type]);
  }
  BrisaHw* hw = Hw(handle);
  BrisaStatus results[4] = {};
  if (add) {
    results[0] = brisa_add_mac(hw, &lists[0]);
    results[1] = brisa_add_mac_vlan(hw, &lists[1]);
    results[2] = brisa_add_vlan(hw, &lists[2]);
    results[3] = brisa_add_eth_mac_filter(hw, &lists[3]);
  } else {
    results[0] = brisa_remove_mac(hw, &lists[0]);
    for (int i = 1; i < 4; ++i) {
      if (!brisa_list_empty(&lists[i])) results[i] = BRISA_ERR_NOT_IMPL;
    }
  }
  VekStatus status = VEK_SUCCESS;
  for (BrisaStatus result : results) {
    if (result != BRISA_SUCCESS) status = VEK_AQ_COMMAND_FAILED;
  }
  for (uint32_t i = 0; i < count; ++i) {
    rules[i].rule_id = items[i].fltr_info.fltr_rule_id;
    rules[i].status = items[i].status;
  }
  VEK_FREE(items);
  return status;
}

VekStatus _VekBrisaAddSwitchRules(VekAdapterHandle handle, BrisaSwitchRule* rules, uint32_t count) {
  return _VekBrisaApplySwitchRules(handle, rules, count, true);
}
VekStatus _VekBrisaAddSwitchRule(VekAdapterHandle handle, BrisaSwitchRule* rule) {
  return _VekBrisaApplySwitchRules(handle, rule, 1, true);
}
VekStatus _VekBrisaRemoveSwitchRules(VekAdapterHandle handle, BrisaSwitchRule* rules,
                                     uint32_t count) {
  return _VekBrisaApplySwitchRules(handle, rules, count, false);
}
VekStatus _VekBrisaRemoveSwitchRule(VekAdapterHandle handle, BrisaSwitchRule* rule) {
  return _VekBrisaApplySwitchRules(handle, rule, 1, false);
}
