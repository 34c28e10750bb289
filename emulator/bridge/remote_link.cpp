/*
 * Turns register, port and block accesses into text requests on a Unix socket and the replies back
 * into numbers. The accessors run StepClock first, so the peer hears of passed virtual time, then
 * build a request for Exchange, which sends one line and waits for its reply. Byte sweeps gather
 * in writeBytes_ and readBytes_; Exchange calls EndSweeps before a request from outside them,
 * which keeps held writes ahead of it. Errors end in Fail, which sets dead_ and closes the socket,
 * and Exchange then refuses at once.
 */
#include "emulator/bridge/remote_link.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "emulator/core/platform.h"

namespace emu {
namespace {

std::string Hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

const char* WidthSuffix(unsigned width) {
  switch (width) {
    case 1:
      return "b";
    case 2:
      return "w";
    case 8:
      return "q";
    default:
      return "l";
  }
}

// Width 8 has its own case because shifting a 64-bit value by 64 is undefined; width 2 gives (1 <<
// 16) - 1 = 0xffff.
uint64_t AllOnes(unsigned width) { return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1; }

// A hexadecimal number with its "0x" (the whole text), as the protocol
// writes them.
bool ParseNumber(const std::string& text, uint64_t* value) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  // 18 characters are "0x" and 16 digits, exactly 64 bits, so the shift below cannot push a digit
  // out.
  if (text.size() > 18) return false;
  uint64_t v = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    v = v << 4 | static_cast<uint64_t>(digit);
  }
  *value = v;
  return true;
}

// Real time, for the reply deadline: virtual time stands still while the process waits in poll.
uint64_t RealMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

RemoteLink::RemoteLink(EmulatedPlatform& platform, const RemoteLinkOptions& options)
    : platform_(platform), options_(options) {}

RemoteLink::~RemoteLink() {
  // Bytes still held by a write sweep go out while the socket is open. This uses the platform's
  // clock and may use its trace, so the platform must outlive the link.
  EndSweeps();
  if (fd_ >= 0) close(fd_);
}

bool RemoteLink::Connect(std::string* error) {
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, since the copy below includes the terminating zero.
  if (options_.path.empty() || options_.path.size() >= sizeof(address.sun_path)) {
    Fail("", "the socket path \"" + options_.path + "\" is empty or too long");
  } else {
    memcpy(address.sun_path, options_.path.c_str(), options_.path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      Fail("", std::string("cannot make a socket: ") + strerror(errno));
    } else if (connect(fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
      Fail("", std::string("cannot connect: ") + strerror(errno));
    }
  }
  // Time before the connection is not passed on: the first clock step counts from here.
  clockSyncedNs_ = platform_.clock.NowNs();
  if (dead_ && error != nullptr) *error = error_;
  return !dead_;
}

void RemoteLink::Fail(const std::string& request, const std::string& what) {
  // Later failures follow from the first one, so the first reason stays in error_.
  if (dead_) return;
  dead_ = true;
  error_ = "remote device at " + options_.path + ": " + what;
  if (!request.empty()) error_ += " (request \"" + request + "\")";
  error_ += "; its registers read all ones from now on";
  platform_.trace.Add("bridge.error", error_);
  fprintf(stderr, "emulate: %s\n", error_.c_str());
  if (fd_ >= 0) {
    close(fd_);
    // Keeps the destructor from closing the same descriptor number again.
    fd_ = -1;
  }
}

bool RemoteLink::SendLine(const std::string& line) {
  std::string out = line + "\n";
  size_t sent = 0;
  while (sent < out.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end the
    // process. send may take only part of a long line, hence the loop.
    ssize_t n = send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(line, std::string("cannot send: ") + (n < 0 ? strerror(errno) : "nothing sent"));
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RemoteLink::ReceiveLine(std::string* line) {
  // Fixed before the loop, so a reply that arrives in pieces does not restart the time-out.
  uint64_t deadline = RealMs() + static_cast<uint64_t>(options_.replyTimeoutMs);
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    uint64_t now = RealMs();
    int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
    struct pollfd ready = {fd_, POLLIN, 0};
    int r = poll(&ready, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return false;  // the caller names the request
    char buffer[8192];
    ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // recv reports a closed peer as 0 without setting errno; EPIPE is put there for Exchange to
      // tell it from a time-out.
      errno = n == 0 ? EPIPE : errno;
      return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
    // A reply line is never longer than a block's digits and its header.
    if (pending_.size() > 4 * kBlockBytes && pending_.find('\n') == std::string::npos) {
      errno = EMSGSIZE;
      return false;
    }
  }
}

bool RemoteLink::Exchange(const std::string& request, std::string* value, std::string* refusal) {
  // The sweeps' own requests skip this, or EndSweeps and Exchange would call each other. The flush
  // can itself kill the link, so dead_ is tested after it.
  if (!inSweep_) EndSweeps();
  if (dead_) return false;
  ++requests_;
  if (!SendLine(request)) return false;
  std::string line;
  for (;;) {
    // ReceiveLine tells its failures apart through errno alone, and a time-out sets none, so an
    // older value must not remain.
    errno = 0;
    if (!ReceiveLine(&line)) {
      int error = errno;
      Fail(request, error == 0
                        ? "no reply within " + std::to_string(options_.replyTimeoutMs) + " ms"
                    : error == EPIPE    ? std::string("the peer closed the connection")
                    : error == EMSGSIZE ? std::string("a reply line without an end")
                                        : std::string("cannot receive: ") + strerror(error));
      return false;
    }
    if (line.compare(0, 3, "IRQ") == 0) continue;
    break;
  }
  if (options_.traceRequests) platform_.trace.Add("bridge", request + " -> " + line);
  if (line == "OK") {
    value->clear();
    return true;
  }
  if (line.compare(0, 3, "OK ") == 0) {
    *value = line.substr(3);
    return true;
  }
  // Only a caller that passes refusal gets a FAIL reply back with the link alive; for the others
  // it falls through to Fail.
  if (refusal != nullptr && line.compare(0, 5, "FAIL ") == 0) {
    *refusal = line;
    return false;
  }
  Fail(request, "unexpected reply \"" + line.substr(0, 80) + "\"");
  return false;
}

bool RemoteLink::ExchangeNumber(const std::string& request, uint64_t* value) {
  std::string text;
  if (!Exchange(request, &text)) return false;
  if (!ParseNumber(text, value)) {
    Fail(request, "unexpected value \"" + text.substr(0, 80) + "\"");
    return false;
  }
  return true;
}

void RemoteLink::StepClock() {
  if (dead_ || !options_.clockStep) return;
  uint64_t now = platform_.clock.NowNs();
  if (now <= clockSyncedNs_) return;
  const std::string request = "clock_step " + Hex(now - clockSyncedNs_);
  std::string text, refusal;
  if (Exchange(request, &text, &refusal)) {
    uint64_t remote = 0;
    if (!ParseNumber(text, &remote)) {
      Fail(request, "unexpected value \"" + text.substr(0, 80) + "\"");
      return;
    }
    remoteClockNs_ = remote;
    // Moves only after a reply that parsed, together with remoteClockNs_.
    clockSyncedNs_ = now;
    return;
  }
  // Exchange also returns false for a dead link, which is reported already; past this line the
  // link is alive and refusal holds the FAIL line.
  if (dead_) return;
  static const char kNoClock[] = "FAIL Unknown command";
  // Compares the prefix without its terminating zero, so the peer may add text after it; any other
  // FAIL kills the link.
  if (refusal.compare(0, sizeof(kNoClock) - 1, kNoClock) != 0) {
    Fail(request, "unexpected reply \"" + refusal.substr(0, 80) + "\"");
    return;
  }
  // A peer without a virtual clock: it runs on its own time from now on.
  options_.clockStep = false;
  std::string notice = "remote device at " + options_.path + ": the peer has no clock (\"" +
                       refusal.substr(0, 80) +
                       "\" to clock_step); its clock is left alone from now on, as with "
                       "bridge.clock=none";
  platform_.trace.Add("bridge.notice", notice);
  fprintf(stderr, "emulate: %s\n", notice.c_str());
}

uint64_t RemoteLink::Read(unsigned width, uint64_t address) {
  StepClock();
  uint64_t value = 0;
  if (!ExchangeNumber(std::string("read") + WidthSuffix(width) + " " + Hex(address), &value)) {
    return AllOnes(width);
  }
  // Bits above the access width are dropped, even if the peer sends them.
  return value & AllOnes(width);
}

void RemoteLink::Write(unsigned width, uint64_t address, uint64_t value) {
  StepClock();
  std::string ignored;
  // The result needs no check: a failure is already recorded in dead_ and error_, and the write is
  // simply lost.
  Exchange(std::string("write") + WidthSuffix(width) + " " + Hex(address) + " " +
               Hex(value & AllOnes(width)),
           &ignored);
}

uint64_t RemoteLink::In(unsigned width, uint32_t port) {
  StepClock();
  uint64_t value = 0;
  // The protocol has no 8-byte port access: width 8 becomes "inl", and a failed one answers
  // 0xffffffff.
  if (width > 4) width = 4;
  if (!ExchangeNumber(std::string("in") + WidthSuffix(width) + " " + Hex(port), &value)) {
    return AllOnes(width);
  }
  return value & AllOnes(width);
}

void RemoteLink::Out(unsigned width, uint32_t port, uint64_t value) {
  StepClock();
  if (width > 4) width = 4;
  std::string ignored;
  Exchange(
      std::string("out") + WidthSuffix(width) + " " + Hex(port) + " " + Hex(value & AllOnes(width)),
      &ignored);
}

bool RemoteLink::ReadBlock(uint64_t address, uint8_t* bytes, uint64_t length) {
  StepClock();
  for (uint64_t done = 0; done < length;) {
    // A length of 10000 goes as 4096, 4096 and 1808 bytes.
    uint64_t size = length - done < kBlockBytes ? length - done : kBlockBytes;
    std::string text;
    bool ok = Exchange("read " + Hex(address + done) + " " + Hex(size), &text);
    // Two digits a byte after "0x": 16 bytes must come as 34 characters. Checking this first keeps
    // the substr calls below in range.
    if (ok && (text.size() != 2 + 2 * size || text.compare(0, 2, "0x") != 0)) {
      Fail("read " + Hex(address + done) + " " + Hex(size),
           "a block of " + std::to_string(text.size() < 2 ? 0 : (text.size() - 2) / 2) +
               " bytes, not " + std::to_string(size));
      ok = false;
    }
    for (uint64_t i = 0; ok && i < size; ++i) {
      uint64_t byte = 0;
      ok = ParseNumber("0x" + text.substr(2 + 2 * i, 2), &byte);
      if (!ok) Fail("read " + Hex(address + done) + " " + Hex(size), "a block that is no hex");
      bytes[done + i] = static_cast<uint8_t>(byte);
    }
    if (!ok) {
      // Covers the failed block and all after it; blocks read before it keep their real bytes.
      memset(bytes + done, 0xFF, length - done);
      return false;
    }
    done += size;
  }
  return true;
}

bool RemoteLink::WriteBlock(uint64_t address, const uint8_t* bytes, uint64_t length) {
  StepClock();
  static const char kDigits[] = "0123456789abcdef";
  for (uint64_t done = 0; done < length;) {
    uint64_t size = length - done < kBlockBytes ? length - done : kBlockBytes;
    std::string request = "write " + Hex(address + done) + " " + Hex(size) + " 0x";
    for (uint64_t i = 0; i < size; ++i) {
      request += kDigits[bytes[done + i] >> 4];
      request += kDigits[bytes[done + i] & 0xF];
    }
    std::string ignored;
    // Blocks acknowledged before a failure stay written at the peer; the rest is not sent.
    if (!Exchange(request, &ignored)) return false;
    done += size;
  }
  return true;
}

void RemoteLink::EndSweeps() {
  readBytes_.clear();
  if (writeBytes_.empty() || inSweep_) return;
  std::vector<uint8_t> bytes;
  // The bytes leave the member before they are sent, so writeBytes_ is already empty when other
  // code looks at it during the request.
  bytes.swap(writeBytes_);
  inSweep_ = true;
  WriteBlock(writeAt_, bytes.data(), bytes.size());
  inSweep_ = false;
}

uint8_t RemoteLink::SweepRead(uint64_t address, uint64_t end) {
  // Only the exact next address is served from the fetched bytes. Reading the same byte twice asks
  // the peer again, and so does running past the last fetched byte.
  if (!readBytes_.empty() && address == readNext_ && address - readAt_ < readBytes_.size()) {
    ++readNext_;
    return readBytes_[address - readAt_];
  }
  // Held writes go out first, so the block read below sees them.
  EndSweeps();
  // An end at or below the address still fetches the one byte asked for.
  uint64_t length = end > address ? end - address : 1;
  if (length > kSweepReadBytes) length = kSweepReadBytes;
  std::vector<uint8_t> bytes(length);
  inSweep_ = true;
  bool read = ReadBlock(address, bytes.data(), length);
  inSweep_ = false;
  // Nothing is kept from a failed read, as readBytes_ was cleared above.
  if (!read) return 0xFF;
  readBytes_.swap(bytes);
  readAt_ = address;
  readNext_ = address + 1;
  return readBytes_[0];
}

void RemoteLink::SweepWrite(uint64_t address, uint8_t value) {
  // The fetched bytes may include the address written now and would be stale.
  readBytes_.clear();
  if (dead_) return;
  // A gap, a step back or a full block ends the run: after 0x1000 to 0x1fff, a byte for 0x2000
  // sends those 4096 and starts a new run.
  if (!writeBytes_.empty() && address == writeAt_ + writeBytes_.size() &&
      writeBytes_.size() < kBlockBytes) {
    writeBytes_.push_back(value);
    return;
  }
  EndSweeps();
  writeAt_ = address;
  writeBytes_.assign(1, value);
}

}  // namespace emu
