#!/usr/bin/env bash
# Runs the README's commands that need neither a server nor root, as written and
# in the README's order, in a scratch folder that stands for the repository root
# (build/ is the tree under test, vzhelp/ the sources' help): the install into a
# prefix of its own instead of /usr/local, the sample generator, the publishing
# tool and the file-to-file directory copy. Then checks what the install left.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${VZ_BUILD_DIR:?the build folder under test}
work=$(mktemp -d "${TMPDIR:-/tmp}/readme-walk-XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$build_dir" "$work/build"
ln -s "$source_dir/vzhelp" "$work/vzhelp"
prefix="$work/prefix"

# The lines of the README's sh blocks, comments and synopses ([optional] parts,
# FILE and N placeholders) left out, and nothing that needs a server.
mapfile -t commands < <(awk '/^```sh$/ {on = 1; next} /^```$/ {on = 0} on' "$source_dir/README.md" |
    sed 's/[[:space:]]\+#.*$//' |
    grep -E '^(cmake --install|build/vzdb-(generate|publish|copy)) ' |
    grep -v -e '\[' -e 'postgresql:' -e ' FILE' -e ' N ' || true)
ran=0
for c in "${commands[@]}"; do
    case "$c" in
        "cmake --install build --prefix /usr/local "*) c="cmake --install build --prefix \"$prefix\" ${c#cmake --install build --prefix /usr/local }" ;;
        "cmake --install"*) echo "an install command the walk does not know: $c" >&2; exit 1 ;;
    esac
    echo "+ $c"
    (cd "$work" && eval "$c") >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; echo "failed: $c" >&2; exit 1; }
    ran=$((ran + 1))
done
# The install, the generator and the publishing tool at least.
[ "$ran" -ge 3 ] || { echo "only $ran README commands found" >&2; exit 1; }

fail=0
for f in bin/vantorZARNE share/vantorZARNE/vzdb.mdb share/vantorZARNE/vzhelp/100.html share/vantorZARNE/vzhelp/VERSION \
         share/applications/vantorZARNE.desktop share/man/man1/vantorZARNE.1.gz \
         share/doc/vantorzarne/copyright share/doc/vantorzarne/changelog.gz share/doc/vantorzarne/README.md \
         share/icons/hicolor/48x48/apps/vantorZARNE.png; do
    [ -s "$prefix/$f" ] || { echo "not installed: $f" >&2; fail=1; }
done
# The modules loaded at their first use.
for m in vznet vzprint vzsvg; do
    compgen -G "$prefix/lib*/vantorZARNE/*$m*" >/dev/null || { echo "module not installed: $m" >&2; fail=1; }
done
# Installed without debugging symbols.
file -L "$prefix/bin/vantorZARNE" | grep -q 'not stripped' && { echo "bin/vantorZARNE is not stripped" >&2; fail=1; }
# The manual page names this prefix's folders, not /usr's.
zcat "$prefix/share/man/man1/vantorZARNE.1.gz" | grep -qF "$prefix/share/vantorZARNE/" ||
    { echo "the manual page does not name $prefix/share/vantorZARNE/" >&2; fail=1; }
zcat "$prefix/share/man/man1/vantorZARNE.1.gz" | grep -q '/usr/share' &&
    { echo "the manual page names /usr/share under another prefix" >&2; fail=1; }
# The other commands left what the README says.
[ -s "$work/sample.mdb" ] || { echo "vzdb-generate made no sample.mdb" >&2; fail=1; }
[ -s "$work/site/programs/vantor_ZARNE/index.html" ] && [ -s "$work/site/programs/vantor_ZARNE/vzdb.zip" ] ||
    { echo "vzdb-publish left no program page and archive" >&2; fail=1; }
exit $fail
