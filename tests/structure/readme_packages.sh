#!/usr/bin/env bash
# The README's set-up paragraph names exactly the Debian packages the
# Makefile installs: a package missing there is one a new user cannot
# install by hand, a name there that the Makefile drops is one they need not.
#   readme_packages.sh SOURCE_DIR
set -uo pipefail
source=$(realpath "${1:?source directory}")
failed=0

# The Makefile's lists, continuation lines joined.
makefile_packages=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$source/Makefile" |
    sed -n 's/^[A-Z]*_PACKAGES *:= *//p' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
# The README's paragraph before the description: every word in backquotes
# that is not a make command.
readme_packages=$(awk '/^PELA is /{exit} NR > 1' "$source/README.md" | tr '\n' ' ' |
    grep -o '`[^`]*`' | tr -d '`' | grep -v '^make \|_PACKAGES$' | tr -s ' ' '\n' |
    sed '/^$/d' | sort -u)

missing=$(comm -23 <(echo "$makefile_packages") <(echo "$readme_packages"))
extra=$(comm -13 <(echo "$makefile_packages") <(echo "$readme_packages"))
[ -z "$missing" ] || { echo "FAIL: the Makefile installs, the README does not name: $missing"; failed=1; }
[ -z "$extra" ] || { echo "FAIL: the README names, the Makefile does not install: $extra"; failed=1; }
[ -n "$makefile_packages" ] || { echo "FAIL: no package lists found in the Makefile"; failed=1; }
exit $failed
