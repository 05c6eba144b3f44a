#pragma once

#include <QLayout>
#include <QWidget>
#include <memory>

namespace kt730::modbusmap {

// Puts `group` where `place`, an empty placeholder of a page's .ui file, stands in `layout` (or in
// one of its inner layouts), and drops the placeholder. The .ui file so keeps the page's layout,
// while the groups, which need the engine, are made in code.
inline void placeGroup(QLayout* layout, QWidget* place, QWidget* group) {
    const std::unique_ptr<QLayoutItem> replaced(layout->replaceWidget(place, group));
    const std::unique_ptr<QWidget> placeholder(place);
}

}  // namespace kt730::modbusmap
