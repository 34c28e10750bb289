// Firmware status maps and FwStatusToErrorCode.

#include <gtest/gtest.h>

#include <set>

#include "framework/message_catalogue.h"

namespace {

struct MapCase {
  u32 status;
  u32 family;
  u32 expected;
};

TEST(StatusMaps, RowCounts) {
  EXPECT_EQ(brantel_status_map_size, 3u);
  EXPECT_EQ(fwu_status_map_size, 188u);
  EXPECT_EQ(solk_status_map_size, 2u);
  EXPECT_EQ(mca_status_map_size, 44u);
  EXPECT_EQ(gravo_status_map_size, 9u);
  EXPECT_EQ(htm_status_map_size, 2u);
}

TEST(StatusMaps, DecisiveRows) {
  const MapCase cases[] = {
      // Management application.
      {0, 0, 0},
      {2500, 0, 613},
      {2501, 0, 614},
      {1, 0, 3},
      // Update client: single rows, a run of statuses onto one code.
      {0, 1, 0},
      {5, 1, 332},
      {518, 1, 5},
      {522, 1, 333},
      {527, 1, 333},
      {571, 1, 349},
      // Rising ranges.
      {572, 1, 354},
      {575, 1, 357},
      {590, 1, 359},
      {598, 1, 367},
      {605, 1, 368},
      {622, 1, 385},
      {624, 1, 386},
      {637, 1, 399},
      {639, 1, 400},
      {652, 1, 413},
      {654, 1, 428},
      {666, 1, 440},
      {673, 1, 414},
      {686, 1, 427},
      {688, 1, 447},
      {706, 1, 464},
      // Two rows that swap their codes.
      {667, 1, 442},
      {668, 1, 441},
      // Falling ranges: the first status takes the first code given.
      {707, 1, 480},
      {710, 1, 477},
      {713, 1, 474},
      {714, 1, 471},
      {720, 1, 465},
      {730, 1, 626},
      {733, 1, 623},
      {734, 1, 630},
      {737, 1, 627},
      {739, 1, 635},
      {742, 1, 632},
      {743, 1, 639},
      {746, 1, 636},
      {727, 1, 545},
      {729, 1, 547},
      // Statuses with no row in the update map.
      {623, 1, 3},
      {638, 1, 3},
      {687, 1, 3},
      {699, 1, 3},
      {747, 1, 3},
      // Engine management, also as family 11.
      {0, 5, 0},
      {129, 5, 326},
      {129, 11, 326},
      {1, 5, 3},
      // MCA, also as family 12; rows out of numeric order.
      {1, 6, 0},
      {8, 6, 0},
      {165, 6, 229},
      {72, 6, 313},
      {32, 6, 616},
      {169, 6, 84},
      {167, 12, 615},
      {2, 6, 3},
      // Key provisioning, families 7 and 9.
      {0xF0034, 7, 230},
      {0xF000B, 9, 235},
      {0x6006, 7, 277},
      {0x34, 7, 3},
      // HTM: 1 and 16 succeed, 0 is not in the map.
      {16, 10, 0},
      {1, 10, 0},
      {0, 10, 3},
      // Families without a map, and out of range.
      {0, 2, 3},
      {0, 3, 3},
      {0, 4, 3},
      {0, 8, 3},
      {0, 13, 3},
      {0, 0xFFFFFFFFu, 3},
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(FwStatusToErrorCode(c.status, c.family), c.expected)
        << "status " << c.status << " family " << c.family;
  }
}

// Every code a map produces must name a printed catalogue row, and no map
// may list a status twice.
TEST(StatusMaps, RowsAreConsistentWithCatalogue) {
  struct Map {
    const char* name;
    const StatusMapEntry* rows;
    u32 size;
  };
  const Map maps[] = {
      {"brantel", brantel_status_map, brantel_status_map_size},
      {"fwu", fwu_status_map, fwu_status_map_size},
      {"solk", solk_status_map, solk_status_map_size},
      {"mca", mca_status_map, mca_status_map_size},
      {"gravo", gravo_status_map, gravo_status_map_size},
      {"htm", htm_status_map, htm_status_map_size},
  };
  for (const Map& m : maps) {
    std::set<u32> seen;
    for (u32 i = 0; i < m.size; ++i) {
      const StatusMapEntry& row = m.rows[i];
      EXPECT_TRUE(seen.insert(row.fwStatus).second) << m.name << " status " << row.fwStatus;
      ASSERT_LT(row.toolError, kErrorStringCount) << m.name;
      if (row.toolError != 0) {
        EXPECT_STRNE(GetErrorString(row.toolError), "")
            << m.name << " status " << row.fwStatus << " -> " << row.toolError;
      }
    }
  }
}

}  // namespace
