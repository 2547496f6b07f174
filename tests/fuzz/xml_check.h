// An XML 1.0 well-formedness check of our own, independent of the SOAP
// runtime: the fuzzer's judge of which mutated answers must be refused.
// Stricter than XML only where a SOAP message is: no document type
// declaration.
#pragma once
#include <string>

namespace fuzz {
// True when doc (UTF-8) is one well-formed document; otherwise false with
// the first fault and its offset in *why.
bool IsWellFormed(const std::string& doc, std::string* why = nullptr);
}
