// The skin library's controls that the library window uses.
#pragma once
#include "SkinDlgBase.h"
#include "GdiToolBox.h"
#include "QnListCtrl.h"
#include "QnTreeCtrl.h"
#include "SkinScrollWnd.h"
#include "RichStatic.h"
#include "QnPageOptionDlg.h"
