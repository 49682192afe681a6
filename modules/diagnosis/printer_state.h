// What the spooler tells of a printer queue, as the diagnosis reads it.
#pragma once
#include <string>
#include <vector>

namespace diagnosis {

struct PrinterState {
  bool found = false;        // the queue exists and could be read
  std::string name, driver, port;
  unsigned long status = 0;  // PRINTER_STATUS_* bits
  unsigned long jobs = 0;
  std::vector<std::string> problems;  // one line per problem found, empty when the printer is ready
};

// The queue to diagnose: the given printer name, else the first local queue whose driver names the model
// (mdl and, when given, mfg, without regard to case); empty when there is none.
std::string FindPrinter(const std::string& printer, const std::string& mfg, const std::string& mdl);
// Reads the queue: its status bits, the jobs in error and the port.
PrinterState ReadPrinterState(const std::string& printer);
// The text of each status bit that stops printing (paused, offline, out of paper, ...), in bit order.
std::vector<std::string> StatusProblems(unsigned long status);

}  // namespace diagnosis
