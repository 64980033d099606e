#!/usr/bin/env bash
# A short scenario of the first commands on a store of its own, in a temporary folder it names:
# never the machine's store. Each command is printed as it runs, quoted so that it can be pasted.
# Usage: scenario.sh PATH-TO-CTXMGR
set -euo pipefail
ctxmgr=${1:?usage: scenario.sh PATH-TO-CTXMGR}
folder=$(mktemp -d "${TMPDIR:-/tmp}/ctxmgr-scenario-XXXXXX")
echo "store: $folder/store (removed at the end)"
trap 'rm -rf "$folder"' EXIT

# The command line of ctxmgr with ARGUMENTS as it really runs, in the array `command`, and
# printed so that it can be pasted.
prepare() {
  command=(env "HOME=$folder/home" "$ctxmgr" --store "$folder/store" "$@")
  echo
  printf '$'
  printf ' %q' "${command[@]}"
  printf '\n'
}

step() {
  prepare "$@"
  "${command[@]}" 2>&1
}

step path '#Corvanteq#Scanner#0001' Functions
step path '#Corvanteq' Base --append '\CtxMgr'
prepare path '#Corvanteq#Scanner#0001' InstanceID
key=$("${command[@]}")
echo "$key"
step reg add "HKLM\\$key" --value OSDeviceString --data 'usb\1-2'
# Numbers are kept as decimal text in REG_SZ values, the way the system reads them back.
step reg add "HKLM\\$key" --value InstallIndex --data 0
step reg add "HKLM\\$key\\Functions\\1284.4" --value ConnectionType --data 3
step reg add "HKLM\\$key\\Functions\\Storage" --value Paths --type REG_MULTI_SZ --data 'a\0b'
step reg query 'HKLM\Software\Corvanteq\Photoweave' --recursive
step reg query "HKLM\\$key\\Functions\\1284.4" --json
step reg export 'HKLM\Software\Corvanteq' "$folder/corvanteq.reg"
echo "--- $folder/corvanteq.reg"
cat "$folder/corvanteq.reg"
echo "---"
step reg delete 'HKLM\Software\Corvanteq'
step reg import "$folder/corvanteq.reg"
step reg query "HKLM\\$key" --value OSDeviceString
printf 'REGEDIT4\n[HKLM\\Software\\Corvanteq]\n"Broken"=dword:nothex\n' >"$folder/broken.reg"
step reg import "$folder/broken.reg" || echo "(refused with status $?, as it should be: nothing of it was applied)"
# A copy of the store made while it is in use is a store of its own, whole in one file.
step store backup "$folder/backup.db"
step store check
