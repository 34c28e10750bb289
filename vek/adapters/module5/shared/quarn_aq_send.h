// The three shapes of admin command the command files share: a descriptor
// sent as it is, a direct command of one opcode with default flags, and one
// that writes a caller's buffer to the firmware.
#pragma once

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace quarn_aq {

inline QuarnStatus Send(QuarnHw* hw, AdminQDescriptor* desc, void* buff, uint16_t size,
                        QuarnAsqCmdDetails* details) {
  return quarn_asq_send_command(hw, desc, buff, size, details);
}

inline QuarnStatus Direct(QuarnHw* hw, uint16_t opcode, QuarnAsqCmdDetails* details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  return Send(hw, &desc, NULL, 0, details);
}

inline QuarnStatus WriteBufferCommand(QuarnHw* hw, uint16_t opcode, void* buff, uint16_t size,
                                      QuarnAsqCmdDetails* details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  quarn_write_buffer(&desc, size);
  return Send(hw, &desc, buff, size, details);
}

}  // namespace quarn_aq
