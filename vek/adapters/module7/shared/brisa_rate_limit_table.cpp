// The rate-limit table of the transmit scheduler: 45,501 rows of rising
// bandwidths, 500 to 100,000,000, with the three rate parameters of each.
//
// Only the rows below are known, each with its row number; the others are
// missing. While rows are missing the conversion takes exact bandwidths of
// the known rows only. The full table replaces this file without a change
// to the code: give `rows` all 45,501 rows and leave `known` empty.

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const BrisaRlNumberedRow kKnownRows[] = {
    {0, {500, 147, 39905, 15, 0}},       {1, {501, 589, 39890, 17, 0}},
    {100, {600, 353, 38715, 16, 0}},     {1000, {1500, 441, 35147, 15, 0}},
    {10000, {15000, 551, 33006, 12, 0}}, {20000, {250000, 287, 7307, 7, 0}},
    {30000, {3500000, 251, 521, 3, 0}},  {45500, {100000000, 896, 18, 0, 0}},
};

}  // namespace

const BrisaRlTable Global_BrisaRlTable = {
    BRISA_RL_TABLE_ROWS,
    nullptr,
    kKnownRows,
    sizeof(kKnownRows) / sizeof(kKnownRows[0]),
};
