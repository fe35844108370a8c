#pragma once

#include "platform/MessageBoxSink.h"

#include <deque>
#include <functional>
#include <vector>

// Installed for its lifetime in place of the screen: records every box and
// answers from a script (IDOK, or IDNO for a question, once it runs out).
// While a box is open, as if the user or a timer acted meanwhile, it first
// runs the next of Actions (an empty one does nothing), then WhileOpen when set.
class TMessageBoxRecorder : public TMessageBoxSink
{
public:
    TMessageBoxRecorder() { SetMessageBoxSink(this); }
    ~TMessageBoxRecorder() override { SetMessageBoxSink(nullptr); }
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    int Show(const TMessageBoxRequest& request) override
    {
        Requests.push_back(request);
        if (!Actions.empty()) {
            const std::function<void()> action = std::move(Actions.front());
            Actions.pop_front();
            if (action)
                action();
        }
        if (WhileOpen)
            WhileOpen(request);
        if (!Answers.empty()) {
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return (request.Flags & 0x0F) == MB_YESNO ? IDNO : IDOK;
    }

    std::vector<TMessageBoxRequest> Requests;
    std::deque<int> Answers;
    std::deque<std::function<void()>> Actions;
    std::function<void(const TMessageBoxRequest&)> WhileOpen;
};
