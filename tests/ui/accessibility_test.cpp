// The window through the accessibility interface, as a screen reader reads it: every control a user
// can work (buttons, fields, lists, check boxes, spin boxes, text panes, item views) on each tab
// page, in the shared area under the tabs, the status bar, the session log pane, the dialogs and
// the Trend window has a name of its own (not empty, not the title of the group it stands in, not
// the value it holds, and no other control beside it has the same one), and its tooltip as its
// description.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <map>

#include "config/differences_dialog.h"
#include "record/record_dialog.h"
#include "support/controls.h"
#include "support/tab_rows.h"
#include "support/window_fixture.h"

using kt730::testing::controlsUnder;
using kt730::testing::interactive;
using kt730::testing::WindowFixture;

namespace {

// The value a control holds, which alone names nothing.
QString valueOf(const QWidget& w) {
    if (const auto* list = qobject_cast<const QComboBox*>(&w)) return list->currentText();
    if (const auto* field = qobject_cast<const QLineEdit*>(&w)) return field->text();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&w)) return spin->text();
    if (const auto* pane = qobject_cast<const QPlainTextEdit*>(&w)) return pane->toPlainText();
    if (const auto* pane = qobject_cast<const QTextEdit*>(&w)) return pane->toPlainText();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&w)) {
        return view->currentIndex().data().toString();
    }
    return {};
}

QString accessibleText(QWidget& w, QAccessible::Text which) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&w);
    return face != nullptr ? face->text(which) : QString();
}

QString accessibleName(QWidget& w) { return accessibleText(w, QAccessible::Name).trimmed(); }

// What is wrong with `controls`, one line each; empty when none. `shared` controls stand beside
// them, and their names must differ too.
QStringList problemsOf(const QList<QWidget*>& controls, const QList<QWidget*>& shared = {}) {
    QStringList problems;
    std::map<QString, QStringList> byName;
    for (QWidget* w : controls + shared) {
        const QString name = accessibleName(*w);
        byName[name.toLower()] << w->objectName();
        if (!controls.contains(w)) continue;
        const QString what = w->objectName() + QStringLiteral(" (") +
                             QString::fromLatin1(w->metaObject()->className()) +
                             QStringLiteral("): ");
        const QGroupBox* group = kt730::testing::enclosingGroup(*w);
        const QString value = valueOf(*w).trimmed();
        if (name.isEmpty()) {
            problems << what + QStringLiteral("no name");
        } else if (group != nullptr && name == group->title().trimmed()) {
            problems << what + QStringLiteral("named only by its group \"%1\"").arg(name);
        } else if (!value.isEmpty() && name == value) {
            problems << what + QStringLiteral("named only by its value \"%1\"").arg(name);
        }
        const QString tip = w->toolTip();
        if (!tip.isEmpty() && (w->accessibleDescription() != tip ||
                               accessibleText(*w, QAccessible::Description) != tip)) {
            problems << what + QStringLiteral("its description is not its tooltip");
        }
    }
    for (const auto& [name, owners] : byName) {
        if (!name.isEmpty() && owners.size() > 1) {
            problems
                << QStringLiteral("\"%1\" names %2").arg(name, owners.join(QStringLiteral(", ")));
        }
    }
    return problems;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    QTabWidget* pages() { return f->get<QTabWidget>("PageControl1"); }

    // The controls outside the pages that stand beside every page: the shared area, the status
    // bar and the Module menu in the tabs' corner.
    QList<QWidget*> besideEveryPage() {
        QList<QWidget*> out;
        for (QWidget* w : f->window.findChildren<QWidget*>()) {
            if (interactive(*w) && !pages()->isAncestorOf(w) && w->isVisibleTo(&f->window))
                out << w;
        }
        if (QWidget* corner = pages()->cornerWidget()) {
            for (QWidget* w : corner->findChildren<QWidget*>()) {
                if (interactive(*w)) out << w;
            }
            if (interactive(*corner)) out << corner;
        }
        return out;
    }

    static void verifyNone(const QStringList& problems) {
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join('\n')));
    }

  private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->port.opened = false;
        f->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->window));
    }
    void cleanup() { f.reset(); }

    void everyControlOfEachPageHasANameOfItsOwn_data() { kt730::testing::addTabRows(); }
    void everyControlOfEachPageHasANameOfItsOwn() {
        QFETCH(int, tab);
        pages()->setCurrentIndex(tab);
        verifyNone(problemsOf(controlsUnder(*pages()->currentWidget()), besideEveryPage()));
    }

    // The names stay when the lists and fields hold values: a list read by a screen reader is
    // still its label, not what it shows.
    void namesDoNotFollowTheValues() {
        for (QComboBox* list : pages()->findChildren<QComboBox*>()) {
            const QString before = accessibleName(*list);
            if (list->count() > 1) list->setCurrentIndex(list->count() - 1);
            if (list->isEditable()) list->setEditText(QStringLiteral("typed 1"));
            QCOMPARE(accessibleName(*list), before);
        }
    }

    // The send and receive buffers, the status bar, the Module menu and the session log pane
    // (shown with its toggle).
    void theAreaUnderTheTabsAndTheStatusBar() {
        f->get<QAbstractButton>("sessionLogToggle")->setChecked(true);
        const QList<QWidget*> outside = besideEveryPage();
        QVERIFY(outside.contains(f->get<QWidget>("sessionLogView")));
        QVERIFY(outside.contains(f->get<QWidget>("Memo10")));
        verifyNone(problemsOf(outside));
    }

    void theTrendWindow() {
        QTest::keySequence(&f->window, QKeySequence(Qt::CTRL | Qt::Key_T));
        auto* trend = f->window.findChild<QWidget*>(QStringLiteral("trendWindow"));
        QVERIFY(trend != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(trend));
        verifyNone(problemsOf(controlsUnder(*trend)));
        // The plot itself is named for what it shows and says how to work it.
        QWidget* plot = trend->findChild<QWidget*>(QStringLiteral("trendPlot"));
        QVERIFY(plot != nullptr);
        QVERIFY(!accessibleName(*plot).isEmpty());
    }

    void theDialogs_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<int>("tab");
        QTest::newRow("Find Module") << "findModuleButton" << 0;
        QTest::newRow("HART Scan") << "hartScanButton" << 1;
    }
    void theDialogs() {
        QFETCH(QString, opener);
        QFETCH(int, tab);
        if (tab == 1) f->click("Button1");  // the scan runs on the open port
        pages()->setCurrentIndex(tab);
        f->apply({QStringLiteral("SPREALCOM=/dev/ttyUSB0")});
        f->click(opener.toLatin1().constData());
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) !=
                    nullptr);
        verifyNone(problemsOf(controlsUnder(*dialog)));
        dialog->reject();
    }

    // The table of the differences between a file and the module, for both of its purposes.
    void theDifferencesDialog_data() {
        QTest::addColumn<bool>("restore");
        QTest::newRow("Restore Configuration") << true;
        QTest::newRow("Compare with File") << false;
    }
    void theDifferencesDialog() {
        QFETCH(bool, restore);
        using Dialog = kt730::config::DifferencesDialog;
        kt730::config::Configuration file;
        Dialog dialog(restore ? Dialog::Purpose::Restore : Dialog::Purpose::Compare, {}, file,
                      QStringLiteral("unit.json"), {}, &f->window);
        verifyNone(problemsOf(controlsUnder(dialog)));
    }

    // The commissioning record's dialog: the engineer's fields, the parts and the file.
    void theCommissioningRecordDialog() {
        kt730::record::RecordDialog dialog(&f->window);
        verifyNone(problemsOf(controlsUnder(dialog)));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
