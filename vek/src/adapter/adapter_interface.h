// What the adapter framework and the family modules share: the adapter
// record, its operation tables, the module interface and the framework's
// routines and default operations that modules call or install.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek.h"
#include "vek/src/linux/library/adapter_attach.h"

/* ------------------------------------------------------------------------ */
/* The operation table                                                      */
/* ------------------------------------------------------------------------ */

// The operation table holds 367 slots, numbered from 42; the slot list is
// checked against both numbers below.
#define VEK_FIRST_SLOT 42
#define VEK_OPERATION_SLOTS 367

// The rows of the slot list, counted: the slot count and the last slot come
// from the list itself, not from a number kept by hand.
enum VekSlotListRow {
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  VekSlotListRow_##operation,
#include "vek_adapter_slots.def"
#undef VEK_SLOT
  VekSlotListRows
};
#define VEK_SLOT_COUNT ((int)VekSlotListRows)
#define VEK_LAST_SLOT (VEK_FIRST_SLOT + VEK_SLOT_COUNT - 1)

// One named pointer per slot, in slot order; every one NULL until the module
// fills it. Only the module writes them.
struct AdapterFunctions {
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  ret(*operation) params;
#include "vek_adapter_slots.def"
#undef VEK_SLOT
};

// The slot number of a named pointer of AdapterFunctions.
#define VEK_SLOT_NUMBER(operation) \
  (VEK_FIRST_SLOT + (int)(offsetof(AdapterFunctions, operation) / sizeof(void*)))

/* ------------------------------------------------------------------------ */
/* The private operation table                                              */
/* ------------------------------------------------------------------------ */

// A virtual function handed out by _VekVfInitializeAdapter. A module that
// puts its own record in the caller's variable starts it with these two
// words.
struct VfContext {
  void* ModuleState;  // the module's own state of the VF
  VekAdapterHandle PfHandle;
};

// 29 operations outside the public interface: queue enabling, the virtual
// function's side of an adapter, NVM-update aids and the external-PHY flash
// page write.
struct AdapterPrivateFunctions {
  VekStatus (*EnableQueue)(VekAdapterHandle handle, uint32_t queue, uint32_t transmit);   // 0
  VekStatus (*DisableQueue)(VekAdapterHandle handle, uint32_t queue, uint32_t transmit);  // 1
  // 2: the module may replace *context by its own VF record.
  VekStatus (*VfInitializeAdapter)(VekAdapterHandle pfHandle, uint32_t vfNumber,
                                   VfContext** context, uint8_t setUpAdminQueue);
  VekStatus (*VfReleaseAdapter)(VfContext* context);                      // 3
  VekStatus (*VfInitializeAdminQ)(VfContext* context, uint16_t entries);  // 4
  VekStatus (*VfShutdownAdminQ)(VfContext* context);                      // 5
  // 6: never filled.
  VekStatus (*VfSendAdminQCmd)(VfContext* context, AdminQDescriptor* descriptor,
                               uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                               uint8_t flag);
  VekStatus (*VfClearSendAdminQ)(VfContext* context);                                // 7
  VekStatus (*VfSendMessageToPf)(VfContext* context, void* message, uint16_t size);  // 8
  VekStatus (*VfReceiveMessageFromVf)(VekAdapterHandle pfHandle, void* message,
                                      uint16_t* length);  // 9
  VekStatus (*VfSendMessageToVf)(VekAdapterHandle pfHandle, uint32_t vfNumber, void* message,
                                 uint16_t size);                                             // 10
  VekStatus (*VfReceiveMessageFromPf)(VfContext* context, void* message, uint16_t* length);  // 11
  VekStatus (*VfGetCurrentTxQueue)(VfContext* context, uint32_t* queue);                     // 12
  VekStatus (*VfGetCurrentRxQueue)(VfContext* context, uint32_t* queue);                     // 13
  // 14: never filled.
  VekStatus (*VfReceiveAdminQCmd)(VfContext* context, AdminQDescriptor* descriptor,
                                  uint32_t descriptorSize, void* buffer, uint32_t bufferSize);
  VekStatus (*VfReset)(VfContext* context);                                           // 15
  VekStatus (*VfEnableQueue)(VfContext* context, uint32_t queue, uint8_t transmit);   // 16
  VekStatus (*VfDisableQueue)(VfContext* context, uint32_t queue, uint8_t transmit);  // 17
  // 18-21: the u64 value is passed on to the module unchanged.
  VekStatus (*VfAllocateTransmitResources)(VfContext* context, uint32_t queueCount, uint64_t value);
  VekStatus (*VfAllocateTransmitResourcesPerQueue)(VfContext* context, uint32_t count,
                                                   uint64_t value, uint32_t queue);
  VekStatus (*VfAllocateReceiveResources)(VfContext* context, uint32_t queueCount, uint64_t value);
  VekStatus (*VfAllocateReceiveResourcesPerQueue)(VfContext* context, uint32_t count,
                                                  uint64_t value, uint32_t queue);
  VekStatus (*VfFreeTransmitResources)(VfContext* context);                          // 22
  VekStatus (*VfFreeTransmitResourcesPerQueue)(VfContext* context, uint32_t queue);  // 23
  VekStatus (*VfFreeReceiveResources)(VfContext* context);                           // 24
  VekStatus (*VfFreeReceiveResourcesPerQueue)(VfContext* context, uint32_t queue);   // 25
  // 26: the offset of the original ETrack id in the module's NVM layout.
  VekStatus (*GetOriginalETrackIdOffset)(uint32_t* offset);
  VekStatus (*PreserveFeatureConfig)(VekAdapterHandle handle, uint16_t* image,
                                     uint32_t wordCount);  // 27
  // 28: one page of an external PHY's flash; the NVR address is already set.
  VekStatus (*AquantiaWritePhyFlashPage)(VekAdapterHandle handle, uint8_t* image,
                                         uint32_t imageSize, uint32_t pageOffset);
};

#define VEK_PRIVATE_SLOT_COUNT 29

// The private dispatchers. The VF forms find the PF through the context and
// test its handle like the PF forms do.
VekStatus _VekEnableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit);
VekStatus _VekDisableQueue(VekAdapterHandle handle, uint32_t queue, uint32_t transmit);
// Hands out a VF context. On a failure the context the library made is freed
// and *context is NULL, unless the module put its own record there; when the
// module replaced it, the library's is freed too. After a success the context
// is the module's, and its release (slot 3) frees it.
VekStatus _VekVfInitializeAdapter(VekAdapterHandle pfHandle, uint32_t vfNumber, VfContext** context,
                                  uint8_t setUpAdminQueue);
VekStatus _VekVfReleaseAdapter(VfContext* context);
VekStatus _VekVfInitializeAdminQ(VfContext* context, uint16_t entries);
VekStatus _VekVfShutdownAdminQ(VfContext* context);
VekStatus _VekVfSendAdminQCmd(VfContext* context, AdminQDescriptor* descriptor,
                              uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                              uint8_t flag);
VekStatus _VekVfClearSendAdminQ(VfContext* context);
VekStatus _VekVfSendMessageToPf(VfContext* context, void* message, uint16_t size);
VekStatus _VekVfReceiveMessageFromVf(VekAdapterHandle pfHandle, void* message, uint16_t* length);
VekStatus _VekVfSendMessageToVf(VekAdapterHandle pfHandle, uint32_t vfNumber, void* message,
                                uint16_t size);
VekStatus _VekVfReceiveMessageFromPf(VfContext* context, void* message, uint16_t* length);
VekStatus _VekVfGetCurrentTxQueue(VfContext* context, uint32_t* queue);
VekStatus _VekVfGetCurrentRxQueue(VfContext* context, uint32_t* queue);
VekStatus _VekVfReceiveAdminQCmd(VfContext* context, AdminQDescriptor* descriptor,
                                 uint32_t descriptorSize, void* buffer, uint32_t bufferSize);
VekStatus _VekVfReset(VfContext* context);
VekStatus _VekVfEnableQueue(VfContext* context, uint32_t queue, uint8_t transmit);
VekStatus _VekVfDisableQueue(VfContext* context, uint32_t queue, uint8_t transmit);
VekStatus _VekVfAllocateTransmitResources(VfContext* context, uint32_t queueCount, uint64_t value);
VekStatus _VekVfAllocateTransmitResourcesPerQueue(VfContext* context, uint32_t count,
                                                  uint64_t value, uint32_t queue);
VekStatus _VekVfAllocateReceiveResources(VfContext* context, uint32_t queueCount, uint64_t value);
VekStatus _VekVfAllocateReceiveResourcesPerQueue(VfContext* context, uint32_t count, uint64_t value,
                                                 uint32_t queue);
VekStatus _VekVfFreeTransmitResources(VfContext* context);
VekStatus _VekVfFreeTransmitResourcesPerQueue(VfContext* context, uint32_t queue);
VekStatus _VekVfFreeReceiveResources(VfContext* context);
VekStatus _VekVfFreeReceiveResourcesPerQueue(VfContext* context, uint32_t queue);
VekStatus _VekGetOriginalETrackIdOffset(VekAdapterHandle handle, uint32_t* offset);
VekStatus _VekPreserveFeatureConfig(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount);
// The module's page writer when it has one, else the generic one.
VekStatus _VekAquantiaWritePhyFlashPage(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                                        uint32_t pageOffset);

/* ------------------------------------------------------------------------ */
/* Members of the adapter record                                            */
/* ------------------------------------------------------------------------ */

struct AdapterEventCallback {
  VekEventCallback Callback;
  uint64_t Context;
};

// The transmit-buffer pool; its lock guards taking and releasing buffers.
struct TransmitBufferPool {
  TransmitBuffer* Buffers;
  uint32_t Count;
  uint32_t NextIndex;  // also the blast's current buffer
  uint32_t BufferSize;
  VekSpinLock Lock;
  void* Companion;  // the module's companion array, freed with the pool
};

// MAC registers through a window in PCI Express configuration space: the
// register number ORed with the enable mask goes to the address register,
// the value through the data register.
struct CsrWindow {
  uint32_t AddressRegister;  // configuration offsets
  uint32_t DataRegister;
  uint32_t EnableMask;
  VekSpinLock Lock;
  uint32_t InUse;   // the module's
  uint8_t Created;  // 1 while the lock exists; release frees it only then
};

// A virtual function's record (modules 0 and 3).
struct VirtualFunctionState {
  uint8_t Marker;  // 1 on a virtual function's record
  uint32_t VfNumber;
  DeviceLocation ParentLocation;
  VekAdapterHandle ParentHandle;
  uint32_t WrapCounts[4];  // statistics wrap counters
};

// The counters of one external PHY generation, accumulated across reads.
struct Qa08Counters {
  uint64_t HostCounterA;
  uint64_t LineCounterA;
  uint64_t HostCounterB;
  uint16_t HostValues[4];
  uint16_t HostValue5;
  uint32_t HostSum;
  uint64_t LineCounterB;
  uint64_t LineCounterC;
  uint16_t LineValues[2];
  uint32_t LineSum;
};

// The external PHY and the NVM behind it.
struct ExternalPhyState {
  uint32_t NvmType;       // 0 none, 1 PHY EEPROM, 2 PHY flash (VekGetPhyNvmType)
  uint32_t CachedPhyId;   // 0 or 0xDEADBEAF while not read
  uint32_t Addresses[4];  // the PHY addresses of four ports
  uint32_t CurrentAddressIndex;
  uint32_t ExternalPhyType;
  uint32_t ExternalPhyId;
  uint8_t LanPort;
  uint8_t InformationValid;
  uint8_t CortinaDetected;
  uint32_t NvmDeviceAddress;  // the detected PHY EEPROM address
  PhyFlashInfo Flash;         // device id, size, present, owned
  PhyEepromInfo Eeprom;       // size, present (detected)
  struct {
    uint8_t DeviceAddress;
    uint8_t Bus;
    uint32_t Size;
    uint8_t Supported;
  } IdNvm;
  Qa08Counters Qa08;
};

// One pin of a bypass controller's programming interface.
struct BypassPin {
  uint32_t RegisterOffset;
  uint32_t LevelBit;
  uint32_t DirectionBit;
};

#define VEK_SELF_CHECK_MAGIC 0xDEADBABAull
#define VEK_MAX_ADAPTERS 128

/* ------------------------------------------------------------------------ */
/* The adapter record                                                       */
/* ------------------------------------------------------------------------ */

// The record a handle points to. The framework sets it up and frees it;
// fields marked "module" are the module's to use (the framework only clears
// them with the record).
struct AdapterStructure {
  uint64_t MacType;  // module number << 16 | member; 0 not typed
  uint8_t ModuleByte;
  uint8_t Stopped;              // non-zero while the module regards it stopped
  uint8_t HardwareInitialized;  // module; cleared by a reset
  uint8_t Started;              // module
  uint32_t AttachMode;          // VEK_ATTACH_...
  uint64_t SelfCheck;           // the record's address | VEK_SELF_CHECK_MAGIC
  uint32_t InitFlags;           // as the caller passed them
  uint64_t RegisterWindow;      // mapped register BAR (module)
  uint64_t RegisterWindowPhysical;
  uint64_t SecondRegisterWindow;  // module 6
  uint64_t SecondRegisterWindowPhysical;
  uint64_t MsixTable;  // mapped MSI-X table, 0 when not mapped
  uint64_t MsixTablePhysical;
  uint64_t ModuleWords[2];
  uint16_t IoBase;  // the first I/O BAR
  OtpInfo Otp;
  FlashInfo Flash;
  void* ModuleBlock;  // the module's AdapterInterface
  DeviceLocation Location;
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t SubsystemVendorId;
  uint16_t SubsystemId;
  uint8_t RevisionId;
  uint8_t PciX;  // 1 on a bus in PCI-X mode
  LinkSettings Link;
  DeviceContext* OsContext;  // NULL while not attached
  AdapterFunctions Functions;
  EepromInfo Eeprom;
  uint32_t ResetDelayMs;
  AdapterEventCallback EventCallbacks[VEK_EVENT_KINDS];
  uint32_t MaxPacketSize;
  TransmitBufferPool TxPool;
  uint32_t TxResourceMethod;
  uint32_t RxResourceMethod;
  int32_t OsDriverSocket;  // driverless mode; -1 when none is open
  PacketContextInfo PacketContext;
  uint32_t OffloadCapabilities;
  uint32_t OffloadMode;  // always a subset of the capabilities
  // Test parameter sets. The IPsec association table and the tuple filter
  // array they point to are the library's copies (module 0's release frees
  // them).
  TsoParams Tso;
  MacSecParams MacSec;
  IpSecParams IpSec;
  TupleParams Tuple;
  RssParams Rss;
  FlowDirectorParams FlowDirector;
  TimesyncParams Timesync;
  VirtualFunctionState Vf;  // module
  uint64_t AppContext;      // the caller's
  uint8_t SkipFifoPartition;
  CsrWindow Csr;
  AdapterPrivateFunctions* PrivateFunctions;  // never NULL in a live record
  ExternalPhyState Phy;                       // module
  uint8_t PhyInterfaceOwned;
  uint8_t SocDevice;
  uint32_t TransmitMode;  // module 6
  // Further module-owned fields.
  uint32_t LastRssHash;            // of the last received descriptor
  uint32_t LargestTransferSize;    // module 3
  uint32_t LargestReceiveCopy;     // module 6
  uint32_t MacSecSetting;          // non-zero lets MACsec reach test descriptors
  uint8_t FtagFlag;                // module 6
  uint8_t ExpansionRomEnabled;     // module 1
  uint32_t SavedExpansionRomBase;  // module 1
  void* SavedExtendedControl;      // module 0: a block holding one register value
  uint8_t BypassIcspPresent;       // module 3
  BypassPin BypassPins[3];         // module 3
  // Set once a register or configuration read found the device gone; it
  // stays set until the record is freed (module_access.h).
  uint8_t Gone;
  // Module: its EEPROM write operations read back and compare what they
  // wrote themselves (the words they store are not always the caller's: a
  // controller needs some bits in a given form), so the framework does not
  // read them back again.
  uint8_t EepromWritesReadBack;
  // Module: its flash region writer reads back what it wrote itself (a
  // faster road than one flash read per dword), so the dispatch does not
  // read the region back again.
  uint8_t FlashRegionWritesReadBack;
};

// The live records: VEK_MAX_ADAPTERS entries, NULL marking a free one. No
// lock guards it: the library is used from one thread. An entry reads and
// is assigned as a record pointer; every assignment also keeps the set of
// live records, a small open-addressed table keyed by the record's address,
// so that a handle is tested in constant time, wherever its entry is,
// without reading through the handle (a stale or never-issued one may point
// anywhere).
class AdapterHandleTable {
 public:
  class Entry {
   public:
    constexpr Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(AdapterStructure* record);
    Entry& operator=(const Entry& other) { return *this = other.record_; }
    operator AdapterStructure*() const { return record_; }
    AdapterStructure* operator->() const { return record_; }

   private:
    AdapterStructure* record_ = nullptr;
  };

  constexpr AdapterHandleTable() = default;
  AdapterHandleTable(const AdapterHandleTable&) = delete;
  AdapterHandleTable& operator=(const AdapterHandleTable&) = delete;

  Entry& operator[](size_t index) { return entries_[index]; }
  const Entry& operator[](size_t index) const { return entries_[index]; }
  Entry* begin() { return entries_; }
  Entry* end() { return entries_ + VEK_MAX_ADAPTERS; }
  const Entry* begin() const { return entries_; }
  const Entry* end() const { return entries_ + VEK_MAX_ADAPTERS; }

  // True exactly when some entry holds the handle.
  bool Holds(const void* handle) const {
    if (handle == nullptr) return false;
    // At most VEK_MAX_ADAPTERS keys in eight times as many buckets: a probe
    // ends at the key or at an empty bucket, nearly always at the first.
    for (size_t at = Bucket(handle);; at = (at + 1) & (kBuckets - 1)) {
      if (keys_[at] == handle) return true;
      if (keys_[at] == nullptr) return false;
    }
  }

 private:
  static constexpr size_t kBuckets = 8 * VEK_MAX_ADAPTERS;
  static_assert((kBuckets & (kBuckets - 1)) == 0, "a power of two");
  static size_t Bucket(const void* key) {
    // Multiplicative hashing: the top bits of the product depend on every
    // bit of the address.
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    return static_cast<size_t>((x * 0x9E3779B97F4A7C15ull) >> 54) & (kBuckets - 1);
  }
  void Insert(const AdapterStructure* record);
  void Remove(const AdapterStructure* record);

  Entry entries_[VEK_MAX_ADAPTERS];
  // The live set: each record once, with the number of entries holding it.
  const AdapterStructure* keys_[kBuckets] = {};
  uint8_t holders_[kBuckets] = {};
};

extern AdapterHandleTable Global_VekAdapters;

// True exactly when the handle is one of the live records (file and line
// are the caller's, for tracing).
bool _VekIsHandleValidFunc(VekAdapterHandle handle, const char* file, int line);
// True when the record's self-check word holds; the OS layer's test.
bool _VekIsAdapterStructureValid(AdapterStructure* adapter, const char* file, int line);
uint64_t _VekCountValidationMagicNumber(AdapterStructure* adapter);

#define VEK_HANDLE_VALID(handle) Global_VekAdapters.Holds(handle)

// The status of a sequence that goes on past a failing step (the release
// after the work, each step of a teardown): the first failure, else then.
inline VekStatus _VekFirstFailure(VekStatus first, VekStatus then) {
  return first != VEK_SUCCESS ? first : then;
}
// The same, kept in place as the sequence goes on.
inline void _VekKeepFirstFailure(VekStatus* first, VekStatus status) {
  if (*first == VEK_SUCCESS) *first = status;
}

VekStatus _VekFindAvailableAdapterStructure(DeviceLocation* location, AdapterStructure** adapter);
VekStatus _VekInitAdapterDefaultFunctions(AdapterStructure* adapter);
// Sets memory space and bus master (and, with io 1, I/O space) in the PCI
// command register when they are not set yet.
VekStatus _VekSetUpCommandRegister(DeviceLocation* location, uint8_t io);
VekStatus _VekGenericGetIoAddress(AdapterStructure* adapter, VEK_DEVICE* device, uint16_t* port);

/* ------------------------------------------------------------------------ */
/* The module interface and the registry                                    */
/* ------------------------------------------------------------------------ */

// The eleven entry points of a module, in registry order.
struct ModuleInterface {
  bool (*IsSupportedDevice)(DeviceLocation* location);
  bool (*IsSupportedDeviceFromVendorInfo)(VendorInformation* identity);
  VekStatus (*GetMacTypeFromPci)(DeviceLocation* location, uint64_t* macType);
  // Fills the record *handle already holds.
  VekStatus (*InitializeAdapter)(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                 VekAdapterHandle* handle, uint32_t initFlags);
  bool (*IsActive)(void);
  uint32_t (*GetValidityCode)(void);
  VekStatus (*ScanForVirtualDevices)(uint32_t first, uint32_t second);
  VekStatus (*GetDeviceInformation)(DeviceLocation location, VEK_DEVICE* device);
  bool (*IsAnvmSupportedByAdapterFamily)(DeviceLocation* location);
  VekStatus (*GetDeviceBrandingStringFromVendorInfo)(VendorInformation* identity, char* buffer,
                                                     uint32_t* capacityLength);
  VekStatus (*GetDeviceBrandingString)(DeviceLocation* location, char* buffer,
                                       uint32_t* capacityLength);
};

// Each module's GetValidityCode answers its own constant; the registry lets
// a module initialise an adapter only when the answer equals its entry of
// ModuleValidityCodes. The empty modules 8 and 9 answer 0.
#define VEK_MODULE0_VALIDITY_CODE 0x4D4F4430u
#define VEK_MODULE1_VALIDITY_CODE 0x4D4F4431u
#define VEK_MODULE2_VALIDITY_CODE 0x4D4F4432u
#define VEK_MODULE3_VALIDITY_CODE 0x4D4F4433u
#define VEK_MODULE4_VALIDITY_CODE 0x4D4F4434u
#define VEK_MODULE5_VALIDITY_CODE 0x4D4F4435u
#define VEK_MODULE6_VALIDITY_CODE 0x4D4F4436u
#define VEK_MODULE7_VALIDITY_CODE 0x4D4F4437u
#define VEK_MODULE8_VALIDITY_CODE 0x4D4F4438u
#define VEK_MODULE9_VALIDITY_CODE 0x4D4F4439u

extern const uint32_t ModuleValidityCodes[VEK_MODULE_COUNT];

// The modules' entry points, by name (vek/adapters/moduleN/ supplies those of
// module N; the registry reaches them through its fixed table).
#define VEK_DECLARE_MODULE_ENTRIES(N)                                                             \
  bool _VekIsSupportedDeviceModule##N(DeviceLocation* location);                                  \
  bool _VekIsSupportedDeviceModule##N##FromVendorInfo(VendorInformation* identity);               \
  VekStatus _VekGetMacTypeFromPciModule##N(DeviceLocation* location, uint64_t* macType);          \
  VekStatus _VekInitializeAdapterModule##N(DeviceLocation* location,                              \
                                           VEK_DEVICE* deviceInformation,                         \
                                           VekAdapterHandle* handle, uint32_t initFlags);         \
  bool _VekIsActiveModule##N(void);                                                               \
  uint32_t _VekGetValidityCodeModule##N(void);                                                    \
  VekStatus _VekModuleScanForVirtualDevicesModule##N(uint32_t first, uint32_t second);            \
  VekStatus _VekModuleGetDeviceInformationModule##N(DeviceLocation location, VEK_DEVICE* device); \
  bool _VekIsAnvmSupportedByAdapterFamilyModule##N(DeviceLocation* location);                     \
  VekStatus _VekGetDeviceBrandingStringModule##N##FromVendorInfo(                                 \
      VendorInformation* identity, char* buffer, uint32_t* capacityLength);                       \
  VekStatus _VekGetDeviceBrandingStringModule##N(DeviceLocation* location, char* buffer,          \
                                                 uint32_t* capacityLength);
VEK_DECLARE_MODULE_ENTRIES(0)
VEK_DECLARE_MODULE_ENTRIES(1)
VEK_DECLARE_MODULE_ENTRIES(2)
VEK_DECLARE_MODULE_ENTRIES(3)
VEK_DECLARE_MODULE_ENTRIES(4)
VEK_DECLARE_MODULE_ENTRIES(5)
VEK_DECLARE_MODULE_ENTRIES(6)
VEK_DECLARE_MODULE_ENTRIES(7)
VEK_DECLARE_MODULE_ENTRIES(8)
VEK_DECLARE_MODULE_ENTRIES(9)
#undef VEK_DECLARE_MODULE_ENTRIES

/* ------------------------------------------------------------------------ */
/* The modules' identity checks                                             */
/* ------------------------------------------------------------------------ */

// A module decides whether a device is its own from an image of the PCI
// header: 256 bytes, zeroed, the first 16 dwords filled from the device or
// from an identity record (vendor and device id at 0, revision at 8,
// subsystem vendor and subsystem id at 0x2C). The module gives its own test
// of the image; these three run the rest of its entry points.
#define VEK_IDENTITY_IMAGE_BYTES 256u
typedef bool (*VekIdentityTest)(const uint8_t* image);
typedef uint64_t (*VekIdentityMacType)(const uint8_t* image);
// Where the image's memory comes from, for a module that keeps its own
// allocator; without one the library's.
struct VekIdentityMemory {
  void* (*allocate)(uint32_t size);
  void (*release)(void* block);
};

// Whether the device at the location passes the test: a library location is
// read from its device record, any other from configuration space. False for
// a NULL location, a failed read or when the image cannot be allocated.
bool _VekIsSupportedDeviceByIdentity(DeviceLocation* location, VekIdentityTest test,
                                     const VekIdentityMemory* memory = nullptr);
// Whether an identity record passes the test; false for NULL or when the
// image cannot be allocated.
bool _VekIsSupportedIdentity(const VendorInformation* identity, VekIdentityTest test,
                             const VekIdentityMemory* memory = nullptr);
// The MAC type the module derives from the device's configuration space: 0
// first, 1 for a NULL argument, VEK_INVALID_PCI_SLOT when the image cannot be
// allocated, else the read's status (the type is set only when it read).
VekStatus _VekGetMacTypeByIdentity(DeviceLocation* location, uint64_t* macType,
                                   VekIdentityMacType typeOf,
                                   const VekIdentityMemory* memory = nullptr);

/* ------------------------------------------------------------------------ */
/* Branding                                                                 */
/* ------------------------------------------------------------------------ */

#define VEK_UNKNOWN_DEVICE_TEXT "Unknown Device"

// The fallback row every branding table ends with.
#define VEK_FALLBACK_LOOKUP_ROW                                                         \
  {                                                                                     \
    0xFFFF, 0xFFFF, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_REVISION, 0xFF, \
        VEK_UNKNOWN_DEVICE_TEXT, ""                                                     \
  }

// The branding text of the first row that matches the identity, else of the
// last row; *length gets the text's length when the text exists.
const char* _VekLookupBrandingString(VendorInformation* identity, uint32_t* length,
                                     const AdapterLookupEntry* table, uint32_t rows);
VekStatus _VekGetDeviceBrandingStringFromModuleTable(DeviceLocation* location, char* buffer,
                                                     uint32_t* capacityLength,
                                                     const AdapterLookupEntry* table,
                                                     uint32_t rows);
// The one delivery rule of every text the library hands out: the buffer gets
// the text cut at capacity - 1 characters and is always terminated (nothing
// is written for capacity 0); *capacityLength becomes the text's length. A
// capacity that cannot hold the text and its terminator (capacity <= length)
// gives VEK_NOT_ENOUGH_SPACE, else 0. So a buffer exactly as long as the text
// receives it cut by one character, and is told so.
VekStatus _VekDeliverText(const char* text, char* buffer, uint32_t* capacityLength);
// 0xC86A200D for the ids that mean no flash, else 0 and the chip table
// row's name (name may be NULL).
VekStatus _VekLookupFlashChipIdAndStatus(uint16_t flashId, const char** name);

// The library's own table, and each module's (module N defines its own; the
// tables of the empty modules 8 and 9 are the registry's).
extern const AdapterLookupEntry Global_GenericAdapterLookupTable[];
extern const AdapterLookupEntry Global_Module0AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module1AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module2AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module3AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module4AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module5AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module6AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module7AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module8AdapterLookupTable[];
extern const AdapterLookupEntry Global_Module9AdapterLookupTable[];
#define VEK_GENERIC_LOOKUP_ROWS 6u
#define VEK_MODULE8_LOOKUP_ROWS 1u
#define VEK_MODULE9_LOOKUP_ROWS 1u

/* ------------------------------------------------------------------------ */
/* Generic helpers and default operations                                   */
/* ------------------------------------------------------------------------ */

// Transmit-buffer pool (no handle test; the record is the module's).
VekStatus _VekAllocateTransmitBuffers(AdapterStructure* adapter, uint32_t count,
                                      uint32_t bufferSize, uint32_t alignment);
VekStatus _VekFreeTransmitBuffers(AdapterStructure* adapter);
uint32_t _VekGetTransmitBufferCount(AdapterStructure* adapter);
VekStatus _VekResetAllTransmitBuffers(AdapterStructure* adapter);
// A buffer index, or 0xFFFFFFFF when none is free.
uint32_t _VekGetNextAvailableTransmitBuffer(AdapterStructure* adapter, uint32_t queue);
VekStatus _VekIncrementTransmitBufferReferenceAt(AdapterStructure* adapter, uint32_t index,
                                                 uint32_t queue);
VekStatus _VekReleaseTransmitBufferAt(AdapterStructure* adapter, uint32_t* index, uint32_t queue);
// Default GetTransmitResourceCountOnQueue.
VekStatus _VekGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                              uint32_t* count);

// Generic descriptors (types 0-3 move 16 bytes, the others 32).
VEK_DESCRIPTOR* _VekSwapGenericDescriptor(VEK_DESCRIPTOR* descriptor, uint32_t type);
void _VekReturnGenericDescriptor(void* descriptorMemory, VEK_DESCRIPTOR* descriptor, uint32_t type,
                                 uint8_t direct);
VEK_DESCRIPTOR* _VekFetchGenericDescriptor(void* descriptorMemory, VEK_DESCRIPTOR* local,
                                           uint32_t type, uint8_t direct);
void _VekDebugPrintDescriptor(VEK_DESCRIPTOR* descriptor, uint32_t type);

// Registers and configuration space.
VekStatus _VekGenericReadMacRegister32Pci(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t* value);
VekStatus _VekGenericWriteMacRegister32Pci(VekAdapterHandle handle, uint32_t offset,
                                           uint32_t value);
uint16_t _VekReadPciExWord(VekAdapterHandle handle, uint32_t offset);
VekStatus _VekWritePciExWord(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekGenericReadMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
VekStatus _VekGenericWriteMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t value);
VekStatus _VekGenericGetMsiCapabilities(VekAdapterHandle handle, uint32_t* capabilityOffset,
                                        uint8_t* present);
VekStatus _VekGenericGetMsiXCapabilities(VekAdapterHandle handle, uint32_t* interruptMask,
                                         uint64_t* tableBarAddress, uint32_t* tableOffset,
                                         uint32_t* capabilityOffset, uint8_t* present);
VekStatus _VekGenericReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                         uint16_t* value);
VekStatus _VekGenericWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                          uint16_t value);

// Verification against an image.
VekStatus _VekGenericVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                                     uint32_t moduleId, uint32_t* mismatchOffset,
                                     VekProgressCallback progress);
VekStatus _VekVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image,
                          uint32_t imageSize, uint32_t* mismatchOffset,
                          VekProgressCallback progress);

// OTP over the OTP operations.
VekStatus _VekGetOtpSize(VekAdapterHandle handle, uint32_t* size);
VekStatus _VekReadOtp(VekAdapterHandle handle, uint8_t* buffer, uint32_t* bytesRead,
                      uint8_t* lockBits, uint32_t* lockBitCount);
VekStatus _VekWriteOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* bytesWritten,
                       uint8_t* lockBits, uint32_t* lockBitCount);
VekStatus _VekGetAvailableOtpSize(VekAdapterHandle handle, uint32_t* size);

VekStatus _VekGenericWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t wordCount, uint8_t copyAll, uint16_t* buffer,
                                              uint32_t bufferWordCount);
// Byte 2 of the address becomes base byte 2 + index (modulo 256).
VekStatus _VekComputeMacAddress(const uint8_t* base, uint32_t index, uint8_t* address);
VekStatus _VekGetPacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context);
VekStatus _VekSetupTsoDefaults(VekAdapterHandle handle);
VekStatus _VekSetupIpSecDefaults(VekAdapterHandle handle);
uint32_t _VekSetCurrentIpSecSa(VekAdapterHandle handle, uint32_t index,
                               IpSecAssociation* association);
uint32_t _VekGetCurrentIpSecSa(VekAdapterHandle handle, IpSecAssociation* association);
void _VekStrUpper(char* text);

// The published RSS verification key (40 bytes) and the CRC-8 table of
// polynomial 0x07.
extern const uint8_t VekRssRandomKey[40];
extern const uint8_t Global_CrcTable[256];

/* ------------------------------------------------------------------------ */
/* Link modes                                                               */
/* ------------------------------------------------------------------------ */

struct LinkModeEntry {
  uint8_t Used;
  uint32_t Code;
  char Name[128];
};

#define VEK_LINK_MODE_ENTRIES 128
extern LinkModeEntry Global_LinkModeStruct[VEK_LINK_MODE_ENTRIES];

// Registers the code with its name once; returns the code.
uint32_t _VekMakeLinkMode(uint32_t code, const char* name);

/* ------------------------------------------------------------------------ */
/* NIC flash: chip table and identification                                 */
/* ------------------------------------------------------------------------ */

#define VEK_FLASH_CHIP_TABLE_ROWS 61
extern const FlashChipEntry Global_FlashChipTable[VEK_FLASH_CHIP_TABLE_ROWS];

// True with the row of a listed id; otherwise *id becomes 0xFDFD and the
// generic row 0 is handed out.
bool _VekGetFlashChipInformationById(uint16_t* id, const FlashChipEntry** row);
bool _VekSerialGetFlashIdAndSizeJedec(AdapterStructure* adapter, uint32_t* size, uint16_t* id,
                                      const FlashChipEntry** row);
bool _VekSerialGetFlashIdAndSizeLegacy(AdapterStructure* adapter, uint32_t* size, uint16_t* id,
                                       const FlashChipEntry** row);
VekStatus _VekSerialGetFlashIdGeneric(AdapterStructure* adapter, uint16_t* id);
VekStatus _VekSerialGetFlashInformation(AdapterStructure* adapter);
VekStatus _VekSerialPopulateFlashInformation(AdapterStructure* adapter, const FlashChipEntry* row,
                                             uint32_t size);
VekStatus _VekGetFlashIdAndSize(AdapterStructure* adapter, uint32_t* size, uint16_t* id);
uint32_t _VekGetFlashSizeById(uint16_t id);

/* ------------------------------------------------------------------------ */
/* NIC flash: bit-banged serial flash                                       */
/* ------------------------------------------------------------------------ */

// Line primitives: one read-modify-write of the MAC register named in
// FlashInfo each. Set CS 1 deselects the part.
void _VekSerialFlashSetCS(AdapterStructure* adapter, uint8_t value);
void _VekSerialFlashSetSI(AdapterStructure* adapter, uint8_t value);
void _VekSerialFlashRaiseClock(AdapterStructure* adapter);
void _VekSerialFlashLowerClock(AdapterStructure* adapter);
uint8_t _VekSerialFlashGetSO(AdapterStructure* adapter);
void _VekSerialFlashClockOutBit(AdapterStructure* adapter, uint8_t bit);
void _VekSerialFlashClockOutCommand(AdapterStructure* adapter, uint8_t command);
uint8_t _VekSerialFlashClockInBit(AdapterStructure* adapter);
void _VekSerialFlashWriteEnable(AdapterStructure* adapter);
void _VekSerialFlashWriteDisable(AdapterStructure* adapter);
uint8_t _VekSerialFlashReadStatusRegister(AdapterStructure* adapter);
// The UnprotectFlash operation of bit-banged parts.
VekStatus _VekSerialFlashWriteStatusRegister(VekAdapterHandle handle, uint8_t unprotect);

VekStatus VekSerialReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekSerialReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus VekSerialReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekSerialWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekSerialWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus VekSerialWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// VekSerialReadFlashImageFromOffset is public (vek.h).
VekStatus VekSerialReadFlashImage(VekAdapterHandle handle, uint32_t length, uint8_t* buffer);
VekStatus VekEraseFlashSectorRange(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus _VekSerialEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus _VekEraseFlashSectors(AdapterStructure* adapter, uint32_t size, uint8_t opcode,
                                uint32_t unit);
VekStatus VekEraseSectorsForImage(VekAdapterHandle handle, uint32_t size);
VekStatus _VekSerialEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekAtmelSerialFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer,
                                         uint32_t length, uint32_t flashOffset,
                                         VekProgressCallback progress);
VekStatus _VekSstSerialFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                       uint32_t flashOffset, VekProgressCallback progress);
// The steps of the two image writers. A page-program group: the first step
// enables writing, selects the part and sends the command, the address and
// the first byte; every next step clocks one more byte into the selected
// part. An auto-address-increment group: the first step sends the command,
// the address and the first unit of count bytes (1 or 2), every next step
// the command and the next unit; each step is its own select cycle and
// leaves the part 21 us to program.
VekStatus _VekAtmelSerialWriteFlashFirst8(AdapterStructure* adapter, uint32_t address,
                                          uint8_t value);
VekStatus _VekAtmelSerialWriteFlashNext8(AdapterStructure* adapter, uint8_t value);
VekStatus _VekSstSerialWriteFlashFirst8(AdapterStructure* adapter, uint32_t address,
                                        const uint8_t* bytes, uint32_t count);
VekStatus _VekSstSerialWriteFlashNext8(AdapterStructure* adapter, const uint8_t* bytes,
                                       uint32_t count);

/* ------------------------------------------------------------------------ */
/* NIC flash: the mapped window and parallel parts                          */
/* ------------------------------------------------------------------------ */

VekStatus VekMemReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekMemReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus VekMemReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekMemWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekMemWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus VekMemWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// The plain forms framed by flash ownership, unless the caller holds it.
VekStatus VekMemReadFlash8WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekMemReadFlash16WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus VekMemReadFlash32WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekMemWriteFlash8WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekMemWriteFlash16WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus VekMemWriteFlash32WithSemaphore(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus VekMemReadFlashData(VekAdapterHandle handle, uint32_t offset, uint32_t length,
                              uint8_t* buffer, VekProgressCallback progress);
// *size in: the buffer's capacity; VEK_NOT_ENOUGH_SPACE with the flash size.
VekStatus VekMemReadFlashImageWithSemaphore(VekAdapterHandle handle, uint8_t* buffer,
                                            uint32_t* size, VekProgressCallback progress);
VekStatus _VekFlashWaitBit6Toggle(AdapterStructure* adapter);
VekStatus _VekNonPollingFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                        VekProgressCallback progress);
VekStatus _VekPollingFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                     VekProgressCallback progress);
VekStatus _VekPageFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                  VekProgressCallback progress);
// 1 when some byte below the flash size is not 0xFF.
uint8_t _VekCheckFlashFilled(AdapterStructure* adapter);
VekStatus _VekSixByteCommandErase(AdapterStructure* adapter);
VekStatus _VekTwoByteCommandErase(AdapterStructure* adapter);
VekStatus VekGenericEraseFlashImage(VekAdapterHandle handle);
VekStatus _VekSerialFlashUsingBarsWriteImage(AdapterStructure* adapter, uint8_t* buffer,
                                             uint32_t length, uint32_t flashOffset,
                                             VekProgressCallback progress);
VekStatus _VekSerialFlashUsingBarsWriteImageWithSemaphore(AdapterStructure* adapter,
                                                          uint8_t* buffer, uint32_t length,
                                                          uint32_t flashOffset,
                                                          VekProgressCallback progress);

/* ------------------------------------------------------------------------ */
/* NIC flash: the command-register engine                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekSetFlswFlashBurstCounter(AdapterStructure* adapter, uint32_t byteCount);
VekStatus _VekWriteFlswFlashCommand(AdapterStructure* adapter, uint32_t opcode, uint32_t address);
VekStatus _VekGetFlswFlashOperationDone(AdapterStructure* adapter, uint8_t* ready);
VekStatus _VekFlswReadData(AdapterStructure* adapter, uint32_t offset, uint8_t byteCount,
                           uint32_t* value);
VekStatus _VekFlswWriteData(AdapterStructure* adapter, uint32_t offset, uint8_t byteCount,
                            uint32_t value);
VekStatus VekFlswReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekFlswReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus VekFlswReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekFlswWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus VekFlswWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus VekFlswWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekFlswFlashWriteEnable(VekAdapterHandle handle);
VekStatus _VekFlswFlashWriteDisable(VekAdapterHandle handle);
VekStatus _VekFlswReadFlashData(AdapterStructure* adapter, uint32_t offset, uint32_t length,
                                uint8_t* buffer, VekProgressCallback progress);
VekStatus _VekFlswWriteFlashData(AdapterStructure* adapter, uint32_t offset, uint32_t length,
                                 uint8_t* buffer, VekProgressCallback progress);
VekStatus VekFlswEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus _VekFlswWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                   uint32_t flashOffset, VekProgressCallback progress);
VekStatus _VekFlswReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* size,
                                 VekProgressCallback progress);

/* ------------------------------------------------------------------------ */
/* NIC flash: generic image writers and NVM verify                          */
/* ------------------------------------------------------------------------ */

VekStatus VekGenericWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                      uint32_t flags, VekProgressCallback progress);
VekStatus VekGenericWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                    VekProgressCallback progress);
VekStatus VekGenericWriteFlashRegionEx(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                       uint32_t flashOffset, uint32_t flags,
                                       VekProgressCallback progress);
VekStatus VekGenericWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                     uint32_t flashOffset, VekProgressCallback progress);
VekStatus VekGenericWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image,
                                            uint32_t length, uint32_t flags,
                                            VekProgressCallback progress);
VekStatus VekGenericWriteSharedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                          VekProgressCallback progress);
VekStatus VekGenericVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                              uint32_t* failingModule, uint32_t* mismatchOffset,
                              VekProgressCallback progress);
VekStatus _VekWriteFlashVerifiedImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                      uint32_t flashOffset, VekProgressCallback progress);
// Always VEK_TIMEOUT_ERROR; nothing is erased.
VekStatus _VekGenericEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);

/* ------------------------------------------------------------------------ */
/* EEPROM checksums and size probe                                         */
/* ------------------------------------------------------------------------ */

// With an image the word comes from (goes to) the image, else the EEPROM.
VekStatus _VekReadEepromBuffer16(VekAdapterHandle handle, uint32_t word, uint16_t* image,
                                 uint32_t wordCount, uint16_t* value);
VekStatus _VekWriteEepromBuffer16(VekAdapterHandle handle, uint32_t word, uint16_t* image,
                                  uint32_t wordCount, uint16_t value);
VekStatus _VekCalculateEepromFwCrc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                   uint16_t start, uint8_t* crc, uint16_t* endIndex);
VekStatus _VekEvaluateEepromFwCrc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                  uint32_t start, uint8_t update);
VekStatus _VekCalculateEepromSidebandCrc(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t wordCount, uint16_t pointerIndex, uint8_t* crc,
                                         uint16_t* sectionStart);
VekStatus _VekEvaluateEepromSidebandCrc(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount, uint32_t pointerIndex, uint8_t update);
VekStatus _VekCalculateEepromAsf2Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                     uint32_t pointerIndex, uint8_t* crc, uint16_t* sectionStart);
VekStatus _VekEvaluateEepromAsf2Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint32_t pointerIndex, uint8_t update);
VekStatus _VekCalculateEepromAsf2Checksum(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount, uint16_t tableStart,
                                          uint16_t* checksum);
VekStatus _VekEvaluateEepromAsf2Checksum(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t wordCount, uint32_t unused1, uint32_t unused2,
                                         uint8_t update);
VekStatus _VekCalculateEepromAsf1Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                     uint32_t byteOffset, uint8_t* crc);
VekStatus _VekEvaluateEepromAsf1Crc(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint16_t crcWord, uint32_t byteOffset, uint8_t update);
// Also stores the size in the adapter's EEPROM information.
VekStatus _VekGenericDetectEepromSize(AdapterStructure* adapter, uint32_t* sizeInWords);

/* ------------------------------------------------------------------------ */
/* External PHYs                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaGetExternalPhyFirmwareVersion(VekAdapterHandle handle, uint16_t* version);
VekStatus _VekAquantiaPreparePhyFlash(VekAdapterHandle handle);
VekStatus _VekAquantiaReleasePhyFlash(VekAdapterHandle handle);
VekStatus _VekAquantiaDetectPhyFlash(VekAdapterHandle handle);
VekStatus _VekAquantiaErasePhyFlash(VekAdapterHandle handle);
VekStatus _VekAquantiaReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekAquantiaWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekReadPhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus _VekReadPhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekWritePhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus _VekWritePhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus _VekAquantiaReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                        VekProgressCallback progress);
VekStatus _VekAquantiaWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                         uint8_t eraseFirst, VekProgressCallback progress);
VekStatus _VekAquantiaWritePhyFlashPageGeneric(VekAdapterHandle handle, uint8_t* buffer,
                                               uint32_t length, uint32_t pageOffset);
VekStatus _VekAquantiaResetPhy(VekAdapterHandle handle);
VekStatus _VekAquantiaChangePhyNvrConfig(VekAdapterHandle handle, uint32_t dataBytes,
                                         uint32_t readData, uint32_t addressBytes);
VekStatus _VekAquantiaSetPhyFlashOffset(VekAdapterHandle handle, uint32_t address);
bool _VekAquantiaIsPhyFlashBusy(VekAdapterHandle handle);
// The NVR interface is busy (NVR control bit 8); a failed read counts as busy.
bool _VekAquantiaIsPhyNvrBusy(VekAdapterHandle handle);

VekStatus _VekCortinaDetectI2CPhyEeprom(VekAdapterHandle handle);
VekStatus _VekCortinaDetectMdioPhyEeprom(VekAdapterHandle handle);
VekStatus _VekCortinaReadI2CPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekCortinaWriteI2CPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus _VekCortinaReadI2CPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                            uint16_t* value);
VekStatus _VekCortinaWriteI2CPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                             uint16_t value);
VekStatus _VekCortinaReadMdioPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus _VekCortinaWriteMdioPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
uint32_t _VekCortinaGetI2CPhyAddress(VekAdapterHandle handle);
VekStatus _VekCortinaReadPhyEeprom8Unlocked(VekAdapterHandle handle, uint16_t address,
                                            uint8_t* value);
VekStatus _VekCortinaWritePhyEeprom8Unlocked(VekAdapterHandle handle, uint16_t address,
                                             uint8_t value);
// The PhyEeprom8 slots pass a u32 offset; the part's addresses fit 16 bits.
VekStatus _VekCortinaReadPhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t* value);
VekStatus _VekCortinaWritePhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t value);
VekStatus _VekCortinaErasePhyEeprom(VekAdapterHandle handle);
VekStatus _VekCortinaReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t count,
                                        VekProgressCallback progress);
VekStatus _VekCortinaWritePhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                         uint8_t unused, VekProgressCallback progress);
VekStatus _VekCortinaReloadPhyEeprom(VekAdapterHandle handle);
VekStatus _VekCortinaGetPhyFirmwareVersion(VekAdapterHandle handle, uint16_t* version);
VekStatus _VekCortinaGetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                             PhyFirmwareVersionRecord* version);
VekStatus _VekCortinaGetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                   char* text, uint32_t textSize);
VekStatus _VekQa07GetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                          PhyFirmwareVersionRecord* version);
VekStatus _VekQa07GetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                char* text, uint32_t textSize);

/* ------------------------------------------------------------------------ */
/* Layouts fixed by the modules, the callers and the helper driver          */
/* ------------------------------------------------------------------------ */

static_assert(sizeof(DeviceLocation) == 16, "a location is 16 bytes");
static_assert(sizeof(VEK_DEVICE) == 140 && offsetof(VEK_DEVICE, Location) == 123,
              "the location sits at byte 123 of the 140-byte device record");
static_assert(sizeof(VendorInformation) == 10, "the PCI identity is 10 bytes");
static_assert(sizeof(AdapterLookupEntry) == 32, "a branding row is 32 bytes");
static_assert(sizeof(LinkSettings) == 36, "link settings are 36 bytes");
static_assert(sizeof(LinkState) == 36, "the link state is as long as the settings");
static_assert(sizeof(VEK_DESCRIPTOR) == 32, "the generic descriptor is 32 bytes");
static_assert(sizeof(AdminQDescriptor) == VEK_ADMINQ_DESCRIPTOR_SIZE,
              "the admin-queue descriptor is 32 bytes");
static_assert(sizeof(TransmitBuffer) == 24, "a transmit buffer record is 24 bytes");
static_assert(sizeof(PacketContextInfo) == 36 && offsetof(PacketContextInfo, Changed) == 29,
              "the packet context is 36 bytes with the changed flag at byte 29");
static_assert(sizeof(TimesyncValue) == 16, "a time value is 16 bytes");
static_assert(sizeof(TsoParams) == 4, "TSO parameters");
static_assert(sizeof(MacSecParams) == 220, "MACsec parameters");
static_assert(sizeof(IpSecParams) == 16 && offsetof(IpSecParams, CurrentAssociation) == 10 &&
                  offsetof(IpSecParams, TransmitEnable) == 11 && offsetof(IpSecParams, Skip) == 14,
              "IPsec parameters");
static_assert(sizeof(IpSecAssociation) == 56, "a security association is 56 bytes");
static_assert(sizeof(TupleFilter) == 20, "a tuple filter is 20 bytes");
static_assert(sizeof(TupleParams) == 232 && offsetof(TupleParams, Generated) == 32,
              "5-tuple parameters");
static_assert(sizeof(RssParams) == 12, "RSS parameters");
static_assert(sizeof(FlowDirectorFilter) == 64, "a flow-director filter is 64 bytes");
static_assert(sizeof(FlowDirectorParams) == 664 && offsetof(FlowDirectorParams, Generated) == 24,
              "flow-director parameters");
static_assert(sizeof(TimesyncParams) == 56 &&
                  offsetof(TimesyncParams, SystemTimerResolution) == 8 &&
                  offsetof(TimesyncParams, TargetTimeClockPeriod) == 24 &&
                  offsetof(TimesyncParams, SdpDelay) == 40 &&
                  offsetof(TimesyncParams, SdpOutput) == 48,
              "time-sync parameters");
static_assert(sizeof(PhyFlashInfo) == 16, "PHY flash information");
static_assert(sizeof(PhyEepromInfo) == 12, "PHY EEPROM information");

static_assert(sizeof(FlashInfo) == 160, "FlashInfo is 160 bytes");
static_assert(offsetof(FlashInfo, FlashId) == 0 && offsetof(FlashInfo, FlashSize) == 4 &&
                  offsetof(FlashInfo, ChipSize) == 8 && offsetof(FlashInfo, FlashAddress) == 16 &&
                  offsetof(FlashInfo, FlashWindow) == 24 && offsetof(FlashInfo, ModuleWord) == 32,
              "FlashInfo: identity and window");
static_assert(offsetof(FlashInfo, ClockSelectRegister) == 48 &&
                  offsetof(FlashInfo, ClockMask) == 52 && offsetof(FlashInfo, SelectMask) == 56 &&
                  offsetof(FlashInfo, DataRegister) == 60 &&
                  offsetof(FlashInfo, DataInMask) == 64 && offsetof(FlashInfo, DataOutMask) == 68 &&
                  offsetof(FlashInfo, DataOutShift) == 72 && offsetof(FlashInfo, BeginHook) == 80 &&
                  offsetof(FlashInfo, EndHook) == 88,
              "FlashInfo: bit-bang interface");
static_assert(offsetof(FlashInfo, CommandRegister) == 96 &&
                  offsetof(FlashInfo, CommandDataRegister) == 100 &&
                  offsetof(FlashInfo, BurstRegister) == 104,
              "FlashInfo: command-register engine");
static_assert(offsetof(FlashInfo, ChipTableId) == 112 && offsetof(FlashInfo, Kind) == 136 &&
                  offsetof(FlashInfo, ChipEraseOpcode) == 140 &&
                  offsetof(FlashInfo, SectorEraseOpcode) == 141 &&
                  offsetof(FlashInfo, BlockEraseOpcode) == 142 &&
                  offsetof(FlashInfo, Populated) == 149 &&
                  offsetof(FlashInfo, ReadOwnershipHeld) == 153 &&
                  offsetof(FlashInfo, WriteOwnershipHeld) == 154,
              "FlashInfo: chip-table copy and ownership");

static_assert(VEK_SLOT_COUNT == VEK_OPERATION_SLOTS, "the slot list has a row per slot");
static_assert(sizeof(AdapterFunctions) == VEK_SLOT_COUNT * sizeof(void*), "one pointer per slot");
// Each row carries its own number: the rows run unbroken from the first slot,
// so the last row's number is VEK_LAST_SLOT.
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  static_assert(VEK_SLOT_NUMBER(operation) == number &&                                         \
                    VEK_FIRST_SLOT + VekSlotListRow_##operation == number,                      \
                "slot order");
#include "vek_adapter_slots.def"
#undef VEK_SLOT
static_assert(sizeof(AdapterPrivateFunctions) == VEK_PRIVATE_SLOT_COUNT * sizeof(void*),
              "29 private operations");
static_assert(offsetof(AdapterPrivateFunctions, GetOriginalETrackIdOffset) == 26 * sizeof(void*) &&
                  offsetof(AdapterPrivateFunctions, AquantiaWritePhyFlashPage) ==
                      28 * sizeof(void*),
              "private slot order");

#include "vek/src/adapter/module_access.h"
