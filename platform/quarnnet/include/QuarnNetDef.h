// Export macro of QuarnNet.dll.
#pragma once
#include <afxstr.h>

#ifndef QNNETAPI
#ifdef QUARNNET_BUILD
#define QNNETAPI __declspec(dllexport)
#else
#define QNNETAPI __declspec(dllimport)
#endif
#endif
