// Every control the engineer operates or reads a value from says what it is for when the mouse
// rests on it: on every page, under the pages (the buffers) and in the status bar and log pane.
// Labels and group boxes name themselves. A value's unit and a field's input form are part of
// what the tooltip says where the field takes or shows one.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

namespace {

// A control of its own: not a part of a list, a number box, a tab bar, a scroll bar or a view.
bool isOwnControl(const QWidget* w) {
    for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QTabBar*>(up) || qobject_cast<const QScrollBar*>(up) ||
            qobject_cast<const QAbstractItemView*>(up)) {
            return false;
        }
    }
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

}  // namespace

class TooltipsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyControlHasATooltip() {
        WindowFixture f;
        QStringList without;
        int controls = 0;
        for (QWidget* w : f.window.findChildren<QWidget*>()) {
            if (!isOwnControl(w)) continue;
            ++controls;
            if (w->toolTip().trimmed().isEmpty()) {
                without << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                         w->metaObject()->className());
            }
        }
        QVERIFY(controls > 100);  // the walk reached the pages
        QVERIFY2(without.isEmpty(), qPrintable("no tooltip: " + without.join(", ")));
    }

    // What a field takes or shows, where a bare number or text would leave the engineer guessing.
    void tooltipsStateUnitsAndInputForms_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("says");
        for (const char* name : {"IA4MA", "IA20MA", "IB4MA", "IB20MA", "Edit2", "Edit3"}) {
            QTest::newRow(name) << name << "mA";
        }
        for (const char* name : {"ONECMAD01", "ONECMAD02", "ONECMAD03", "ONECMAD04", "RUNCAMD1",
                                 "RUNCAMD2", "Edit4", "Edit5", "Edit10"}) {
            QTest::newRow(name) << name << "hexadecimal byte pairs";
        }
    }
    void tooltipsStateUnitsAndInputForms() {
        QFETCH(QString, control);
        QFETCH(QString, says);
        WindowFixture f;
        const QString tip = f.get<QWidget>(qPrintable(control))->toolTip();
        QVERIFY2(tip.contains(says), qPrintable(control + ": " + tip));
    }
};

QTEST_MAIN(TooltipsTest)
#include "tooltips_test.moc"
