// Dialog classes (CDialog lives in afxwin.h).
#pragma once
#include "afxwin.h"
