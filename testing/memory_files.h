#pragma once
// A file system in memory for the scripted host: directories and files by absolute Linux path,
// looked up as Linux looks them up (".." steps out, every component before the last must be a
// directory), with the system's errno and text when a lookup fails.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/host.h"

namespace picpress {

class MemoryFiles {
 public:
  MemoryFiles();

  // Adds the file, or gives it new bytes, with the directories above it. Throws
  // std::invalid_argument when the path runs through a file or names a directory.
  void AddFile(const std::string& path, std::string bytes);
  // Adds the directory with the directories above it; throws as AddFile does.
  void AddDirectory(const std::string& path);

  // The entries of a directory, in the order they were added, as Host::ListDirectory gives them.
  bool List(const std::string& path, std::vector<DirectoryEntry>& entries, OsError& error) const;
  // The bytes of the file at `path`; null with `error` filled when there is none. `canonical`
  // gets the path without "." or ".." components or doubled slashes.
  std::shared_ptr<const std::string> Find(const std::string& path, std::string& canonical,
                                          OsError& error) const;

 private:
  struct Node {
    bool directory = false;
    std::shared_ptr<const std::string> bytes;  // a file's
    std::vector<std::string> children;         // a directory's names, in the order added
  };
  // The canonical form of `path`; false with `error` filled when a component before the last
  // is missing or no directory.
  bool Canonical(const std::string& path, std::string& canonical, OsError& error) const;
  // The directory at a canonical path; null with `error` filled (ENOENT, ENOTDIR) otherwise.
  const Node* DirectoryAt(const std::string& canonical, OsError& error) const;
  Node& Make(const std::string& canonical, bool directory);

  std::map<std::string, Node> nodes_;
};

}  // namespace picpress
