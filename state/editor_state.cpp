/*
 * Holds the shared editor record; resetting it also frees the colour window's buffer.
 */
#include "state/editor_state.h"

namespace pela {

EditorState editor;

void reset_editor_state() {
    editor = EditorState{};
}

const ProtectFlags& protect_flags() {
    return editor.protect;
}

}  // namespace pela
