#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QtTest>
#include <string>

#include "app/form1.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/fake_port.h"
#include "support/pty_pair.h"

namespace kt730::testing {

// ms for one exchange over a real line (send, reply, receive wait, parse) or one notice.
inline constexpr int kLiveWait = 5000;

// The real window on the real serial component and the real clock, as a user has it; message
// boxes are recorded instead of shown. Shown, and with a device given, set to it and opened.
struct LiveWindow {
    LiveWindow() : window(clock, port, messages) { window.show(); }
    explicit LiveWindow(const QString& device) : window(clock, port, messages) {
        window.presetPortName(device);
        window.show();
        click("Button1");
    }

    template <typename W>
    W* get(const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control named %s", name);
        return w;
    }
    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    QLineEdit* edit(const char* name) { return get<QLineEdit>(name); }
    QString text(const char* name) { return edit(name)->text(); }
    // Chooses an item as the engineer does (runs the list's change handler).
    void choose(const char* name, int index) {
        QComboBox* list = get<QComboBox>(name);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    QString buttonText() { return get<QPushButton>("Button1")->text(); }
    QString memo() { return get<QPlainTextEdit>("Memo10")->toPlainText(); }
    int requestCode() const { return static_cast<int>(window.engine().requestCode()); }

    QtClock clock;
    QtSerialPort port;
    RecordingMessages messages;
    Form1 window;
};

// What the window writes to `pty`: the window's writes go out from its event loop, which runs
// while this waits.
inline std::string writtenTo(PtyPair& pty, std::size_t count) {
    constexpr int kPollMs = 10;
    std::string got;
    const bool complete = QTest::qWaitFor(
        [&] {
            got += pty.read(kPollMs, count - got.size());
            return got.size() >= count;
        },
        kLiveWait);
    return complete ? got : got + " (incomplete)";
}

// The connection check goes out on `pty` and its reply comes back into the receive field.
inline bool connectionCheckWorks(LiveWindow& w, PtyPair& pty) {
    w.click("Button6");
    if (writtenTo(pty, 7) != "QQQ#QV#") return false;
    pty.write("QV:6.0");
    return QTest::qWaitFor([&] { return w.memo() == "QV:6.0"; }, kLiveWait);
}

}  // namespace kt730::testing
