// The tabs and the session log pane share the window's height through a handle the engineer
// drags. The pane starts hidden; shown, it leaves every page room for a group whole, however far
// it is dragged, and it comes back at the height it was left at (within a run, and from the
// settings of an earlier one).
#include "log/session_split.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

namespace {

constexpr QSize kDesignedSize{1110, 648};

struct Shown : WindowFixture {
    Shown() {
        window.resize(kDesignedSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    kt730::SessionSplit* split() { return window.findChild<kt730::SessionSplit*>(); }
    QWidget* pane() { return get<QWidget>("SessionLogPane"); }
    void toggleLog() {
        get<QAbstractButton>("sessionLogToggle")->click();
        QCoreApplication::processEvents();
    }
    // Drags the handle between the tabs and the pane by `dy` pixels, as the mouse does.
    void dragHandle(int dy) {
        QSplitterHandle* handle = split()->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, dy)),
                         handle->mapToGlobal(QPointF(grip + QPoint(0, dy))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, dy));
        QCoreApplication::processEvents();
    }
};

}  // namespace

class SessionSplitTest : public QObject {
    Q_OBJECT

  private slots:
    void thePaneStartsHidden() {
        Shown s;
        QVERIFY(s.split() != nullptr);
        QVERIFY(!s.pane()->isVisible());
        QCOMPARE(s.split()->paneHeight(), 0);
    }

    // However far the pane is dragged up, each page still shows its opening group whole.
    void everyPageKeepsRoomForAGroup_data() {
        QTest::addColumn<int>("drag");
        QTest::newRow("as the pane opens") << 0;
        QTest::newRow("dragged to the top") << -1000;
    }
    void everyPageKeepsRoomForAGroup() {
        QFETCH(int, drag);
        Shown s;
        s.toggleLog();
        QVERIFY(s.pane()->isVisible());
        if (drag != 0) s.dragHandle(drag);
        auto* pages = s.get<QTabWidget>("PageControl1");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            auto* area = pages->currentWidget()->findChild<QScrollArea*>();
            const auto* group = area->widget()->findChild<QGroupBox*>();
            QVERIFY2(group->height() <= area->viewport()->height(),
                     qPrintable(QStringLiteral("%1: the view is %2 high, %3 needs %4")
                                    .arg(pages->tabText(i))
                                    .arg(area->viewport()->height())
                                    .arg(group->objectName())
                                    .arg(group->height())));
        }
        QVERIFY(s.pane()->height() >= s.pane()->minimumSizeHint().height());
    }

    void thePaneComesBackAtTheHeightItWasLeftAt() {
        Shown s;
        s.toggleLog();
        const int opened = s.pane()->height();
        s.dragHandle(60);  // down: a lower pane
        const int dragged = s.pane()->height();
        QVERIFY2(dragged < opened, qPrintable(QStringLiteral("%1 -> %2").arg(opened).arg(dragged)));
        s.toggleLog();
        QVERIFY(!s.pane()->isVisible());
        QCOMPARE(s.split()->paneHeight(), dragged);
        s.toggleLog();
        QCOMPARE(s.pane()->height(), dragged);
    }

    // A height remembered from an earlier run, as the settings give it back at start.
    void aRememberedHeightIsTakenWhereItFits_data() {
        QTest::addColumn<int>("remembered");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a low pane") << 120 << true;
        QTest::newRow("higher than the tabs leave room for") << 2000 << false;
    }
    void aRememberedHeightIsTakenWhereItFits() {
        QFETCH(int, remembered);
        QFETCH(bool, taken);
        Shown s;
        s.split()->setPaneHeight(remembered);
        QVERIFY(!s.pane()->isVisible());
        s.toggleLog();
        if (taken) {
            QCOMPARE(s.pane()->height(), remembered);
        } else {
            QVERIFY(s.pane()->height() < remembered);
            const auto* group = s.get<QWidget>("GroupBox1");
            QVERIFY(group->height() <= s.get<QScrollArea>("TabSheet1Scroll")->viewport()->height());
        }
    }
};

QTEST_MAIN(SessionSplitTest)
#include "session_split_test.moc"
