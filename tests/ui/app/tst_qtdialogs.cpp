// Qt's own dialogs speak Polish: the print dialog's every radio button, group and check box, also
// those Debian's qtbase_pl.qm leaves in English ("Pages", the double-sided printing group).

#include "ui/app/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void printDialogInPolish()
    {
        QVERIFY2(stelmar::ui::setUpApplication(*qApp, QStringLiteral("stelmar")),
                 "qtbase_pl.qm missing (package qt6-translations-l10n)");
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QStringList texts;
        for (auto* b : dialog.findChildren<QAbstractButton*>())
            texts << b->text();
        for (auto* g : dialog.findChildren<QGroupBox*>())
            texts << g->title();
        QVERIFY(texts.contains("Strony"));
        QVERIFY(texts.contains("Druk dwustronny"));
        for (const char* english : {"Pages", "Double Sided Printing", "Off", "Long side binding",
                                    "Short side binding", "Print", "Cancel", "Properties"})
            QVERIFY2(!texts.contains(QString::fromLatin1(english)), english);
    }
};

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
