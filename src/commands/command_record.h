// The command record that travels from pages, objects and command sections to the command engine, the
// window messages private to setup, and reading a command record from a configuration section.
#pragma once
#include <windows.h>

#include "core/command_record.h"

class CProfileReader;

// Window messages private to setup (WM_USER range).
enum : UINT {
  WM_RUN_COMMAND = 0x07F3,          // wizard: run the COMMAND_RECORD whose address is in lParam
  WM_SET_DESCRIPTION = 0x07F4,      // a page: show a text in the description area (empty: restore)
  WM_INSTALL_PROGRESS = 0x07F5,     // install page: wParam 2 started, 0 failed, 1 succeeded, 6 all done
  WM_SEARCH_RESULT = 0x07F6,        // network page: the search thread has ended
  WM_CANCEL_REQUEST = 0x07F7,       // wizard: run CT_DLG_CANCEL
  WM_END_WAIT = 0x07F8,             // wizard: re-enable; wParam 1 also to the foreground
  WM_NAVIGATE = 0x07FA,             // wizard: wParam -1 back; else open the page named in lParam
  WM_PROGRESS = 0x07FB,             // init, language or copy page: start (60 or 90, count) or a step
  WM_PNP_WAIT_DONE = 0x07FC,        // device-connect page: PnP wait thread ended
  WM_PRINTER_ON_PARALLEL = 0x07FD,  // device-connect page: polling thread found a printer
  WM_DEVICE_ARRIVED = 0x07FE,       // warning dialog of the device-connect page
  WM_COPY_DONE = 0x07FF,            // copy page: copy worker finished
  WM_COPY_TEXT = 0x0800,            // copy page: wParam 1 description, 0 file path
  WM_ANOTHER_INSTANCE = 0x0802,     // wizard: bring to the front
  WM_START = 0x0803,                // wizard: wParam 1 start, 0 failure
  WM_SYSTEM_UPDATE_DONE = 0x0804,   // install page: system-update thread ended
  WM_INIT_DONE = 0x0805,            // init window: wParam 1 success, 0 failure
  WM_PREPARE_WIZARD = 0x0807,       // start-up window: prepare the wizard; zero answer is failure
  WM_REFILL_RESULT_LIST = 0x0808,   // a page: result-list objects show the selected items again
  WM_LEAVING_PAGE = 0x0809,         // children of the component page
};

// Reads a command record from section of reader: CMD_TYPE and CMD_PARAM1 .. CMD_PARAM<lastParam> (each
// expanded; missing ones stay empty) into record, which is cleared first. False when the section has no
// CMD_TYPE key (the parameters found are still read).
bool ReadCommandRecord(CProfileReader& reader, const char* section, int lastParam, COMMAND_RECORD* record);
