// QuarnSkin.dll: the skinned dialogs and controls.
#pragma once
#include "QuarnSkinDef.h"
#include "GdiToolBox.h"
#include "QnColourButton.h"
#include "QnListCtrl.h"
#include "QnPageOptionDlg.h"
#include "QnTreeCtrl.h"
#include "RichStatic.h"
#include "SkinDlgBase.h"
#include "SkinScrollWnd.h"
