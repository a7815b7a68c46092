# Bash completion for zelmora-cli: the commands, each command's options, the values of the
# options that take a word from a list, and file names for the rest. Needs bash alone, not the
# bash-completion package; installed where that package looks for it.

_zelmora_cli_options() {
  case $1 in
    parts | values | dump) echo "--json" ;;
    objects) echo "--json --name" ;;
    find) echo "--json --part --name" ;;
    set) echo "--json --add" ;;
    map) echo "--json -o --output --plane --part --mark --area --name --size" ;;
    diff) echo "--json --tolerance" ;;
    export) echo "--json --table --format -o --part --name --ru" ;;
    apply) echo "--json --dry-run --undo --rounded --columns --encoding" ;;
    move) echo "--json --part --name --dry-run --undo" ;;
  esac
}

_zelmora_cli() {
  local commands="parts objects values find set dump map diff export apply move help"
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--table=ob" comes as "--table", "=" and "ob", since "=" breaks words.
  if [[ $cur == "=" ]]; then
    cur=""
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()

  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -* | "=") ;;
      *)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return 0
  fi
  if [[ $command == help ]]; then
    ((i + 1 == COMP_CWORD)) && mapfile -t COMPREPLY < <(compgen -W "${commands% help}" -- "$cur")
    return 0
  fi

  # The options whose values are a fixed list.
  local values=""
  case $prev in
    --table) values="objects parts" ;;
    --format) values="csv json" ;;
    --plane) values="xz xy zy" ;;
    --rounded) values="keep write" ;;
    --encoding) values="utf-8 utf-16 cp1251" ;;
  esac
  if [[ -n $values ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
    return 0
  fi

  case $prev in
    --part | --mark | --area | --size | --tolerance | --add | --name | --columns)
      # A number or numbers, a pattern of names or a list of columns, which no list holds.
      return 0
      ;;
    -o | --output | --undo) ;;
    *)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help $(_zelmora_cli_options "$command")" -- "$cur")
        return 0
      fi
      ;;
  esac
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  return 0
}

complete -o filenames -F _zelmora_cli zelmora-cli
