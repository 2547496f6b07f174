// The control interface tests use, on the service's own port (requests to
// it are not logged):
//   GET /control/ping                        "ok"
//   GET /control/scenario?op=&kind=&count=&ms=&text=
//                                            adds a scenario (400 for an unknown kind)
//   GET /control/scenarios                   lists them: op, kind, count, delay
//   GET /control/scenarios/clear
//   GET /control/log                         the request log, one line per request
//   GET /control/log/clear
//   GET /control/stop                        ends the service after this answer
#include "service.h"
#include <cstdlib>

namespace sample {

namespace {
std::string Ok(const std::string& body = "ok\n") {
    return MakeHttpResponse(200, "text/plain; charset=utf-8", body);
}
std::string Bad(const std::string& why) { return MakeHttpResponse(400, "text/plain; charset=utf-8", why + "\n"); }

int IntOr(const std::map<std::string, std::string>& q, const char* key, int fallback) {
    auto it = q.find(key);
    if (it == q.end() || it->second.empty()) return fallback;
    return atoi(it->second.c_str());
}
}

std::string AnswerControl(ServiceState& state, const HttpRequest& request, bool& stopAfter) {
    stopAfter = false;
    const std::string verb = request.path.substr(9);
    const auto query = sampletext::ParseQuery(request.query);
    if (verb == "ping") return Ok();
    if (verb == "scenario") {
        Scenario s;
        auto op = query.find("op");
        auto kind = query.find("kind");
        if (op == query.end() || op->second.empty()) return Bad("op missing");
        if (kind == query.end() || !IsScenarioKind(kind->second)) return Bad("unknown kind");
        s.op = op->second;
        s.kind = kind->second;
        s.count = IntOr(query, "count", 1);
        s.delayMs = IntOr(query, "ms", 0);
        auto text = query.find("text");
        if (text != query.end()) s.text = text->second;
        state.scenarios.Add(s);
        return Ok();
    }
    if (verb == "scenarios") {
        std::string body;
        for (const Scenario& s : state.scenarios.List())
            body += s.op + "\t" + s.kind + "\t" + std::to_string(s.count) + "\t" + std::to_string(s.delayMs) + "\n";
        return Ok(body);
    }
    if (verb == "scenarios/clear") {
        state.scenarios.Clear();
        return Ok();
    }
    if (verb == "log") return Ok(state.log.Text());
    if (verb == "log/clear") {
        state.log.Clear();
        return Ok();
    }
    if (verb == "stop") {
        // Stopping here would race the answer: the process could end first.
        stopAfter = true;
        return Ok();
    }
    return MakeHttpResponse(404, "text/plain", "no such control\n");
}

}
