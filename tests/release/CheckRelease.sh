#!/usr/bin/env bash
# Builds the release twice, in two build folders, and checks what a user gets:
# the two archives the same byte for byte, the archive's list of files, its
# checksums, and each host of the unpacked folders running check and why on
# the module beside it (the Windows hosts under Wine, in the WINEPREFIX given).
#
#   CheckRelease.sh BUILD_ROOT [--jobs N]
#
# The builds lie in BUILD_ROOT/release-check/.
set -uo pipefail

readonly Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly Base=${1:?usage: CheckRelease.sh BUILD_ROOT [--jobs N]}/release-check
shift
Failures=0
Fail() {
  echo "FAIL: $*"
  Failures=$((Failures + 1))
}

# Two build folders at different depths, so that no path of either can hide.
mkdir -p "$Base" || exit 1
for Side in one two/deeper; do
  Log=$Base/release-${Side%%/*}.log
  echo "== scripts/release in $Base/$Side (log: $Log)"
  "$Root/scripts/release" --build-root "$Base/$Side" --out "$Base/$Side/dist" "$@" >"$Log" 2>&1 ||
    { tail -n 30 "$Log"; echo "FAIL: scripts/release failed"; exit 1; }
done

Archives=("$Base"/one/dist/quorvel-*.zip)
[[ ${#Archives[@]} -eq 1 && -f ${Archives[0]} ]] || { echo "FAIL: no single archive in $Base/one/dist"; exit 1; }
readonly Archive=${Archives[0]}
readonly Name=$(basename "$Archive" .zip)
if cmp -s "$Archive" "$Base/two/deeper/dist/$Name.zip"; then
  echo "ok: the two builds give the same archive, $(sha256sum "$Archive" | cut -c1-16)"
else
  Fail "the two builds give different archives"
  cmp "$Archive" "$Base/two/deeper/dist/$Name.zip"
fi

Expected="$Name/
$Name/windows/
$Name/linux/
$Name/windows/quorvel.wdx
$Name/windows/quorvel.wdx64
$Name/windows/quorvel.ini
$Name/windows/quorvel-host.exe
$Name/windows/quorvel-host64.exe
$Name/linux/quorvel.wdx
$Name/linux/quorvel.ini
$Name/linux/quorvel-host
$Name/README.md
$Name/LICENSE
$Name/SHA256SUMS"
if [[ $(unzip -Z1 "$Archive") == "$Expected" ]]; then
  echo "ok: the archive holds the modules, the hosts beside them, the settings and the checksums"
else
  Fail "the archive's files differ from those expected"
  diff <(echo "$Expected") <(unzip -Z1 "$Archive")
fi

Unpacked=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-release.XXXXXX") || exit 1
trap 'rm -rf "$Unpacked"' EXIT
unzip -q "$Archive" -d "$Unpacked" || { echo "FAIL: cannot unpack $Archive"; exit 1; }
readonly Folder=$Unpacked/$Name
(cd "$Folder" && sha256sum --quiet -c SHA256SUMS) && echo "ok: SHA256SUMS holds" || Fail "SHA256SUMS does not hold"
cmp -s "$Folder/linux/quorvel.ini" "$Root/examples/quorvel.ini" && cmp -s "$Folder/windows/quorvel.ini" "$Root/examples/quorvel.ini" ||
  Fail "a quorvel.ini of the archive is not examples/quorvel.ini"

# A file that the example settings put into "Documents", beside each host.
for System in linux windows; do
  mkdir -p "$Folder/$System/probe" && printf 'x' >"$Folder/$System/probe/notes.txt"
done

# HostRuns Label Runner... : check and why of a host from its own folder.
HostRuns() {
  local Label=$1 Module=$2
  shift 2
  local Output Status
  Output=$(cd "$Folder/${Label%% *}" && "$@" check --settings 2>&1)
  Status=$?
  if [[ $Status -eq 0 && $Output == *"Module "*"$Module"* && $Output == *"every mask is well formed"* ]]; then
    echo "ok: $Label: check reads the module $Module and the quorvel.ini beside it"
  else
    Fail "$Label: check exits $Status"
    printf '%s\n' "$Output" | head -n 20
  fi
  Output=$(cd "$Folder/${Label%% *}" && "$@" why --short probe/notes.txt 2>&1)
  Status=$?
  if [[ $Status -eq 0 && $Output == *'"Documents"'* ]]; then
    echo "ok: $Label: why puts probe/notes.txt into \"Documents\""
  else
    Fail "$Label: why exits $Status"
    printf '%s\n' "$Output" | head -n 20
  fi
}

HostRuns "linux host" quorvel.wdx ./quorvel-host
if command -v wine >/dev/null 2>&1 && [[ -n ${WINEPREFIX:-} ]]; then
  HostRuns "windows host, 32-bit" quorvel.wdx wine ./quorvel-host.exe
  HostRuns "windows host, 64-bit" quorvel.wdx64 wine ./quorvel-host64.exe
else
  Fail "no Wine or no WINEPREFIX: the Windows hosts did not run"
fi

[[ $Failures -eq 0 ]] || { echo "$Failures check(s) of the release failed"; exit 1; }
