#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what it ships: its contents, the
# programs' hardening and sections, lintian (errors fail, warnings are shown), the desktop
# entry, the AppStream metadata, the manual page as man renders it, and the bash completion.
# The folder is configured with Debian's hardening flags (FOLIVANE_DEBIAN_FLAGS) and built
# first; a new folder gets only what the package holds. Run by ./test after ctest.
# Usage: packaging/check-package.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
export LC_ALL=C.UTF-8

fail() {
    echo "check-package: $*" >&2
    exit 1
}

new_folder=()
[ -f "$build/CMakeCache.txt" ] ||
    new_folder=(-G Ninja -DFOLIVANE_BUILD_TESTS=OFF -DFOLIVANE_BUILD_BENCH=OFF)
cmake -S . -B "$build" "${new_folder[@]}" -DFOLIVANE_DEBIAN_FLAGS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -f "$build"/folivane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/folivane_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no package"
deb=${debs[0]}
echo "check-package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Section Depends
dpkg-deb --contents "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
id=org.folivane.Folivane
for f in usr/bin/Folivane usr/bin/folivane-cli \
         usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/$id.png \
         usr/share/man/man1/{folivane-cli,Folivane}.1.gz \
         usr/share/bash-completion/completions/folivane-cli \
         usr/share/doc/folivane/copyright usr/share/doc/folivane/changelog.gz; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libc6* ]] ||
    fail "Depends was not computed from the binaries: '$depends'"
# Qt's own texts (the standard buttons, the folder picker) in the window's Japanese.
[[ $depends == *qt6-translations-l10n* ]] ||
    fail "Depends lacks qt6-translations-l10n: '$depends'"
# Printing loads libcups when asked, so no binary names it.
[[ $depends == *libcups2* ]] || fail "Depends lacks libcups2: '$depends'"
[ ! -e "$root/usr/share/folivane/translations" ] ||
    fail "the window's translations are built into it, not installed beside it"

# One version everywhere: the build, the Debian changelog and the AppStream release.
version=$(dpkg-deb --field "$deb" Version)
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version" ] ||
    fail "packaging/changelog has no entry for version $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata has no release $version"

# Built as Debian builds packages (dpkg-buildflags, hardening=+all), and stripped as it strips.
for program in Folivane folivane-cli; do
    bin=$root/usr/bin/$program
    dynamic=$(readelf -dW "$bin")
    grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$program is not linked with bind-now"
    segments=$(readelf -lW "$bin")
    grep -q GNU_RELRO <<<"$segments" || fail "$program has no relro segment"
    symbols=$(readelf --dyn-syms -W "$bin")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program is built without the stack protector"
    grep -q '__[a-z0-9_]*_chk@' <<<"$symbols" || fail "$program calls no fortified function"
    sections=$(readelf -SW "$bin")
    for section in .comment .note; do
        ! grep -q " \\$section " <<<"$sections" || fail "$program keeps the section $section"
    done
done

lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"

# The manual pages: every groff warning counts, and man itself must render them quietly.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page" .gz)
    warnings=$(zcat "$page" | groff -k -Tutf8 -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $name: $warnings"
    warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $name: $warnings"
done
MANWIDTH=80 man -l "$root/usr/share/man/man1/folivane-cli.1.gz" | grep -q -- '--binding' ||
    fail "folivane-cli.1 lists no options"

# The completion as bash-completion loads it: a few command lines, cursor at the end, split
# into words as readline splits them (at spaces, "=" and ":").
complete_line() {
    bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        compopt() { :; }
        words=()
        for w in $2; do
            while [[ $w == *[=:]* ]]; do
                head=${w%%[=:]*}
                [ -n "$head" ] && words+=("$head")
                words+=("${w:${#head}:1}")
                w=${w:${#head}+1}
            done
            words+=("$w")
        done
        [[ $2 == *" " ]] && words+=("")
        COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1))
        COMP_LINE=$2 COMP_POINT=${#2}
        _folivane_cli folivane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/folivane-cli" "$1"
}
mkdir -p "$root/pages"
while IFS='|' read -r line expected; do
    got=$(cd "$root" && complete_line "$line")
    [ "$got" = "$expected" ] || fail "completing '$line' gave '$got', not '$expected'"
done <<'EOF'
folivane-cli --bi|--binding
folivane-cli --binding |right left
folivane-cli --binding=l|left
folivane-cli --format=p|png pdf
folivane-cli --layout s|sheets saddle saddle:
folivane-cli --pad |end before-last
folivane-cli --paper=L|Letter Legal
folivane-cli -j |
folivane-cli --quiet pa|pages
EOF
echo "check-package: the package, its metadata, manual page and completion pass"
