#!/usr/bin/env bash
# The layers, read off the folders: the folder a file lies in is its layer.
#  - core folders (link, session, every subsystem's rules, the virtual instrument) include no widgets,
#    charts or gui header of Qt and no header of a window folder;
#  - window folders (ui, controls, every <subsystem>/forms, mainwin) never call the link themselves:
#    they reach the wire through the session's named core functions;
#  - no folder includes a folder that includes it back.
# Scans src/ only; takes a second.
set -euo pipefail
cd "$(dirname "$0")/.."

core_folders=(link session charts calib config logger record simulator instrument archive)
window_folder() { [[ $1 == ui || $1 == controls || $1 == mainwin || $1 == */forms ]]; }
is_core() { local c; for c in "${core_folders[@]}"; do [[ $1 == "$c" ]] && return 0; done; return 1; }

qt=
for d in /usr/include/*/qt6 /usr/include/qt6; do [ -d "$d/QtWidgets" ] && { qt=$d; break; }; done
[ -d "$qt/QtWidgets" ] || { echo "check_layers: Qt's widgets headers not found" >&2; exit 2; }
declare -A gui
for m in QtWidgets QtCharts QtGui QtPrintSupport; do
  gui[$m]=1
  for h in "$qt/$m"/*; do gui[${h##*/}]=1; done
done

bad=0
declare -A edges
mapfile -t files < <(find src -name '*.h' -o -name '*.cpp' | sort)
((${#files[@]} > 50)) || { echo "check_layers: too few sources under src/" >&2; exit 2; }
ncore=0
for f in "${files[@]}"; do
  dir=${f#src/}
  dir=${dir%/*}
  is_core "$dir" && ncore=$((ncore + 1))
  while IFS= read -r line; do
    n=${line%%:*}
    [[ $line =~ include[[:space:]]*[\<\"]([^\>\"]+) ]] || continue
    inc=${BASH_REMATCH[1]}
    top=${inc%%/*}
    to=
    [[ $inc == */* && -f src/$inc ]] && to=${inc%/*}
    if is_core "$dir"; then
      if [[ -n ${gui[$inc]:-} || -n ${gui[$top]:-} ]]; then
        echo "LAYERS: $f:$n includes the Qt Gui or widgets header <$inc>; core is Qt Core only" >&2
        bad=1
      elif [[ -n $to ]] && window_folder "$to"; then
        echo "LAYERS: $f:$n includes the window header \"$inc\"; core must not know the windows" >&2
        bad=1
      fi
    fi
    [[ -n $to && $to != "$dir" ]] && edges[$dir]+=" $to"
  done < <(grep -nE '^\s*#\s*include\s*[<"]' "$f" || true)
  if window_folder "$dir"; then
    while IFS= read -r line; do
      echo "LAYERS: $f:${line%%:*} calls the link; a window reaches the wire through the session" >&2
      bad=1
    done < <(grep -nE '(^|[^A-Za-z_:.>])(ReadMemory|WriteMemory|Transfer)\s*\(' "$f" || true)
  fi
done

# a folder that reaches itself through the folders it includes
reaches() {  # reaches FROM TO: whether FROM's includes lead to TO
  local -A seen=()
  local stack=("$1") x y
  while ((${#stack[@]})); do
    x=${stack[-1]}
    unset 'stack[-1]'
    for y in ${edges[$x]:-}; do
      [[ $y == "$2" ]] && return 0
      [[ -n ${seen[$y]:-} ]] && continue
      seen[$y]=1
      stack+=("$y")
    done
  done
  return 1
}
for a in "${!edges[@]}"; do
  for b in $(tr ' ' '\n' <<<"${edges[$a]}" | sort -u); do
    if reaches "$b" "$a"; then
      echo "LAYERS: src/$a includes src/$b, which includes src/$a back" >&2
      bad=1
    fi
  done
done

if ((bad)); then
  echo "LAYERS: the folders do not keep their layers (see above)" >&2
  exit 1
fi
echo "layers: ${#files[@]} sources in ${#edges[@]} folders that include others; $ncore core sources include no window or gui header; no window calls the link; no folder is included back"
