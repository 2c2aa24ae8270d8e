// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDD_ABOUT 100
#define IDC_ABOUT_TITLE 203
#define IDC_ABOUT_PICTURE 204
#define IDC_ABOUT_NOTICE 205
#define IDC_ABOUT_FREE 206
