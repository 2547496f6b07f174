// Extension headers: the windowing and common-control classes.
#pragma once
#include "afxwin.h"
#include "afxcmn.h"
