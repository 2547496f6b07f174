// One running sample service shared by the tests of a suite; each test
// starts with an empty log and no scenarios.
#pragma once
#include "SampleServiceControl.h"
#include <gtest/gtest.h>
#include <string>

class RunningService : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        service_ = new sampleservice::SampleService;
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(service_ && service_->IsRunning());
        ASSERT_TRUE(service_->ClearScenarios());
        ASSERT_TRUE(service_->ClearLog());
    }
    sampleservice::SampleService& Service() { return *service_; }

    // A raw request line and headers for a GET of `target` as it stands.
    std::string RawGet(const std::string& target) const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    }
    // Sends `request`; fills status, headers and body. False when no answer.
    bool Exchange(const std::string& request, int& status, std::string& headers, std::string& body) {
        std::string response;
        return sampleservice::HttpExchange(service_->Port(), request, response) &&
               sampleservice::SplitHttpResponse(response, status, headers, body);
    }

private:
    static sampleservice::SampleService* service_;
};
