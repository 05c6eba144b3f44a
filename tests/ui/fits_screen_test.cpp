// The window on the screen it is given (CTest runs this on a 1024x768 screen, on the same screen at
// QT_SCALE_FACTOR=1.5 and on a large screen; scripts/screenshots.sh runs it under Xvfb too): it
// opens at its designed 1110x648 where the screen has room and never larger than the screen's
// available area, and every control of every tab can be seen: inside the window, or in the part
// of its page that the page's scroll bars reach, neither cut off by its group nor overlapping
// another control nor squeezed below the size its text needs. The geometry comes from Qt, not from
// pictures.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <vector>

#include "app/screen_fit.h"
#include "support/tab_rows.h"
#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

namespace {

constexpr QSize kDesignedSize{1110, 648};
// A USB adapter's name under /dev/serial/by-id/, as long as they come.
constexpr char kLongPort[] = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// What the engineer reads or operates: labels, buttons, check boxes, lists, fields. A list's own
// text field and the parts of tab bars and scroll bars are part of those controls.
bool isControl(const QWidget* w) {
    for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QTabBar*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QScrollBar*>(up)) {
            return false;
        }
    }
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

QString describe(const QWidget* w) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const auto* label = qobject_cast<const QLabel*>(w);
    const QString text = button ? button->text() : label ? label->text() : QString();
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), text.left(30));
}

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect globalRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

QRect rectIn(const QWidget* w, const QWidget* ancestor) {
    return {w->mapTo(ancestor, QPoint(0, 0)), w->size()};
}

// The controls under `root` that are shown when `root` is.
std::vector<QWidget*> shownControls(QWidget* root) {
    std::vector<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (isControl(w) && w->isVisibleTo(root)) controls.push_back(w);
    }
    return controls;
}

// The scroll area whose scrolled widget holds `w`, if any.
QScrollArea* scrollAreaOf(const QWidget* w) {
    for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(w)) {
            return area;
        }
    }
    return nullptr;
}

// Every control lies inside each of its ancestors up to `top`, or up to the widget that its scroll
// area moves (nothing cut off by a group), is at least as large as its minimum size hint (no text
// cut), and overlaps no other control.
void checkLaidOut(QWidget* top, const std::vector<QWidget*>& controls) {
    for (QWidget* c : controls) {
        const QScrollArea* area = scrollAreaOf(c);
        const QWidget* last = area != nullptr ? area->widget() : top;
        for (QWidget* up = c->parentWidget(); up != nullptr; up = up->parentWidget()) {
            QVERIFY2(up->rect().contains(rectIn(c, up)),
                     qPrintable(describe(c) + " " + rectText(rectIn(c, up)) + " sticks out of " +
                                up->objectName() + " " + rectText(up->rect())));
            if (up == last) break;
        }
        // A multi-line field scrolls its own text; the others show theirs whole.
        if (qobject_cast<QPlainTextEdit*>(c) != nullptr) continue;
        const QSize least = c->minimumSizeHint();
        QVERIFY2(
            c->width() >= least.width() && c->height() >= least.height(),
            qPrintable(describe(c) + " is squeezed to " + rectText(c->rect()) + ", it needs " +
                       QString::number(least.width()) + "x" + QString::number(least.height())));
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = rectIn(controls[i], top);
            const QRect b = rectIn(controls[j], top);
            QVERIFY2(!a.intersects(b),
                     qPrintable(describe(controls[i]) + " " + rectText(a) + " overlaps " +
                                describe(controls[j]) + " " + rectText(b)));
        }
    }
}

}  // namespace

class FitsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    QRect room() const { return f->window.screen()->availableGeometry(); }

  private slots:
    // The window as it is in use: open on a long device path, one request answered and the
    // next one waiting, so the status bar holds its longest texts.
    void init() {
        f = std::make_unique<WindowFixture>();
        f->port.opened = false;
        f->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->window));
        f->combo("SPREALCOM")->setEditText(kLongPort);
        f->click("Button1");
        f->click("Button23");  // System Parameters
        f->reply("QX:BA1:30,BA2:30,MD:0,ADR:001");
        f->click("Button7");  // HART Device Parameter Query, left waiting
        QCoreApplication::processEvents();
    }
    void cleanup() { f.reset(); }

    void opensAtItsSizeWhereThereIsRoomAndNeverLarger() {
        const QSize withDecorations = kDesignedSize + kt730::kWindowDecorationAllowance;
        qInfo("screen %dx%d, available %s, window %s", f->window.screen()->size().width(),
              f->window.screen()->size().height(), qPrintable(rectText(room())),
              qPrintable(rectText(f->window.frameGeometry())));
        if (room().width() >= withDecorations.width() &&
            room().height() >= withDecorations.height()) {
            QCOMPARE(f->window.size(), kDesignedSize);
            // At that size the first tab's lists show their longest items whole.
            for (QComboBox* list : f->get<QWidget>("TabSheet1")->findChildren<QComboBox*>()) {
                QVERIFY2(list->width() >= list->sizeHint().width(),
                         qPrintable(list->objectName() + " " + rectText(list->rect())));
            }
        }
        QVERIFY2(room().contains(f->window.frameGeometry()),
                 qPrintable(rectText(f->window.frameGeometry()) + " on " + rectText(room())));
        QVERIFY(f->window.minimumSizeHint().width() <= room().width());
        QVERIFY(f->window.minimumSizeHint().height() <= room().height());
    }

    // A size remembered from a larger screen comes back within this one.
    void aWindowLargerThanTheScreenIsFittedIntoIt() {
        f->window.setGeometry(QRect(QPoint(200, 100), room().size() * 2));
        kt730::fitToScreen(f->window);
        QCoreApplication::processEvents();
        QVERIFY2(room().contains(f->window.frameGeometry()),
                 qPrintable(rectText(f->window.frameGeometry()) + " on " + rectText(room())));
    }

    // The session log shown under the buffers still leaves the window on the screen.
    void staysOnTheScreenWithTheSessionLogShown() {
        f->get<QAbstractButton>("sessionLogToggle")->click();
        QVERIFY(f->get<QWidget>("SessionLogPane")->isVisible());
        QCoreApplication::processEvents();
        QVERIFY2(room().contains(f->window.frameGeometry()),
                 qPrintable(rectText(f->window.frameGeometry()) + " on " + rectText(room())));
        std::vector<QWidget*> outside;
        for (QWidget* c : shownControls(&f->window)) {
            if (!f->get<QWidget>("PageControl1")->isAncestorOf(c)) outside.push_back(c);
        }
        checkLaidOut(&f->window, outside);
    }

    // The title, the tabs, the buffer fields and the status bar, each whole inside the window.
    void windowControlsAreInsideTheWindow() {
        std::vector<QWidget*> outside;
        for (QWidget* c : shownControls(&f->window)) {
            if (!f->get<QWidget>("PageControl1")->isAncestorOf(c)) outside.push_back(c);
        }
        QVERIFY(outside.size() >= 6);
        checkLaidOut(&f->window, outside);
        const QRect visible = globalRect(&f->window).intersected(room());
        for (QWidget* c : outside) {
            QVERIFY2(visible.contains(globalRect(c)),
                     qPrintable(describe(c) + " at " + rectText(globalRect(c)) + " is not within " +
                                rectText(visible)));
        }
    }

    // At the designed size the MODBUS page scrolls up and down at most, never sideways, and it
    // opens at its top left however it is reached: with its custom HART group shown (the start
    // state) or hidden (a meter of the module's list).
    void modbusPageOpensAtItsTopLeftWithoutSidewaysScrolling_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("meterType");
        QTest::newRow("tab chosen, custom meter") << false << 0;
        QTest::newRow("Ctrl+Tab, custom meter") << true << 0;
        QTest::newRow("tab chosen, meter of the list") << false << 1;
    }
    void modbusPageOpensAtItsTopLeftWithoutSidewaysScrolling() {
        QFETCH(bool, byKeyboard);
        QFETCH(int, meterType);
        f->window.resize(kDesignedSize);
        f->choose("ComboBox17", meterType);
        auto* pages = f->get<QTabWidget>("PageControl1");
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        if (byKeyboard) {
            pages->tabBar()->setFocus();
            QTest::keyClick(pages->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
        } else {
            pages->setCurrentIndex(2);
        }
        QCoreApplication::processEvents();
        QCOMPARE(pages->currentWidget()->objectName(), QString("TabSheet3"));

        auto* area = f->get<QScrollArea>("TabSheet3Scroll");
        const int needs = area->widget()->minimumSizeHint().width();
        qInfo("the page needs %dx%d, its view is %dx%d", needs,
              area->widget()->minimumSizeHint().height(), area->viewport()->width(),
              area->viewport()->height());
        QVERIFY2(!area->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("the page needs %1 px across, its view has %2")
                                .arg(needs)
                                .arg(area->viewport()->width())));
        QCOMPARE(area->horizontalScrollBar()->value(), 0);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        // The Modbus read test starts within the view, with no hunting for it.
        const QRect test = rectIn(f->get<QWidget>("GroupBox19"), area->viewport());
        QVERIFY2(area->viewport()->rect().contains(test.topLeft()),
                 qPrintable("the Modbus read test starts at " + rectText(test)));
    }

    void everyControlOfEachTabCanBeScrolledIntoView_data() { kt730::testing::addTabRows(); }
    void everyControlOfEachTabCanBeScrolledIntoView() {
        QFETCH(int, tab);
        auto* pages = f->get<QTabWidget>("PageControl1");
        pages->setCurrentIndex(tab);
        QWidget* page = pages->currentWidget();
        QCoreApplication::processEvents();

        const std::vector<QWidget*> controls = shownControls(page);
        QVERIFY(!controls.empty());
        checkLaidOut(page, controls);
        // A page that scrolls across anyway gives its controls their preferred widths.
        if (auto* area = page->findChild<QScrollArea*>();
            area != nullptr && area->widget()->width() > area->viewport()->width()) {
            for (QWidget* c : controls) {
                if (qobject_cast<QPlainTextEdit*>(c) != nullptr) continue;
                QVERIFY2(c->width() >= c->sizeHint().width(),
                         qPrintable(describe(c) + " is " + QString::number(c->width()) +
                                    " wide, it wants " + QString::number(c->sizeHint().width())));
            }
        }
        for (QWidget* c : controls) {
            // Scrolled into view where the control sits in a scroll area; it must then lie on the
            // part of the window that is on the screen.
            QRect visible = globalRect(&f->window).intersected(room());
            if (QScrollArea* area = scrollAreaOf(c)) {
                const QRect wanted = rectIn(c, area->widget());
                area->ensureVisible(wanted.center().x(), wanted.center().y(),
                                    wanted.width() / 2 + 1, wanted.height() / 2 + 1);
                visible = visible.intersected(globalRect(area->viewport()));
            }
            QVERIFY2(visible.contains(globalRect(c)),
                     qPrintable(describe(c) + " at " + rectText(globalRect(c)) +
                                " cannot be brought into view " + rectText(visible)));
        }
    }
};

QTEST_MAIN(FitsScreenTest)
#include "fits_screen_test.moc"
