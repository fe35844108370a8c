#pragma once

#include "platform/MessageBoxSink.h"

#include <deque>
#include <functional>
#include <vector>

// Installed for its lifetime in place of the screen: records every box and
// answers from a script (IDOK, or IDNO for a question, once it runs out).
// WhileOpen, when set, runs as if the user or a timer acted while the box
// was on the screen.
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
    std::function<void(const TMessageBoxRequest&)> WhileOpen;
};
