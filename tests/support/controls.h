#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace kt730::testing {

// Whether a user works `w` itself: a button, check box, text field, list, spin box, text pane or
// item view. A list's text field and a spin box's field are parts of the list and the spin box, a
// list's drop-down view part of the list, a table's headers and corner button part of the table, a
// tab bar's scroll
// buttons part of the bar.
inline bool interactive(const QWidget& w) {
    const QWidget* parent = w.parentWidget();
    if (qobject_cast<const QLineEdit*>(&w) != nullptr) {
        return qobject_cast<const QComboBox*>(parent) == nullptr &&
               qobject_cast<const QAbstractSpinBox*>(parent) == nullptr;
    }
    if (qobject_cast<const QAbstractItemView*>(&w) != nullptr) {
        for (const QWidget* up = parent; up != nullptr; up = up->parentWidget()) {
            // A list's drop-down view and a table's headers are parts of them.
            if (qobject_cast<const QComboBox*>(up) != nullptr) return false;
            if (qobject_cast<const QAbstractItemView*>(up) != nullptr) return false;
            if (up->inherits("QComboBoxPrivateContainer")) return false;
        }
        return true;
    }
    if (qobject_cast<const QAbstractButton*>(&w) != nullptr) {
        // A table's corner button is part of the table.
        return parent == nullptr || (!parent->inherits("QTabBar") &&
                                     qobject_cast<const QAbstractItemView*>(parent) == nullptr);
    }
    return qobject_cast<const QComboBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&w) != nullptr ||
           qobject_cast<const QTextEdit*>(&w) != nullptr;
}

// The controls under `root` that show with it.
inline QList<QWidget*> controlsUnder(const QWidget& root) {
    QList<QWidget*> controls;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (interactive(*w) && w->isVisibleTo(&root)) controls << w;
    }
    return controls;
}

}  // namespace kt730::testing
