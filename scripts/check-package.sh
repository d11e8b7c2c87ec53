#!/usr/bin/env bash
# Checks a built .deb of the terminal: the files it installs, the run-time
# dependencies it declares, and lintian (no error; warnings are shown).
#   scripts/check-package.sh PACKAGE.deb
# Or, with a build folder, makes the package into a temporary folder first:
#   scripts/check-package.sh --build BUILD_DIR
set -euo pipefail

if [ "${1:-}" = "--build" ]; then
    out=$(mktemp -d "${TMPDIR:-/tmp}/cash-package.XXXXXXXX")
    trap 'rm -rf "$out"' EXIT
    (cd "$2" && cpack -G DEB -B "$out" >/dev/null)
    deb=$(ls "$out"/*.deb)
else
    deb=${1:?usage: check-package.sh PACKAGE.deb | --build BUILD_DIR}
fi

failed=0
fail() { echo "check-package: $*" >&2; failed=1; }

files=$(dpkg-deb -c "$deb" | awk '{ sub(/^[^.]*\./, ""); print }')
for f in /usr/bin/cash /usr/bin/cash-admin \
    /usr/share/applications/cash.desktop \
    /usr/share/icons/hicolor/scalable/apps/cash.svg \
    /usr/share/icons/hicolor/16x16/apps/cash.png \
    /usr/share/icons/hicolor/48x48/apps/cash.png \
    /usr/share/icons/hicolor/256x256/apps/cash.png \
    /usr/share/man/man1/cash.1.gz /usr/share/man/man1/cash-admin.1.gz \
    /usr/share/doc/cash/copyright /usr/share/doc/cash/changelog.gz \
    "/usr/share/cash/forms/ЛорвантаУчет_Товарный чек.html" \
    /usr/share/cash/forms/KM-6.html; do
    grep -qxF "$f" <<<"$files" || fail "missing $f"
done

depends=$(dpkg-deb -f "$deb" Depends)
for p in libfbclient2 firebird3.0-server-core libqt6core6 libqt6gui6 libqt6widgets6 \
    libqt6network6 libqt6printsupport6 libqt6serialport6 libzip4 libsodium23 'libzint[0-9.]*' \
    qt6-translations-l10n; do
    grep -qE "(^|, )$p( \(|,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

# Errors fail the check; warnings and the rest are printed for the reader.
lintian_rc=0
report=$(lintian --fail-on error "$deb" 2>&1) || lintian_rc=$?
grep -v 'running with root privileges' <<<"$report" || true
[ $lintian_rc -eq 0 ] || fail "lintian reports errors"

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "check-package: $(basename "$deb") is complete; lintian reports no error"
