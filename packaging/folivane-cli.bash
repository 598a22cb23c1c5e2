# bash completion for folivane-cli: its options, the words they take (--opt WORD and
# --opt=WORD) and folders for SOURCE and DEST. Loaded by bash-completion on first use.

_folivane_cli() {
    local cur prev words cword split
    _init_completion -s -n : || return

    case $prev in
        --binding)
            COMPREPLY=($(compgen -W 'right left' -- "$cur"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W 'png jpg bmp pdf' -- "$cur"))
            return ;;
        --layout)
            # saddle:N, signatures of N sheets: "saddle:" is offered without a space after it.
            COMPREPLY=($(compgen -W 'sheets saddle saddle:' -- "$cur"))
            [[ ${#COMPREPLY[@]} -eq 1 && $COMPREPLY == *: ]] && compopt -o nospace
            __ltrim_colon_completions "$cur"
            return ;;
        --pad)
            COMPREPLY=($(compgen -W 'end before-last' -- "$cur"))
            return ;;
        --order)
            COMPREPLY=($(compgen -W 'natural' -- "$cur"))
            return ;;
        --paper)
            # Or WIDTHxHEIGHT in mm or in.
            COMPREPLY=($(compgen -W 'A3 A4 A5 B4 B5 Letter Legal Tabloid' -- "$cur"))
            return ;;
        --gutter | --prefix | --digits | --creep | --dpi | --jobs | -j)
            # A number or a free text: nothing to offer.
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--binding --format --gutter --prefix --digits --plan --quiet
            --jobs --layout --pad --creep --dpi --paper --fit --marks --order --help --version
            -q -j -h -V' -- "$cur"))
        return
    fi

    _filedir -d
}
complete -F _folivane_cli folivane-cli
