/*
 * Builds a run's reconciliation report as rows of variants under fixed column names, then keeps it
 * as a table in a data set, reads it back, or writes it out as CSV. RunReport::of lays out every
 * column first and pads each row to fit, so department rows and removed-number rows share one
 * header. writeReportTable derives each column's type from its values, and readReportTable returns
 * the columns and rows in the table's own field order. The outcome texts made here are the same
 * texts that isRemovedOutcome and isRemovedFromCopy recognise by their prefix.
 */
#include "RunReport.h"

#include "exchange/SafeFile.h"
#include "store/Database.h"
#include "store/EngineError.h"
#include "store/FieldDef.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QDir>
#include <QSaveFile>
#include <cmath>

namespace marubo {

namespace {

const QString kNotCarried = QStringLiteral("載らない明細");

// Any table name other than the two account masters gets the sub-account title.
QString masterTitle(const QString& table) {
    if (table == u"Mkamoku")
        return QStringLiteral("科目");
    if (table == u"Mkamoku2")
        return QStringLiteral("科目2");
    return QStringLiteral("補助科目");
}

// Amounts in the report keep four decimals at most.
QVariant money(double units) {
    // Rounds to the nearest ten-thousandth: 1.23456 becomes 1.2346.
    return std::round(units * 10000.0) / 10000.0;
}

QString csvValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    QString text;
    // A double is written with four decimals, then trailing zeros and a bare point are cut: 12.5
    // gives "12.5000" and then "12.5", and 3.0 gives "3". A tiny negative such as -0.00001 becomes
    // "-0.0000" and then "-0", which is written as "0".
    if (value.typeId() == QMetaType::Double) {
        text = QString::number(value.toDouble(), 'f', 4);
        while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
            text.chop(1);
        if (text == u"-0")
            text = QStringLiteral("0");
    } else {
        text = value.toString();
    }
    // A value with a comma, quote or line break is quoted and its quotes are doubled: a"b becomes
    // "a""b".
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

// A skipped department keeps its rows in the A level: where they came from,
// when that is not the folder the list names now.
QString otherFolderNote(const DepartmentResult& result) {
    // Removed rows take precedence, so when the rows were deleted first, no other-folder note is
    // given.
    if (result.rowsRemoved)
        return QStringLiteral("。この部門番号の前回の行は、部門の一覧と合わないため初めに"
                              "削除しました（A階層にこの部門の行はありません）");
    if (result.rowsFromOtherFolder.isEmpty())
        return {};
    return QStringLiteral("。A階層に残っているこの部門の行は、別のフォルダ「%1」から"
                          "前回集計したものです")
        .arg(QDir::toNativeSeparators(result.rowsFromOtherFolder));
}

} // namespace

QString removedOutcomeText(qint64 nowListedAs, bool trial) {
    // A number of 0 means the department number is not in the list; any other number is the one
    // its source folder is listed under now, as in 部門番号 5.
    const QString what = nowListedAs != 0
                             ? QStringLiteral("部門番号 %1 に移った集計元の行").arg(nowListedAs)
                             : QStringLiteral("部門の一覧にない部門番号の行");
    // The trial text begins with "削除（試算：", so isRemovedOutcome matches both forms, while
    // isRemovedFromCopy matches only this one.
    if (trial)
        return QStringLiteral("削除（試算：A階層の写しから。%1。A階層そのものは変わりません）")
            .arg(what);
    return QStringLiteral("削除（%1）").arg(what);
}

bool isRemovedOutcome(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("削除（"));
}

bool isRemovedFromCopy(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("削除（試算："));
}

QString reportTableName() {
    return QStringLiteral("集計報告");
}

QString outcomeText(const DepartmentResult& result) {
    using Outcome = DepartmentResult::Outcome;
    switch (result.outcome) {
    case Outcome::Merged:
        return QStringLiteral("併合");
    case Outcome::NoPath:
        return QStringLiteral("スキップ（フォルダの指定がない）") + otherFolderNote(result);
    case Outcome::MissingFolder:
        return QStringLiteral("スキップ（フォルダが見つからない）") + otherFolderNote(result);
    case Outcome::Cancelled:
        return QStringLiteral("スキップ（部門の選択を取り消した）") + otherFolderNote(result);
    case Outcome::NotReached:
        return QStringLiteral("未実行（中断のため）");
    // A stopped department gives "中断（reason）", with the reason's line breaks turned into spaces so
    // the cell stays on one line in both the table and the CSV.
    case Outcome::Stopped:
        break;
    }
    return QStringLiteral("中断（%1）")
        .arg(QString(result.reason).replace(u'\r', u' ').replace(u'\n', u' '));
}

RunReport RunReport::of(const QList<DepartmentResult>& results,
                        const QList<UnlistedDepartment>& removed, bool trial) {
    RunReport report;
    report.columns = QStringList{QStringLiteral("部門番号"), QStringLiteral("部門名"),
                                 QStringLiteral("フォルダ"), QStringLiteral("結果"),
                                 QStringLiteral("集計行数"), QStringLiteral("追加行数"),
                                 QStringLiteral("合算行数")};
    // There is one count column per reason a line was not carried, and the counts appended to
    // merged rows below follow this same order.
    for (const QString& reason : {QStringLiteral("伝票番号1000000以上"), QStringLiteral("部門空欄"),
                                  QStringLiteral("部門コードが負"),
                                  QStringLiteral("集計対象外の部門"), QStringLiteral("配賦額なし")})
        report.columns << QStringLiteral("%1（%2）").arg(kNotCarried, reason);
    report.columns << QStringLiteral("借方元金額") << QStringLiteral("貸方元金額")
                   << QStringLiteral("借方書込金額") << QStringLiteral("貸方書込金額")
                   << QStringLiteral("借方端数差") << QStringLiteral("貸方端数差");
    for (const auto& [table, fields] : reconciledFields()) {
        report.columns << QStringLiteral("%1 行数").arg(masterTitle(table));
        for (const QString& field : fields)
            report.columns << QStringLiteral("%1 %2 元").arg(masterTitle(table), field)
                           << QStringLiteral("%1 %2 書込").arg(masterTitle(table), field);
    }
    // This is the index where the six removed-number columns begin; rows for removed numbers are
    // padded up to here, so their values land under these columns.
    const qsizetype removedColumns = report.columns.size();
    report.columns << QStringLiteral("削除 科目 行数") << QStringLiteral("削除 科目2 行数")
                   << QStringLiteral("削除 補助科目 行数") << QStringLiteral("削除 明細行数")
                   << QStringLiteral("削除 借方金額") << QStringLiteral("削除 貸方金額");
    // Pads a row with null variants, which the CSV writes as empty values and the column type
    // choice skips.
    const auto fill = [&](QVariantList& row, qsizetype upTo) {
        while (row.size() < upTo)
            row << QVariant();
    };

    for (const DepartmentResult& result : results) {
        QVariantList row{result.number, result.name, QDir::toNativeSeparators(result.folder),
                         outcomeText(result)};
        // A department that was not merged keeps only its number, name, folder and outcome, with
        // nulls everywhere else.
        if (result.outcome != DepartmentResult::Outcome::Merged) {
            fill(row, report.columns.size());
            report.rows << row;
            continue;
        }
        const Reconciliation& r = result.reconciliation;
        const LinesNotCarried& out = result.notCarried;
        row << r.carriedLines << result.written.appended << result.written.folded
            << out.numberTooLarge << out.untagged << out.negativeTag << out.notSelected
            << out.commonWithoutShare << money(r.debitSource) << money(r.creditSource)
            << money(r.debitWritten) << money(r.creditWritten)
            << money(r.debitWritten - r.debitSource) << money(r.creditWritten - r.creditSource);
        // For each master this appends the row count, then a source and written pair per summed
        // field, the same shape as each master's column block.
        for (const Reconciliation::Master& master : r.masters) {
            row << master.rows;
            for (const Reconciliation::Amount& amount : master.amounts)
                row << money(amount.source) << money(amount.written);
        }
        // This padding also covers the removed-number columns, which stay empty on a department
        // row.
        fill(row, report.columns.size());
        report.rows << row;
    }
    for (const UnlistedDepartment& department : removed) {
        QVariantList row{department.number, department.lastName,
                         QDir::toNativeSeparators(department.lastFolder),
                         removedOutcomeText(department.nowListedAs, trial)};
        fill(row, removedColumns);
        row << department.accounts << department.accountsByNumber << department.subAccounts
            << department.lines << money(department.debit) << money(department.credit);
        report.rows << row;
    }
    return report;
}

void writeReportTable(const RunReport& report, const QString& folder) {
    store::TableLayout layout;
    layout.name = reportTableName();
    // A column with no value in any row stays VARCHAR(1000). A double makes it MONEY, and any
    // other non-string type, such as the integer counts, makes it INTEGER.
    for (qsizetype c = 0; c < report.columns.size(); ++c) {
        // The kind of each column from the first row that has a value there.
        QString type = QStringLiteral("VARCHAR(1000)");
        for (const QVariantList& row : report.rows)
            if (row[c].isValid() && !row[c].isNull()) {
                if (row[c].typeId() == QMetaType::Double)
                    type = QStringLiteral("MONEY");
                else if (row[c].typeId() != QMetaType::QString)
                    type = QStringLiteral("INTEGER");
                break;
            }
        layout.fields << store::fieldDefFromDeclaration(report.columns[c], type);
    }
    store::Session session;
    store::Database database(session, QStringLiteral("REPORT"), folder);
    database.connection(true);
    store::Transaction transaction(database);
    // An existing report table is emptied and refilled, keeping its existing layout; the layout
    // built above is used only to create a missing table.
    if (database.tableExists(layout.name)) {
        store::Table old(session, QStringLiteral("REPORT"), layout.name);
        old.emptyTable();
    } else {
        database.createTable(layout);
    }
    store::Table table(session, QStringLiteral("REPORT"), layout.name);
    table.open();
    // Values are set by position, so each row's values must follow the column order.
    for (const QVariantList& row : report.rows) {
        table.append();
        for (qsizetype c = 0; c < row.size(); ++c)
            table.field(c).setValue(row[c]);
        table.post();
    }
    table.close();
    // All rows are written inside one transaction, which is committed only after the last row is
    // posted.
    transaction.commit();
}

RunReport readReportTable(const QString& folder) {
    store::Session session;
    store::Table table(session, folder, reportTableName());
    try {
        table.open();
    } catch (const store::EngineError& error) {
        // Only a missing table becomes the message for the user; any other engine error propagates
        // unchanged.
        if (error.kind() != store::EngineError::Kind::NotFound)
            throw;
        // A restore's record, or a run's whose report could not be kept.
        throw UserError(QStringLiteral("この記録には集計報告がありません（フォルダ「%1」）。")
                            .arg(QDir::toNativeSeparators(folder)));
    }
    RunReport report;
    report.columns = table.fieldNames();
    for (table.first(); !table.eof(); table.next()) {
        QVariantList row;
        for (qsizetype c = 0; c < table.fieldCount(); ++c)
            row << table.field(c).value();
        report.rows << row;
    }
    return report;
}

void writeReportCsv(const RunReport& report, const QString& file) {
    // The target is checked before any text is built, so a refused target is never touched.
    if (const QString refusal = exchange::outputRefusal(file); !refusal.isEmpty())
        throw UserError(QStringLiteral("集計報告を書き込めません。") + refusal);
    QString text = report.columns.join(u',') + QStringLiteral("\r\n");
    for (const QVariantList& row : report.rows) {
        QStringList values;
        for (const QVariant& value : row)
            values << csvValue(value);
        text += values.join(u',') + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile out(file);
    // A UTF-8 byte-order mark comes before the text, and every line, the header included, ends
    // with CR LF.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw UserError(QStringLiteral("集計報告をファイル「%1」に書き込めません。"
                                       "場所と書き込み権限を確認してください。")
                            .arg(QDir::toNativeSeparators(file)));
}

} // namespace marubo
