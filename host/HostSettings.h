// The sample host's own settings: "NimbrelHost.ini" beside the executable
// (section [Host]), overridden by environment variables NIMBREL_HOST_<NAME>.
//   Major        the current major (discipline) name the host reports
//   HiddenTypes  big types the library must not offer, separated by ';'
//   GuideBig, GuideSmall, GuideTitle   the criteria of the guide-tip command
#pragma once
#include <string>
#include <vector>

std::string HostSetting(const char* name, const char* fallback = "");
std::vector<std::string> HostSettingList(const char* name);
// Folder of the host executable, with its trailing backslash.
std::string HostFolder();
