// Command sections of the sample product.
[INSTALL_START_INFO]
CT_OPEN_DLG = NORMAL.WELCOME

// The Install button of the information page: the item records of the chosen items (by the component
// page, else by their state), then the copy and install pages.
[INSTALL_SELECTED]
CT_SET_SETUP_TYPE = INSTALL
CT_WRITE_ITEM_INFO
CT_OPEN_DLG = COPYFILE.FILES

// The setup types of the setup-type page.
[TYPE_STANDARD]
CT_SET_SETUP_TYPE = INSTALL
CT_OPEN_DLG = NORMAL.INFO

[TYPE_CUSTOM]
CT_SET_SETUP_TYPE = INSTALL
CT_OPEN_DLG = CUSTOM.COMPONENTS

[TYPE_NETWORK]
CT_SET_SETUP_TYPE = INSTALL
CT_OPEN_DLG = ADD_TCPIP_PORT.NETWORK

// A start with /U: the installed items to remove.
[REMOVE_BEGIN]
CT_SET_SETUP_TYPE = UNINST
CT_OPEN_DLG = CUSTOM.REMOVE

// A start after an install: the installed items to repair.
[REPAIR_BEGIN]
CT_SET_SETUP_TYPE = REINST
CT_OPEN_DLG = CUSTOM.REPAIR

// ---- files copied with the items ----

[COPY_FILE_INFO]
COPY.MANUAL
COPY.README
COPY.INSTALLER
COPY.INSTALLER.DATA
COPY.INSTALLER.STRING

// The installer itself goes into the install folder, from where Windows' add/remove list starts the uninstall.
[COPY.INSTALLER]
DESCRIPTION = @COPY_INSTALLER@
SOURCE = $SRC_DIR$
DESTINATION = $DEST_DIR$\Install
COPY_SUBDIR = 0

[COPY.INSTALLER.DATA]
DESCRIPTION = @COPY_INSTALLER@
SOURCE = $SRC_DIR$\data
DESTINATION = $DEST_DIR$\Install\data
COPY_SUBDIR = 0

[COPY.INSTALLER.STRING]
DESCRIPTION = @COPY_INSTALLER@
SOURCE = $SRC_DIR$\data\String
DESTINATION = $DEST_DIR$\Install\data\String
COPY_SUBDIR = 0

[COPY.MANUAL]
DESCRIPTION = @COPY_MANUAL@
SOURCE = $SRC_DIR$\data\Manual\$LANG_ABBR$
DESTINATION = $DEST_DIR$\Manual
COPY_SUBDIR = 1

[COPY.README]
DESCRIPTION = @COPY_README@
SOURCE = $SRC_DIR$\data\Readme\$LANG_ABBR$
DESTINATION = $DEST_DIR$\Readme
COPY_SUBDIR = 0

// On 64-bit Windows 7 and later the read-me goes beside the 64-bit driver files.
[COPY.README.WIN764]
DESCRIPTION = @COPY_README@
SOURCE = $SRC_DIR$\data\Readme\$LANG_ABBR$
DESTINATION = $DEST_DIR$\x64\Readme
COPY_SUBDIR = 0
DELETE = 1

// ---- shortcuts ----

[SHORTCUT.MANUAL]
NAME = @SHORTCUT_MANUAL@
TARGET = "$DEST_DIR$\Manual\manual.txt"
FOLDER_NAME = %MFG_NAME% CV-2400
DESCRIPTION = @SHORTCUT_MANUAL_DESC@

[SHORTCUT.MONITOR]
NAME = @SHORTCUT_MONITOR@
TARGET = $DEST_DIR$\Utility\cvmon.exe
ARGUMENT = /tray
FOLDER_NAME = %MFG_NAME% CV-2400
GROUP = DESKTOP
DESCRIPTION = @SHORTCUT_MONITOR_DESC@

// ---- records ----

// The entry of Windows' add/remove list, written by the install update and removed with the product.
[ADD_REG.UNINSTKEY]
KEYNAME = Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane CV-2400 Printer Software
VALUE = REG_SZ, DisplayName, Corvane CV-2400 Printer Software
VALUE = REG_SZ, Publisher, Corvane
VALUE = REG_SZ, DisplayVersion, 1.00.0012
VALUE = REG_SZ, InstallLocation, $DEST_DIR$
VALUE = REG_SZ, UninstallString, "$DEST_DIR$\Install\Setup.exe" /U
