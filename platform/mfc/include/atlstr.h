#pragma once
#include "afxstr.h"
