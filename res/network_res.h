// Resource ids of the network pages and the device-connect page (network.rc). Plain #defines only, so that
// the resource compiler can read it.
#pragma once

// Dialog templates.
#define IDD_DEVICE_CONNECT 132   // device-connect page: Next only
#define IDD_ADD_TCPIP_PORT 139   // port page: found printers, shared printer, new TCP/IP port
#define IDD_SET_IP 140           // IP-setting page
#define IDD_SELECT_NET 141       // choice page: five radio buttons
#define IDD_SEARCH_WINDOW 142    // search window shown while a search runs
#define IDD_COMMUNITY 143        // community-name dialog

// Port page (IDD_ADD_TCPIP_PORT).
#define IDC_PORT_RADIO_TCPIP 1201
#define IDC_PORT_RADIO_UNC 1202
#define IDC_PORT_RADIO_ADDPORT 1203
#define IDC_PORT_STATIC_SELECTPORT 1204
#define IDC_PORT_STATIC_SELECTPORT_DESC 1205
#define IDC_PORT_LIST 1206
#define IDC_PORT_BTN_SETIP 1207
#define IDC_PORT_UPDATE 1208
#define IDC_PORT_STATIC_UNC 1209
#define IDC_PORT_STATIC_UNC_DESC 1210
#define IDC_PORT_EDIT_UNCNAME 1211
#define IDC_PORT_BTN_UNCBROWSE 1212
#define IDC_PORT_STATIC_INSERT_IP 1213
#define IDC_PORT_STATIC_INSERT_IP_DESC 1214
#define IDC_PORT_EDIT_IP 1215
#define IDC_PORT_STATIC_IP 1216
#define IDC_PORT_EDIT_PORTNAME 1217
#define IDC_PORT_STATIC_PORTNAME 1218
#define IDC_PORT_EDIT_IP_NAME 1219
#define IDC_PORT_STATIC_IP_NAME 1220
#define IDC_PORT_ADVANCED 1221

// IP-setting page (IDD_SET_IP).
#define IDC_SETIP_LIST 1230
#define IDC_SETIP_UPDATE 1231
#define IDC_SETIP_EDIT_MACADDR 1232
#define IDC_SETIP_IPADDRESS 1233
#define IDC_SETIP_SUBNET 1234
#define IDC_SETIP_GATEWAY 1235
#define IDC_SETIP_BTN_SETIP 1236
#define IDC_SETIP_BTN_EWS 1237

// Choice page (IDD_SELECT_NET): radios 0 to 4.
#define IDC_CHOICE_RADIO_0 1240

// Search window (IDD_SEARCH_WINDOW).
#define IDC_SEARCH_ANIMATION 1250
#define IDC_SEARCH_TEXT 1251

// Community dialog (IDD_COMMUNITY).
#define IDC_COMMUNITY_EDIT 1260
#define IDC_COMMUNITY_OK 1261
#define IDC_COMMUNITY_CANCEL 1262
#define IDC_COMMUNITY_ICON 1263
