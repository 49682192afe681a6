/*
 * Finds the printer queue to diagnose and reads its state from the spooler. FindPrinter returns
 * the given name, or else scans the local queues for the first whose driver name contains the
 * model. ReadPrinterState opens that queue and turns its status bits into problem lines through
 * StatusProblems. It also adds lines for a missing port and for the first stuck job. Each spooler
 * query goes through Fill, which asks the call for the buffer size before filling the buffer.
 */
#include "printer_state.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "module_util.h"

namespace diagnosis {

namespace {

// A spooler call's buffer: asked for its size first, then filled (bounded at 4 MiB).
template <class Call>
bool Fill(std::vector<BYTE>* buffer, Call call) {
  DWORD needed = 0;
  // With no buffer the call only reports the size it needs, so its result is ignored and only
  // needed counts.
  call(static_cast<BYTE*>(nullptr), 0, &needed);
  // A needed of zero, as when nothing is to be returned, gives false, so callers treat it as no
  // queue or no jobs.
  if (needed == 0 || needed > (4u << 20)) return false;
  buffer->assign(needed, 0);
  return call(buffer->data(), needed, &needed) != FALSE;
}

bool NamesModel(const std::string& text, const std::string& mfg, const std::string& mdl) {
  // Both parts match as substrings without case: driver "ACME Laser 5" matches mdl "laser 5" with
  // mfg "acme" or empty. An empty mdl never matches.
  if (mdl.empty() || !modcommon::ContainsNoCase(text, mdl)) return false;
  return mfg.empty() || modcommon::ContainsNoCase(text, mfg);
}

}  // namespace

std::string FindPrinter(const std::string& printer, const std::string& mfg, const std::string& mdl) {
  if (!printer.empty()) return printer;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  // The filling call sets count. The PRINTER_INFO_2A records and their strings share the buffer,
  // so info stays valid while buffer lives.
  if (!Fill(&buffer, [&](BYTE* b, DWORD size, DWORD* needed) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, &count);
      }))
    return "";
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pDriverName && info[i].pPrinterName && NamesModel(info[i].pDriverName, mfg, mdl))
      return info[i].pPrinterName;
  return "";
}

std::vector<std::string> StatusProblems(unsigned long status) {
  static const struct {
    unsigned long bit;
    const char* text;
  } kBits[] = {
      {PRINTER_STATUS_PAUSED, "The printer is paused."},
      {PRINTER_STATUS_ERROR, "The printer reports an error."},
      {PRINTER_STATUS_PENDING_DELETION, "The printer is being deleted."},
      {PRINTER_STATUS_PAPER_JAM, "Paper is jammed in the printer."},
      {PRINTER_STATUS_PAPER_OUT, "The printer is out of paper."},
      {PRINTER_STATUS_PAPER_PROBLEM, "The printer has a paper problem."},
      {PRINTER_STATUS_OFFLINE, "The printer is offline."},
      {PRINTER_STATUS_OUTPUT_BIN_FULL, "The output bin is full."},
      {PRINTER_STATUS_NOT_AVAILABLE, "The printer is not available."},
      {PRINTER_STATUS_NO_TONER, "The printer is out of toner or ink."},
      {PRINTER_STATUS_USER_INTERVENTION, "The printer needs your attention."},
      {PRINTER_STATUS_OUT_OF_MEMORY, "The printer is out of memory."},
      {PRINTER_STATUS_DOOR_OPEN, "A door of the printer is open."},
      {PRINTER_STATUS_SERVER_UNKNOWN, "The printer's server is unknown."},
  };
  std::vector<std::string> problems;
  // Set bits give lines in table order, so PAUSED|PAPER_OUT gives the paused line first. A status
  // of 0 gives none.
  for (const auto& b : kBits)
    if (status & b.bit) problems.push_back(b.text);
  return problems;
}

PrinterState ReadPrinterState(const std::string& printer) {
  PrinterState state;
  state.name = printer;
  // An empty name is FindPrinter's "no matching queue".
  if (printer.empty()) {
    state.problems.push_back("No printer of this model is installed.");
    return state;
  }
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &handle, nullptr)) {
    state.problems.push_back("The printer \"" + printer + "\" is not installed.");
    return state;
  }
  std::vector<BYTE> buffer;
  // When this read fails, found stays false and jobs stays 0, so the job scan below is skipped.
  if (Fill(&buffer, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterA(handle, 2, b, size, needed); })) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    state.found = true;
    state.driver = info->pDriverName ? info->pDriverName : "";
    state.port = info->pPortName ? info->pPortName : "";
    state.status = info->Status;
    state.jobs = info->cJobs;
    state.problems = StatusProblems(info->Status);
    if (state.port.empty()) state.problems.push_back("The printer has no port.");
  } else {
    state.problems.push_back("The printer \"" + printer + "\" cannot be read.");
  }
  DWORD count = 0;
  std::vector<BYTE> jobs;
  // Scans at most 256 jobs from position 0. Only the first stuck job is reported, so this adds at
  // most one line.
  if (state.jobs && Fill(&jobs, [&](BYTE* b, DWORD size, DWORD* needed) {
        return EnumJobsA(handle, 0, 256, 1, b, size, needed, &count);
      })) {
    const auto* job = reinterpret_cast<const JOB_INFO_1A*>(jobs.data());
    const DWORD stuck = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT | JOB_STATUS_BLOCKED_DEVQ |
                        JOB_STATUS_USER_INTERVENTION;
    for (DWORD i = 0; i < count; ++i)
      if (job[i].Status & stuck) {
        state.problems.push_back("A print job is stuck: \"" +
                                 std::string(job[i].pDocument ? job[i].pDocument : "") + "\".");
        break;
      }
  }
  // Reached on every path after OpenPrinterA succeeded, so the handle is always closed.
  ClosePrinter(handle);
  return state;
}

}  // namespace diagnosis
