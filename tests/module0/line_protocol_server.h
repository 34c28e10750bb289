// A device model's machine behind the remote-device bridge's line protocol,
// as an external model would serve it: the server thread answers each
// request line from the board's own models: memory reads and writes through
// its address map, port I/O through its port space, configuration cycles
// through the 0xCF8/0xCFC pair onto its PCI tree, block reads and writes of
// its memory, and clock steps of its virtual clock. The board is touched
// only while a request is being answered, and the bridge waits for each
// reply, so the test may look at the board's models between calls.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>

#include "emulator/core/platform.h"

namespace geldatest {

class LineProtocolServer {
 public:
  // What the server does once it has answered `answered` requests.
  enum class Behaviour {
    kAnswers,     // goes on answering
    kSilent,      // reads requests and never answers
    kCloses,      // closes the connection
    kGarbage,     // answers something that is no reply
    kInterrupts,  // goes on answering, an "IRQ" line before every reply
    kNoClock,     // goes on answering, but has no clock: clock_step is an
                  // unknown command, and the board's clock stays where it is
  };

  explicit LineProtocolServer(emu::EmulatedPlatform& board,
                              Behaviour behaviour = Behaviour::kAnswers, unsigned answered = 0);
  ~LineProtocolServer();
  LineProtocolServer(const LineProtocolServer&) = delete;
  LineProtocolServer& operator=(const LineProtocolServer&) = delete;

  const std::string& Path() const { return path_; }
  // The behaviour from the next request on.
  void Change(Behaviour behaviour) {
    answered_ = requests_.load();
    behaviour_ = behaviour;
  }
  // Requests received, clock steps among them.
  unsigned Requests() const { return requests_; }
  unsigned ClockSteps() const { return clockSteps_; }

 private:
  void Serve();
  void ServeConnection(int fd);
  std::string Answer(const std::string& line);
  uint64_t ConfigCycle(uint32_t port, unsigned width, const uint64_t* write);

  emu::EmulatedPlatform& board_;
  std::atomic<Behaviour> behaviour_;
  std::atomic<unsigned> answered_;
  std::string dir_;
  std::string path_;
  int listening_ = -1;
  std::atomic<int> connection_{-1};
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned> requests_{0};
  std::atomic<unsigned> clockSteps_{0};
  uint32_t configAddress_ = 0;
  std::thread thread_;
};

}  // namespace geldatest
