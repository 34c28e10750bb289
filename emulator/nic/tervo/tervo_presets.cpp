// The Tervo model's presets, each also a scenario of its name: the generation, the
// device id, the board (PHY, cage and module, retimer, sensors) and a small
// EEPROM image with what the board's operations read.

#include <string.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/tervo/tervo_image.h"
// The boards take their device ids by the library list's names (data only).
#include "vek/adapters/module3/shared/tervo_device_ids.h"

namespace emu {

namespace {

// Locally administered addresses: no maker's prefix.
const uint8_t kPort0[6] = {0x02, 0x7E, 0x00, 0x00, 0x10, 0x00};
const uint8_t kPort1[6] = {0x02, 0x7E, 0x00, 0x00, 0x10, 0x01};
const uint8_t kSan0[6] = {0x02, 0x7E, 0x00, 0x00, 0x20, 0x00};
const uint8_t kSan1[6] = {0x02, 0x7E, 0x00, 0x00, 0x20, 0x01};

// A module's EEPROM: identifier, compliance codes and the vendor's OUI.
TervoModule Module(uint8_t identifier, uint8_t codes10g, uint8_t codes1g, uint8_t cable,
                   uint32_t oui) {
  TervoModule m;
  m.present = true;
  m.qsfp = identifier == 0x0D;
  m.bytes.assign(512, 0);
  m.bytes[0] = identifier;
  m.bytes[3] = codes10g;
  m.bytes[6] = codes1g;
  m.bytes[8] = cable;
  m.bytes[37] = static_cast<uint8_t>(oui >> 16);
  m.bytes[38] = static_cast<uint8_t>(oui >> 8);
  m.bytes[39] = static_cast<uint8_t>(oui);
  return m;
}

// The model's own optics vendor, the one the adapters accept without a
// warning.
constexpr uint32_t kOwnOui = 0x7A1E00;

TervoImage BaseImage(const TervoBoard& board) {
  TervoImage image(board.generation);
  image.MacAddress(0, kPort0);
  image.MacAddress(1, kPort1);
  image.SanMacAddresses(kSan0, kSan1);
  image.Wwn(0x1000, 0x2000);
  image.PartNumber(0x1234, 0x5678);
  return image;
}

// A preset is also the scenario of the same name, with its description.
struct Preset {
  const char* name;
  const char* description;
  TervoGeneration generation;
  uint16_t deviceId;
  void (*board)(TervoBoard& board, TervoImage& image);
};

void SfpSr(TervoBoard& board, TervoImage& image) {
  board.module = Module(0x03, 0x10, 0x00, 0x00, kOwnOui);
  image.SfpInitList({{5, {0x0101, 0x0202, 0x0303}}, {6, {0x0111, 0x0212}}});
}

void Backplane(TervoBoard&, TervoImage&) {}

void BackplaneLesm(TervoBoard&, TervoImage& image) {
  // Word 15 -> P; P + 2 -> Q; Q + 1 bit 15: the link firmware is enabled.
  uint16_t q = image.Place({0x0001, 0x8000});
  uint16_t p = image.Place({0x0003, 0x0000, q, 0x0000, 0x0000});
  image.words[15] = p;
}

void Tnx(TervoBoard& board, TervoImage&) {
  board.phy = TervoPhyKind::kTnx;
  board.phyAddress = 1;
}

void SharedBus(TervoBoard& board, TervoImage&) {
  board.sharedI2cBus = true;
  board.module = Module(0x0D, 0x10, 0x00, 0x00, kOwnOui);
}

void Fixed(TervoBoard&, TervoImage&) {}

void Ta04Copper(TervoBoard& board, TervoImage&) {
  board.phy = TervoPhyKind::kGeneric10G;
  board.phyAddress = 0;
}

void Ta05Copper(TervoBoard& board, TervoImage&) {
  board.phy = TervoPhyKind::kGeneric10G;
  board.phyAddress = 0;
}

void SfpRetimer(TervoBoard& board, TervoImage&) {
  board.retimer = true;
  board.module = Module(0x03, 0x10, 0x00, 0x00, kOwnOui);
}

void TenGigT(TervoBoard& board, TervoImage&) {
  board.phy = TervoPhyKind::kTenGigT;
  board.phyAddress = 2;
}

void OneGigCopper(TervoBoard& board, TervoImage&) {
  board.phy = TervoPhyKind::kCopper1G;
  board.phyAddress = 0;
}

void Ta07Sfp(TervoBoard& board, TervoImage&) {
  board.nwMngIfSel = 0x20000001;
  board.module = Module(0x03, 0x10, 0x00, 0x00, kOwnOui);
}

void FirmwarePhy(TervoBoard&, TervoImage&) {}

void Sgmii(TervoBoard&, TervoImage&) {}

// A virtual function's MacType lies above ta05's: the adapter maps the
// larger window, which the board's BAR then has.
void VirtualAsPhysical(TervoBoard& board, TervoImage&) { board.barSize = 0x40000; }

// The bypass boards: the controller in its normal state with all events on
// "no action", and an empty event log at EEPROM byte 0x10 (byte 1 of the
// controller's EEPROM names the log's base).
void BypassController(TervoBoard& board) {
  board.bypass.present = true;
  board.bypass.eeprom.assign(256, 0xFF);
  board.bypass.eeprom[1] = 0x10;
  for (uint32_t i = 0x10; i < 0x10 + 5 * 44; ++i) board.bypass.eeprom[i] = 0;
}

void Ta02Bypass(TervoBoard& board, TervoImage& image) {
  SfpSr(board, image);
  BypassController(board);
}

void Ta04Bypass(TervoBoard& board, TervoImage& image) {
  Ta04Copper(board, image);
  BypassController(board);
}

// ta01 with the nl PHY and an SR module in its cage (read through the PHY),
// and ta01 copper with the tnx PHY.
void Ta01Nl(TervoBoard& board, TervoImage& image) {
  board.phy = TervoPhyKind::kNl;
  board.phyAddress = 0;
  board.module = Module(0x03, 0x10, 0x00, 0x00, kOwnOui);
  image.SfpInitList({{1, {0x0101, 0x0202}}, {2, {0x0111}}});
}

void Ta01Copper(TervoBoard& board, TervoImage& image) { Tnx(board, image); }

const Preset kPresets[] = {
    {"tervo-ta02-sfp", "Tervo controller at 00:04.0: ta02 SFP+ board 0x10FB with an SR module",
     TervoGeneration::kTa02, TERVO_DEV_TA02_10FB, SfpSr},
    {"tervo-ta02-backplane", "Tervo controller at 00:04.0: ta02 backplane board 0x10F8",
     TervoGeneration::kTa02, TERVO_DEV_TA02_10F8, Backplane},
    {"tervo-ta02-backplane-lesm",
     "Tervo controller at 00:04.0: ta02 backplane board 0x10F8 whose EEPROM enables the link firmware",
     TervoGeneration::kTa02, TERVO_DEV_TA02_10F8, BackplaneLesm},
    {"tervo-ta02-copper", "Tervo controller at 00:04.0: ta02 copper board 0x151C with the tnx PHY",
     TervoGeneration::kTa02, TERVO_DEV_TA02_151C, Tnx},
    {"tervo-ta02-shared-i2c",
     "Tervo controller at 00:04.0: ta02 board 0x1558 whose two-wire bus is shared (request and grant)",
     TervoGeneration::kTa02, TERVO_DEV_TA02_1558, SharedBus},
    {"tervo-ta02-fixed", "Tervo controller at 00:04.0: ta02 fixed-link board 0xF0C4",
     TervoGeneration::kTa02, TERVO_DEV_TA02_F0C4, Fixed},
    {"tervo-ta04-copper", "Tervo controller at 00:04.0: ta04 copper board 0x1528",
     TervoGeneration::kTa04, TERVO_DEV_TA04_1528, Ta04Copper},
    {"tervo-ta04-fixed", "Tervo controller at 00:04.0: ta04 fixed-link board 0xF0C2",
     TervoGeneration::kTa04, TERVO_DEV_TA04_F0C2, Fixed},
    {"tervo-ta05-copper", "Tervo controller at 00:04.0: ta05 copper board 0x1563",
     TervoGeneration::kTa05, TERVO_DEV_TA05_1563, Ta05Copper},
    {"tervo-ta06-kr", "Tervo controller at 00:04.0: ta06 backplane (KR) board 0x15AB",
     TervoGeneration::kTa06, TERVO_DEV_TA06_15AB, Backplane},
    {"tervo-ta06-sfp-retimer",
     "Tervo controller at 00:04.0: ta06 SFP board 0x15AC behind the retimer",
     TervoGeneration::kTa06, TERVO_DEV_TA06_15AC, SfpRetimer},
    {"tervo-ta06-10gt", "Tervo controller at 00:04.0: ta06 10GBASE-T board 0x15AD",
     TervoGeneration::kTa06, TERVO_DEV_TA06_15AD, TenGigT},
    {"tervo-ta06-1g", "Tervo controller at 00:04.0: ta06 1 Gb copper board 0x15AE",
     TervoGeneration::kTa06, TERVO_DEV_TA06_15AE, OneGigCopper},
    {"tervo-ta07-sfp", "Tervo controller at 00:04.0: ta07 SFP board 0x15C4", TervoGeneration::kTa07,
     TERVO_DEV_TA07_15C4, Ta07Sfp},
    {"tervo-ta07-fwphy",
     "Tervo controller at 00:04.0: ta07 board 0x15E4 whose PHY the firmware drives",
     TervoGeneration::kTa07, TERVO_DEV_TA07_15E4, FirmwarePhy},
    {"tervo-ta07-sgmii", "Tervo controller at 00:04.0: ta07 SGMII board 0x15C6",
     TervoGeneration::kTa07, TERVO_DEV_TA07_15C6, Sgmii},
    {"tervo-vf-as-pf",
     "Tervo controller at 00:04.0: a ta02 virtual function's device id 0x10ED on a physical function",
     TervoGeneration::kTa02, TERVO_DEV_TA02_VF_10ED, VirtualAsPhysical},
    {"tervo-ta01", "Tervo controller at 00:04.0: a ta01 board 0x10C6", TervoGeneration::kTa01,
     TERVO_DEV_TA01_10C6, Fixed},
    {"tervo-ta01-nl",
     "Tervo controller at 00:04.0: a ta01 board 0x10DB with the nl PHY and an SR module",
     TervoGeneration::kTa01, TERVO_DEV_TA01_10DB, Ta01Nl},
    {"tervo-ta01-copper",
     "Tervo controller at 00:04.0: a ta01 copper board 0x10C8 with the tnx PHY",
     TervoGeneration::kTa01, TERVO_DEV_TA01_10C8, Ta01Copper},
    {"tervo-ta02-bypass",
     "Tervo controller at 00:04.0: ta02 bypass board 0x155D with its bypass controller",
     TervoGeneration::kTa02, TERVO_DEV_TA02_155D, Ta02Bypass},
    {"tervo-ta04-bypass",
     "Tervo controller at 00:04.0: ta04 bypass board 0x155C with its bypass controller",
     TervoGeneration::kTa04, TERVO_DEV_TA04_155C, Ta04Bypass},
};

}  // namespace

std::vector<std::string> TervoPresetNames() {
  std::vector<std::string> names;
  for (const Preset& p : kPresets) names.push_back(p.name);
  return names;
}

void AppendTervoScenarios(std::vector<Scenario>* scenarios) {
  // The settings keep pointers into these texts for the program's life.
  static const std::vector<std::string>* values = [] {
    auto* list = new std::vector<std::string>();
    for (const Preset& p : kPresets) list->push_back(std::string(p.name) + "@00:04.0");
    return list;
  }();
  for (size_t i = 0; i < sizeof(kPresets) / sizeof(kPresets[0]); ++i)
    scenarios->push_back(
        {kPresets[i].name, kPresets[i].description, {{"nic.tervo", (*values)[i].c_str()}}});
}

bool TervoPreset(const std::string& name, TervoBoard* board) {
  for (const Preset& p : kPresets) {
    if (name != p.name) continue;
    TervoBoard s;
    s.preset = p.name;
    s.generation = p.generation;
    s.deviceId = p.deviceId;
    TervoImage image = BaseImage(s);
    p.board(s, image);
    image.Checksum();
    s.image = image.words;
    *board = s;
    return true;
  }
  return false;
}

}  // namespace emu
