// TbrkTest helpers.
#include "tests/gui/tbrk_fixture.h"

#include "tests/gui/gui_helpers.h"

namespace tabrook::testing {

// Turns a table name or field position into a mouse click on its list row; an unknown table name
// fails without clicking.
void TbrkTest::clickTable(const std::string& name) {
    const int index = form->List1.FindStringExact(name);
    ASSERT_GE(index, 0) << name << " is not in the table list";
    clickListItem(form->List1, index);
}

void TbrkTest::clickField(int index) { clickListItem(form->List2, index); }

}  // namespace tabrook::testing
