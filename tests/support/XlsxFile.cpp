/*
 * Reads a written .xlsx back for checks. The constructor unzips the whole file with readZip and
 * keeps each part's bytes. It parses the shared strings, the first sheet and the styles once, and
 * indexes the sheet's cells by reference. The look-up methods go from a cell's s attribute into
 * cellXfs, and from that xf by index into the fonts, fills and borders. streamedCells needs no
 * object and reads the sheet with a stream reader instead. A file that cannot be opened or
 * unzipped leaves ok() false and empty trees, on which the look-ups give null or empty results.
 */
#include "XlsxFile.h"

#include "ZipReader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace marubo::test {

namespace {

// Returns the 0-based n-th child of parent with that tag, or null when there are fewer. A count of
// zero or less gives the first one.
QDomElement nth(const QDomElement& parent, const QString& tag, int n) {
    QDomElement e = parent.firstChildElement(tag);
    for (int i = 0; i < n && !e.isNull(); ++i)
        e = e.nextSiblingElement(tag);
    return e;
}

} // namespace

XlsxFile::XlsxFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto files = readZip(file.readAll());
    if (!files)
        return;
    files_ = *files;
    // ok only requires the first sheet's part; the other parts are still parsed when they are
    // absent.
    ok_ = files_.contains(QStringLiteral("xl/worksheets/sheet1.xml"));
    // A t="s" cell's number indexes this list. text() joins all the text under an si, so a string
    // split into runs comes back whole.
    const QDomDocument strings = xml(QStringLiteral("xl/sharedStrings.xml"));
    const QDomNodeList items = strings.elementsByTagName(QStringLiteral("si"));
    for (int i = 0; i < items.size(); ++i)
        strings_ << items.at(i).toElement().text();
    sheet_ = xml(QStringLiteral("xl/worksheets/sheet1.xml"));
    styles_ = xml(QStringLiteral("xl/styles.xml"));
    // Keyed by the r attribute; a repeated reference keeps the later element.
    const QDomNodeList cells = sheet_.elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < cells.size(); ++i) {
        const QDomElement c = cells.at(i).toElement();
        cellsByRef_.insert(c.attribute(QStringLiteral("r")), c);
    }
}

// A part not in the archive gives empty bytes, and setContent then leaves a null document. Parse
// errors are not reported.
QDomDocument XlsxFile::xml(const QString& part) const {
    QDomDocument document;
    document.setContent(files_.value(part));
    return document;
}

QString XlsxFile::sheetName() const {
    return xml(QStringLiteral("xl/workbook.xml"))
        .elementsByTagName(QStringLiteral("sheet"))
        .at(0)
        .toElement()
        .attribute(QStringLiteral("name"));
}

QDomElement XlsxFile::cell(const QString& ref) const {
    return cellsByRef_.value(ref);
}

// inlineStr cells give the text under is. For s cells the v number indexes strings_, where an
// index past the list gives empty. Any other type, numbers included, gives v exactly as written.
QString XlsxFile::cellText(const QDomElement& c) const {
    const QString t = c.attribute(QStringLiteral("t"));
    if (t == u"inlineStr")
        return c.firstChildElement(QStringLiteral("is")).text();
    const QString v = c.firstChildElement(QStringLiteral("v")).text();
    if (t == u"s")
        return strings_.value(v.toInt());
    return v;
}

QString XlsxFile::value(const QString& ref) const {
    return cellText(cell(ref));
}

QString XlsxFile::type(const QString& ref) const {
    return cell(ref).attribute(QStringLiteral("t"));
}

// Also counts "str", the type of a formula's text result, besides the two the header names.
bool XlsxFile::isText(const QString& ref) const {
    const QString t = type(ref);
    return t == u"s" || t == u"inlineStr" || t == u"str";
}

// Cells come in the sheet's document order. A cell with any t attribute is marked s, even when
// empty. A cell without t and without v holds only a style and is skipped.
QStringList XlsxFile::cells() const {
    QStringList list;
    const QDomNodeList cells = sheet_.elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < cells.size(); ++i) {
        const QDomElement c = cells.at(i).toElement();
        const bool text = c.hasAttribute(QStringLiteral("t"));
        if (!text && c.firstChildElement(QStringLiteral("v")).isNull())
            continue; // blank
        list << c.attribute(QStringLiteral("r")) +
                    (text ? QStringLiteral("=s:") : QStringLiteral("=n:")) + cellText(c);
    }
    return list;
}

// Mirrors cells() but reads sheet1 with QXmlStreamReader. Shared strings are not loaded, so texts
// are expected inline, and a t="s" cell would show its index.
QStringList XlsxFile::streamedCells(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto files = readZip(file.readAll());
    if (!files)
        return {};
    QStringList list;
    QXmlStreamReader xml(files->value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type, value;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            inCell = true;
            ref = xml.attributes().value(QLatin1StringView("r")).toString();
            type = xml.attributes().value(QLatin1StringView("t")).toString();
            value.clear();
        } else if (inCell && xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
            // Takes the text of a v or of a t under is. When an inline string has several t runs,
            // the last one overwrites the earlier ones.
            value = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"c") {
            inCell = false;
            // Same rule as cells(): an untyped cell with no value is blank and left out.
            if (!type.isEmpty() || !value.isEmpty())
                list << ref + (type.isEmpty() ? QStringLiteral("=n:") : QStringLiteral("=s:")) +
                            value;
        }
    }
    return list;
}

// A cell without s, or a reference with no cell, gives index 0, the first xf.
QDomElement XlsxFile::xf(const QString& ref) const {
    return nth(styles_.elementsByTagName(QStringLiteral("cellXfs")).at(0).toElement(),
               QStringLiteral("xf"), cell(ref).attribute(QStringLiteral("s")).toInt());
}

// Follows the xf's id attribute into the first element named list. For example, fontId 2 picks the
// third font under fonts.
QDomElement XlsxFile::part(const QString& ref, const char* list, const char* tag,
                           const char* id) const {
    return nth(styles_.elementsByTagName(QString::fromLatin1(list)).at(0).toElement(),
               QString::fromLatin1(tag), xf(ref).attribute(QString::fromLatin1(id)).toInt());
}

QString XlsxFile::numberFormat(const QString& ref) const {
    return xf(ref).attribute(QStringLiteral("numFmtId"));
}

// Only custom formats appear as numFmt elements, so a built-in id finds none here and gives empty.
QString XlsxFile::formatCode(const QString& ref) const {
    const QDomNodeList formats = styles_.elementsByTagName(QStringLiteral("numFmt"));
    for (int i = 0; i < formats.size(); ++i) {
        const QDomElement format = formats.at(i).toElement();
        if (format.attribute(QStringLiteral("numFmtId")) == numberFormat(ref))
            return format.attribute(QStringLiteral("formatCode"));
    }
    return QString();
}

QDomElement XlsxFile::font(const QString& ref) const {
    return part(ref, "fonts", "font", "fontId");
}

// A side with a style but a colour given other than by rgb yields the style followed by a trailing
// space.
QString XlsxFile::side(const QString& ref, const QString& which) const {
    const QDomElement e = part(ref, "borders", "border", "borderId").firstChildElement(which);
    if (!e.hasAttribute(QStringLiteral("style")))
        return QString();
    return e.attribute(QStringLiteral("style")) + QLatin1Char(' ') +
           e.firstChildElement(QStringLiteral("color")).attribute(QStringLiteral("rgb"));
}

// Only a solid patternFill counts; its fgColor rgb is returned as written.
QString XlsxFile::fillColour(const QString& ref) const {
    const QDomElement pattern =
        part(ref, "fills", "fill", "fillId").firstChildElement(QStringLiteral("patternFill"));
    if (pattern.attribute(QStringLiteral("patternType")) != u"solid")
        return QString();
    return pattern.firstChildElement(QStringLiteral("fgColor")).attribute(QStringLiteral("rgb"));
}

// Only col elements with customWidth="1" count. Each column from min to max gets the width, but
// columns past 100 are left out. This keeps a range running to the sheet's last column from
// filling the map.
QMap<int, double> XlsxFile::widths() const {
    QMap<int, double> result;
    const QDomNodeList cols = sheet_.elementsByTagName(QStringLiteral("col"));
    for (int i = 0; i < cols.size(); ++i) {
        const QDomElement col = cols.at(i).toElement();
        if (col.attribute(QStringLiteral("customWidth")) != u"1")
            continue;
        const int min = col.attribute(QStringLiteral("min")).toInt();
        const int max = col.attribute(QStringLiteral("max")).toInt();
        for (int c = min; c <= max && c <= 100; ++c)
            result.insert(c, col.attribute(QStringLiteral("width")).toDouble());
    }
    return result;
}

// Taken from the first pageSetup; empty when the sheet has none.
QString XlsxFile::orientation() const {
    return sheet_.elementsByTagName(QStringLiteral("pageSetup"))
        .at(0)
        .toElement()
        .attribute(QStringLiteral("orientation"));
}

// The raw oddHeader text, with any header codes left in it.
QString XlsxFile::header() const {
    return sheet_.elementsByTagName(QStringLiteral("oddHeader")).at(0).toElement().text();
}

} // namespace marubo::test
