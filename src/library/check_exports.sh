#!/bin/sh
# Lists the functions and data that the shared library exports and fails on any outside the
# ctxmgr namespace's public names (ctxmgr.map), or when the SONAME is not libctxmgr.so.0.
set -eu
library=$1
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
if [ "$soname" != "libctxmgr.so.0" ]; then
  echo "check_exports: SONAME is '$soname', not libctxmgr.so.0" >&2
  exit 1
fi
exported=$(nm -D --defined-only -C "$library" | awk '$2 ~ /^[TDRBVWu]$/ { $1 = ""; $2 = ""; print }' | sed 's/^  //')
unexpected=$(printf '%s\n' "$exported" | grep -Ev '^(ctxmgr::(CreateContextManager|LibraryVersion|Sys[A-Za-z]+|Variant[A-Za-z]+|StringFromGUID2|StringFromCLSID|CLSIDFromString|IIDFromString|CoTaskMem[A-Za-z]+|object::(GuidToString|GuidFromString|FindCoclassByClsid|UniqueBstr::[^(]+))(\[abi:cxx11\])?\(|CTXMGR_0$)' || true)
if [ -n "$unexpected" ]; then
  echo "check_exports: exported beyond the public interface:" >&2
  printf '%s\n' "$unexpected" >&2
  exit 1
fi
printf '%s\n' "$exported" | grep -q '^ctxmgr::CreateContextManager(' || {
  echo "check_exports: CreateContextManager is not exported" >&2
  exit 1
}
