#!/usr/bin/env bash
# Builds the packages with scripts/package, unpacks them into a temporary root and runs what they
# installed there: ctxmgr --version, the maintainer scripts and ctxmgr doctor on a fresh store,
# the deployment files against what the service writes, the installed service on a private bus,
# the completion and the manual page, and a program that finds the library through pkg-config
# and through CMake, links it and creates a manager. Exit 77 (skipped) without Debian's tools.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-deb dpkg-buildpackage dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "package_test: skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ctxmgr-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

"$root/scripts/package" "$work/out"
version=$(sed -n 's/^project(ctxmgr VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
installed=$work/root
for package in ctxmgr libctxmgr0 libctxmgr-dev; do
  deb=$work/out/${package}_${version}_${arch}.deb
  [ -f "$deb" ] || fail "scripts/package made no $deb"
  dpkg-deb -x "$deb" "$installed"
  dpkg-deb -e "$deb" "$work/control-$package"
done

# The installed files run from the temporary root, on the root's own store: the maintainer
# scripts run as dpkg runs them for an installation into another root (DPKG_ROOT).
export PATH=$installed/usr/bin:$PATH
export LD_LIBRARY_PATH=$installed/usr/lib/$multiarch
export CTXMGR_STATE_DIR=$installed/var/lib/ctxmgr
export DPKG_ROOT=$installed
export HOME=$work/home
mkdir -p "$HOME"

[ "$(ctxmgr --version)" = "ctxmgr $version" ] || fail "ctxmgr --version: $(ctxmgr --version)"

# The library: its SONAME, and the package's files for other programs.
objdump -p "$installed/usr/lib/$multiarch/libctxmgr.so.0" | grep -q 'SONAME *libctxmgr.so.0' ||
  fail "libctxmgr.so.0 has no SONAME libctxmgr.so.0"

# The service's unit, D-Bus activation file and bus policy are the package's, at Debian's places,
# and hold what the service itself writes for a hand installation of the same program.
service=$installed/usr/lib/ctxmgr/qxctxsvc
CTXMGR_STATE_DIR=$work/hand-store "$service" --register --root "$work/hand" \
  --module /usr/lib/ctxmgr/qxctxsvc
for pair in lib/systemd/system/qxctxsvc.service=etc/systemd/system/qxctxsvc.service \
  usr/share/dbus-1/system-services/QXKVO.CtxSvc.service=usr/share/dbus-1/system-services/QXKVO.CtxSvc.service \
  usr/share/dbus-1/system.d/QXKVO.CtxSvc.conf=usr/share/dbus-1/system.d/QXKVO.CtxSvc.conf; do
  packaged=$installed/${pair%%=*}
  [ -f "$packaged" ] || fail "the package has no /${pair%%=*}"
  cmp -s "$packaged" "$work/hand/${pair#*=}" ||
    fail "/${pair%%=*} differs from what qxctxsvc --register --root writes"
done
grep -qx 'ExecStart=/usr/lib/ctxmgr/qxctxsvc --run --bus system' "$installed/lib/systemd/system/qxctxsvc.service" ||
  fail "the unit does not start the installed service"
# Nothing enables or starts the bus-activated unit on installation.
if grep -q 'deb-systemd-helper enable\|_dh_action=start' "$work/control-ctxmgr/postinst"; then
  fail "postinst enables or starts qxctxsvc"
fi

# Installing registers the service and its classes; doctor on the fresh store then finds nothing
# to mend. The unpacked plug-in directory belongs to the user running the test, which the
# loader's rule takes.
# The administrators' group is the machine's: a stand-in groupadd records what postinst asks.
mkdir -p "$work/stand-ins"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/groupadd.log" >"$work/stand-ins/groupadd"
chmod +x "$work/stand-ins/groupadd"
PATH=$work/stand-ins:$PATH sh "$work/control-ctxmgr/postinst" configure
[ "$(cat "$work/groupadd.log")" = "--prefix $installed --system ctxmgr-admin" ] ||
  fail "postinst made no group ctxmgr-admin in its root"
ctxmgr reg query 'HKLM\SYSTEM\CurrentControlSet\Services\qxctxsvc\Parameters' --value ServiceDll |
  grep -q '/usr/lib/ctxmgr/qxctxsvc' || fail "postinst registered no service"
export CTXMGR_PLUGIN_DIR=$installed/usr/lib/ctxmgr/plugins
doctor_status=0
ctxmgr doctor >"$work/doctor.txt" || doctor_status=$?
cat "$work/doctor.txt"
grep -q '^ok   class QXKVO.CtxMgr: registered' "$work/doctor.txt" || fail "postinst registered no classes"
[ "$doctor_status" -eq 0 ] || fail "ctxmgr doctor on a fresh store exited $doctor_status"

# The example plug-in, installed in the trusted directory, serves a product class that names it.
[ -f "$CTXMGR_PLUGIN_DIR/example_ctx_info.so" ] || fail "the package installed no example plug-in"
ctxmgr create '#Corvanteq#Scanner' --plugin '{6F813EDA-D49F-457F-87E5-4CF85CCC207C}' >/dev/null
ctxmgr create '#Corvanteq#Scanner#usb1' >/dev/null
info=$(ctxmgr info '#Corvanteq#Scanner#usb1')
[[ "$info" == *"DataFileName: Scanner-usb1.ini"* ]] || fail "the installed example plug-in gave: $info"
ctxmgr doctor | grep -q '^ok   plug-in Corvanteq\\Scanner: .* is served by .*/example_ctx_info.so$' ||
  fail "ctxmgr doctor does not find the installed example plug-in"

# The installed service on a private bus answers doctor with the package's version.
if command -v dbus-daemon >/dev/null; then
  mkdir "$work/bus"
  python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from private_bus_config import CONFIG
print(CONFIG.format(dir=sys.argv[2]), end="")' "$root/tests/integration" "$work/bus" >"$work/bus/bus.conf"
  dbus-daemon --config-file="$work/bus/bus.conf" --nofork --nopidfile 2>/dev/null &
  daemon=$!
  address=unix:path=$work/bus/bus
  for _ in $(seq 100); do [ -S "$work/bus/bus" ] && break; sleep 0.05; done
  CTXMGR_STATE_DIR=$work/service-store HOME=$work/home "$service" --run --bus "$address" &
  served=$!
  service_line=
  for _ in $(seq 100); do
    service_line=$(ctxmgr doctor --bus "$address" 2>/dev/null | grep '^[a-zA-Z -]* service:' || true)
    [[ "$service_line" == *"answers"* ]] && break
    sleep 0.05
  done
  kill "$served" "$daemon"
  wait "$served" "$daemon" || true
  [ "$service_line" = "ok   service: QXKVO.CtxSvc answers on $address, version $version" ] ||
    fail "ctxmgr doctor on the installed service said: $service_line"
else
  echo "package_test: dbus-daemon is not installed; the installed service was not run" >&2
fi

# A program that embeds the library, found through pkg-config and through CMake.
consumer=$root/tests/package/consumer
flags=$(PKG_CONFIG_SYSROOT_DIR=$installed PKG_CONFIG_LIBDIR=$installed/usr/lib/$multiarch/pkgconfig \
  pkg-config --cflags --libs ctxmgr)
c++ -std=c++20 -o "$work/consumer-pkg-config" "$consumer/consumer.cc" $flags
"$work/consumer-pkg-config" | tee "$work/consumer.txt"
grep -q "^libctxmgr $version: manufacturer " "$work/consumer.txt" || fail "the pkg-config consumer printed no manager"
cmake -S "$consumer" -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$installed/usr" >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null
"$work/consumer-cmake/consumer" | grep -q "^libctxmgr $version: manufacturer " ||
  fail "the CMake consumer printed no manager"
# The library exports its interface only.
if nm -D --defined-only "$installed/usr/lib/$multiarch/libctxmgr.so.0" | grep -q ' T sqlite3_'; then
  fail "libctxmgr.so.0 exports SQLite's functions"
fi

# The completion and the manual page as installed.
completions=$(bash -c 'source "$1"; COMP_WORDS=(ctxmgr reg ""); COMP_CWORD=2; _ctxmgr; echo "${COMPREPLY[*]}"' \
  bash "$installed/usr/share/bash-completion/completions/ctxmgr")
[[ " $completions " == *" import "* ]] || fail "the installed completion gave: $completions"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l -P cat "$installed/usr/share/man/man1/ctxmgr.1.gz" | grep -q 'ctxmgr doctor' ||
    fail "the installed manual page has no ctxmgr doctor"
fi

# An upgrade keeps the classes; removing the package takes them and keeps the store.
classes() { ctxmgr doctor --plugin-dir /usr | grep '^[A-Z a-z]* class QXKVO.CtxMgr:' || true; }
sh "$work/control-ctxmgr/prerm" upgrade "$version"
[ "$(classes)" = "ok   class QXKVO.CtxMgr: registered" ] || fail "prerm upgrade unregistered the classes"
sh "$work/control-ctxmgr/prerm" remove
[ "$(classes)" = "FAIL class QXKVO.CtxMgr: not registered" ] || fail "prerm remove left the classes"
if ctxmgr reg query 'HKLM\SYSTEM\CurrentControlSet\Services\qxctxsvc' >/dev/null 2>&1; then
  fail "prerm remove left the service's key"
fi
[ -f "$CTXMGR_STATE_DIR/machine.db" ] || fail "removing the package deleted the store"
echo "package_test: passed"
