// Small helpers the modules share: an EEPROM image copied into a buffer, MAC
// addresses of further ports, the packet context, the TSO and IPsec test
// defaults and the current IPsec security association.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/ipsec_test_defaults.h"
#include "vek/src/linux/library/os_services.h"

IpSecTestDefaults Global_IpSecTestDefaults = {
    {0x5E, 0x1C, 0x93, 0x2A, 0xD0, 0x47, 0xB8, 0x6F, 0x21, 0xE5, 0x0C, 0x7A, 0x94, 0x3D, 0xC6,
     0x58},
    0x00000C01u,
};

namespace {

const uint32_t kMacAddressBytes = 6;
const uint32_t kMacAddressWords = 3;  // the first image words, kept unless all are copied
const uint32_t kLastMacIndex = 254;
const uint32_t kTsoDefaultSegmentSize = 560;

void Put32(uint8_t* record, uint32_t offset, uint32_t value) {
  memcpy(record + offset, &value, sizeof(value));
}

}  // namespace

VekStatus _VekGenericWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t wordCount, uint8_t copyAll, uint16_t* buffer,
                                              uint32_t bufferWordCount) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (image == nullptr || buffer == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t count = wordCount < bufferWordCount ? wordCount : bufferWordCount;
  // A module without a size word leaves the image as it is.
  VekStatus status = VekUpdateEepromSizeWord(handle, image, wordCount, nullptr);
  if (status != VEK_SUCCESS && status != VEK_NOT_IMPLEMENTED) return status;
  for (uint32_t word = copyAll ? 0 : kMacAddressWords; word < count; ++word) {
    buffer[word] = image[word];
  }
  return VEK_SUCCESS;
}

VekStatus _VekComputeMacAddress(const uint8_t* base, uint32_t index, uint8_t* address) {
  if (index > kLastMacIndex || address == nullptr || base == nullptr) return VEK_INVALID_PARAMETER;
  memcpy(address, base, kMacAddressBytes);
  address[2] = static_cast<uint8_t>(base[2] + index);
  return VEK_SUCCESS;
}

VekStatus _VekGetPacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (context == nullptr) return VEK_INVALID_PARAMETER;
  *context = handle->PacketContext;
  return VEK_SUCCESS;
}

VekStatus _VekSetupTsoDefaults(VekAdapterHandle handle) {
  TsoParams tso = {kTsoDefaultSegmentSize};
  return VekSetTsoParams(handle, &tso);
}

VekStatus _VekSetupIpSecDefaults(VekAdapterHandle handle) {
  uint32_t count = VekGetIpSecMaxSecurityAssociations(handle);
  if (count == 0) return VEK_SUCCESS;
  uint64_t bytes = static_cast<uint64_t>(count) * sizeof(IpSecAssociation);
  if (bytes > UINT32_MAX) return VEK_SUCCESS;
  IpSecAssociation* table =
      static_cast<IpSecAssociation*>(VEK_ALLOCATE(static_cast<uint32_t>(bytes)));
  if (table == nullptr) return VEK_SUCCESS;

  IpSecParams params = {};
  params.Associations = table;
  params.Enabled = 1;
  params.TransmitEnable = 1;
  params.ReceiveEnable = 1;
  params.Flag = 0;
  params.Skip = 0;
  uint8_t* first = table[0].Bytes;
  memcpy(first + VEK_IPSEC_SA_KEY_OFFSET, Global_IpSecTestDefaults.Key, VEK_IPSEC_TEST_KEY_BYTES);
  Put32(first, VEK_IPSEC_SA_SPI_OFFSET, Global_IpSecTestDefaults.Spi);
  Put32(first, VEK_IPSEC_SA_ALL_ONES_OFFSET, 0xFFFFFFFFu);
  Put32(first, VEK_IPSEC_SA_ONE_OFFSET, 1);

  VekStatus status = VekSetIpSecParams(handle, &params);
  // The temporary copy held the key: cleared before it goes back.
  memset(table, 0, count * sizeof(IpSecAssociation));
  VEK_FREE(table);
  return status;
}

uint32_t _VekSetCurrentIpSecSa(VekAdapterHandle handle, uint32_t index,
                               IpSecAssociation* association) {
  if (!VEK_HANDLE_VALID(handle) || association == nullptr) return VEK_SUCCESS;
  IpSecParams& params = handle->IpSec;
  uint8_t current = static_cast<uint8_t>(index);
  // Only an association of the table can become the current one.
  if (params.Associations == nullptr || current >= VekGetIpSecMaxSecurityAssociations(handle)) {
    return VEK_SUCCESS;
  }
  params.CurrentAssociation = current;
  *association = params.Associations[current];
  return VEK_SUCCESS;
}

uint32_t _VekGetCurrentIpSecSa(VekAdapterHandle handle, IpSecAssociation* association) {
  if (!VEK_HANDLE_VALID(handle) || association == nullptr) return VEK_SUCCESS;
  const IpSecParams& params = handle->IpSec;
  if (params.Associations == nullptr ||
      params.CurrentAssociation >= VekGetIpSecMaxSecurityAssociations(handle)) {
    return VEK_SUCCESS;
  }
  *association = params.Associations[params.CurrentAssociation];
  return VEK_SUCCESS;
}

void _VekStrUpper(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}
