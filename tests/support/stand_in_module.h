// A stand-in adapter module for the framework's tests and benchmarks. It is
// put in place of one module number through the registry's replacement
// point and taken out again when it goes. It drives devices of the maker's
// vendor id with device ids of its own; its MAC type is its number << 16 ORed
// with a member, and its initialisation fills the operation table from a
// profile:
//   kRecording  every slot 42-408 holds a recorder that notes its slot and
//               the arguments it got and answers a scripted result;
//   kDevice     slots 63-68 read and write the adapter's mapped BAR 0;
//   kEmpty      only the release (slot 43).
// The release (slot 43) frees the module block and answers a scripted status.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "emulator/nic/test_adapter/test_adapter.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/module_registry.h"

namespace test_support {

// Device ids the stand-in drives by default: the test adapter's.
const uint16_t kStandInDeviceA = emu::kTestAdapterDeviceIds[0];
const uint16_t kStandInDeviceB = emu::kTestAdapterDeviceIds[1];

// One noted call. The recorders append these to StandInModule::calls in the order the calls
// arrive, across all slots, so a test can check the sequence as well as the arguments.
struct StandInCall {
  int slot;
  std::vector<uint64_t> args;  // each argument as its bits, the handle first
};

enum class StandInProfile { kRecording, kDevice, kEmpty };

struct StandInConfig {
  // Must be below VEK_MODULE_COUNT, since Instance() indexes its array without a check, and must
  // stay unchanged afterwards because the destructor uses it to unregister.
  uint32_t module = 3;
  // Needs at least one id: DeviceInformation reports the first one.
  std::vector<uint16_t> deviceIds = {kStandInDeviceA, kStandInDeviceB};
  uint16_t member = 1;
  // Flips the lowest bit of the module's validity code, so the answer is sure to differ from the
  // expected one.
  bool wrongValidityCode = false;
  StandInProfile profile = StandInProfile::kRecording;
  VekStatus initializeResult = VEK_SUCCESS;  // entry 4, after the table is filled
  VekStatus releaseResult = VEK_SUCCESS;     // slot 43
  bool fillRelease = true;                   // false leaves slot 43 empty
  bool anvm = false;                         // entry 9
  VekStatus scanResult = VEK_SUCCESS;        // entry 7
  // Slot 43 is not governed by this set: fillRelease decides it after the recorders are placed.
  std::set<int> emptySlots;                  // slots the recording profile leaves empty
};

class StandInModule;

namespace stand_in_detail {

// Returned by reference so that the constructor and destructor can assign the element. The caller
// must keep the number in range.
inline StandInModule*& Instance(uint32_t module) {
  static StandInModule* instances[VEK_MODULE_COUNT] = {};
  return instances[module];
}
// The instance that receives the calls made without a handle.
inline StandInModule*& LastInstance() {
  static StandInModule* last = nullptr;
  return last;
}

// Widens an argument to 64 bits. Signed values are sign-extended: an int32_t of -1 is noted as
// 0xFFFFFFFFFFFFFFFF, while a uint32_t of 0xFFFFFFFF stays 0x00000000FFFFFFFF. Expected values in
// a test must be widened the same way.
template <class T>
uint64_t ToBits(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
  } else {
    return static_cast<uint64_t>(value);
  }
}

template <class... A>
std::vector<uint64_t> Bits(A... args) {
  // The braced list keeps the arguments in declaration order, and a single argument becomes a
  // vector of one element, not a length.
  return {ToBits(args)...};
}

// The way back from ToBits for scripted answers. A narrower type keeps only the low bits, and for
// a void slot the cast to void makes the return statement valid.
template <class R>
R FromBits(uint64_t bits) {
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<R>(static_cast<uintptr_t>(bits));
  } else {
    return static_cast<R>(bits);
  }
}

template <class R>
R Recorded(int slot, std::vector<uint64_t> args);

}  // namespace stand_in_detail

class StandInModule {
 public:
  explicit StandInModule(StandInConfig config = {});
  ~StandInModule();
  StandInModule(const StandInModule&) = delete;
  StandInModule& operator=(const StandInModule&) = delete;

  uint64_t MacType() const { return static_cast<uint64_t>(config.module) << 16 | config.member; }
  // The calls a recorder noted, in order.
  std::vector<StandInCall> CallsTo(int slot) const {
    std::vector<StandInCall> found;
    for (const StandInCall& call : calls) {
      if (call.slot == slot) found.push_back(call);
    }
    return found;
  }

  StandInConfig config;
  std::vector<StandInCall> calls;
  std::map<int, uint64_t> results;  // scripted answer per slot, 0 when absent
  // Back to 0 once each initialised handle has been released; anything above 0 shows a handle that
  // was never given back.
  int blocksHeld = 0;               // module blocks allocated and not freed
  int initializations = 0;
  int scans = 0;
  // Flags of the latest Initialize call that got past the support check.
  uint32_t lastInitFlags = 0;
  ModuleInterface entries = {};

  // Entry points, for the instance at number N.
  template <uint32_t N>
  struct Entries;

  bool Supports(DeviceLocation* location) const;
  VekStatus Initialize(DeviceLocation* location, VEK_DEVICE* device, VekAdapterHandle* handle,
                       uint32_t initFlags);
  void FillTable(AdapterStructure* adapter, VEK_DEVICE* device);
  VekStatus Release(VekAdapterHandle handle);
  VekStatus DeviceInformation(DeviceLocation location, VEK_DEVICE* device) const;
  const AdapterLookupEntry* Table() const { return table_.data(); }
  uint32_t TableRows() const { return static_cast<uint32_t>(table_.size()); }

 private:
  std::vector<AdapterLookupEntry> table_;
};

namespace stand_in_detail {

// Finds the owner from the upper part of the MAC type that Initialize stored: 0x30001 >> 16 is 3.
// The range check keeps a handle with some other MAC type from indexing past the array.
inline StandInModule* InstanceOfHandle(VekAdapterHandle handle) {
  if (handle == nullptr) return nullptr;
  uint32_t module = static_cast<uint32_t>(handle->MacType >> 16);
  return module < VEK_MODULE_COUNT ? Instance(module) : nullptr;
}

template <class R>
R Recorded(int slot, std::vector<uint64_t> args) {
  // Calls that carry no handle (the image-only checksum) go to the last
  // stand-in made.
  StandInModule* module = nullptr;
  // InstanceOfHandle dereferences its argument, so slots whose first argument must not be read as
  // a handle are kept away from it.
  if (slot != 167 && slot != 42 && !args.empty()) {
    module = InstanceOfHandle(reinterpret_cast<VekAdapterHandle>(static_cast<uintptr_t>(args[0])));
  }
  if (module == nullptr) module = LastInstance();
  if (module == nullptr) return FromBits<R>(0);
  // The arguments are moved away here, so the lookup through args[0] has to come earlier.
  module->calls.push_back({slot, std::move(args)});
  auto it = module->results.find(slot);
  return FromBits<R>(it == module->results.end() ? 0 : it->second);
}

// A recorder with the slot's own signature, made from the slot's pointer
// type, so that the arguments are noted in the order the slot declares.
template <int Slot, class R, class... A>
R RecordCall(A... args) {
  // The slot number is a template argument because a plain function pointer carries no state: each
  // slot gets a function of its own that knows its number.
  return Recorded<R>(Slot, Bits(args...));
}
// R and A are deduced from the table member itself, so a changed slot signature is followed
// without an edit here.
template <int Slot, class R, class... A>
void AssignRecorder(R (*&slot)(A...)) {
  slot = &RecordCall<Slot, R, A...>;
}

inline VekStatus Release(VekAdapterHandle handle) {
  StandInModule* module = InstanceOfHandle(handle);
  return module != nullptr ? module->Release(handle) : VEK_SUCCESS;
}

// Register access over the mapped BAR 0.
inline VekStatus Read32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  *value = VekReadRegister32(handle->RegisterWindow + offset);
  // The register read hands back only a value, so there is no failure to pass on; the writes below
  // do report one.
  return VEK_SUCCESS;
}
inline VekStatus Read16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  *value = VekReadRegister16(handle->RegisterWindow + offset);
  return VEK_SUCCESS;
}
inline VekStatus Read8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  *value = VekReadRegister8(handle->RegisterWindow + offset);
  return VEK_SUCCESS;
}
inline VekStatus Write32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return VekWriteRegister32(handle->RegisterWindow + offset, value) ? VEK_SUCCESS
                                                                    : VEK_HARDWARE_FAILURE;
}
inline VekStatus Write16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  return VekWriteRegister16(handle->RegisterWindow + offset, value) ? VEK_SUCCESS
                                                                    : VEK_HARDWARE_FAILURE;
}
inline VekStatus Write8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  return VekWriteRegister8(handle->RegisterWindow + offset, value) ? VEK_SUCCESS
                                                                   : VEK_HARDWARE_FAILURE;
}

// Picks a 16-bit field out of the header's dwords by byte offset, which must be even. With
// header[0] = 0x1234ABCD, offset 0 gives 0xABCD and offset 2 shifts by 16 and gives 0x1234.
inline uint16_t HeaderWord(const uint32_t* header, uint32_t offset) {
  return static_cast<uint16_t>(header[offset / 4] >> (8 * (offset % 4)));
}

}  // namespace stand_in_detail

// The interface holds plain function pointers without a context argument, so the module number is
// baked into the type and Self() leads back to the object.
template <uint32_t N>
struct StandInModule::Entries {
  static StandInModule& Self() { return *stand_in_detail::Instance(N); }
  static bool IsSupportedDevice(DeviceLocation* location) { return Self().Supports(location); }
  static bool IsSupportedDeviceFromVendorInfo(VendorInformation* identity) {
    const std::vector<uint16_t>& ids = Self().config.deviceIds;
    return identity != nullptr && identity->VendorId == VEK_MAKER_PCI_VENDOR_ID &&
           std::find(ids.begin(), ids.end(), identity->DeviceId) != ids.end();
  }
  static VekStatus GetMacTypeFromPci(DeviceLocation* location, uint64_t* macType) {
    *macType = Self().Supports(location) ? Self().MacType() : 0;
    // An unsupported device is reported by a MAC type of 0, not by the status.
    return VEK_SUCCESS;
  }
  static VekStatus InitializeAdapter(DeviceLocation* location, VEK_DEVICE* device,
                                     VekAdapterHandle* handle, uint32_t initFlags) {
    return Self().Initialize(location, device, handle, initFlags);
  }
  static bool IsActive() { return true; }
  static uint32_t GetValidityCode() {
    return ModuleValidityCodes[N] ^ (Self().config.wrongValidityCode ? 1u : 0u);
  }
  static VekStatus ScanForVirtualDevices(uint32_t, uint32_t) {
    ++Self().scans;
    return Self().config.scanResult;
  }
  static VekStatus GetDeviceInformation(DeviceLocation location, VEK_DEVICE* device) {
    return Self().DeviceInformation(location, device);
  }
  static bool IsAnvmSupportedByAdapterFamily(DeviceLocation*) { return Self().config.anvm; }
  static VekStatus BrandingFromVendorInfo(VendorInformation* identity, char* buffer,
                                          uint32_t* capacityLength) {
    uint32_t length = 0;
    const char* text =
        _VekLookupBrandingString(identity, &length, Self().Table(), Self().TableRows());
    return _VekDeliverText(text, buffer, capacityLength);
  }
  static VekStatus Branding(DeviceLocation* location, char* buffer, uint32_t* capacityLength) {
    if (!Self().Supports(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
    return _VekGetDeviceBrandingStringFromModuleTable(location, buffer, capacityLength,
                                                      Self().Table(), Self().TableRows());
  }
  // The initialiser is positional: the order must match ModuleInterface. The entry numbers in
  // StandInConfig count these from 1, so InitializeAdapter is 4 and ScanForVirtualDevices is 7.
  static ModuleInterface Make() {
    return {IsSupportedDevice,
            IsSupportedDeviceFromVendorInfo,
            GetMacTypeFromPci,
            InitializeAdapter,
            IsActive,
            GetValidityCode,
            ScanForVirtualDevices,
            GetDeviceInformation,
            IsAnvmSupportedByAdapterFamily,
            BrandingFromVendorInfo,
            Branding};
  }
};

// Turns the run-time number into a template argument. A further module number needs its own case,
// or it would get the entries of instance 9.
inline ModuleInterface MakeStandInEntries(uint32_t module) {
  switch (module) {
    case 0:
      return StandInModule::Entries<0>::Make();
    case 1:
      return StandInModule::Entries<1>::Make();
    case 2:
      return StandInModule::Entries<2>::Make();
    case 3:
      return StandInModule::Entries<3>::Make();
    case 4:
      return StandInModule::Entries<4>::Make();
    case 5:
      return StandInModule::Entries<5>::Make();
    case 6:
      return StandInModule::Entries<6>::Make();
    case 7:
      return StandInModule::Entries<7>::Make();
    case 8:
      return StandInModule::Entries<8>::Make();
    default:
      return StandInModule::Entries<9>::Make();
  }
}

inline StandInModule::StandInModule(StandInConfig c) : config(std::move(c)) {
  stand_in_detail::Instance(config.module) = this;
  stand_in_detail::LastInstance() = this;
  for (size_t i = 0; i < config.deviceIds.size(); ++i) {
    table_.push_back({VEK_MAKER_PCI_VENDOR_ID, config.deviceIds[i], VEK_ANY_SUBSYSTEM_ID,
                      VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION, 0xFF,
                      i == 0 ? "Stand-in Network Adapter" : "Stand-in Network Adapter B",
                      "Stand-in"});
  }
  // The fallback row comes last and is counted by TableRows(): two device ids make three rows.
  table_.push_back(VEK_FALLBACK_LOOKUP_ROW);
  entries = MakeStandInEntries(config.module);
  _VekReplaceModuleEntries(config.module, &entries);
}

inline StandInModule::~StandInModule() {
  _VekReplaceModuleEntries(config.module, nullptr);
  stand_in_detail::Instance(config.module) = nullptr;
  if (stand_in_detail::LastInstance() == this) stand_in_detail::LastInstance() = nullptr;
}

// Virtual functions are matched by module number alone, without touching configuration space. For
// the rest, a failed header read counts as not supported.
inline bool StandInModule::Supports(DeviceLocation* location) const {
  if (location == nullptr) return false;
  // Its virtual functions carry its number.
  if (location->Virtual == 1) return location->ModuleNumber == config.module;
  uint32_t header[VEK_PCI_HEADER_DWORDS] = {};
  if (VekGetPciDeviceInformation(*location, header, VEK_PCI_HEADER_DWORDS) != VEK_SUCCESS) {
    return false;
  }
  uint16_t device = stand_in_detail::HeaderWord(header, 2);
  return stand_in_detail::HeaderWord(header, 0) == VEK_MAKER_PCI_VENDOR_ID &&
         std::find(config.deviceIds.begin(), config.deviceIds.end(), device) !=
             config.deviceIds.end();
}

// Expects *handle to point at an existing adapter structure, which it fills in but does not
// allocate.
inline VekStatus StandInModule::Initialize(DeviceLocation* location, VEK_DEVICE* device,
                                           VekAdapterHandle* handle, uint32_t initFlags) {
  if (!Supports(location)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  ++initializations;
  lastInitFlags = initFlags;
  AdapterStructure* adapter = *handle;
  adapter->MacType = MacType();
  adapter->ModuleBlock = calloc(1, 64);
  ++blocksHeld;
  FillTable(adapter, device);
  // A scripted failure comes after the block is allocated and the table filled, so the caller
  // still has something to release; blocksHeld shows whether it did.
  return config.initializeResult;
}

inline void StandInModule::FillTable(AdapterStructure* adapter, VEK_DEVICE* device) {
  AdapterFunctions& table = adapter->Functions;
  if (config.profile == StandInProfile::kRecording) {
// The definition file expands this once per slot. The number becomes a template argument, so it
// must be a constant, while emptySlots is checked at run time.
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  if (config.emptySlots.count(number) == 0)                                                     \
    stand_in_detail::AssignRecorder<number>(table.operation);
#include "vek_adapter_slots.def"
#undef VEK_SLOT
  } else if (config.profile == StandInProfile::kDevice) {
    uint64_t bar = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
    uint64_t mapped = 0;
    uint32_t length = 0x1000;
    // If BAR 0 is absent or cannot be mapped, RegisterWindow is left as it was, though the
    // accessors are still filled in.
    if (bar != 0 && VekMmapAddress(&mapped, bar, &length) == VEK_SUCCESS) {
      adapter->RegisterWindow = mapped;
      adapter->RegisterWindowPhysical = bar;
    }
    table.ReadMacRegister32 = stand_in_detail::Read32;
    table.ReadMacRegister16 = stand_in_detail::Read16;
    table.ReadMacRegister8 = stand_in_detail::Read8;
    table.WriteMacRegister32 = stand_in_detail::Write32;
    table.WriteMacRegister16 = stand_in_detail::Write16;
    table.WriteMacRegister8 = stand_in_detail::Write8;
  }
  // Runs last for every profile and replaces the recorder just placed in slot 43, since the
  // release has to do real work. For kEmpty it is the only assignment.
  table.ReleaseAdapter = config.fillRelease ? stand_in_detail::Release : nullptr;
}

inline VekStatus StandInModule::Release(VekAdapterHandle handle) {
  if (config.profile == StandInProfile::kRecording) {
    // Noted by hand because slot 43 holds no recorder. Its answer comes from releaseResult, so an
    // entry for 43 in results has no effect.
    calls.push_back({43, {stand_in_detail::ToBits(handle)}});
  }
  if (handle->RegisterWindow != 0) {
    // The length must match the one FillTable asked for when mapping.
    VekUnmapAddress(handle->RegisterWindow, handle->RegisterWindowPhysical, 0x1000);
    handle->RegisterWindow = 0;
  }
  if (handle->ModuleBlock != nullptr) {
    free(handle->ModuleBlock);
    // Clearing the pointer keeps a repeated release from freeing twice or counting blocksHeld
    // below zero.
    handle->ModuleBlock = nullptr;
    --blocksHeld;
  }
  // The status is scripted only: the mapping and block are already gone even when it reports a
  // failure.
  return config.releaseResult;
}

inline VekStatus StandInModule::DeviceInformation(DeviceLocation location,
                                                  VEK_DEVICE* device) const {
  // Only virtual devices are described here; a physical location is turned down.
  if (location.Virtual != 1) return VEK_INVALID_PCI_SLOT;
  *device = VEK_DEVICE{};
  device->Tag = VEK_DEVICE_TAG;
  device->VendorId = VEK_MAKER_PCI_VENDOR_ID;
  device->DeviceId = config.deviceIds.front();
  // PCI base class 2 is a network controller.
  device->BaseClass = 2;
  device->Location = location;
  return VEK_SUCCESS;
}

}  // namespace test_support
