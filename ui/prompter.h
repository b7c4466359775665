// Prompter: the one test seam of the toolkit layer. Message and input boxes, file dialogs,
// pop-up menus, the beep and modal windows all go through the installed prompter: Qt's own
// dialogs in the program, a scripted one in tests.
#pragma once

#include <optional>
#include <string>

namespace tabrook::ui {

class Form;
class Menu;
class MenuItem;

struct MessageRequest {
    std::string prompt;  // lines separated by CR LF
    int style = 0;       // icon 16/32/48/64, buttons 0-5, default button +256/+512
    std::string title;   // already resolved: never empty
};

struct InputRequest {
    std::string prompt;
    std::string title;
    std::string defaultText;
};

struct FileRequest {
    std::string title;
    std::string defaultExt;
    std::string filter;  // "Description|pattern|Description|pattern..."
    int filterIndex = 1;
    std::string initDir;
    std::string fileName;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // The answer code: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
    virtual int messageBox(const MessageRequest& request) = 0;
    // The typed text, or nullopt when cancelled.
    virtual std::optional<std::string> inputBox(const InputRequest& request) = 0;
    // The chosen file's full path, or nullopt when cancelled.
    virtual std::optional<std::string> openFile(const FileRequest& request) = 0;
    // Drops a pop-up menu down (its Click runs first) and runs the chosen item's Click;
    // returns that item, or nullptr when none was chosen.
    virtual MenuItem* popupMenu(Menu& menu) = 0;
    virtual void beep() = 0;
    // Shows a loaded form modally and returns once it has unloaded.
    virtual void showModal(Form& form) = 0;
};

// The installed prompter; Qt's own when none is installed.
Prompter& prompter();

// Installs a prompter for its lifetime, then puts back the one before.
class PrompterScope {
public:
    explicit PrompterScope(Prompter& prompter);
    ~PrompterScope();
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;

private:
    Prompter* previous_;
};

}  // namespace tabrook::ui
