// CInfInfo: what the installer needs of a printer or scanner INF file, read through the Windows SetupAPI:
// the class, the manufacturer and its models section (with the target-decoration fallback), the driver
// (model) name by index or by name, and whether the model's install section builds on the system's
// universal printer driver (it includes ntprint.inf and needs sections from it). Every read opens the INF
// afresh (once: class and names come from the same parse); nothing is cached. Faults inside SetupAPI are
// caught and logged ("GPF in  CInfInfo::...").
#pragma once
#include <windows.h>
#include <setupapi.h>

class CLog;

class CInfInfo {
 public:
  static constexpr size_t kText = 260;

  // log: the run's log (not owned).
  explicit CInfInfo(CLog& log);

  // Texts empty, the universal-driver flag false, the index 0.
  void Reset();
  // Reads the INF: its class; for class Printer or Image also the models and the driver of driverIndex (or
  // named driverName when not empty). True when the INF was read; an INF of another class ends after the
  // class with true.
  bool Init(const char* infPath, int driverIndex, const char* driverName);
  // Class of the INF (Version / Class) into out[size]; true when read and it fits. Logs a failed open as
  // "SetupOpenInfFile(<path>)" with the system's error text.
  bool GetClass(const char* infPath, char* out, size_t size);
  // Manufacturer, models section (with the decoration fallback) and driver of an open INF.
  bool GetInfo(HINF inf, int driverIndex, const char* driverName);
  // The driver of the models section: the line of index (no name) or the first line whose model name is
  // name (without regard to case).
  bool CheckDriverNameAndIndex(HINF inf, const char* models, int index, const char* name);
  // True when the chosen model's install section includes ntprint.inf alone and needs a section from it.
  bool CheckUniDrv(HINF inf);
  // True when the text after the last "." is "inf" (without regard to case).
  static bool IsInfFile(const char* path);

  const char* Class() const { return m_class; }
  const char* DriverName() const { return m_driver; }
  const char* Manufacturer() const { return m_manufacturer; }
  const char* ModelsSection() const { return m_models; }
  bool IsUniversalDriver() const { return m_universal; }
  int DriverIndex() const { return m_index; }

 private:
  bool InitUnguarded(const char* infPath, int driverIndex, const char* driverName);
  // Opens the INF without a class filter (a failure logged); INVALID_HANDLE_VALUE on failure.
  HINF Open(const char* infPath);
  // Class of an open INF into out[size]; true when read and it fits.
  bool ReadClass(HINF inf, char* out, size_t size);
  bool GetInfoUnguarded(HINF inf, int driverIndex, const char* driverName);

  CLog& m_log;
  char m_class[kText] = {};
  char m_driver[kText] = {};
  char m_manufacturer[kText] = {};
  char m_models[kText] = {};
  bool m_universal = false;
  int m_index = 0;
};
