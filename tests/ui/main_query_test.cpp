// A tab's description names its main query button by object name; the window takes that button
// from the tab's own page, and a name that finds none there stops the window's construction
// instead of leaving F5 dead on that page.
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

#include "app/keyboard.h"

namespace {

class MainQueryTest : public QObject {
    Q_OBJECT

  private slots:
    void theButtonComesFromTheTabsOwnPage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("a button inside a group of the page") << "Button23" << true;
        QTest::newRow("no such button") << "Button99" << false;
        QTest::newRow("a button of the next page") << "Button7" << false;
        QTest::newRow("a control of the page that is no button") << "Edit1" << false;
    }
    void theButtonComesFromTheTabsOwnPage() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QWidget window;
        auto* page = new QWidget(&window);
        auto* group = new QGroupBox(page);
        auto* query = new QPushButton(group);
        query->setObjectName("Button23");
        (new QWidget(group))->setObjectName("Edit1");
        auto* nextPage = new QWidget(&window);
        (new QPushButton(nextPage))->setObjectName("Button7");

        const QByteArray button = name.toLatin1();
        const kt730::TabInfo info{"System Parameter", button.constData()};
        if (found) {
            const kt730::MainQuery main = kt730::mainQueryOf(*page, info);
            QCOMPARE(main.page, page);
            QCOMPARE(main.button, query);
        } else {
            QVERIFY_THROWS_EXCEPTION(std::logic_error, kt730::mainQueryOf(*page, info));
        }
    }
};

}  // namespace

QTEST_MAIN(MainQueryTest)
#include "main_query_test.moc"
