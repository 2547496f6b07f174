// Everything the module uses of QuarnNet.dll.
#pragma once
#include "QuarnNetDef.h"
#include "NetBase.h"
#include "SoapCommand.h"
#include "ProgressDeamon.h"
#include "QuarnException.h"
#include "QuarnHttpFile.h"
#include "CloudPicMng.h"
#include "CloudFunGuideMgr.h"
