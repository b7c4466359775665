// TmpdirScope: sets TMPDIR (where the engine makes its temporary files) for the scope, putting
// back what it was.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tabrook::testing {

class TmpdirScope {
  public:
    explicit TmpdirScope(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TmpdirScope() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TmpdirScope(const TmpdirScope&) = delete;
    TmpdirScope& operator=(const TmpdirScope&) = delete;

  private:
    std::optional<std::string> old_;
};

}  // namespace tabrook::testing
