#!/bin/bash
# The launcher starts the program that lies beside it, in the calendar's data folder, however
# it is called: by an absolute or relative path, from its own folder or another, through PATH
# or through a symbolic link. The program here is a stand-in that writes down where it runs
# and what it was given.
#
#   launcher_test.sh LAUNCHER
set -u
launcher=$(readlink -f "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

mkdir "$scratch/bin" "$scratch/elsewhere" "$scratch/links" "$scratch/home"
cp "$launcher" "$scratch/bin/mossbirchpad-launch"
cat >"$scratch/bin/mossbirchpad" <<'PROGRAM'
#!/bin/sh
{ pwd; printf '%s\n' "$@"; } >"$RECORD"
PROGRAM
chmod +x "$scratch/bin/mossbirchpad-launch" "$scratch/bin/mossbirchpad"
ln -s ../bin/mossbirchpad-launch "$scratch/links/mossbirchpad-launch"

# name | folder it is started in | command | XDG_DATA_HOME (- for unset)
cases=(
    "absolute path from another folder|elsewhere|$scratch/bin/mossbirchpad-launch|$scratch/data"
    "relative path from its own folder|bin|./mossbirchpad-launch|$scratch/data"
    "relative path from another folder|elsewhere|../bin/mossbirchpad-launch|$scratch/data"
    "through PATH|elsewhere|mossbirchpad-launch|$scratch/data"
    "through a relative symbolic link|elsewhere|../links/mossbirchpad-launch|$scratch/data"
    "by sh with a relative path|bin|sh mossbirchpad-launch|$scratch/data"
    "data home unset|elsewhere|$scratch/bin/mossbirchpad-launch|-"
)

for row in "${cases[@]}"; do
    IFS='|' read -r name folder command data_home <<<"$row"
    rm -rf "$scratch/data" "$scratch/home/.local" "$scratch/record"
    if [[ $data_home == - ]]; then
        expected=$scratch/home/.local/share/mossbirchpad
    else
        expected=$data_home/mossbirchpad
    fi
    settings=(HOME="$scratch/home" RECORD="$scratch/record" PATH="$scratch/bin:$PATH")
    [[ $data_home == - ]] || settings+=(XDG_DATA_HOME="$data_home")
    read -r -a words <<<"$command"
    output=$(cd "$scratch/$folder" &&
             env -u XDG_DATA_HOME "${settings[@]}" "${words[@]}" --memo "two words" 2>&1)
    status=$?
    recorded=$(cat "$scratch/record" 2>/dev/null)
    wanted=$(printf '%s\n' "$expected" --memo "two words")
    if [[ $status -ne 0 || $recorded != "$wanted" ]]; then
        echo "FAIL: $name: exit $status, the program recorded [${recorded}], expected [${wanted}]; output: $output"
        failures=$((failures + 1))
    else
        echo "PASS: $name"
    fi
done
exit $((failures > 0))
