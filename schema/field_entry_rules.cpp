// The rules AddFld and ModFld share for their name, type and size boxes.
#include "schema/field_entry_rules.h"

#include "engine/value/number_text.h"
#include "ui/message_box.h"

namespace tabrook {

bool fieldEntryComplete(const ui::TextBox& name, const ui::DropDownList& type,
                        const ui::TextBox& size) {
    return !name.Text().empty() && !type.Text().empty() && NumberFromText(size.Text()) > 0;
}

void refuseSizeOver255(ui::TextBox& size) {
    if (NumberFromText(size.Text()) > 255) {
        ui::MsgBox("Size 1 - 255", ui::mb::Critical);
        size.SetFocus();
    }
}

}  // namespace tabrook
