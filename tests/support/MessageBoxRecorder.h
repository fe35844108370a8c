#pragma once

#include "platform/MessageBoxSink.h"

#include <deque>
#include <vector>

// Installed for its lifetime in place of the screen: records every box and
// answers from a script (IDOK, or IDNO for a question, once it runs out).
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
        if (!Answers.empty()) {
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return (request.Flags & 0x0F) == MB_YESNO ? IDNO : IDOK;
    }

    std::vector<TMessageBoxRequest> Requests;
    std::deque<int> Answers;
};
