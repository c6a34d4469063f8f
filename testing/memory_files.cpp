/*
 * Keeps a directory tree as a flat map from canonical path to node, each directory also listing
 * its children's names in order. Adding resolves ".." by the text alone and creates missing
 * parents through Make. Lookups go through Canonical instead, which checks each directory on the
 * way and reports an errno as the system would.
 */
#include "testing/memory_files.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace picpress {
namespace {

OsError ErrnoError(int number) {
  return OsError{number, std::strerror(number)};
}

// The added slash ends the last component, so no extra step is needed after the loop: "/a//./b"
// gives "a", "b".
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + "/") {
    if (c != '/') {
      part += c;
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return parts;
}

// The root is its own parent, so ".." at the top stays there: "/a/b" gives "/a", "/a" gives "/".
std::string Parent(const std::string& canonical) {
  size_t slash = canonical.rfind('/');
  return slash == 0 ? "/" : canonical.substr(0, slash);
}

std::string Child(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The path with "." and ".." worked out by the text alone.
std::string Lexical(const std::string& path) {
  std::string canonical = "/";
  for (const std::string& part : Components(path))
    canonical = part == ".." ? Parent(canonical) : Child(canonical, part);
  return canonical;
}

}  // namespace

MemoryFiles::MemoryFiles() {
  nodes_["/"].directory = true;
}

bool MemoryFiles::Canonical(const std::string& path, std::string& canonical, OsError& error) const {
  std::vector<std::string> parts = Components(path);
  canonical = "/";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "..") {
      // Needs no check of its own: the directory being left was checked when it was entered.
      canonical = Parent(canonical);
      continue;
    }
    canonical = Child(canonical, parts[i]);
    // The last component may be missing or a file; the caller decides what that means.
    if (i + 1 == parts.size()) break;
    if (!DirectoryAt(canonical, error)) return false;
  }
  return true;
}

const MemoryFiles::Node* MemoryFiles::DirectoryAt(const std::string& canonical, OsError& error) const {
  auto node = nodes_.find(canonical);
  if (node == nodes_.end()) {
    error = ErrnoError(ENOENT);
    return nullptr;
  }
  if (!node->second.directory) {
    error = ErrnoError(ENOTDIR);
    return nullptr;
  }
  return &node->second;
}

// Recurses upwards until a node exists; the root made by the constructor ends it at the latest.
// Nodes are inserted only on the way back, so a path that runs through a file throws before
// anything has been added.
MemoryFiles::Node& MemoryFiles::Make(const std::string& canonical, bool directory) {
  auto found = nodes_.find(canonical);
  if (found != nodes_.end()) {
    if (found->second.directory != directory)
      throw std::invalid_argument(canonical + (directory ? " is a file" : " is a directory"));
    return found->second;
  }
  std::string parent = Parent(canonical);
  Node& above = Make(parent, true);
  above.children.push_back(canonical.substr(parent == "/" ? 1 : parent.size() + 1));
  Node& node = nodes_[canonical];
  node.directory = directory;
  return node;
}

void MemoryFiles::AddFile(const std::string& path, std::string bytes) {
  // Replaces the pointer, not the string, so a reader holding the earlier bytes keeps them
  // unchanged.
  Make(Lexical(path), false).bytes = std::make_shared<const std::string>(std::move(bytes));
}

void MemoryFiles::AddDirectory(const std::string& path) {
  Make(Lexical(path), true);
}

bool MemoryFiles::List(const std::string& path, std::vector<DirectoryEntry>& entries, OsError& error) const {
  entries.clear();
  std::string canonical;
  if (!Canonical(path, canonical, error)) return false;
  const Node* listed = DirectoryAt(canonical, error);
  if (!listed) return false;
  for (const std::string& name : listed->children) {
    // The lookup cannot miss, since Make adds a node for every name it puts into children.
    bool directory = nodes_.at(Child(canonical, name)).directory;
    entries.push_back({name, directory, !directory});
  }
  return true;
}

std::shared_ptr<const std::string> MemoryFiles::Find(const std::string& path, std::string& canonical,
                                                     OsError& error) const {
  if (!Canonical(path, canonical, error)) return nullptr;
  auto node = nodes_.find(canonical);
  if (node == nodes_.end()) {
    error = ErrnoError(ENOENT);
    return nullptr;
  }
  if (node->second.directory) {
    error = ErrnoError(EISDIR);
    return nullptr;
  }
  return node->second.bytes;
}

}  // namespace picpress
