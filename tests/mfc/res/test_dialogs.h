// Ids of the mini-MFC test templates.
#pragma once
#define IDD_TEST 100
#define IDD_CHILD 101
#define IDD_EXT_ONLY 200
#define IDS_EXT_TEXT 300
#define IDC_EDIT 1001
#define IDC_OPEN 1002
#define IDC_LABEL 1003
#define IDC_CHILD_EDIT 1101
