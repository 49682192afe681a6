/*
 * Records the registry and file tree as a snapshot and compares two snapshots. StateWalker walks
 * each registry root in each view and each folder recursively, adding one item per key, value,
 * folder, link or file with a short fingerprint. Take then sorts the items by upper-cased path,
 * which lets Find use a binary search and DiffStates a single merge pass. The diff drops paths
 * matched by the default and the caller's ignore prefixes.
 */
#include "machine_state.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <vector>

#include "test_support.h"

namespace testing_support {

namespace {

// ASCII-only upper-casing, enough for the case-blind ordering and comparison of paths.
std::string Fold(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// XORs each byte into the hash, then multiplies; passing the previous result as h chains several
// buffers into one hash.
uint64_t Fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char b[24];
  snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// True when text[t..] begins with pattern[k..]; '*' stands for any run of characters other than '\'.
bool Glob(const std::string& text, size_t t, const std::string& pattern, size_t k) {
  // A match ends when the pattern is used up, so this is a prefix match. On '*' each end from t
  // onward is tried, stopping at a '\' or the end of the text, so "HKU\*\SOFTWARE\" matches
  // "HKU\ABC\SOFTWARE\X" but not "HKU\A\B\SOFTWARE\".
  for (; k < pattern.size(); ++k, ++t) {
    if (pattern[k] == '*') {
      for (size_t end = t;; ++end) {
        if (Glob(text, end, pattern, k + 1)) return true;
        if (end >= text.size() || text[end] == '\\') return false;
      }
    }
    if (t >= text.size() || text[t] != pattern[k]) return false;
  }
  return true;
}

// True when folded begins with the folded prefix ("REG*:" stands for every registry view).
bool Matches(const std::string& folded, const std::string& prefix) {
  std::string p = Fold(prefix);
  // The text's view name before its first colon is skipped, and the rest is matched from after
  // "REG*:": "REG64:HKLM\HARDWARE\X" matches "REG*:HKLM\HARDWARE\".
  if (p.compare(0, 5, "REG*:") == 0) {
    size_t colon = folded.find(':');
    if (folded.compare(0, 3, "REG") != 0 || colon == std::string::npos) return false;
    return Glob(folded, colon + 1, p, 5);
  }
  return Glob(folded, 0, p, 0);
}

}  // namespace

const std::vector<StateIgnore>& DefaultStateIgnores() {
  static const std::vector<StateIgnore> ignores = [] {
    // The calls replace these initial paths with the actual directories. Their case does not
    // matter because Matches folds each prefix.
    char windows[MAX_PATH] = "C:\\windows", system[MAX_PATH] = "C:\\windows\\system32";
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    return std::vector<StateIgnore>{
        {"REG*:HKLM\\HARDWARE\\", "the volatile hardware description, rebuilt by Windows (wineboot) at every start"},
        {"REG*:HKU\\*\\Software\\Wine\\AppDefaults\\",
         "the Windows version that the test harness asks Wine to report to each test program"},
        {std::string("FILE:") + windows + "\\inf\\*.pnf",
         "precompiled INF files: SetupAPI's own cache beside the INF files it copies (Wine's "
         "SetupUninstallOEMInf leaves them where Windows removes them)"},
        {std::string("FILE:") + system + "\\catroot\\",
         "the catalog store: SetupAPI adds the catalog of an INF it copies (Wine's SetupUninstallOEMInf "
         "leaves it where Windows removes it)"},
    };
  }();
  return ignores;
}

// A friend of MachineState that appends items in walk order; Take sorts them once at the end.
class StateWalker {
 public:
  explicit StateWalker(MachineState* state) : state_(state) {}

  void Add(const std::string& path, std::string fingerprint) {
    state_->items_.push_back(MachineState::Item{Fold(path), path, std::move(fingerprint)});
  }

  // An empty path stands for the root itself, giving a key path such as "REG64:HKLM\". A key that
  // cannot be opened is skipped together with its whole subtree.
  void Registry(HKEY root, const std::string& prefix, const std::string& path, REGSAM view) {
    HKEY key;
    if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
      return;
    std::string keyPath = prefix + (path.empty() ? "" : path + "\\");
    Add(keyPath, "key");
    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData,
                     nullptr, nullptr);
    // Two spare bytes beyond the reported maxima, which do not count the terminator.
    std::vector<char> name(maxName + 2);
    std::vector<BYTE> data(maxData + 2);
    for (DWORD i = 0; i < values; ++i) {
      DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
      if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
        continue;
      // The type is hashed before the data, so equal bytes stored under another type give a
      // different fingerprint. Values that fail to enumerate are left out.
      uint64_t h = Fnv(&type, sizeof type);
      h = Fnv(data.data(), dataSize, h);
      Add(keyPath + ":" + (name[0] ? name.data() : "(default)"), Hex(h));
    }
    std::vector<char> sub(maxSub + 2);
    std::vector<std::string> children;
    for (DWORD i = 0; i < subkeys; ++i) {
      DWORD size = static_cast<DWORD>(sub.size());
      if (RegEnumKeyExA(key, i, sub.data(), &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        children.push_back(sub.data());
    }
    // Subkey names are collected and the key closed before recursing, so only the handle of the
    // key being read is open at a time.
    RegCloseKey(key);
    for (const std::string& c : children) Registry(root, prefix, path.empty() ? c : path + "\\" + c, view);
  }

  void Files(const std::string& folder) {
    std::string dir = folder;
    // A trailing '\' is added once, so "C:" and "C:\" both give "FILE:C:\".
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    Add("FILE:" + dir, "dir");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> folders;
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Links to other folders (Wine links the profile folders to the host's) are recorded, not entered.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
          Add("FILE:" + dir + name + "\\", "link");
        else
          folders.push_back(dir + name);
        continue;
      }
      char fp[96];
      // The archive bit is masked out, so setting or clearing it alone does not count as a change;
      // size and last write time do.
      snprintf(fp, sizeof fp, "%lu:%lu:%08lx:%08lx%08lx", fd.nFileSizeHigh, fd.nFileSizeLow,
               fd.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE, fd.ftLastWriteTime.dwHighDateTime,
               fd.ftLastWriteTime.dwLowDateTime);
      Add("FILE:" + dir + name, fp);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // Subfolders are entered after FindClose, keeping one find handle open at a time.
    for (const std::string& f : folders) Files(f);
  }

 private:
  MachineState* state_;
};

MachineState MachineState::Take(const StateScope& scope) {
  MachineState state;
  StateWalker walker(&state);
  struct View {
    const char* name;
    REGSAM flag;
  };
  static const View kBothViews[] = {{"REG64:", KEY_WOW64_64KEY}, {"REG32:", KEY_WOW64_32KEY}};
  static const View kOneView[] = {{"REG:", 0}};
  const bool both = Is64BitWindows();
  const View* views = both ? kBothViews : kOneView;
  const size_t viewCount = both ? 2 : 1;
  for (const std::string& r : scope.registryRoots) {
    // Unknown root names are skipped without notice.
    HKEY root = r == "HKLM" ? HKEY_LOCAL_MACHINE : r == "HKU" ? HKEY_USERS : r == "HKCU" ? HKEY_CURRENT_USER : nullptr;
    if (!root) continue;
    for (size_t i = 0; i < viewCount; ++i)
      walker.Registry(root, std::string(views[i].name) + r + "\\", "", views[i].flag);
  }
  for (const std::string& f : scope.folders) walker.Files(f);
  std::sort(state.items_.begin(), state.items_.end(),
            [](const Item& a, const Item& b) { return a.folded < b.folded; });
  return state;
}

std::string MachineState::Find(const std::string& path) const {
  std::string folded = Fold(path);
  auto it = std::lower_bound(items_.begin(), items_.end(), folded,
                             [](const Item& i, const std::string& f) { return i.folded < f; });
  // An empty result means absent, since no fingerprint this walker records is empty.
  return it != items_.end() && it->folded == folded ? it->fingerprint : std::string();
}

// Merges the two sorted lists in one pass: with before [A, C] and after [B, C'], A is removed, B
// added, and C changed when its fingerprint differs. The ignore patterns are tested only on paths
// that differ.
StateDiff DiffStates(const MachineState& before, const MachineState& after, const std::vector<StateIgnore>& ignores) {
  auto ignored = [&](const std::string& folded) {
    for (const StateIgnore& i : DefaultStateIgnores())
      if (Matches(folded, i.prefix)) return true;
    for (const StateIgnore& i : ignores)
      if (Matches(folded, i.prefix)) return true;
    return false;
  };
  StateDiff d;
  const auto& a = before.Items();
  const auto& b = after.Items();
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].folded < b[j].folded)) {
      if (!ignored(a[i].folded)) d.removed.push_back(a[i].path);
      ++i;
    } else if (i == a.size() || b[j].folded < a[i].folded) {
      if (!ignored(b[j].folded)) d.added.push_back(b[j].path);
      ++j;
    } else {
      // A changed path is reported in its after spelling.
      if (a[i].fingerprint != b[j].fingerprint && !ignored(b[j].folded)) d.changed.push_back(b[j].path);
      ++i;
      ++j;
    }
  }
  return d;
}

// Added, changed and removed paths are listed in that order against one shared counter, so the
// limit covers all three; a closing line marks that some were cut.
std::string StateDiff::ToString(size_t limit) const {
  std::string s;
  size_t n = 0;
  auto list = [&](const std::vector<std::string>& v, const char* mark) {
    for (const std::string& p : v) {
      if (n++ >= limit) return;
      s += mark + p + "\n";
    }
  };
  list(added, "+ ");
  list(changed, "~ ");
  list(removed, "- ");
  if (n > limit) s += "... " + std::to_string(n - limit) + " more\n";
  return s;
}

}  // namespace testing_support
