// ScriptedPrompter: the tests' prompter. Each prompt is recorded (kind, text, style, title)
// and answered from a script queued by the test; a window shown modally is handed to the
// scripted step, which acts on its real controls and closes it. An unscripted prompt fails the test.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/prompter.h"

namespace tabrook::testing {

struct Prompt {
    std::string kind;  // "message", "input", "file", "popup"
    std::string text;  // the prompt, or the dialog's title for a file dialog
    int style = 0;
    std::string title;
    ui::FileRequest file;  // for "file"
};

class ScriptedPrompter : public ui::Prompter {
public:
    // Queue the answers, in the order the prompts will come.
    void answerMessage(int answer) { messages_.push_back(answer); }
    void answerInput(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }
    void answerFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
    void choosePopupItem(std::string name) { popups_.push_back(std::move(name)); }
    void onModal(std::function<void(ui::Form&)> step) { modals_.push_back(std::move(step)); }
    // Message boxes that come without a queued answer get this one (default: none, a failure).
    void answerEveryMessage(int answer) { defaultMessage_ = answer; }

    const std::vector<Prompt>& prompts() const { return prompts_; }
    std::vector<Prompt> messages() const;
    int beeps() const { return beeps_; }
    void clear() { prompts_.clear(); beeps_ = 0; }
    // True when every queued answer was used.
    bool allUsed() const;

    int messageBox(const ui::MessageRequest& request) override;
    std::optional<std::string> inputBox(const ui::InputRequest& request) override;
    std::optional<std::string> openFile(const ui::FileRequest& request) override;
    ui::MenuItem* popupMenu(ui::Menu& menu) override;
    void beep() override { ++beeps_; }
    void showModal(ui::Form& form) override;

private:
    std::vector<Prompt> prompts_;
    std::deque<int> messages_;
    std::deque<std::optional<std::string>> inputs_;
    std::deque<std::optional<std::string>> files_;
    std::deque<std::string> popups_;
    std::deque<std::function<void(ui::Form&)>> modals_;
    std::optional<int> defaultMessage_;
    int beeps_ = 0;
};

}  // namespace tabrook::testing
