// Fixture of the security getter and key-provisioning tests: the reference
// platform (plus a case's settings) prepared as Sorvent prepares it before
// its feature commands, and a getter call that returns the status and the
// value text together.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/infotool/prepared_sorvent_fixture.h"

class SecurityTest : public PreparedSorventTest {
 protected:
  // The reference platform with the settings, started with the command-line
  // words and prepared.
  void Prepare(const std::vector<std::string>& settings = {},
               const std::vector<std::string>& words = {}) {
    StartSorvent("reference", settings, words, true);
  }
};
