// A printer item: its driver from the INF, its queue on the port, and their removal.
#pragma once
#include <string>

#include "item_run.h"

namespace installer {

// Installs (or, for a reinstall, updates) the driver of the item record at itemKey and creates its queue.
// Everything created is recorded in the run's history; on failure what this call created is removed again.
bool InstallPrinterItem(const Run& run, const std::string& itemKey);
// Removes the item's queues, driver, driver files and OEM INF, and their entries of both histories.
bool UninstallPrinterItem(const Run& run, const std::string& itemKey);

// The port that a printer item's parameters name with /P: the last "/P" followed by a quoted name (or,
// after blanks, by a plain word); empty when there is none. "/PRINTER" and other longer switches are not it.
std::string PortFromParameters(const std::string& parameters);

}  // namespace installer
