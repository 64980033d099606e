// Test helper: everything under a directory as it lies on disk (each entry's kind, mode and
// bytes, a link's target), to show that a refused store was left byte for byte as it was.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace ctxmgr::registry {

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::map<std::string, std::string> FilesUnder(const std::string& directory) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    std::string entry = std::to_string(info.st_mode) + " ";
    if (S_ISLNK(info.st_mode)) {
      entry += "-> " + std::filesystem::read_symlink(path, error).string();
    } else if (S_ISREG(info.st_mode)) {
      entry += FileBytes(path);
    }
    files[path.substr(directory.size())] = std::move(entry);
  }
  return files;
}

}  // namespace ctxmgr::registry
