// The on-line help: eight text pages, from the HELP item or the HELP key.
// The left button turns to the next page (after page 8 comes page 1), the
// right button leaves.
#pragma once

#include <cstdint>

namespace pela {

inline constexpr int kHelpPages = 8;

void help_viewer();

// Clears the text plane and prints page n's title line in cyan.
void help_page_header(int n);
// Prints the footer and waits for a button: 1 left (next page), 0 right (leave).
std::int16_t help_wait_click();

// The original text of page n (1..8), printed as it stands after tr().
const char* help_page_text(int n);

}  // namespace pela
