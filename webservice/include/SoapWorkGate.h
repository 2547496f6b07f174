// How many commands do their SOAP work at once. Under Wine the C runtime's
// heap lock makes its waiters spin: 64 commands reading and freeing their
// answers together burn every core and take a hundred times as long as 8.
// A few at a time get through far sooner. A command holds the gate while it
// works and lets it go whenever it waits on its socket, so a silent server
// or a slow answer holds no other command up.
#pragma once

class CSoapWorkGate {
public:
    // One command's work, on the thread that runs it (nests).
    class Work {
    public:
        Work();
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;
    };
    // Inside Work: a wait on the command's socket.
    class SocketWait {
    public:
        SocketWait();
        ~SocketWait();
        SocketWait(const SocketWait&) = delete;
        SocketWait& operator=(const SocketWait&) = delete;

    private:
        bool m_away = false;
    };
    static constexpr int kAtOnce = 4;
};
