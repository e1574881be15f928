// The fixture of every end-to-end case: where the programs under test cannot run
// here (no Windows programs or no Wine, a locale that is not installed), the case
// is skipped, and says why.
#ifndef TESTS_PROGRAMTEST_H
#define TESTS_PROGRAMTEST_H

#include <gtest/gtest.h>

#include <string>

#include "support.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = WhyProgramsCannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

#endif
