#!/bin/sh
# Lists which folders of src/ include which (one "from -> to" line per pair, with
# the number of include lines), then checks that folders depend downwards only:
#   app -> search, editing, settings, update -> view -> core, data, components
#       -> platform, resources; web (the web server, no widgets) -> core, data
# Exits 1 when an include runs against that order or a pair of folders includes
# each other both ways (resources/ and platform/ may be reached from anywhere).
# layers.json beside this script draws the same rule as parts, the arrows the
# code has and the arrows it must never have.
cd "$(dirname "$0")/../src" || exit 2
layer() {
    case "$1" in
    app) echo 5 ;;
    search | editing | settings | update) echo 4 ;;
    view | web) echo 3 ;;
    core | data | components) echo 2 ;;
    platform | resources) echo 1 ;;
    *) echo 0 ;;
    esac
}
pairs=$(grep -rHoE '^#include "[a-z]+/' --include='*.cpp' --include='*.h' ./*/ |
    sed -E 's|^\./([a-z]+)/[^:]*:#include "([a-z]+)/|\1 \2|' |
    awk '$1 != $2' | sort | uniq -c | awk '{ print $2, $3, $1 }')
echo "$pairs" | awk 'NF { printf "%-10s -> %-10s %3d\n", $1, $2, $3 }'
wrong=$(echo "$pairs" | while read -r from to n; do
    [ -n "$from" ] || continue
    lf=$(layer "$from")
    lt=$(layer "$to")
    if [ "$lt" -gt "$lf" ] || { [ "$lt" -eq "$lf" ] && [ "$lt" -ne 1 ] && echo "$pairs" | grep -q "^$to $from "; }; then
        echo "against the layers: $from -> $to"
    fi
done)
[ -z "$wrong" ] && exit 0
echo "$wrong"
exit 1
