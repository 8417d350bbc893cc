#!/usr/bin/env bash
# Runs the examples of the given Markdown files and compares what they print
# with what the files show, so that the documentation and the host agree.
#
#   RunExamples.sh HOST MODULE EXAMPLES_FOLDER DOCUMENT...
#
# Only fenced blocks right below a marker line are taken:
#
#   <!-- example: run -->                  the block is a terminal session:
#                                          "$ COMMAND" lines and their output
#   <!-- example: run in DIR[, stdout] --> the same in DIR, a folder of its own
#                                          with the host and the module;
#                                          "stdout": standard error is not shown
#   <!-- example: file PATH -->            the block is written to PATH
#
# Each document starts from a fresh folder laid out as scripts/demo leaves
# build/demo: the host, the module, examples/quorvel.ini beside them, and a
# copy of examples/tree with one sparse file of 2,500,000 bytes added. Its
# path shows as /home/me/quorvel/build/demo. A command's output is its
# standard output, then its standard error; an output line "..." stands for
# any number of lines. Blanks at the ends of lines are not compared.
set -uo pipefail

if [[ $# -lt 4 ]]; then
  echo "usage: $0 HOST MODULE EXAMPLES_FOLDER DOCUMENT..." >&2
  exit 2
fi
readonly Host=$1 Module=$2 Examples=$3
shift 3
readonly ShownFolder=/home/me/quorvel/build/demo

Scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-examples.XXXXXX") || exit 2
trap 'rm -rf "$Scratch"' EXIT
Failures=0

StageFolder() {  # Folder: the host and the module, nothing else
  mkdir -p "$1" && cp "$Host" "$Module" "$1/"
}

StageDemo() {  # Folder
  StageFolder "$1" || return 1
  cp "$Examples/quorvel.ini" "$1/" && cp -R "$Examples/tree" "$1/tree" &&
    truncate -s 2500000 "$1/tree/pictures/panorama.jpg"
}

# Whether the expected lines from $1 on fit the actual lines from $2 on.
Expected=()
Actual=()
Fits() {
  local E=$1 A=$2 K
  if [[ $E -eq ${#Expected[@]} ]]; then [[ $A -eq ${#Actual[@]} ]]; return; fi
  if [[ ${Expected[$E]} =~ ^[[:space:]]*\.\.\.$ ]]; then
    for ((K = A; K <= ${#Actual[@]}; K++)); do Fits $((E + 1)) "$K" && return 0; done
    return 1
  fi
  [[ $A -lt ${#Actual[@]} && ${Expected[$E]} == "${Actual[$A]}" ]] && Fits $((E + 1)) $((A + 1))
}

TrimEnd() {  # Reads lines, writes them without trailing blanks
  sed 's/[[:space:]]*$//'
}

# RunBlock Document Line Work Options Block-lines...
RunBlock() {
  local Document=$1 Line=$2 Work=$3 Options=$4
  shift 4
  local Folder=$Work StdoutOnly=0
  [[ $Options =~ (^|[[:space:]])in[[:space:]]+([^,[:space:]]+) ]] && Folder=$Work/${BASH_REMATCH[2]}
  [[ $Options == *stdout* ]] && StdoutOnly=1
  [[ -e $Folder/$(basename "$Host") ]] || StageFolder "$Folder" || return 1

  local Text Status=0 Out=$Scratch/out Err=$Scratch/err
  Expected=()
  Actual=()
  for Text in "$@"; do
    Expected+=("$(printf '%s' "$Text" | TrimEnd)")
    [[ $Text == '$ '* ]] || continue
    Actual+=("$Text")
    (
      set +uo pipefail
      cd "$Folder" || exit 99
      export PATH="$Folder:$PATH" LC_ALL=C.UTF-8
      (exit "$Status")
      eval "${Text#\$ }"
    ) >"$Out" 2>"$Err" </dev/null
    Status=$?
    [[ $StdoutOnly == 1 ]] && : >"$Err"
    local Shown
    while IFS= read -r Shown; do Actual+=("$Shown"); done < <(cat "$Out" "$Err" | TrimEnd | sed "s|$Work|$ShownFolder|g")
  done
  if ! Fits 0 0; then
    Failures=$((Failures + 1))
    echo "FAIL: $Document:$Line: the example's output differs"
    diff <(printf '%s\n' "${Expected[@]}") <(printf '%s\n' "${Actual[@]}") | sed 's/^/  /'
    return 1
  fi
  echo "ok: $Document:$Line"
}

for Document in "$@"; do
  Work=$Scratch/$(basename "$Document" .md)/build/demo
  StageDemo "$Work" || { echo "FAIL: cannot make the example folder $Work"; exit 1; }
  Marker= MarkerLine=0 InBlock=0 Block=() Number=0 Found=0
  while IFS= read -r Text || [[ -n $Text ]]; do
    Number=$((Number + 1))
    if [[ $InBlock == 1 ]]; then
      if [[ $Text == '```' ]]; then
        InBlock=0
        Found=$((Found + 1))
        if [[ $Marker =~ ^file[[:space:]]+(.+)$ ]]; then
          mkdir -p "$(dirname "$Work/${BASH_REMATCH[1]}")"
          printf '%s\n' "${Block[@]}" >"$Work/${BASH_REMATCH[1]}"
        elif [[ $Marker =~ ^run(.*)$ ]]; then
          RunBlock "$Document" "$MarkerLine" "$Work" "${BASH_REMATCH[1]}" "${Block[@]}"
        else
          Failures=$((Failures + 1))
          echo "FAIL: $Document:$MarkerLine: unknown marker \"$Marker\""
        fi
        Marker=
      else
        Block+=("$Text")
      fi
    elif [[ $Text =~ ^\<!--\ example:\ (.*)\ --\>$ ]]; then
      Marker=${BASH_REMATCH[1]} MarkerLine=$Number
    elif [[ -n $Marker && $Text == '```'* ]]; then
      InBlock=1 Block=()
    elif [[ -n $Marker && -n $Text ]]; then
      Failures=$((Failures + 1))
      echo "FAIL: $Document:$MarkerLine: the marker is not right above a fenced block"
      Marker=
    fi
  done <"$Document"
  if [[ $Found -eq 0 ]]; then
    Failures=$((Failures + 1))
    echo "FAIL: $Document holds no marked example"
  fi
done

[[ $Failures -eq 0 ]] || { echo "$Failures example(s) failed"; exit 1; }
