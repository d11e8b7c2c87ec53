/*
 * Checks one path through StockPrinting: the stock view's print menu. The test builds a database
 * with one storage, name, maker and lot, and queues that lot for printing. It writes two templates
 * into a temporary forms folder. StockPrinting, pointed at that folder, fills the TfrmAssortiment
 * print menu through AssortimentLinks. The test then checks the menu order, that a second FormShow
 * rebuilds rather than appends, that the first item opens the print-list dialog over the one
 * queued row, and that the menu window's report source holds the current-stock row.
 */
#include "app/StockPrinting.h"
#include "common/Clock.h"
#include "printing/ReportEngine.h"
#include "printing/TfrmListToPrint.h"
#include "stock/StockOperations.h"
#include "stock/StockTestDb.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The stock view's "Печать": the print list first, the stock templates of the
// forms folder, the designer item; the print list item opens the print list
// window over the queue; the templates get the current stock.
TEST(StockPrintingTest, StockViewMenuOpensThePrintListFirst)
{
    TestDatabase db;
    ASSERT_TRUE(db.isValid());
    QTemporaryDir forms;
    ASSERT_TRUE(forms.isValid());
    fb::Attachment att = db.attach();
    StockTestDb s(att);
    s.addStorage(1, true);
    s.addName(101, QStringLiteral("Анальгин"));
    s.addMaker(201, QStringLiteral("Фармстандарт"));
    // The lot's id goes into TBL_NAMES_TO_PRINT, so the print list opens with exactly one row.
    const int lot = s.addLot({s.addDocument(1, 3)});
    s.exec(QStringLiteral("INSERT INTO TBL_NAMES_TO_PRINT (PRIHOD_TOVAR_ID) VALUES (:ID)"),
           {{"ID", int64_t(lot)}});
    // Only the current-stock template becomes a menu item, shown by the part of its name after the
    // group. The incoming-documents template is left out.
    for (const char *name : {"ЛорвантаУчет_Текущие остатки_Опись.html",
                             "ЛорвантаУчет_Документы_Приходные_Акт приемки.html"}) {
        QFile f(QDir(forms.path()).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{{#Текущие остатки}}{{TRADE_NAME}}{{/Текущие остатки}}");
    }

    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    // The settings lambda points the forms folder at the temporary directory, so only the two
    // files written above are scanned.
    StockPrinting printing({att,
                            prompt,
                            engine,
                            [&forms] {
                                ListToPrintSettings l;
                                l.formsFolder = forms.path();
                                return l;
                            },
                            [] { return 1; },
                            nullptr,
                            {}});
    AssortimentLinks links;
    links.fillPrintMenu = [&printing](QMenu *menu) { printing.fillPrintMenu(menu); };
    SettableClock clock;
    TfrmAssortiment view(
        att, prompt, clock, [] { return AssortimentSettings{1}; }, links);
    // Runs before the view shows and before the source is read, both of which expect one stock row
    // for storage 1.
    StockOperations(att).fillSnapshot(1);
    view.show();
    view.FormShow();

    QStringList captions;
    for (const QAction *a : view.PrintMenu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Order: print list first, then the stock templates, a separator and the designer item.
    EXPECT_EQ(captions,
              (QStringList{"Напечатать ценники/этикетки", "Опись", "-", "Оформить отчет"}));
    // shown again: built anew, not appended to
    view.FormShow();
    EXPECT_EQ(view.PrintMenu->actions().size(), captions.size());

    QString opened;
    int listed = -1;
    // Fires inside the dialog's modal loop, reads its title and row count, then rejects it so
    // trigger() returns.
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<TfrmListToPrint *>(QApplication::activeModalWidget())) {
            opened = w->windowTitle();
            listed = w->list().count();
            w->reject();
        }
    });
    view.PrintMenu->actions().front()->trigger();
    EXPECT_EQ(opened, QStringLiteral("Список для печати"));
    EXPECT_EQ(listed, 1);

    // Column 2 of the single "Текущие остатки" row is expected to hold the trade name added above.
    const ReportSource source = printing.menuWindow(nullptr).source();
    const ReportSource::Rows rows = source.rows(QStringLiteral("Текущие остатки"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(2), QStringLiteral("Анальгин"));
    // Nothing in the whole flow may raise a prompt.
    EXPECT_TRUE(prompt.messages().empty());
}

} // namespace
