#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <utility>
#include <vector>

#include "link/engine.h"
#include "link/qt_text.h"
#include "modbusmap/device_reply.h"
#include "tabkit/fields.h"

namespace kt730::modbusmap {

// The controls of one group that the device parameter reply fills, by the reply's names for them.
class ReplyTargets {
  public:
    ReplyTargets& list(DeviceControl control, QComboBox* list) {
        lists_.emplace_back(control, list);
        return *this;
    }
    ReplyTargets& field(DeviceControl control, QLineEdit* field) {
        fields_.emplace_back(control, field);
        return *this;
    }

    // Shows a Select or Text step when its control is one of these; says whether it was. An item
    // index outside the list's items selects none; a text ends at a zero byte, as an edit control
    // takes it. Selecting runs no change handler, setting a text does.
    bool show(const ReplyStep& step) const {
        if (step.kind == ReplyStep::Kind::Select) {
            for (const auto& [control, list] : lists_) {
                if (control != step.control) continue;
                selectItem(list, step.index);
                return true;
            }
        } else if (step.kind == ReplyStep::Kind::Text) {
            for (const auto& [control, field] : fields_) {
                if (control != step.control) continue;
                field->setText(bytesToQString(shownText(step.text)));
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<std::pair<DeviceControl, QComboBox*>> lists_;
    std::vector<std::pair<DeviceControl, QLineEdit*>> fields_;
};

}  // namespace kt730::modbusmap
