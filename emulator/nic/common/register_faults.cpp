/*
 * Decides, for one access to a register, which bits the faults answer and which the model does,
 * and parses the text that describes a fault. A read goes through Lay, which counts it and
 * collects the bits of the faults in force; if these leave any bit open, the model is read and
 * Learn merges its answer and fills in what a stuck fault must repeat. A write only asks
 * WritePasses. Held carries the state that lasts between accesses, the read count and the learned
 * bits, so clearing a fault also forgets these.
 */
#include "emulator/nic/common/register_faults.h"

#include <algorithm>

#include "emulator/core/setting_bounds.h"

namespace emu {

RegisterFault RegisterFault::AllOnes(uint32_t offset, uint32_t mask) {
  RegisterFault f;
  f.offset = offset;
  f.kind = RegisterFaultKind::kAllOnes;
  f.mask = mask;
  return f;
}

RegisterFault RegisterFault::Value(uint32_t offset, uint32_t value, uint32_t mask) {
  RegisterFault f;
  f.offset = offset;
  f.kind = RegisterFaultKind::kValue;
  f.value = value;
  f.mask = mask;
  return f;
}

RegisterFault RegisterFault::Stuck(uint32_t offset) {
  RegisterFault f;
  f.offset = offset;
  f.kind = RegisterFaultKind::kStuck;
  return f;
}

RegisterFault RegisterFault::Removed(uint32_t offset, uint64_t afterReads) {
  RegisterFault f;
  f.offset = offset;
  f.kind = RegisterFaultKind::kRemoved;
  f.value = 0;
  f.afterReads = afterReads;
  return f;
}

void RegisterFaults::Add(const RegisterFault& fault) {
  Held h;
  h.fault = fault;
  // Lookups compare with a register offset rounded down to 4, so the stored one must be rounded
  // too: 0x12 becomes 0x10.
  h.fault.offset &= ~3u;
  faults_.push_back(h);
}

void RegisterFaults::Set(const RegisterFault& fault) {
  Clear(fault.offset);
  Add(fault);
}

void RegisterFaults::Clear(uint32_t offset) {
  offset &= ~3u;
  faults_.erase(std::remove_if(faults_.begin(), faults_.end(),
                               [offset](const Held& h) { return h.fault.offset == offset; }),
                faults_.end());
}

void RegisterFaults::Clear() { faults_.clear(); }

uint64_t RegisterFaults::Reads(uint32_t offset) const {
  for (const Held& h : faults_) {
    if (h.fault.offset == (offset & ~3u)) return h.reads;
  }
  return 0;
}

bool RegisterFaults::Holds(const Held& h) const {
  const RegisterFault& f = h.fault;
  if (f.afterReads == 0 && f.atNs == 0) return true;
  // Either condition is enough when both are given. Lay counts the current read before asking, so
  // with afterReads at 3 the first three reads are answered as usual and the fourth meets the
  // fault.
  return (f.afterReads != 0 && h.reads > f.afterReads) || (f.atNs != 0 && clock_.NowNs() >= f.atNs);
}

RegisterFaults::Laid RegisterFaults::Lay(uint64_t offset, unsigned width) {
  Laid laid;
  const uint32_t reg = static_cast<uint32_t>(offset) & ~3u;
  laid.shift = 8 * static_cast<unsigned>(offset & 3);
  // Width 4 is taken apart because shifting a 32-bit value by 32 is undefined. A 2-byte read at
  // 0x11 has shift 8 and covers 0x00FFFF00.
  laid.bytes = (width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1) << laid.shift;
  bool removed = false;
  for (Held& h : faults_) {
    if (h.fault.offset != reg) continue;
    ++h.reads;
    if (!Holds(h)) continue;
    uint32_t bits = 0;
    uint32_t value = 0;
    switch (h.fault.kind) {
      case RegisterFaultKind::kAllOnes:
        bits = h.fault.mask & laid.bytes;
        value = bits;
        break;
      case RegisterFaultKind::kValue:
        bits = h.fault.mask & laid.bytes;
        value = h.fault.value & bits;
        break;
      case RegisterFaultKind::kStuck:
        // Until a read has taught the fault its value, known is 0 and nothing is covered, so the
        // model is read and Learn can store the answer.
        bits = h.known & laid.bytes;
        value = h.held & bits;
        break;
      case RegisterFaultKind::kRemoved:
        bits = laid.bytes;
        value = 0;
        removed = true;
        break;
    }
    // Faults on one register are laid in the order they were added, so a later one wins where
    // their bits overlap.
    laid.value = (laid.value & ~bits) | value;
    laid.cover |= bits;
  }
  // Called only after the loop, so a callback that adds or clears faults cannot upset the walk
  // over faults_.
  if (removed && onRemoved) onRemoved();
  return laid;
}

uint32_t RegisterFaults::Learn(uint64_t offset, unsigned width, const Laid& laid, uint32_t model) {
  (void)width;  // laid.bytes holds the access's bits
  const uint32_t reg = static_cast<uint32_t>(offset) & ~3u;
  const uint32_t found = (model << laid.shift) & laid.bytes;
  for (Held& h : faults_) {
    if (h.fault.offset != reg || h.fault.kind != RegisterFaultKind::kStuck || !Holds(h)) continue;
    // Bits learned earlier keep their value. If byte 0 was read first and the whole register
    // later, the second read fills in only the upper 24 bits.
    const uint32_t unknown = laid.bytes & ~h.known;
    h.held = (h.held & ~unknown) | (found & unknown);
    h.known |= laid.bytes;
  }
  return laid.Answer(model);
}

bool RegisterFaults::WritePasses(uint64_t offset, unsigned width) {
  if (Across(offset, width)) return true;
  const uint32_t reg = static_cast<uint32_t>(offset) & ~3u;
  for (const Held& h : faults_) {
    // The whole register is held, so even a byte write, or a write before the first read has
    // learned anything, is dropped.
    if (h.fault.offset == reg && h.fault.kind == RegisterFaultKind::kStuck && Holds(h)) {
      return false;
    }
  }
  return true;
}

namespace {

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    // An npos count takes the rest of the text. Empty fields are kept, so "a,,b" gives three and
    // an empty text gives one.
    fields.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

bool StartsWith(const std::string& text, const char* prefix, std::string* rest) {
  const std::string p = prefix;
  if (text.compare(0, p.size(), p) != 0) return false;
  *rest = text.substr(p.size());
  return true;
}

bool Refused(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

}  // namespace

// Both outputs are set to defaults first, and a refusal can leave them partly filled; use them
// only after true.
bool ParseRegisterFault(const std::string& text, RegisterFault* fault, bool* config,
                        std::string* why) {
  *fault = RegisterFault();
  *config = false;
  const std::vector<std::string> fields = Fields(text);
  if (fields.size() < 2 || fields.size() > 3) {
    return Refused(why, "\"" + text + "\" is no OFFSET,KIND[,WHEN]");
  }
  std::string offset = fields[0];
  std::string rest;
  if (StartsWith(offset, "config:", &rest)) {
    *config = true;
    offset = rest;
  }
  uint64_t n = 0;
  const uint64_t limit = *config ? 4095 : UINT32_MAX;
  if (!SettingWholeNumber(offset, limit, &n) || n % 4 != 0) {
    return Refused(why, "\"" + fields[0] + "\" is no OFFSET (a multiple of 4" +
                            (*config ? std::string(" below 4096") : std::string()) + ")");
  }
  fault->offset = static_cast<uint32_t>(n);

  const std::string& kind = fields[1];
  if (kind == "ones") {
    fault->kind = RegisterFaultKind::kAllOnes;
  } else if (kind == "stuck") {
    fault->kind = RegisterFaultKind::kStuck;
  } else if (kind == "removed") {
    fault->kind = RegisterFaultKind::kRemoved;
  } else if (StartsWith(kind, "value:", &rest)) {
    fault->kind = RegisterFaultKind::kValue;
    size_t slash = rest.find('/');
    uint64_t value = 0;
    uint64_t mask = 0xFFFFFFFFu;
    // Without a slash the whole rest is the value and the mask stays all ones. With one, 0x12/0xFF
    // passes, while 0x100/0xFF is refused for a bit outside its mask.
    if (!SettingWholeNumber(rest.substr(0, slash), UINT32_MAX, &value) ||
        (slash != std::string::npos &&
         (!SettingWholeNumber(rest.substr(slash + 1), UINT32_MAX, &mask) || mask == 0)) ||
        (value & ~mask) != 0) {
      return Refused(why, "\"" + kind + "\" is no value:V[/MASK] (32 bits, V within MASK)");
    }
    fault->value = static_cast<uint32_t>(value);
    fault->mask = static_cast<uint32_t>(mask);
  } else {
    return Refused(why, "\"" + kind + "\" is no KIND");
  }

  if (fields.size() == 3) {
    const std::string& when = fields[2];
    // Zero is refused because a zero in afterReads or atNs means that the condition is not used.
    if (StartsWith(when, "reads:", &rest) && SettingWholeNumber(rest, UINT64_MAX, &n) && n > 0) {
      fault->afterReads = n;
    } else if (StartsWith(when, "time:", &rest) &&
               SettingWholeNumber(rest, UINT64_MAX / 1000, &n) && n > 0) {
      // The limit of UINT64_MAX / 1000 above keeps this change from microseconds to nanoseconds
      // from overflowing.
      fault->atNs = n * 1000;
    } else {
      return Refused(why, "\"" + when + "\" is no WHEN");
    }
  }
  return true;
}

}  // namespace emu
