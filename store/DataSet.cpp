/*
 * Holds the generic cursor and editing logic of a data set and leaves the storage to overrides.
 * The state is Inactive, Browse, Edit or Insert. The current row's values live in a buffer, with a
 * saved copy and a changed flag per field, and bof and eof mark the ends. Overrides open and
 * close, settle, count and position rows, fill the buffer, and write or delete rows. Every move
 * first settles and posts or cancels a pending edit through checkBrowseMode.
 */
#include "DataSet.h"

#include "Database.h"
#include "EngineError.h"
#include "Session.h"

#include <QDir>
#include <algorithm>

namespace marubo::store {

// The data set stays attached to its session for its whole life. The destructor detaches it
// through the reference, so the session must outlive it.
DataSet::DataSet(Session& session) : session_(session) {
    session_.attach(this);
}

DataSet::~DataSet() {
    session_.detach(this);
}

// The name stays fixed while the data set is open, because an open data set looks its connection
// up again from this name.
void DataSet::setDatabaseName(const QString& name) {
    if (isActive())
        throw EngineError(EngineError::Kind::State,
                          QStringLiteral("「%1」は開いているため、フォルダを変えられません。")
                              .arg(displayName()));
    databaseName_ = name;
}

// A database the session knows by this name takes precedence and is remembered in database_.
// Otherwise the name is used as a folder path, and an empty name stands for the current directory.
std::shared_ptr<FileConnection> DataSet::resolveConnection(bool create) {
    database_ = session_.findDatabase(databaseName_);
    if (database_)
        return database_->connection(create);
    return session_.connect(databaseName_.isEmpty() ? QDir::currentPath() : databaseName_, create);
}

std::shared_ptr<FileConnection> DataSet::fileConnection() {
    return isActive() ? resolveConnection(false) : nullptr;
}

// Opening an open data set does nothing. bof and eof start true, so a set with no rows reads as
// being at both ends. If doOpen throws, doClose undoes it, the state stays Inactive and the error
// goes on to the caller.
void DataSet::open() {
    if (isActive())
        return;
    bof_ = true;
    eof_ = true;
    messageName_ = displayName();
    try {
        doOpen();
    } catch (...) {
        doClose();
        database_ = nullptr;
        fields_.clear();
        throw;
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    notify(DataSetEvent::Opened);
}

// A pending edit is dropped here, not posted. The Closed event reaches listeners even while
// controls are disabled.
void DataSet::close() {
    if (!isActive())
        return;
    state_ = DataSetState::Inactive;
    modified_ = false;
    doClose();
    database_ = nullptr;
    fields_.clear();
    notify(DataSetEvent::Closed);
}

void DataSet::setActive(bool active) {
    if (active)
        open();
    else
        close();
}

void DataSet::requireActive() const {
    if (!isActive())
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("「%1」は開いていないため、この操作はできません。").arg(displayName()));
}

void DataSet::readOnlyError() const {
    throw EngineError(
        EngineError::Kind::State,
        QStringLiteral("「%1」は読み取り専用のため変更できません。").arg(displayName()));
}

// Each Field is created with its position, and the buffer, its saved copy and the changed flags
// are resized to match. Ranges set earlier by name, in any letter case, are applied again, so
// setFieldRange may be called before the fields exist.
void DataSet::setFields(const QList<FieldDef>& defs) {
    defs_ = defs;
    fields_.clear();
    for (qsizetype i = 0; i < defs.size(); ++i)
        fields_.push_back(std::make_unique<Field>(*this, defs[i], i));
    buffer_ = QVector<QVariant>(defs.size());
    saved_ = buffer_;
    changed_ = QVector<bool>(defs.size(), false);
    fieldRanges_ = QVector<std::optional<std::pair<double, double>>>(defs.size());
    for (qsizetype i = 0; i < defs.size(); ++i)
        if (const auto range = ranges_.constFind(defs[i].name.toLower()); range != ranges_.cend())
            fieldRanges_[i] = *range;
}

void DataSet::setDisplayFormat(const QString& fieldName, const QString& format) {
    displayFormats_.insert(fieldName.toLower(), format);
    if (findField(fieldName))
        notify(DataSetEvent::DataChanged); // views show the new format
}

QString DataSet::displayFormat(qsizetype index) const {
    return index >= 0 && index < defs_.size() ? displayFormats_.value(defs_[index].name.toLower())
                                              : QString();
}

// Example: setFieldRange("Rate", 0, 1) stores the range under "rate" and applies it at once to a
// field named "RATE". A later setFields applies it again.
void DataSet::setFieldRange(const QString& fieldName, double minimum, double maximum) {
    ranges_.insert(fieldName.toLower(), {minimum, maximum});
    for (qsizetype i = 0; i < defs_.size(); ++i)
        if (defs_[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            fieldRanges_[i] = std::make_pair(minimum, maximum);
}

void DataSet::clearBuffer() {
    std::fill(buffer_.begin(), buffer_.end(), QVariant());
}

// The index is zero-based and the message one-based: index 2 on a two-field set reports "3 番目".
Field& DataSet::field(qsizetype index) const {
    requireActive();
    if (index < 0 || index >= fieldCount())
        throw EngineError(EngineError::Kind::NotFound,
                          QStringLiteral("「%1」に %2 番目の項目はありません。")
                              .arg(displayName())
                              .arg(index + 1));
    return *fields_[size_t(index)];
}

Field* DataSet::findField(const QString& name) const {
    const qsizetype index = indexOfField(defs_, name);
    return index < 0 ? nullptr : fields_[size_t(index)].get();
}

Field& DataSet::fieldByName(const QString& name) const {
    requireActive();
    if (Field* found = findField(name))
        return *found;
    throw EngineError(EngineError::Kind::NotFound,
                      QStringLiteral("「%1」に項目「%2」がありません。").arg(displayName(), name));
}

QStringList DataSet::fieldNames() const {
    QStringList names;
    for (const FieldDef& def : defs_)
        names << def.name;
    return names;
}

// A pending edit is settled first. An empty set has no current row and is at both ends; otherwise
// the cursor is on row 0 and eof is false.
void DataSet::first() {
    requireActive();
    checkBrowseMode();
    settle();
    const qsizetype count = visibleCount();
    setCurrentPosition(count > 0 ? 0 : -1);
    bof_ = true;
    eof_ = count == 0;
    notify(DataSetEvent::Scrolled);
}

void DataSet::last() {
    requireActive();
    checkBrowseMode();
    settle();
    const qsizetype count = visibleCount();
    setCurrentPosition(count - 1);
    eof_ = true;
    bof_ = count == 0;
    notify(DataSetEvent::Scrolled);
}

void DataSet::next() {
    moveBy(1);
}

void DataSet::prior() {
    moveBy(-1);
}

// Returns the number of rows actually moved. Example: with five rows, on row 3, a distance of 4
// gives wanted 7, target 4 and moved 1; eof is set and bof is cleared. With no current row and a
// distance of -2, from is 5, the target is 3 and moved is -2. Scrolled is sent only when the row
// changed.
qsizetype DataSet::moveBy(qsizetype distance) {
    requireActive();
    checkBrowseMode();
    settle();
    const qsizetype count = visibleCount();
    if (count == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    const qsizetype position = currentPosition();
    // Without a current row, forward moves start before the first row and
    // backward moves after the last.
    const qsizetype from = position >= 0 ? position : (distance > 0 ? -1 : count);
    const qsizetype wanted = from + distance;
    const qsizetype target = std::clamp<qsizetype>(wanted, 0, count - 1);
    const qsizetype moved = target - from;
    if (distance > 0) {
        eof_ = wanted > count - 1;
        if (moved != 0)
            bof_ = false;
    } else {
        bof_ = wanted < 0;
        if (moved != 0)
            eof_ = false;
    }
    if (target != position) {
        setCurrentPosition(target);
        notify(DataSetEvent::Scrolled);
    }
    return moved;
}

bool DataSet::eof() {
    if (!isActive())
        return true;
    settle();
    return eof_;
}

bool DataSet::bof() {
    if (!isActive())
        return true;
    settle();
    return bof_;
}

qsizetype DataSet::recordCount() {
    requireActive();
    settle();
    return visibleCount();
}

qsizetype DataSet::recNo() {
    requireActive();
    settle();
    return currentPosition();
}

QVariant DataSet::valueAt(qsizetype position, qsizetype index) {
    field(index); // checks that the data set is open and the position exists
    settle();
    if (position < 0 || position >= visibleCount())
        return {};
    // The row being edited shows its new values; a row being inserted is not
    // among the visible rows yet, so the row it started from shows what it holds.
    if (state_ != DataSetState::Insert && position == currentPosition())
        return fieldValue(index);
    return rowValue(position, index);
}

// In Browse the buffer is reloaded from the current row on every call. In Edit or Insert the
// edited values are returned. A closed set throws.
const QVariant& DataSet::fieldValue(qsizetype index) {
    if (state_ == DataSetState::Browse) {
        settle();
        loadBuffer();
    } else if (state_ == DataSetState::Inactive) {
        requireActive();
    }
    return std::as_const(buffer_)[index]; // no detach from the rows read ahead
}

// The value is first converted to the field's type and then checked against the field's range, if
// it has one; an invalid (null) value skips the range check. With a range of 0 to 1, storing 2
// throws Conversion and leaves the buffer as it was. A stored value marks the row modified, so
// checkBrowseMode will post it.
void DataSet::setFieldValue(qsizetype index, const QVariant& value) {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("「%1」は編集中ではないため、項目「%2」に値を入れられません。")
                .arg(displayName(), defs_[index].name));
    QVariant stored = coerceValue(defs_[index], value, messageName_);
    if (const auto& range = fieldRanges_[index]; range && stored.isValid()) {
        const double number = valueAsFloat(defs_[index], stored, messageName_);
        if (number < range->first || number > range->second)
            throw EngineError(
                EngineError::Kind::Conversion,
                QStringLiteral(
                    "値 %1 は項目「%2」には入れられません。%3 から %4 までの値を入れてください。")
                    .arg(valueAsString(defs_[index], stored), defs_[index].name,
                         floatText(range->first), floatText(range->second)));
    }
    buffer_[index] = std::move(stored);
    changed_[index] = true;
    modified_ = true;
    notify(DataSetEvent::RecordChanged);
}

// Calling this while editing or inserting does nothing, and with no current row it appends
// instead. saved_ is the copy that cancel restores.
void DataSet::edit() {
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (!canModify())
        readOnlyError();
    settle();
    if (!hasCurrentRow()) {
        append();
        return;
    }
    reloadForEdit();
    saved_ = buffer_;
    std::fill(changed_.begin(), changed_.end(), false);
    modified_ = false;
    state_ = DataSetState::Edit;
    notify(DataSetEvent::StateChanged);
}

// Any pending edit is posted or cancelled first. The beforeInsert_ hook runs before any state
// changes, so a hook that throws stops the append.
void DataSet::append() {
    requireActive();
    if (!canModify())
        readOnlyError();
    checkBrowseMode();
    if (beforeInsert_)
        beforeInsert_(*this);
    // The row to return to on cancel is settled only when asked for: appending
    // to a table just opened needs none of its rows.
    beginInsert();
    clearBuffer();
    std::fill(changed_.begin(), changed_.end(), false);
    modified_ = false;
    state_ = DataSetState::Insert;
    notify(DataSetEvent::StateChanged);
}

// Outside Edit or Insert nothing happens. If doPost throws, the state stays Edit or Insert and the
// values are kept. An insert announces DataChanged; an edit announces only RecordChanged.
void DataSet::post() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    const bool inserting = state_ == DataSetState::Insert;
    doPost(inserting);
    state_ = DataSetState::Browse;
    modified_ = false;
    std::fill(changed_.begin(), changed_.end(), false);
    bof_ = eof_ = false;
    notify(inserting ? DataSetEvent::DataChanged : DataSetEvent::RecordChanged);
}

void DataSet::cancel() {
    if (state_ == DataSetState::Insert) {
        cancelInsert();
    } else if (state_ == DataSetState::Edit) {
        buffer_ = saved_;
    } else {
        return;
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    std::fill(changed_.begin(), changed_.end(), false);
    notify(DataSetEvent::StateChanged);
}

// Deleting during an insert only drops the new row. Otherwise a pending edit is cancelled, not
// posted, before the read-only and current-row checks, and beforeDelete_ may throw to stop the
// delete.
void DataSet::deleteRecord() {
    requireActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    cancel();
    if (!canModify())
        readOnlyError();
    settle();
    if (!hasCurrentRow())
        throw EngineError(
            EngineError::Kind::State,
            QStringLiteral("「%1」には削除するレコードがありません。").arg(displayName()));
    if (beforeDelete_)
        beforeDelete_(*this);
    doDelete();
    notify(DataSetEvent::DataChanged);
}

// Leaves Edit or Insert: a row holding any stored value is posted and an untouched one is
// cancelled, so moving off a row keeps the values set on it.
void DataSet::checkBrowseMode() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

// The base refuses every write; data sets that can write override doPost and doDelete.
void DataSet::doPost(bool) {
    readOnlyError();
}

void DataSet::doDelete() {
    readOnlyError();
}

Bookmark DataSet::bookmark() {
    requireActive();
    settle();
    return doBookmark();
}

void DataSet::gotoBookmark(const Bookmark& bookmark) {
    requireActive();
    checkBrowseMode();
    doGotoBookmark(bookmark);
    bof_ = eof_ = false;
    notify(DataSetEvent::Scrolled);
}

Bookmark DataSet::doBookmark() {
    const qsizetype position = currentPosition();
    return position < 0 ? Bookmark{} : Bookmark{position};
}

void DataSet::doGotoBookmark(const Bookmark& bookmark) {
    if (!bookmark.isValid() || *bookmark.key >= visibleCount())
        throw EngineError(
            EngineError::Kind::NotFound,
            QStringLiteral("「%1」に戻る先のレコードがありません。").arg(displayName()));
    setCurrentPosition(*bookmark.key);
}

// Each call undoes one disable, and calls made at zero are ignored. When the count reaches zero
// after events were held back, listeners get a single DataChanged in their place.
void DataSet::enableControls() {
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0 && changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        notify(DataSetEvent::DataChanged);
    }
}

void DataSet::addListener(DataSetListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void DataSet::removeListener(DataSetListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Opened and Closed always pass; while disabled, any other event is only noted.
void DataSet::notify(DataSetEvent event) {
    const bool always = event == DataSetEvent::Opened || event == DataSetEvent::Closed;
    if (disableCount_ > 0 && !always) {
        changedWhileDisabled_ = true;
        return;
    }
    if (listeners_.empty())
        return;
    // A listener may remove itself while being told.
    for (DataSetListener* listener : std::vector<DataSetListener*>(listeners_))
        listener->dataSetEvent(*this, event);
}

} // namespace marubo::store
