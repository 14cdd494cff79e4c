// The resource and control ids of ZqUpdate's windows, shared by update.rc and the code.
#pragma once

// Plain macros, because the resource compiler reads them as well as the C++ code; a control's
// number must be the same in the dialog's template and in the code, or GetDlgItem finds nothing
// and clicks go unhandled.
#define IDI_UPDATE            102
#define IDD_UPDATE_MAIN       104
#define IDD_UPDATE_PROGRESS   147
#define IDD_ABOUT             148
#define IDD_GENERATOR         192

#define IDI_MARK_DONE         144
#define IDI_MARK_FAILED       145
#define IDI_MARK_BUSY         146

#define IDC_UPDATE_LIST       1062
#define IDC_UPDATE_BUTTON     1217
#define IDC_PROGRESS_LIST     1231
#define IDC_GEN_ROOT          1070
#define IDC_GEN_BROWSE        1071
#define IDC_GEN_GENERATE      1054
#define IDC_GEN_SAVE          1068
#define IDC_GEN_ABOUT         1055
#define IDC_GEN_ROOT_LABEL    1072
#define IDC_ABOUT_ICON        1080
#define IDC_ABOUT_NAME        1081
#define IDC_ABOUT_BUILD_LABEL 1082
#define IDC_ABOUT_BUILD       1083
