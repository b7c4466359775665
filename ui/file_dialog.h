// CommonDialog: the Open file dialog. ShowOpen fills FileName (full path) and FileTitle (name
// only); cancelling raises error 32755.
#pragma once

#include <string>

namespace tabrook::ui {

class CommonDialog {
public:
    std::string DialogTitle;
    std::string DefaultExt;
    std::string Filter;  // "Databases (*.mdb)|*.mdb"
    int FilterIndex = 1;
    std::string InitDir;
    std::string FileName;
    std::string FileTitle;

    void ShowOpen();
};

}  // namespace tabrook::ui
