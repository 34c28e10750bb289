// The Brisa firmware behind the control queues: the admin queue's commands
// and the events it posts, and the other queues' personality.

#include <string.h>

#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "emulator/nic/brisa/brisa_reply_hook.h"

namespace emu {

namespace {

// Works through the descriptors that the host puts on the control queues' send rings, from head to
// tail, and writes each completed one back in place. For the admin queue, Execute fetches the
// command's buffer and lets RunAdmin or one of its family handlers change the device's state, the
// descriptor and a reply buffer; it then stores the reply, and the ring loop publishes the
// descriptor and advances the head. The other queues run nothing: their commands are recorded and,
// by personality, echoed as events. Events travel the opposite way through PostEvent, which uses
// up descriptors the host armed on a receive ring. NVM commands depend on an earlier resource
// request, and rule updates on rules added before them.
constexpr uint16_t kFlagDone = 0x0001;
constexpr uint16_t kFlagComplete = 0x0002;
constexpr uint16_t kFlagError = 0x0004;
// On a command this says that a buffer comes with it; Execute touches host memory only when it is
// set and the length is not zero. PostEvent sets it only on events that carry data.
constexpr uint16_t kFlagBuffer = 0x1000;
constexpr uint16_t kFlagLarge = 0x0200;

// Return values.
constexpr uint16_t kEperm = 1;
constexpr uint16_t kEnoent = 2;
constexpr uint16_t kEbadop = 3;
constexpr uint16_t kEio = 5;
constexpr uint16_t kEnomem = 9;
constexpr uint16_t kEbusy = 12;
constexpr uint16_t kEexist = 13;
constexpr uint16_t kEinval = 14;

// Descriptors, buffers and flash fields are read and written byte by byte in little-endian order,
// so neither the emulator's own byte order nor the alignment of a field matters.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  // Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bits of a packed context.
uint64_t Bits(const uint8_t* ctx, unsigned lsb, unsigned width) {
  // Bit n of a context is bit n % 8 of byte n / 8, and fields may straddle bytes. A 13-bit field
  // at bit 135 starts at bit 7 of byte 16 and ends at bit 3 of byte 18. The width must not exceed
  // 64.
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    unsigned bit = lsb + i;
    if ((ctx[bit / 8] >> (bit % 8)) & 1) value |= uint64_t{1} << i;
  }
  return value;
}

// The word of the immediate-field module that holds a field's value, or 0.
uint32_t ImmediateFieldAt(const BrisaDevice& device, uint16_t field) {
  // The first bank counts as the active one when bits 6-7 of its control word read 01; with any
  // other value the second bank is taken without a look at its own control word.
  uint32_t bank = (device.FlashWord(0) & 0xC0) == 0x40 ? 0 : kBrisaBankOffset;
  // The pointer counts words from the start of the bank, hence the doubling below. Both 0xFFFF and
  // 0x7FFF mean that there is no module.
  uint16_t pointer = device.FlashWord(bank + 2 * 0x4E);
  if (pointer == 0xFFFF || pointer == 0x7FFF) return 0;
  uint32_t start = bank + 2u * pointer;
  uint16_t length = device.FlashWord(start);
  // The module is a length word followed by pairs of field id and value. With a length of 4, the
  // ids are words 1 and 3 and the values words 2 and 4. The result is the byte offset of the
  // value, which is at least 4, so 0 is free to mean "not found".
  for (uint32_t b = 0; b < length; b += 2) {
    if (device.FlashWord(start + 2 * (b + 1)) == field) return start + 2 * (b + 2);
  }
  return 0;
}

}  // namespace

// Counts over the recorded history of all queues. An admin command that was withheld is not in it,
// because Execute records a command only once it completes; opcodeCommands, by contrast, counts
// admin commands alone.
size_t BrisaDevice::CountOpcode(uint16_t opcode) const {
  size_t count = 0;
  for (const BrisaCommand& command : commands) count += command.opcode == opcode ? 1 : 0;
  return count;
}

bool BrisaDevice::PostEvent(size_t queue, uint16_t opcode, const uint8_t* params16,
                            const std::vector<uint8_t>& data, uint16_t returnValue, bool error) {
  using Side = DescriptorQueueEngine::Side;
  // The host arms receive descriptors by moving the tail on, so head equal to tail means none is
  // free. The event is then dropped and counted; it is not kept for later.
  uint32_t entries = queues.Entries(queue, Side::kReceive);
  uint32_t head = queues.Head(queue, Side::kReceive);
  if (entries == 0 || head == queues.Tail(queue, Side::kReceive) || head >= entries) {
    ++eventsDropped;
    return false;
  }
  uint8_t desc[32];
  if (!queues.ReadDescriptor(queue, Side::kReceive, head, desc)) {
    ++eventsDropped;
    return false;
  }
  // The buffer address is stored high half first: bytes 24-27 hold the upper 32 bits and bytes
  // 28-31 the lower ones.
  uint64_t buffer = (uint64_t{Get32(desc + 24)} << 32) | Get32(desc + 28);
  // The host states its buffer's size in the length field. Longer data is cut to that size without
  // an error, and the field is overwritten with the length delivered: 600 bytes into a 512-byte
  // buffer report 512.
  uint16_t room = Get16(desc + 4);
  uint16_t length = static_cast<uint16_t>(data.size() < room ? data.size() : room);
  // The data goes out before the descriptor, so a host that sees the done flag finds the buffer
  // already filled.
  if (length != 0) DmaWrite(platform, buffer, data.data(), length);
  uint16_t flags = kFlagDone | kFlagComplete | (error ? kFlagError : 0);
  if (length != 0) flags |= kFlagBuffer | (length > 512 ? kFlagLarge : 0);
  Put16(desc, flags);
  Put16(desc + 2, opcode);
  Put16(desc + 4, length);
  Put16(desc + 6, returnValue);
  memset(desc + 8, 0, 8);
  // Only the first eight parameter bytes are taken, although the argument's name suggests sixteen;
  // bytes 24-31 keep the host's buffer address. With a null pointer, bytes 16-23 stay as the host
  // left them.
  if (params16 != nullptr) memcpy(desc + 16, params16, 8);
  // The hook gets the finished descriptor before it is written to the ring, so whatever it changes
  // there is what the host reads.
  BrisaChangeEvent(platform, queue, desc);
  queues.WriteDescriptor(queue, Side::kReceive, head, desc);
  queues.Advance(queue, Side::kReceive);
  return true;
}

/* ------------------------------------------------------------------------ */
/* The rings                                                                */
/* ------------------------------------------------------------------------ */

void BrisaDevice::OnAdminTail() {
  using Side = DescriptorQueueEngine::Side;
  uint32_t entries = queues.Entries(kAdminQueue, Side::kSend);
  if (entries == 0 || config.adminSilent) return;
  // One call serves at most one ring's worth of descriptors, which bounds the loop whatever the
  // head and tail registers hold.
  for (uint32_t guard = 0; guard < entries; ++guard) {
    uint32_t head = queues.Head(kAdminQueue, Side::kSend);
    if (head == queues.Tail(kAdminQueue, Side::kSend) || head >= entries) return;
    uint8_t desc[32];
    if (!queues.ReadDescriptor(kAdminQueue, Side::kSend, head, desc)) return;
    // A withheld command leaves the head where it is, so the commands queued behind it wait as
    // well.
    if (!Execute(kAdminQueue, desc)) return;  // withheld: the host times out
    // The descriptor is written back before the head moves past it; a host that polls the head
    // must not find an unfinished descriptor.
    queues.WriteDescriptor(kAdminQueue, Side::kSend, head, desc);
    queues.Advance(kAdminQueue, Side::kSend);
  }
}

void BrisaDevice::OnOtherTail(size_t queue) {
  using Side = DescriptorQueueEngine::Side;
  uint32_t entries = queues.Entries(queue, Side::kSend);
  if (entries == 0 || config.otherQueues == BrisaQueuePersonality::kSilence) return;
  for (uint32_t guard = 0; guard < entries; ++guard) {
    uint32_t head = queues.Head(queue, Side::kSend);
    if (head == queues.Tail(queue, Side::kSend) || head >= entries) return;
    uint8_t desc[32];
    if (!queues.ReadDescriptor(queue, Side::kSend, head, desc)) return;
    // Only the descriptor is recorded: the command's buffer is not fetched from host memory, so
    // its buffer stays empty in the history even if the host attached one.
    BrisaCommand command = {};
    command.queue = queue;
    command.flags = Get16(desc);
    command.opcode = Get16(desc + 2);
    memcpy(command.params, desc + 16, 16);
    commands.push_back(command);
    Put16(desc, static_cast<uint16_t>(command.flags | kFlagDone | kFlagComplete));
    Put16(desc + 6, 0);
    queues.WriteDescriptor(queue, Side::kSend, head, desc);
    queues.Advance(queue, Side::kSend);
    // The event follows the completion of the command and repeats its opcode and first eight
    // parameter bytes, without data. If the receive ring has no free descriptor, the event is lost
    // but the command still counts as completed.
    if (config.otherQueues == BrisaQueuePersonality::kAnswer) {
      PostEvent(queue, command.opcode, command.params, {});
    }
  }
}

void BrisaDevice::OnReceiveTail(size_t queue) {
  // A flooding firmware keeps one unrelated event waiting whenever the host
  // took one.
  if (queue == kAdminQueue && pendingFloodEvents > 0) {
    // Nothing in the firmware's handlers lowers pendingFloodEvents again, so after one erase or
    // update under kFlood it acts as a switch: each call posts one more event.
    uint8_t params[8] = {};
    PostEvent(kAdminQueue, 0x0999, params, {});
  }
}

// Runs one admin command and prepares its descriptor, which the caller writes to the ring. Returns
// false when the command is to stay unanswered; in that case it is neither counted nor recorded,
// and host memory is not written.
bool BrisaDevice::Execute(size_t queue, uint8_t* desc) {
  BrisaCommand command = {};
  command.queue = queue;
  command.flags = Get16(desc);
  command.opcode = Get16(desc + 2);
  memcpy(command.params, desc + 16, 16);
  uint16_t length = Get16(desc + 4);
  // Address and length are taken now, because the handlers reuse these descriptor bytes for
  // results: the version query overwrites part of the address, and the capability query the
  // length.
  uint64_t address = (uint64_t{Get32(desc + 24)} << 32) | Get32(desc + 28);
  bool hasBuffer = (command.flags & kFlagBuffer) != 0 && length != 0;
  if (hasBuffer) {
    command.buffer.resize(length);
    DmaRead(platform, address, command.buffer.data(), length);
  }
  // The reply starts as a copy of the host's buffer, so handlers can fill in single fields in
  // place and a command without reply data returns the buffer unchanged. command.buffer itself
  // keeps what the host sent.
  std::vector<uint8_t> reply = command.buffer;
  bool complete = true;
  uint16_t result = RunAdmin(command, desc, reply, complete);
  if (!complete) return false;
  // nth counts from 0 for each opcode. With skip 1 and times 2, command 0 keeps its own result,
  // commands 1 and 2 get the forced one, and command 3 its own again. Subtracting skip, instead of
  // adding it to times, avoids overflow when times is 0xFFFFFFFF.
  uint32_t nth = opcodeCommands[command.opcode]++;
  auto forced = config.forcedReturn.find(command.opcode);
  if (forced != config.forcedReturn.end() && nth >= forced->second.skip &&
      nth - forced->second.skip < forced->second.times) {
    // Only the return value is replaced. The state changes, the reply data and any event posted by
    // the command have already happened and stay.
    result = forced->second.value;
  }
  if (hasBuffer) {
    // The reply is brought to the host's length before it is stored, so the write covers exactly
    // the buffer the host offered.
    reply.resize(length, 0);
    DmaWrite(platform, address, reply.data(), length);
  }
  Put16(desc, static_cast<uint16_t>(command.flags | kFlagDone | kFlagComplete));
  Put16(desc + 6, result);
  // The hook runs for every completed command, with or without a buffer, and sees the descriptor
  // with its flags and result in place. When it reports a change, the buffer is stored a second
  // time. The history below still records the result from before the hook.
  if (BrisaChangeReply(platform, command.opcode, desc, reply) && hasBuffer) {
    reply.resize(length, 0);
    DmaWrite(platform, address, reply.data(), length);
  }
  command.returnValue = result;
  commands.push_back(std::move(command));
  return true;
}

/* ------------------------------------------------------------------------ */
/* The admin commands                                                       */
/* ------------------------------------------------------------------------ */

uint16_t BrisaDevice::RunAdmin(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply,
                               bool& complete) {
  // These parameters are a copy taken before the command ran. Handlers can therefore write results
  // into descriptor bytes 16-31 and still read the host's values from here.
  const uint8_t* in = command.params;
  switch (command.opcode) {
    case 0x0001:
      ++versionQueries;
      // With versionWithheld at 2, the first two runs of this command stay unanswered and the
      // third completes.
      if (versionQueries <= config.versionWithheld) {
        complete = false;
        return 0;
      }
      Put32(desc + 20, config.fwBuild);
      desc[25] = config.fwMajor;
      desc[26] = config.fwMinor;
      memcpy(desc + 28, config.apiVersion, 4);
      return 0;
    case 0x0002:
    case 0x0003:
      return 0;
    case 0x0008: {
      uint16_t res = Get16(in);
      if (res >= 5) return kEinval;
      ++resourceRequests[res];
      switch (config.resource[res]) {
        case BrisaResourceAnswer::kBusy:
          // Each refusal uses up one count of busyLeft_ and reports the time-out in bytes 20-23;
          // at zero the request falls through to the grant below.
          if (busyLeft_[res] > 0) {
            --busyLeft_[res];
            Put32(desc + 20, config.busyTimeoutMs);
            return kEbusy;
          }
          break;
        case BrisaResourceAnswer::kExists:
          return kEexist;
        case BrisaResourceAnswer::kRefuse:
          return kEperm;
        default:
          break;
      }
      resourceHeld[res] = true;
      // nvmHeld mirrors resource id 1 and is what RunNvm checks under strictNvm, so the two flags
      // have to change together here and in the release.
      if (res == 1) nvmHeld = true;
      Put32(desc + 20, 3000);
      return 0;
    }
    case 0x0009: {
      uint16_t res = Get16(in);
      if (res >= 5) return kEinval;
      ++resourceReleases[res];
      resourceHeld[res] = false;
      if (res == 1) nvmHeld = false;
      return 0;
    }
    case 0x000A:
    case 0x000B: {
      ++capsQueries;
      struct Cap {
        uint16_t id;
        uint32_t number, logical, physical;
      };
      std::vector<Cap> caps = {{1, 1, 0, 0},   {2, 1, 3, 0},    {5, 1, 0, 0},   {18, 1, 0, 0},
                               {23, 3, 0, 0},  {64, 512, 9, 0}, {67, 64, 0, 1}, {71, 9728, 0, 0},
                               {97, 1, 0, 12}, {97, 1, 0, 2},   {98, 1, 0, 8},  {100, 5, 1, 0},
                               {200, 1, 1, 1}};
      if (config.capsTxQueues != 0) caps.push_back({66, config.capsTxQueues, 0, 0});
      if (config.capsRxQueues != 0) caps.push_back({65, config.capsRxQueues, 0, 0});
      // Each capability takes 32 bytes. The 13 fixed entries need 416, and the two optional queue
      // entries raise this to 480.
      uint16_t needed = static_cast<uint16_t>(caps.size() * 32);
      if (config.capsEnomemTimes > 0) {
        --config.capsEnomemTimes;
        // The length asked for is always 256 above the one offered, so a host that retries with it
        // is refused again until the count runs out: 4096 is answered with 4352. The counter lives
        // in the configuration itself and is used up there.
        Put16(desc + 4, static_cast<uint16_t>(reply.size() + 256));
        return kEnomem;
      }
      if (reply.size() < needed) {
        // The size needed goes into the descriptor's length field, so that the host can retry with
        // a buffer that is large enough.
        Put16(desc + 4, needed);
        return kEnomem;
      }
      std::fill(reply.begin(), reply.end(), 0);
      for (size_t i = 0; i < caps.size(); ++i) {
        uint8_t* e = reply.data() + 32 * i;
        Put16(e, caps[i].id);
        Put32(e + 4, caps[i].number);
        Put32(e + 8, caps[i].logical);
        Put32(e + 12, caps[i].physical);
      }
      // The overflow setting changes only the reported count; the list in the buffer stays
      // correct, so a host that trusts the count would read past its end.
      Put32(desc + 20, config.capsCountOverflow ? 100000u : static_cast<uint32_t>(caps.size()));
      Put16(desc + 4, needed);
      return 0;
    }
    case 0x0107: {
      if (reply.size() < 8) return kEinval;
      std::fill(reply.begin(), reply.end(), 0);
      reply[0] = config.pfNumber;
      memcpy(reply.data() + 2, mac, 6);
      desc[20] = 1;
      Put16(desc + 16, 0x10);
      return 0;
    }
    case 0x0108:
      // The address arrives as a 16-bit value followed by a 32-bit one, each with its low byte
      // first. Parameter bytes 2-7 of A0 00 56 34 12 C9 give 00:A0:C9:12:34:56.
      mac[1] = in[2];
      mac[0] = in[3];
      mac[5] = in[4];
      mac[4] = in[5];
      mac[3] = in[6];
      mac[2] = in[7];
      return 0;
    case 0x0600: {
      if (reply.size() < 28) return kEinval;
      std::fill(reply.begin(), reply.end(), 0);
      Put64(reply.data(), config.phyTypeLow);
      Put64(reply.data() + 8, config.phyTypeHigh);
      reply[16] = config.phyAbilities;
      Put16(reply.data() + 18, config.phyCapsWord18);
      return 0;
    }
    case 0x0601:
      if (command.buffer.size() >= 17) {
        phyConfigAbilities = command.buffer[16];
        // Bit 3 of the abilities byte switches the link. The link query reports link up only if
        // both this bit and the configured linkUp allow it. A buffer shorter than 17 bytes changes
        // nothing and still succeeds.
        phyLinkEnabled = (phyConfigAbilities & 0x08) != 0;
      }
      return 0;
    case 0x0603:
      macMaxFrame = Get16(in);
      return 0;
    case 0x0620:
      macLoopback = in[0] != 0;
      return 0;
    case 0x0607: {
      if (config.linkQueryFails) return kEio;
      if (reply.size() < 32) return kEinval;
      std::fill(reply.begin(), reply.end(), 0);
      reply[2] = static_cast<uint8_t>((config.linkUp && phyLinkEnabled ? 1 : 0) | 0x40);
      reply[3] = config.anInfo;
      Put16(reply.data() + 6, 9728);
      Put16(reply.data() + 10, config.linkSpeed);
      Put64(reply.data() + 16, config.phyTypeLow);
      Put64(reply.data() + 24, config.phyTypeHigh);
      return 0;
    }
    case 0x0613:
    case 0x0622:
    case 0x0203:
      return 0;
    case 0x0701:
    case 0x0702:
    case 0x0703:
    case 0x0704:
    case 0x0705:
      return RunNvm(command, desc, reply);
    case 0x0C30: {
      uint8_t groups = in[0];
      size_t at = 0;
      // The buffer holds groups: an 8-byte header with the queue count in byte 4, then 48 bytes
      // per queue with the id at 0, the returned teid at 4 and the context at 8. Both loops also
      // stop at the end of the buffer, so counts that are too large cannot lead outside it.
      for (uint8_t g = 0; g < groups && at + 8 <= reply.size(); ++g) {
        uint8_t count = reply[at + 4];
        at += 8;
        for (uint8_t k = 0; k < count && at + 48 <= reply.size(); ++k, at += 48) {
          uint16_t id = Get16(&reply[at]);
          const uint8_t* ctx = &reply[at + 8];
          TxQueue& tx = txQueues[id];
          bool existed = tx.armed;
          tx.armed = true;
          // The context gives the ring's base in units of 128 bytes: a field value of 0x20 stands
          // for address 0x1000.
          tx.base = Bits(ctx, 0, 57) * 128;
          tx.count = static_cast<uint32_t>(Bits(ctx, 135, 13));
          tx.completion = Bits(ctx, 101, 1) != 0;
          tx.cqId = static_cast<uint32_t>(Bits(ctx, 105, 9));
          tx.head = 0;
          tx.teid = nextTeid++;
          Put32(&reply[at + 4], tx.teid);
          // A queue that was already armed ends the command with kEexist, but only after it took
          // the new context, a head of 0 and a new teid. Queues before it in the buffer stay
          // armed; those after it are not looked at.
          if (existed) return kEexist;
        }
      }
      return 0;
    }
    case 0x0C31:
    case 0x0C33:
    case 0x0C41:
      return 0;
    case 0x0C40:
    case 0x0C42:
      packageBuffers.push_back(command.buffer);
      // Without this the reply would hand the host's own package bytes back, since it starts as a
      // copy of them. The first eight bytes read as zero instead.
      if (reply.size() >= 8) memset(reply.data(), 0, 8);
      return 0;
    case 0x0C43: {
      if (reply.size() < 4 + 40) return kEinval;
      std::fill(reply.begin(), reply.end(), 0);
      Put32(reply.data(), 1);
      // The 21 characters are copied without a terminator; the fill above supplies it.
      memcpy(reply.data() + 4, "Brisa Default Package", 21);
      reply[4 + 32] = 1;
      reply[4 + 33] = 3;
      reply[4 + 36] = 1;  // in the NVM
      reply[4 + 37] = 1;  // active
      return 0;
    }
    case 0x0B02:
      rssKey = command.buffer;
      return 0;
    case 0x0B04:
      if (!rssKey.empty()) {
        // Copies no more than the smaller of the two sizes. The rest of the reply keeps what the
        // host sent, as does the whole reply when no key was set.
        memcpy(reply.data(), rssKey.data(), std::min(reply.size(), rssKey.size()));
      }
      return 0;
    case 0x0B03:
      rssLut = command.buffer;
      return 0;
    case 0x0B05:
      if (!rssLut.empty()) {
        memcpy(reply.data(), rssLut.data(), std::min(reply.size(), rssLut.size()));
      }
      return 0;
    case 0x0A00:
    case 0x0A01:
    case 0x0A02:
    case 0x0A03:
    case 0x0A04:
    case 0x0A08:
    case 0x0301:
    case 0x0302:
    case 0x0303:
    case 0xFF08:
      return 0;
    default:
      break;
  }
  // The families are picked by the opcode's high byte only after the switch, so 0x0203, answered
  // above, does not reach RunSwitch.
  if ((command.opcode & 0xFF00) == 0x0200) return RunSwitch(command, desc, reply);
  if ((command.opcode & 0xFF00) == 0x0400) return RunScheduler(command, desc, reply);
  return kEbadop;
}

/* ------------------------------------------------------------------------ */
/* NVM                                                                      */
/* ------------------------------------------------------------------------ */

uint16_t BrisaDevice::RunNvm(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply) {
  const uint8_t* in = command.params;
  uint8_t typeId = in[1];
  uint16_t length = Get16(in + 2);
  uint32_t offset = Get32(in + 4);
  // The two configuration commands address a field by id instead of a module range. They return
  // before the ownership check, so they work without the NVM resource even under strictNvm.
  if (command.opcode == 0x0704 || command.opcode == 0x0705) {
    uint16_t field = command.opcode == 0x0704
                         ? Get16(in + 4)
                         : (command.buffer.size() >= 2 ? Get16(&command.buffer[0]) : 0);
    uint32_t at = ImmediateFieldAt(*this, field);
    if (at == 0) return kEnoent;
    if (command.opcode == 0x0704) {
      if (reply.size() < 6) return kEinval;
      std::fill(reply.begin(), reply.end(), 0);
      Put16(&reply[0], field);
      Put16(&reply[4], FlashWord(at));
      Put16(desc + 18, 1);
      nvmConfig[field] = FlashWord(at);
    } else {
      if (command.buffer.size() < 6) return kEinval;
      uint16_t value = Get16(&command.buffer[4]);
      // The value goes straight into the flash array, low byte first, so a later 0x0704 for this
      // field reads it back from there.
      config.flash[at] = static_cast<uint8_t>(value);
      config.flash[at + 1] = static_cast<uint8_t>(value >> 8);
      nvmConfig[field] = value;
    }
    return 0;
  }
  if (config.strictNvm && !nvmHeld) return kEperm;
  uint32_t start = 0;
  uint32_t size = 0;
  if (!ModuleRange(typeId, &start, &size)) return kEinval;
  // The first eight parameter bytes hold the module, length and offset, which lets the host match
  // an event to its command. The event is posted while the command still runs, so it reaches the
  // receive ring before the send descriptor is completed.
  uint8_t eventParams[8];
  memcpy(eventParams, in, 8);
  switch (command.opcode) {
    case 0x0701:
      // The sum is formed in 64 bits: in 32 bits, offset 0xFFFFFFF0 plus length 0x20 would wrap to
      // 0x10 and pass the check. Offsets count from the module's start.
      if (uint64_t{offset} + length > size || reply.size() < length) return kEinval;
      memcpy(reply.data(), &config.flash[start + offset], length);
      return 0;
    case 0x0702:
      // An erase covers the whole module; the offset and length parameters do not narrow it,
      // though they are repeated in the event.
      for (uint32_t i = 0; i < size; ++i) config.flash[start + i] = 0xFF;
      if (config.nvmEvents == BrisaNvmEvents::kPost) {
        PostEvent(kAdminQueue, 0x0702, eventParams, {});
      } else if (config.nvmEvents == BrisaNvmEvents::kMismatch) {
        // For an erase the mismatch lies in the opcode, as the event names an update; for an
        // update it lies in the offset.
        PostEvent(kAdminQueue, 0x0703, eventParams, {});
      } else if (config.nvmEvents == BrisaNvmEvents::kFlood) {
        pendingFloodEvents = 1;
        PostEvent(kAdminQueue, 0x0999, nullptr, {});
      }
      return 0;
    case 0x0703: {
      if (uint64_t{offset} + length > size || command.buffer.size() < length) return kEinval;
      if (typeId == 0 && config.readOnlyWord != 0xFFFFFFFFu) {
        // The word number is turned into a byte offset and compared with the written range. Word 5
        // is byte 10, so a write of 4 bytes at offset 8 is refused as a whole, before any byte
        // changes. The check applies only to writes through module type 0.
        uint64_t word = uint64_t{config.readOnlyWord} * 2;
        if (word >= offset && word < uint64_t{offset} + length) return kEperm;
      }
      memcpy(&config.flash[start + offset], command.buffer.data(), length);
      switch (config.nvmEvents) {
        case BrisaNvmEvents::kPost:
          PostEvent(kAdminQueue, 0x0703, eventParams, {});
          break;
        case BrisaNvmEvents::kMismatch:
          Put32(eventParams + 4, offset + 2);
          PostEvent(kAdminQueue, 0x0703, eventParams, {});
          break;
        case BrisaNvmEvents::kFlood:
          pendingFloodEvents = 1;
          PostEvent(kAdminQueue, 0x0999, nullptr, {});
          break;
        default:
          break;
      }
      return 0;
    }
    default:
      return kEbadop;
  }
}

/* ------------------------------------------------------------------------ */
/* Switch                                                                   */
/* ------------------------------------------------------------------------ */

uint16_t BrisaDevice::RunSwitch(BrisaCommand& command, uint8_t* desc, std::vector<uint8_t>& reply) {
  const uint8_t* in = command.params;
  switch (command.opcode) {
    case 0x0200: {
      // Elements: the PF's physical port, virtual-function ports, the
      // default VSI.
      std::vector<std::array<uint16_t, 3>> elements;
      // Each element is three words, the first with a number in its low bits and the element type
      // in bits 14-15. The first virtual-function port is 0x400A and the VSI 0x8005.
      elements.push_back({static_cast<uint16_t>(config.pfNumber), 0, config.pfNumber});
      for (uint32_t i = 0; i < config.extraVfPorts; ++i) {
        elements.push_back(
            {static_cast<uint16_t>((10 + i) | (1u << 14)), 0, static_cast<uint16_t>(0x8000 | i)});
      }
      elements.push_back({static_cast<uint16_t>(5 | (2u << 14)), 0, config.pfNumber});
      uint16_t first = Get16(in + 2);
      // A page size of 0 is treated as 1, so that each query can still move on through the list.
      uint32_t page = config.switchPageElements != 0 ? config.switchPageElements : 1;
      uint32_t count = 0;
      std::fill(reply.begin(), reply.end(), 0);
      for (uint32_t i = first;
           i < elements.size() && count < page && (count + 1) * 6 <= reply.size(); ++i, ++count) {
        for (int w = 0; w < 3; ++w) Put16(&reply[count * 6 + 2 * w], elements[i][w]);
      }
      // The host passes this index back to get the next page, and 0 tells it that the list is
      // complete. With ten elements and pages of eight, the first query returns 8, and the second,
      // which starts at 8, returns 0.
      uint32_t next = first + count;
      Put16(desc + 18, static_cast<uint16_t>(next < elements.size() ? next : 0));
      Put16(desc + 20, config.switchCountOverflow ? 0xFFFF : static_cast<uint16_t>(count));
      return 0;
    }
    case 0x0204:
      Put16(desc + 16, 0);
      return 0;
    case 0x0208:
    case 0x0209: {
      uint16_t count = Get16(in);
      for (uint16_t i = 0; i < count && (i + 1u) * 6 <= reply.size(); ++i) {
        uint8_t* e = &reply[i * 6];
        if (command.opcode == 0x0208) {
          uint16_t type = Get16(e);
          uint16_t& next = nextResourceId[type];
          // Ids are counted separately for each type and start at 1. When the 16-bit counter wraps
          // to 0, this line moves it on to 1, so 0 is never handed out.
          if (next == 0) next = 1;
          Put16(e + 4, next++);
        }
      }
      return 0;
    }
    case 0x0210: {
      uint16_t vsi = Get16(in);
      // With bit 15 set the host names the VSI itself in the low ten bits, so 0x8005 gives 5;
      // otherwise the answer is always 6.
      Put16(desc + 16, static_cast<uint16_t>((vsi & 0x8000) != 0 ? vsi & 0x3FF : 6));
      Put16(desc + 20, 2);
      Put16(desc + 22, 760);
      return 0;
    }
    case 0x0211:
    case 0x0212:
    case 0x0213:
      Put16(desc + 20, 1);
      Put16(desc + 22, 761);
      return 0;
    case 0x0260:
      Put16(desc + 16, 3);
      return 0;
    case 0x0261:
    case 0x0280:
    case 0x0281:
      return 0;
    case 0x02A0:
    case 0x02A1:
    case 0x02A2: {
      // The history keeps the buffer as the host sent it, before any index is filled in, and also
      // keeps commands that fail further down.
      ruleCommands[command.opcode - 0x02A0].push_back(command.buffer);
      uint16_t count = Get16(in);
      size_t at = 0;
      for (uint16_t i = 0; i < count && at + 4 <= reply.size(); ++i) {
        uint16_t type = Get16(&reply[at]);
        // The elements vary in length, so each size has to be right for the next one to be found.
        // Types 0 and 1 take 32 bytes; type 2 with a count of 3 takes 8 + 12 = 20; type 3 with a
        // count of 5 takes 8 + 10 = 18. Other types are stepped over as 4 bytes.
        size_t size = 4;
        if (type <= 1) {
          size = 32;
        } else if (type == 2 && at + 8 <= reply.size()) {
          size = 8 + 4u * Get16(&reply[at + 6]);
        } else if (type >= 3 && type <= 6 && at + 8 <= reply.size()) {
          size = 8 + 2u * Get16(&reply[at + 6]);
        }
        if (at + size > reply.size()) break;
        if (type <= 1) {
          uint16_t index = Get16(&reply[at + 12]);
          // The copy is taken before the new index is written into the reply, so a stored element
          // keeps the host's own index bytes; the key in rules is the assigned index.
          std::vector<uint8_t> element(reply.begin() + at, reply.begin() + at + size);
          if (command.opcode == 0x02A0) {
            index = nextRuleIndex++;
            Put16(&reply[at + 12], index);
            rules[index].element = element;
          } else if (command.opcode == 0x02A1) {
            // An unknown index ends the command here, while the elements before it have already
            // been applied. The count() test also keeps rules[index] from creating an entry.
            if (rules.count(index) == 0) return kEnoent;
            rules[index].element = element;
          } else {
            if (rules.erase(index) == 0) return kEnoent;
          }
        }
        at += size;
      }
      return 0;
    }
    default:
      return kEbadop;
  }
}

/* ------------------------------------------------------------------------ */
/* Scheduler                                                                */
/* ------------------------------------------------------------------------ */

uint16_t BrisaDevice::RunScheduler(BrisaCommand& command, uint8_t* desc,
                                   std::vector<uint8_t>& reply) {
  const uint8_t* in = command.params;
  switch (command.opcode) {
    case 0x0400: {
      std::fill(reply.begin(), reply.end(), 0);
      // Each branch has a fixed stride of 8 + 216 = 224 bytes, which is room for exactly nine
      // elements.
      const uint32_t branchSize = 8 + 9 * 24;
      for (uint32_t b = 0; b < config.topologyBranches; ++b) {
        size_t branch = b * branchSize;
        if (branch + 8 > reply.size()) break;
        Put16(&reply[branch + 4], static_cast<uint16_t>(config.topologyElements));
        for (uint32_t e = 0; e < config.topologyElements; ++e) {
          size_t at = branch + 8 + e * 24;
          if (at + 24 > reply.size()) break;
          // All branches share the root, teid 1 with parent 0, and form a chain below it. In the
          // first branch, element 1 is 0x1001 under 1 and element 2 is 0x1002 under 0x1001; the
          // second branch starts with 0x2001, again under 1.
          uint32_t teid = e == 0 ? 1 : 0x1000 * (b + 1) + e;
          uint32_t parent = e == 0 ? 0 : (e == 1 ? 1 : 0x1000 * (b + 1) + e - 1);
          Put32(&reply[at], parent);
          Put32(&reply[at + 4], teid);
          reply[at + 8] = e == 0 ? 1 : 3;
        }
      }
      desc[17] = static_cast<uint8_t>(config.topologyBranches);
      return 0;
    }
    case 0x0401: {
      uint16_t groups = Get16(in);
      size_t at = 0;
      for (uint16_t g = 0; g < groups && at + 8 <= reply.size(); ++g) {
        uint16_t count = Get16(&reply[at + 4]);
        at += 8;
        for (uint16_t e = 0; e < count && at + 24 <= reply.size(); ++e, at += 24) {
          // The new teid is returned in the element itself. The counter is shared with the
          // add-queue command 0x0C30, so nodes and queues do not get the same number.
          Put32(&reply[at + 4], nextTeid++);
        }
      }
      Put16(desc + 18, groups);
      return 0;
    }
    case 0x0403:
      // Under schedConfigNone the command still returns 0 and only the count says that nothing was
      // configured, so the host has to compare the count with what it asked for.
      Put16(desc + 18, config.schedConfigNone ? 0 : Get16(in));
      return 0;
    case 0x0404:
    case 0x040F:
      Put16(desc + 18, Get16(in));
      return 0;
    case 0x0410:
    case 0x0415: {
      uint16_t count = Get16(in);
      if (command.opcode == 0x0410) {
        // Profiles are 12 bytes each and get their id at byte 2. The loop stops at the end of the
        // buffer, but the count reported below is the one the host asked for.
        for (uint16_t i = 0; i < count && (i + 1u) * 12 <= reply.size(); ++i) {
          Put16(&reply[i * 12 + 2], nextProfileId++);
        }
      }
      Put16(desc + 18, count);
      return 0;
    }
    case 0x0411:
    case 0x0412:
      return 0;
    default:
      return kEbadop;
  }
}

}  // namespace emu
