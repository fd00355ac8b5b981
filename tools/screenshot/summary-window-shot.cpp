// summary-window-shot A_FOLDER SUMMARY.png [LINES.png]
// Opens 「集計結果」 on a merged A level, waits for its figures and saves a
// picture of it (差引, where negative amounts show); with LINES.png also one
// of the voucher lines behind the figure of 現金 (the first account) in the
// first department's column.

#include "app/SummaryWindow.h"
#include "controls/FrozenColumnsView.h"
#include "controls/MessageBoxes.h"
#include "controls/UiFont.h"
#include "util/QtTranslations.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

namespace {

bool save(QWidget& widget, const QString& file) {
    widget.raise();
    QTest::qWait(400); // let it paint
    return widget.grab().save(file);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    marubo::installQtTranslations(app);
    QApplication::setFont(marubo::uiFont(12));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        QTextStream(stderr) << "usage: summary-window-shot A_FOLDER SUMMARY.png [LINES.png]\n";
        return 2;
    }
    marubo::PrintedMessageBoxes boxes;
    marubo::SummaryWindow window(args[1], &boxes);
    QSignalSpy computed(&window, &marubo::SummaryWindow::computed);
    window.resize(1060, 560);
    window.move(40, 40);
    window.show();
    if (window.busy() && !computed.wait(60000))
        return 1;
    window.setMeasure(marubo::SummaryMeasure::Difference);
    // As wide as the table, so that no empty space shows beside it.
    int width = 2 * window.table->frameWidth() + 40;
    for (int column = 0; column < window.table->model()->columnCount(); ++column)
        width += window.table->columnWidth(column);
    window.resize(qBound(640, width, 1200), 520);
    if (window.model().rowCount() == 0 || !save(window, QFileInfo(args[2]).absoluteFilePath()))
        return 1;
    if (args.size() == 3)
        return 0;
    const QAbstractItemModel& table = *window.table->model();
    if (!window.openFigure(table.index(0, 2)))
        return 1;
    window.linesWindow()->resize(1100, 420);
    window.linesWindow()->move(40, 40);
    return save(*window.linesWindow(), QFileInfo(args[3]).absoluteFilePath()) ? 0 : 1;
}
