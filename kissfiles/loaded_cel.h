// The record of the last cel CEL LOAD put down (editor.loaded_cel), and the
// offsets a cel saved from the picture gets from it: a cel loaded from a doll
// set and saved back under its own name keeps its place on the doll.
#pragma once

#include <cstdint>
#include <string>

#include "formats/cel_format.h"
#include "state/editor_state.h"

namespace pela {

struct CelOffsets {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    bool operator==(const CelOffsets&) const = default;
};

// Records the cel `name` of `directory`, whose header is `header`, as put
// down with its top-left corner at screen pixel (placed_x, placed_y).
void remember_loaded_cel(const std::string& directory, const std::string& name,
                         const CelHeader& header, int placed_x, int placed_y);

// Nothing loaded any more.
void forget_loaded_cel();

// The offsets for a cel saved as `name` in `directory` whose top-left corner
// is screen pixel (left, top). The cel that `loaded` records, saved under its
// own name in its own directory, keeps its place on the doll: its offsets
// moved by how far that corner lies from where it was put down, each kept
// within 0..65535. Any other cel gets 0, 0.
CelOffsets offsets_for_save(const LoadedCel& loaded, const std::string& directory,
                            const std::string& name, int left, int top);

// offsets_for_save for the last cel loaded and the current file_dir.
CelOffsets saved_cel_offsets(const std::string& name, int left, int top);

}  // namespace pela
