#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

#include "app/form1.h"
#include "link/manual_clock.h"
#include "support/fake_port.h"

namespace kt730::testing {

// The texts of a list's items, in order.
inline QStringList itemTexts(const QComboBox& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.itemText(i);
    return out;
}

// The group box a control stands in (through any plain containers), or null.
inline QGroupBox* enclosingGroup(const QWidget& control) {
    QWidget* parent = control.parentWidget();
    while (parent != nullptr && qobject_cast<QGroupBox*>(parent) == nullptr) {
        parent = parent->parentWidget();
    }
    return qobject_cast<QGroupBox*>(parent);
}

// The captions of every label inside `container`.
inline QStringList labelTexts(const QWidget& container) {
    QStringList out;
    for (const QLabel* label : container.findChildren<QLabel*>()) out << label->text();
    return out;
}

// The real window with a fake port, a manual clock and recorded messages. Controls are reached by
// their object names, as a user's test script would.
struct WindowFixture {
    WindowFixture() : window(clock, port, messages) { port.opened = true; }

    template <typename W>
    W* get(const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control named %s", name);
        return w;
    }
    QLineEdit* edit(const char* name) { return get<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return get<QComboBox>(name); }
    QLabel* label(const char* name) { return get<QLabel>(name); }
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    // Chooses an item as the user does (runs the list's change handler).
    void choose(const char* name, int index) {
        QComboBox* c = combo(name);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    // Sets controls from "Name=text" (typed into a field or a list's text) or "Name#index" (an item
    // chosen from a list, as the engineer does it).
    void apply(const QStringList& inputs) {
        for (const QString& input : inputs) {
            const qsizetype cut = input.indexOf(QRegularExpression("[=#]"));
            if (cut <= 0) {
                qFatal("apply: '%s' is neither Name=text nor Name#index", qPrintable(input));
            }
            const QByteArray name = input.left(cut).toLatin1();
            const QString value = input.mid(cut + 1);
            if (input[cut] == '#') {
                choose(name.constData(), value.toInt());
            } else if (auto* list = window.findChild<QComboBox*>(QString::fromLatin1(name))) {
                list->setEditText(value);
            } else {
                edit(name.constData())->setText(value);
            }
        }
    }

    // The module answers: the block arrives, and time moves on past the receive wait and the parse.
    void reply(std::string_view bytes) {
        port.deliver(bytes);
        advance(600);
    }
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }

    std::string written() const { return port.lastWriteText(); }
    QString sendBuffer() { return edit("Edit8")->text(); }
    QString receiveBuffer() { return get<QPlainTextEdit>("Memo10")->toPlainText(); }

    ManualClock clock;
    FakePort port;
    RecordingMessages messages;
    Form1 window;
};

}  // namespace kt730::testing
