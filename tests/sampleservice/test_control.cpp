// The control helper and the control interface: start, scenarios, log,
// stop, and the watch on the parent process.
#include <winsock2.h>
#include "service_fixture.h"
#include "test_util.h"

using Control = RunningService;

TEST_F(Control, AddressesNameTheRunningService) {
    int port = Service().Port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(Service().HostAddress(), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(Service().BaseAddress(), Service().HostAddress() + "/vornapp/");
    EXPECT_EQ(Service().Endpoint(), Service().HostAddress() + sampleservice::kDefaultPath);
}

TEST_F(Control, RefusesUnknownScenarioKindsAndMissingOperation) {
    EXPECT_FALSE(Service().SetScenario(sampleservice::kGetInfoList, "explode"));
    EXPECT_FALSE(Service().SetScenario("", "session"));
    EXPECT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "session"));
    int status = 0;
    std::string body;
    ASSERT_TRUE(Service().Get("/control/scenarios", status, body));
    EXPECT_EQ(body, "getQNNimbrelInfoList\tsession\t1\t0\n");
    ASSERT_TRUE(Service().ClearScenarios());
    ASSERT_TRUE(Service().Get("/control/scenarios", status, body));
    EXPECT_EQ(body, "");
    ASSERT_TRUE(Service().Get("/control/nothing", status, body));
    EXPECT_EQ(status, 404);
}

TEST_F(Control, ScenarioOfAnotherOperationLeavesDownloadsAlone) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetTypeData, "http500", 0));
    int status = 0;
    std::string body;
    ASSERT_TRUE(Service().Get("/pictures/pic_1001.jpg", status, body));
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(Service().SetScenario(sampleservice::kAnyOperation, "http500"));
    ASSERT_TRUE(Service().Get("/pictures/pic_1001.jpg", status, body));
    EXPECT_EQ(status, 500);
}

TEST_F(Control, LogIsClearedAndControlRequestsAreNotLogged) {
    int status = 0;
    std::string body;
    ASSERT_TRUE(Service().Get("/pictures/pic_1001.jpg", status, body));
    ASSERT_TRUE(Service().Get("/control/ping", status, body));
    ASSERT_EQ(Service().ReadLog().size(), 1u);
    ASSERT_TRUE(Service().ClearLog());
    EXPECT_TRUE(Service().ReadLog().empty());
}

TEST_F(Control, OtherMethodsAndPathsAreRefusedAndLogged) {
    int status = 0;
    std::string headers, body;
    ASSERT_TRUE(Exchange("POST /elsewhere HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\n<a/>", status, headers, body));
    EXPECT_EQ(status, 404);
    ASSERT_TRUE(Exchange("DELETE /files/comp_1001.qcf HTTP/1.1\r\nHost: x\r\n\r\n", status, headers, body));
    EXPECT_EQ(status, 405);
    auto log = Service().ReadLog("other");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Get("path"), "/elsewhere");
    EXPECT_EQ(log[1].Get("method"), "DELETE");
}

TEST(ServiceProcess, StopEndsTheServiceAndFreesItsPort) {
    sampleservice::SampleService service;
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;
    int port = service.Port();
    service.Stop();
    EXPECT_FALSE(service.IsRunning());
    std::string response;
    EXPECT_FALSE(sampleservice::HttpExchange(port, "GET /control/ping HTTP/1.1\r\n\r\n", response, 2000));
}

TEST(ServiceProcess, BadDataFolderFailsTheStart) {
    std::string folder = testutil::MakeTempFolder("sample_empty");
    ASSERT_FALSE(folder.empty());
    int code = testutil::RunProcess("\"" + testutil::ExeFolder() + "NimbrelSampleService.exe\" --data \"" + folder + "\"", 30000);
    EXPECT_EQ(code, 1);
}

TEST(ServiceProcess, EndsWithItsParent) {
    // The parent is a plain service process, which this test can end.
    std::string exe = "\"" + testutil::ExeFolder() + "NimbrelSampleService.exe\"";
    testutil::ChildProcess parent(testutil::StartProcess(exe + " --port 0"));
    ASSERT_TRUE(parent);
    testutil::ChildProcess watcher(
        testutil::StartProcess(exe + " --port 0 --parent-pid " + std::to_string(GetProcessId(parent.Handle()))));
    ASSERT_TRUE(watcher);
    EXPECT_FALSE(watcher.WaitExit(1500)) << "the watcher runs while its parent does";
    parent.End();
    EXPECT_TRUE(watcher.WaitExit(20000)) << "the watcher did not end after its parent";
}

TEST_F(Control, DelaysAreBounded) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "delay", 1, 999999));
    int status = 0;
    std::string body;
    ASSERT_TRUE(Service().Get("/control/scenarios", status, body));
    EXPECT_EQ(body, "download\tdelay\t1\t60000\n");
}

TEST(ServiceProcess, ListensOnTheGivenPort) {
    // The port of a running service is certainly taken: a second service
    // given that port must fail to listen, which shows it used the number
    // given. (A port probed free and handed over could be taken meanwhile.)
    sampleservice::SampleService first;
    std::string error;
    ASSERT_TRUE(first.Start(&error)) << error;
    std::string portFile = testutil::MakeTempFolder("sample_port") + "port";
    testutil::ChildProcess second(testutil::StartProcess("\"" + testutil::ExeFolder() + "NimbrelSampleService.exe\" --port " +
                                                         std::to_string(first.Port()) + " --port-file \"" + portFile +
                                                         "\" --parent-pid " + std::to_string(GetCurrentProcessId())));
    ASSERT_TRUE(second);
    DWORD code = 99;
    ASSERT_TRUE(second.WaitExit(60000, &code)) << "a service given a port in use did not end";
    EXPECT_EQ(code, 1u) << "a service given a port in use must fail";
    EXPECT_EQ(testutil::ReadFile(portFile), "") << "no port is reported when listening failed";
    EXPECT_TRUE(first.IsRunning());
    int status = 0;
    std::string body;
    EXPECT_TRUE(first.Get("/control/ping", status, body) && status == 200) << "the first service no longer answers";
}

TEST(ServiceProcess, StopIsAnsweredBeforeTheServiceEnds) {
    // The stop answer must be out before the process goes; under load the
    // process used to end first now and then.
    for (int i = 0; i < 5; ++i) {
        sampleservice::SampleService service;
        std::string error;
        ASSERT_TRUE(service.Start(&error)) << error;
        int status = 0;
        std::string body;
        EXPECT_TRUE(service.Get("/control/stop", status, body) && status == 200) << "no answer to stop, round " << i;
        // The helper's destructor ends the process on every way out.
        EXPECT_EQ(WaitForSingleObject(service.Process(), 20000), (DWORD)WAIT_OBJECT_0)
            << "stop did not end the service, round " << i;
    }
}
