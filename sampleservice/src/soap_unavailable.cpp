// Stands in for the SOAP side while the service schema is not built.
#include "service.h"

namespace sample {

void ServeSoap(ServiceState&, const HttpRequest& request, SoapExchange& exchange) {
    exchange.line.fields.emplace_back("path", request.path);
    exchange.response = MakeHttpResponse(501, "text/plain", "SOAP side not built\n");
}

}
