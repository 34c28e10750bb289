// The LAN host-memory cache: sizing the transmit and receive context
// objects, backing them with segment and page descriptors, the address of
// one object, and packing the queue contexts into their objects.
//
// Fields are packed bit by bit, so that a field whose bits cross a byte or
// container boundary of the image keeps every bit and unpacks unchanged.
// A create that cannot back a page of its range stops there and takes back
// the segments it added.

#include "vek/adapters/module5/shared/quarn_lan_hmc.h"

#include "vek/adapters/module5/shared/quarn_hw_access.h"

#define QUARN_FIELD(record, member, width, lsb)                                      \
  {                                                                                  \
    static_cast<uint16_t>(offsetof(record, member)),                                 \
        static_cast<uint16_t>(sizeof(record::member)), static_cast<uint16_t>(width), \
        static_cast<uint16_t>(lsb)                                                   \
  }

const QuarnContextFieldRow quarn_rxq_context_fields[25] = {
    QUARN_FIELD(QuarnRxqContext, start_index, 13, 0),            // 0: offset 0, size 2
    QUARN_FIELD(QuarnRxqContext, rx_lsb13, 8, 13),               // 1: offset 2, size 2
    QUARN_FIELD(QuarnRxqContext, base_address_128, 57, 32),      // 2: offset 8, size 8
    QUARN_FIELD(QuarnRxqContext, queue_length, 13, 89),          // 3: offset 16, size 2
    QUARN_FIELD(QuarnRxqContext, data_buffer_size_128, 7, 102),  // 4: offset 18, size 2
    QUARN_FIELD(QuarnRxqContext, rx_lsb109, 5, 109),             // 5: offset 20, size 2
    QUARN_FIELD(QuarnRxqContext, rx_lsb114, 2, 114),             // 6: offset 22, size 1
    QUARN_FIELD(QuarnRxqContext, descriptor_size_32, 1, 116),    // 7: offset 23, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb117, 1, 117),             // 8: offset 24, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb118, 1, 118),             // 9: offset 25, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb119, 1, 119),             // 10: offset 26, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb120, 4, 120),             // 11: offset 27, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb124, 2, 124),             // 12: offset 28, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb127, 1, 127),             // 13: offset 29, size 1
    QUARN_FIELD(QuarnRxqContext, max_frame_size, 14, 174),       // 14: offset 32, size 4
    QUARN_FIELD(QuarnRxqContext, rx_lsb193, 1, 193),             // 15: offset 36, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb194, 1, 194),             // 16: offset 37, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb195, 1, 195),             // 17: offset 38, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb196, 1, 196),             // 18: offset 39, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb198, 3, 198),             // 19: offset 40, size 2
    QUARN_FIELD(QuarnRxqContext, rx_lsb132, 16, 132),            // 20: offset 44, size 2
    QUARN_FIELD(QuarnRxqContext, rx_lsb148, 16, 148),            // 21: offset 46, size 2
    QUARN_FIELD(QuarnRxqContext, rx_lsb128, 4, 128),             // 22: offset 48, size 1
    QUARN_FIELD(QuarnRxqContext, rx_lsb201, 1, 201),             // 23: offset 42, size 1
    {0, 0, 0, 0},
};

static_assert(offsetof(QuarnRxqContext, start_index) == 0 &&
                  sizeof(QuarnRxqContext::start_index) == 2,
              "start_index");
static_assert(offsetof(QuarnRxqContext, rx_lsb13) == 2 && sizeof(QuarnRxqContext::rx_lsb13) == 2,
              "rx_lsb13");
static_assert(offsetof(QuarnRxqContext, base_address_128) == 8 &&
                  sizeof(QuarnRxqContext::base_address_128) == 8,
              "base_address_128");
static_assert(offsetof(QuarnRxqContext, queue_length) == 16 &&
                  sizeof(QuarnRxqContext::queue_length) == 2,
              "queue_length");
static_assert(offsetof(QuarnRxqContext, data_buffer_size_128) == 18 &&
                  sizeof(QuarnRxqContext::data_buffer_size_128) == 2,
              "data_buffer_size_128");
static_assert(offsetof(QuarnRxqContext, rx_lsb109) == 20 && sizeof(QuarnRxqContext::rx_lsb109) == 2,
              "rx_lsb109");
static_assert(offsetof(QuarnRxqContext, rx_lsb114) == 22 && sizeof(QuarnRxqContext::rx_lsb114) == 1,
              "rx_lsb114");
static_assert(offsetof(QuarnRxqContext, descriptor_size_32) == 23 &&
                  sizeof(QuarnRxqContext::descriptor_size_32) == 1,
              "descriptor_size_32");
static_assert(offsetof(QuarnRxqContext, rx_lsb117) == 24 && sizeof(QuarnRxqContext::rx_lsb117) == 1,
              "rx_lsb117");
static_assert(offsetof(QuarnRxqContext, rx_lsb118) == 25 && sizeof(QuarnRxqContext::rx_lsb118) == 1,
              "rx_lsb118");
static_assert(offsetof(QuarnRxqContext, rx_lsb119) == 26 && sizeof(QuarnRxqContext::rx_lsb119) == 1,
              "rx_lsb119");
static_assert(offsetof(QuarnRxqContext, rx_lsb120) == 27 && sizeof(QuarnRxqContext::rx_lsb120) == 1,
              "rx_lsb120");
static_assert(offsetof(QuarnRxqContext, rx_lsb124) == 28 && sizeof(QuarnRxqContext::rx_lsb124) == 1,
              "rx_lsb124");
static_assert(offsetof(QuarnRxqContext, rx_lsb127) == 29 && sizeof(QuarnRxqContext::rx_lsb127) == 1,
              "rx_lsb127");
static_assert(offsetof(QuarnRxqContext, max_frame_size) == 32 &&
                  sizeof(QuarnRxqContext::max_frame_size) == 4,
              "max_frame_size");
static_assert(offsetof(QuarnRxqContext, rx_lsb193) == 36 && sizeof(QuarnRxqContext::rx_lsb193) == 1,
              "rx_lsb193");
static_assert(offsetof(QuarnRxqContext, rx_lsb194) == 37 && sizeof(QuarnRxqContext::rx_lsb194) == 1,
              "rx_lsb194");
static_assert(offsetof(QuarnRxqContext, rx_lsb195) == 38 && sizeof(QuarnRxqContext::rx_lsb195) == 1,
              "rx_lsb195");
static_assert(offsetof(QuarnRxqContext, rx_lsb196) == 39 && sizeof(QuarnRxqContext::rx_lsb196) == 1,
              "rx_lsb196");
static_assert(offsetof(QuarnRxqContext, rx_lsb198) == 40 && sizeof(QuarnRxqContext::rx_lsb198) == 2,
              "rx_lsb198");
static_assert(offsetof(QuarnRxqContext, rx_lsb132) == 44 && sizeof(QuarnRxqContext::rx_lsb132) == 2,
              "rx_lsb132");
static_assert(offsetof(QuarnRxqContext, rx_lsb148) == 46 && sizeof(QuarnRxqContext::rx_lsb148) == 2,
              "rx_lsb148");
static_assert(offsetof(QuarnRxqContext, rx_lsb128) == 48 && sizeof(QuarnRxqContext::rx_lsb128) == 1,
              "rx_lsb128");
static_assert(offsetof(QuarnRxqContext, rx_lsb201) == 42 && sizeof(QuarnRxqContext::rx_lsb201) == 1,
              "rx_lsb201");

const QuarnContextFieldRow quarn_txq_context_fields[58] = {
    QUARN_FIELD(QuarnTxqContext, start_index, 13, 0),                // 0: offset 0, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb30, 1, 30),                   // 1: offset 2, size 1
    QUARN_FIELD(QuarnTxqContext, base_address_128, 57, 32),          // 2: offset 8, size 8
    QUARN_FIELD(QuarnTxqContext, tx_lsb89, 1, 89),                   // 3: offset 16, size 1
    QUARN_FIELD(QuarnTxqContext, time_stamp_enable, 1, 90),          // 4: offset 17, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb91, 1, 91),                   // 5: offset 18, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb92, 1, 92),                   // 6: offset 19, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb96, 8, 96),                   // 7: offset 22, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb128, 13, 128),                // 8: offset 20, size 2
    QUARN_FIELD(QuarnTxqContext, head_write_back_enable, 1, 160),    // 9: offset 23, size 1
    QUARN_FIELD(QuarnTxqContext, queue_length, 13, 161),             // 10: offset 24, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb174, 1, 174),                 // 11: offset 26, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb175, 1, 175),                 // 12: offset 27, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb176, 1, 176),                 // 13: offset 28, size 1
    QUARN_FIELD(QuarnTxqContext, head_write_back_address, 64, 192),  // 14: offset 32, size 8
    QUARN_FIELD(QuarnTxqContext, tx_lsb896, 32, 896),                // 15: offset 40, size 4
    QUARN_FIELD(QuarnTxqContext, tx_lsb980, 10, 980),                // 16: offset 44, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb990, 1, 990),                 // 17: offset 46, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb13, 13, 13),                  // 18: offset 48, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb26, 1, 26),                   // 19: offset 50, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb27, 1, 27),                   // 20: offset 51, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb28, 1, 28),                   // 21: offset 52, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb29, 1, 29),                   // 22: offset 53, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb384, 7, 384),                 // 23: offset 54, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb391, 2, 391),                 // 24: offset 55, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb393, 2, 393),                 // 25: offset 56, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb395, 4, 395),                 // 26: offset 57, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb399, 16, 399),                // 27: offset 58, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb415, 16, 415),                // 28: offset 60, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb453, 1, 453),                 // 29: offset 62, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb454, 1, 454),                 // 30: offset 63, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb456, 2, 456),                 // 31: offset 64, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb458, 1, 458),                 // 32: offset 65, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb478, 18, 478),                // 33: offset 68, size 4
    QUARN_FIELD(QuarnTxqContext, tx_lsb498, 14, 498),                // 34: offset 72, size 4
    QUARN_FIELD(QuarnTxqContext, tx_lsb512, 1, 512),                 // 35: offset 76, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb513, 1, 513),                 // 36: offset 77, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb514, 1, 514),                 // 37: offset 78, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb515, 1, 515),                 // 38: offset 79, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb516, 1, 516),                 // 39: offset 80, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb517, 1, 517),                 // 40: offset 81, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb518, 10, 518),                // 41: offset 82, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb528, 18, 528),                // 42: offset 84, size 4
    QUARN_FIELD(QuarnTxqContext, tx_lsb546, 3, 546),                 // 43: offset 88, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb549, 3, 549),                 // 44: offset 89, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb552, 16, 552),                // 45: offset 90, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb568, 16, 568),                // 46: offset 92, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb584, 8, 584),                 // 47: offset 94, size 1
    QUARN_FIELD(QuarnTxqContext, tx_lsb592, 22, 592),                // 48: offset 96, size 4
    QUARN_FIELD(QuarnTxqContext, tx_lsb614, 16, 614),                // 49: offset 100, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb640, 64, 640),                // 50: offset 104, size 8
    QUARN_FIELD(QuarnTxqContext, tx_lsb704, 64, 704),                // 51: offset 112, size 8
    QUARN_FIELD(QuarnTxqContext, tx_lsb768, 64, 768),                // 52: offset 120, size 8
    QUARN_FIELD(QuarnTxqContext, tx_lsb832, 10, 832),                // 53: offset 128, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb842, 10, 842),                // 54: offset 130, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb852, 10, 852),                // 55: offset 132, size 2
    QUARN_FIELD(QuarnTxqContext, tx_lsb928, 52, 928),                // 56: offset 136, size 8
    {0, 0, 0, 0},
};

static_assert(offsetof(QuarnTxqContext, start_index) == 0 &&
                  sizeof(QuarnTxqContext::start_index) == 2,
              "start_index");
static_assert(offsetof(QuarnTxqContext, tx_lsb30) == 2 && sizeof(QuarnTxqContext::tx_lsb30) == 1,
              "tx_lsb30");
static_assert(offsetof(QuarnTxqContext, base_address_128) == 8 &&
                  sizeof(QuarnTxqContext::base_address_128) == 8,
              "base_address_128");
static_assert(offsetof(QuarnTxqContext, tx_lsb89) == 16 && sizeof(QuarnTxqContext::tx_lsb89) == 1,
              "tx_lsb89");
static_assert(offsetof(QuarnTxqContext, time_stamp_enable) == 17 &&
                  sizeof(QuarnTxqContext::time_stamp_enable) == 1,
              "time_stamp_enable");
static_assert(offsetof(QuarnTxqContext, tx_lsb91) == 18 && sizeof(QuarnTxqContext::tx_lsb91) == 1,
              "tx_lsb91");
static_assert(offsetof(QuarnTxqContext, tx_lsb92) == 19 && sizeof(QuarnTxqContext::tx_lsb92) == 1,
              "tx_lsb92");
static_assert(offsetof(QuarnTxqContext, tx_lsb96) == 22 && sizeof(QuarnTxqContext::tx_lsb96) == 1,
              "tx_lsb96");
static_assert(offsetof(QuarnTxqContext, tx_lsb128) == 20 && sizeof(QuarnTxqContext::tx_lsb128) == 2,
              "tx_lsb128");
static_assert(offsetof(QuarnTxqContext, head_write_back_enable) == 23 &&
                  sizeof(QuarnTxqContext::head_write_back_enable) == 1,
              "head_write_back_enable");
static_assert(offsetof(QuarnTxqContext, queue_length) == 24 &&
                  sizeof(QuarnTxqContext::queue_length) == 2,
              "queue_length");
static_assert(offsetof(QuarnTxqContext, tx_lsb174) == 26 && sizeof(QuarnTxqContext::tx_lsb174) == 1,
              "tx_lsb174");
static_assert(offsetof(QuarnTxqContext, tx_lsb175) == 27 && sizeof(QuarnTxqContext::tx_lsb175) == 1,
              "tx_lsb175");
static_assert(offsetof(QuarnTxqContext, tx_lsb176) == 28 && sizeof(QuarnTxqContext::tx_lsb176) == 1,
              "tx_lsb176");
static_assert(offsetof(QuarnTxqContext, head_write_back_address) == 32 &&
                  sizeof(QuarnTxqContext::head_write_back_address) == 8,
              "head_write_back_address");
static_assert(offsetof(QuarnTxqContext, tx_lsb896) == 40 && sizeof(QuarnTxqContext::tx_lsb896) == 4,
              "tx_lsb896");
static_assert(offsetof(QuarnTxqContext, tx_lsb980) == 44 && sizeof(QuarnTxqContext::tx_lsb980) == 2,
              "tx_lsb980");
static_assert(offsetof(QuarnTxqContext, tx_lsb990) == 46 && sizeof(QuarnTxqContext::tx_lsb990) == 1,
              "tx_lsb990");
static_assert(offsetof(QuarnTxqContext, tx_lsb13) == 48 && sizeof(QuarnTxqContext::tx_lsb13) == 2,
              "tx_lsb13");
static_assert(offsetof(QuarnTxqContext, tx_lsb26) == 50 && sizeof(QuarnTxqContext::tx_lsb26) == 1,
              "tx_lsb26");
static_assert(offsetof(QuarnTxqContext, tx_lsb27) == 51 && sizeof(QuarnTxqContext::tx_lsb27) == 1,
              "tx_lsb27");
static_assert(offsetof(QuarnTxqContext, tx_lsb28) == 52 && sizeof(QuarnTxqContext::tx_lsb28) == 1,
              "tx_lsb28");
static_assert(offsetof(QuarnTxqContext, tx_lsb29) == 53 && sizeof(QuarnTxqContext::tx_lsb29) == 1,
              "tx_lsb29");
static_assert(offsetof(QuarnTxqContext, tx_lsb384) == 54 && sizeof(QuarnTxqContext::tx_lsb384) == 1,
              "tx_lsb384");
static_assert(offsetof(QuarnTxqContext, tx_lsb391) == 55 && sizeof(QuarnTxqContext::tx_lsb391) == 1,
              "tx_lsb391");
static_assert(offsetof(QuarnTxqContext, tx_lsb393) == 56 && sizeof(QuarnTxqContext::tx_lsb393) == 1,
              "tx_lsb393");
static_assert(offsetof(QuarnTxqContext, tx_lsb395) == 57 && sizeof(QuarnTxqContext::tx_lsb395) == 1,
              "tx_lsb395");
static_assert(offsetof(QuarnTxqContext, tx_lsb399) == 58 && sizeof(QuarnTxqContext::tx_lsb399) == 2,
              "tx_lsb399");
static_assert(offsetof(QuarnTxqContext, tx_lsb415) == 60 && sizeof(QuarnTxqContext::tx_lsb415) == 2,
              "tx_lsb415");
static_assert(offsetof(QuarnTxqContext, tx_lsb453) == 62 && sizeof(QuarnTxqContext::tx_lsb453) == 1,
              "tx_lsb453");
static_assert(offsetof(QuarnTxqContext, tx_lsb454) == 63 && sizeof(QuarnTxqContext::tx_lsb454) == 1,
              "tx_lsb454");
static_assert(offsetof(QuarnTxqContext, tx_lsb456) == 64 && sizeof(QuarnTxqContext::tx_lsb456) == 1,
              "tx_lsb456");
static_assert(offsetof(QuarnTxqContext, tx_lsb458) == 65 && sizeof(QuarnTxqContext::tx_lsb458) == 1,
              "tx_lsb458");
static_assert(offsetof(QuarnTxqContext, tx_lsb478) == 68 && sizeof(QuarnTxqContext::tx_lsb478) == 4,
              "tx_lsb478");
static_assert(offsetof(QuarnTxqContext, tx_lsb498) == 72 && sizeof(QuarnTxqContext::tx_lsb498) == 4,
              "tx_lsb498");
static_assert(offsetof(QuarnTxqContext, tx_lsb512) == 76 && sizeof(QuarnTxqContext::tx_lsb512) == 1,
              "tx_lsb512");
static_assert(offsetof(QuarnTxqContext, tx_lsb513) == 77 && sizeof(QuarnTxqContext::tx_lsb513) == 1,
              "tx_lsb513");
static_assert(offsetof(QuarnTxqContext, tx_lsb514) == 78 && sizeof(QuarnTxqContext::tx_lsb514) == 1,
              "tx_lsb514");
static_assert(offsetof(QuarnTxqContext, tx_lsb515) == 79 && sizeof(QuarnTxqContext::tx_lsb515) == 1,
              "tx_lsb515");
static_assert(offsetof(QuarnTxqContext, tx_lsb516) == 80 && sizeof(QuarnTxqContext::tx_lsb516) == 1,
              "tx_lsb516");
static_assert(offsetof(QuarnTxqContext, tx_lsb517) == 81 && sizeof(QuarnTxqContext::tx_lsb517) == 1,
              "tx_lsb517");
static_assert(offsetof(QuarnTxqContext, tx_lsb518) == 82 && sizeof(QuarnTxqContext::tx_lsb518) == 2,
              "tx_lsb518");
static_assert(offsetof(QuarnTxqContext, tx_lsb528) == 84 && sizeof(QuarnTxqContext::tx_lsb528) == 4,
              "tx_lsb528");
static_assert(offsetof(QuarnTxqContext, tx_lsb546) == 88 && sizeof(QuarnTxqContext::tx_lsb546) == 1,
              "tx_lsb546");
static_assert(offsetof(QuarnTxqContext, tx_lsb549) == 89 && sizeof(QuarnTxqContext::tx_lsb549) == 1,
              "tx_lsb549");
static_assert(offsetof(QuarnTxqContext, tx_lsb552) == 90 && sizeof(QuarnTxqContext::tx_lsb552) == 2,
              "tx_lsb552");
static_assert(offsetof(QuarnTxqContext, tx_lsb568) == 92 && sizeof(QuarnTxqContext::tx_lsb568) == 2,
              "tx_lsb568");
static_assert(offsetof(QuarnTxqContext, tx_lsb584) == 94 && sizeof(QuarnTxqContext::tx_lsb584) == 1,
              "tx_lsb584");
static_assert(offsetof(QuarnTxqContext, tx_lsb592) == 96 && sizeof(QuarnTxqContext::tx_lsb592) == 4,
              "tx_lsb592");
static_assert(offsetof(QuarnTxqContext, tx_lsb614) == 100 &&
                  sizeof(QuarnTxqContext::tx_lsb614) == 2,
              "tx_lsb614");
static_assert(offsetof(QuarnTxqContext, tx_lsb640) == 104 &&
                  sizeof(QuarnTxqContext::tx_lsb640) == 8,
              "tx_lsb640");
static_assert(offsetof(QuarnTxqContext, tx_lsb704) == 112 &&
                  sizeof(QuarnTxqContext::tx_lsb704) == 8,
              "tx_lsb704");
static_assert(offsetof(QuarnTxqContext, tx_lsb768) == 120 &&
                  sizeof(QuarnTxqContext::tx_lsb768) == 8,
              "tx_lsb768");
static_assert(offsetof(QuarnTxqContext, tx_lsb832) == 128 &&
                  sizeof(QuarnTxqContext::tx_lsb832) == 2,
              "tx_lsb832");
static_assert(offsetof(QuarnTxqContext, tx_lsb842) == 130 &&
                  sizeof(QuarnTxqContext::tx_lsb842) == 2,
              "tx_lsb842");
static_assert(offsetof(QuarnTxqContext, tx_lsb852) == 132 &&
                  sizeof(QuarnTxqContext::tx_lsb852) == 2,
              "tx_lsb852");
static_assert(offsetof(QuarnTxqContext, tx_lsb928) == 136 &&
                  sizeof(QuarnTxqContext::tx_lsb928) == 8,
              "tx_lsb928");
namespace {

constexpr uint64_t kSegment = QUARN_HMC_DIRECT_BP_SIZE;
constexpr uint32_t kContextImage = 256;

uint32_t ObjectBaseRegister(uint32_t k, uint32_t pf) { return 0xC6000 + 0x200 * k + 4 * pf; }
uint32_t ObjectCountRegister(uint32_t k, uint32_t pf) { return 0xC6100 + 0x200 * k + 4 * pf; }

uint64_t Mask(uint32_t width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

uint64_t Member(const uint8_t* record, const QuarnContextFieldRow& row) {
  uint64_t value = 0;
  memcpy(&value, record + row.offset, row.size_of);  // little-endian host
  return value;
}

struct ByteRange {
  uint64_t start, last;
  uint32_t sdFirst, sdEnd;  // [first, end)
  uint32_t pdFirst, pdEnd;
};

ByteRange RangeOf(const QuarnHmcObj& obj, uint32_t first, uint32_t count) {
  ByteRange r;
  r.start = first * obj.size + obj.base;
  r.last = (static_cast<uint64_t>(first) + count) * obj.size + obj.base - 1;
  r.sdFirst = static_cast<uint32_t>(r.start >> 21);
  r.sdEnd = static_cast<uint32_t>((r.last >> 21) + 1);
  r.pdFirst = static_cast<uint32_t>(r.start >> 12);
  r.pdEnd = static_cast<uint32_t>((r.last >> 12) + 1);
  return r;
}

// The pages of a range that fall in segment j: [first, end).
void PagesIn(const ByteRange& r, uint32_t j, uint32_t* first, uint32_t* end) {
  const uint32_t lo = j * QUARN_HMC_PD_CNT_IN_SD, hi = lo + QUARN_HMC_PD_CNT_IN_SD;
  *first = r.pdFirst > lo ? r.pdFirst : lo;
  *end = r.pdEnd < hi ? r.pdEnd : hi;
}

// Gives back a segment's backing (its PD page, or its direct page).
QuarnStatus RemoveSegment(QuarnHw* hw, QuarnHmcInfo* pages, uint32_t j) {
  QuarnHmcSdEntry* sd = &pages->sd_table.sd_entry[j];
  if (sd->entry_type == QUARN_SD_TYPE_PAGED) {
    if (quarn_prep_remove_pd_page(pages, j) != QUARN_SUCCESS) return QUARN_SUCCESS;  // still used
    return quarn_remove_pd_page_new(hw, pages, j, true);
  }
  if (sd->entry_type == QUARN_SD_TYPE_DIRECT) {
    if (quarn_prep_remove_sd_bp(pages, j) != QUARN_SUCCESS) return QUARN_SUCCESS;
    return quarn_remove_sd_bp_new(hw, pages, j, true);
  }
  return QUARN_ERR_INVALID_SD_TYPE;
}

// Takes back what a create added to segments [first, j], going back.
QuarnStatus UndoSegments(QuarnHw* hw, QuarnHmcInfo* pages, const ByteRange& r, uint32_t j) {
  for (uint32_t k = j + 1; k-- > r.sdFirst;) {
    QuarnHmcSdEntry* sd = &pages->sd_table.sd_entry[k];
    if (sd->entry_type == QUARN_SD_TYPE_PAGED && sd->u.pd_table.pd_entry != nullptr) {
      uint32_t first = 0, end = 0;
      PagesIn(r, k, &first, &end);
      for (uint32_t i = end; i-- > first;) {
        if (sd->u.pd_table.pd_entry[i % QUARN_HMC_PD_CNT_IN_SD].valid) {
          // Teardown: every page goes; the segment's removal below is the
          // result.
          (void)quarn_remove_pd_bp(hw, pages, i);
        }
      }
    }
    QuarnStatus status = RemoveSegment(hw, pages, k);
    if (status == QUARN_ERR_INVALID_SD_TYPE) return status;
  }
  return QUARN_SUCCESS;
}

QuarnStatus CheckRange(QuarnLanHmcInfo* info, const QuarnHmcObjRange* range, const char* function,
                       bool deleting) {
  const QuarnHmcObj& obj = info->hmc_obj[range->rsrc_type];
  if (range->start_idx >= obj.cnt) {
    quarn_hw_msg_at(function, "%s: returns error %d\n",
                    deleting ? "quarn_delete_hmc_object" : "quarn_create_lan_hmc_object",
                    QUARN_ERR_INVALID_HMC_OBJ_INDEX);
    return QUARN_ERR_INVALID_HMC_OBJ_INDEX;
  }
  if (static_cast<uint64_t>(range->start_idx) + range->count > obj.cnt) {
    quarn_hw_msg_at(function, "%s: returns error %d\n",
                    deleting ? "quarn_delete_hmc_object" : "quarn_create_lan_hmc_object",
                    QUARN_ERR_INVALID_HMC_OBJ_COUNT);
    return QUARN_ERR_INVALID_HMC_OBJ_COUNT;
  }
  return QUARN_SUCCESS;
}

}  // namespace

QuarnLanHmcInfo* quarn_lan_hmc_info(QuarnHw* hw) {
  return hw != nullptr ? static_cast<QuarnLanHmcInfo*>(hw->hmc) : nullptr;
}

uint64_t quarn_align_l2obj_base(uint64_t address) {
  const uint64_t a = QUARN_HMC_L2OBJ_BASE_ALIGNMENT;
  return (address + a - 1) / a * a;
}

uint64_t quarn_calculate_l2fpm_size(uint32_t txq_num, uint32_t rxq_num, uint32_t fcoe_cntx_num,
                                    uint32_t fcoe_filt_num) {
  uint64_t size = quarn_align_l2obj_base(static_cast<uint64_t>(txq_num) * 128);
  size = quarn_align_l2obj_base(size + static_cast<uint64_t>(rxq_num) * 32);
  size = quarn_align_l2obj_base(size + static_cast<uint64_t>(fcoe_cntx_num) * 64);
  return quarn_align_l2obj_base(size + static_cast<uint64_t>(fcoe_filt_num) * 64);
}

QuarnStatus quarn_init_lan_hmc(QuarnHw* hw, uint32_t txq_num, uint32_t rxq_num,
                               uint32_t fcoe_cntx_num, uint32_t fcoe_filt_num) {
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(hw);
  if (info == nullptr) return QUARN_ERR_BAD_PTR;
  info->signature = QUARN_HMC_INFO_SIGNATURE;
  info->hmc_fn_id = hw->pf_id;
  info->reserved = 0;
  if (info->hmc_obj == nullptr) {
    QuarnStatus status =
        quarn_allocate_virt_mem(hw, &info->hmc_obj_virt_mem,
                                static_cast<uint32_t>(sizeof(QuarnHmcObj) * QUARN_HMC_LAN_MAX));
    if (status != QUARN_SUCCESS) return status;
    info->hmc_obj = static_cast<QuarnHmcObj*>(info->hmc_obj_virt_mem.va);
  }
  QuarnHmcObj* obj = info->hmc_obj;
  memset(&obj[QUARN_HMC_LAN_FULL], 0, sizeof(QuarnHmcObj));

  struct Sizing {
    uint32_t type;
    uint32_t maxRegister;
    uint32_t sizeRegister;
    uint32_t count;
    const char* refusal;  // the message when more are asked than allowed
  } const kSizing[] = {
      {QUARN_HMC_LAN_TX, QUARN_HMC_MAX_LAN_QUEUES, QUARN_HMC_TX_OBJECT_SIZE, txq_num,
       "%s: quarn_init_lan_hmc: Tx context: asks for 0x%x but max allowed is 0x%x, returns error "
       "%d\n"},
      {QUARN_HMC_LAN_RX, QUARN_HMC_MAX_LAN_QUEUES, QUARN_HMC_RX_OBJECT_SIZE, rxq_num,
       "%s: quarn_init_lan_hmc: Rx context: asks for 0x%x but max allowed is 0x%x, returns error "
       "%d\n"},
      {QUARN_HMC_FCOE_CTX, QUARN_HMC_MAX_FCOE_CONTEXTS, QUARN_HMC_FCOE_CONTEXT_SIZE, fcoe_cntx_num,
       "%s: quarn_init_lan_hmc: FCoE context: asks for 0x%x but max allowed is 0x%x, returns "
       "error %d\n"},
      {QUARN_HMC_FCOE_FILT, QUARN_HMC_MAX_FCOE_FILTERS, QUARN_HMC_FCOE_FILTER_SIZE, fcoe_filt_num,
       "%s: quarn_init_lan_hmc: FCoE filter: asks for 0x%x but max allowed is 0x%x, returns "
       "error %d\n"},
  };
  for (const Sizing& s : kSizing) {
    QuarnHmcObj& o = obj[s.type];
    o.max_cnt = quarn_rd32(hw, s.maxRegister);
    o.cnt = s.count;
    o.size = 1ull << (quarn_rd32(hw, s.sizeRegister) & 0x3F);
    if (s.type == QUARN_HMC_LAN_TX) {
      o.base = 0;
    } else {
      const QuarnHmcObj& before = obj[s.type - 1];
      o.base = quarn_align_l2obj_base(before.base + before.cnt * before.size);
    }
    obj[QUARN_HMC_LAN_FULL].max_cnt += o.max_cnt;
    obj[QUARN_HMC_LAN_FULL].cnt += o.cnt;
    if (s.count > o.max_cnt) {
      VekMaskedDebugPrint(QUARN_DEBUG_HW, s.refusal, __func__, s.count, o.max_cnt,
                          QUARN_ERR_INVALID_HMC_OBJ_COUNT);
      return QUARN_ERR_INVALID_HMC_OBJ_COUNT;
    }
  }
  info->pages.sd_table.ref_cnt = 0;
  const uint64_t size = quarn_calculate_l2fpm_size(txq_num, rxq_num, fcoe_cntx_num, fcoe_filt_num);
  if (info->pages.sd_table.sd_entry == nullptr) {
    const uint64_t count = (size + kSegment - 1) / kSegment;
    QuarnStatus status = quarn_allocate_virt_mem(
        hw, &info->sd_table_virt_mem, static_cast<uint32_t>(sizeof(QuarnHmcSdEntry) * count));
    if (status != QUARN_SUCCESS) return status;
    info->pages.sd_table.sd_entry = static_cast<QuarnHmcSdEntry*>(info->sd_table_virt_mem.va);
    info->pages.sd_table.sd_cnt = static_cast<uint32_t>(count);
  }
  obj[QUARN_HMC_LAN_FULL].size = size;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_create_lan_hmc_object(QuarnHw* hw, QuarnHmcObjRange* range) {
  if (range == nullptr) {
    quarn_hw_msg("quarn_create_lan_hmc_object: bad info ptr\n");
    return QUARN_ERR_BAD_PTR;
  }
  QuarnLanHmcInfo* info = range->hmc_info;
  if (info == nullptr) {
    quarn_hw_msg("quarn_create_lan_hmc_object: bad hmc_info ptr\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (info->signature != QUARN_HMC_INFO_SIGNATURE) {
    quarn_hw_msg("quarn_create_lan_hmc_object: bad signature\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (info->hmc_obj == nullptr || info->pages.sd_table.sd_entry == nullptr ||
      range->rsrc_type >= QUARN_HMC_LAN_MAX) {
    return QUARN_ERR_BAD_PTR;
  }
  QuarnStatus status = CheckRange(info, range, __func__, false);
  if (status != QUARN_SUCCESS) return status;
  QuarnHmcInfo* pages = &info->pages;
  const ByteRange r = RangeOf(info->hmc_obj[range->rsrc_type], range->start_idx, range->count);
  if (r.sdFirst >= pages->sd_table.sd_cnt || r.sdEnd > pages->sd_table.sd_cnt) {
    quarn_hw_msg("quarn_create_lan_hmc_object: returns error %d\n", QUARN_ERR_INVALID_SD_INDEX);
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  const uint64_t directSize = range->direct_mode_sz == 0 || range->direct_mode_sz > kSegment
                                  ? kSegment
                                  : range->direct_mode_sz;
  for (uint32_t j = r.sdFirst; j < r.sdEnd; ++j) {
    status = quarn_add_sd_table_entry(hw, pages, j, range->entry_type, directSize);
    if (status != QUARN_SUCCESS) {
      // Teardown of a failed create: the failure is the result.
      if (j > r.sdFirst) (void)UndoSegments(hw, pages, r, j - 1);
      return status;
    }
    QuarnHmcSdEntry* sd = &pages->sd_table.sd_entry[j];
    if (sd->entry_type == QUARN_SD_TYPE_PAGED) {
      uint32_t first = 0, end = 0;
      PagesIn(r, j, &first, &end);
      for (uint32_t i = first; i < end; ++i) {
        status = quarn_add_pd_table_entry(hw, pages, i, nullptr);
        if (status == QUARN_SUCCESS) continue;
        // Teardown of a failed create (the failure is the result): the
        // pages added so far, this segment's page, then the call's earlier
        // segments.
        for (uint32_t k = i; k-- > first;) (void)quarn_remove_pd_bp(hw, pages, k);
        (void)RemoveSegment(hw, pages, j);
        if (j > r.sdFirst) (void)UndoSegments(hw, pages, r, j - 1);
        return status;
      }
    }
    if (!sd->valid) {
      sd->valid = 1;
      const bool paged = sd->entry_type == QUARN_SD_TYPE_PAGED;
      const uint64_t pa = paged ? sd->u.pd_table.pd_page_addr.pa : sd->u.bp.addr.pa;
      quarn_wr32(hw, QUARN_SD_DATA_HIGH, static_cast<uint32_t>(pa >> 32));
      quarn_wr32(hw, QUARN_SD_DATA_LOW, static_cast<uint32_t>(pa) | (paged ? 0x801u : 0x803u));
      quarn_wr32(hw, QUARN_SD_COMMAND, j | 0x80000000u);
    }
  }
  return QUARN_SUCCESS;
}

QuarnStatus quarn_delete_lan_hmc_object(QuarnHw* hw, QuarnHmcObjRange* range) {
  if (range == nullptr) {
    quarn_hw_msg("quarn_delete_hmc_object: bad info ptr\n");
    return QUARN_ERR_BAD_PTR;
  }
  QuarnLanHmcInfo* info = range->hmc_info;
  if (info == nullptr) {
    quarn_hw_msg("quarn_delete_hmc_object: bad info->hmc_info ptr\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (info->signature != QUARN_HMC_INFO_SIGNATURE) {
    quarn_hw_msg("quarn_delete_hmc_object: bad hmc_info->signature\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (info->pages.sd_table.sd_entry == nullptr) {
    quarn_hw_msg("quarn_delete_hmc_object: bad sd_entry\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (info->hmc_obj == nullptr || range->rsrc_type >= QUARN_HMC_LAN_MAX) {
    quarn_hw_msg("quarn_delete_hmc_object: bad hmc_info->hmc_obj\n");
    return QUARN_ERR_BAD_PTR;
  }
  QuarnStatus status = CheckRange(info, range, __func__, true);
  if (status != QUARN_SUCCESS) return status;
  QuarnHmcInfo* pages = &info->pages;
  const ByteRange r = RangeOf(info->hmc_obj[range->rsrc_type], range->start_idx, range->count);
  for (uint32_t i = r.pdFirst; i < r.pdEnd; ++i) {
    const uint32_t j = i / QUARN_HMC_PD_CNT_IN_SD;
    if (j >= pages->sd_table.sd_cnt) break;
    QuarnHmcSdEntry* sd = &pages->sd_table.sd_entry[j];
    if (sd->entry_type != QUARN_SD_TYPE_PAGED || sd->u.pd_table.pd_entry == nullptr) continue;
    if (!sd->u.pd_table.pd_entry[i % QUARN_HMC_PD_CNT_IN_SD].valid) continue;
    status = quarn_remove_pd_bp(hw, pages, i);
    if (status != QUARN_SUCCESS) return status;
  }
  for (uint32_t j = r.sdFirst; j < r.sdEnd; ++j) {
    if (j >= pages->sd_table.sd_cnt) {
      quarn_hw_msg("quarn_delete_hmc_object: returns error %d\n", QUARN_ERR_INVALID_SD_INDEX);
      return QUARN_ERR_INVALID_SD_INDEX;
    }
    if (!pages->sd_table.sd_entry[j].valid) continue;
    status = RemoveSegment(hw, pages, j);
    if (status != QUARN_SUCCESS) return status;
  }
  return QUARN_SUCCESS;
}

QuarnStatus quarn_configure_lan_hmc(QuarnHw* hw, uint32_t model) {
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(hw);
  if (info == nullptr || info->hmc_obj == nullptr) return QUARN_ERR_BAD_PTR;
  QuarnHmcObjRange range = {};
  range.hmc_info = info;
  range.rsrc_type = QUARN_HMC_LAN_FULL;
  range.start_idx = 0;
  range.count = 1;
  range.direct_mode_sz = info->hmc_obj[QUARN_HMC_LAN_FULL].size;
  QuarnStatus status;
  switch (model) {
    case QUARN_HMC_MODEL_DIRECT_PREFERRED:
    case QUARN_HMC_MODEL_DIRECT_ONLY:
      range.entry_type = QUARN_SD_TYPE_DIRECT;
      status = quarn_create_lan_hmc_object(hw, &range);
      if (status != QUARN_SUCCESS && model == QUARN_HMC_MODEL_DIRECT_PREFERRED) {
        range.entry_type = QUARN_SD_TYPE_PAGED;
        status = quarn_create_lan_hmc_object(hw, &range);
      }
      break;
    case QUARN_HMC_MODEL_PAGED_ONLY:
      range.entry_type = QUARN_SD_TYPE_PAGED;
      status = quarn_create_lan_hmc_object(hw, &range);
      break;
    default:
      quarn_hw_msg("quarn_configure_lan_hmc: Unknown SD type: %d\n", model);
      return QUARN_ERR_INVALID_SD_TYPE;
  }
  if (status != QUARN_SUCCESS) return status;
  for (uint32_t k = QUARN_HMC_LAN_TX; k <= QUARN_HMC_FCOE_FILT; ++k) {
    const QuarnHmcObj& o = info->hmc_obj[k];
    quarn_wr32(hw, ObjectBaseRegister(k, info->hmc_fn_id),
               static_cast<uint32_t>((o.base >> 9) & 0x7FFF));
    quarn_wr32(hw, ObjectCountRegister(k, info->hmc_fn_id), o.cnt);
  }
  hw->hmc_state = 1;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_shutdown_lan_hmc(QuarnHw* hw) {
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(hw);
  if (info == nullptr) return QUARN_ERR_BAD_PTR;
  QuarnHmcObjRange range = {};
  range.hmc_info = info;
  range.rsrc_type = QUARN_HMC_LAN_FULL;
  range.start_idx = 0;
  range.count = 1;
  QuarnStatus status = quarn_delete_lan_hmc_object(hw, &range);
  // Teardown: the tables go whatever the delete answered, which is the
  // result.
  (void)quarn_free_virt_mem(hw, &info->sd_table_virt_mem);
  info->pages.sd_table.sd_cnt = 0;
  info->pages.sd_table.sd_entry = nullptr;
  (void)quarn_free_virt_mem(hw, &info->hmc_obj_virt_mem);
  info->hmc_obj = nullptr;
  hw->hmc_state = 0;
  return status;
}

QuarnStatus quarn_hmc_get_object_va(QuarnHw* hw, uint8_t** object_base, uint32_t rsrc_type,
                                    uint32_t obj_idx) {
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(hw);
  if (info == nullptr || info->hmc_obj == nullptr || rsrc_type >= QUARN_HMC_LAN_MAX) {
    quarn_hw_msg("quarn_hmc_get_object_va: bad hmc_info->hmc_obj ptr\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (object_base == nullptr) {
    quarn_hw_msg("quarn_hmc_get_object_va: bad object_base ptr\n");
    return QUARN_ERR_BAD_PTR;
  }
  if (info->signature != QUARN_HMC_INFO_SIGNATURE) {
    quarn_hw_msg("quarn_hmc_get_object_va: bad hmc_info->signature\n");
    return QUARN_ERR_BAD_PTR;
  }
  const QuarnHmcObj& obj = info->hmc_obj[rsrc_type];
  if (obj_idx >= obj.cnt) {
    quarn_hw_msg("quarn_hmc_get_object_va: returns error %d\n", QUARN_ERR_INVALID_HMC_OBJ_INDEX);
    return QUARN_ERR_INVALID_HMC_OBJ_INDEX;
  }
  const uint64_t a = obj_idx * obj.size + obj.base;
  const uint32_t j = static_cast<uint32_t>(a >> 21);
  if (info->pages.sd_table.sd_entry == nullptr || j >= info->pages.sd_table.sd_cnt) {
    return QUARN_ERR_INVALID_SD_INDEX;
  }
  QuarnHmcSdEntry* sd = &info->pages.sd_table.sd_entry[j];
  if (sd->entry_type == QUARN_SD_TYPE_PAGED) {
    if (sd->u.pd_table.pd_entry == nullptr) return QUARN_ERR_INVALID_SD_TYPE;
    QuarnHmcPdEntry* pd = &sd->u.pd_table.pd_entry[(a >> 12) & 0x1FF];
    if (pd->bp.va == nullptr) return QUARN_ERR_INVALID_PD_INDEX;
    *object_base = static_cast<uint8_t*>(pd->bp.va) + (a & 0xFFF);
  } else {
    if (sd->u.bp.addr.va == nullptr) return QUARN_ERR_INVALID_SD_TYPE;
    *object_base = static_cast<uint8_t*>(sd->u.bp.addr.va) + (a & 0x1FFFFF);
  }
  return QUARN_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Queue contexts                                                           */
/* ------------------------------------------------------------------------ */

void quarn_pack_lan_context(uint8_t* image, const QuarnContextFieldRow* table, const void* record) {
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  for (const QuarnContextFieldRow* row = table; row->width != 0; ++row) {
    const uint64_t value = Member(bytes, *row) & Mask(row->width);
    for (uint32_t i = 0; i < row->width; ++i) {
      const uint32_t bit = row->lsb + i;
      const uint8_t m = static_cast<uint8_t>(1u << (bit % 8));
      if ((value >> i) & 1) {
        image[bit / 8] |= m;
      } else {
        image[bit / 8] &= static_cast<uint8_t>(~m);
      }
    }
  }
}

void quarn_unpack_lan_context(const uint8_t* image, const QuarnContextFieldRow* table,
                              void* record) {
  uint8_t* bytes = static_cast<uint8_t*>(record);
  for (const QuarnContextFieldRow* row = table; row->width != 0; ++row) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < row->width; ++i) {
      const uint32_t bit = row->lsb + i;
      if ((image[bit / 8] >> (bit % 8)) & 1) value |= 1ull << i;
    }
    memcpy(bytes + row->offset, &value, row->size_of);
  }
}

namespace {

// The object's bytes that the host copy holds.
uint32_t ImageBytes(QuarnHw* hw, uint32_t type) {
  const uint64_t size = quarn_lan_hmc_info(hw)->hmc_obj[type].size;
  return size < kContextImage ? static_cast<uint32_t>(size) : kContextImage;
}

QuarnStatus SetContext(QuarnHw* hw, uint32_t type, uint16_t queue,
                       const QuarnContextFieldRow* table, const void* record) {
  uint8_t* object = nullptr;
  QuarnStatus status = quarn_hmc_get_object_va(hw, &object, type, queue);
  if (status != QUARN_SUCCESS) return status;
  uint8_t image[kContextImage] = {};
  const uint32_t n = ImageBytes(hw, type);
  quarn_memcpy_tull(image, object, n, QUARN_DMA_TO_NONDMA);
  quarn_pack_lan_context(image, table, record);
  quarn_memcpy_tull(object, image, n, QUARN_NONDMA_TO_DMA);
  return QUARN_SUCCESS;
}

QuarnStatus GetContext(QuarnHw* hw, uint32_t type, uint16_t queue,
                       const QuarnContextFieldRow* table, void* record) {
  uint8_t* object = nullptr;
  QuarnStatus status = quarn_hmc_get_object_va(hw, &object, type, queue);
  if (status != QUARN_SUCCESS) return status;
  uint8_t image[kContextImage] = {};
  quarn_memcpy_tull(image, object, ImageBytes(hw, type), QUARN_DMA_TO_NONDMA);
  quarn_unpack_lan_context(image, table, record);
  return QUARN_SUCCESS;
}

QuarnStatus ClearContext(QuarnHw* hw, uint32_t type, uint16_t queue) {
  uint8_t* object = nullptr;
  QuarnStatus status = quarn_hmc_get_object_va(hw, &object, type, queue);
  if (status != QUARN_SUCCESS) return status;
  quarn_zero_hmc_object(hw, object, type);
  return QUARN_SUCCESS;
}

}  // namespace

// One object of the backing memory, as many bytes as an object of its type.
void quarn_zero_hmc_object(QuarnHw* hw, uint8_t* object, uint32_t type) {
  QuarnLanHmcInfo* info = quarn_lan_hmc_info(hw);
  if (object == nullptr || info == nullptr || info->hmc_obj == nullptr ||
      type >= QUARN_HMC_LAN_MAX) {
    return;
  }
  quarn_memset_tull(object, 0, static_cast<uint32_t>(info->hmc_obj[type].size), QUARN_DMA_MEM);
}

QuarnStatus quarn_clear_lan_tx_queue_context(QuarnHw* hw, uint16_t queue) {
  return ClearContext(hw, QUARN_HMC_LAN_TX, queue);
}

QuarnStatus quarn_clear_lan_rx_queue_context(QuarnHw* hw, uint16_t queue) {
  return ClearContext(hw, QUARN_HMC_LAN_RX, queue);
}

QuarnStatus quarn_set_lan_tx_queue_context(QuarnHw* hw, uint16_t queue, QuarnTxqContext* s) {
  return SetContext(hw, QUARN_HMC_LAN_TX, queue, quarn_txq_context_fields, s);
}

QuarnStatus quarn_set_lan_rx_queue_context(QuarnHw* hw, uint16_t queue, QuarnRxqContext* s) {
  return SetContext(hw, QUARN_HMC_LAN_RX, queue, quarn_rxq_context_fields, s);
}

QuarnStatus quarn_get_lan_tx_queue_context(QuarnHw* hw, uint16_t queue, QuarnTxqContext* s) {
  return GetContext(hw, QUARN_HMC_LAN_TX, queue, quarn_txq_context_fields, s);
}

QuarnStatus quarn_get_lan_rx_queue_context(QuarnHw* hw, uint16_t queue, QuarnRxqContext* s) {
  return GetContext(hw, QUARN_HMC_LAN_RX, queue, quarn_rxq_context_fields, s);
}
