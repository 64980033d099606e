#!/usr/bin/env bash
# The main job: a real installation on a store of its own, in a temporary folder it names (never
# the machine's store). The served classes are registered, the product class Scanner is installed
# from its data file with the example plug-in, two scanners are added with their properties and
# function data, a path is expanded, the contexts are listed, the state is saved, and one scanner
# is removed. Each command is printed as it runs, quoted so that it can be pasted.
# Usage: scenario.sh PATH-TO-CTXMGR PATH-TO-PLUGIN-MODULE DATA-FILE
set -euo pipefail
ctxmgr=${1:?usage: scenario.sh PATH-TO-CTXMGR PATH-TO-PLUGIN-MODULE DATA-FILE}
module=${2:?usage: scenario.sh PATH-TO-CTXMGR PATH-TO-PLUGIN-MODULE DATA-FILE}
data_file=${3:?usage: scenario.sh PATH-TO-CTXMGR PATH-TO-PLUGIN-MODULE DATA-FILE}
folder=$(mktemp -d "${TMPDIR:-/tmp}/ctxmgr-scenario-XXXXXX")
echo "store: $folder/store (removed at the end)"
trap 'rm -rf "$folder"' EXIT

# The trusted plug-in directory of this run: only the example module, writable by its owner
# alone, as the loader demands.
mkdir -m 0755 "$folder/plugins" "$folder/home"
install -m 0755 "$module" "$folder/plugins/example_ctx_info.so"
plugin='{6F813EDA-D49F-457F-87E5-4CF85CCC207C}'

# The command line of ctxmgr with ARGUMENTS as it really runs, in the array `command`, and
# printed so that it can be pasted.
prepare() {
  command=(env "HOME=$folder/home" "CTXMGR_PLUGIN_DIR=$folder/plugins" "$ctxmgr"
    --store "$folder/store" "$@")
  echo
  printf '$'
  printf ' %q' "${command[@]}"
  printf '\n'
}

# Runs the command; a failure is shown with its exit status and the scenario goes on.
step() {
  prepare "$@"
  local status=0
  "${command[@]}" 2>&1 || status=$?
  if ((status != 0)); then echo "(exit status $status)"; fi
}

echo
echo "# The first use registers the served classes in the new store."
step list
step reg query 'HKCR\QXKVO.CtxMgr\CLSID'

echo
echo "# The product class, from its data file, with its context-information plug-in."
step create '#Corvanteq#Scanner' --plugin "$plugin" --data-file "$data_file"
step reg query 'HKLM\Software\Corvanteq\Photoweave\CtxMgr\ProductClasses'
step reg query 'HKLM\Software\Corvanteq\Photoweave\CtxInfo\PlugIns'
step reg query 'HKLM\Software\Corvanteq\Photoweave\Scanner\Defaults'

echo
echo "# Two scanners, each with its properties and function data."
step create '#Corvanteq#Scanner#usb-1-2' --set SerialNumber=FB9-0001 --set 'OSDeviceString=usb\1-2' \
  --set AvailableFunctions=3
step func set '#Corvanteq#Scanner#usb-1-2' 1284.4 ConnectionType 2
step func set '#Corvanteq#Scanner#usb-1-2' Scan Resolution 1200
step create '#Corvanteq#Scanner#net-10' --set SerialNumber=FB9-0002 --set AvailableFunctions=1 \
  --json
step func set '#Corvanteq#Scanner#net-10' 1284.4 ConnectionType 4
step show '#Corvanteq#Scanner#usb-1-2'

echo
echo "# The plug-in, asked for through the description, names the scanner's data file."
step info '#Corvanteq#Scanner#usb-1-2'
step get '#Corvanteq#Scanner#usb-1-2' DataFileName

echo
echo "# A path with a place-holder of the system and one of the product class's strings."
step expand '#Corvanteq#Scanner#usb-1-2' '$ImagesDir$/$ScanFolder$/$Model$'

step list

echo
echo "# The state file."
step save "$folder/state.ini"
echo "--- $folder/state.ini"
cat "$folder/state.ini"
echo "---"

echo
echo "# A copy of the store made while it is in use is a store of its own, whole in one file."
step store backup "$folder/backup.db"
step store check

echo
echo "# One scanner goes; the product class still has the other, so it is refused (status 1)."
step remove '#Corvanteq#Scanner#net-10'
step remove '#Corvanteq#Scanner'
step list
