/*
 * Dialog that lists the RunHistory records of a start-up directory in a five-column table. The
 * owner sets the restore and showReport callbacks, which receive the chosen record's number. After
 * a restore, reload reads the records again and refills the table. chosenRunChanged turns the
 * report button off for restore records.
 */
#include "HistoryWindow.h"

#include "controls/UiFont.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace marubo {

HistoryWindow::HistoryWindow(const QString& startDir, QWidget* parent)
    : QDialog(parent), history_(startDir) {
    setWindowTitle(QStringLiteral("元に戻す"));
    setFont(uiFont(12));
    resize(860, 420);
    auto* note = new QLabel(QStringLiteral("戻したい実行を選んでください。その実行の前の状態に、"
                                           "A階層のデータと各B階層の部門の選択を戻します。"),
                            this);
    note->setWordWrap(true);
    list = new QTableWidget(this);
    list->setColumnCount(5);
    list->setHorizontalHeaderLabels({QStringLiteral("回"), QStringLiteral("日時"),
                                     QStringLiteral("A階層"), QStringLiteral("結果"),
                                     QStringLiteral("併合した部門")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    restoreButton = new QPushButton(QStringLiteral("元に戻す"), this);
    reportButton = new QPushButton(QStringLiteral("報告"), this);
    closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    connect(restoreButton, &QPushButton::clicked, this, [this] {
        // Nothing happens when no run is chosen (number 0) or the callback is unset. The list is
        // read again afterwards because a restore adds a record.
        if (const int number = chosenRun(); number > 0 && restore) {
            restore(number);
            reload();
        }
    });
    connect(reportButton, &QPushButton::clicked, this, [this] {
        if (const int number = chosenRun(); number > 0 && showReport)
            showReport(number);
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of the current cell re-evaluates the report button.
    connect(list, &QTableWidget::currentCellChanged, this, &HistoryWindow::chosenRunChanged);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(restoreButton);
    buttons->addWidget(reportButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(list);
    layout->addLayout(buttons);
    reload();
}

void HistoryWindow::reload() {
    records_ = history_.records();
    // Rows are resized before filling; the table takes ownership of each new item.
    list->setRowCount(int(records_.size()));
    for (int row = 0; row < records_.size(); ++row) {
        const RunRecord& record = records_[row];
        const QStringList cells{QString::number(record.number),
                                record.started.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                                QDir::toNativeSeparators(record.aLevel), record.outcomeText(),
                                record.merged.join(QStringLiteral("、"))};
        for (int column = 0; column < cells.size(); ++column)
            list->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    list->resizeColumnsToContents();
    // Selecting a row makes it current; the explicit call below still updates the button when the
    // list is empty or the current row did not change.
    if (!records_.isEmpty())
        list->selectRow(0);
    // Restore is enabled whenever any record exists.
    restoreButton->setEnabled(!records_.isEmpty());
    chosenRunChanged();
}

void HistoryWindow::chosenRunChanged() {
    // A restore keeps no report: it merged nothing.
    const int row = list->currentRow();
    const bool restore =
        row >= 0 && row < records_.size() && records_[row].kind == RunRecord::Kind::Restore;
    // The report button is off when no run is chosen and while a restore record is chosen.
    reportButton->setEnabled(chosenRun() > 0 && !restore);
    reportButton->setToolTip(
        restore ? QStringLiteral("元に戻す処理の記録には集計報告がありません。") : QString());
}

int HistoryWindow::chosenRun() const {
    const int row = list->currentRow();
    // currentRow is -1 without a choice; the bounds check also covers a stale row after a reload.
    return row >= 0 && row < records_.size() ? records_[row].number : 0;
}

} // namespace marubo
