// Qt's own translations for the system's language: the standard buttons of the message boxes and
// dialogs speak it; a language that has none stays English, and the window's texts and the bytes
// its buttons send are English whatever the language.
// Every text the window shows goes through Qt's translation: under a translator that marks each
// text it is asked for, every caption, title, tooltip, accessible name, list item and message of
// the window, its dialogs and the Trend window comes out marked, while the bytes sent stay as
// they are.
#include "app/translations.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <memory>

#include "app/qt_messages.h"
#include "config/differences_dialog.h"
#include "support/window_fixture.h"
#include "tabkit/translated_text.h"

using kt730::testing::WindowFixture;

namespace {

constexpr char16_t kOpen = u'\u00AB';   // «
constexpr char16_t kClose = u'\u00BB';  // »

// A translation of every text in every context: the text between « and ». A text that comes out
// so went through the translation; one that does not was never asked for.
class MarkingTranslator : public QTranslator {
  public:
    bool isEmpty() const override { return false; }
    QString translate(const char* /*context*/, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        return QChar(kOpen) + QString::fromUtf8(source) + QChar(kClose);
    }
};

// A translation of one text of one context, as a catalogue has it.
class OneTextTranslator : public QTranslator {
  public:
    OneTextTranslator(const char* context, const char* source, QString translation)
        : context_(context), source_(source), translation_(std::move(translation)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        return context_ == context && source_ == source ? translation_ : QString();
    }

  private:
    QByteArray context_;
    QByteArray source_;
    QString translation_;
};

bool marked(const QString& text) {
    return text.startsWith(QChar(kOpen)) && text.endsWith(QChar(kClose));
}

// A text is shown when it is not empty; a mnemonic "&" and the blanks around it are no text.
void check(QStringList& unmarked, const QString& what, const QString& text) {
    const QString shown = text.trimmed();
    if (shown.isEmpty() || marked(shown)) return;
    unmarked << QStringLiteral("%1: \"%2\"").arg(what, shown);
}

QString nameOf(const QWidget& w) {
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                    : w.objectName();
}

// Every text that `root` and the widgets under it show (those shown with it): window titles,
// captions, group titles, tab captions, list items, table headings, tooltips, accessible names and
// descriptions. Values the engineer types are none of these; a field's start text is.
QStringList unmarkedTexts(QWidget& root) {
    QStringList unmarked;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* w : widgets) {
        if (w != &root && !w->isVisibleTo(&root)) continue;
        // The tab bar's scroll buttons are Qt's own, named by Qt's catalogue.
        if (w->parentWidget() != nullptr && w->parentWidget()->inherits("QTabBar")) continue;
        const QString name = nameOf(*w);
        if (w->isWindow()) check(unmarked, name + QStringLiteral(" title"), w->windowTitle());
        check(unmarked, name + QStringLiteral(" tooltip"), w->toolTip());
        check(unmarked, name + QStringLiteral(" accessible name"), w->accessibleName());
        check(unmarked, name + QStringLiteral(" description"), w->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(w)) check(unmarked, name, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) check(unmarked, name, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) check(unmarked, name, group->title());
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            check(unmarked, name + QStringLiteral(" placeholder"), field->placeholderText());
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            check(unmarked, name + QStringLiteral(" suffix"), spin->property("suffix").toString());
        }
        if (auto* pages = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < pages->count(); ++i) {
                check(unmarked, name + QStringLiteral(" tab"), pages->tabText(i));
            }
        }
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            // The serial ports are the system's names; the PC port's baud rates and the inspector
            // numbers are values the window reads and sends: they stay as they are.
            const bool values = name == QLatin1String("SPREALCOM") ||
                                name == QLatin1String("ComboBox11") ||
                                name == QLatin1String("JIANZHI");
            for (int i = 0; i < list->count(); ++i) {
                if (!values) {
                    check(unmarked, name + QStringLiteral(" item"), list->itemText(i));
                } else if (list->itemText(i).contains(QChar(kOpen))) {
                    unmarked << name + QStringLiteral(" value translated: ") + list->itemText(i);
                }
            }
        }
        for (QAction* action : w->actions()) {
            check(unmarked, name + QStringLiteral(" action"), action->text());
            check(unmarked, name + QStringLiteral(" action tooltip"), action->toolTip());
        }
        if (auto* button = qobject_cast<QToolButton*>(w); button != nullptr && button->menu()) {
            for (QAction* action : button->menu()->actions()) {
                check(unmarked, name + QStringLiteral(" menu"), action->text());
                check(unmarked, name + QStringLiteral(" menu tooltip"), action->toolTip());
            }
        }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                if (const QTableWidgetItem* heading = table->horizontalHeaderItem(c)) {
                    check(unmarked, name + QStringLiteral(" heading"), heading->text());
                }
            }
        }
    }
    return unmarked;
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

    // Installed for as long as it stands.
    struct Installed {
        explicit Installed(QTranslator& t) : translator(t) {
            QCoreApplication::installTranslator(&translator);
        }
        ~Installed() { QCoreApplication::removeTranslator(&translator); }
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
        QTranslator& translator;
    };

    // The window, its five pages, the area under them and the status bar, the texts that follow
    // the port and a set command's answer, and the Trend window: every text translated, and the
    // bytes sent as they are.
    static void walkTheWindow() {
        {
            WindowFixture f;
            f.port.opened = false;
            f.get<QAbstractButton>("sessionLogToggle")->setChecked(true);
            f.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            auto* pages = f.get<QTabWidget>("PageControl1");
            for (int tab = 0; tab < pages->count(); ++tab) {
                pages->setCurrentIndex(tab);
                const QStringList unmarked = unmarkedTexts(f.window);
                QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char('\n'))));
            }

            // The port's state in the status bar, the texts that follow the port, and the bytes
            // of the connection check unchanged.
            f.port.opened = true;
            f.click("Button1");
            QVERIFY(marked(f.get<QAbstractButton>("Button1")->text()));
            QVERIFY2(marked(f.label("portStatus")->text()),
                     qPrintable(f.label("portStatus")->text()));
            pages->setCurrentIndex(0);
            f.click("Button6");
            QCOMPARE(f.written(), std::string("QQQ#QV#"));
            QVERIFY2(marked(f.label("waitStatus")->text()),
                     qPrintable(f.label("waitStatus")->text()));
            // A set command's answer, reported by the pure code's words with its name in them.
            f.apply({QStringLiteral("Edit14=005")});
            f.click("Button29");
            QCOMPARE(f.written(), std::string("QQS#ADR:005#"));
            f.reply("OK");
            QVERIFY2(marked(f.label("waitStatus")->text()),
                     qPrintable(f.label("waitStatus")->text()));

            // The Trend window.
            QTest::keySequence(&f.window, QKeySequence(Qt::CTRL | Qt::Key_T));
            auto* trend = f.window.findChild<QWidget*>(QStringLiteral("trendWindow"));
            QVERIFY(trend != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(trend));
            const QStringList unmarked = unmarkedTexts(*trend);
            QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char('\n'))));
            trend->close();
        }
    }

    // A dialog of the window, opened by the button `opener` on the page `tab`.
    static void walkTheDialog(const QString& opener, int tab) {
        {
            WindowFixture f;
            f.port.opened = false;
            f.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            if (tab == 1) f.click("Button1");  // the scan runs on the open port
            f.get<QTabWidget>("PageControl1")->setCurrentIndex(tab);
            f.apply({QStringLiteral("SPREALCOM=/dev/ttyUSB0")});
            f.click(opener.toLatin1().constData());
            QDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) !=
                        nullptr);
            const QStringList unmarked = unmarkedTexts(*dialog);
            QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char('\n'))));
            if (tab == 1) {  // the scan runs: the job bar names it
                const QString job = f.label("jobText")->text();
                QVERIFY2(marked(job), qPrintable(job));
            }
            dialog->reject();
        }
    }

    // A sample of the message boxes: a job's refusal (built in the window), the engine's own, a
    // refused input (the pure code's pattern with the typed text in it) and a port's loss; and
    // the box's caption.
    static void walkTheMessages() {
        {
            WindowFixture f;
            f.apply({QStringLiteral("SPREALCOM=")});
            f.click("findModuleButton");  // refused: no port chosen (built in the window)
            f.apply({QStringLiteral("SPREALCOM=/dev/ttyUSB0")});
            f.click("Button1");
            f.click("Button6");
            f.advance(5000);  // no answer to the connection check (the engine's own)
            f.apply({QStringLiteral("Edit14=x")});
            f.click("Button29");  // the slave address is no number (the pure code's pattern)
            f.port.pullOut();     // the adapter goes away
            QCOMPARE(f.messages.shown.size(), std::size_t{4});
            for (const std::string& text : f.messages.shown) {
                QString shown = QString::fromStdString(text);
                if (shown.endsWith(QLatin1Char('.'))) shown.chop(1);  // the error box's full stop
                QVERIFY2(marked(shown), text.c_str());
            }
            // The typed text stands in the translated pattern.
            QVERIFY2(QString::fromStdString(f.messages.shown[2]).contains(QStringLiteral("x")),
                     f.messages.shown[2].c_str());
            QCOMPARE(f.written(), std::string("QQQ#QV#"));

            kt730::QtMessages boxes;
            boxes.message("Connection Timeout!");
            QMessageBox* box = nullptr;
            QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) !=
                        nullptr);
            QVERIFY2(marked(box->windowTitle()), qPrintable(box->windowTitle()));
            box->close();
        }
    }

    static QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

    static void removeAll(const QStringList& files) {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            if (files.contains(t->filePath())) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        }
    }

  private slots:
    void standardButtonsSpeakTheSystemsLanguage() {
        const QDir qt(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!QFileInfo::exists(qt.filePath(QStringLiteral("qt_de.qm")))) {
            QSKIP("Qt's translations are not installed (scripts/setup.sh installs them)");
        }
        const QStringList files = kt730::installTranslations(*qApp, QLocale(QLocale::German));
        QVERIFY2(files.contains(qt.filePath(QStringLiteral("qt_de.qm"))),
                 qPrintable(files.join(", ")));
        QCOMPARE(cancelText(), QStringLiteral("Abbrechen"));

        // The window's own texts stay as they are, and so do the bytes its buttons send.
        WindowFixture f;
        QCOMPARE(f.get<QPushButton>("Button6")->text(), QStringLiteral("Communication Query"));
        f.click("Button6");
        QCOMPARE(f.written(), std::string("QQQ#QV#"));
        removeAll(files);
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }

    // The window, its five pages, the area under them and the status bar: every text marked.
    void everyTextOfTheWindowGoesThroughTheTranslation() {
        MarkingTranslator marking;
        const Installed installed(marking);
        walkTheWindow();
    }

    void theDialogsGoThroughTheTranslation_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<int>("tab");
        QTest::newRow("Find Module") << "findModuleButton" << 0;
        QTest::newRow("HART Scan") << "hartScanButton" << 1;
    }
    void theDialogsGoThroughTheTranslation() {
        QFETCH(QString, opener);
        QFETCH(int, tab);
        MarkingTranslator marking;
        const Installed installed(marking);
        walkTheDialog(opener, tab);
    }

    // The catalogue lupdate makes from the sources (as docs/translating.md runs it), each text
    // translated as «text» and compiled by lrelease: every text the window and its dialogs show is
    // found in it, so a translator sees each one. Qt's l10n tools are needed (scripts/setup.sh
    // installs them).
    void everyShownTextIsInTheCatalogue() {
        const QDir bin(QLibraryInfo::path(QLibraryInfo::BinariesPath));
        const QString lupdate = bin.filePath(QStringLiteral("lupdate"));
        const QString lrelease = bin.filePath(QStringLiteral("lrelease"));
        if (!QFileInfo::exists(lupdate) || !QFileInfo::exists(lrelease)) {
            QSKIP("lupdate and lrelease are not installed (qt6-l10n-tools; scripts/setup.sh)");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ts = dir.filePath(QStringLiteral("kt730-config_xx.ts"));
        const QString qm = dir.filePath(QStringLiteral("kt730-config_xx.qm"));
        const auto run = [](const QString& program, const QStringList& arguments) {
            QProcess tool;
            tool.setProcessChannelMode(QProcess::MergedChannels);
            tool.start(program, arguments);
            const bool done = tool.waitForFinished(120000);
            return done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0
                       ? QString()
                       : program + QStringLiteral(": ") + QString::fromLocal8Bit(tool.readAll());
        };
        QString failed =
            run(lupdate, {QStringLiteral("-silent"), QStringLiteral(KT730_SOURCE_DIR "/src"),
                          QStringLiteral("-tr-function-alias"),
                          QStringLiteral("QT_TRANSLATE_NOOP+=KT730_TRANSLATABLE"),
                          QStringLiteral("-ts"), ts});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QFile catalogue(ts);
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(catalogue.readAll());
        catalogue.close();
        // Each source text, as the catalogue writes it, becomes its own translation between marks.
        static const QRegularExpression unfinished(
            QStringLiteral("(<source>(.*?)</source>(?:\\s*<comment>.*?</comment>)?\\s*)"
                           "<translation type=\"unfinished\"></translation>"),
            QRegularExpression::DotMatchesEverythingOption);
        const qsizetype texts = xml.count(QStringLiteral("<source>"));
        QVERIFY2(texts > 500, qPrintable(QString::number(texts)));
        xml.replace(unfinished, QStringLiteral("\\1<translation>\u00AB\\2\u00BB</translation>"));
        QCOMPARE(xml.count(QStringLiteral("type=\"unfinished\"")), 0);
        QVERIFY(catalogue.open(QIODevice::WriteOnly | QIODevice::Truncate));
        catalogue.write(xml.toUtf8());
        catalogue.close();
        failed = run(lrelease, {QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        QTranslator translation;
        QVERIFY(translation.load(qm));
        const Installed installed(translation);
        walkTheWindow();
        if (QTest::currentTestFailed()) return;
        walkTheDialog(QStringLiteral("findModuleButton"), 0);
        if (QTest::currentTestFailed()) return;
        walkTheDialog(QStringLiteral("hartScanButton"), 1);
        if (QTest::currentTestFailed()) return;
        walkTheMessages();
    }

    void theDifferencesDialogGoesThroughTheTranslation() {
        MarkingTranslator marking;
        QCoreApplication::installTranslator(&marking);
        {
            using Dialog = kt730::config::DifferencesDialog;
            kt730::config::Configuration module;
            kt730::config::Configuration file;
            file.system.pollingInterval = module.system.pollingInterval + 1;
            for (const auto purpose : {Dialog::Purpose::Restore, Dialog::Purpose::Compare}) {
                Dialog dialog(purpose, module, file, QStringLiteral("unit.json"),
                              {QStringLiteral("an unknown key")}, nullptr);
                QStringList unmarked = unmarkedTexts(dialog);
                // The rows: the section in the window's language, the setting's path and values
                // as the file writes them.
                auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("differenceTable"));
                QVERIFY(table != nullptr && table->rowCount() > 0);
                check(unmarked, QStringLiteral("section"), table->item(0, 0)->text());
                QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1Char('\n'))));
                QVERIFY(!marked(table->item(0, 1)->text()));
            }
        }
        QCoreApplication::removeTranslator(&marking);
    }

    void messageBoxesGoThroughTheTranslation() {
        MarkingTranslator marking;
        const Installed installed(marking);
        walkTheMessages();
    }

    // A text the pure code builds from pieces is one unit: its translation places the pieces.
    void aBuiltTextIsTranslatedAsOneUnit() {
        OneTextTranslator german("kt730::TranslatedText", "'%1' is not a valid integer value",
                                 QStringLiteral("'%1' ist keine gültige Ganzzahl"));
        QCoreApplication::installTranslator(&german);
        QCOMPARE(kt730::translatedText(std::string_view("'4x' is not a valid integer value.")),
                 QStringLiteral("'4x' ist keine gültige Ganzzahl."));
        // A text that matches no pattern stays as it is.
        QCOMPARE(kt730::translatedText(std::string_view("reply: 4x")), QStringLiteral("reply: 4x"));
        QCoreApplication::removeTranslator(&german);
        QCOMPARE(kt730::translatedText(std::string_view("'4x' is not a valid integer value.")),
                 QStringLiteral("'4x' is not a valid integer value."));
    }

    // Without a translation the texts built from patterns come back byte for byte, also where a
    // part holds what a pattern holds ("%1", a colon, a second line).
    void withoutATranslationEveryBuiltTextIsUnchanged_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("fixed") << "Connection Timeout!";
        QTest::newRow("conversion") << "'%1x' is not a valid integer value.";
        QTest::newRow("open error") << "Error opening serial port\n\ntcp://h:4001: refused: no\n\n"
                                       "The server h:4001 did not answer within 5 s. Check the "
                                       "address, that the server is on, and that no firewall "
                                       "blocks port 4001.";
        QTest::newRow("repeated part") << "Port closed: RS485 A of the module now runs at 9600 "
                                          "Even. If the PC is on RS485 A, choose 9600 and Even "
                                          "and press Open.";
        QTest::newRow("no pattern") << "anything else: 12 s";
        QTest::newRow("line break after") << "Connection Timeout!\n";
        QTest::newRow("decoded reply")
            << "Slave 1, function 03 (read holding registers), 2 registers";
    }
    void withoutATranslationEveryBuiltTextIsUnchanged() {
        QFETCH(QString, text);
        QCOMPARE(kt730::translatedText(text), text);
    }

    void aLanguageWithoutTranslationsStaysEnglish() {
        const QStringList files = kt730::installTranslations(*qApp, QLocale(QLocale::Swahili));
        QVERIFY2(files.isEmpty(), qPrintable(files.join(", ")));
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
