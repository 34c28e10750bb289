#include "tests/module0/line_protocol_server.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "emulator/platform/io_ports.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/physical_memory.h"

namespace geldatest {
namespace {

std::string Hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

bool Number(const std::string& text, uint64_t* value) {
  if (text.compare(0, 2, "0x") != 0 || text.size() < 3) return false;
  char* end = nullptr;
  *value = strtoull(text.c_str() + 2, &end, 16);
  return end != nullptr && *end == '\0';
}

unsigned Width(char suffix) {
  return suffix == 'b' ? 1 : suffix == 'w' ? 2 : suffix == 'l' ? 4 : suffix == 'q' ? 8 : 0;
}

uint64_t AllOnes(unsigned width) { return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1; }

}  // namespace

LineProtocolServer::LineProtocolServer(emu::EmulatedPlatform& board, Behaviour behaviour,
                                       unsigned answered)
    : board_(board), behaviour_(behaviour), answered_(answered) {
  char dir[] = "/tmp/vek-bridge-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    perror("mkdtemp");
    abort();
  }
  dir_ = dir;
  path_ = dir_ + "/device.sock";
  listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  if (listening_ < 0 ||
      bind(listening_, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listening_, 4) != 0) {
    perror("line-protocol server");
    abort();
  }
  thread_ = std::thread([this] { Serve(); });
}

LineProtocolServer::~LineProtocolServer() {
  stopping_ = true;
  shutdown(listening_, SHUT_RDWR);
  int fd = connection_.load();
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
  thread_.join();
  close(listening_);
  unlink(path_.c_str());
  rmdir(dir_.c_str());
}

void LineProtocolServer::Serve() {
  while (!stopping_) {
    int fd = accept(listening_, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    connection_ = fd;
    if (stopping_) shutdown(fd, SHUT_RDWR);
    ServeConnection(fd);
    connection_ = -1;
    close(fd);
  }
}

void LineProtocolServer::ServeConnection(int fd) {
  std::string pending;
  char buffer[16384];
  for (;;) {
    size_t end;
    while ((end = pending.find('\n')) == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      pending.append(buffer, static_cast<size_t>(n));
    }
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    unsigned seen = ++requests_;
    Behaviour now = seen > answered_ ? behaviour_.load() : Behaviour::kAnswers;
    if (now == Behaviour::kSilent) continue;
    if (now == Behaviour::kCloses) return;
    std::string reply = now == Behaviour::kGarbage ? "what?"
                        : now == Behaviour::kNoClock && line.compare(0, 11, "clock_step ") == 0
                            ? "FAIL Unknown command"
                            : Answer(line);
    if (behaviour_ == Behaviour::kInterrupts) reply = "IRQ 0x1\n" + reply;
    reply += "\n";
    if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
      return;
    }
  }
}

uint64_t LineProtocolServer::ConfigCycle(uint32_t port, unsigned width, const uint64_t* write) {
  if ((configAddress_ & 0x80000000u) == 0) return write ? 0 : AllOnes(width);
  emu::PciAddress at;
  at.bus = static_cast<uint8_t>(configAddress_ >> 16);
  at.device = static_cast<uint8_t>((configAddress_ >> 11) & 0x1F);
  at.function = static_cast<uint8_t>((configAddress_ >> 8) & 7);
  auto function = emu::Pci(board_)->Find(at);
  uint32_t offset = (configAddress_ & 0xFC) + (port - 0xCFC);
  if (!function) return write ? 0 : AllOnes(width);
  if (write) {
    function->ConfigWrite(offset, static_cast<uint32_t>(*write), width);
    return 0;
  }
  return function->ConfigRead(offset, width);
}

std::string LineProtocolServer::Answer(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return "ERR empty request";
  const std::string& verb = words[0];
  uint64_t a = 0, b = 0;
  auto memory = emu::PhysMem(board_);

  if (verb == "clock_step" && words.size() == 2 && Number(words[1], &a)) {
    ++clockSteps_;
    board_.clock.Advance(a);
    return "OK " + Hex(board_.clock.NowNs());
  }
  if ((verb == "read" || verb == "write") && words.size() >= 3 && Number(words[1], &a) &&
      Number(words[2], &b)) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "OK 0x";
    if (verb == "write" && (words.size() != 4 || words[3].size() != 2 + 2 * b)) {
      return "ERR block size";
    }
    for (uint64_t i = 0; i < b; ++i) {
      const emu::PhysicalMemory::Range* range = memory->Find(a + i, 1);
      if (verb == "read") {
        uint8_t byte =
            range ? static_cast<uint8_t>(range->model->Read(a + i - range->base, 1)) : 0xFF;
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
      } else if (range != nullptr) {
        uint64_t byte = strtoull(words[3].substr(2 + 2 * i, 2).c_str(), nullptr, 16);
        range->model->Write(a + i - range->base, byte, 1);
      }
    }
    return verb == "read" ? out : "OK";
  }
  if (verb.size() == 5 && verb.compare(0, 4, "read") == 0 && words.size() == 2 &&
      Number(words[1], &a) && Width(verb[4])) {
    unsigned width = Width(verb[4]);
    const emu::PhysicalMemory::Range* range = memory->Find(a, width);
    return "OK " + Hex(range ? range->model->Read(a - range->base, width) : AllOnes(width));
  }
  if (verb.size() == 6 && verb.compare(0, 5, "write") == 0 && words.size() == 3 &&
      Number(words[1], &a) && Number(words[2], &b) && Width(verb[5])) {
    unsigned width = Width(verb[5]);
    if (const emu::PhysicalMemory::Range* range = memory->Find(a, width)) {
      range->model->Write(a - range->base, b, width);
    }
    return "OK";
  }
  if (verb.size() == 3 && verb.compare(0, 2, "in") == 0 && words.size() == 2 &&
      Number(words[1], &a) && Width(verb[2]) && Width(verb[2]) <= 4) {
    unsigned width = Width(verb[2]);
    uint32_t port = static_cast<uint32_t>(a);
    if (port == 0xCF8 && width == 4) return "OK " + Hex(configAddress_);
    if (port >= 0xCFC && port + width <= 0xD00)
      return "OK " + Hex(ConfigCycle(port, width, nullptr));
    return "OK " + Hex(emu::IoPorts(board_)->Read(port, width) & AllOnes(width));
  }
  if (verb.size() == 4 && verb.compare(0, 3, "out") == 0 && words.size() == 3 &&
      Number(words[1], &a) && Number(words[2], &b) && Width(verb[3]) && Width(verb[3]) <= 4) {
    unsigned width = Width(verb[3]);
    uint32_t port = static_cast<uint32_t>(a);
    if (port == 0xCF8 && width == 4) {
      configAddress_ = static_cast<uint32_t>(b);
    } else if (port >= 0xCFC && port + width <= 0xD00) {
      ConfigCycle(port, width, &b);
    } else {
      emu::IoPorts(board_)->Write(port, b, width);
    }
    return "OK";
  }
  return "ERR unknown request";
}

}  // namespace geldatest
