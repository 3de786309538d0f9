#!/bin/sh
# Checks an install of the build folder $2, as a user would meet it:
#   install  `cmake --install` into a fresh prefix
#   deb      the Debian packages CPack makes, checked by lintian, unpacked
# then runs the installed programs and reads their manual pages, the
# copyright file and changelog, the AppStream metadata and the completion;
# with $3 = ON (the build has the Python module), imports the installed
# module and draws.
set -eu
mode=$1 build=$2 python=${3:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# lintian's findings, all printed; an error or a warning fails. The tags
# kept on purpose are suppressed by name (each explained in the README).
lint_packages() {
    lintian --no-cfg --display-info --suppress-tags-from-file "$(dirname "$0")/lintian-kept-tags" "$@" \
        >"$work/lintian.log" 2>&1 || true
    sed 's/^/lintian: /' "$work/lintian.log"
    ! grep -q '^[EW]: ' "$work/lintian.log" || fail "lintian finds errors or warnings in the packages"
}

case $mode in
install)
    cmake --install "$build" --prefix "$work/usr" >/dev/null
    if [ "$python" = ON ]; then
        # Under /usr/local the module goes where Debian's python3 looks there.
        DESTDIR="$work/local" cmake --install "$build" --prefix /usr/local --component python >/dev/null
        site=$(/usr/bin/python3 -c 'import sys; print(f"/usr/local/lib/python{sys.version_info[0]}.{sys.version_info[1]}/dist-packages")')
        /usr/bin/python3 -c "import sys; assert '$site' in sys.path, sys.path" || fail "python3 does not search $site"
        [ -f "$work/local$site/kestrune/__init__.py" ] || fail "no module under $site"
    fi
    ;;
deb)
    cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null
    deb=$(ls "$work"/pkg/kestrune_*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libc6 libstdc++6 libpng16-16; do
        echo "$depends" | grep -q "$lib" || fail "the package does not depend on $lib"
    done
    if dpkg-deb -c "$deb" | grep '/usr/bin/kestrune$' >/dev/null; then
        for pkg in qt6-qpa-plugins fonts-dejavu-extra fonts-ipafont-gothic; do
            echo "$depends" | grep -q "$pkg" || fail "the window needs $pkg at run time"
        done
        echo "$depends" | grep -q libqt6widgets6 || fail "the package does not depend on Qt Widgets"
    fi
    debs=$deb
    [ "$python" = ON ] && debs="$debs $(ls "$work"/pkg/python3-kestrune_*.deb)"
    lint_packages $debs
    dpkg-deb -x "$deb" "$work"
    if [ "$python" = ON ]; then
        pydeb=$(ls "$work"/pkg/python3-kestrune_*.deb)
        depends=$(dpkg-deb -f "$pydeb" Depends)
        echo "python3-kestrune Depends: $depends"
        for pkg in "python3 (>= " "python3 (<< " python3-numpy libpng16-16; do
            echo "$depends" | grep -qF "$pkg" || fail "python3-kestrune does not depend on $pkg"
        done
        dpkg-deb -c "$pydeb" | grep ' ./usr/share/doc/python3-kestrune/copyright$' >/dev/null ||
            fail "python3-kestrune carries no copyright file"
        dpkg-deb -x "$pydeb" "$work"
    fi
    ;;
*) fail "unknown mode $mode" ;;
esac

prefix=$work/usr
render=$prefix/bin/kestrune-render
[ -x "$render" ] || fail "no $render"
pages=kestrune-render
[ -e "$prefix/bin/kestrune" ] && pages="$pages kestrune"
for page in $pages; do
    man=$prefix/share/man/man1/$page.1.gz
    [ -f "$man" ] || fail "no manual page $page(1)"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page $page(1): $warnings"
done

# Debian's machine-readable copyright file, its licence the MIT (Expat) one.
copyright=$prefix/share/doc/kestrune/copyright
[ -f "$copyright" ] || fail "no $copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright: not the machine-readable format"
grep -q '^Copyright: 20[0-9][0-9] the Kestrune developers$' "$copyright" || fail "copyright: no copyright line"
grep -q '^License: Expat$' "$copyright" || fail "copyright: no Expat licence"
grep -q '^ Permission is hereby granted' "$copyright" || fail "copyright: no licence text"
grep -q '^ \.$' "$copyright" || fail "copyright: paragraphs not separated by ' .'"

# Debian's changelog beside it, compressed, its latest entry this version.
version=$("$render" --version | cut -d' ' -f2)
docs=kestrune
[ "$python" = ON ] && docs="$docs python3-kestrune"
for doc in $docs; do
    changelog=$prefix/share/doc/$doc/changelog.gz
    [ -f "$changelog" ] || fail "no $changelog"
    zcat "$changelog" | head -n 1 | grep -q "^kestrune ($version) " || fail "$changelog: not version $version"
done

# The renderer's completion, where bash-completion looks for it.
[ -f "$prefix/share/bash-completion/completions/kestrune-render" ] || fail "no bash completion for kestrune-render"

# The window, its desktop entry, AppStream metadata and icon come together;
# appstreamcli checks the metadata against the installed entry and icon.
if [ -e "$prefix/bin/kestrune" ]; then
    [ "$("$prefix/bin/kestrune" --version)" = "kestrune $version" ] || fail "kestrune --version"
    desktop=$prefix/share/applications/org.example.kestrune.desktop
    desktop-file-validate "$desktop" || fail "desktop entry"
    [ -f "$prefix/share/metainfo/org.example.kestrune.metainfo.xml" ] || fail "no AppStream metadata"
    appstreamcli validate-tree --no-net "$prefix/.." || fail "AppStream metadata of the install"
    icon=$prefix/share/icons/hicolor/512x512/apps/kestrune.png
    [ "$(identify -format '%m %wx%h' "$icon")" = "PNG 512x512" ] || fail "icon"
fi

# The installed renderer draws, and reproduces a figure from its PNG.
"$render" --set Edit3=500 --out "$work/a.png" >/dev/null
"$render" --params "$work/a.png" --out "$work/b.png"
cmp "$work/a.png" "$work/b.png" || fail "the installed renderer does not reproduce its figure"

# The installed module, found where an install under /usr puts it, draws
# the renderer's figure.
if [ "$python" = ON ]; then
    "$render" --set Edit3=500 --draw k --draw phi --out "$work/a.bmp"
    (cd "$work" && PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c '
import kestrune
assert kestrune.__file__.startswith("'"$prefix"'"), kestrune.__file__
import pathlib
package = pathlib.Path(kestrune.__file__).parent
assert (package / "py.typed").exists() and (package / "_kestrune.pyi").exists(), "the types are not installed"
kestrune.render(k1=500, draws="k phi").save("py.bmp")') || fail "the installed Python module does not draw"
    cmp "$work/a.bmp" "$work/py.bmp" || fail "the installed Python module draws another figure"
fi
echo "ok: $mode"
