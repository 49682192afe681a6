#include "inf_package.h"

#include <windows.h>
#include <setupapi.h>

#include "module_util.h"

namespace installer {

namespace {

// An open INF (with the INFs it includes appended), closed on every path.
class Inf {
 public:
  explicit Inf(const std::string& path)
      : h_(SetupOpenInfFileA(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr)) {}
  ~Inf() {
    if (ok()) SetupCloseInfFile(h_);
  }
  Inf(const Inf&) = delete;
  Inf& operator=(const Inf&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HINF get() const { return h_; }

  bool HasSection(const std::string& section) const {
    INFCONTEXT line;
    return SetupFindFirstLineA(h_, section.c_str(), nullptr, &line) != FALSE;
  }
  // Field 1 of the first line with that key; empty when none.
  std::string Value(const std::string& section, const char* key) const {
    INFCONTEXT line;
    if (!SetupFindFirstLineA(h_, section.c_str(), key, &line)) return "";
    return Field(&line, 1);
  }
  // Every field of every line with that key (comma lists such as CopyFiles), in order.
  std::vector<std::string> Values(const std::string& section, const char* key) const {
    std::vector<std::string> values;
    INFCONTEXT line;
    if (!SetupFindFirstLineA(h_, section.c_str(), key, &line)) return values;
    do {
      for (const std::string& f : Fields(&line)) values.push_back(f);
    } while (SetupFindNextMatchLineA(&line, key, &line));
    return values;
  }
  // Calls visit with each line of a section.
  template <class Visit>
  void Lines(const std::string& section, Visit visit) const {
    INFCONTEXT line;
    if (!SetupFindFirstLineA(h_, section.c_str(), nullptr, &line)) return;
    do {
      visit(&line);
    } while (SetupFindNextLine(&line, &line));
  }

  static std::string Field(INFCONTEXT* line, DWORD index) {
    DWORD need = 0;
    if (!SetupGetStringFieldA(line, index, nullptr, 0, &need) || need == 0 || need > 16384) return "";
    std::vector<char> buf(need + 1, 0);
    if (!SetupGetStringFieldA(line, index, buf.data(), need, nullptr)) return "";
    return modcommon::Unquoted(buf.data());
  }
  static std::vector<std::string> Fields(INFCONTEXT* line) {
    std::vector<std::string> fields;
    DWORD count = SetupGetFieldCount(line);
    for (DWORD i = 1; i <= count; ++i) {
      std::string f = Field(line, i);
      if (!f.empty()) fields.push_back(f);
    }
    return fields;
  }

 private:
  HINF h_;
};

// The section's name with this platform's decoration, then with "NT", then undecorated: the first that
// exists. Models sections take the decoration as listed on the manufacturer line (it may carry a version).
std::string DecoratedSection(const Inf& inf, const std::string& base, const std::vector<std::string>& decorations) {
  for (const std::string& d : decorations) {
    std::string name = base + "." + d;
    if (inf.HasSection(name)) return name;
  }
  return inf.HasSection(base) ? base : "";
}

// "NTx86" matches "NTx86" and "NTx86.5.1"; "NT" only itself.
bool DecorationMatches(const std::string& decoration, const std::string& platform) {
  if (decoration.size() < platform.size() || _strnicmp(decoration.c_str(), platform.c_str(), platform.size()) != 0)
    return false;
  return decoration.size() == platform.size() || decoration[platform.size()] == '.';
}

// The models section and the model's line for driverName; false when the INF does not list it.
bool FindModel(const Inf& inf, const std::string& driverName, const std::string& platform, std::string* installSection,
               bool anyPlatform) {
  bool found = false;
  inf.Lines("Manufacturer", [&](INFCONTEXT* line) {
    if (found) return;
    std::vector<std::string> fields = Inf::Fields(line);
    if (fields.empty()) {
      // "Corvane" alone: the key is the models section.
      std::string key = Inf::Field(line, 0);
      if (!key.empty()) fields.push_back(key);
    }
    if (fields.empty()) return;
    std::vector<std::string> sections;
    for (size_t i = 1; i < fields.size(); ++i)
      if (anyPlatform || DecorationMatches(fields[i], platform)) sections.push_back(fields[0] + "." + fields[i]);
    for (size_t i = 1; i < fields.size(); ++i)
      if (modcommon::SameText(fields[i], "NT")) sections.push_back(fields[0] + ".NT");
    sections.push_back(fields[0]);
    for (const std::string& section : sections) {
      INFCONTEXT model;
      if (SetupFindFirstLineA(inf.get(), section.c_str(), driverName.c_str(), &model)) {
        *installSection = Inf::Field(&model, 1);
        found = !installSection->empty();
        if (found) return;
      }
    }
  });
  return found;
}

void AddOnce(std::vector<std::string>* files, const std::string& name) {
  if (name.empty()) return;
  for (const std::string& f : *files)
    if (modcommon::SameText(f, name)) return;
  files->push_back(name);
}

}  // namespace

bool ReadDriverPackage(const std::string& path, const std::string& driverName, bool windows64, DriverPackage* out,
                       std::string* why) {
  *out = DriverPackage();
  out->inf = path;
  out->folder = modcommon::FolderOf(path);
  Inf inf(path);
  if (!inf.ok()) {
    *why = "the file cannot be read as an INF";
    return false;
  }
  const std::string platform = windows64 ? "NTamd64" : "NTx86";
  if (!FindModel(inf, driverName, platform, &out->installSection, false)) {
    *why = "the INF lists no model of that name for this platform";
    return false;
  }
  std::string install = DecoratedSection(inf, out->installSection, {platform, "NT"});
  if (install.empty()) {
    *why = "the model's install section " + out->installSection + " is missing";
    return false;
  }
  // Included INFs first (beside the INF, else Windows' INF folder); one that is missing is no error.
  for (const std::string& include : inf.Values(install, "Include")) {
    std::string beside = modcommon::JoinPath(out->folder, include);
    SetupOpenAppendInfFileA(modcommon::FileExists(beside) ? beside.c_str() : include.c_str(), inf.get(), nullptr);
  }
  std::vector<std::string> sections = {install};
  for (const std::string& s : inf.Values(install, "DataSection")) sections.push_back(s);
  for (const std::string& s : inf.Values(install, "Needs")) sections.push_back(s);
  auto key = [&](const char* name) {
    for (const std::string& s : sections) {
      std::string v = inf.Value(s, name);
      if (!v.empty()) return v;
    }
    return std::string();
  };
  out->driverFile = key("DriverFile");
  out->dataFile = key("DataFile");
  out->configFile = key("ConfigFile");
  out->helpFile = key("HelpFile");
  // Windows 9x INFs name the driver by their install section.
  if (out->driverFile.empty() && modcommon::FileExists(modcommon::JoinPath(out->folder, out->installSection)))
    out->driverFile = out->installSection;
  if (out->driverFile.empty()) {
    *why = "the INF names no DriverFile for the model";
    return false;
  }
  if (out->dataFile.empty()) out->dataFile = out->installSection;
  if (out->configFile.empty()) out->configFile = out->driverFile;
  AddOnce(&out->files, out->driverFile);
  AddOnce(&out->files, out->dataFile);
  AddOnce(&out->files, out->configFile);
  AddOnce(&out->files, out->helpFile);
  for (const std::string& copy : inf.Values(install, "CopyFiles")) {
    if (copy[0] == '@') {
      AddOnce(&out->files, modcommon::Unquoted(copy.substr(1)));
      continue;
    }
    // A file-list section: the first field is the file's name.
    inf.Lines(copy, [&](INFCONTEXT* line) { AddOnce(&out->files, Inf::Field(line, 1).empty() ? Inf::Field(line, 0) : Inf::Field(line, 1)); });
  }
  return true;
}

bool InfListsModel(const std::string& path, const std::string& driverName) {
  Inf inf(path);
  std::string section;
  return inf.ok() && FindModel(inf, driverName, "", &section, true);
}

}  // namespace installer
