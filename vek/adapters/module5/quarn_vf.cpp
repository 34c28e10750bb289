// Virtual functions made from the PF side: the VF's admin-queue rings in the
// PF's per-VF registers, a VEB under the PF shared by all its VFs, a VSI and
// a MAC filter per VF queue, a range of the PF's queue pairs, and messages
// between PF and VF on the admin queue. Reached through the adapter's
// private table and the framework's VF calls, whose VF handle starts with
// the VF's state and the PF adapter.

#include <stddef.h>

#include <type_traits>

#include "vek/adapters/module5/shared/quarn_hw_access.h"

// The framework reads a VF handle as its VfContext: the two words it reads
// must lie where the module's context keeps the VF state and the PF.
static_assert(std::is_standard_layout_v<QuarnVfContext> && std::is_standard_layout_v<VfContext>,
              "both VF contexts have a fixed layout");
static_assert(sizeof(QuarnVfContext) >= sizeof(VfContext),
              "a module 5 VF context holds the framework's whole VfContext");
static_assert(offsetof(QuarnVfContext, vf) == offsetof(VfContext, ModuleState),
              "the VF state is the framework's module state");
static_assert(offsetof(QuarnVfContext, pf) == offsetof(VfContext, PfHandle),
              "the PF adapter is the framework's PF handle");
static_assert(sizeof(QuarnVfContext::vf) == sizeof(VfContext::ModuleState) &&
                  sizeof(QuarnVfContext::pf) == sizeof(VfContext::PfHandle),
              "the two words are of the framework's widths");

namespace {

const uint16_t kVfDeviceId = QuarnVfDeviceId();
const uint16_t kVfBufferSize = 4096;
const uint16_t kDefaultEntries = 100;

#define SETUP_MSG(...) VekMaskedDebugPrint(QUARN_DEBUG_SETUP, __VA_ARGS__)

QuarnVfContext* ContextOf(VfContext* handle) { return reinterpret_cast<QuarnVfContext*>(handle); }
VfContext* HandleOf(QuarnVfContext* context) { return reinterpret_cast<VfContext*>(context); }

QuarnHw* PfHw(QuarnVfContext* context) { return QuarnHwOf(context->pf); }

uint32_t PerVf(uint32_t base, QuarnVfHw* vf) { return base + 4 * vf->vf_index; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Creating and releasing a VF                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnVfInitializeAdapter(VekAdapterHandle pf, uint32_t vf_index,
                                       VfContext** vf_handle, uint8_t setup_admin_queue) {
  if (vf_handle == NULL || !VEK_HANDLE_VALID(pf)) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context =
      static_cast<QuarnVfContext*>(_VekAllocateMemory(sizeof(QuarnVfContext), __FILE__, __LINE__));
  if (context == NULL) {
    SETUP_MSG("_VekQuarn_VfInitializeAdapter: Unable to allocate memory for VF adapter");
    return VEK_NOT_ENOUGH_SPACE;
  }
  context->pf = pf;
  QuarnVfHw* vf =
      static_cast<QuarnVfHw*>(_VekAllocateMemory(sizeof(QuarnVfHw), __FILE__, __LINE__));
  if (vf == NULL) {
    // Nothing half-made is handed out.
    SETUP_MSG("_VekQuarn_VfInitializeAdapter: Unable to allocate memory for VF interface");
    _VekFreeMemory(context, __FILE__, __LINE__);
    *vf_handle = NULL;
    return VEK_NOT_ENOUGH_SPACE;
  }
  context->vf = vf;
  *vf_handle = HandleOf(context);

  QuarnHw* pfHw = QuarnHwOf(pf);
  QuarnHw* hw = &vf->hw;
  hw->hw_addr = reinterpret_cast<uint8_t*>(pf->RegisterWindow);
  // Memory and registers of the VF are the PF's: its handle is the one the
  // glue allocates through.
  hw->back = pf;
  hw->mac_type = QUARN_MAC_QA01_VF;
  hw->device_id = kVfDeviceId;
  hw->vendor_id = pf->VendorId;
  hw->fpga = 1;
  hw->adapter_stopped = 1;
  hw->debug_mask = 0xFFFFFFFFu;
  hw->aq.arq_buf_size = kVfBufferSize;
  hw->aq.asq_buf_size = kVfBufferSize;
  vf->vf_index = vf_index;

  // The VF is made whole even when its admin queue could not be set up,
  // but that failure comes first in the result.
  VekStatus queueStatus = VEK_SUCCESS;
  if (setup_admin_queue && pfHw->shared.pf_aq_initialized) {
    queueStatus = _VekQuarnVfInitializeAdminQ(*vf_handle, kDefaultEntries);
    if (queueStatus != VEK_SUCCESS) {
      SETUP_MSG("_VekQuarnVfInitializeAdapter: Failed to set up the admin queue.\n");
    }
  }
  if (!pfHw->shared.veb_present) {
    QuarnStatus status =
        quarn_aq_add_veb(pfHw, pfHw->shared.uplink_seid, pfHw->shared.main_vsi_seid, 0,
                         pfHw->pf_id != 0, &pfHw->shared.veb_seid, false, NULL);
    if (status != QUARN_SUCCESS) {
      SETUP_MSG("_VekQuarn_VfInitializeAdapter: VEB enablement failed\n");
      return VEK_INITIALIZATION_FAILED;
    }
    pfHw->shared.veb_present = 1;
  }
  // The first failure is the result: a receive set-up that succeeds does
  // not hide a failed transmit set-up.
  VekStatus result = queueStatus;
  VekStatus transmit = _VekVfAllocateTransmitResources(*vf_handle, 1, 0);
  if (result == VEK_SUCCESS) result = transmit;
  if (transmit != VEK_SUCCESS) {
    SETUP_MSG("_VekQuarnVfInitializeAdapter: Failed to allocate TX resources.\n");
  }
  VekStatus status = _VekVfAllocateReceiveResources(*vf_handle, 1, 0);
  if (status != VEK_SUCCESS) {
    SETUP_MSG("_VekQuarnVfInitializeAdapter: Failed to allocate RX resources.\n");
    if (result == VEK_SUCCESS) result = status;
  }
  return result;
}

VekStatus _VekQuarnVfReleaseAdapter(VfContext* vf_handle) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  if (context->vf != NULL) {
    context->vf->hw.adapter_stopped = 1;
    // Teardown: the release goes on; the queue's stop below is the result.
    (void)_VekVfFreeTransmitResources(vf_handle);
    (void)_VekVfFreeReceiveResources(vf_handle);
  }
  VekStatus status = _VekQuarnVfShutdownAdminQ(vf_handle);
  if (status != VEK_SUCCESS) SETUP_MSG("Failed to shutdown admin queue for Virtual Function\n");
  _VekFreeMemory(context->vf, __FILE__, __LINE__);
  _VekFreeMemory(context, __FILE__, __LINE__);
  return status;
}

/* ------------------------------------------------------------------------ */
/* The VF's admin queue                                                     */
/* ------------------------------------------------------------------------ */

namespace {

// One ring: allocated in full or not at all.
VekStatus SetUpRing(QuarnVfContext* context, bool send) {
  QuarnVfHw* vf = context->vf;
  QuarnHw* hw = &vf->hw;
  QuarnAdminQRing* ring = send ? &hw->aq.asq : &hw->aq.arq;
  uint16_t entries = send ? hw->aq.num_asq_entries : hw->aq.num_arq_entries;
  uint16_t size = send ? hw->aq.asq_buf_size : hw->aq.arq_buf_size;
  if (ring->count != 0 || entries == 0 || size == 0) return VEK_INITIALIZATION_FAILED;
  ring->next_to_use = 0;
  ring->next_to_clean = 0;
  QuarnStatus status = send ? quarn_alloc_adminq_asq_ring(hw) : quarn_alloc_adminq_arq_ring(hw);
  if (status != QUARN_SUCCESS) return VEK_INITIALIZATION_FAILED;
  status = send ? quarn_alloc_asq_bufs(hw) : quarn_alloc_arq_bufs(hw);
  if (status != QUARN_SUCCESS) {
    if (send) {
      (void)quarn_free_virt_mem(hw, &ring->cmd_buf);  // teardown of a failed set-up
      quarn_free_adminq_asq(hw);
    } else {
      quarn_free_adminq_arq(hw);
    }
    return VEK_INITIALIZATION_FAILED;
  }
  ring->count = entries;
  // The ring is running from here on (its stop frees it); the first register
  // write that failed is the result.
  VekStatus written = _VekModuleWriteMacRegister32(
      context->pf, PerVf(send ? QUARN_VF_ATQ_BAH : QUARN_VF_ARQ_BAH, vf),
      static_cast<uint32_t>(ring->desc_buf.pa >> 32));
  if (written == VEK_SUCCESS) {
    written = _VekModuleWriteMacRegister32(context->pf,
                                           PerVf(send ? QUARN_VF_ATQ_BAL : QUARN_VF_ARQ_BAL, vf),
                                           static_cast<uint32_t>(ring->desc_buf.pa));
  }
  if (written == VEK_SUCCESS) {
    written = _VekModuleWriteMacRegister32(context->pf,
                                           PerVf(send ? QUARN_VF_ATQ_LEN : QUARN_VF_ARQ_LEN, vf),
                                           entries | QUARN_AQ_LEN_ENABLE);
  }
  return written;
}

void StopRing(QuarnVfContext* context, bool send) {
  QuarnVfHw* vf = context->vf;
  QuarnHw* hw = &vf->hw;
  QuarnAdminQRing* ring = send ? &hw->aq.asq : &hw->aq.arq;
  if (ring->count == 0) return;
  // Teardown: the ring's memory goes whatever the write answers.
  (void)_VekModuleWriteMacRegister32(context->pf,
                                     PerVf(send ? QUARN_VF_ATQ_LEN : QUARN_VF_ARQ_LEN, vf), 0);
  ring->count = 0;
  if (send) {
    quarn_free_asq_bufs(hw);
  } else {
    quarn_free_arq_bufs(hw);
  }
}

}  // namespace

VekStatus _VekQuarnVfInitializeAdminSendQ(VfContext* vf_handle) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  return SetUpRing(ContextOf(vf_handle), true);
}

VekStatus _VekQuarnVfInitializeAdminReceiveQ(VfContext* vf_handle) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  return SetUpRing(ContextOf(vf_handle), false);
}

VekStatus _VekQuarnVfShutdownAdminQ(VfContext* vf_handle) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  if (context->vf == NULL) return VEK_SUCCESS;
  StopRing(context, true);
  StopRing(context, false);
  context->vf->aq_initialized = 0;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnVfInitializeAdminQ(VfContext* vf_handle, uint16_t entries) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  QuarnHw* hw = &vf->hw;
  VekStatus result = VEK_AQ_INIT_FAILED;
  if (vf->aq_initialized) {
    if (hw->aq.num_asq_entries == entries) return VEK_AQ_INIT_FAILED;
    result = _VekQuarnVfShutdownAdminQ(vf_handle);
  }
  hw->aq.num_asq_entries = entries;
  hw->aq.num_arq_entries = entries;
  if (entries == 0 || hw->aq.arq_buf_size == 0 || hw->aq.asq_buf_size == 0) return result;
  hw->aq.asq.head = PerVf(QUARN_VF_ATQ_HEAD, vf);
  hw->aq.asq.tail = PerVf(QUARN_VF_ATQ_TAIL, vf);
  hw->aq.asq.len = PerVf(QUARN_VF_ATQ_LEN, vf);
  hw->aq.asq.bal = PerVf(QUARN_VF_ATQ_BAL, vf);
  hw->aq.asq.bah = PerVf(QUARN_VF_ATQ_BAH, vf);
  hw->aq.arq.head = PerVf(QUARN_VF_ARQ_HEAD, vf);
  hw->aq.arq.tail = PerVf(QUARN_VF_ARQ_TAIL, vf);
  hw->aq.arq.len = PerVf(QUARN_VF_ARQ_LEN, vf);
  hw->aq.arq.bal = PerVf(QUARN_VF_ARQ_BAL, vf);
  hw->aq.arq.bah = PerVf(QUARN_VF_ARQ_BAH, vf);
  // A ring that could not be set up is a failed set-up: what was made goes
  // again and the VF stays without an admin queue.
  VekStatus status = SetUpRing(context, true);
  if (status == VEK_SUCCESS) status = SetUpRing(context, false);
  if (status != VEK_SUCCESS) {
    StopRing(context, true);
    StopRing(context, false);
    return status;
  }
  vf->aq_initialized = 1;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnVfSendAdminQCmd(VfContext* vf_handle, AdminQDescriptor* descriptor,
                                   uint32_t descriptor_size, void* buffer, uint32_t buffer_size,
                                   uint8_t flag) {
  (void)vf_handle;
  (void)descriptor;
  (void)descriptor_size;
  (void)buffer;
  (void)buffer_size;
  (void)flag;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnVfReceiveAdminQCmd(VfContext* vf_handle, AdminQDescriptor* descriptor,
                                      uint32_t descriptor_size, void* buffer,
                                      uint32_t buffer_size) {
  (void)vf_handle;
  (void)descriptor;
  (void)descriptor_size;
  (void)buffer;
  (void)buffer_size;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnVfClearSendAdminQ(VfContext* vf_handle) {
  (void)vf_handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnVfReset(VfContext* vf_handle) {
  (void)vf_handle;
  return VEK_NOT_IMPLEMENTED;
}

/* ------------------------------------------------------------------------ */
/* Queues                                                                   */
/* ------------------------------------------------------------------------ */

namespace {

// The VF's range: count queues from count * index + 1, so that the PF keeps
// queue 0; first + count must stay below the PF's queue pairs.
bool SetRange(QuarnVfHw* vf, uint32_t count, uint32_t pfPairs) {
  vf->queue_count = count;
  vf->first_queue = count * vf->vf_index + 1;
  vf->current_queue = vf->first_queue;
  return count != 0 && static_cast<uint64_t>(vf->first_queue) + count < pfPairs;
}

}  // namespace

VekStatus _VekQuarnVfAllocateTransmitResources(VfContext* vf_handle, uint32_t queue_count,
                                               uint64_t value) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  if (!SetRange(vf, queue_count, PfHw(context)->shared.pf_num_tx_qp)) {
    VekMaskedDebugPrint(
        QUARN_DEBUG_SETUP,
        "_VekQuarnVfAllocateTransmitResources: invalid number of LQPs to allocate\n");
    return VEK_INITIALIZATION_FAILED;
  }
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = vf->first_queue; q < vf->first_queue + queue_count; ++q) {
    status = _VekVfAllocateTransmitResourcesPerQueue(vf_handle, queue_count, value, q);
    if (status != VEK_SUCCESS) break;
  }
  return status;
}

VekStatus _VekQuarnVfAllocateReceiveResources(VfContext* vf_handle, uint32_t queue_count,
                                              uint64_t value) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  if (!SetRange(vf, queue_count, PfHw(context)->shared.pf_num_rx_qp)) {
    VekMaskedDebugPrint(
        QUARN_DEBUG_SETUP,
        "_VekQuarnVfAllocateReceiveResources: invalid number of LQPs to allocate\n");
    return VEK_INITIALIZATION_FAILED;
  }
  VekStatus status = VEK_SUCCESS;
  for (uint32_t q = vf->first_queue; q < vf->first_queue + queue_count; ++q) {
    status = _VekVfAllocateReceiveResourcesPerQueue(vf_handle, queue_count, value, q);
    if (status != VEK_SUCCESS) break;
  }
  return status;
}

VekStatus _VekQuarnVfAllocateTransmitResourcesPerQueue(VfContext* vf_handle, uint32_t count,
                                                       uint64_t value, uint32_t queue) {
  (void)count;
  (void)value;
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  QuarnHw* pfHw = PfHw(context);
  QuarnVsiContext* vsi = &vf->vsi;
  vsi->uplink_seid = pfHw->shared.veb_seid;
  vsi->flags = 0;
  vsi->pf_num = vf->hw.pf_id;
  vsi->vf_num = static_cast<uint8_t>(vf->vf_index);
  vsi->connection_type = 1;
  if (quarn_aq_add_vsi(pfHw, vsi, NULL) != QUARN_SUCCESS) {
    SETUP_MSG("_VekQuarnVfAllocateTransmitResourcesPerQueue: VSI enablement failed\n");
    return VEK_INITIALIZATION_FAILED;
  }
  QuarnMacvlanElement element = {};
  memcpy(element.mac_addr, context->mac_addr, 6);
  element.flags = 0x0005;
  element.queue_number = static_cast<uint16_t>(queue);
  if (quarn_aq_add_macvlan(pfHw, vsi->seid, &element, 1, NULL) != QUARN_SUCCESS) {
    SETUP_MSG("_VekQuarnVfAllocateTransmitResourcesPerQueue: failed to add MAC/VLAN pair\n");
  }
  if (_VekVfEnableQueue(vf_handle, queue, 1) != VEK_SUCCESS) {
    SETUP_MSG("_VekQuarnVfAllocateTransmitResourcesPerQueue: failed to enable queue");
    return VEK_INITIALIZATION_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnVfAllocateReceiveResourcesPerQueue(VfContext* vf_handle, uint32_t count,
                                                      uint64_t value, uint32_t queue) {
  (void)count;
  (void)value;
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekVfEnableQueue(vf_handle, queue, 0);
}

VekStatus _VekQuarnVfFreeTransmitResources(VfContext* vf_handle) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  if (vf->queue_count == 0 || static_cast<uint64_t>(vf->queue_count) + vf->current_queue >=
                                  PfHw(context)->shared.pf_num_tx_qp) {
    SETUP_MSG("_VekQuarnVfFreeTransmitResources: invalid number of LQPs to free\n");
    return VEK_INITIALIZATION_FAILED;
  }
  VekStatus result = VEK_SUCCESS;
  for (uint32_t q = vf->first_queue; q < vf->first_queue + vf->queue_count; ++q) {
    VekStatus status = _VekVfFreeTransmitResourcesPerQueue(vf_handle, q);
    if (result == VEK_SUCCESS) result = status;
  }
  return result;
}

VekStatus _VekQuarnVfFreeReceiveResources(VfContext* vf_handle) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  if (vf->queue_count == 0 || static_cast<uint64_t>(vf->queue_count) + vf->current_queue >=
                                  PfHw(context)->shared.pf_num_rx_qp) {
    SETUP_MSG("_VekQuarnVfFreeReceiveResources: invalid number of LQPs to free\n");
    return VEK_INITIALIZATION_FAILED;
  }
  VekStatus result = VEK_SUCCESS;
  for (uint32_t q = vf->first_queue; q < vf->first_queue + vf->queue_count; ++q) {
    VekStatus status = _VekVfFreeReceiveResourcesPerQueue(vf_handle, q);
    if (status != VEK_SUCCESS) {
      SETUP_MSG("_VekQuarnVfFreeReceiveResources: Failed to free RX Queue #%u\n", q);
      if (result == VEK_SUCCESS) result = status;
    }
  }
  return result;
}

VekStatus _VekQuarnVfFreeTransmitResourcesPerQueue(VfContext* vf_handle, uint32_t queue) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfContext* context = ContextOf(vf_handle);
  QuarnVfHw* vf = context->vf;
  QuarnHw* pfHw = PfHw(context);
  // The filter and the VSI go also when the queue would not stop, so that
  // nothing stays behind in the switch.
  VekStatus result = _VekVfDisableQueue(vf_handle, queue, 1);
  if (result != VEK_SUCCESS) {
    SETUP_MSG("_VekQuarnVfFreeTransmitResourcesPerQueue: Failed to disable queue %u\n", queue);
  }
  if (vf->vsi.seid == 0) return result;
  QuarnMacvlanElement element = {};
  memcpy(element.mac_addr, context->mac_addr, 6);
  element.flags = 0x01;
  if (quarn_aq_remove_macvlan(pfHw, vf->vsi.seid, &element, 1, NULL) != QUARN_SUCCESS) {
    SETUP_MSG("_VekQuarnVfFreeTransmitResourcesPerQueue: failed to remove MAC/VLAN filter.\n");
    if (result == VEK_SUCCESS) result = VEK_INITIALIZATION_FAILED;
  }
  if (quarn_aq_delete_element(pfHw, vf->vsi.seid, NULL) != QUARN_SUCCESS) {
    SETUP_MSG("_VekQuarnVfFreeTransmitResourcesPerQueue: failed to delete VSI.\n");
    return VEK_INITIALIZATION_FAILED;
  }
  memset(&vf->vsi, 0, sizeof(vf->vsi));
  return result;
}

VekStatus _VekQuarnVfFreeReceiveResourcesPerQueue(VfContext* vf_handle, uint32_t queue) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekVfDisableQueue(vf_handle, queue, 0);
}

VekStatus _VekQuarnVfEnableQueue(VfContext* vf_handle, uint32_t queue, uint8_t transmit) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekEnableQueue(ContextOf(vf_handle)->pf, queue, transmit);
}

VekStatus _VekQuarnVfDisableQueue(VfContext* vf_handle, uint32_t queue, uint8_t transmit) {
  if (vf_handle == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  return _VekDisableQueue(ContextOf(vf_handle)->pf, queue, transmit);
}

namespace {

VekStatus CurrentQueue(VfContext* vf_handle, uint32_t* queue, const char* message) {
  if (vf_handle == NULL || queue == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnVfHw* vf = ContextOf(vf_handle)->vf;
  if (vf->queue_count != 0 && vf->first_queue <= vf->current_queue &&
      vf->current_queue < vf->first_queue + vf->queue_count) {
    *queue = vf->current_queue;
    return VEK_SUCCESS;
  }
  SETUP_MSG("%s", message);
  return VEK_RESOURCE_UNAVAILABLE;
}

}  // namespace

VekStatus _VekQuarnVfGetCurrentTxQueue(VfContext* vf_handle, uint32_t* queue) {
  return CurrentQueue(vf_handle, queue, "_VekQuarnVfGetCurrentTxQueue: current queue invalid. ");
}

VekStatus _VekQuarnVfGetCurrentRxQueue(VfContext* vf_handle, uint32_t* queue) {
  return CurrentQueue(vf_handle, queue, "_VekQuarnVfGetCurrentRxQueue: current queue invalid. ");
}

/* ------------------------------------------------------------------------ */
/* Messages                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnVfSendMessageToVf(VekAdapterHandle pf, uint32_t vf_id, void* message,
                                     uint16_t size) {
  if (!VEK_HANDLE_VALID(pf)) return VEK_INVALID_ADAPTER_HANDLE;
  QuarnAsqCmdDetails details = {};
  details.async = 1;
  QuarnStatus status = quarn_aq_send_msg_to_vf(QuarnHwOf(pf), static_cast<uint16_t>(vf_id), 1, 0,
                                               static_cast<uint8_t*>(message), size, &details);
  if (status == QUARN_SUCCESS) return VEK_SUCCESS;
  SETUP_MSG("Failed to send Admin Queue command from VF to PF\n");
  return status == QUARN_ERR_AQ_TIMEOUT ? VEK_AQ_COMMAND_TIMEOUT : VEK_AQ_COMMAND_FAILED;
}

VekStatus _VekQuarnVfReceiveMessageFromVf(VekAdapterHandle pf, void* message, uint16_t* length) {
  if (!VEK_HANDLE_VALID(pf) || length == NULL) return VEK_INVALID_ADAPTER_HANDLE;
  // The caller's buffer goes with its capacity, so that an event can land
  // in it.
  uint16_t capacity = message != NULL ? *length : 0;
  VekStatus status = VEK_SUCCESS;
  for (int attempt = 0; attempt < 10; ++attempt) {
    AdminQDescriptor desc = {};
    status = _VekModuleReceiveAdminQCmd(pf, &desc, sizeof(desc), capacity != 0 ? message : NULL,
                                        capacity, NULL);
    if (status == VEK_SUCCESS && desc.CookieHigh == 1) {
      *length = desc.DataLength < capacity ? desc.DataLength : capacity;
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(10);
  }
  // Ten tries with no message from a VF are not a success.
  return status != VEK_SUCCESS ? status : VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnVfReceiveMessageFromPf(VfContext* vf_handle, void* message, uint16_t* length) {
  VekStatus status = VEK_NOT_IMPLEMENTED;
  for (int attempt = 0; attempt < 10; ++attempt) {
    AdminQDescriptor desc = {};
    status = _VekQuarnVfReceiveAdminQCmd(vf_handle, &desc, sizeof(desc), message,
                                         length != NULL ? *length : 0);
    if (status == VEK_SUCCESS && desc.CookieHigh == 1) {
      if (length != NULL) *length = desc.DataLength;
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(10);
  }
  return status;
}

// The VF's own admin queue sends nothing (as its send and receive
// commands): a message that was not sent is not reported as sent.
VekStatus _VekQuarnVfSendMessageToPf(VfContext* vf_handle, void* message, uint16_t size) {
  (void)vf_handle;
  (void)message;
  (void)size;
  return VEK_NOT_IMPLEMENTED;
}
