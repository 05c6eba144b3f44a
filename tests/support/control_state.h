#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace kt730::testing {

// A control's state as one text: "index|text" for a list, the text of a field, label or button,
// and whether any other control is shown.
inline QString controlState(const QWidget& control) {
    if (auto* list = qobject_cast<const QComboBox*>(&control)) {
        return QString::number(list->currentIndex()) + "|" + list->currentText();
    }
    if (auto* field = qobject_cast<const QLineEdit*>(&control)) return field->text();
    if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
    return control.isHidden() ? "hidden" : "shown";
}

// The states of the controls named `names` under `root`, to see that an action changes only what
// it should.
inline QMap<QString, QString> controlStates(const QWidget& root, const QStringList& names) {
    QMap<QString, QString> out;
    for (const QString& name : names) {
        const QWidget* control = root.findChild<QWidget*>(name);
        if (control == nullptr) qFatal("no control named %s", qPrintable(name));
        out[name] = controlState(*control);
    }
    return out;
}

// Compares states control by control, so that a difference names its control.
inline void compareStates(const QMap<QString, QString>& actual,
                          const QMap<QString, QString>& expected) {
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QCOMPARE(it.key() + " = " + actual.value(it.key()), it.key() + " = " + it.value());
    }
}

}  // namespace kt730::testing
