#include "CsvImport.h"

#include "CsvReader.h"
#include "store/DataSet.h"
#include "store/EngineError.h"
#include "store/FileConnection.h"
#include "util/Abort.h"

#include <algorithm>

namespace marubo::exchange {

namespace {

// A value as it goes into a report: a long one is cut.
QString shownValue(const QString& value) {
    constexpr qsizetype kShown = 40;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("…");
}

QString refusedValueText(qint64 line, const store::FieldDef& def, const QString& value,
                         const QString& why) {
    return QStringLiteral("ＣＳＶ（%1行目）を読み込みできません。項目「%2」の値「%3」は%4。")
        .arg(line)
        .arg(def.name, shownValue(value), why);
}

QString whyRefused(const store::FieldDef& def) {
    if (def.isInteger())
        return QStringLiteral("整数として入れられません");
    if (def.isFloat())
        return QStringLiteral("数値として入れられません");
    if (def.type == store::FieldType::Date)
        return QStringLiteral("日付として入れられません");
    if (def.type == store::FieldType::Boolean)
        return QStringLiteral("真偽値として入れられません");
    return QStringLiteral("入れられません");
}

// The text as the field is to take it.
QString fieldText(const store::FieldDef& def, const QString& value) {
    if (def.isNumeric())
        return plainNumber(value).value_or(value);
    if (def.type == store::FieldType::Date)
        return halfWidthDigits(value);
    return value;
}

// Sets the values into the record being inserted; the report of the first
// value a field refuses, none when all were taken.
std::optional<QString> setValues(store::DataSet& data, const QStringList& values,
                                 const QList<qsizetype>& fieldOf, qint64 line) {
    for (qsizetype k = 0; k < values.size() && k < fieldOf.size(); ++k) {
        if (fieldOf[k] < 0)
            continue;
        store::Field& field = data.field(fieldOf[k]);
        const store::FieldDef& def = field.def();
        const QString& value = values[k];
        // The engine would cut a text to its field's size.
        if (def.isText() && def.size > 0 && value.size() > def.size)
            return refusedValueText(line, def, value,
                                    QStringLiteral("%1文字を超えています").arg(def.size));
        try {
            field.setAsString(fieldText(def, value));
        } catch (const store::EngineError&) {
            return refusedValueText(line, def, value, whyRefused(def));
        }
    }
    return std::nullopt;
}

// Per title of the file: the index of its field, or -1.
QList<qsizetype> fieldsOfTitles(store::DataSet& data, const QStringList& titles,
                                const QList<ExchangeColumn>& columns, ImportReports& reports) {
    QList<qsizetype> fieldOf;
    for (const QString& title : titles) {
        qsizetype index = -1;
        const QString name = trimControl(title);
        if (!name.isEmpty()) { // a column without a title is not read
            const store::Field* field = data.findField(name);
            for (qsizetype c = 0; !field && c < columns.size(); ++c) {
                if (!columns[c].fieldName.isEmpty() &&
                    trimControl(columns[c].title).compare(name, Qt::CaseInsensitive) == 0)
                    field = data.findField(columns[c].fieldName);
            }
            if (field)
                index = field->index();
            else
                reports.unknownColumn(title);
        }
        fieldOf << index;
    }
    return fieldOf;
}

// The import's transaction: committed whatever way the import ends.
class ImportTransaction {
public:
    explicit ImportTransaction(store::DataSet& data) : connection_(data.fileConnection()) {
        if (!connection_ || connection_->inTransaction())
            return; // the caller's transaction holds the rows
        try {
            connection_->begin();
        } catch (const store::EngineError& error) {
            throw ExchangeError(kCsvImportFailed + QStringLiteral("\n") + error.message());
        }
        own_ = true;
    }
    ~ImportTransaction() {
        if (own_ && connection_->inTransaction()) {
            try {
                connection_->commit();
            } catch (...) {
                // The failure that ended the import is the one reported.
                try {
                    connection_->rollback();
                } catch (...) {
                }
            }
        }
    }
    ImportTransaction(const ImportTransaction&) = delete;
    ImportTransaction& operator=(const ImportTransaction&) = delete;

    void commit() {
        if (!own_)
            return;
        own_ = false;
        try {
            connection_->commit();
        } catch (const store::EngineError& error) {
            try {
                connection_->rollback();
            } catch (...) {
            }
            throw ExchangeError(kCsvImportFailed + QStringLiteral("\n") + error.message());
        }
    }

private:
    std::shared_ptr<store::FileConnection> connection_;
    bool own_ = false;
};

// Keeps the views of the data set still while it runs.
class ControlsDisabled {
public:
    explicit ControlsDisabled(store::DataSet& data) : data_(data) { data_.disableControls(); }
    ~ControlsDisabled() {
        try {
            data_.enableControls();
        } catch (...) {
        }
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    store::DataSet& data_;
};

// Reads every record once before anything is stored. A quote that does not
// pair, or a record too long to read, refuses the whole file: the values after
// such a place cannot be told apart, and a file stored up to there would be
// half imported.
void checkRecords(const QString& path) {
    CsvReader reader(path);
    CsvRecord record;
    try {
        while (reader.next(record)) {
        }
    } catch (const CsvRecordError& error) {
        throw ExchangeError(CsvRecordError::describe(error.problem(), error.line()) +
                            QStringLiteral("ファイルは読み込みませんでした。"));
    }
}

// A record a person would miss: a blank line, or one of separators only (as
// a spreadsheet writes an empty row), is none.
bool holdsValue(const CsvRecord& record) {
    return std::any_of(record.values.cbegin(), record.values.cend(),
                       [](const QString& value) { return !trimControl(value).isEmpty(); });
}

// The records of the file not read, from `refused` on: how many hold a value,
// and the line the first of them starts in (a value over several lines is
// one record).
struct NotRead {
    qint64 firstLine = 0;
    qint64 records = 0;
};

NotRead recordsNotRead(CsvReader& reader, const CsvRecord& refused) {
    NotRead notRead;
    auto count = [&notRead](const CsvRecord& record) {
        if (!holdsValue(record))
            return;
        if (notRead.records++ == 0)
            notRead.firstLine = record.firstLine;
    };
    count(refused);
    CsvRecord record;
    try {
        while (reader.next(record))
            count(record);
    } catch (const CsvRecordError&) {
        // The file changed since it was checked: what could be read is counted.
    }
    return notRead;
}

} // namespace

void importCsv(store::DataSet& data, const QString& path, const QList<ExchangeColumn>& columns,
               Progress& progress, ImportReports& reports, ImportCount& count) {
    count = ImportCount{};
    checkRecords(path);
    CsvReader reader(path);
    CsvRecord record;
    if (!reader.next(record))
        throw ExchangeError(kCsvImportFailed); // not even a title line
    const qint64 titleLines = record.lastLine;
    const QList<qsizetype> fieldOf = fieldsOfTitles(data, record.values, columns, reports);

    const ControlsDisabled still(data);
    ImportTransaction transaction(data);
    progress.begin(qMax<qint64>(0, reader.lineCount() - titleLines));
    qint64 done = 0;
    auto refused = [&](qint64 line) {
        data.cancel();
        reports.refusedLine(line,
                            QStringLiteral("ＣＳＶ（%1行目）を読み込みできません。").arg(line));
    };
    // The data set takes no more records: the rest of the file is not read.
    // Nothing is said when all that is left is blank.
    auto stopped = [&](const QString& reason) {
        data.cancel();
        const NotRead notRead = recordsNotRead(reader, record);
        if (notRead.records == 0)
            return;
        const qint64 line = notRead.firstLine;
        const QString first =
            reason.isEmpty() ? QStringLiteral("ＣＳＶ（%1行目）を読み込みできません。").arg(line)
                             : reason;
        reports.refusedLine(line, first + QStringLiteral("\nＣＳＶの %1行目から後の %2 件は"
                                                         "読み込みませんでした。")
                                              .arg(line)
                                              .arg(notRead.records));
    };
    try {
        for (;;) {
            try {
                if (!reader.next(record))
                    break;
            } catch (const CsvRecordError& error) {
                // The file changed since it was checked: what was read stays.
                const qint64 line = error.line();
                reports.refusedLine(line,
                                    CsvRecordError::describe(error.problem(), line) +
                                        QStringLiteral("この行から後は読み込みませんでした。"));
                break;
            }
            done = record.lastLine - titleLines;
            if (!progress.advance(done)) {
                count.cancelled = true;
                break;
            }
            const qint64 line = record.firstLine; // as an editor numbers it, the title line 1
            try {
                data.append();
            } catch (const store::EngineError&) {
                stopped(QString());
                break; // a refused insert would refuse every later line the same way
            } catch (const ReasonedAbort& refusal) {
                stopped(refusal.reason());
                break;
            } catch (const Abort&) {
                stopped(QString());
                break;
            }
            if (const std::optional<QString> problem =
                    setValues(data, record.values, fieldOf, line)) {
                data.cancel();
                reports.refusedLine(line, *problem);
                continue;
            }
            try {
                data.post();
                ++count.stored;
            } catch (const store::EngineError&) {
                refused(line);
            } catch (const Abort&) {
                refused(line);
            }
        }
    } catch (...) {
        try {
            data.cancel();
        } catch (...) {
        }
        progress.end(done);
        throw; // the transaction keeps what was stored
    }
    progress.end(done);
    transaction.commit();
}

} // namespace marubo::exchange
