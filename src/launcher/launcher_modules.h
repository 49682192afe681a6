// Entry points of the modules launcher.exe loads by name, declared once for the program and the modules.
#pragma once
#include <windows.h>

#define LAUNCHER_MODULE_CALL __stdcall

extern "C" {
// UsbIo.dll: opens the USB printer with the given model identifier on the given port ("USB001");
// returns a device handle for DeviceIoControl, or null.
typedef HANDLE(LAUNCHER_MODULE_CALL* GetUSBHandleFn)(const char* modelId, const char* portName);
// IQlmSupp_<LANG>.dll: takes the printer's serial number and the caller's supplier parameter.
typedef BOOL(LAUNCHER_MODULE_CALL* GetSupplierInfoFn)(const char* serialNumber, const char* supplierParam);
}
