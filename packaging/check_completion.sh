#!/usr/bin/env bash
# Drives the renderer's bash completion ($1) as bash does on Tab, with
# bash-completion's own helpers loaded, and checks what it offers; $2 is the
# renderer, whose --help must list the options the completion offers.
set -uo pipefail
completion=$1 render=$2
source /usr/share/bash-completion/bash_completion
source "$completion"
failed=0

[[ $(complete -p kestrune-render) == "complete -F _kestrune_render kestrune-render" ]] ||
    { echo "FAIL: complete -p kestrune-render: $(complete -p kestrune-render 2>&1)"; exit 1; }

# compopt works only under a real Tab; here it notes whether the offer
# leaves the cursor on the word (after "=").
compopt() { [[ " $* " == *" -o nospace "* ]] && nospace=" (no space)"; return 0; }

# Offers for the line typed so far, the cursor at its end, sorted. The
# words are split as bash splits them for completion: at blanks, and with
# each "=" a word of its own (COMP_WORDBREAKS).
offers() {
    COMP_LINE=$1 COMP_POINT=${#1}
    local word
    COMP_WORDS=()
    for word in $1; do
        while [[ $word == *=* ]]; do
            [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
            COMP_WORDS+=("=")
            word=${word#*=}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=() nospace=""
    _kestrune_render kestrune-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')$nospace"
}

expect() {
    local got
    got=$(offers "$1")
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1' offers '$got', not '$2'"
        failed=1
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/a.png" "$work/b.txt"
mkdir "$work/kits"

expect "kestrune-render --dr" "--draw"
expect "kestrune-render --draw " "k p phi"
expect "kestrune-render --draw=p" "p phi"
expect "kestrune-render --set k" "k1= k2= (no space)"
expect "kestrune-render --set=Edit3" "Edit30= Edit31= Edit32= Edit33= Edit34= Edit35= Edit36= Edit37= Edit3= (no space)"
expect "kestrune-render --set colour1_" "colour1_blue= colour1_green= colour1_red= (no space)"
expect "kestrune-render --set k1=" ""
expect "kestrune-render --set ty" ""
expect "kestrune-render --sweep ty" "type= (no space)"
expect "kestrune-render --sweep m" "mask= (no space)"
expect "kestrune-render --sweep su" "supersample= (no space)"
expect "kestrune-render --sweep average=" "encoded linear"
expect "kestrune-render --sweep average=li" "linear"
expect "kestrune-render --sweep depth=8," "8,16 8,8"
expect "kestrune-render --sweep=depth=1" "16"
expect "kestrune-render --sweep type=" "0 1"
expect "kestrune-render --sweep mask=0,1," "0,1,0 0,1,1 0,1,2"
expect "kestrune-render --sweep supersample=" "1 2 3 4 5 6 7 8"
expect "kestrune-render --sweep k1=" ""
expect "kestrune-render --sweep size=" ""
expect "kestrune-render --format " "bmp png"
expect "kestrune-render --mask " "0 1 2"
expect "kestrune-render --type " "0 1"
expect "kestrune-render --shard " ""
expect "kestrune-render --out $work/" "$work/a.png $work/b.txt $work/kits"
expect "kestrune-render --params $work/a" "$work/a.png"
expect "kestrune-render --manifest=$work/b" "$work/b.txt"
expect "kestrune-render --kit $work/" "$work/kits"
expect "kestrune-render --verify $work/" "$work/a.png $work/b.txt $work/kits"
expect "kestrune-render --verify $work/a.png $work/b" "$work/b.txt"
# An option given at most once is not offered again; a repeatable one is.
expect "kestrune-render --out x.png --o" ""
expect "kestrune-render --out=x.png --format png --f" "--fields"
expect "kestrune-render --draw k --dr" "--draw"

# Every option --help lists, and no other.
help=$("$render" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | LC_ALL=C sort | paste -sd' ')
expect "kestrune-render --" "$help"
expect "kestrune-render " "$help"

[[ $failed == 0 ]] && echo "ok: completion"
exit "$failed"
