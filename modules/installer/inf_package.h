// The files of one printer driver as its INF names them, read through SetupAPI.
#pragma once
#include <string>
#include <vector>

namespace installer {

struct DriverPackage {
  std::string inf;              // full path of the INF
  std::string folder;           // its folder: where the driver files are taken from
  std::string installSection;   // the model's install section as the models line names it
  std::string driverFile, dataFile, configFile, helpFile;  // file names
  std::vector<std::string> files;  // every file the driver needs: the four above, then the copied ones, each once
};

// Reads the INF and finds driverName among its models: the [Manufacturer] lines name the models sections,
// decorated for this platform (NTx86, or NTamd64 on 64-bit Windows; then NT; then undecorated); the model's
// line names the install section (decorated the same way when such a section exists). The install section,
// then its DataSection sections, then its Needs sections (from the INFs it Includes, when they exist) give
// DriverFile, DataFile (default: the install section's name), ConfigFile (default: the driver file) and
// HelpFile; CopyFiles ("@file" or a section of file lines) adds the other files. False with the reason in
// *why when the file is no INF, the model is not listed or no driver file is named.
bool ReadDriverPackage(const std::string& inf, const std::string& driverName, bool windows64, DriverPackage* out,
                       std::string* why);

// True when the INF lists driverName as a model (any platform).
bool InfListsModel(const std::string& inf, const std::string& driverName);

}  // namespace installer
