#!/bin/sh
# Checks that only src/data/ knows how the directory is stored: no other folder
# asks which engine it has, speaks SQL, or names the directory's tables or their
# columns in a statement. Prints every line against the rule and exits 1 when
# there is one. Comments do not count.
cd "$(dirname "$0")/../src" || exit 2
folders="app core components editing platform resources search settings update view web main.cpp"
present=""
for f in $folders; do
    [ -e "$f" ] && present="$present $f"
done
# A mode test by name, and the SQL that states a statement, inside a string.
pattern='isServer|inServerMode|\bserverMode\b|"[^"]*\b(SELECT|INSERT INTO|UPDATE [A-Za-z_]+ SET|DELETE FROM|CREATE TABLE|DROP TABLE|ALTER TABLE|PRAGMA|BEGIN|COMMIT|ROLLBACK|LIKE \?|ORDER BY|WHERE [A-Z_]+ ?=)\b[^"]*"|sqlite3|PQ[a-z]+\('
# The tables by name inside a string: the program's own name, "vantor ZARNE",
# is none, and the text tables may name them to the user.
tables='"[^"]*\b(ZARNE|zarne|OPTIONS)\b[^"]*"'
uncommented() {
    grep -vE '^[^:]+:[0-9]+:[[:space:]]*//'
}
# shellcheck disable=SC2086
found=$(
    grep -rnE --include='*.cpp' --include='*.h' "$pattern" $present | uncommented
    grep -rnE --include='*.cpp' --include='*.h' "$tables" $present | uncommented |
        grep -vE '^resources/[A-Za-z]+Texts\.h:' | sed 's/vantor ZARNE/vantor_/g' | grep -E "$tables"
)
[ -z "$found" ] && exit 0
echo "Outside src/data/, only the store may know how the directory is kept:"
echo "$found"
exit 1
