// Resource ids of the pages that users walk through: component selection, setup type, licence, finish,
// test page and the two printer-settings pages, and the item list's state-image strips.
#pragma once

#define IDD_TEST_PAGE 137     // test-page page: question box and Yes/No
#define IDD_FINISH 138        // finish page: End, Online, Test Print, Reboot and the restart choice
#define IDD_CUSTOM 134        // component selection: item list, Check All, Change Param
#define IDD_SET_PRINTER 144   // printer table with cell controls and the server box
#define IDD_SELECT_TYPE 145   // setup type: five radio buttons
#define IDD_SET_PRINTER1 148  // one printer: name and default choice
#define IDD_LICENSE 149       // licence text with agree/decline

// Component selection (IDD_CUSTOM).
#define IDC_CUSTOM_LIST 1009
#define IDC_CUSTOM_CHECK_ALL 1077
#define IDC_CUSTOM_CHANGE_PARAM 1081

// Setup type (IDD_SELECT_TYPE): five radio buttons in one group.
#define IDC_TYPE_RADIO0 1054
#define IDC_TYPE_RADIO1 1055
#define IDC_TYPE_RADIO2 1056
#define IDC_TYPE_RADIO3 1057
#define IDC_TYPE_RADIO4 1058

// Licence (IDD_LICENSE).
#define IDC_LICENSE_TEXT 1087
#define IDC_LICENSE_AGREE 1084
#define IDC_LICENSE_DECLINE 1085

// Finish (IDD_FINISH).
#define IDC_FINISH_END 1019
#define IDC_FINISH_ONLINE 1021
#define IDC_FINISH_TESTPRINT 1052
#define IDC_FINISH_REBOOT 1069
#define IDC_FINISH_RESTART_NOW 1070
#define IDC_FINISH_RESTART_LATER 1071

// Test page (IDD_TEST_PAGE).
#define IDC_TESTPAGE_CHECK 1017
#define IDC_TESTPAGE_YES 1071
#define IDC_TESTPAGE_NO 1072

// Printer settings (IDD_SET_PRINTER, IDD_SET_PRINTER1).
#define IDC_SETPRN_LIST 1044
#define IDC_SETPRN_SERVER 1045
#define IDC_SETPRN1_NAME 1073
#define IDC_SETPRN1_TEXT 1002
#define IDC_SETPRN1_YES 1071
#define IDC_SETPRN1_NO 1072

#define IDC_PAGE_NEXT 1004
