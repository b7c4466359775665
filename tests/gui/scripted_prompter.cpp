// ScriptedPrompter: records prompts and hands out the scripted answers.
#include "tests/gui/scripted_prompter.h"

#include <gtest/gtest.h>

#include "ui/form.h"
#include "ui/menu.h"

namespace tabrook::testing {

// Each prompt is first recorded in prompts_, then answered from the front of the queue for its
// kind, so tests queue answers before triggering the action. A prompt without an answer adds a
// test failure but still returns something, so the code under test can go on.
std::vector<Prompt> ScriptedPrompter::messages() const {
    std::vector<Prompt> out;
    for (const Prompt& p : prompts_)
        if (p.kind == "message") out.push_back(p);
    return out;
}

// The default message answer is not counted, as it is never used up.
bool ScriptedPrompter::allUsed() const {
    return messages_.empty() && inputs_.empty() && files_.empty() && popups_.empty() && modals_.empty();
}

// A queued answer wins over the default; with neither, the call fails the test and returns 1.
int ScriptedPrompter::messageBox(const ui::MessageRequest& request) {
    prompts_.push_back({"message", request.prompt, request.style, request.title, {}});
    if (!messages_.empty()) {
        const int answer = messages_.front();
        messages_.pop_front();
        return answer;
    }
    if (defaultMessage_) return *defaultMessage_;
    ADD_FAILURE() << "unscripted message box: " << request.prompt;
    return 1;
}

std::optional<std::string> ScriptedPrompter::inputBox(const ui::InputRequest& request) {
    prompts_.push_back({"input", request.prompt, 0, request.title, {}});
    if (inputs_.empty()) {
        ADD_FAILURE() << "unscripted input box: " << request.prompt;
        return std::nullopt;
    }
    // The queued answer may itself be nullopt, which stands for a cancelled prompt.
    auto answer = inputs_.front();
    inputs_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompter::openFile(const ui::FileRequest& request) {
    prompts_.push_back({"file", request.title, 0, request.title, request});
    if (files_.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << request.title;
        return std::nullopt;
    }
    auto answer = files_.front();
    files_.pop_front();
    return answer;
}

ui::MenuItem* ScriptedPrompter::popupMenu(ui::Menu& menu) {
    prompts_.push_back({"popup", menu.Name(), 0, {}, {}});
    // The menu's handler runs before the choice is looked up, so the enabled state tested below is
    // the one it has just set.
    if (menu.Click) menu.Click();
    // Unlike the other prompts, a pop-up without a queued choice is no failure; it counts as
    // dismissed.
    if (popups_.empty()) return nullptr;
    ui::MenuItem* item = menu.item(popups_.front());
    popups_.pop_front();
    if (!item) {
        ADD_FAILURE() << "the pop-up menu " << menu.Name() << " has no such item";
        return nullptr;
    }
    // A disabled item is not triggered, yet it is still returned.
    if (item->Enabled()) item->action()->trigger();
    return item;
}

void ScriptedPrompter::showModal(ui::Form& form) {
    form.window().show();
    if (modals_.empty()) {
        ADD_FAILURE() << "unscripted modal window " << form.Name();
        form.Unload();
        return;
    }
    // The step leaves the queue before it runs, so a modal window opened inside it gets the next
    // step.
    auto step = std::move(modals_.front());
    modals_.pop_front();
    step(form);
    if (!form.IsUnloaded()) {
        ADD_FAILURE() << "the scripted step left " << form.Name() << " open";
        form.Unload();
    }
}

}  // namespace tabrook::testing
