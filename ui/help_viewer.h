// The on-line help: eight text pages, from the HELP item or the HELP key.
#pragma once

namespace pela {

void help_viewer();

}  // namespace pela
