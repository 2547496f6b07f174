// Shared pieces inside QuarnNet.dll.
#pragma once
#include <windows.h>
#include <string>
#include "QuarnNetDef.h"

namespace qn {
HMODULE Module();
// Folder of QuarnNet.dll with its trailing backslash.
std::string ModuleFolder();
// A setting as text (test value, environment, settings file, default).
std::string Setting(const char* name);
int SettingInt(const char* name, int fallback);
// Records a message shown to (or scripted for) the user.
void RecordPresented(const std::string& text);
}
