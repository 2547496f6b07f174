// A thread of its own that closes the message boxes of another thread.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "ui_harness.h"

// Closes the message boxes of a thread from another one, except the one
// the test keeps open as the wait itself; remembers their texts.
class BoxCloser {
public:
    explicit BoxCloser(DWORD threadId) : m_threadId(threadId), m_thread([this] { Run(); }) {}
    ~BoxCloser() {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<HWND> keep{nullptr};
    std::atomic<bool> armed{true};  // off: closes nothing yet
    int Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const auto& t : m_texts) n += t == text;
        return n;
    }

private:
    // A message box's text line is a static control; a dialog of ours may
    // have a group box with the same id.
    static bool IsMessageBox(HWND h) {
        HWND text = ::GetDlgItem(h, 0xFFFF);
        return uih::ClassOf(h) == "#32770" && text && lstrcmpiA(uih::ClassOf(text).c_str(), "Static") == 0;
    }
    void Run() {
        while (!m_stop) {
            for (HWND box : uih::TopWindows(m_threadId)) {
                if (!armed.load() || box == keep.load() || !IsMessageBox(box)) continue;
                std::string text = uih::MessageBoxText(box);
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    bool known = false;
                    for (HWND h : m_closed) known = known || h == box;
                    if (!known) {
                        m_closed.push_back(box);
                        m_texts.push_back(text);
                    }
                }
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(30);
        }
    }
    DWORD m_threadId;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<HWND> m_closed;
    std::vector<std::string> m_texts;
    std::thread m_thread;
};
