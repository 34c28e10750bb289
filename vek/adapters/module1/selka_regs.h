// The registers of family Selka: the CSR block with its bits and
// commands, and the PHY registers the link code reads and writes.
#pragma once

/* ------------------------------------------------------------------------ */
/* The CSR block                                                            */
/* ------------------------------------------------------------------------ */

#define SELKA_CSR_SIZE 32u
#define SELKA_CSR_STATUS 0x00u
#define SELKA_CSR_INTERRUPT_STATUS 0x01u
#define SELKA_CSR_COMMAND 0x02u
#define SELKA_CSR_INTERRUPT_CONTROL 0x03u
#define SELKA_CSR_POINTER 0x04u
#define SELKA_CSR_PORT 0x08u
#define SELKA_CSR_FLASH_CONTROL 0x0Cu
#define SELKA_CSR_EEPROM_CONTROL 0x0Eu
#define SELKA_CSR_MDI_CONTROL 0x10u
#define SELKA_CSR_LINK_CHANGE 0x18u
#define SELKA_CSR_GENERAL_CONTROL 0x1Cu
#define SELKA_CSR_GENERAL_STATUS 0x1Du

#define SELKA_CU_STATUS_MASK 0xC0u
#define SELKA_RU_STATUS_MASK 0x3Cu
#define SELKA_RU_IDLE 0x00u
#define SELKA_RU_NO_RESOURCES 0x08u
#define SELKA_RU_READY 0x10u

// Commands written to the command byte.
#define SELKA_CU_START 0x10u
#define SELKA_CU_RESUME 0x20u
#define SELKA_CU_LOAD_DUMP_ADDRESS 0x40u
#define SELKA_CU_LOAD_BASE 0x60u
#define SELKA_CU_DUMP_RESET 0x70u
#define SELKA_RU_START 0x01u
#define SELKA_RU_ABORT 0x04u
#define SELKA_RU_LOAD_BASE 0x06u

#define SELKA_PORT_SOFTWARE_RESET 0u
#define SELKA_PORT_SELECTIVE_RESET 2u

// Bits of the EEPROM control byte
#define SELKA_EEPROM_SK 0x01
#define SELKA_EEPROM_CS 0x02
#define SELKA_EEPROM_DI 0x04
#define SELKA_EEPROM_DO 0x08

// Bits of the MDI control register
#define SELKA_MDI_READY 0x10000000u
#define SELKA_MDI_WRITE 0x04000000u
#define SELKA_MDI_READ 0x08000000u

// Clause-22 registers and vendor registers of the PHY
#define SELKA_PHY_CONTROL 0u
#define SELKA_PHY_STATUS 1u
#define SELKA_PHY_ADVERTISEMENT 4u
#define SELKA_PHY_PARTNER 5u
#define SELKA_PHY_VENDOR_SPEED 16u
#define SELKA_PHY_VENDOR_LA12_STATUS 17u
#define SELKA_PHY_VENDOR_FIBRE 19u
#define SELKA_PHY_VENDOR_LA12_LED 25u
#define SELKA_PHY_VENDOR_LED 27u
#define SELKA_PHY_VENDOR_MDI_X 28u

// PCI configuration dwords of the flash and expansion-ROM BARs
#define SELKA_PCI_EXPANSION_ROM_DWORD 12u
#define SELKA_PCI_FLASH_BAR_DWORD 6u
