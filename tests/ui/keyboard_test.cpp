// The window from the keyboard: Tab reaches every button of each tab, in each group's reading order
// and one group after the other, and brings what it reaches into view; Ctrl+O opens and closes the
// port and F5 sends the current tab's main query, both named in the buttons' tooltips; the "Set"
// buttons, the port list, the line boxes and the number fields explain themselves in tooltips.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QtTest>
#include <string>
#include <vector>

#include "support/controls.h"
#include "support/tab_rows.h"
#include "support/window_fixture.h"
#include "trend/trend_plot.h"
#include "trend/trend_window.h"

using kt730::testing::WindowFixture;
using namespace std::string_literals;

namespace {

// Upper bound of Tab presses around the window: far more than it has controls.
constexpr int kMaxTabPresses = 400;

QRect rectIn(const QWidget* w, const QWidget* ancestor) {
    return {w->mapTo(ancestor, QPoint(0, 0)), w->size()};
}

// The control that has the focus: a list rather than its text field.
QWidget* focusedControl() {
    QWidget* w = QApplication::focusWidget();
    if (w != nullptr && qobject_cast<QComboBox*>(w->parentWidget()) != nullptr) {
        return w->parentWidget();
    }
    return w;
}

// The group box a control sits in, or nullptr.
const QGroupBox* groupOf(const QWidget* w) {
    for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (const auto* group = qobject_cast<const QGroupBox*>(up)) return group;
    }
    return nullptr;
}

// Whether `b` comes after `a` when a group is read line by line, left to right.
bool readsAfter(const QWidget* a, const QWidget* b, const QWidget* page) {
    const QRect ra = rectIn(a, page);
    const QRect rb = rectIn(b, page);
    const bool sameLine =
        std::abs(ra.center().y() - rb.center().y()) <= std::max(ra.height(), rb.height()) / 2;
    return sameLine ? rb.center().x() > ra.center().x() : rb.center().y() > ra.center().y();
}

QString nameOf(const QWidget* w) { return w != nullptr ? w->objectName() : QStringLiteral("none"); }

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    QTabWidget* pages() { return f->get<QTabWidget>("PageControl1"); }

    // The controls Tab visits, in order, once around the window from the tab bar.
    std::vector<QWidget*> tabCycle() {
        pages()->tabBar()->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> cycle;
        QWidget* first = focusedControl();
        for (int i = 0; i < kMaxTabPresses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = focusedControl();
            if (now == first || now == nullptr) break;
            cycle.push_back(now);
        }
        return cycle;
    }

    void pressKey(const QKeySequence& key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &f->window;
        QTest::keySequence(target, key);
    }

  private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->port.opened = false;
        f->window.show();
        QApplication::setActiveWindow(&f->window);
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
    }
    void cleanup() { f.reset(); }

    void everyButtonTakesTheFocus() {
        for (QPushButton* button : f->window.findChildren<QPushButton*>()) {
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->objectName()));
        }
    }

    void tabReachesEveryControlOfEachTabInReadingOrder_data() { kt730::testing::addTabRows(); }
    void tabReachesEveryControlOfEachTabInReadingOrder() {
        QFETCH(int, tab);
        f->get<QAbstractButton>("sessionLogToggle")->setChecked(true);  // its pane too
        pages()->setCurrentIndex(tab);
        QWidget* page = pages()->currentWidget();
        const std::vector<QWidget*> cycle = tabCycle();
        const QSet<QWidget*> reached(cycle.begin(), cycle.end());

        // Every control a user works, on the page and around it (buttons, fields, lists, check
        // boxes, the buffers, the status bar and the log pane).
        QStringList missed;
        for (QWidget* control : kt730::testing::controlsUnder(f->window)) {
            const bool here = page->isAncestorOf(control) || !pages()->isAncestorOf(control) ||
                              control == pages()->cornerWidget();
            if (!here || !control->isEnabled()) continue;
            if (!reached.contains(control)) missed << control->objectName();
        }
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));

        // Within a group, each control Tab reaches next stands later in the reading order; a group
        // is left only when it is done.
        QSet<const QGroupBox*> done;
        for (size_t i = 0; i + 1 < cycle.size(); ++i) {
            const QGroupBox* group = groupOf(cycle[i]);
            const QGroupBox* next = groupOf(cycle[i + 1]);
            if (group != nullptr && next == group && page->isAncestorOf(cycle[i])) {
                QVERIFY2(readsAfter(cycle[i], cycle[i + 1], page),
                         qPrintable(nameOf(cycle[i]) + " -> " + nameOf(cycle[i + 1]) + " in " +
                                    nameOf(group)));
            }
            if (next != group && group != nullptr) done.insert(group);
            QVERIFY2(
                next == group || !done.contains(next),
                qPrintable("Tab comes back to " + nameOf(next) + " at " + nameOf(cycle[i + 1])));
        }
    }

    // In the smallest window, each control that Tab reaches on a page is scrolled into view.
    void tabScrollsTheControlItReachesIntoView() {
        f->window.resize(f->window.minimumSizeHint());
        for (int tab = 0; tab < pages()->count(); ++tab) {
            pages()->setCurrentIndex(tab);
            QWidget* page = pages()->currentWidget();
            auto* area = page->findChild<QScrollArea*>();
            QVERIFY(area != nullptr);
            int seen = 0;
            pages()->tabBar()->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < kMaxTabPresses && seen >= 0; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* now = focusedControl();
                if (!page->isAncestorOf(now)) {
                    if (seen > 0) break;  // left the page
                    continue;
                }
                ++seen;
                QVERIFY2(area->viewport()->rect().intersects(rectIn(now, area->viewport())),
                         qPrintable(nameOf(now) + " stays out of view"));
            }
            QVERIFY(seen > 0);
        }
    }

    void ctrlOOpensAndClosesThePort() {
        auto* button = f->get<QPushButton>("Button1");
        QVERIFY2(button->toolTip().contains("Ctrl+O"), qPrintable(button->toolTip()));
        pages()->setCurrentIndex(2);  // from any tab
        pressKey(QKeySequence(Qt::CTRL | Qt::Key_O));
        QVERIFY(f->port.opened);
        QCOMPARE(button->text(), QString("Close"));
        pressKey(QKeySequence(Qt::CTRL | Qt::Key_O));
        QVERIFY(!f->port.opened);
        QCOMPARE(button->text(), QString("Open"));
        QVERIFY2(button->toolTip().contains("Ctrl+O"), qPrintable(button->toolTip()));
    }

    // Ctrl+Tab goes to the next tab from a control inside a page (through its scroll area), and
    // Ctrl+Shift+Tab back.
    void ctrlTabChangesTheTab() {
        f->get<QWidget>("Button23")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages()->currentIndex(), 1);
        f->get<QWidget>("Edit9")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pages()->currentIndex(), 0);
    }

    void f5SendsTheCurrentTabsMainQuery_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::string>("written");
        // Seven preamble bytes for the setting 6, a short frame to polling address 0 with the
        // master bit clear (no mode chosen at start), command 0, no data, check byte 02.
        const std::string identify = std::string(7, '\xFF') + "\x02\x00\x00\x00\x02"s;
        QTest::newRow("System Parameters") << 0 << "Button23"
                                           << "QQQ#QX#"s;
        QTest::newRow("HART Device Parameter Query") << 1 << "Button7" << identify;
        QTest::newRow("MODBUS Parameter Query") << 2 << "Button31"
                                                << "QQQ#QQ0#"s;
        QTest::newRow("first monitoring command Query") << 3 << "Button8"
                                                        << "QQQ#RCAD01#"s;
        QTest::newRow("current outputs Query") << 4 << "Button38"
                                               << "QQQ#QX2#"s;
    }
    void f5SendsTheCurrentTabsMainQuery() {
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(std::string, written);
        f->port.opened = true;
        pages()->setCurrentIndex(tab);
        const QString tip = f->get<QPushButton>(button.toLatin1().constData())->toolTip();
        QVERIFY2(tip.contains("(F5)") && tip.size() > 6, qPrintable(tip));
        pressKey(QKeySequence(Qt::Key_F5));
        QCOMPARE(f->written(), written);
    }

    void setButtonsNameWhatTheySet() {
        QSet<QString> tips;
        for (QPushButton* button : f->window.findChildren<QPushButton*>()) {
            if (button->text() != "Set") continue;
            const QString tip = button->toolTip();
            QVERIFY2(!tip.isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!tips.contains(tip), qPrintable(button->objectName() + ": " + tip));
            tips.insert(tip);
        }
        QVERIFY(tips.size() >= 20);
    }

    // The port list, the line boxes and the number fields say what they are for and in which unit.
    void fieldsExplainThemselves_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("unit");  // a word the tooltip must hold, empty where none
        QTest::newRow("port list") << "SPREALCOM"
                                   << "/dev/";
        QTest::newRow("RTS") << "CheckBox1"
                             << "RTS";
        QTest::newRow("DTR") << "CheckBox2"
                             << "DTR";
        QTest::newRow("PC baud") << "ComboBox11"
                                 << "bit/s";
        QTest::newRow("RS485A baud") << "ComboBox2"
                                     << "bit/s";
        QTest::newRow("RS485B baud") << "ComboBox8"
                                     << "bit/s";
        QTest::newRow("slave address") << "Edit14"
                                       << "1";
        QTest::newRow("polling interval") << "Edit6"
                                          << "0.02 s";
        QTest::newRow("RS485A base address") << "ABadr"
                                             << "register";
        QTest::newRow("RS485B base address") << "BBadr"
                                             << "register";
        QTest::newRow("RS485A response time") << "RS485ADY"
                                              << "ms";
        QTest::newRow("RS485B response time") << "RS485BDY"
                                              << "ms";
        QTest::newRow("HART preamble") << "Edit9"
                                       << "bytes";
        QTest::newRow("test slave address") << "Edit18"
                                            << "";
        QTest::newRow("test start address") << "Edit19"
                                            << "register";
        QTest::newRow("test length") << "Edit20"
                                     << "registers";
        QTest::newRow("IA 4 mA") << "IA4MA"
                                 << "4 mA";
        QTest::newRow("IA 20 mA") << "IA20MA"
                                  << "20 mA";
        QTest::newRow("IB 4 mA") << "IB4MA"
                                 << "4 mA";
        QTest::newRow("IB 20 mA") << "IB20MA"
                                  << "20 mA";
        QTest::newRow("IA present") << "Edit2"
                                    << "";
        QTest::newRow("IB present") << "Edit3"
                                    << "";
    }
    void fieldsExplainThemselves() {
        QFETCH(QString, control);
        QFETCH(QString, unit);
        const QString tip = f->get<QWidget>(control.toLatin1().constData())->toolTip();
        QVERIFY2(!tip.isEmpty(), qPrintable(control));
        QVERIFY2(tip.contains(unit), qPrintable(control + ": " + tip));
    }

    // The Trend window, opened from the keyboard (Ctrl+T) with the port open.
    kt730::trend::TrendWindow* openTrend() {
        f->click("Button1");
        pressKey(QKeySequence(Qt::CTRL | Qt::Key_T));
        auto* trend = f->window.findChild<kt730::trend::TrendWindow*>();
        if (trend == nullptr) return nullptr;
        QApplication::setActiveWindow(trend);
        if (!QTest::qWaitForWindowActive(trend)) return nullptr;
        return trend;
    }

    // Tab goes round `window` from `first`: the controls it reaches, in order.
    static std::vector<QWidget*> cycleFrom(QWidget* first) {
        first->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> cycle{focusedControl()};
        for (int i = 0; i < kMaxTabPresses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = focusedControl();
            if (now == cycle.front() || now == nullptr) break;
            cycle.push_back(now);
        }
        return cycle;
    }

    // Each control of `window` that a user works, and the trend's plot, is in `cycle`.
    static QStringList missedIn(const std::vector<QWidget*>& cycle, QWidget& window) {
        const QSet<QWidget*> reached(cycle.begin(), cycle.end());
        QStringList missed;
        for (QWidget* control : kt730::testing::controlsUnder(window)) {
            if (control->isEnabled() && !reached.contains(control)) missed << nameOf(control);
        }
        return missed;
    }

    // Tab reaches every control of the Trend window and its plot, row by row, left to right.
    void tabGoesRoundTheTrendWindowInReadingOrder() {
        auto* trend = openTrend();
        QVERIFY(trend != nullptr);
        auto* plot = trend->findChild<QWidget*>(QStringLiteral("trendPlot"));
        const std::vector<QWidget*> cycle =
            cycleFrom(trend->findChild<QWidget*>(QStringLiteral("trendHart")));
        const QStringList missed = missedIn(cycle, *trend);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
        QVERIFY(std::find(cycle.begin(), cycle.end(), plot) != cycle.end());
        for (size_t i = 0; i + 1 < cycle.size(); ++i) {
            QVERIFY2(readsAfter(cycle[i], cycle[i + 1], trend),
                     qPrintable(nameOf(cycle[i]) + " -> " + nameOf(cycle[i + 1])));
        }
    }

    // F5 starts and pauses the trend, Ctrl+= and Ctrl+- zoom its time axis and Ctrl+0 brings it
    // back to the newest values, Ctrl+S exports; each is named in a tooltip. On the plot, + and -
    // zoom, Left moves back and Home follows again.
    void theTrendWorksWithoutAMouse() {
        auto* trend = openTrend();
        QVERIFY(trend != nullptr);
        auto& plot = trend->plot();
        auto* startPause = trend->findChild<QPushButton*>(QStringLiteral("trendStart"));
        QVERIFY2(startPause->toolTip().contains("(F5)"), qPrintable(startPause->toolTip()));
        QVERIFY(trend->findChild<QWidget*>(QStringLiteral("trendZoomRect"))
                    ->toolTip()
                    .contains("Ctrl++"));
        QVERIFY(trend->findChild<QWidget*>(QStringLiteral("trendExport"))
                    ->toolTip()
                    .contains("(Ctrl+S)"));
        trend->findChild<QDoubleSpinBox*>(QStringLiteral("trendInterval"))->setValue(60);
        QWidget* start = trend->findChild<QWidget*>(QStringLiteral("trendHart"));
        start->setFocus();

        QTest::keyClick(start, Qt::Key_F5);
        QVERIFY(trend->polling());
        QTest::keyClick(start, Qt::Key_F5);
        for (int i = 0; i < 100 && trend->polling(); ++i) f->advance(100);
        QVERIFY(!trend->polling());

        const double span = plot.span();
        QTest::keyClick(start, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(plot.span(), span / 2);
        QTest::keyClick(start, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(start, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(plot.span(), span * 2);
        QVERIFY(plot.following());

        plot.setFocus();
        QTest::keyClick(&plot, Qt::Key_Plus);
        QCOMPARE(plot.span(), span);
        const double from = plot.timeFrom();
        QTest::keyClick(&plot, Qt::Key_Left);
        QVERIFY(!plot.following());
        QCOMPARE(plot.timeFrom(), from - span / 4);
        QTest::keyClick(&plot, Qt::Key_Home);
        QVERIFY(plot.following());
        plot.setAutoscaling(false);
        QTest::keyClick(&plot, Qt::Key_Left);
        QTest::keyClick(start, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(plot.following() && plot.autoscaling());

        int asked = 0;
        trend->askSaveFile = [&asked](QWidget*, const QString&, const QString&) {
            ++asked;
            return QString();
        };
        QTest::keyClick(start, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(asked, 1);
    }

    // The dialogs: Tab goes round every control each shows.
    void tabGoesRoundEachDialog_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("opener");
        QTest::newRow("Find Module") << 0 << "findModuleButton";
        QTest::newRow("HART Instruments") << 1 << "hartScanButton";
    }
    void tabGoesRoundEachDialog() {
        QFETCH(int, tab);
        QFETCH(QString, opener);
        if (tab == 1) f->click("Button1");  // the scan runs on the open port
        pages()->setCurrentIndex(tab);
        f->get<QComboBox>("SPREALCOM")->setEditText(QStringLiteral("/dev/ttyUSB0"));
        f->click(opener.toLatin1().constData());
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) !=
                    nullptr);
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first != nullptr && dialog->isAncestorOf(first));
        const QStringList missed = missedIn(cycleFrom(first), *dialog);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral(", "))));
        dialog->reject();
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
