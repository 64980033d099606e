/*
 * Examines the store, the registered classes, the manager's manufacturer, the plug-ins and the
 * service, and reports each finding with a status, a detail and mostly some advice.
 * RunDoctorChecks at the end calls the checks in a fixed order and gathers their rows in one list;
 * a check either returns one row or appends several. A failed row does not stop the later checks.
 * Within a check the questions go from coarse to fine, and an early return keeps a later question
 * from being asked about something that is not there. The file rights must be looked at before
 * anything opens the store.
 */
#include "doctor_checks.h"

#include <cstdio>
#include <optional>

#include "bus/bus_contract.h"
#include "bus/service_probe.h"
#include "context/context_id.h"
#include "outcome.h"
#include "platform/base/system_error.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_status.h"
#include "platform/object/guid.h"
#include "platform/plugins/plugin_loader.h"
#include "platform/plugins/trusted_directory.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_check.h"
#include "platform/registry/store_location.h"
#include "platform/registry/store_maintenance.h"
#include "platform/registry/store_problem.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {
namespace {

using Status = DoctorCheck::Status;

// At least four digits, so that the sticky bit has its place: 0700 prints as "0700" and 01777 as
// "1777". The longest 32-bit value has 11 octal digits and fits the buffer.
std::string Octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// "/var/lib/x/a.db" gives "/var/lib/x", "/a.db" gives "/" and "a.db" gives ".". Both "/" and "."
// are their own parent, which StoreParentsCheck relies on to know where to stop.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Nothing is there (a store not written yet): no problem of its own.
bool Missing(const Result<files::FileStatus>& looked) {
  // Other errors, such as a refused access, do not count as absence. Callers ask this before they
  // test ok(), since a missing file is not ok() either and would be reported as a failure.
  return SystemErrorOf(looked) == ERROR_FILE_NOT_FOUND;
}

// Leaves the advice empty, as there is nothing to do.
DoctorCheck Ok(std::string name, std::string detail) {
  return {std::move(name), Status::kOk, std::move(detail), {}};
}

DoctorCheck Failed(std::string name, std::string detail, std::string advice) {
  return {std::move(name), Status::kFailed, std::move(detail), std::move(advice)};
}

// The store's owner is root or the user running the tool; nobody else may write the directory.
DoctorCheck StoreDirectoryCheck(const std::string& name, const std::string& directory) {
  const Result<files::FileStatus> looked = files::StatusOfPath(directory);
  if (Missing(looked)) return Ok(name, Concatenate({directory, " does not exist yet"}));
  if (!looked.ok()) {
    return Failed(name, looked.message(), "make the directory reachable for the store's owner");
  }
  const files::FileStatus& status = *looked;
  if (!status.directory) {
    return Failed(name, Concatenate({directory, " is not a directory"}),
                  Concatenate({"move ", directory, " aside; the first write makes the directory"}));
  }
  const std::string found = Concatenate(
      {directory, ": mode ", Octal(status.mode), ", owner ", files::UserName(status.owner)});
  // User 0 is root. The owner is judged before the mode because the chmod advised below works only
  // for the owner or root.
  if (status.owner != 0 && status.owner != files::EffectiveUser()) {
    return Failed(name, found,
                  Concatenate({"the store belongs to root or to its user alone: chown ",
                               files::UserName(files::EffectiveUser()), " ", directory}));
  }
  // 022 is the write bit of the group and of others. Mode 0775 leaves 020 and fails; 0755 leaves 0
  // and passes.
  if ((status.mode & 022) != 0) {
    return Failed(name, Concatenate({found, ": others can write it"}),
                  Concatenate({"chmod go-w ", directory}));
  }
  return Ok(name, found);
}

// A parent that others may write (without the sticky bit) lets them replace the store.
DoctorCheck StoreParentsCheck(const std::string& directory) {
  // Begins one level above the store's directory, which StoreDirectoryCheck judges itself. For
  // /var/lib/x it looks at /var/lib, /var and then /, and the first offender ends the walk.
  for (std::string parent = ParentOf(directory);; parent = ParentOf(parent)) {
    const Result<files::FileStatus> status = files::StatusOfPath(parent);
    // In a directory with the sticky bit, users cannot rename or remove entries that belong to
    // others, so 1777 as on /tmp passes while 0777 fails.
    if (status.ok() && (status->mode & 022) != 0 && (status->mode & 01000) == 0) {
      return Failed("store parents",
                    Concatenate({parent, ": mode ", Octal(status->mode), ": others can write it"}),
                    Concatenate({"chmod go-w ", parent, ", or keep the store elsewhere"}));
    }
    // Tested after the look at the directory, so that "/" itself is judged too. Without the break
    // the loop would never end, because ParentOf returns these two unchanged.
    if (parent == "/" || parent == ".") break;
  }
  return Ok("store parents", "no directory above the store is writable by others");
}

// A store file is its owner's alone: whoever can open it can lock it and stall the writers.
void AddStoreFileChecks(const std::string& database, unsigned directory_owner,
                        std::vector<DoctorCheck>* checks) {
  // The database itself and the two files SQLite keeps beside it in write-ahead mode, the log and
  // the shared memory.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string file = Concatenate({database, suffix});
    const Result<files::FileStatus> looked = files::StatusOfPath(file);
    // An absent file adds no row. The side files come and go with use, and AddDatabaseChecks
    // reports a missing database.
    if (Missing(looked)) continue;
    const std::string name = Concatenate({"store file ", file});
    if (!looked.ok()) {
      checks->push_back(
          Failed(name, looked.message(), "make the file reachable for the store's owner"));
      continue;
    }
    const files::FileStatus& status = *looked;
    const std::string found =
        Concatenate({"mode ", Octal(status.mode), ", owner ", files::UserName(status.owner)});
    // Decided before owner and mode, since a chown or chmod is no remedy for a link or a directory
    // in the file's place.
    if (status.symbolic_link || status.directory) {
      checks->push_back(Failed(name, "not a plain file",
                               Concatenate({"move ", file, " aside and restore the store"})));
    } else if (status.owner != directory_owner) {
      // Compared with the owner of the directory and not with the user running the tool, so root
      // can examine another user's store without false alarms.
      checks->push_back(Failed(
          name, found, Concatenate({"chown ", files::UserName(directory_owner), " ", file})));
    } else if ((status.mode & 077) != 0) {
      // Stricter than the 022 used for directories, because opening for reading is already too
      // much here: 0640 leaves 040 and fails, 0600 leaves 0 and passes.
      checks->push_back(Failed(name, Concatenate({found, ": others can open it"}),
                               Concatenate({"chmod 600 ", file})));
    } else {
      checks->push_back(Ok(name, found));
    }
  }
}

void AddDatabaseChecks(const std::string& database, std::vector<DoctorCheck>* checks) {
  const registry::StoreFileCheck file = registry::CheckStoreFile(database);
  using State = registry::StoreFileCheck::State;
  // A store not written yet is in order, and there is no schema or content to judge, so the two
  // later rows are left out.
  if (file.state == State::kMissing) {
    checks->push_back(Ok("store opens",
                         Concatenate({database, " does not exist yet; the first write makes it"})));
    return;
  }
  if (file.state == State::kUnopenable) {
    checks->push_back(Failed(
        "store opens", Concatenate({database, ": ", file.problem}),
        Concatenate({"the file is damaged or no store: move it aside and restore a backup (or "
                     "import a .reg export of it into a fresh store)"})));
    // These two rows are still listed, as unavailable, so that the report shows they were not
    // examined rather than passed.
    checks->push_back({"schema version", Status::kUnavailable, "the store does not open", {}});
    checks->push_back({"integrity", Status::kUnavailable, "the store does not open", {}});
    return;
  }
  checks->push_back(Ok("store opens", database));
  const std::string versions =
      Concatenate({std::to_string(file.schema_version), " (this build reads up to ",
                   std::to_string(file.supported_version), ")"});
  // Only a newer schema fails: with support up to 2, a store at 3 is refused, while 1 and 2 pass.
  // The integrity check below runs in either case.
  if (file.schema_version > file.supported_version) {
    checks->push_back(Failed("schema version", versions,
                             "a newer ctxmgr wrote the store: install that version again"));
  } else {
    checks->push_back(Ok("schema version", versions));
  }
  std::vector<std::string> findings;
  // Takes no path and checks the machine's store, so the `database` passed in must be
  // MachineDatabasePath() for the rows to speak of one file.
  const LSTATUS checked = registry::CheckMachineStore(&findings);
  if (checked == ERROR_SUCCESS) {
    checks->push_back(Ok("integrity", "ok"));
    return;
  }
  std::string problems;
  // Joins the findings in one line: "a" and "b" become "a; b".
  for (const std::string& line : findings) {
    if (!problems.empty()) problems += "; ";
    problems += line;
  }
  // The check failed without a finding. The store's last recorded problem then tells damage from a
  // check that could not run, for which the error number is all there is to show.
  if (problems.empty()) {
    const registry::StoreProblem problem = registry::LastStoreProblem();
    problems = problem.kind == registry::StoreProblem::Kind::kDamaged
                   ? std::string("the store refuses the file as damaged")
                   : Concatenate({"the check could not run (error ", std::to_string(checked), ")"});
  }
  checks->push_back(Failed(
      "integrity", problems,
      Concatenate({"the store is damaged: export what still reads (ctxmgr reg export), move ",
                   database,
                   " aside and restore a backup (ctxmgr store backup makes one) or "
                   "import the export"})));
}

void AddClassChecks(std::vector<DoctorCheck>* checks) {
  for (const resources::ServedClassState& state : resources::ServedClassStates()) {
    const std::string name = Concatenate({"class ", text::Utf16ToUtf8(state.progid)});
    if (state.registered) {
      checks->push_back(Ok(name, "registered"));
    } else {
      checks->push_back(Failed(name, "not registered",
                               "run ctxmgr classes register as the store's owner (installing the "
                               "package does it for the machine's store)"));
    }
  }
}

// "DefMfg" under the manager class's ClassData, and the manufacturer's CtxMgr key.
DoctorCheck ManagerCheck() {
  std::u16string class_data = u"CLSID\\";
  class_data += object::GuidToString(CLSID_QXKVOCtxMgr);
  class_data += u"\\ClassData";
  registry::UniqueKey key;
  std::u16string manufacturer;
  // Keeps a value that was never written apart from one that is there but empty: the first is
  // normal in a fresh store, the second fails below.
  bool recorded = false;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, class_data.c_str(), 0, KEY_READ, key.put()) ==
      ERROR_SUCCESS) {
    char16_t data[261] = {};
    DWORD type = 0;
    // One unit is held back, so at most 260 of the 261 are filled and the last stays zero.
    DWORD bytes = sizeof data - sizeof data[0];
    const LSTATUS status = RegQueryValueExW(key.get(), u"DefMfg", nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &bytes);
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      recorded = true;
      // The size comes back in bytes and may include the terminator. "Acme" stored with its
      // terminator gives 10 bytes, thus 5 units, and the loop below cuts it to 4; text stored
      // without one is left as it is.
      manufacturer.assign(data, bytes / sizeof(char16_t));
      while (!manufacturer.empty() && manufacturer.back() == u'\0') manufacturer.pop_back();
    }
  }
  if (!recorded) {
    return Ok("manager", "no \"DefMfg\" recorded yet: the first manager records the default one");
  }
  const std::string name = text::Utf16ToUtf8(manufacturer);
  if (manufacturer.empty()) {
    return Failed("manager", "\"DefMfg\" is empty: the manager loads no context",
                  Concatenate({"set it: ctxmgr reg add 'HKCR\\", text::Utf16ToUtf8(class_data),
                               "' --value DefMfg --data NAME"}));
  }
  std::u16string path;
  std::u16string id = u"#";
  id += manufacturer;
  // The manufacturer's name with "#" before it is a context ID of one part. A name that cannot
  // form such an ID or path fails here, before any key is looked up.
  if (FAILED(context::ComposeRegistryPathText(id, QXKVO_RegPathBase, true, u"\\CtxMgr", &path))) {
    return Failed("manager", Concatenate({"\"DefMfg\" ", name, " names no registry key"}),
                  "set \"DefMfg\" to the manufacturer's name");
  }
  registry::UniqueKey ctx_mgr;
  // Opens the key for reading and does not create it, so the check leaves a missing key missing.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, ctx_mgr.put()) !=
      ERROR_SUCCESS) {
    return Failed(
        "manager",
        Concatenate({"\"DefMfg\" ", name, ", but HKLM\\", text::Utf16ToUtf8(path), " is missing"}),
        "import the manufacturer's .reg file (ctxmgr reg import FILE)");
  }
  return Ok("manager",
            Concatenate({"\"DefMfg\" ", name, ", HKLM\\", text::Utf16ToUtf8(path), " is there"}));
}

// Plug-ins run inside whatever loads them: the loader's own rule (trusted_directory.h) decides.
DoctorCheck PluginDirectoryCheck(const std::string& directory) {
  std::string problem;
  // The directory is opened just to learn whether the loader accepts it; the descriptor closes
  // itself on return. On refusal `problem` holds the reason and becomes the row's detail.
  const files::Descriptor opened(plugins::OpenTrustedPlugInDirectory(directory, &problem));
  if (opened.get() < 0) {
    return Failed("plug-in directory", problem,
                  Concatenate({"reinstall the package, or make it root's and writable by no one "
                               "else: install -d -m 755 -o root -g root ",
                               directory}));
  }
  // The verdict has been given above; this second look only supplies the mode and owner to show.
  const Result<files::FileStatus> status = files::StatusOfPath(directory);
  if (!status.ok()) return Failed("plug-in directory", status.message(), "reinstall the package");
  return Ok("plug-in directory", Concatenate({directory, ": mode ", Octal(status->mode), ", owner ",
                                              files::UserName(status->owner)}));
}

// Every manufacturer's registered plug-in classes: "CtxInfo\PlugIns" values, product class ->
// class ID.
struct RegisteredPlugIn {
  std::string where;  // "Mfg\ProductClass"
  std::u16string clsid;
};

// Walks the subkeys of HKLM\Software and, within each that has a plug-in key, its values. A store
// without the Software key gives an empty list.
std::vector<RegisteredPlugIn> RegisteredPlugIns() {
  std::vector<RegisteredPlugIn> found;
  registry::UniqueKey software;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, software.put()) !=
      ERROR_SUCCESS) {
    return found;
  }
  for (DWORD index = 0;; ++index) {
    char16_t manufacturer[256] = {};
    // Holds the capacity going in and the length coming out, so it must be set again on each pass:
    // after "Acme" it would be 4 and too small for a longer name. The same goes for name_chars and
    // bytes below.
    DWORD chars = 256;
    if (RegEnumKeyExW(software.get(), index, manufacturer, &chars, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
      break;
    }
    std::u16string id = u"#";
    id.append(manufacturer, chars);
    std::u16string path;
    registry::UniqueKey plugins_key;
    // The path is composed first and opened only if that worked. A subkey without a plug-in key is
    // passed over, since having none is no fault.
    if (FAILED(context::ComposeRegistryPathText(id, QXKVO_RegPathBase, true, u"\\CtxInfo\\PlugIns",
                                                &path)) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, plugins_key.put()) !=
            ERROR_SUCCESS) {
      continue;
    }
    for (DWORD value = 0;; ++value) {
      char16_t name[256] = {};
      DWORD name_chars = 256;
      char16_t data[261] = {};
      DWORD type = 0;
      DWORD bytes = sizeof data - sizeof data[0];
      const LSTATUS status = RegEnumValueW(plugins_key.get(), value, name, &name_chars, nullptr,
                                           &type, reinterpret_cast<BYTE*>(data), &bytes);
      // A name or value too long for the buffers is passed over. Testing this before the general
      // error keeps one such value from ending the list early.
      if (status == ERROR_MORE_DATA) continue;
      if (status != ERROR_SUCCESS) break;
      // A class ID is text, so values of other types are ignored.
      if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
      std::u16string clsid(data, bytes / sizeof(char16_t));
      while (!clsid.empty() && clsid.back() == u'\0') clsid.pop_back();
      // For manufacturer "Acme" and value "Printer", `where` becomes "Acme\Printer". The lengths
      // from the enumeration are used, so the terminators stay out.
      found.push_back({Concatenate({text::Utf16ToUtf8(std::u16string(manufacturer, chars)), "\\",
                                    text::Utf16ToUtf8(std::u16string(name, name_chars))}),
                       std::move(clsid)});
    }
  }
  return found;
}

// Each registered plug-in class is served by a module the loader takes from the directory. The
// modules are loaded as a description would load them, through the loader and its checks.
void AddPlugInClassChecks(const std::string& directory, std::vector<DoctorCheck>* checks) {
  const std::vector<RegisteredPlugIn> registered = RegisteredPlugIns();
  // Without registrations nothing is loaded. Loading brings the modules' code into this process,
  // so it is kept for when there is a class to look for.
  if (registered.empty()) return;
  // One scan serves all rows. It takes no directory; the `directory` parameter is used only in the
  // wording of the rows.
  const plugins::ScanReport scan = plugins::LoadTrustedPlugInModules();
  std::string refused;
  for (const std::string& line : scan.refused) {
    // Gives ready text to append: two refused lines "a" and "b" become "; refused: a, b", and none
    // leaves it empty.
    refused += refused.empty() ? "; refused: " : ", ";
    refused += line;
  }
  for (const RegisteredPlugIn& plugin : registered) {
    const std::string name = Concatenate({"plug-in ", plugin.where});
    const std::string clsid = text::Utf16ToUtf8(plugin.clsid);
    // Text that is no GUID can match no module, so it gets advice of its own instead of the one
    // about a missing module.
    const std::optional<GUID> parsed = object::GuidFromString(plugin.clsid);
    if (!parsed) {
      checks->push_back(Failed(name, Concatenate({"\"", clsid, "\" is no class ID"}),
                               "register the plug-in's class ID again (ctxmgr create CLASS "
                               "--plugin '{...}') or delete the value"));
      continue;
    }
    const plugins::ScanReport::Served* served = nullptr;
    for (const plugins::ScanReport::Served& entry : scan.served) {
      // GUIDs are compared as values, so the spelling of the registered text does not matter. The
      // pointer leads into `scan`, which outlives the loop; if several modules serve the class,
      // the last one listed is named.
      if (entry.clsid == *parsed) served = &entry;
    }
    if (served != nullptr) {
      checks->push_back(
          Ok(name, Concatenate({clsid, " is served by ", directory, "/", served->module})));
      continue;
    }
    // A problem with the directory explains all missing classes at once and takes the place of the
    // refused modules. Either text brings its own "; ", and with neither the detail ends after the
    // class ID.
    const std::string why =
        !scan.directory_problem.empty() ? Concatenate({"; ", scan.directory_problem}) : refused;
    checks->push_back(
        Failed(name, Concatenate({"no module of ", directory, " serves ", clsid, why}),
               Concatenate({"install the plug-in's module in ", directory,
                            " (a .so owned by root, writable by no one else), or remove the "
                            "registration"})));
  }
}

// The service answers on the bus with the tool's own version, or is not running and the bus
// would start it (the installed program, so of the installed version). One that runs another
// version was left running across an upgrade, or is another installation's. Without a bus there
// is nothing to look at, which is no failure of the installation: a container or a build machine
// runs none.
DoctorCheck ServiceCheck(const std::string& where) {
  const bus::ServiceProbe probe = bus::ProbeService(where.c_str());
  // "system" is spelled out for the reader; "session" or an address is shown as given.
  const std::string bus_name = where == "system" ? std::string("the system bus") : where;
  const std::string own_version = CTXMGR_VERSION;
  switch (probe.state) {
    case bus::ServiceProbe::State::kAnswers:
      // The versions must be equal as text: "1.2.0" beside "1.2.1" fails, whichever side is newer.
      if (probe.version == own_version) {
        return Ok("service", Concatenate({bus::kServiceName, " answers on ", bus_name, ", version ",
                                          probe.version}));
      }
      // An empty version would also fail the comparison, but is told apart here so that the
      // message does not show a blank version.
      if (probe.version.empty()) {
        return Failed("service",
                      Concatenate({bus::kServiceName, " answers on ", bus_name,
                                   " but reports no version; this tool is ", own_version}),
                      "it is older than this tool: restart it (systemctl restart qxctxsvc), or "
                      "install the ctxmgr package matching it");
      }
      return Failed("service",
                    Concatenate({bus::kServiceName, " on ", bus_name, " is version ", probe.version,
                                 "; this tool is ", own_version}),
                    "restart the service so that the installed one runs (systemctl restart "
                    "qxctxsvc), or use the ctxmgr tool of the service's version");
    // Nothing is running, so there is no version to compare, and the row passes.
    case bus::ServiceProbe::State::kActivatable:
      return Ok("service", Concatenate({bus::kServiceName, " is not running on ", bus_name,
                                        "; the bus starts the installed service on the first "
                                        "call"}));
    case bus::ServiceProbe::State::kNoAnswer:
      return Failed(
          "service",
          Concatenate({bus::kServiceName, " on ", bus_name, " does not answer: ", probe.detail}),
          "restart it: systemctl restart qxctxsvc");
    case bus::ServiceProbe::State::kNoService:
      return Failed("service",
                    Concatenate({"nobody owns ", bus::kServiceName, " on ", bus_name,
                                 " and the bus cannot start it"}),
                    "install the ctxmgr package, whose D-Bus activation file lets the bus start "
                    "the service (/usr/share/dbus-1/system-services/QXKVO.CtxSvc.service), or "
                    "start it by hand: qxctxsvc --run");
    // Leaves the switch for the unavailable row below, which unlike the unavailable rows of the
    // database check carries advice.
    case bus::ServiceProbe::State::kNoBus:
      break;
  }
  return {"service", DoctorCheck::Status::kUnavailable,
          Concatenate({bus_name, " does not answer (", probe.detail,
                       "); the service is reached "
                       "through it"}),
          "to use the service, start the D-Bus system bus (systemctl start dbus), or name "
          "another bus with --bus"};
}

}  // namespace

std::vector<DoctorCheck> RunDoctorChecks(const DoctorPlaces& places) {
  std::vector<DoctorCheck> checks;
  const std::string database = registry::MachineDatabasePath();
  const std::string directory = ParentOf(database);
  // The rights first: opening the store through the registry mends its files' modes.
  checks.push_back(StoreDirectoryCheck("store directory", directory));
  checks.push_back(StoreParentsCheck(directory));
  // StoreDirectoryCheck returns only its row, so the owner is read again here for the file checks.
  // If the directory cannot be read, root is taken as the expected owner.
  const Result<files::FileStatus> directory_status = files::StatusOfPath(directory);
  const unsigned owner = directory_status.ok() ? directory_status->owner : 0;
  AddStoreFileChecks(database, owner, &checks);
  const std::string user_database = registry::UserDatabasePath();
  // An empty path means there is no user store to examine. These rows too must come before
  // AddDatabaseChecks, the first check that opens a store.
  if (!user_database.empty()) {
    const std::string user_directory = ParentOf(user_database);
    checks.push_back(StoreDirectoryCheck("user store directory", user_directory));
    const Result<files::FileStatus> user_status = files::StatusOfPath(user_directory);
    // Without a readable user directory, the owner found for the machine's store is expected
    // instead.
    AddStoreFileChecks(user_database, user_status.ok() ? user_status->owner : owner, &checks);
  }
  AddDatabaseChecks(database, &checks);
  AddClassChecks(&checks);
  checks.push_back(ManagerCheck());
  checks.push_back(PluginDirectoryCheck(places.plugin_directory));
  // Follows the check of the directory itself, so that a refused directory is reported ahead of
  // the classes that are unserved because of it.
  AddPlugInClassChecks(places.plugin_directory, &checks);
  checks.push_back(ServiceCheck(places.bus));
  return checks;
}

}  // namespace ctxmgr::cli
