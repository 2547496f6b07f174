// Maps a download path to a file of the data folder. Only files the
// catalogue lists are served, and only by plain names.
#pragma once
#include "catalogue.h"
#include <string>

namespace sample {

// True for a plain file name: no separators, drive, stream or wildcard
// characters, no control bytes, not "." or "..", no trailing dot or blank,
// no reserved device name (CON, NUL, COM1, ...).
bool IsPlainFileName(const std::string& name);

// "/files/<name>" or "/pictures/<name>" (percent-encoded) to the full path
// of a catalogued file inside dataFolder; false for anything else.
bool ResolveDownload(const Catalogue& catalogue, const std::string& dataFolder, const std::string& urlPath,
                     std::string& fullPath, std::string& contentType);

}
