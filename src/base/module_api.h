// The entry points of the external modules that setup loads by path and calls by exported name: one
// declaration shared by setup (which binds them with GetProcAddress) and by the modules (which export
// them).
//
// Calling convention: every entry point, and the discovery callback that setup hands to the network
// manager, is __stdcall (MODULE_CALL). Modules export the plain names, without the "_name@N" stdcall
// decoration: link them with -Wl,--kill-at (or list the names in a .def file). Texts are narrow (ANSI),
// NUL-terminated; "out" buffers have the sizes given below and a module never writes past them.
//
// A module defines an entry point like this, so that the compiler checks it against its type here:
//   extern "C" __declspec(dllexport) int MODULE_CALL MyInstall(int, const char*, const char*, int);
//   static_assert(std::is_same<decltype(&MyInstall), PFN_MyInstall>::value, "");
#pragma once
#include <windows.h>

#define MODULE_CALL __stdcall

namespace module_api {
// Out buffers that setup hands to the modules.
const size_t kPortListSize = 16384;   // GetDevicePort: port names, each NUL-terminated, one after another
const size_t kDeviceIdSize = 16384;   // MyGetDeviceIDFromPort, MyGetPrinterDesc, MyGetPrinterDescAdv
const size_t kIpxAddressSize = 260;   // MyGetIPX, MyGetIPXAdv
const size_t kWspAddressSize = 260;   // WSP_Start: the printer's IP address
const size_t kPortNameSize = 260;     // each of the three names of MySetNetworkPort(Ex/Adv)'s name block
const size_t kNetPrinterRecordSize = 65;  // GetNetPrinter: one record of the IP-setting list
}  // namespace module_api

extern "C" {

// Discovery callback of SnmpDiscovery/SnmpDiscoveryAdv, called once per printer found: printer name,
// device ID, MAC address, IPv4 address, IPv6 address (texts may be empty, never null). Returns 1.
typedef int(MODULE_CALL* PFN_SnmpDiscoveryCallback)(const char* name, const char* deviceId, const char* mac,
                                                     const char* ipv4, const char* ipv6);

// ---- Utility module (Cvutil.dll) ----
// mfg, mdl, vidpid of the model; ports receives kPortListSize bytes; *count: number of ports (-1: no USB).
typedef int(MODULE_CALL* PFN_GetDevicePort)(const char* mfg, const char* mdl, const char* vidpid, char* ports,
                                            DWORD* count);
// mfgMdl: manufacturer and model joined without separator.
typedef int(MODULE_CALL* PFN_StartPreventPnP)(const char* mfgMdl);
typedef int(MODULE_CALL* PFN_EndPreventPnP)(const char* mfgMdl);
typedef int(MODULE_CALL* PFN_RemoveHardwareWizardDialog)(void);
typedef int(MODULE_CALL* PFN_MySetForegroundNHWdDialog)(void);
typedef int(MODULE_CALL* PFN_SystemRefresh)(const char* mfgMdl, const char* vidpid);
typedef int(MODULE_CALL* PFN_RemoveUnknownDev)(const char* mfgMdl, const char* vidpid);
// Writes the key (path under HKEY_LOCAL_MACHINE) to the .reg file; reserved is 0. Nonzero: written.
typedef int(MODULE_CALL* PFN_SaveFile)(const char* regFile, const char* keyPath, int reserved);
// Free space of the directory in megabytes; 0: no value.
typedef DWORD(MODULE_CALL* PFN_GetDiskFreeSpaceCV)(const char* directory);
// deviceId receives kDeviceIdSize bytes. Nonzero: it holds the printer's IEEE 1284 device ID.
typedef int(MODULE_CALL* PFN_MyGetDeviceIDFromPort)(const char* port, char* deviceId);

// ---- Installer module (Cvrun.dll) ----
// reserved is 0; root: the Installing key path; itemKey: "<root>\Items\<item key>"; installed: 0 or 1.
typedef int(MODULE_CALL* PFN_MyInstall)(int reserved, const char* root, const char* itemKey, int installed);
// shortcutKey: "<root>\Shortcut\<section>". Nonzero: created.
typedef int(MODULE_CALL* PFN_MyCreateShortCut)(int reserved, const char* root, const char* shortcutKey);

// ---- Diagnosis and test-page modules (Cvdiag.dll) ----
typedef int(MODULE_CALL* PFN_Diagnosis)(const char* mfg, const char* printer, const char* mdl,
                                        const char* vidpid);
// reserved is 0. 1: not done (setup then calls Diagnosis).
typedef int(MODULE_CALL* PFN_DiagnosisEx)(const char* mfg, const char* printer, const char* mdl,
                                          const char* vidpid, int reserved);
// -1: failed (setup prints the system test page instead).
typedef int(MODULE_CALL* PFN_PrintTestPage)(const char* printer, const char* text, const char* url,
                                            const char* resourceModule, const char* bitmap);
typedef int(MODULE_CALL* PFN_MetaTestPage)(const char* printer, const char* metafile);
typedef int(MODULE_CALL* PFN_PrintPrnFile)(const char* printer, const char* printFile);

// ---- Network manager module (CvNetMan.dll) ----
typedef int(MODULE_CALL* PFN_SnmpDiscoveryAdv)(PFN_SnmpDiscoveryCallback callback, const char* community);
typedef int(MODULE_CALL* PFN_SnmpDiscovery)(PFN_SnmpDiscoveryCallback callback);
// address: IP text or port; deviceId receives kDeviceIdSize bytes. 0: success; 1, 2, 4096: failures.
typedef int(MODULE_CALL* PFN_MyGetPrinterDescAdv)(const char* address, char* deviceId, int publicOid,
                                                  const char* community);
typedef int(MODULE_CALL* PFN_MyGetPrinterDesc)(const char* address, char* deviceId, int flag);
// ipx receives kIpxAddressSize bytes. Nonzero: success.
typedef int(MODULE_CALL* PFN_MyGetIPXAdv)(const char* ip, char* ipx, const char* community);
typedef int(MODULE_CALL* PFN_MyGetIPX)(const char* ip, char* ipx);
// names: three kPortNameSize-byte names one after another (monitor file, IPX address, SNMP file).
// standardMonitor: 1 when no own monitor file is configured. Nonzero: the port exists.
typedef int(MODULE_CALL* PFN_MySetNetworkPortAdv)(const char* port, const char* ip, const char* thirdAddress,
                                                  const char* ipx, const char* monitor, const char* names,
                                                  const char* mutexName, int standardMonitor,
                                                  const char* community);
typedef int(MODULE_CALL* PFN_MySetNetworkPortEx)(const char* port, const char* ip, const char* thirdAddress,
                                                 const char* ipx, const char* monitor, const char* names,
                                                 const char* mutexName, int standardMonitor);
typedef int(MODULE_CALL* PFN_MyDelNetworkPort)(const char* port, const char* mutexName, int standardMonitor);

// ---- IP-setting module (Setip.dll) ----
// records: kNetPrinterRecordSize-byte records, or null to ask for the count; *size: buffer size in bytes.
// 1: failure; anything else: success with *count set.
typedef int(MODULE_CALL* PFN_GetNetPrinter)(BYTE* records, DWORD* size, DWORD* count);
// mac: 12 upper-case hex digits. 0: success; other values are error codes.
typedef int(MODULE_CALL* PFN_SetIP)(const char* ip, const char* gateway, const char* mask, const char* mac);

// ---- Wireless set-up module (cvwsp.dll) ----
// mode is 1; ip receives the printer's IP address (ipSize bytes, kWspAddressSize). 0: success.
typedef int(MODULE_CALL* PFN_WSP_Start)(const char* rootDir, const char* mfg, const char* mdl,
                                        const char* langAbbr, int mode, const char* community, char* ip,
                                        int ipSize);

// ---- Pre-installer module (CVpre.dll) ----
// commandLine: "/P %s /S %s /D %s /R %s /L %s /A %s"; owner: a window or null. Result not used.
typedef int(MODULE_CALL* PFN_Preinstall)(const char* commandLine, HWND owner);

// ---- Remote-install module (Cvrmtint.dll) ----
// Entry point of the remote-install module (Cvrmtint.dll), called by the remote-install worker:
//   owner        the wizard window (null in a silent run)
//   computers    the computer addresses, each NUL-terminated, one after another; count of them
//   user, password, domain   the credentials of Remote_Info
//   commandLine  "<program base name>.exe /Remote"
//   regFile      the exported installing key (RtReg.reg in the temporary folder)
//   programDir   the program folder
// The result is not used.
typedef int(MODULE_CALL* PFN_DoRemoteInstall)(HWND owner, const char* computers, int count, const char* user,
                                              const char* password, const char* domain,
                                              const char* commandLine, const char* regFile,
                                              const char* programDir);
// The command engine calls it in a frame of its own, so a module that declares it differently cannot
// unbalance the caller's stack.

// Entry points that setup resolves and holds but never calls (SystemRefreshOnly, GetNetworkPrinter,
// MySetNetworkPort, MyDelNetworkMonitor, MyVerifyPrinter, GetNetworkPrinterAdv, MyVerifyPrinterAdv,
// CheckRemoteAdmin, CheckLogonUser, VerifyNetworkPrinter): their arguments are the module's own business;
// setup keeps them as FARPROC.

}  // extern "C"
