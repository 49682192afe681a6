// Machine-state snapshots for tests that must prove "nothing left behind": the Wine prefix's registry
// (HKEY_LOCAL_MACHINE and HKEY_USERS, in both registry views on 64-bit Windows) and a file tree (by
// default all of drive C:), taken from inside the test through the registry and file APIs, and the
// difference between two snapshots as added, changed and removed paths.
//
// Paths in a snapshot and a diff:
//   "REG64:HKLM\Software\X\"           a key (the view, "REG64", "REG32", or "REG" on 32-bit Windows)
//   "REG64:HKLM\Software\X\:Name"      a value of it (":" and the value name; "(default)" for the unnamed one)
//   "FILE:C:\dir\"                      a folder
//   "FILE:C:\dir\file.txt"              a file (size, attributes and last write time are compared)
// Comparison is without regard to case, as Windows names are.
//
// What Windows (Wine) itself changes while tests run is ignored by default (kDefaultIgnores names each path
// and why); tests add their own scratch folders and keys. RUN_SERIAL tests only: a test that runs beside
// another one sees that one's changes too.
#pragma once
#include <string>
#include <vector>

namespace testing_support {

// A path prefix the diff leaves out, and why: "REG*:" matches every registry view, and '*' any run of
// characters within one path element ("REG*:HKU\*\Software\X\").
struct StateIgnore {
  std::string prefix;
  std::string reason;
};

// The defaults: paths that change without the program under test doing anything.
const std::vector<StateIgnore>& DefaultStateIgnores();

// What a snapshot takes: registry roots ("HKLM", "HKU", "HKCU") and folders ("C:\").
struct StateScope {
  std::vector<std::string> registryRoots = {"HKLM", "HKU"};
  std::vector<std::string> folders = {"C:\\"};
};

class MachineState {
 public:
  struct Item {
    std::string folded;       // the path upper-cased: the key of comparison
    std::string path;         // as spelled
    std::string fingerprint;  // "key", "dir", "link", a hash of a value's type and data, a file's size/attributes/time
  };
  static MachineState Take(const StateScope& scope = StateScope());
  size_t size() const { return items_.size(); }
  // Sorted by folded path.
  const std::vector<Item>& Items() const { return items_; }
  // The fingerprint of a path (any spelling), or empty when the snapshot does not hold it.
  std::string Find(const std::string& path) const;

 private:
  friend class StateWalker;
  std::vector<Item> items_;
};

struct StateDiff {
  std::vector<std::string> added, changed, removed;
  bool empty() const { return added.empty() && changed.empty() && removed.empty(); }
  // One line per path ("+ ", "~ ", "- "), at most limit lines.
  std::string ToString(size_t limit = 200) const;
};

// The differences from before to after, leaving out the default ignores and the given ones.
StateDiff DiffStates(const MachineState& before, const MachineState& after,
                     const std::vector<StateIgnore>& ignores = {});

}  // namespace testing_support
