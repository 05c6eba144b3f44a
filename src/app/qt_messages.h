#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "link/messages.h"

namespace kt730 {

// Modal message boxes that do not block the caller: the timers and the receive step keep running
// while one is open.
class QtMessages : public Messages {
  public:
    void setParent(QWidget* parent) { parent_ = parent; }
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void withdraw(std::string_view text) override;

  private:
    void keep(QMessageBox* box);

    QPointer<QWidget> parent_;
    std::vector<QPointer<QMessageBox>> shown_;  // the boxes still open, or gone
};

}  // namespace kt730
