#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installation as a packager does it: cmake --install into a fresh prefix
# puts the two programs, the desktop entry, the bill type, the icons, the
# AppStream metadata, the shell completion and the manual pages in place, and
# cpack builds a Debian package holding them.
#
# install_test.sh BUILD_DIR OUTDIR
source "$(dirname "$0")/lib.sh"

BUILD=$1
E2E_OUT=$2
mkdir -p "$E2E_OUT"
E2E_TMP=$(mktemp -d /tmp/wyn-install-XXXXXX)
trap e2e_cleanup EXIT
prefix="$E2E_TMP/usr"
metainfo=org.example.wynprint.metainfo.xml

cmake --install "$BUILD" --prefix "$prefix" >"$E2E_TMP/install.log"
for file in bin/wynprint bin/wynprint-cli share/applications/wynprint.desktop \
  share/mime/packages/wynprint.xml share/icons/hicolor/48x48/apps/wynprint.png \
  share/icons/hicolor/256x256/apps/wynprint.png share/icons/hicolor/scalable/apps/wynprint.svg \
  share/man/man1/wynprint.1.gz share/man/man1/wynprint-cli.1.gz \
  share/metainfo/$metainfo share/bash-completion/completions/wynprint-cli \
  share/doc/wynprint/copyright share/doc/wynprint/changelog.gz; do
  check "installed $file" test -s "$prefix/$file"
done
# The programs are all there is: no modules or helper programs of their own.
check "installed nothing under lib/" test ! -e "$prefix/lib"
# wynprint-cli has no toolkit: it neither links nor loads a Qt library, for
# any format it draws (each run under the loader's record of what it loads).
check "installed wynprint-cli links no Qt library" bash -c "! ldd '$prefix/bin/wynprint-cli' | grep -q libQt"
src="$(cd "$(dirname "$0")/../.." && pwd)"
for format in pdf png svg trace; do
  check "installed wynprint-cli draws $format without loading Qt" bash -c \
    "cd '$src' && LD_DEBUG=files LD_DEBUG_OUTPUT='$E2E_TMP/ld-$format' '$prefix/bin/wynprint-cli' \
     --settings examples/billing.ini render examples/Jul13.mbf --report month -o '$E2E_TMP/month.$format' \
     >/dev/null && test -s '$E2E_TMP/month.$format' && ! grep -qh 'libQt' '$E2E_TMP'/ld-$format.*"
done
check "installed wynprint-cli's PDF is the month graph" bash -c \
  "pdfinfo '$E2E_TMP/month.pdf' | grep -q 'Pages: *1' && pdftotext '$E2E_TMP/month.pdf' - | grep -q 'Graph of Connections'"
check "installed wynprint-cli attaches the bill" bash -c "pdfdetach -list '$E2E_TMP/month.pdf' | grep -q 'Jul13.json'"
check "installed wynprint-cli's SVG is a drawing" grep -q '<svg' "$E2E_TMP/month.svg"
check "programs are executable" test -x "$prefix/bin/wynprint" -a -x "$prefix/bin/wynprint-cli"
check "desktop entry opens bills" grep -qx 'MimeType=application/x-zanbil;' \
  "$prefix/share/applications/wynprint.desktop"
check "desktop entry passes the file" grep -qx 'Exec=wynprint %f' "$prefix/share/applications/wynprint.desktop"
if command -v desktop-file-validate >/dev/null; then
  check "desktop entry is valid" desktop-file-validate "$prefix/share/applications/wynprint.desktop"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1
  check "bill type takes *.mbf" grep -qx '50:application/x-zanbil:\*.mbf' "$prefix/share/mime/globs2"
  check "bill type is named ZanBil Document" grep -q '<comment>ZanBil Document</comment>' \
    "$prefix/share/mime/application/x-zanbil.xml"
fi
# bash-completion finds the completion where it was installed, when it is
# first asked to complete wynprint-cli.
if [ -r /usr/share/bash-completion/bash_completion ]; then
  check "bash-completion loads the installed completion" bash --norc --noprofile -c \
    "source /usr/share/bash-completion/bash_completion && XDG_DATA_DIRS='$prefix/share' &&
     __load_completion wynprint-cli && complete -p wynprint-cli | grep -q ' wynprint-cli\$'"
fi
if command -v man >/dev/null; then
  for page in wynprint wynprint-cli; do
    check "manual page $page reads cleanly" bash -c \
      "man --warnings -l '$prefix/share/man/man1/$page.1.gz' 2>&1 >/dev/null | (! grep -q .)"
  done
fi

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$E2E_TMP" && cpack --config "$BUILD/CPackConfig.cmake" -B "$E2E_TMP/package" >"$E2E_TMP/cpack.log" 2>&1) ||
    cat "$E2E_TMP/cpack.log"
  deb=$(ls "$E2E_TMP"/package/*.deb 2>/dev/null | head -1 || true)
  check "cpack builds a .deb" test -n "$deb"
  if [ -n "$deb" ]; then
    listing=$(dpkg-deb -c "$deb")
    for file in usr/bin/wynprint usr/bin/wynprint-cli usr/share/applications/wynprint.desktop \
      usr/share/mime/packages/wynprint.xml usr/share/man/man1/wynprint.1.gz \
      usr/share/metainfo/$metainfo usr/share/bash-completion/completions/wynprint-cli; do
      check "package holds /$file" grep -q "\./$file\$" <<<"$listing"
    done
    # Exactly what the programs link: Qt, cairo, qpdf and CUPS, and nothing
    # that only a static library brought along.
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libqt6widgets6 libcairo2 libqpdf29 libcups2; do
      check "package depends on $library" grep -q "$library" <<<"$depends"
    done
    # The sRGB profile every PDF file names.
    check "package depends on icc-profiles-free" grep -q 'icc-profiles-free' <<<"$depends"
    # The window runs on Wayland itself when the toolkit's Wayland plugin is
    # there.
    check "package recommends qt6-wayland" grep -q 'qt6-wayland' <<<"$(dpkg-deb -f "$deb" Recommends)"
    check "package recommends bash-completion" grep -q 'bash-completion' <<<"$(dpkg-deb -f "$deb" Recommends)"
    for library in libgnutls30 libjpeg62-turbo libpixman; do
      check "package does not depend on $library" bash -c "! grep -q '$library' <<<'$depends'"
    done
    for file in usr/share/doc/wynprint/copyright usr/share/doc/wynprint/changelog.gz; do
      check "package holds /$file" grep -q "\./$file\$" <<<"$listing"
    done
    # The AppStream metadata as the package holds it: valid without the
    # network, launching the packaged desktop entry, providing the bill type
    # the entry opens, and naming the package's version as its newest release.
    dpkg-deb -x "$deb" "$E2E_TMP/unpacked"
    unpacked=$E2E_TMP/unpacked/usr/share
    if command -v appstreamcli >/dev/null; then
      check "packaged AppStream metadata is valid" appstreamcli validate --no-net \
        "$unpacked/metainfo/$metainfo"
      # The whole package as a catalogue reads it: the metadata with the
      # desktop entry it launches and that entry's icon.
      check "packaged AppStream metadata agrees with the desktop entry" appstreamcli validate-tree \
        --no-net "$E2E_TMP/unpacked"
    else
      check "appstreamcli is installed (scripts/install-deps.sh)" false
    fi
    # appstream_field PATH [ATTRIBUTE]: the text or an attribute of the
    # packaged metadata's first element at PATH.
    appstream_field() {
      python3 - "$unpacked/metainfo/$metainfo" "$@" <<'EOF'
import sys
import xml.etree.ElementTree as tree
node = tree.parse(sys.argv[1]).find(sys.argv[2])
print(node.get(sys.argv[3]) if len(sys.argv) > 3 else node.text.strip())
EOF
    }
    launchable=$(appstream_field "launchable[@type='desktop-id']" || true)
    check "AppStream launchable is the packaged desktop entry" test -f "$unpacked/applications/${launchable:-none}"
    check "AppStream component provides the bill type" grep -qx \
      "MimeType=$(appstream_field provides/mediatype || true);" "$unpacked/applications/wynprint.desktop"
    check "AppStream newest release is the package's version" test \
      "$(appstream_field releases/release version || true)" = "$(dpkg-deb -f "$deb" Version)"
    check "AppStream metadata licence is in the copyright file" grep -q \
      "^License: $(appstream_field metadata_license || true)\$" "$unpacked/doc/wynprint/copyright"
    # What Debian checks before it takes a package: no error and no warning
    # (information and pedantic notes are allowed). The report is kept.
    if command -v lintian >/dev/null; then
      lintian --allow-root --tag-display-limit 0 "$deb" >"$E2E_OUT/lintian.txt" 2>&1 || true
      cat "$E2E_OUT/lintian.txt"
      check "lintian reports no error or warning" bash -c "! grep -qE '^[EW]: ' '$E2E_OUT/lintian.txt'"
      check "lintian ran" bash -c "! grep -qiE '^(error|fatal|internal error)' '$E2E_OUT/lintian.txt'"
    else
      check "lintian is installed (scripts/install-deps.sh)" false
    fi
  fi
fi
e2e_finish
