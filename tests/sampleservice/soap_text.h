// Hand-written SOAP requests and a minimal reader of the service's
// answers, so these tests need none of the module's client code.
#pragma once
#include <string>
#include <vector>

namespace soaptext {

// An envelope around one body element, as the module's client writes it.
std::string Envelope(const std::string& body);
// A POST of `envelope` to `path` with the module's headers.
std::string Post(const std::string& envelope, const std::string& path = "/vornapp/webservice/nimbrel/QNNimbrelWithEnterprise",
                 const std::string& extraHeaders = std::string());

// Contents of every <tag>...</tag> (or <tag/>) of `xml` at any depth, in
// document order; the tag must not nest inside itself.
std::vector<std::string> All(const std::string& xml, const std::string& tag);
// The first such content; `found` false when there is none.
std::string First(const std::string& xml, const std::string& tag, bool* found = nullptr);
bool Has(const std::string& xml, const std::string& tag);
// XML character references and the five entities.
std::string Unescape(const std::string& text);

// Decodes a chunked body; false when it is malformed.
bool Dechunk(const std::string& body, std::string& out);
// Inflates a gzip body.
bool Gunzip(const std::string& body, std::string& out);

}
