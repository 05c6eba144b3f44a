#pragma once

#include <functional>
#include <utility>

#include "tabkit/editable_list.h"

namespace kt730 {

// A drop-down list that is filled again just before it drops down ("Serial port:": the devices
// present change while the window is open).
class PortComboBox : public EditableList {
  public:
    using EditableList::EditableList;

    void setBeforePopup(std::function<void()> refill) { beforePopup_ = std::move(refill); }

    void showPopup() override {
        if (beforePopup_) beforePopup_();
        QComboBox::showPopup();
    }

  private:
    std::function<void()> beforePopup_;
};

}  // namespace kt730
