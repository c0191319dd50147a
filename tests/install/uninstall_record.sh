#!/usr/bin/env bash
# `make install` then `make uninstall` leaves nothing behind, even when a
# cpack run in between (make deb, the install test) has rewritten CMake's
# install_manifest.txt with the package's paths. The make targets run with
# their build step taken as done, on the build directory ctest runs in; the
# manifest found there before is put back afterwards.
#   uninstall_record.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(realpath "${1:?build directory}")
source=$(realpath "${2:?source directory}")
work=$(mktemp -d)
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
restore() {
    if [ -f "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$work"
}
trap restore EXIT
root=$work/root
targets() { make -s -C "$source" -o build BUILD_DIR="$build" DESTDIR="$root" \
                 INSTALL_RECORD="$work/record" PREFIX=/usr/local "$@"; }

targets install >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; echo "FAIL: make install" >&2; exit 1; }
[ -x "$root/usr/local/bin/pela-headless" ] || { echo "FAIL: make install put no pela-headless" >&2; exit 1; }
# What cpack leaves in the manifest: its own install under /usr.
sed 's|^/usr/local/|/usr/|' "$manifest" >"$work/cpack-manifest" && cp "$work/cpack-manifest" "$manifest"
targets uninstall >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log" >&2; echo "FAIL: make uninstall" >&2; exit 1; }
left=$(find "$root" -type f)
[ -z "$left" ] || { echo "FAIL: left after make uninstall:" >&2; echo "$left" >&2; exit 1; }
exit 0
