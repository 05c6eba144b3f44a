// The main window: start state, Open/Close and the automatic close, the buffer fields.
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include "link/engine.h"
#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startState() {
        WindowFixture f;
        // Marks the fake port as not opened before the window is used; later tests read the same
        // flag to see whether the window opened or closed the port.
        f.port.opened = false;
        QCOMPARE(f.window.windowTitle(), QString("KT730-T-B-2"));
        QCOMPARE(f.label("Label41")->text(), QString("KT730-T-B-2 Configuration Software"));
        QCOMPARE(f.label("Label77")->text(), QString("V6.0 (Aug 20, 2024)"));
        QCOMPARE(f.label("Label8")->text(), QString());
        auto* pages = f.get<QTabWidget>("PageControl1");
        // Pages are checked by object name and caption at each index, so reordering, renaming or
        // adding a tab in the window fails this test.
        const QStringList names{"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet10", "TabSheet8"};
        const QStringList captions{"System Parameter", "Transparent Mode",
                                   "MODBUS Parameter Configuration", "Monitoring command",
                                   "Current Output"};
        QCOMPARE(pages->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
            QCOMPARE(pages->tabText(i), captions[i]);
        }
        QCOMPARE(pages->currentIndex(), 0);
        // The fake enumeration finds no port: nothing is chosen (serial_port_list_test.cpp has the
        // list with ports present).
        QCOMPARE(f.combo("SPREALCOM")->count(), 0);
        QCOMPARE(f.combo("SPREALCOM")->currentText(), QString());
        // The default baud is picked by index, so index 3 must be the 9600 entry; adding or
        // removing a rate before 9600 in the list changes the default.
        QCOMPARE(f.combo("ComboBox11")->currentIndex(), 3);
        QCOMPARE(f.combo("ComboBox11")->currentText(), QString("9600"));
        QCOMPARE(f.combo("ComboBox10")->currentText(), QString("None"));
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Open"));
        // At start the connection-check button is enabled even though no port is open; the tests
        // below show that closing the port disables it.
        QVERIFY(f.get<QPushButton>("Button6")->isEnabled());
        QVERIFY(!f.get<QCheckBox>("CheckBox1")->isChecked());
        QVERIFY(!f.get<QCheckBox>("CheckBox2")->isChecked());
        QCOMPARE(f.get<QCheckBox>("CheckBox1")->text(), QString("COM_RTS"));
        QCOMPARE(f.get<QCheckBox>("CheckBox2")->text(), QString("COM_DTR"));
        QCOMPARE(f.get<QPushButton>("Button26")->text(), QString("Clear Buffer"));
        QCOMPARE(f.label("Label68")->text(), QString("Current(RTU_ADR)"));
        kt730::Engine& e = f.window.engine();
        // No engine timer runs before a port is opened, but timer3 already has its one-second
        // interval while idle.
        QVERIFY(!e.timer2().isEnabled() && !e.timer3().isEnabled() && !e.timer4().isEnabled());
        QCOMPARE(e.timer3().interval(), std::chrono::milliseconds(1000));
        QCOMPARE(int(e.requestCode()), 0);
        QCOMPARE(int(f.window.portOpen()), 0);
    }

    // Rows for the data-driven open test: the text typed into the port and baud fields, the parity
    // list index, and whether the RTS and DTR boxes are ticked.
    void openUsesTheChosenSettingsAndLines_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<bool>("rts");
        QTest::addColumn<bool>("dtr");
        QTest::newRow("COM3 19200 even") << "COM3"
                                         << "19200" << 2 << false << false;
        // A port name that is not in the list is typed into the editable field and must reach the
        // port exactly as typed.
        QTest::newRow("typed device, odd, lines on") << "/dev/pts/7"
                                                     << "115200" << 1 << true << true;
        // A baud typed with a leading $ is read as hexadecimal: $2580 is 0x2580, which is 9600.
        QTest::newRow("typed baud in hex") << "COM13"
                                           << "$2580" << 0 << false << true;
    }
    // Opens with the row's settings, checks what reached the fake port, then closes and opens
    // again to see the button text and the connection-check button follow each state.
    void openUsesTheChosenSettingsAndLines() {
        QFETCH(QString, port);
        QFETCH(QString, baud);
        QFETCH(int, parity);
        QFETCH(bool, rts);
        QFETCH(bool, dtr);
        WindowFixture f;
        f.port.opened = false;
        // setEditText types text rather than choosing an item, which is the only way here because
        // the fake enumeration leaves the port list empty.
        f.combo("SPREALCOM")->setEditText(port);
        f.combo("ComboBox11")->setEditText(baud);
        f.combo("ComboBox10")->setCurrentIndex(parity);
        f.get<QCheckBox>("CheckBox1")->setChecked(rts);
        f.get<QCheckBox>("CheckBox2")->setChecked(dtr);
        f.click("Button1");
        // No message means every field was accepted and the fake port opened.
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(QString::fromStdString(f.port.lastSettings.name), port);
        // QString::toInt does not read the $ form and would give 0, so the hex row's expected rate
        // is written out as 9600.
        QCOMPARE(f.port.lastSettings.baudRate, baud == "$2580" ? 9600 : baud.toInt());
        // The list index is the parity value handed to the port: 0 none, 1 odd, 2 even, as the row
        // names show.
        QCOMPARE(static_cast<int>(f.port.lastSettings.parity), parity);
        // An empty optional would mean the window never set the line; comparing with a filled
        // optional checks both that it was set and to which state.
        QCOMPARE(f.port.rts, std::optional<bool>(rts));
        QCOMPARE(f.port.dtr, std::optional<bool>(dtr));
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Close"));
        QCOMPARE(int(f.window.portOpen()), 1);

        // A second click on the same button closes the port.
        f.click("Button1");
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Open"));
        // A manual close disables the connection-check button, while a failed open leaves it
        // enabled.
        QVERIFY(!f.get<QPushButton>("Button6")->isEnabled());
        QCOMPARE(int(f.window.portOpen()), 0);
        QVERIFY(!f.port.opened);

        f.click("Button1");  // opening again enables the connection check
        QVERIFY(f.get<QPushButton>("Button6")->isEnabled());
    }

    // Rows of opens that must fail: the baud and parity texts typed, an error for the fake port to
    // raise on open (empty for none), and the one message the window must show.
    void openFailuresLeaveThePortClosed_data() {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("portError");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters as baud") << "fast"
                                         << "None"
                                         << ""
                                         << "'fast' is not a valid integer value.";
        // A blank after the digits makes the whole baud text invalid; it is not trimmed away.
        QTest::newRow("trailing blank") << "9600 "
                                        << "None"
                                        << ""
                                        << "'9600 ' is not a valid integer value.";
        // "Mark" is typed as text rather than chosen, so the window's own parity check refuses it.
        QTest::newRow("unknown parity") << "9600"
                                        << "Mark"
                                        << ""
                                        << "Parity must be None, Odd or Even";
        // When the port itself fails to open, its error text reaches the user unchanged.
        QTest::newRow("port cannot open") << "9600"
                                          << "None"
                                          << "Error opening serial port\n\nCOM1: Permission denied"
                                          << "Error opening serial port\n\nCOM1: Permission denied";
    }
    void openFailuresLeaveThePortClosed() {
        QFETCH(QString, baud);
        QFETCH(QString, parity);
        QFETCH(QString, portError);
        QFETCH(QString, message);
        WindowFixture f;
        f.port.opened = false;
        // Only the last row makes the fake port fail; the other rows fail on the window's own
        // checks of the typed text.
        if (!portError.isEmpty()) f.port.openError = portError.toStdString();
        f.combo("ComboBox11")->setEditText(baud);
        f.combo("ComboBox10")->setEditText(parity);
        f.click("Button1");
        // Exactly one message per failure, compared in full.
        QCOMPARE(f.messages.shown, std::vector<std::string>{message.toStdString()});
        QCOMPARE(int(f.window.portOpen()), 0);
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Open"));
        // A failed open leaves the connection-check button as it was at start.
        QVERIFY(f.get<QPushButton>("Button6")->isEnabled());
        QVERIFY(!f.port.opened);
    }

    // Opens the port, arms the automatic close, then moves the fixture's simulated clock; the
    // close must come at exactly 2000 ms and leave the same state as a manual close.
    void automaticCloseComes2000msAfterTheTimerIsArmed() {
        WindowFixture f;
        f.port.opened = false;
        f.click("Button1");
        kt730::Engine& e = f.window.engine();
        e.armAutoClose();
        f.port.deliver("OK");  // a reply in between changes nothing
        // At 1999 ms the countdown has not run out, so the button still reads Close.
        f.advance(1999);
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Close"));
        // One more millisecond reaches 2000 ms from arming, which closes the port.
        f.advance(1);
        QCOMPARE(f.get<QPushButton>("Button1")->text(), QString("Open"));
        QVERIFY(!f.get<QPushButton>("Button6")->isEnabled());
        QVERIFY(!f.port.opened);
        // timer4 is stopped after the close, so nothing is left to fire later.
        QVERIFY(!e.timer4().isEnabled());
    }

    // An editable list makes its completer when its text field is first used, the one Qt's
    // editable lists make for themselves: inline, from the list's items, whatever their case.
    void editableListsMakeTheirCompleterWhenFirstUsed() {
        WindowFixture f;
        // A plain editable QComboBox makes its completer as soon as it becomes editable, so its
        // settings are the reference for the window's lists.
        QComboBox plain;
        plain.setEditable(true);
        const QCompleter* expected = plain.lineEdit()->completer();
        QVERIFY(expected != nullptr);
        for (const char* name : {"ComboBox10", "SPREALCOM", "FAMOUT1"}) {
            QComboBox* list = f.combo(name);
            QVERIFY(list->isEditable());
            // Before its field is used, each of the window's editable lists has no completer yet.
            QCOMPARE(list->lineEdit()->completer(), nullptr);
            // A focus-in event sent straight to the line edit stands for the user first entering
            // the field.
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(list->lineEdit(), &focusIn);
            const QCompleter* made = list->lineEdit()->completer();
            QVERIFY(made != nullptr);
            // The made completer works on the list's own model and column, so it offers the list's
            // items.
            QCOMPARE(made->model(), list->model());
            QCOMPARE(made->completionMode(), expected->completionMode());
            QCOMPARE(made->caseSensitivity(), expected->caseSensitivity());
            QCOMPARE(made->completionColumn(), list->modelColumn());
        }
    }

    void clearBufferEmptiesOnlyTheReceiveField() {
        WindowFixture f;
        // sendText writes the command into the send buffer; the request code and timeout kind are
        // needed only to send.
        f.window.engine().sendText("QQS#RESET#", kt730::RequestCode{200},
                                   kt730::TimeoutKind::SetOrHart);
        // The fixture's reply lands in the receive buffer, giving the clear button something to
        // empty.
        f.reply("OK");
        QCOMPARE(f.receiveBuffer(), QString("OK"));
        f.click("Button26");
        QCOMPARE(f.receiveBuffer(), QString());
        // The send buffer still holds the sent command after the clear.
        QCOMPARE(f.sendBuffer(), QString("QQS#RESET#"));
    }
};

// QTEST_MAIN supplies main() and runs every private slot; the .moc include is needed because this
// Q_OBJECT class is declared in a .cpp file, not a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
