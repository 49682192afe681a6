/*
 * Builds shortcut (.lnk) files from shortcut records. ShortcutPath turns the record's Name,
 * Folder_Name, Group and Permission into a path below a shell folder, refusing names that would
 * leave it; CreateShortcut then creates the missing folders, writes the link through the shell's
 * IShellLinkA and IPersistFile in SaveLink, and stores the path in the record and the history.
 * Folders made for a link that cannot be saved are removed again, deepest first. ComScope and
 * ComPtr tie COM initialisation and interface release to SaveLink's scope; the ComPtr locals are
 * declared after the ComScope, so the interfaces are released before COM is uninitialised.
 */
#include "shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <vector>

#include "module_util.h"

namespace installer {

namespace {

using modcommon::StringOr;

// A name below a folder: one or more elements separated by "\" (a single element when nested is false),
// none of them empty, "." or "..", and no character that a file name cannot hold.
bool SafeRelativeName(const std::string& name, bool nested) {
  // E.g. "Tools\Setup" passes only with nested true, while "Setup" passes either way.
  if (name.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t end = name.find('\\', start);
    std::string element = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A leading, doubled or trailing backslash yields an empty element, and a colon as in "C:" is
    // refused, so neither a root nor a drive can be reached.
    if (element.empty() || element == "." || element == ".." || element.find_first_of("/:*?\"<>|") != std::string::npos)
      return false;
    for (char c : element)
      if (static_cast<unsigned char>(c) < 32) return false;
    if (end == std::string::npos) return true;
    // A backslash in a non-nested name means a second element, which is refused.
    if (!nested) return false;
    start = end + 1;
  }
}

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = "";
  // TRUE lets the shell create the folder when it is missing; an empty result means the shell has
  // no such folder.
  return SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE) ? path : "";
}

// COM for the calling thread while the object lives (a thread that already has another apartment keeps it).
class ComScope {
 public:
  // CoUninitialize must balance only a successful CoInitialize, which includes S_FALSE when COM
  // was already set up on the thread; a thread in another apartment fails here and is not
  // balanced.
  ComScope() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }

 private:
  bool initialized_;
};

template <class T>
struct ComPtr {
  // Holds one reference, filled through &p by the creating call, and releases it on scope exit; it
  // is used only as a local owner that is never copied.
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

bool SaveLink(const modcommon::ModuleLog& log, const std::string& path, const std::string& target,
              const std::string& arguments, const std::string& startIn, const std::string& iconFile, int iconIndex,
              const std::string& description) {
  ComScope com;
  ComPtr<IShellLinkA> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link.p));
  if (FAILED(hr)) {
    log.WriteError(static_cast<unsigned long>(hr), "CoCreateInstance (ShellLink)");
    return false;
  }
  // Setter results are not checked; only creation, the IPersistFile query and Save decide success.
  link->SetPath(target.c_str());
  if (!arguments.empty()) link->SetArguments(arguments.c_str());
  if (!startIn.empty()) link->SetWorkingDirectory(startIn.c_str());
  if (!iconFile.empty()) link->SetIconLocation(iconFile.c_str(), iconIndex);
  if (!description.empty()) link->SetDescription(description.c_str());
  ComPtr<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
  if (FAILED(hr)) {
    log.WriteError(static_cast<unsigned long>(hr), "QueryInterface (IPersistFile)");
    return false;
  }
  // Save takes a wide path, so the ANSI path is converted with the ANSI code page; n counts the
  // terminating NUL.
  int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(n > 0 ? n : 1, 0);
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
  hr = file->Save(wide.data(), TRUE);
  if (FAILED(hr)) {
    log.WriteError(static_cast<unsigned long>(hr), "Save shortcut %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string ShortcutPath(const std::string& key, std::string* why) {
  std::string name = StringOr(key, "Name");
  std::string folderName = StringOr(key, "Folder_Name");
  // Group 1 means the desktop; Permission 0, also when absent, means the all-users folders.
  bool desktop = modcommon::DwordOr(key, "Group", 0) == 1;
  bool allUsers = modcommon::DwordOr(key, "Permission", 0) == 0;
  if (!SafeRelativeName(name, false)) {
    *why = name.empty() ? "the record has no Name" : "the Name [" + name + "] is no file name";
    return "";
  }
  // Folder_Name is ignored for desktop shortcuts, so it is validated only for the Programs menu.
  if (!folderName.empty() && !desktop && !SafeRelativeName(folderName, true)) {
    *why = "the Folder_Name [" + folderName + "] is no folder below the Programs menu";
    return "";
  }
  int csidl = desktop ? (allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY)
                      : (allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
  std::string folder = SpecialFolder(csidl);
  // When the shell has no all-users folder, the current user's one is used instead.
  if (folder.empty() && allUsers) folder = SpecialFolder(desktop ? CSIDL_DESKTOPDIRECTORY : CSIDL_PROGRAMS);
  if (folder.empty()) {
    *why = "the shell names no folder for it";
    return "";
  }
  if (!desktop && !folderName.empty()) folder = modcommon::JoinPath(folder, folderName);
  return modcommon::JoinPath(folder, name + ".lnk");
}

bool CreateShortcut(const Run& run, const std::string& key) {
  std::string why;
  std::string path = ShortcutPath(key, &why);
  if (path.empty()) {
    run.log.Write("[%s] No shortcut: %s", key.c_str(), why.c_str());
    return false;
  }
  std::string target = modcommon::Unquoted(StringOr(key, "Target"));
  if (target.empty()) {
    run.log.Write("[%s] No shortcut: the record has no Target", key.c_str());
    return false;
  }
  std::string folder = modcommon::FolderOf(path);
  // The folders that this shortcut brings into being, deepest first: taken away again when the link cannot
  // be saved, as nothing would record them.
  std::vector<std::string> missing;
  // Walks up from the link's folder, collecting folders that do not exist yet; size() > 3 stops
  // before a root such as "C:\".
  for (std::string f = folder; f.size() > 3 && !modcommon::FolderExists(f); f = modcommon::FolderOf(f))
    missing.push_back(f);
  if (!modcommon::MakeFolders(folder)) {
    run.log.WriteError(GetLastError(), "Cannot create the shortcut folder %s", folder.c_str());
    return false;
  }
  if (!SaveLink(run.log, path, target, StringOr(key, "Argument"), modcommon::Unquoted(StringOr(key, "Start_in")),
                modcommon::Unquoted(StringOr(key, "Icon_File")),
                static_cast<int>(modcommon::DwordOr(key, "Icon_Index", 0)), StringOr(key, "Icon_Description"))) {
    // RemoveDirectoryA removes only empty folders, and the list runs deepest first, so a folder
    // that another file has entered stays.
    for (const std::string& f : missing) RemoveDirectoryA(f.c_str());
    return false;
  }
  run.log.Write("Shortcut %s -> %s created", path.c_str(), target.c_str());
  modcommon::WriteString(key, "Shortcut_Path", path);
  // Delete defaults to 1, so only an explicit 0 keeps the shortcut out of the history.
  if (modcommon::DwordOr(key, "Delete", 1) != 0) run.Record(history::kShortcut, path);
  return true;
}

}  // namespace installer
