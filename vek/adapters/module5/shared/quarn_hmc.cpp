// The segment and page descriptors of the host-memory cache: which host
// pages back the controller's context memory, and the register writes that
// clear an entry.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

// Memory kinds of the allocations (the glue does not use them).
const uint32_t kKindPdPage = 5;
const uint32_t kKindPdBackingPage = 6;
const uint32_t kKindDirectPage = 7;

// Reads the union member that belongs to type, so the caller first compares entry_type with type.
// A bus address of 0 counts as no backing, which makes a zeroed entry start out empty.
bool HasBacking(const QuarnHmcSdEntry* entry, uint32_t type) {
  return type == QUARN_SD_TYPE_PAGED ? entry->u.pd_table.pd_page_addr.pa != 0
                                     : entry->u.bp.addr.pa != 0;
}

// A PD page holds 512 slots of 8 bytes, exactly its 4096 bytes, so slot must stay below 512. The
// callers get that from a remainder by QUARN_HMC_PD_CNT_IN_SD.
void WritePdSlot(QuarnHmcSdEntry* sd, uint32_t slot, uint64_t value) {
  uint8_t* page = static_cast<uint8_t*>(sd->u.pd_table.pd_page_addr.va);
  quarn_memcpy_tull(page + 8u * slot, &value, 8, QUARN_NONDMA_TO_DMA);
}

// Both data registers are written before the command register, because the command carries the
// segment index and the write bit that apply them.
void ClearSd(QuarnHw* hw, uint32_t idx, uint32_t low) {
  quarn_wr32(hw, QUARN_SD_DATA_HIGH, 0);
  quarn_wr32(hw, QUARN_SD_DATA_LOW, low);
  quarn_wr32(hw, QUARN_SD_COMMAND, idx | QUARN_SD_COMMAND_WRITE);
}

}  // namespace

// Gives a segment its backing memory but neither sets valid nor programs the device: both are left
// to the caller. A repeated add before that finds the backing and allocates nothing.
QuarnStatus quarn_add_sd_table_entry(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t sd_index,
                                     uint32_t type, uint64_t direct_mode_sz) {
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL) {
    VekMaskedDebugPrint(QUARN_DEBUG_HW, "%s: quarn_add_sd_table_entry: bad sd_entry\n", __func__);
    return QUARN_ERR_BAD_PTR;
  }
  if (sd_index >= hmc_info->sd_table.sd_cnt) {
    VekMaskedDebugPrint(QUARN_DEBUG_HW, "%s: quarn_add_sd_table_entry: bad sd_index\n", __func__);
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  QuarnHmcSdEntry* entry = &hmc_info->sd_table.sd_entry[sd_index];
  // An entry the caller has not marked valid yet may already have its
  // backing from an earlier add: it is not allocated twice.
  if (!entry->valid && !(entry->entry_type == type && HasBacking(entry, type))) {
    bool paged = type == QUARN_SD_TYPE_PAGED;
    QuarnDmaMem mem = {};
    QuarnStatus status =
        quarn_allocate_dma_mem(hw, &mem, paged ? kKindPdPage : kKindDirectPage,
                               paged ? QUARN_HMC_PAGED_BP_SIZE : direct_mode_sz, 4096);
    if (status != QUARN_SUCCESS) return status;
    if (paged) {
      // A paged segment needs two allocations: the page the controller reads and a plain array of
      // 512 records with which the driver keeps track of the PDs.
      QuarnVirtMem* array = &entry->u.pd_table.pd_entry_virt_mem;
      status = quarn_allocate_virt_mem(
          hw, array, static_cast<uint32_t>(sizeof(QuarnHmcPdEntry) * QUARN_HMC_MAX_BP_COUNT));
      if (status != QUARN_SUCCESS) {
        (void)quarn_free_dma_mem(hw, &mem);  // teardown of a failed add
        return status;
      }
      // The page is entered only after both allocations have succeeded. After a failed add,
      // HasBacking therefore does not take the freed page for usable backing.
      entry->u.pd_table.pd_entry = static_cast<QuarnHmcPdEntry*>(array->va);
      entry->u.pd_table.pd_page_addr = mem;
    } else {
      entry->u.bp.addr = mem;
      entry->u.bp.sd_pd_index = sd_index;
    }
    entry->entry_type = type;
    ++hmc_info->sd_table.ref_cnt;
  }
  // This counts each add of a direct segment, also one that allocated nothing, while the table's
  // ref_cnt above grows once per segment. Paged segments are counted by their PDs instead.
  if (entry->entry_type == QUARN_SD_TYPE_DIRECT) ++entry->u.bp.ref_cnt;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_add_pd_table_entry(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t pd_index,
                                     QuarnDmaMem* rsrc_pg) {
  // PD numbers run through all segments: pd_index 1030 is slot 6 of segment 2, since 2 x 512 =
  // 1024.
  uint32_t sd_idx = pd_index / QUARN_HMC_PD_CNT_IN_SD;
  uint32_t slot = pd_index % QUARN_HMC_PD_CNT_IN_SD;
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL ||
      sd_idx >= hmc_info->sd_table.sd_cnt) {
    VekMaskedDebugPrint(QUARN_DEBUG_HW, "%s: quarn_add_pd_table_entry: bad pd_index\n", __func__);
    return QUARN_ERR_INVALID_PD_INDEX;
  }
  QuarnHmcSdEntry* sd = &hmc_info->sd_table.sd_entry[sd_idx];
  // A segment that is not paged has no PDs, so there is nothing to add and the call succeeds
  // without counting a reference.
  if (sd->entry_type != QUARN_SD_TYPE_PAGED || sd->u.pd_table.pd_entry == NULL) {
    return QUARN_SUCCESS;
  }
  QuarnHmcPdEntry* pd = &sd->u.pd_table.pd_entry[slot];
  if (!pd->valid) {
    QuarnDmaMem page = {};
    if (rsrc_pg != NULL) {
      pd->rsrc_pg = 1;
      // The caller keeps ownership of a page it brings along. rsrc_pg records this, so that
      // quarn_remove_pd_bp does not free it.
      page = *rsrc_pg;
    } else {
      QuarnStatus status =
          quarn_allocate_dma_mem(hw, &page, kKindPdBackingPage, QUARN_HMC_PAGED_BP_SIZE, 4096);
      if (status != QUARN_SUCCESS) return status;
      pd->rsrc_pg = 0;
    }
    pd->bp = page;
    pd->pd_index = pd_index;
    pd->entry_type = QUARN_SD_TYPE_PAGED;
    // The pages allocated here are 4096-aligned, which leaves bit 0 of the address free for the
    // mark: 0x12345000 is written as 0x12345001. Removal writes 0 to the slot.
    WritePdSlot(sd, slot, page.pa | 0x1);
    pd->sd_index = sd_idx;
    pd->valid = 1;
    ++sd->u.pd_table.ref_cnt;
  }
  ++pd->ref_cnt;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_remove_pd_bp(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t idx) {
  uint32_t sd_idx = idx / QUARN_HMC_PD_CNT_IN_SD;
  uint32_t slot = idx % QUARN_HMC_PD_CNT_IN_SD;
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL ||
      sd_idx >= hmc_info->sd_table.sd_cnt) {
    VekMaskedDebugPrint(QUARN_DEBUG_HW, "%s: quarn_remove_pd_bp: bad idx\n", __func__);
    return QUARN_ERR_INVALID_PD_INDEX;
  }
  QuarnHmcSdEntry* sd = &hmc_info->sd_table.sd_entry[sd_idx];
  if (sd->entry_type != QUARN_SD_TYPE_PAGED || sd->u.pd_table.pd_entry == NULL) {
    VekMaskedDebugPrint(QUARN_DEBUG_HW, "%s: quarn_remove_pd_bp: wrong sd_entry type\n", __func__);
    return QUARN_ERR_INVALID_SD_TYPE;
  }
  QuarnHmcPdEntry* pd = &sd->u.pd_table.pd_entry[slot];
  // A PD that holds no reference has nothing to give back.
  if (pd->ref_cnt == 0) return QUARN_SUCCESS;
  // While other users remain, nothing but the count changes. Only the last removal takes the page
  // away from the controller.
  if (--pd->ref_cnt != 0) return QUARN_SUCCESS;
  pd->valid = 0;
  if (sd->u.pd_table.ref_cnt > 0) --sd->u.pd_table.ref_cnt;
  // The slot is cleared and the controller told to drop its copy before the page is freed. In the
  // other order the controller could still reach memory that has been given back.
  WritePdSlot(sd, slot, 0);
  // The low part is the segment number, because 512 is 2 to the power of 9: idx 1030 >> 9 is 2.
  quarn_wr32(hw, QUARN_PD_INVALIDATE, idx << 16 | idx >> 9);
  if (!pd->rsrc_pg) {
    QuarnStatus status = quarn_free_dma_mem(hw, &pd->bp);
    if (status != QUARN_SUCCESS) return status;
  }
  // The PD entry array stays with the segment until the segment's page is
  // removed, so that a later add on the same segment finds it.
  return QUARN_SUCCESS;
}

// Drops one reference of a direct segment per call and answers NOT_READY until the last is gone.
// Only then are valid and the table's count changed.
QuarnStatus quarn_prep_remove_sd_bp(QuarnHmcInfo* hmc_info, uint32_t idx) {
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL || idx >= hmc_info->sd_table.sd_cnt) {
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  QuarnHmcSdEntry* entry = &hmc_info->sd_table.sd_entry[idx];
  if (entry->u.bp.ref_cnt > 0) --entry->u.bp.ref_cnt;
  if (entry->u.bp.ref_cnt != 0) return QUARN_ERR_NOT_READY;
  if (hmc_info->sd_table.ref_cnt > 0) --hmc_info->sd_table.ref_cnt;
  entry->valid = 0;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_prep_remove_pd_page(QuarnHmcInfo* hmc_info, uint32_t idx) {
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL || idx >= hmc_info->sd_table.sd_cnt) {
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  QuarnHmcSdEntry* entry = &hmc_info->sd_table.sd_entry[idx];
  // Unlike the direct case, nothing is counted down here: quarn_remove_pd_bp lowers this count
  // with each PD that goes, and the page must stay until all have gone.
  if (entry->u.pd_table.ref_cnt != 0) return QUARN_ERR_NOT_READY;
  entry->valid = 0;
  if (hmc_info->sd_table.ref_cnt > 0) --hmc_info->sd_table.ref_cnt;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_remove_sd_bp_new(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t idx, bool is_pf) {
  if (!is_pf) return QUARN_ERR_DEVICE_NOT_ALLOWED;
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL || idx >= hmc_info->sd_table.sd_cnt) {
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  QuarnHmcSdEntry* entry = &hmc_info->sd_table.sd_entry[idx];
  // The controller's entry is cleared first, so that it no longer points to the page when the page
  // is freed.
  ClearSd(hw, idx, QUARN_SD_CLEAR_DIRECT);
  return quarn_free_dma_mem(hw, &entry->u.bp.addr);
}

QuarnStatus quarn_remove_pd_page_new(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t idx,
                                     bool is_pf) {
  if (!is_pf) return QUARN_ERR_DEVICE_NOT_ALLOWED;
  if (hmc_info == NULL || hmc_info->sd_table.sd_entry == NULL || idx >= hmc_info->sd_table.sd_cnt) {
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  QuarnHmcSdEntry* entry = &hmc_info->sd_table.sd_entry[idx];
  ClearSd(hw, idx, QUARN_SD_CLEAR_PAGED);
  QuarnStatus status = quarn_free_dma_mem(hw, &entry->u.pd_table.pd_page_addr);
  // The entry array goes too; the first failure is the result.
  const QuarnStatus array = quarn_free_virt_mem(hw, &entry->u.pd_table.pd_entry_virt_mem);
  if (status == QUARN_SUCCESS) status = array;
  // With the array gone, the NULL makes a later quarn_add_pd_table_entry return without touching
  // it and quarn_remove_pd_bp report a wrong segment type.
  entry->u.pd_table.pd_entry = NULL;
  return status;
}
