// A fresh directory under /tmp for each test, removed with all it holds.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pela::testing {

class ScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pela-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string dir;  // without a trailing slash
};

}  // namespace pela::testing
