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
    HANDLE parent = testutil::StartProcess(exe + " --port 0");
    ASSERT_TRUE(parent);
    HANDLE watcher = testutil::StartProcess(exe + " --port 0 --parent-pid " + std::to_string(GetProcessId(parent)));
    ASSERT_TRUE(watcher);
    EXPECT_EQ(WaitForSingleObject(watcher, 1500), (DWORD)WAIT_TIMEOUT) << "the watcher runs while its parent does";
    TerminateProcess(parent, 0);
    CloseHandle(parent);
    EXPECT_EQ(WaitForSingleObject(watcher, 20000), (DWORD)WAIT_OBJECT_0);
    TerminateProcess(watcher, 9);
    CloseHandle(watcher);
}

TEST_F(Control, DelaysAreBounded) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "delay", 1, 999999));
    int status = 0;
    std::string body;
    ASSERT_TRUE(Service().Get("/control/scenarios", status, body));
    EXPECT_EQ(body, "download\tdelay\t1\t60000\n");
}

TEST(ServiceProcess, ListensOnTheGivenPort) {
    // A port that was free a moment ago.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    ASSERT_EQ(bind(probe, (sockaddr*)&addr, sizeof(addr)), 0);
    ASSERT_EQ(getsockname(probe, (sockaddr*)&addr, &len), 0);
    int port = ntohs(addr.sin_port);
    closesocket(probe);

    std::string portFile = testutil::MakeTempFolder("sample_port") + "port";
    HANDLE process = testutil::StartProcess("\"" + testutil::ExeFolder() + "NimbrelSampleService.exe\" --port " +
                                            std::to_string(port) + " --port-file \"" + portFile + "\"");
    ASSERT_TRUE(process);
    std::string reported;
    for (int i = 0; i < 1500 && reported.empty(); ++i) {
        reported = testutil::ReadFile(portFile);
        if (reported.empty()) Sleep(20);
    }
    EXPECT_EQ(atoi(reported.c_str()), port);
    sampleservice::SampleService attached;
    attached.Attach(port);
    EXPECT_TRUE(attached.IsRunning());
    int status = 0;
    std::string body;
    EXPECT_TRUE(attached.Get("/control/stop", status, body));
    EXPECT_EQ(WaitForSingleObject(process, 10000), (DWORD)WAIT_OBJECT_0) << "stop ends the process by itself";
    DWORD code = 99;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process);
}
