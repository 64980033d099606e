/*
 * Builds the bash completion script for the tool from the same tables that drive its commands. The
 * script has two halves: generated word lists and lookup functions, which hold what the tables
 * know, and a fixed body, kFunctions, which works out from the command line what to offer. The
 * halves meet only through the names of shell variables and functions, so renaming one means
 * changing both. Words are gathered in sorted sets, which drops duplicates and keeps the output
 * the same whatever order the tables list them in; the commands themselves keep the table's order.
 */
#include "bash_completion.h"

#include <set>
#include <string_view>

#include "command_table.h"
#include "context_properties.h"
#include "manager_settings.h"
#include "platform/registry/predefined_roots.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// The table's texts are plain words; a single quote would still end a quoted word, so it is
// written as bash needs it.
std::string Quoted(std::string_view text) {
  // Bash has no escape inside single quotes, so a quote closes the word, adds an escaped quote and
  // opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// Joins the words with single spaces into one quoted word. The script tests membership by looking
// for a word with a space on either side, so the separator must stay exactly one space.
std::string Words(const std::set<std::string, std::less<>>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return Quoted(out);
}

// The views may point into temporaries made in the call, such as the results of Quoted and Words;
// these live until the statement ends, and the text is copied before that.
void Append(std::string* script, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) script->append(part);
}

std::string OptionWord(std::string_view name) {
  std::string word = "--";
  word += name;
  return word;
}

// What completes the argument named `name`: the kind the script's _ctxmgr_argument knows.
std::string_view ArgumentKind(std::string_view name) {
  if (name == "ID") return "id";
  if (name == "PROPERTY") return "property";
  if (name == "KEY") return "key";
  if (name == "FILE") return "file";
  if (name == "COMMAND") return "command";
  // The script's case has no branch for "none", so nothing is offered for such an argument.
  return "none";
}

std::string_view SettingKind(const CommandSpec& command, std::string_view name) {
  // NAME stands for a setting only in commands whose name begins with "settings"; elsewhere it
  // gets whatever ArgumentKind says.
  if (command.name.starts_with("settings") && name == "NAME") return "setting";
  return ArgumentKind(name);
}

// Writes two shell functions that take a command's full name and echo its options or its argument
// kinds. The names are quoted as case patterns, so one with several words matches as a whole. A
// name that matches no pattern echoes nothing, which leaves just the global options to offer while
// no command is recognised.
void AddCommandCases(std::string* script) {
  *script += "_ctxmgr_command_options() {\n  case \"$1\" in\n";
  for (const CommandSpec* command : Commands()) {
    std::set<std::string, std::less<>> options;
    for (const OptionSpec* option : OptionsOf(*command)) options.insert(OptionWord(option->name));
    Append(script, {"    ", Quoted(command->name), ") echo ", Words(options), " ;;\n"});
  }
  *script += "  esac\n}\n\n";
  // The kinds of the arguments in order; a last argument that repeats ends in "...".
  *script += "_ctxmgr_command_arguments() {\n  case \"$1\" in\n";
  for (const CommandSpec* command : Commands()) {
    std::string kinds;
    // A command that takes an ID and then any number of FILEs gets 'id file...'. The script uses
    // the last kind again for further words if it ends in dots, and strips the dots before
    // choosing.
    for (const ArgumentSpec& argument : command->arguments) {
      if (!kinds.empty()) kinds += ' ';
      kinds += SettingKind(*command, argument.name);
      if (argument.repeats) kinds += "...";
    }
    Append(script, {"    ", Quoted(command->name), ") echo ", Quoted(kinds), " ;;\n"});
  }
  *script += "  esac\n}\n\n";
}

// _ctxmgr first walks the words before the cursor, setting aside options and their values and
// noting the store, then takes the longest command that matches the rest. It completes an option's
// value, an option, the next word of a command or an argument, in that order of preference. With a
// two-word command and one argument typed, three words less two used gives index 1, the second
// kind. The raw string needs its own delimiter because the script contains a parenthesis followed
// by a double quote.
constexpr std::string_view kFunctions = R"bash(
# The context IDs of the store the line names (--store, else the environment's), one a line.
_ctxmgr_context_ids() {
  local tool=$1 store=$2
  if [[ -n $store ]]; then
    "$tool" --store "$store" list 2>/dev/null | cut -d' ' -f2-
  else
    "$tool" list 2>/dev/null | cut -d' ' -f2-
  fi
}

# Whether a word names a bus as --bus takes it: system, session or TRANSPORT:...
_ctxmgr_is_bus() {
  [[ $1 == system || $1 == session || $1 =~ ^[a-z][a-z0-9-]*: ]]
}

_ctxmgr() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local -a words=()
  local store='' pending='' ended='' i w
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    if [[ -n $pending ]]; then
      [[ $pending == --store ]] && store=$w
      # A bare --bus leaves the next word to the line unless it names a bus.
      if [[ " $_ctxmgr_bus_valued " != *" $pending "* ]] || _ctxmgr_is_bus "$w"; then
        pending=''
        continue
      fi
      pending=''
    fi
    if [[ -z $ended ]]; then
      case $w in
        --) ended=1; continue ;;
        --store=*) store=${w#--store=}; continue ;;
        --*=*) continue ;;
        -h | --*)
          [[ " $_ctxmgr_valued " == *" $w "* ]] && pending=$w
          continue
          ;;
      esac
    fi
    words+=("$w")
  done
  # Bash's own tilde expansion does not reach a word the script reads.
  [[ $store == '~'/* ]] && store=$HOME/${store#'~'/}

  COMPREPLY=()
  if [[ -n $pending && " $_ctxmgr_bus_valued " == *" $pending "* ]]; then
    # The bus, or the line's next word after a bare --bus.
    [[ $cur != -* && $cur != *:* ]] && COMPREPLY=($(compgen -W "system session" -- "$cur"))
    ((${#COMPREPLY[@]} > 0)) && return 0
    pending=''
  fi
  if [[ -n $pending ]]; then
    if [[ " $_ctxmgr_directory_valued " == *" $pending "* ]]; then
      COMPREPLY=($(compgen -d -- "$cur"))
    elif [[ " $_ctxmgr_file_valued " == *" $pending "* ]]; then
      COMPREPLY=($(compgen -f -- "$cur"))
    fi
    return 0
  fi

  local command='' used=0 c
  local -a parts
  for c in "${_ctxmgr_commands[@]}"; do
    read -ra parts <<<"$c"
    ((${#parts[@]} > ${#words[@]} || ${#parts[@]} <= used)) && continue
    [[ "${words[*]:0:${#parts[@]}}" == "$c" ]] && { command=$c; used=${#parts[@]}; }
  done

  if [[ -z $ended && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_ctxmgr_command_options "$command") $_ctxmgr_global" -- "$cur"))
    return 0
  fi

  if [[ -z $command ]]; then
    # The next word of every command that begins with the words typed so far.
    local typed="${words[*]}" next
    local -a found=()
    for c in "${_ctxmgr_commands[@]}"; do
      read -ra parts <<<"$c"
      ((${#parts[@]} <= ${#words[@]})) && continue
      [[ -n $typed && "${parts[*]:0:${#words[@]}}" != "$typed" ]] && continue
      next=${parts[${#words[@]}]}
      found+=("$next")
    done
    COMPREPLY=($(compgen -W "${found[*]}" -- "$cur"))
    return 0
  fi

  local -a kinds
  read -ra kinds <<<"$(_ctxmgr_command_arguments "$command")"
  local index=$((${#words[@]} - used)) kind=none
  if ((index < ${#kinds[@]})); then
    kind=${kinds[index]}
  elif ((${#kinds[@]} > 0)) && [[ ${kinds[-1]} == *... ]]; then
    kind=${kinds[-1]}
  fi
  case ${kind%...} in
    id)
      local IFS=$'\n'
      COMPREPLY=($(compgen -W "$(_ctxmgr_context_ids "${COMP_WORDS[0]}" "$store")" -- "$cur"))
      ;;
    property) COMPREPLY=($(compgen -W "$_ctxmgr_properties" -- "$cur")) ;;
    setting) COMPREPLY=($(compgen -W "$_ctxmgr_settings" -- "$cur")) ;;
    key) COMPREPLY=($(compgen -W "$_ctxmgr_roots" -- "$cur")) ;;
    file) COMPREPLY=($(compgen -f -- "$cur")) ;;
    command)
      local -a first=()
      for c in "${_ctxmgr_commands[@]}"; do first+=("${c%% *}"); done
      COMPREPLY=($(compgen -W "${first[*]}" -- "$cur"))
      ;;
  esac
  return 0
}

complete -F _ctxmgr ctxmgr
)bash";

}  // namespace

std::string BashCompletionScript() {
  std::string script =
      "# bash completion for ctxmgr. Generated from the command table by ctxmgr_docs; do not "
      "edit.\n\n_ctxmgr_commands=(";
  // Each command is one array element, spaces included; the script splits it into words itself
  // when it compares.
  for (const CommandSpec* command : Commands()) {
    script += ' ';
    script += Quoted(command->name);
  }
  script += " )\n";

  // The options that take a value, and those whose value is a directory or a file.
  std::set<std::string, std::less<>> valued;
  std::set<std::string, std::less<>> directory_valued;
  std::set<std::string, std::less<>> file_valued;
  // Sorts an option by the name of its argument. One that takes DIR goes into both `valued` and
  // `directory_valued`; one that takes any other kind of text goes into `valued` alone, so the
  // script knows to skip its value but offers nothing for it. An option without an argument is
  // left out, or the script would swallow the word after it.
  const auto note_value = [&](const OptionSpec& option) {
    if (option.argument.empty()) return;
    valued.insert(OptionWord(option.name));
    if (option.argument == "DIR") directory_valued.insert(OptionWord(option.name));
    if (option.argument == "FILE" || option.argument == "PATH") {
      file_valued.insert(OptionWord(option.name));
    }
  };
  // Kept apart from the commands' own options because the script offers these after every command,
  // and also before one is typed.
  std::set<std::string, std::less<>> global;
  for (const OptionSpec& option : GlobalOptions()) {
    global.insert(OptionWord(option.name));
    note_value(option);
  }
  std::set<std::string, std::less<>> bus_valued;
  for (const CommandSpec* command : Commands()) {
    for (const OptionSpec* option : OptionsOf(*command)) {
      note_value(*option);
      // Options that take a bus are recognised by their checking function, not by their name. The
      // script treats their value as optional: a following word that does not name a bus is left
      // to the command line.
      if (option->takes == &IsBusName) bus_valued.insert(OptionWord(option->name));
    }
  }
  // From here on the variable names must match those that kFunctions reads.
  Append(&script, {"_ctxmgr_valued=", Words(valued), "\n"});
  Append(&script, {"_ctxmgr_directory_valued=", Words(directory_valued), "\n"});
  Append(&script, {"_ctxmgr_file_valued=", Words(file_valued), "\n"});
  Append(&script, {"_ctxmgr_bus_valued=", Words(bus_valued), "\n"});
  Append(&script, {"_ctxmgr_global=", Words(global), "\n"});

  std::set<std::string, std::less<>> properties;
  for (const ContextProperty& property : ContextProperties()) {
    properties.insert(std::string(property.name));
  }
  Append(&script, {"_ctxmgr_properties=", Words(properties), "\n"});
  std::set<std::string, std::less<>> settings;
  for (const ManagerSetting& setting : ManagerSettings()) {
    settings.insert(std::string(setting.name));
  }
  Append(&script, {"_ctxmgr_settings=", Words(settings), "\n"});
  // Both spellings of each root are offered. Completion of a key stops at the root, since the keys
  // beneath it are not looked up.
  std::set<std::string, std::less<>> roots;
  for (const registry::PredefinedRoot& root : registry::kPredefinedRoots) {
    roots.insert(text::Utf16ToUtf8(root.short_name));
    roots.insert(text::Utf16ToUtf8(root.long_name));
  }
  Append(&script, {"_ctxmgr_roots=", Words(roots), "\n\n"});
  // The lookup functions and then the fixed body come last; the body ends with the `complete`
  // line, so the function is registered once everything it uses has been defined.
  AddCommandCases(&script);
  script += kFunctions;
  return script;
}

}  // namespace ctxmgr::cli
