#include "manual_page.h"

#include "command_table.h"
#include "help_text.h"
#include "platform/plugins/trusted_directory.h"
#include "service_options.h"

namespace ctxmgr::cli {
namespace {

void Append(std::string* page, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) page->append(part);
}

std::string Bold(std::string_view text) {
  std::string out = "\\fB";
  out += RoffText(text);
  out += "\\fR";
  return out;
}

std::string Italic(std::string_view text) {
  std::string out = "\\fI";
  out += RoffText(text);
  out += "\\fR";
  return out;
}

// "\fB\-\-value\fR \fINAME\fR".
std::string OptionTerm(const OptionSpec& option) {
  std::string term = "\\fB\\-\\-";
  term += RoffText(option.name);
  term += "\\fR";
  if (!option.argument.empty()) {
    const bool optional = !option.implied.empty();
    term += optional ? " [" : " ";
    term += Italic(option.argument);
    if (optional) term += ']';
  }
  return term;
}

void AddOption(const OptionSpec& option, std::string* page) {
  Append(page, {".TP\n", OptionTerm(option), "\n", RoffText(option.help), "\n"});
}

// "\fBctxmgr reg add\fR \fIKEY\fR [\fB\-\-value\fR \fINAME\fR] ...".
std::string Synopsis(const CommandSpec& command) {
  std::string line = Bold(std::string("ctxmgr ") + std::string(command.name));
  for (const ArgumentSpec& argument : command.arguments) {
    line += ' ';
    if (argument.optional) line += '[';
    line += Italic(argument.name);
    if (argument.repeats) line += "...";
    if (argument.optional) line += ']';
  }
  for (const OptionSpec* option : OptionsOf(command)) {
    line += " [";
    line += OptionTerm(*option);
    line += ']';
  }
  return line;
}

// A block printed as it stands (the --json shapes).
void AddLiteral(std::string_view text, std::string* page) {
  Append(page, {".RS\n.nf\n"});
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Append(page, {RoffText(text.substr(0, end)), "\n"});
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  Append(page, {".fi\n.RE\n"});
}

void AddCommand(const CommandSpec& command, std::string* page) {
  // A synopsis that wraps keeps single spaces: left-adjusted, as synopses are.
  Append(page, {".SS \"", RoffText(command.name), "\"\n.ad l\n", Synopsis(command), "\n.ad\n.PP\n",
                RoffText(command.summary), "\n"});
  if (!command.arguments.empty()) {
    page->append(".RS\n");
    for (const ArgumentSpec& argument : command.arguments) {
      Append(page, {".TP\n", Italic(argument.name), "\n", RoffText(argument.help), "\n"});
    }
    page->append(".RE\n");
  }
  if (const auto options = OptionsOf(command); !options.empty()) {
    page->append(".RS\n");
    for (const OptionSpec* option : options) AddOption(*option, page);
    page->append(".RE\n");
  }
  if (!command.json.empty()) {
    page->append(".PP\nWith \\fB\\-\\-json\\fR it prints:\n");
    AddLiteral(command.json, page);
  }
}

void AddHeader(std::string_view name, std::string_view section, std::string_view version,
               std::string_view manual, std::string* page) {
  Append(page, {".\\\" Generated from the command table by ctxmgr_docs; do not edit.\n", ".TH ",
                name, " ", section, " \"\" \"ctxmgr ", RoffText(version), "\" \"", manual, "\"\n"});
}

constexpr std::string_view kEnvironment =
    ".TP\n"
    "\\fBCTXMGR_STATE_DIR\\fR\n"
    "The store's directory: the machine database \\fImachine.db\\fR and the per-user databases "
    "below \\fIusers/\\fR live there instead of in \\fI/var/lib/ctxmgr\\fR. "
    "\\fB\\-\\-store\\fR takes precedence.\n"
    ".TP\n"
    "\\fBXDG_STATE_HOME\\fR\n"
    "Without \\fBCTXMGR_STATE_DIR\\fR, a user other than root keeps HKEY_CURRENT_USER in "
    "\\fI$XDG_STATE_HOME/ctxmgr/user.db\\fR (only an absolute path counts).\n"
    ".TP\n"
    "\\fBCTXMGR_PLUGIN_DIR\\fR\n"
    "The trusted plug-in directory instead of \\fI/usr/lib/ctxmgr/plugins\\fR (an absolute "
    "path; it passes the same checks).\n"
    ".TP\n"
    "\\fBHOME\\fR\n"
    "When \\fBXDG_STATE_HOME\\fR is not set the per-user store is "
    "\\fI$HOME/.local/state/ctxmgr/user.db\\fR; without an absolute \\fBHOME\\fR the home of the "
    "password database is taken.\n"
    ".TP\n"
    "\\fBDBUS_SYSTEM_BUS_ADDRESS\\fR\n"
    "The system bus, where the service is reached and the changes are published, instead of "
    "the standard one.\n";

std::string Files() {
  std::string text =
      ".TP\n"
      "\\fI/var/lib/ctxmgr/machine.db\\fR\n"
      "The machine store: HKEY_LOCAL_MACHINE (with HKEY_CLASSES_ROOT), HKEY_USERS and "
      "HKEY_CURRENT_CONFIG. It and its directory belong to root and are writable by no one "
      "else.\n"
      ".TP\n"
      "\\fI/var/lib/ctxmgr/users/\\fIUID\\fI.db\\fR\n"
      "HKEY_CURRENT_USER of root, and of every user when a store directory is given.\n"
      ".TP\n"
      "\\fI~/.local/state/ctxmgr/user.db\\fR\n"
      "HKEY_CURRENT_USER of any other user.\n"
      ".TP\n";
  Append(&text, {"\\fI", RoffText(plugins::kDefaultPlugInDirectory), "\\fR\n"});
  text +=
      "The trusted plug-in directory: the only place context information plug-ins are loaded "
      "from; it must belong to root (or to the user of the process) and be writable by no one "
      "else, and so must each module in it (\\fBctxmgr doctor\\fR checks them).\n";
  return text;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  // A line that begins with a dot or an apostrophe would be read as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string ToolManualPage(std::string_view version) {
  std::string page;
  AddHeader("CTXMGR", "1", version, "User Commands", &page);
  page +=
      ".SH NAME\n"
      "ctxmgr \\- manage the device contexts and the registry store of the imaging devices\n"
      ".SH SYNOPSIS\n"
      "\\fBctxmgr\\fR [\\fB\\-\\-store\\fR \\fIDIR\\fR] \\fICOMMAND\\fR [\\fIARGUMENT\\fR...] "
      "[\\fIOPTION\\fR...]\n"
      ".br\n"
      "\\fBctxmgr help\\fR [\\fICOMMAND\\fR]\n"
      ".br\n"
      "\\fBctxmgr \\-\\-version\\fR\n"
      ".SH DESCRIPTION\n"
      "\\fBctxmgr\\fR reads and changes the contexts of the imaging devices (the manufacturer, "
      "its product classes and their device instances), their properties, strings and function "
      "data, the manager's settings, and the registry store they live in, which it can export "
      "to and import from .reg text files. It works on the store directly, in the calling "
      "process, or, for the commands that take \\fB\\-\\-bus\\fR, against the service "
      "\\fBqxctxsvc\\fR(8). A bare \\fB\\-\\-bus\\fR is the system bus; the word after "
      "it is its argument only when it is \\fBsystem\\fR, \\fBsession\\fR or a D\\-Bus "
      "address. Without \\fB\\-\\-bus\\fR and \\fB\\-\\-store\\fR, a user who is not "
      "the machine store's owner is answered by the service on the system bus by itself; "
      "\\fB\\-\\-verbose\\fR says which and why. A change made in the calling process on "
      "the machine store is also published on the system bus, so that the service's managers "
      "and \\fBwatch \\-\\-bus\\fR hear it.\n"
      ".PP\n"
      "Options may stand anywhere on the line, as \\fB\\-\\-name\\fR \\fIVALUE\\fR or "
      "\\fB\\-\\-name\\fR=\\fIVALUE\\fR; \\fB\\-\\-\\fR ends them. Commands that print data "
      "take \\fB\\-\\-json\\fR.\n"
      ".SH COMMANDS\n";
  for (const CommandSpec* command : Commands()) AddCommand(*command, &page);
  page += ".SH GLOBAL OPTIONS\n";
  for (const OptionSpec& option : GlobalOptions()) AddOption(option, &page);
  page +=
      ".SH EXIT STATUS\n"
      ".TP\n0\nDone.\n"
      ".TP\n1\nThe operation failed; the error line on standard error names the code.\n"
      ".TP\n2\nThe command line was wrong; the usage of the command follows the error.\n"
      ".TP\n3\nThe operation answered S_FALSE (done, with nothing to do or nothing found).\n"
      ".SH ENVIRONMENT\n";
  page += kEnvironment;
  page += ".SH FILES\n";
  page += Files();
  page +=
      ".SH EXAMPLES\n"
      "Import contexts from a .reg file into a store of one's own and list them:\n"
      ".PP\n.RS\n.nf\n"
      "ctxmgr \\-\\-store ~/ctx reg import photoweave.reg\n"
      "ctxmgr \\-\\-store ~/ctx list\n"
      ".fi\n.RE\n"
      ".PP\n"
      "Read a property of a product class, and expand a text in its context:\n"
      ".PP\n.RS\n.nf\n"
      "ctxmgr get \\(aq#Corvanteq#Scanner\\(aq InstallIndex\n"
      "ctxmgr expand \\(aq#Corvanteq#Scanner\\(aq \\(aq$ImagesDir$\\e\\e scan.tif\\(aq\n"
      ".fi\n.RE\n"
      ".PP\n"
      "Query a key with its subkeys, as JSON:\n"
      ".PP\n.RS\n.nf\n"
      "ctxmgr reg query \\(aqHKLM\\eSoftware\\eCorvanteq\\(aq \\-\\-recursive \\-\\-json\n"
      ".fi\n.RE\n"
      ".PP\n"
      "Check the machine's installation:\n"
      ".PP\n.RS\n.nf\n"
      "sudo ctxmgr doctor\n"
      ".fi\n.RE\n"
      ".SH SEE ALSO\n"
      "\\fBqxctxsvc\\fR(8)\n";
  return page;
}

std::string ServiceManualPage(std::string_view version) {
  std::string page;
  AddHeader("QXCTXSVC", "8", version, "System Administration", &page);
  page +=
      ".SH NAME\n"
      "qxctxsvc \\- the device-context service on the system bus\n"
      ".SH SYNOPSIS\n"
      "\\fBqxctxsvc\\fR [\\fIOPTION\\fR...]\n"
      ".SH DESCRIPTION\n"
      "\\fBqxctxsvc\\fR serves the context manager, its descriptions, strings and the drive "
      "mapper to other processes over D-Bus, so that users who may not open the machine store "
      "themselves reach it through one process that owns it. All served objects live on one "
      "thread and every call is handled in turn. It is started by systemd, or by D-Bus "
      "activation on the first call for a served class, and runs as root.\n"
      ".PP\n"
      "The package ships the unit, the D-Bus activation file and the bus policy, and its "
      "installation runs \\fBqxctxsvc \\-\\-register\\fR, which writes the service's and the "
      "served classes' entries in the machine store; removing the package runs "
      "\\fBqxctxsvc \\-\\-unregister\\fR. An installation by hand adds "
      "\\fB\\-\\-root\\fR \\fIDIR\\fR: the unit, the activation file and the policy are then "
      "written below \\fIDIR\\fR too (the unit in etc/systemd/system), or removed from there.\n"
      ".SH OPTIONS\n";
  for (const OptionSpec& option : ServiceOptions()) AddOption(option, &page);
  page +=
      ".SH SECURITY\n"
      "Every local user may call the objects' methods. The raw registry calls that "
      "\\fBctxmgr reg\\fR \\fB\\-\\-bus\\fR makes are open to every local user for "
      "reading the machine's keys (HKLM, HKCR, HKU, HKCC); adding, deleting and importing need "
      "root or membership of the administrators' group, \\fBctxmgr\\-admin\\fR unless "
      "\\fB\\-\\-admin\\-group\\fR names another (create it with "
      "\\fBaddgroup \\-\\-system ctxmgr\\-admin\\fR, add a user with "
      "\\fBadduser\\fR \\fIUSER\\fR \\fBctxmgr\\-admin\\fR; a new member's next "
      "connection counts it). Others get E_ACCESSDENIED. HKEY_CURRENT_USER is not reached "
      "through the service: a user's own store is opened without it. Files a caller names (state "
      "files, data files, .reg files to export or import) are opened with the caller's user and "
      "groups.\n"
      ".SH EXIT STATUS\n"
      ".TP\n0\nRegistration or unregistration succeeded, or the service was stopped.\n"
      ".TP\n1\nRegistration or unregistration failed (one line on stderr says why), or the service "
      "could not start (the reason is logged).\n"
      ".TP\n2\nThe command line was wrong.\n"
      ".SH ENVIRONMENT\n";
  page += kEnvironment;
  page += ".SH FILES\n";
  page += Files();
  page +=
      ".TP\n"
      "\\fI/lib/systemd/system/qxctxsvc.service\\fR\n"
      "The systemd unit.\n"
      ".TP\n"
      "\\fI/usr/share/dbus-1/system-services/QXKVO.CtxSvc.service\\fR\n"
      "The D-Bus activation file: the bus starts the unit on the first call.\n"
      ".TP\n"
      "\\fI/usr/share/dbus-1/system.d/QXKVO.CtxSvc.conf\\fR\n"
      "The system-bus policy: root alone may own QXKVO.CtxSvc, every local user may call it.\n"
      ".SH EXAMPLES\n"
      "See whether the service runs and whether the installation is sound:\n"
      ".PP\n.RS\n.nf\n"
      "systemctl status qxctxsvc\n"
      "sudo ctxmgr doctor\n"
      ".fi\n.RE\n"
      ".SH SEE ALSO\n"
      "\\fBctxmgr\\fR(1), \\fBsystemctl\\fR(1)\n";
  return page;
}

}  // namespace ctxmgr::cli
