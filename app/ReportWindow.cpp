#include "ReportWindow.h"

#include "controls/DataSetModel.h"
#include "controls/LibXGrid.h"
#include "controls/UiFont.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace marubo {

ReportWindow::ReportWindow(const RunReport& report, const QString& title, MessageBoxes* boxes,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), table_(session_) {
    setWindowTitle(title);
    setFont(uiFont(12));
    resize(1000, 420);
    writeReportTable(report, folder_.path());
    table_.setDatabaseName(folder_.path());
    table_.setTableName(reportTableName());
    table_.open();

    QList<controls::GridColumn> columns;
    const QFontMetrics metrics(font());
    for (qsizetype c = 0; c < report.columns.size(); ++c) {
        controls::GridColumn column{report.columns[c], report.columns[c],
                                    qMax(60, metrics.horizontalAdvance(report.columns[c]) + 16),
                                    true};
        if (table_.field(c).def().isNumeric())
            column.alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns << column;
    }
    columns[1].width = 120; // the department's name
    columns[2].width = 240; // the folder
    columns[3].width = 240; // what happened
    grid = new controls::TLibXGrid(this);
    model_ = std::make_unique<controls::DataSetModel>(table_, columns);
    grid->setDataSetModel(model_.get());
    grid->FSheetName = title;
    if (boxes)
        grid->setMessageBoxes(boxes);
    grid->setCsvMenu(true, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
}

void ReportWindow::offerSummary(std::function<void()> open) {
    summaryButton = new QPushButton(QStringLiteral("集計結果を見る…"), this);
    connect(summaryButton, &QPushButton::clicked, this, std::move(open));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 4, 6, 6);
    row->addStretch(1);
    row->addWidget(summaryButton);
    if (auto* column = qobject_cast<QBoxLayout*>(layout()))
        column->addLayout(row);
}

ReportWindow::~ReportWindow() {
    grid->setDataSetModel(nullptr);
}

} // namespace marubo
