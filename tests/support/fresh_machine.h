// A clean start for every test: a fresh virtual machine on a quiet backend
// and the editor state as at program load.
#pragma once

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/virtual_machine.h"
#include "state/editor_state.h"

namespace pela::testing {

template <typename BackendType>
class FreshMachineOn : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_machine(&backend);
        reset_editor_state();
    }
    void TearDown() override {
        machine.backend = nullptr;
        reset_machine();
        reset_editor_state();
    }

    BackendType backend;
};

class FreshMachine : public FreshMachineOn<QuietBackend> {};

// Fixed junk from `seed` in every plane of page 0: colours that differ in
// every plane from pixel to pixel, the same in every run.
inline void fill_planes_with_junk(std::uint32_t seed) {
    for (auto& plane : machine.pages[0].planes)
        for (auto& byte : plane) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
}

}  // namespace pela::testing
