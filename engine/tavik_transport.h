// The Tavik transport: the only code that touches the operating system's
// host-to-engine character device. It finds the device node of the engine's
// host-interface PCI function in sysfs, opens one connection per engine
// client (named by a 16-byte GUID), writes one request, waits for and reads
// one reply, and closes the connection again.
#pragma once

#include "framework/tool_types.h"

// Result codes of the transport (rows of the error catalogue).
constexpr u32 kErrTavikWrite = 23;           // short write or write/select error
constexpr u32 kErrTavikTimeout = 25;         // no reply within the time-out
constexpr u32 kErrTavikNoMessage = 33;       // read error or empty read
constexpr u32 kErrTavikBufferTooSmall = 35;  // request or reply too long
constexpr u32 kErrTavikReplyLength = 240;    // reply shorter than required
constexpr u32 kErrTavikNoDriver = 242;       // device node not found or busy

// Connect-client request of the driver: read-write, type 'H', number 1, on a
// 16-byte block (client GUID in; u32 maximum message length at byte 0 and u8
// protocol version at byte 4 out).
constexpr unsigned long kTavikConnectClientIoctl = 0xC0104801ul;
constexpr u32 kTavikConnectBlockSize = 16;

// Default reply time-out when a caller passes 0.
constexpr u32 kTavikDefaultTimeoutMs = 10000;
// Time-outs the request families use.
constexpr u32 kTavikEngineTimeoutMs = 10000;
constexpr u32 kTavikMcaTimeoutMs = 5000;

// Size of the device node path buffer: "/dev/" and the node's name.
constexpr u32 kTavikDevicePathSize = 262;

// A client GUID as the connect block carries it: the in-memory layout, the
// first three groups little-endian.
struct TavikGuid {
  u8 bytes[16];
};

// One connection to one engine client. A fresh handle is closed: all bytes
// zero and the descriptor -1.
struct TavikHandle {
  u8 guid[16] = {};          // the client connected to; zero when closed
  u8 protocolVersion = 0;    // returned by the connect request
  u8 reserved1[3] = {};      // cleared together with the maximum length
  u32 maxMessageLength = 0;  // bounds every request and reply
  u8 reserved2 = 0;          // cleared on disconnect
  i32 fd = -1;               // the open device node; -1 when closed
  i32 connected = 0;         // 1 after a successful connect
};

// The engine clients the tools use, by their row in GuidList.
enum TavikClientIndex : u32 {
  kGuidManagementApp = 0,  // 12-byte-header management-application requests
  kGuidFwUpdate = 1,       // partition attributes and firmware update
  kGuidKeyProvisionInfo = 4,
  kGuidEngineMgmt = 5,  // 4-byte-header requests; MCA too at protocol version 1
  kGuidMca = 6,         // MCA client when the engine-management client is not usable
  kGuidKeybox = 7,
  kGuidTouch = 8,  // reached on the third host-interface function
  kGuidHdcpRx = 9,
};
constexpr u32 kGuidListCount = 15;
extern const TavikGuid GuidList[kGuidListCount];

// Selects the host-interface function 0000:00:16.0 (selector 0 and any value
// other than 1 and 2), 00:16.1 (1) or 00:16.4 (2) and records its device
// node path. 0 or 242.
ToolErrorCode SetTavikDevice(i32 selector);
// The recorded device node path, or nullptr while none is recorded.
const char* GetTavikDevicePath();
// Forgets the recorded node path (start of a tool run).
void ResetTavikTransport();

// Opens the device node and connects the handle to the client. 0, 3 or 242.
ToolErrorCode TavikConnectClient(TavikGuid guid, TavikHandle* handle);
// Closes the connection and clears the handle. 0, or 3 for a missing handle.
ToolErrorCode TavikUninitialize(TavikHandle* handle);
// Writes one request. 0, 3, 23 or 35.
ToolErrorCode TavikSendMessage(TavikHandle* handle, const void* data, u32 length);
// Waits for and reads one reply; *size is the buffer size on entry and the
// received length on success. 0, 3, 23, 25 or 33.
ToolErrorCode TavikReceiveMessage(TavikHandle* handle, void* buffer, u32* size, u32 timeoutMs);
// One request and its reply on a connected handle; *replyLength is the reply
// buffer size on entry and the received length on success.
ToolErrorCode TavikCmd(TavikHandle* handle, const void* request, u64 requestLength, void* reply,
                       u64* replyLength, u32 timeoutMs);
// Connect, TavikCmd, minimum-length check (240), disconnect.
ToolErrorCode TavikCmdGuid(const TavikGuid* guid, const void* request, u64 requestLength,
                           void* reply, u64* replyLength, u64 minReplyLength, u32 timeoutMs);
// Connect, TavikCmd into a buffer of the client's maximum message length,
// disconnect. *reply is allocated here and freed by the caller with
// ZelFreeMemory, also on failure; *replyLength is the received length on
// success.
ToolErrorCode TavikCmdGuidAlloc(const TavikGuid* guid, const void* request, u64 requestLength,
                                u8** reply, u64* replyLength, u32 timeoutMs);
// Connects the handle to the client that serves MCA requests: the
// engine-management client when its protocol version is 1, else the MCA
// client.
ToolErrorCode TavikGetMCAClient(TavikHandle* handle);
// Maximum message length of a connected handle. 0 or 3.
ToolErrorCode TavikClientBufferSize(TavikHandle* handle, u64* size);
// A zero-filled buffer of the maximum message length, freed by the caller
// with ZelFreeMemory. 0, 3 or 5.
ToolErrorCode TavikClientAllocBuffer(TavikHandle* handle, void** buffer, u64* size);
// Version text of the host-to-engine driver, "Not Available" when it cannot
// be read.
ToolErrorCode GetTavikVersion(char* text, u32 size);
