#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR, as `make install DESTDIR=...`
# does, and tries what a user gets: the installed runner plays a scenario
# and speaks English from the installed catalogue, the installed window
# program starts (as far as --version), the menu entry validates and names
# what was installed, the man pages render without warnings and state the
# licence, the copyright file holds the licences, each icon has its size, and
# the uninstall leaves no file behind. Then the Debian package: it carries
# the copyright file, and its Depends name the package of every library the
# programs link.
#   installed_program.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(realpath "${1:?build directory}")
source=$(realpath "${2:?source directory}")
dest=$(mktemp -d)
trap 'rm -rf "$dest"; rm -f "$build/install_manifest_Unspecified.txt"' EXIT
prefix=/usr/local
root=$dest$prefix
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Naming the component writes this install's list of files to
# install_manifest_Unspecified.txt, so the install_manifest.txt of a user's
# own `make install` (which `make uninstall` reads) stays as it was.
if ! DESTDIR=$dest cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null; then
    echo "FAIL: cmake --install" >&2
    exit 1
fi

expected=(bin/pela-headless share/man/man1/pela-headless.1.gz share/applications/pela.desktop
          share/doc/pela/README.md share/doc/pela/copyright share/locale/en/LC_MESSAGES/pela.mo)
for program in pela pela-cel; do
    [ -x "$build/$program" ] && expected+=("bin/$program" "share/man/man1/$program.1.gz")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "not installed: $prefix/$file"
done
# The copyright file, in Debian's machine-readable form: the program's MIT
# terms and the font's own, each a licence paragraph with its text.
copyright_holds() {  # copyright_holds FILE
    head -n 1 "$1" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -q '^Copyright: 2026 The PELA authors$' "$1" &&
        grep -q '^License: Expat$' "$1" && grep -q '^ Permission is hereby granted' "$1" &&
        grep -q '^Files: platform/font/' "$1" && grep -q '^License: public-domain$' "$1"
}
copyright_holds "$root/share/doc/pela/copyright" || fail "the installed copyright file lacks the licences"

bash "$source/tests/scenarios/run_scenario.sh" "$root/bin/pela-headless" \
    "$source/tests/scenarios/draw_every_tool.pela" || fail "the installed pela-headless failed its scenario"
bash "$source/tests/scenarios/run_scenario.sh" "$root/bin/pela-headless" \
    "$source/tests/scenarios/english_quit_and_clear.pela" ||
    fail "the installed pela-headless does not find its English texts"
# The installed runner finds the installed English catalogue: its farewell
# in English is the build tree's, and not the Japanese one.
farewell() { (cd "$dest" && printf 'wait 100\nkeydown CTRL\ntap ESC\n' | "$@" -); }
english=$(farewell "$root/bin/pela-headless" --program-path "$dest/pela" --lang en)
[ "$english" = "$(farewell "$build/pela-headless" --program-path "$dest/pela" --lang en)" ] &&
    [ "$english" != "$(farewell "$build/pela-headless" --program-path "$dest/pela")" ] ||
    fail "the installed pela-headless --lang en says: $english"

if [ -x "$root/bin/pela" ]; then
    version=$("$root/bin/pela" --version 2>&1) || fail "the installed pela --version: $version"
    [[ $version == "pela "* ]] || fail "the installed pela --version says: $version"
fi

desktop=$root/share/applications/pela.desktop
if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1 && echo valid)
    [ "$report" = valid ] || fail "desktop-file-validate: $report"
else
    echo "desktop-file-validate not found: the menu entry is not validated"
fi
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/bin/$exec_program" ] || [ ! -x "$build/pela" ] || fail "Exec=$exec_program is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x$size/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "no icon $png"
        continue
    fi
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(( (w1 << 24) | (w2 << 16) | (w3 << 8) | w4 ))
    height=$(( (h1 << 24) | (h2 << 16) | (h3 << 8) | h4 ))
    [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height"
done

# The pages are rendered by groff as plain text (-P -cbou: no overstriking,
# no escape sequences), so the text is the same whether man-db is there,
# which terminal codes grotty defaults to, or how man would page it.
if command -v groff >/dev/null; then
    for page in "$root"/share/man/man1/*.1.gz; do
        warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
        text=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -P -cbou 2>/dev/null)
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
        grep -q "^SYNOPSIS" <<<"$text" || fail "$(basename "$page") renders no SYNOPSIS"
        grep -q "^COPYRIGHT" <<<"$text" && grep -q "The PELA authors" <<<"$text" && grep -q "MIT" <<<"$text" ||
            fail "$(basename "$page") renders no COPYRIGHT with the licence"
    done
else
    echo "groff not found (make test-deps installs groff-base): the man pages are not rendered"
fi

DESTDIR=$dest cmake -DMANIFEST="$build/install_manifest_Unspecified.txt" \
    -P "$source/cmake/uninstall.cmake" >/dev/null || fail "uninstall"
left=$(find "$dest" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"

# The package's dependencies: the owner of every library a program links.
owner() {
    local path
    for path in "$1" "$(realpath "$1")"; do
        for candidate in "$path" "${path#/usr}" "/usr$path"; do
            dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return
        done
    done
}
if command -v cpack >/dev/null && command -v dpkg-shlibdeps >/dev/null && command -v objdump >/dev/null; then
    if (cd "$build" && cpack -G DEB -B "$dest/deb" >"$dest/cpack.log" 2>&1); then
        deb=$(ls "$dest"/deb/pela_*.deb)
        # One package name a line, without versions.
        depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{print $1}')
        dpkg-deb -x "$deb" "$dest/unpacked"
        copyright_holds "$dest/unpacked/usr/share/doc/pela/copyright" ||
            fail "the package has no /usr/share/doc/pela/copyright with the licences"
        for program in "$dest"/unpacked/usr/bin/*; do
            for library in $(objdump -p "$program" | awk '/NEEDED/ {print $2}'); do
                path=$(ldd "$program" | awk -v l="$library" '$1 == l {print $3}')
                package=$(owner "$path")
                if [ -z "$package" ]; then
                    fail "$(basename "$program"): no package owns $library"
                elif ! grep -qxF "$package" <<<"$depends"; then
                    fail "$(basename "$program") links $library of $package, not in Depends"
                fi
            done
        done
    else
        fail "cpack -G DEB: $(cat "$dest/cpack.log")"
    fi
else
    echo "cpack, dpkg-shlibdeps or objdump not found: the package is not checked"
fi
exit $failed
