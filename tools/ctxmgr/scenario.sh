#!/usr/bin/env bash
# A short scenario of the first commands on a store of its own, in a temporary folder it names:
# never the machine's store. Usage: scenario.sh PATH-TO-CTXMGR
set -euo pipefail
ctxmgr=${1:?usage: scenario.sh PATH-TO-CTXMGR}
folder=$(mktemp -d "${TMPDIR:-/tmp}/ctxmgr-scenario-XXXXXX")
echo "store: $folder/store (removed at the end)"
trap 'rm -rf "$folder"' EXIT

step() {
  echo
  echo "\$ ctxmgr $*"
  HOME="$folder/home" CTXMGR_STATE_DIR="$folder/store" "$ctxmgr" --store "$folder/store" "$@" 2>&1
}

step path '#Corvanteq#Scanner#0001' Functions
step path '#Corvanteq' Base --append '\CtxMgr'
key=$(HOME="$folder/home" "$ctxmgr" path '#Corvanteq#Scanner#0001' InstanceID)
step reg add "HKLM\\$key" --value OSDeviceString --data 'usb\1-2'
step reg add "HKLM\\$key" --value InstallIndex --data 0
step reg add "HKLM\\$key\\Functions\\1284.4" --value ConnectionType --type REG_DWORD --data 3
step reg add "HKLM\\$key\\Functions\\Storage" --value Paths --type REG_MULTI_SZ --data 'a\0b'
step reg query 'HKLM\Software\Corvanteq\Photoweave' --recursive
step reg export 'HKLM\Software\Corvanteq' "$folder/corvanteq.reg"
echo "--- $folder/corvanteq.reg"
cat "$folder/corvanteq.reg"
echo "---"
step reg delete 'HKLM\Software\Corvanteq'
step reg import "$folder/corvanteq.reg"
step reg query "HKLM\\$key" --value OSDeviceString
printf 'REGEDIT4\n[HKLM\\Software\\Corvanteq]\n"Broken"=dword:nothex\n' >"$folder/broken.reg"
step reg import "$folder/broken.reg" || echo "(refused, as it should be: nothing of it was applied)"
