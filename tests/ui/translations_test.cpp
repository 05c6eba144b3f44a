// Qt's own translations for the system's language: the standard buttons of the message boxes and
// dialogs speak it; a language that has none stays English, and the window's texts and the bytes
// its buttons send are English whatever the language.
#include "app/translations.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QtTest>

#include "support/window_fixture.h"

using kt730::testing::WindowFixture;

class TranslationsTest : public QObject {
    Q_OBJECT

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

    void aLanguageWithoutTranslationsStaysEnglish() {
        const QStringList files = kt730::installTranslations(*qApp, QLocale(QLocale::Swahili));
        QVERIFY2(files.isEmpty(), qPrintable(files.join(", ")));
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
