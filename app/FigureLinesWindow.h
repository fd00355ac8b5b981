#pragma once

#include "merge/LinesBehind.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QTableView;

namespace marubo {

struct Summary;

// The voucher lines behind one figure of the consolidated view, in a window
// of their own: date, A-level voucher number, line, debit and credit account
// and sub-account, amounts, what each line adds to the figure, descriptions
// and department; under them their sum set against the figure, and the
// folder of the department of the line chosen.
class FigureLinesWindow : public QWidget {
    Q_OBJECT
public:
    // Column of each value, for tests.
    enum Column {
        Department,
        Date,
        Voucher,
        Line,
        DebitAccount,
        DebitSubAccount,
        CreditAccount,
        CreditSubAccount,
        DebitAmount,
        CreditAmount,
        Counted,
        Text1,
        Text2,
        ColumnCount
    };

    struct Names {
        QHash<QByteArray, QString> accounts;                     // code → 科目名
        QHash<std::pair<QString, QString>, QString> subAccounts; // (code, sub) → 補助科目名
        QHash<qint64, std::pair<QString, QString>> departments;  // number → (title, folder)
    };

    FigureLinesWindow(const QString& heading, const LinesOfFigure& lines, qint64 figure,
                      Names names, QWidget* parent = nullptr);

    QTableView* table;
    QLabel* headingLabel;
    QLabel* sumLabel;    // the lines' sum against the figure
    QLabel* folderLabel; // the chosen line's department folder

private:
    void showFolderOf(int proxyRow);

    LinesOfFigure lines_;
    Names names_;
};

} // namespace marubo
