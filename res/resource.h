// Resource ids of setup.exe. Shared by the resource script and the C++ code; plain #defines only, so that
// the resource compiler can read it.
#pragma once

// Program icon and the frame window's resource (its title string).
#define IDR_MAINFRAME 128
// Hand cursor over buttons and links.
#define IDC_HAND_CURSOR 131

// Icons of the install page's status rows: five frames of the working animation, failed, succeeded, initial.
#define IDI_INSTALL_FRAME0 6071
#define IDI_INSTALL_FRAME1 6072
#define IDI_INSTALL_FRAME2 6073
#define IDI_INSTALL_FRAME3 6074
#define IDI_INSTALL_FRAME4 6075
#define IDI_INSTALL_FAILED 6076
#define IDI_INSTALL_SUCCEEDED 6077
#define IDI_INSTALL_INITIAL 6078

// Dialog templates.
#define IDD_BACKGROUND 102   // backdrop window behind the wizard
#define IDD_NORMAL_PAGE 130  // generic page: no controls of its own, everything is configured objects
#define IDD_INIT_WINDOW 131  // the window shown while the items load: caption and progress bar
#define IDD_MESSAGE_BOX 133  // the program's own message box
#define IDD_COPYFILE 135     // file-copy page: progress bar and cancel button
#define IDD_INSTALL 136      // install page: status rows (made at run time) and a cancel button
#define IDD_INSTALL1 146     // install page: state line, progress bar and result list
#define IDD_DEST_DIR 147     // destination-folder panel placed on a page

// Controls of the page templates.
#define IDC_BUTTON_NEXT 1004

// Controls of the file-copy page (IDD_COPYFILE).
#define IDC_COPY_PROGRESS 1000
#define IDC_COPY_CANCEL 1028

// Controls of the INIT window (IDD_INIT_WINDOW).
#define IDC_INIT_PROGRESS 1000

// Controls of the install pages (IDD_INSTALL, IDD_INSTALL1).
#define IDC_INSTALL_CANCEL 1013
#define IDC_INSTALL_PROGRESS 1060
#define IDC_INSTALL_STATE 1061
#define IDC_INSTALL_RESULT 1064

// Controls of the message box (IDD_MESSAGE_BOX).
#define IDC_MSGBOX_ICON 1006
#define IDC_MSGBOX_OK 1079
#define IDC_MSGBOX_CANCEL 1080

// Controls of the destination-folder panel (IDD_DEST_DIR).
#define IDC_DEST_DESC 1002
#define IDC_DEST_PATH 1066
#define IDC_DEST_BROWSE 1067
#define IDC_DEST_ICON 1068

// Controls that the dialog base creates at run time on every dialog.
#define IDC_MODAL_NEXT 0xEFFF
#define IDC_MODAL_OK 0xEFFE
#define IDC_MODAL_BACK 0xEFFD
#define IDC_MODAL_CANCEL 0xEFFC
#define IDC_DESCRIPTION 0xFFFF

// The link-icon bitmaps are resources named by text ("IDB_OFF_BUTTON", "IDB_ON_BUTTON",
// "IDB_CLICKED_BUTTON"), like the bitmaps that the configuration names in the resource module.
