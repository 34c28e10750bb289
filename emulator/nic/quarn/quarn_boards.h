// The emulated Quarn controller's device ids: the generation (qa01, or qa04
// with its chipset-integrated qa05) and the external PHY a board of the id
// carries. An id of no row is a qa01 without an external PHY.
#pragma once

#include <stdint.h>

namespace emu {

enum class QuarnGeneration : uint8_t { kQa01, kQa04 };

enum class QuarnBoardPhy : uint8_t {
  kNone,
  kFlashPhy,     // the clause-45 PHY with its own flash
  kClause22Phy,  // the clause-22 copper PHY
  kRetimer,      // the I2C retimer with its EEPROM
  kQa08,         // the qa08 PHY
};

struct QuarnBoardId {
  uint16_t id;
  QuarnGeneration generation;
  QuarnBoardPhy phy;
};

inline constexpr QuarnBoardId kQuarnBoardIds[] = {
    {0x1586, QuarnGeneration::kQa01, QuarnBoardPhy::kFlashPhy},
    {0x1589, QuarnGeneration::kQa01, QuarnBoardPhy::kFlashPhy},
    {0x158A, QuarnGeneration::kQa01, QuarnBoardPhy::kQa08},
    {0x158B, QuarnGeneration::kQa01, QuarnBoardPhy::kQa08},
    {0x374C, QuarnGeneration::kQa04, QuarnBoardPhy::kNone},
    {0x37CC, QuarnGeneration::kQa04, QuarnBoardPhy::kNone},
    {0x37CE, QuarnGeneration::kQa04, QuarnBoardPhy::kNone},
    {0x37CF, QuarnGeneration::kQa04, QuarnBoardPhy::kNone},
    {0x37D0, QuarnGeneration::kQa04, QuarnBoardPhy::kNone},
    {0x37D1, QuarnGeneration::kQa04, QuarnBoardPhy::kClause22Phy},
    {0x37D2, QuarnGeneration::kQa04, QuarnBoardPhy::kFlashPhy},
    {0x37D3, QuarnGeneration::kQa04, QuarnBoardPhy::kRetimer},
    {0xF0A2, QuarnGeneration::kQa04, QuarnBoardPhy::kNone},
};

constexpr const QuarnBoardId* QuarnBoardIdOf(uint16_t id) {
  for (const QuarnBoardId& row : kQuarnBoardIds) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

constexpr QuarnGeneration QuarnGenerationOf(uint16_t id) {
  const QuarnBoardId* row = QuarnBoardIdOf(id);
  return row != nullptr ? row->generation : QuarnGeneration::kQa01;
}

constexpr QuarnBoardPhy QuarnBoardPhyOf(uint16_t id) {
  const QuarnBoardId* row = QuarnBoardIdOf(id);
  return row != nullptr ? row->phy : QuarnBoardPhy::kNone;
}

}  // namespace emu
