#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>
#include <QStringList>

namespace marubo::test {

// An .xlsx file read back: its parts as XML, the cells of its first sheet and
// the look each cell was given.
class XlsxFile {
public:
    explicit XlsxFile(const QString& path);

    bool ok() const { return ok_; }
    QDomDocument xml(const QString& part) const;

    QString sheetName() const;
    // The cell element at `ref` ("B2"); null when the file has none there.
    QDomElement cell(const QString& ref) const;
    // The text of a string cell, or the number of a number cell as written.
    QString value(const QString& ref) const;
    // The cell's type attribute: "s" or "inlineStr" for texts, empty for numbers.
    QString type(const QString& ref) const;
    bool isText(const QString& ref) const;
    // Every cell with a value, row by row: "B2=n:1234" for a number,
    // "C2=s:text" for a text.
    QStringList cells() const;
    // The same for a large file, read as a stream without building its parts'
    // trees (texts inline, as a sheet written row by row holds them).
    static QStringList streamedCells(const QString& path);

    // The look of a cell: its number format's id, its own format text (empty
    // for a built-in one), its font, fill and border.
    QString numberFormat(const QString& ref) const;
    QString formatCode(const QString& ref) const;
    QDomElement font(const QString& ref) const;
    // "thin FFFF0000" for a border side ("left", "top", …); empty for none.
    QString side(const QString& ref, const QString& which) const;
    // The fill colour, or empty when there is no solid fill.
    QString fillColour(const QString& ref) const;

    // Column widths the file sets, by 1-based column.
    QMap<int, double> widths() const;
    QString orientation() const;
    QString header() const;

private:
    QDomElement xf(const QString& ref) const;
    QDomElement part(const QString& ref, const char* list, const char* tag, const char* id) const;
    QString cellText(const QDomElement& c) const;

    bool ok_ = false;
    QMap<QString, QByteArray> files_;
    QStringList strings_;
    QDomDocument sheet_;
    QDomDocument styles_;
    QMap<QString, QDomElement> cellsByRef_;
};

} // namespace marubo::test
