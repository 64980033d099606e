#include "platform/plugins/plugin_loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/files/descriptor.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_ptr.h"
#include "platform/plugins/plugin_module.h"
#include "platform/plugins/trusted_directory.h"

namespace ctxmgr::plugins {
namespace {

// A dlopen handle: closed on every path, unless the module is kept.
class UniqueLibrary {
 public:
  explicit UniqueLibrary(void* handle) : handle_(handle) {}
  UniqueLibrary(const UniqueLibrary&) = delete;
  UniqueLibrary& operator=(const UniqueLibrary&) = delete;
  ~UniqueLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  void* get() const { return handle_; }
  // The module stays mapped for the life of the process (plugin_module.h).
  void Keep() { handle_ = nullptr; }

 private:
  void* handle_;
};

class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* stream) : stream_(stream) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (stream_ != nullptr) ::closedir(stream_);
  }
  DIR* get() const { return stream_; }

 private:
  DIR* stream_;
};

// The modules loaded so far, by file identity, so that a module is loaded once even when it is
// renamed or the directory is scanned again. Never destroyed: class objects of loaded modules
// stay registered until the process ends.
struct LoadedModules {
  std::mutex mutex;
  std::set<std::pair<dev_t, ino_t>> identities;
};

LoadedModules& TheLoadedModules() {
  static LoadedModules* const modules = new LoadedModules;
  return *modules;
}

bool IsModuleName(const char* name) {
  const std::size_t length = std::strlen(name);
  return length > 3 && name[0] != '.' && std::strcmp(name + length - 3, ".so") == 0;
}

// Registers the class objects the module lists, adding their class IDs to `served`; false when
// it lists none.
bool RegisterClassObjects(PlugInClassObjectFunction list, std::vector<CLSID>* served) {
  bool any = false;
  for (ULONG index = 0;; ++index) {
    CLSID clsid{};
    ComPtr<IUnknown> class_object;
    const HRESULT listed = list(index, &clsid, class_object.GetAddressOf());
    if (listed != S_OK || !class_object) break;
    DWORD cookie = 0;
    if (SUCCEEDED(CoRegisterClassObject(clsid, class_object.Get(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie))) {
      any = true;
      served->push_back(clsid);
    }
  }
  return any;
}

// "" when loaded, else why not.
std::string LoadModule(int directory_fd, const char* name, LoadedModules& modules,
                       std::vector<CLSID>* served) {
  const files::Descriptor module(
      ::openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (module.get() < 0) {
    return errno == ELOOP ? "is a symbolic link"
                          : std::string("cannot be opened: ") + std::strerror(errno);
  }
  if (std::string problem = TrustProblem(module.get(), false); !problem.empty()) return problem;
  struct stat info {};
  if (::fstat(module.get(), &info) != 0) return std::strerror(errno);
  if (modules.identities.count({info.st_dev, info.st_ino}) != 0) return "already loaded";
  // Through the descriptor: what the loader maps is the file just checked.
  const std::string through = "/proc/self/fd/" + std::to_string(module.get());
  UniqueLibrary library(::dlopen(through.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (library.get() == nullptr) {
    const char* why = ::dlerror();
    return std::string("cannot be loaded: ") + (why != nullptr ? why : "unknown error");
  }
  auto list =
      reinterpret_cast<PlugInClassObjectFunction>(::dlsym(library.get(), kPlugInEntryPoint));
  if (list == nullptr) return std::string("does not export ") + kPlugInEntryPoint;
  modules.identities.insert({info.st_dev, info.st_ino});
  library.Keep();
  if (!RegisterClassObjects(list, served)) return "lists no class object";
  return {};
}

}  // namespace

ScanReport LoadTrustedPlugInModules() {
  ScanReport report;
  const std::string path = TrustedPlugInDirectory();
  files::Descriptor directory(OpenTrustedPlugInDirectory(path, &report.directory_problem));
  if (directory.get() < 0) return report;
  // The stream reads through its own descriptor; checks and loads go through `directory`.
  const int copy = ::fcntl(directory.get(), F_DUPFD_CLOEXEC, 0);
  DirectoryStream stream(copy < 0 ? nullptr : ::fdopendir(copy));
  if (stream.get() == nullptr) {
    report.directory_problem = path + ": " + std::strerror(errno);
    if (copy >= 0) ::close(copy);
    return report;
  }
  LoadedModules& modules = TheLoadedModules();
  const std::lock_guard lock(modules.mutex);
  while (const dirent* entry = ::readdir(stream.get())) {
    if (!IsModuleName(entry->d_name)) continue;
    std::vector<CLSID> served;
    std::string problem = LoadModule(directory.get(), entry->d_name, modules, &served);
    if (problem == "already loaded") continue;
    if (problem.empty()) {
      report.loaded.emplace_back(entry->d_name);
      for (const CLSID& clsid : served) report.served.push_back({clsid, entry->d_name});
    } else {
      report.refused.push_back(std::string(entry->d_name) + ": " + problem);
    }
  }
  return report;
}

HRESULT CreatePlugInObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  if (created != REGDB_E_CLASSNOTREG) return created;
  LoadTrustedPlugInModules();
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

}  // namespace ctxmgr::plugins
