/*
 * Reads an INF file through SetupAPI into fixed-size member texts: the Version section's Class
 * and, for classes Printer and Image, the first Manufacturer line, its models section and the
 * chosen driver line. Init clears the state with Reset, opens the file once and passes that one
 * handle to ReadClass and then GetInfo, so each public read works on a single parse. Each stage
 * runs under base::GuardedCall, which turns a fault into false and a log line. CheckUniDrv reads
 * m_models and m_index, so its answer only has meaning after CheckDriverNameAndIndex has set them.
 */
#include "install/inf_info.h"

#include <cstring>
#include <string>

#include "base/fault_guard.h"
#include "core/bounded.h"
#include "core/item_rules.h"
#include "log/log.h"
#include "system/sysutil.h"

namespace {

// Size of the stack buffer for one field; a longer field makes the SetupAPI read fail, so it reads
// as missing.
constexpr size_t kField = 4096;

// An open INF, closed on every path.
class ScopedInf {
 public:
  explicit ScopedInf(HINF inf) : inf_(inf) {}
  // Closes only a real handle: Open reports failure as INVALID_HANDLE_VALUE, and a null handle is
  // also treated as not open.
  ~ScopedInf() {
    if (valid()) dyn::SetupCloseInfFile(inf_);
  }
  ScopedInf(const ScopedInf&) = delete;
  ScopedInf& operator=(const ScopedInf&) = delete;
  bool valid() const { return inf_ && inf_ != INVALID_HANDLE_VALUE; }
  HINF get() const { return inf_; }

 private:
  HINF inf_;
};

// Field n of a line (0: the key) into out; false when the line has no such field or it does not fit.
bool Field(INFCONTEXT* line, DWORD n, std::string* out) {
  char text[kField];
  DWORD required = 0;
  if (!dyn::SetupGetStringFieldA(line, n, text, sizeof text, &required)) return false;
  out->assign(text);
  return true;
}

// The line text (the fields after the key joined with ","), as SetupGetLineText gives it.
std::string LineText(INFCONTEXT* line) {
  std::string text, field;
  // Stops at the first field that is missing or does not fit, so fields a, b, c give "a,b,c", and
  // a line with only a key gives an empty text.
  for (DWORD n = 1; Field(line, n, &field); ++n) {
    if (n > 1) text += ',';
    text += field;
  }
  return text;
}

bool Line(HINF inf, const char* section, DWORD index, INFCONTEXT* line) {
  return dyn::SetupGetLineByIndexA(inf, section, index, line) != FALSE;
}

bool Equal(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

}  // namespace

CInfInfo::CInfInfo(CLog& log) : m_log(log) {}

void CInfInfo::Reset() {
  m_class[0] = m_driver[0] = m_manufacturer[0] = m_models[0] = 0;
  m_universal = false;
  m_index = 0;
}

bool CInfInfo::IsInfFile(const char* path) { return path && item_rules::IsInfFile(path); }

bool CInfInfo::Init(const char* infPath, int driverIndex, const char* driverName) {
  bool faulted = false;
  bool ok = base::GuardedCall([&] { return InitUnguarded(infPath, driverIndex, driverName); }, false, &faulted);
  if (faulted) m_log.Write("GPF in  CInfInfo::Init(%s)", infPath ? infPath : "");
  return ok;
}

bool CInfInfo::InitUnguarded(const char* infPath, int driverIndex, const char* driverName) {
  Reset();
  // One parse of the file serves the class and the names: the class filter of a second open could only
  // repeat the comparison with the class just read.
  ScopedInf inf(Open(infPath));
  // A file that does not open, or that has no Class line that fits, fails the whole Init.
  if (!inf.valid() || !ReadClass(inf.get(), m_class, sizeof m_class)) return false;
  // Other classes succeed here with only m_class filled; manufacturer, models and driver stay
  // empty.
  if (lstrcmpiA(m_class, "Printer") != 0 && lstrcmpiA(m_class, "Image") != 0) return true;
  return GetInfo(inf.get(), driverIndex, driverName);
}

HINF CInfInfo::Open(const char* infPath) {
  UINT errorLine = 0;
  HINF inf = dyn::SetupOpenInfFileA(infPath, nullptr, INF_STYLE_WIN4, &errorLine);
  if (!inf || inf == INVALID_HANDLE_VALUE) {
    m_log.WriteError(GetLastError(), "SetupOpenInfFile(%s)", infPath ? infPath : "");
    return INVALID_HANDLE_VALUE;
  }
  return inf;
}

bool CInfInfo::ReadClass(HINF inf, char* out, size_t size) {
  bool faulted = false;
  bool ok = base::GuardedCall(
      [&] {
        // Scans the Version section line by line and takes the first line whose key is Class;
        // unreadable lines are skipped.
        LONG count = dyn::SetupGetLineCountA(inf, "Version");
        for (LONG i = 0; i < count; ++i) {
          INFCONTEXT line;
          std::string key;
          if (!Line(inf, "Version", static_cast<DWORD>(i), &line) || !Field(&line, 0, &key)) continue;
          if (!Equal(key, "Class")) continue;
          std::string text = LineText(&line);
          // Leaves room for the terminator: with size 8, "Printer" (7 characters) fits, but an
          // 8-character class fails without writing to out.
          if (text.size() >= size) return false;
          bounded::Copy(out, size, text.c_str());
          return true;
        }
        return false;
      },
      false, &faulted);
  if (faulted) {
    out[0] = 0;
    m_log.Write("GPF in  CInfInfo::GetClass()");
  }
  return ok;
}

bool CInfInfo::GetClass(const char* infPath, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  bool faulted = false;
  bool ok = base::GuardedCall(
      [&] {
        ScopedInf inf(Open(infPath));
        return inf.valid() && ReadClass(inf.get(), out, size);
      },
      false, &faulted);
  if (faulted) {
    out[0] = 0;
    m_log.Write("GPF in  CInfInfo::GetClass()");
  }
  return ok;
}

bool CInfInfo::GetInfo(HINF inf, int driverIndex, const char* driverName) {
  bool faulted = false;
  bool ok = base::GuardedCall([&] { return GetInfoUnguarded(inf, driverIndex, driverName); }, false, &faulted);
  if (faulted) m_log.Write("GPF in  CInfInfo::GetInfo()");
  return ok;
}

bool CInfInfo::GetInfoUnguarded(HINF inf, int driverIndex, const char* driverName) {
  // 1. The first manufacturer line: key, models section, first target decoration.
  INFCONTEXT line;
  std::string manufacturer, models, decoration;
  if (!Line(inf, "Manufacturer", 0, &line) || !Field(&line, 0, &manufacturer)) return false;
  // Example: "Acme=AcmeModels,NTamd64" gives manufacturer Acme, models AcmeModels and decoration
  // NTamd64; a bare "Acme" line makes the manufacturer name itself the models section.
  bool haveModels = Field(&line, 1, &models);
  if (haveModels) Field(&line, 2, &decoration);
  else models = manufacturer;
  // 2. A models section without lines: the decorated one.
  if (dyn::SetupGetLineCountA(inf, models.c_str()) <= 0) {
    if (decoration.empty()) return false;
    models += "." + decoration;
    if (dyn::SetupGetLineCountA(inf, models.c_str()) <= 0) return false;
  }
  bounded::Copy(m_manufacturer, manufacturer.c_str());
  bounded::Copy(m_models, models.c_str());
  // 3. The driver.
  if (lstrcmpiA(m_class, "Printer") == 0) {
    // Printers choose their driver by index or by name and only then test for the universal
    // driver, because that test reads the m_index set by the choice.
    bool found = CheckDriverNameAndIndex(inf, m_models, driverIndex, driverName);
    if (CheckUniDrv(inf)) m_universal = true;
    return found;
  }
  std::string driver;
  // The Image class takes the model name of the first models line and ignores driverIndex and
  // driverName.
  if (!Line(inf, m_models, 0, &line) || !Field(&line, 0, &driver) || driver.empty()) {
    m_log.Write("Can not find driver name");
    return false;
  }
  bounded::Copy(m_driver, driver.c_str());
  return true;
}

bool CInfInfo::CheckDriverNameAndIndex(HINF inf, const char* models, int index, const char* name) {
  bool faulted = false;
  bool ok = base::GuardedCall(
      [&] {
        INFCONTEXT line;
        std::string driver;
        // An empty or missing name selects by index; a negative index fails without a SetupAPI
        // call.
        if (!name || !*name) {
          if (index < 0 || !Line(inf, models, static_cast<DWORD>(index), &line) || !Field(&line, 0, &driver) ||
              driver.empty()) {
            m_log.Write("Can not find driver name using index [%d]", index);
            return false;
          }
          bounded::Copy(m_driver, driver.c_str());
          m_index = index;
          return true;
        }
        // Otherwise walks the models lines in order; the first key equal to name, ignoring case,
        // wins, and its position becomes m_index.
        for (DWORD i = 0; Line(inf, models, i, &line); ++i) {
          if (Field(&line, 0, &driver) && Equal(driver, name)) {
            m_index = static_cast<int>(i);
            // Stores name as the caller spelled it, not the INF's spelling of the key.
            bounded::Copy(m_driver, name);
            return true;
          }
        }
        m_log.Write("Can not find driver name in this inf [%s]", name);
        return false;
      },
      false, &faulted);
  if (faulted) m_log.Write("GPF in  CInfInfo::CheckDriverNameAndIndex()");
  return ok;
}

bool CInfInfo::CheckUniDrv(HINF inf) {
  bool faulted = false;
  bool ok = base::GuardedCall(
      [&] {
        INFCONTEXT line;
        std::string install;
        // Field 1 of the chosen models line names the install section; for example, "Model
        // X=InstallSec,HWID" gives InstallSec.
        if (m_index < 0 || !Line(inf, m_models, static_cast<DWORD>(m_index), &line) || !Field(&line, 1, &install)) {
          m_log.Write("Can not find DDInstall Section using index [%d]", m_index);
          return false;
        }
        bool includesNtPrint = false, needs = false;
        std::string key;
        for (DWORD i = 0; Line(inf, install.c_str(), i, &line); ++i) {
          if (!Field(&line, 0, &key)) continue;
          // Include must read exactly ntprint.inf: a line that lists more files joins to
          // "ntprint.inf,other.inf" and does not count, while Needs counts with any non-empty
          // text.
          if (Equal(key, "Include") && Equal(LineText(&line), "ntprint.inf")) includesNtPrint = true;
          if (Equal(key, "Needs") && !LineText(&line).empty()) needs = true;
        }
        return includesNtPrint && needs;
      },
      false, &faulted);
  if (faulted) m_log.Write("GPF in  CInfInfo::CheckUniDrv()");
  return ok;
}
