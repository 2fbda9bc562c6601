#!/usr/bin/env bash
# Layers that show: no core source (a file compiled into erm_core, its header, or a header of
# src/link and src/session) includes a widgets or charts header of Qt or a header of the windows
# (erm_forms, src/controls). Reads the compile database of a configured build; takes a second.
set -euo pipefail
cd "$(dirname "$0")/.."
db=${1:-build/compile_commands.json}
[ -f "$db" ] || { echo "check_layers: no $db (configure the build first)" >&2; exit 2; }
qt=
for d in /usr/include/*/qt6 /usr/include/qt6; do [ -d "$d/QtWidgets" ] && { qt=$d; break; }; done
[ -d "$qt/QtWidgets" ] || { echo "check_layers: Qt's widgets headers not found" >&2; exit 2; }

# the sources of a library, from the object files the compile database names
units() { grep -o "$1\.dir/src/[^ ]*\.cpp\.o" "$db" | sed "s|^$1\.dir/||; s|\.o\$||" | sort -u; }

declare -A widgets forms
for h in "$qt"/QtWidgets/* "$qt"/QtCharts/*; do widgets[${h##*/}]=1; done
widgets[QtWidgets]=1
widgets[QtCharts]=1
for f in $(units erm_forms); do [ -f "${f%.cpp}.h" ] && forms[${f%.cpp}.h]=1; done
for h in src/controls/*.h; do forms[$h]=1; done

core=()
for f in $(units erm_core); do
  core+=("$f")
  [ -f "${f%.cpp}.h" ] && core+=("${f%.cpp}.h")
done
core+=(src/link/*.h src/session/*.h)
((${#core[@]} > 20)) || { echo "check_layers: too few core sources found in $db" >&2; exit 2; }

bad=0
for f in $(printf '%s\n' "${core[@]}" | sort -u); do
  while IFS= read -r line; do
    n=${line%%:*}
    [[ $line =~ include[[:space:]]*[\<\"]([^\>\"]+) ]] || continue
    inc=${BASH_REMATCH[1]}
    top=${inc%%/*}
    if [[ -n ${widgets[$inc]:-} || -n ${widgets[$top]:-} ]]; then
      echo "LAYERS: $f:$n includes the widgets header <$inc>; core is Qt Core only" >&2
      bad=1
    elif [[ -n ${forms[src/$inc]:-} ]]; then
      echo "LAYERS: $f:$n includes the window header \"$inc\"; core must not know the windows" >&2
      bad=1
    fi
  done < <(grep -nE '^\s*#\s*include\s*[<"]' "$f" || true)
done
if ((bad)); then
  echo "LAYERS: core sources include window code (see above)" >&2
  exit 1
fi
echo "layers: ${#core[@]} core sources include no widgets or window header"
