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

}  // namespace pela::testing
