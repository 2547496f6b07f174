// Export macro and shared constants of QuarnSkin.dll.
#pragma once
#include <afxwin.h>
#include <commctrl.h>
#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif
#if __has_include(<afxcmn.h>)
#include <afxcmn.h>
#endif

#ifndef QNSKINAPI
#ifdef QUARNSKIN_BUILD
#define QNSKINAPI __declspec(dllexport)
#else
#define QNSKINAPI __declspec(dllimport)
#endif
#endif

// The pager's page choice reaches its owner with the page in lParam.
#ifndef WM_PAGE_CHANGE
#define WM_PAGE_CHANGE (WM_USER + 502)
#endif
