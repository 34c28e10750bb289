// The connection of the remote-device bridge: a Unix-domain stream socket to
// a device model that runs in another process, one request line out and one
// reply line back, numbers in hexadecimal with "0x":
//   readb|readw|readl|readq ADDR           -> "OK VALUE"
//   writeb|writew|writel|writeq ADDR VALUE -> "OK"
//   inb|inw|inl PORT                       -> "OK VALUE"
//   outb|outw|outl PORT VALUE              -> "OK"
//   read ADDR SIZE                         -> "OK 0x" and the bytes as hex digits
//   write ADDR SIZE 0xBYTES                -> "OK"
//   clock_step NS                          -> "OK" and the remote clock in ns
// Lines that begin with "IRQ" may come at any time and are skipped; any other
// reply is an error, but for a peer without a virtual clock, which answers
// "FAIL Unknown command" to clock_step: that is said once (in the trace,
// "bridge.notice", and on the emulator's standard error) and the peer's
// clock is left alone from then on, as with bridge.clock=none. The first failure (a peer that is
// silent past the reply time-out, closes, or answers something else) is reported once, in the trace
// and on the emulator's standard error, and the link is dead from then on:
// reads answer all ones and writes are dropped at once, so that the library
// runs into its own time-outs in virtual time and never waits on the peer
// again.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace emu {

class EmulatedPlatform;

struct RemoteLinkOptions {
  std::string path;            // the socket's path
  int replyTimeoutMs = 2000;   // real time a reply may take
  bool clockStep = true;       // the peer's clock follows the virtual one
  bool traceRequests = false;  // every request and reply in the trace ("bridge")
};

class RemoteLink {
 public:
  RemoteLink(EmulatedPlatform& platform, const RemoteLinkOptions& options);
  ~RemoteLink();
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;

  // Connects; false with the reason (the link is dead then).
  bool Connect(std::string* error);

  // width 1, 2, 4 or 8 (ports: 1, 2 or 4).
  uint64_t Read(unsigned width, uint64_t address);
  void Write(unsigned width, uint64_t address, uint64_t value);
  uint64_t In(unsigned width, uint32_t port);
  void Out(unsigned width, uint32_t port, uint64_t value);
  // Block accesses of the peer's memory, cut into requests of at most
  // kBlockBytes; false when the link failed (the bytes read are all ones).
  static constexpr uint64_t kBlockBytes = 4096;
  bool ReadBlock(uint64_t address, uint8_t* bytes, uint64_t length);
  bool WriteBlock(uint64_t address, const uint8_t* bytes, uint64_t length);

  // Byte accesses of the peer's plain memory (DMA memory: no register, no
  // side effect of a read), as a copy into or out of mapped memory makes
  // them one byte after the other. A run of bytes written at consecutive
  // addresses goes as one block write, sent before any other request; a
  // byte read fetches the bytes after it (up to end) in one block read, and
  // the next byte of the sweep is served from there while no other request
  // came between. A read of any other address asks the peer again.
  uint8_t SweepRead(uint64_t address, uint64_t end);
  void SweepWrite(uint64_t address, uint8_t value);
  static constexpr uint64_t kSweepReadBytes = 1024;

  bool Dead() const { return dead_; }
  const std::string& Error() const { return error_; }
  uint64_t Requests() const { return requests_; }
  // The peer's clock as its last clock step answered it.
  uint64_t RemoteClockNs() const { return remoteClockNs_; }
  // Whether the peer's clock still follows the virtual one.
  bool StepsClock() const { return options_.clockStep; }

 private:
  // Sends the line and takes the reply after "OK" (without the space); false
  // when the link is or becomes dead. With refusal given, a "FAIL" reply is
  // handed back there (false, the link alive) for the caller to judge.
  bool Exchange(const std::string& request, std::string* value, std::string* refusal = nullptr);
  bool ExchangeNumber(const std::string& request, uint64_t* value);
  bool SendLine(const std::string& line);
  bool ReceiveLine(std::string* line);
  void StepClock();
  void Fail(const std::string& request, const std::string& what);
  // Sends the bytes a write sweep holds and forgets a read sweep's: before
  // every request but the sweeps' own.
  void EndSweeps();

  EmulatedPlatform& platform_;
  RemoteLinkOptions options_;
  int fd_ = -1;
  bool dead_ = false;
  std::string error_;
  std::string pending_;  // bytes received after the last line
  uint64_t requests_ = 0;
  uint64_t clockSyncedNs_ = 0;
  uint64_t remoteClockNs_ = 0;
  // The sweeps: bytes to write from writeAt_, bytes read from readAt_ of
  // which the next to serve is at readNext_.
  uint64_t writeAt_ = 0;
  std::vector<uint8_t> writeBytes_;
  uint64_t readAt_ = 0;
  uint64_t readNext_ = 0;
  std::vector<uint8_t> readBytes_;
  bool inSweep_ = false;
};

}  // namespace emu
