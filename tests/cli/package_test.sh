#!/usr/bin/env bash
# The .deb built by CPack from the build folder: it holds the program, the tool, the desktop entry,
# the icon and the manual page, depends on the Qt libraries, and passes lintian when it is there.
# Nothing is installed. Usage: package_test.sh BUILD_DIR
set -u
build="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$dir" >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; exit 1; }
deb="$(ls "$dir"/*.deb 2>/dev/null | head -1)"
[ -n "$deb" ] || { echo "FAIL: cpack made no .deb"; cat "$dir/cpack.log"; exit 1; }
dpkg-deb --contents "$deb" | awk '{ print $NF }' >"$dir/contents"
for path in ./usr/bin/tabrook ./usr/bin/tabrook-cli ./usr/share/applications/tabrook.desktop \
            ./usr/share/icons/hicolor/scalable/apps/tabrook.svg ./usr/share/man/man1/tabrook-cli.1.gz; do
    grep -qxF "$path" "$dir/contents" || fail "the package lacks $path"
done
depends="$(dpkg-deb -f "$deb" Depends)"
[[ "$depends" == *libqt6widgets6* ]] || fail "the package does not depend on Qt's widgets: [$depends]"
dpkg-deb -x "$deb" "$dir/root"
"$dir/root/usr/bin/tabrook-cli" --version | grep -q '^tabrook-cli [0-9]' || fail "the packaged tool does not run"
zcat "$dir/root/usr/share/man/man1/tabrook-cli.1.gz" | grep -q '^\.SS import$' || fail "the manual page lacks the verbs"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$dir/root/usr/share/applications/tabrook.desktop" || fail "desktop entry"
fi
if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit --suppress-tags no-copyright-file,no-changelog,binary-without-manpage,extended-description-is-empty "$deb" \
        | grep '^E:' && fail "lintian errors"
fi
[ "$failures" -eq 0 ] && echo "package $(basename "$deb"): all checks passed"
exit $((failures > 0))
